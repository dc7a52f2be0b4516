// DN text of every name in the certificate corpus against
// `openssl x509 -nameopt RFC2253`, once openssl's text is put in our form:
// short names of our table, RDNs as openssl writes them (last first), and
// values in CP949 by iconv.  Names with attribute types outside the table
// must be refused with 4.
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace zdtest;

const std::map<std::string, std::string> kShortNames = {
    {"C", "c"},   {"O", "o"},   {"OU", "ou"},   {"CN", "cn"},   {"L", "l"},   {"emailAddress", "e"},
    {"ST", "s"},  {"street", "street"}, {"SN", "sn"}, {"serialNumber", "serialNumber"}, {"title", "title"},
    {"businessCategory", "businessCategory"}, {"GN", "givenName"}, {"initials", "initials"},
    {"generationQualifier", "generationQualifier"}, {"dnQualifier", "dnQualifier"}, {"DC", "dc"},
};

int hexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isHex(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// What openssl's RFC 2253 text says in our form, in UTF-8; ok false when
// openssl named a type outside our table, dumped a value, or a value holds
// characters our CP949 display does not keep (outside ASCII and Hangul).
struct Expected {
  std::string utf8;
  bool knownTypes = true;
  bool comparable = true;
};
Expected expectedText(const std::string& rfc2253) {
  Expected e;
  // Items of one RDN: openssl reverses them with the RDNs; we keep their
  // stored order within the RDN.
  std::vector<std::string> rdn;
  std::string item;
  auto flushItem = [&]() {
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      if (!item.empty()) e.knownTypes = false;
      item.clear();
      return;
    }
    auto name = kShortNames.find(item.substr(0, eq));
    if (name == kShortNames.end()) e.knownTypes = false;
    if (eq + 1 < item.size() && item[eq + 1] == '#') e.knownTypes = false;
    rdn.insert(rdn.begin(), (name == kShortNames.end() ? item.substr(0, eq) : name->second) + item.substr(eq));
    item.clear();
  };
  auto flushRdn = [&]() {
    flushItem();
    if (!e.utf8.empty() && !rdn.empty()) e.utf8 += ',';
    for (size_t k = 0; k < rdn.size(); ++k) e.utf8 += (k ? "+" : "") + rdn[k];
    rdn.clear();
  };
  for (size_t i = 0; i < rfc2253.size(); ++i) {
    char c = rfc2253[i];
    if (c == '\\' && i + 2 < rfc2253.size() && isHex(rfc2253[i + 1]) && isHex(rfc2253[i + 2])) {
      int b = hexDigit(rfc2253[i + 1]) * 16 + hexDigit(rfc2253[i + 2]);
      if (b >= 0x80) {
        item += static_cast<char>(b);
      } else {
        item += rfc2253.substr(i, 3);
      }
      i += 2;
    } else if (c == '\\' && i + 1 < rfc2253.size()) {
      item += rfc2253.substr(i, 2);
      ++i;
    } else if (c == '+') {
      flushItem();
    } else if (c == ',') {
      flushRdn();
    } else {
      item += c;
    }
  }
  flushRdn();
  // Hangul syllables only, besides ASCII.
  for (size_t i = 0; i < e.utf8.size();) {
    unsigned char c = static_cast<unsigned char>(e.utf8[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    unsigned cp = 0;
    if ((c & 0xF0) == 0xE0 && i + 2 < e.utf8.size())
      cp = (c & 0x0F) << 12 | (e.utf8[i + 1] & 0x3F) << 6 | (e.utf8[i + 2] & 0x3F);
    if (cp < 0xAC00 || cp > 0xD7A3) e.comparable = false;
    i += 3;
  }
  return e;
}

std::string ours(RRDNSequence& name, int& rc) {
  BinStr text;
  rc = UDNSettings::RDN2Str(name, text);
  std::string s(text.c_str(), static_cast<size_t>(text.getLength()));
  // openssl leaves "=" in values bare.
  for (size_t at; (at = s.find("\\=")) != std::string::npos;) s.erase(at, 1);
  return s;
}

TEST(DnCorpus, RendersAsOpensslAfterTheMapping) {
  std::vector<CorpusCert> certs;
  for (const char* group : {"fixtures", "bundle", "vectors/custom", "vectors/single"})
    for (CorpusCert& c : corpusCertificates(group)) certs.push_back(std::move(c));
  const std::string dir = scratchDir() + "/dn";
  run("mkdir -p " + dir);
  for (size_t i = 0; i < certs.size(); ++i) writeFile(dir + "/" + std::to_string(i) + ".der", certs[i].der);
  // One openssl per certificate, as many at a time as there are cores.
  ASSERT_EQ(0, run("cd " + dir + " && ls | xargs -P $(nproc) -I{} sh -c "
                   "'openssl x509 -inform DER -in {} -noout -subject -issuer -nameopt RFC2253 > {}.txt 2>/dev/null; true'"));
  std::string out;
  for (size_t i = 0; i < certs.size(); ++i) {
    const Bytes text = readFile(dir + "/" + std::to_string(i) + ".der.txt");
    out += "@" + std::to_string(i) + "\n" + std::string(text.begin(), text.end());
  }

  // Each name: openssl's line, and our text and code.
  struct Name {
    size_t cert;
    Expected expected;
    std::string text;
    int rc;
  };
  std::vector<Name> names;
  std::istringstream lines(out);
  std::string line;
  size_t cert = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '@') {
      cert = std::stoul(line.substr(1));
      continue;
    }
    bool subject = line.rfind("subject=", 0) == 0;
    if (!subject && line.rfind("issuer=", 0) != 0) continue;
    RCertificate rc(bin(certs[cert].der));
    if (rc.getStatus() != 0) continue;
    RRDNSequence& n = subject ? rc.getTBSCertificate().getSubject() : rc.getTBSCertificate().getIssuer();
    Name entry{cert, expectedText(line.substr(line.find('=') + 1)), "", 0};
    entry.text = ours(n, entry.rc);
    names.push_back(entry);
  }

  // The Hangul of the comparable names through iconv, in one call.
  std::string utf8Lines;
  for (const Name& n : names)
    if (n.expected.knownTypes && n.expected.comparable) utf8Lines += n.expected.utf8 + "\n";
  writeFile(dir + "/expected.txt", bytes(utf8Lines));
  std::string cp949;
  ASSERT_EQ(0, run("iconv -f UTF-8 -t CP949 " + dir + "/expected.txt", &cp949));
  std::istringstream converted(cp949);

  int compared = 0, refused = 0;
  for (const Name& n : names) {
    SCOPED_TRACE(certs[n.cert].source + " #" + std::to_string(certs[n.cert].index) + ": " + n.expected.utf8);
    if (!n.expected.knownTypes) {
      EXPECT_NE(0, n.rc);
      ++refused;
      continue;
    }
    if (!n.expected.comparable) continue;
    std::string expected;
    std::getline(converted, expected);
    EXPECT_EQ(0, n.rc);
    EXPECT_EQ(expected, n.text);
    ++compared;
  }
  EXPECT_GT(compared, 400);
  EXPECT_GT(refused, 0);
}

}  // namespace
