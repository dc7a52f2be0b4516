// Extension contents read by the content records against openssl's reading
// of the same certificates: a rich certificate made by openssl (see
// tests/vectors/pkix/ext/make_fixtures.sh) and the custom/ certificates of
// python3-cryptography-vectors.
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "tests/pkix/ext/ext_render.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using namespace zdtest;

std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The extension blocks of `openssl x509 -text`, by header, whitespace
// squeezed.
std::map<std::string, std::string> opensslExtensions(const std::string& derPath) {
  std::string text = openssl("x509 -inform DER -noout -text -in " + shellQuote(derPath));
  std::map<std::string, std::string> blocks;
  std::istringstream in(text.substr(text.find("X509v3 extensions:")));
  std::string line, header;
  std::getline(in, line);
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    if (indent < 12) break;
    if (indent == 12) {
      header = line.substr(12, line.find(':') - 12);
      blocks[header];
      continue;
    }
    blocks[header] += line + " ";
  }
  for (auto& b : blocks) b.second = squeeze(b.second);
  return blocks;
}

const std::map<std::string, std::string> kHeaders = {
    {"2 5 29 19", "X509v3 Basic Constraints"},   {"2 5 29 37", "X509v3 Extended Key Usage"},
    {"2 5 29 35", "X509v3 Authority Key Identifier"}, {"2 5 29 17", "X509v3 Subject Alternative Name"},
    {"2 5 29 32", "X509v3 Certificate Policies"}, {"2 5 29 31", "X509v3 CRL Distribution Points"},
    {"1 3 6 1 5 5 7 1 1", "Authority Information Access"}, {"2 5 29 36", "X509v3 Policy Constraints"},
    {"2 5 29 33", "X509v3 Policy Mappings"},      {"2 5 29 30", "X509v3 Name Constraints"},
};

struct Extension {
  std::string oid;
  BinStr value;
};
std::vector<Extension> extensionsOf(const Bytes& der) {
  std::vector<Extension> out;
  RCertificate cert(bin(der));
  EXPECT_EQ(0, cert.getStatus()) << cert.getErrorMessage().c_str();
  RExtensions& exts = cert.getTBSCertificate().getExtensions();
  for (int i = 0; i < exts.getCount(); ++i) {
    RExtension ext;
    EXPECT_EQ(0, ext.fromASN1Object(BinStr(exts.get(i))));
    out.push_back({std::string(ext.getExtensionID().c_str()), BinStr(ext.getExtensionValue())});
  }
  return out;
}

TEST(ExtensionContents, RichCertificateReadsAsOpensslReadsIt) {
  const std::string path = vectorsDir() + "/pkix/ext/rich.der";
  const auto expected = opensslExtensions(path);
  int compared = 0;
  for (const Extension& e : extensionsOf(readFile(path))) {
    auto header = kHeaders.find(e.oid);
    if (header == kHeaders.end()) continue;
    SCOPED_TRACE(header->second);
    std::string ours;
    ASSERT_EQ(0, renderExtension(e.oid, e.value, ours)) << ours;
    ASSERT_EQ(1u, expected.count(header->second));
    EXPECT_EQ(expected.at(header->second), squeeze(ours));
    ++compared;
  }
  EXPECT_EQ(10, compared);
}

// Every content of an extension we read in the custom/ certificates
// decodes, or fails with its code where the file is malformed on purpose.
TEST(ExtensionContents, CryptographyVectorsCustomCertificates) {
  // A user notice that is an IA5String, a CPS pointer that is a SEQUENCE:
  // neither decodes as its qualifier type (code 1).
  const std::map<std::string, int> malformed = {
      {"cp_invalid.pem", 1}, {"cp_invalid2.der", 1},
  };
  const char* const prefixes[] = {"cp_", "cdp_", "aia_", "nc_", "pc_", "bc_", "san_"};
  int files = 0;
  for (const std::string& path : listFiles(cryptoVectorsDir() + "/x509/custom", "", false)) {
    const std::string file = path.substr(path.rfind('/') + 1);
    bool ours = false;
    for (const char* p : prefixes) ours |= file.rfind(p, 0) == 0;
    if (!ours) continue;
    SCOPED_TRACE(file);
    Bytes der = readFile(path);
    if (file.size() > 4 && file.substr(file.size() - 4) == ".pem") der = pemBlocks(std::string(der.begin(), der.end())).at(0).second;
    int worst = 0;
    for (const Extension& e : extensionsOf(der)) {
      std::string text;
      int rc = renderExtension(e.oid, e.value, text);
      if (rc > 0 && worst == 0) worst = rc;
    }
    auto m = malformed.find(file);
    EXPECT_EQ(m == malformed.end() ? 0 : m->second, worst);
    ++files;
  }
  EXPECT_GT(files, 30);
}

}  // namespace
