/*
 * Splits a URL by plain text search, without percent-decoding, and checks its scheme against the
 * expected service. host, port and path are written only after the last check, so a failed call
 * leaves them as they were.
 */
#include "api/net/ServiceUrl.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

int ParseServiceURL(TAVO_CTX* ctx, const char* funcName, const char* url, int expectedKind, BinStr& host, int& port,
                    BinStr& path) {
  const std::string text = url ? url : "";
  const size_t sep = text.find("://");
  if (sep == std::string::npos) return zd::api::fail(ctx, 2000, funcName, "URL에서 \"://\"를 찾을 수 없습니다.");
  std::string scheme = text.substr(0, sep);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "ldap") {
    return zd::api::failf(ctx, 2001, funcName, "해당 서비스에 대해서 %s 프로토콜은 지원하지 않습니다.", scheme.c_str());
  }
  const std::string rest = text.substr(sep + 3);
  // The first ":" anywhere starts the port, even inside the path; the first
  // "/" after it ends host or port.
  const size_t colon = rest.find(':');
  const size_t slash = rest.find('/', colon == std::string::npos ? 0 : colon);
  // npos is the largest size_t, so the minimum is whichever mark exists, or the whole rest when
  // neither does. In "host:8080/a" colon is 4 and slash 9: the host is the first 4 characters, the
  // port text the 4 between.
  const size_t hostEnd = std::min(colon, slash);
  const std::string hostText = rest.substr(0, hostEnd);
  std::string pathText;
  if (slash != std::string::npos) {
    const std::string after = rest.substr(slash + 1);
    // HTTP keeps its query, and without a slash the path stays empty for both kinds.
    pathText = expectedKind == kServiceHttp ? "/" + after : after.substr(0, after.find('?'));
  }
  int portNumber = expectedKind == kServiceLdap ? 389 : 80;
  if (colon != std::string::npos) {
    // atoi gives 0 for text that does not start with a number; the range is not checked here.
    portNumber = std::atoi(rest.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1).c_str());
  }
  if ((expectedKind == kServiceLdap) != (scheme == "ldap")) {
    return zd::api::failf(ctx, 2001, funcName, "해당 서비스에 대해서 %s 프로토콜은 지원하지 않습니다.",
                          scheme == "http" ? "HTTP" : "LDAP");
  }
  host = hostText.c_str();
  port = portNumber;
  path = BinStr(pathText.data(), static_cast<int>(pathText.size()));
  return 0;
}
