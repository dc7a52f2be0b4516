/*
 * Collects test certificates as DER, whatever form they are stored in. A group name selects either
 * one PEM bundle, a folder of DER files, or a walk over the vector tree that sorts each file into
 * a group and keeps those of the group asked for. PEM text is cut into labelled blocks and decoded
 * on the way, while other files are taken whole. An unknown group name matches nothing and gives
 * an empty list.
 */
#include "common/corpus.h"

#include <cstdlib>
#include <regex>

#include "base/Base64.h"
#include "base/BinStr.h"

namespace zdtest {

namespace {

// A file of one DER certificate, or of PEM blocks.
void addFile(std::vector<CorpusCert>& out, const std::string& source, const std::string& path, bool pem) {
  Bytes data = readFile(path);
  if (!pem) {
    out.push_back({source, 0, data});
    return;
  }
  int i = 0;
  // The index advances only on certificate blocks that decoded. In a file with a certificate, a
  // key and another certificate, the two certificates get 0 and 1.
  for (const auto& b : pemBlocks(std::string(data.begin(), data.end())))
    if (b.first == "CERTIFICATE" || b.first == "X509 CERTIFICATE") out.push_back({source, i++, b.second});
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> pemBlocks(const std::string& text) {
  std::vector<std::pair<std::string, Bytes>> out;
  // The back-reference makes the END label match its BEGIN label. The body may hold no dash, so a
  // match cannot run into the next block, and a block with a header line such as DEK-Info is
  // passed over.
  static const std::regex block("-----BEGIN ([A-Z0-9 ]+)-----([^-]*)-----END \\1-----");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
    std::string body;
    for (char c : (*it)[2].str())
      if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body += c;
    BinStr der;
    // A block whose body is not valid base64 is dropped without an error.
    if (base64Decode(BinStr(body.c_str()), der) == 0) out.emplace_back((*it)[1].str(), Bytes(der.data(), der.data() + der.getLength()));
  }
  return out;
}

std::vector<CorpusCert> pemCertificates(const std::string& source, const std::string& path) {
  std::vector<CorpusCert> out;
  addFile(out, source, path, true);
  return out;
}

std::string machineBundlePath() {
  const char* chosen = std::getenv("ZD_CA_BUNDLE");
  return chosen && *chosen ? chosen : "/etc/ssl/certs/ca-certificates.crt";
}

std::vector<CorpusCert> corpusCertificates(const std::string& group) {
  std::vector<CorpusCert> out;
  if (group == "bundle") return pemCertificates("bundle", vectorsDir() + "/pkix/ca_bundle.pem");
  if (group == "machine bundle") {
    if (fileExists(machineBundlePath())) out = pemCertificates("machine bundle", machineBundlePath());
    return out;
  }
  if (group == "fixtures") {
    for (const std::string& p : listFiles(vectorsDir() + "/pkix/certs", ".der"))
      addFile(out, "fixtures/" + p.substr(p.rfind('/') + 1), p, false);
    return out;
  }
  const std::string root = cryptoVectorsDir() + "/x509/";
  for (const std::string& p : listFiles(root, "")) {
    std::string rel = p.substr(root.size());
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    std::string base = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
    // The length test comes first because size() - 4 would wrap around on a shorter name and make
    // compare throw.
    bool certFile = base.size() > 4 && (base.compare(base.size() - 4, 4, ".pem") == 0 ||
                                        base.compare(base.size() - 4, 4, ".der") == 0 ||
                                        base.compare(base.size() - 4, 4, ".crt") == 0);
    if (!certFile || base.compare(0, 4, "crl_") == 0) continue;
    if (rel.compare(0, 5, "ocsp/") == 0 || rel.compare(0, 9, "requests/") == 0) continue;
    if (rel.compare(0, 10, "PKITS_data") == 0 && rel.compare(0, 16, "PKITS_data/certs") != 0) continue;
    // Anything outside PKITS_data and custom counts as single, including files in other
    // subfolders.
    std::string g = rel.compare(0, 10, "PKITS_data") == 0 ? "vectors/PKITS_data"
                    : rel.compare(0, 7, "custom/") == 0  ? "vectors/custom"
                                                         : "vectors/single";
    // Only .pem files are parsed as PEM; .der and .crt files are both taken as one DER
    // certificate.
    if (g == group) addFile(out, "vectors/" + rel, p, base.compare(base.size() - 4, 4, ".pem") == 0);
  }
  return out;
}

}  // namespace zdtest
