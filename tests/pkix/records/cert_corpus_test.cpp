// Every certificate of the corpus decodes into the fields the openssl command
// line reads from it and re-encodes to the bytes it came in.  What openssl
// reads is in tests/vectors/pkix/cert_corpus.txt (made by make_corpus.py);
// this test walks the same sources and looks each certificate up there.
// The machine's own files (its CA bundle, the vectors package of whatever
// release it has) may hold certificates the list does not know: those are
// judged by asking openssl now, through the same script.
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "tests/pkix/records/record_testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using zdtest::Bytes;

struct Expect {
  std::vector<std::string> f;  // the fields of the corpus line after the fingerprint
};

const std::map<std::string, Expect>& corpusData() {
  static std::map<std::string, Expect> data = [] {
    std::map<std::string, Expect> m;
    std::ifstream in(zdtest::vectorsDir() + "/pkix/cert_corpus.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream ss(line);
      std::string x;
      while (std::getline(ss, x, '\t')) f.push_back(x);
      while (f.size() < 12) f.push_back("");
      m[f[2]] = Expect{std::vector<std::string>(f.begin() + 3, f.end())};
    }
    return m;
  }();
  return data;
}

// Where we and openssl part ways, with the code our decoder gives.  Those
// we decode still re-encode as received.
const std::map<std::string, int>& disagreements() {
  static const std::map<std::string, int> m = {
      // A TBSCertificate alone: two components where three are required.
      {"vectors/cryptography-scts-tbs-precert.der", 2},
      // notAfter is a UTCTime of 15 characters (19020701025736Z): no form
      // of UTCTime has that length (openssl reads the certificate but
      // shows "Bad time value").
      {"vectors/badasn1time.pem", 4},
      // Refused, as openssl refuses them: a CommonName UTF8String that is
      // no UTF-8 (the certificate is no valid BER), and a name attribute
      // whose value is an [APPLICATION 32] (high-tag form) where a
      // universal string type stands.
      {"vectors/custom/invalid_utf8_common_name.pem", 1},
      {"vectors/custom/long-form-name-attribute.pem", 4},
      // basicConstraints twice: one instance of an extension per
      // certificate (openssl reads it, and refuses to verify it).
      {"vectors/custom/two_basic_constraints.pem", 4},
  };
  return m;
}

std::string dotted(std::string oidText) {
  for (char& c : oidText)
    if (c == ' ') c = '.';
  return oidText;
}

// A name as openssl shows it with "sep_comma_plus,dn_rev,oid,dump_all,dump_der":
// every attribute as type=#DER, the attributes in reverse order, joined by
// "+" inside an RDN and "," between RDNs.
std::string opensslNameText(RRDNSequence& name) {
  std::vector<std::pair<int, std::string>> atvs;
  for (int i = 0; i < name.getCount(); ++i) {
    RRelativeDistinguishedName rdn;
    EXPECT_EQ(0, rdn.fromASN1Object(BinStr(name.get(i))));
    for (int j = 0; j < rdn.getCount(); ++j) {
      RAttributeTypeAndValue atv;
      EXPECT_EQ(0, atv.fromASN1Object(BinStr(rdn.get(j))));
      std::string type = dotted(atv.getType().c_str());
      atvs.emplace_back(i, type + "=#" + zdtest::upperHex(atv.getValue()));
    }
  }
  std::string out;
  for (size_t k = atvs.size(); k-- > 0;) {
    if (k + 1 < atvs.size()) out += atvs[k].first == atvs[k + 1].first ? "+" : ",";
    out += atvs[k].second;
  }
  return out;
}

// openssl shows a serial as its signed magnitude in hex.
std::string opensslSerialText(const Bytes& contents) {
  if (contents.empty() || !(contents[0] & 0x80)) {
    Bytes m = contents;
    if (m.size() > 1 && m[0] == 0) m.erase(m.begin());
    return zdtest::upperHex(m);
  }
  Bytes m = contents;  // two's complement negation
  for (auto& b : m) b = static_cast<uint8_t>(~b);
  for (size_t i = m.size(); i-- > 0;)
    if (++m[i] != 0) break;
  while (m.size() > 1 && m[0] == 0) m.erase(m.begin());
  return "-" + zdtest::upperHex(m);
}

std::string extensionList(RTBSCertificate& tbs) {
  if (!(tbs.getBitMask() & 8)) return "";
  std::string out;
  RExtensions& exts = tbs.getExtensions();
  for (int i = 0; i < exts.getCount(); ++i) {
    RExtension ext;
    EXPECT_EQ(0, ext.fromASN1Object(BinStr(exts.get(i))));
    if (!out.empty()) out += " ";
    out += dotted(ext.getExtensionID().c_str()) + (ext.isCritical() ? ":crit" : ":-");
  }
  return out;
}

std::string expectedExtensionList(const std::string& s) {
  std::string out;
  std::stringstream ss(s);
  std::string item;
  while (ss >> item) {
    size_t colon = item.rfind(':');
    std::string crit = item.substr(colon + 1);
    // Any non-zero BOOLEAN is TRUE.
    bool on = crit != "-" && crit != "00";
    if (!out.empty()) out += " ";
    out += item.substr(0, colon) + (on ? ":crit" : ":-");
  }
  return out;
}

// The fields of a corpus line (from "ok" or "rejected" on) for a
// certificate, as make_corpus.py reads them with openssl.
std::vector<std::string> describedNow(const Bytes& der) {
  static int count = 0;
  const std::string file = zdtest::scratchDir() + "/unlisted" + std::to_string(count++) + ".der";
  zdtest::writeFile(file, der);
  std::string out;
  const int rc = zdtest::run("python3 " + zdtest::shellQuote(ZD_SOURCE_DIR "/tests/vectors/pkix/make_corpus.py") +
                                 " --describe " + zdtest::shellQuote(file),
                             &out);
  EXPECT_EQ(0, rc) << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  std::vector<std::string> f;
  std::stringstream ss(out);
  std::string x;
  while (std::getline(ss, x, '\t')) f.push_back(x);
  while (f.size() < 9) f.push_back("");
  return f;
}

// Files of this tree are all in the list; a missing one means the list is
// stale.
bool fromThisTree(const std::string& source) { return source == "bundle" || source.rfind("fixtures/", 0) == 0; }

void checkCertificate(const zdtest::CorpusCert& c) {
  SCOPED_TRACE(c.source + " #" + std::to_string(c.index));
  auto it = corpusData().find(zdtest::fnv64(c.der));
  std::vector<std::string> judged;
  if (it == corpusData().end()) {
    ASSERT_FALSE(fromThisTree(c.source)) << "not in cert_corpus.txt: run tests/vectors/pkix/make_corpus.py";
    judged = describedNow(c.der);
  }
  const std::vector<std::string>& f = it != corpusData().end() ? it->second.f : judged;
  const BinStr der = zdtest::bin(c.der);
  RCertificate cert(der);
  auto differs = disagreements().find(c.source);
  if (differs != disagreements().end()) {
    EXPECT_EQ(differs->second, cert.getStatus()) << cert.getErrorMessage().c_str();
    if (cert.getStatus() == 0) {
      EXPECT_EQ(zdtest::hexOf(cert.toASN1Object(false)), zdtest::toHex(c.der));
    }
    return;
  }
  if (f[0] != "ok") {
    EXPECT_NE(0, cert.getStatus()) << "openssl refuses it; we decode it";
    return;
  }
  ASSERT_EQ(0, cert.getStatus()) << cert.getErrorMessage().c_str();

  // Re-encoding gives the bytes as received, the whole and the TBS part.
  EXPECT_EQ(zdtest::hexOf(cert.toASN1Object(false)), zdtest::toHex(c.der));
  size_t colon = f[1].find(':');
  size_t off = std::stoul(f[1].substr(0, colon)), len = std::stoul(f[1].substr(colon + 1));
  RTBSCertificate& tbs = cert.getTBSCertificate();
  EXPECT_EQ(zdtest::hexOf(tbs.toASN1Object()), zdtest::toHex(c.der.data() + off, len));

  Bytes serial = zdtest::bytesOf(tbs.getSerialNumber(true));
  EXPECT_EQ(zdtest::toHex(serial), f[2]);
  EXPECT_EQ(opensslSerialText(serial), f[3]);
  if (f[4] != "bad") {
    EXPECT_EQ(std::to_string(tbs.getValidity().getNotBefore()), f[4]);
  }
  if (f[5] != "bad") {
    EXPECT_EQ(std::to_string(tbs.getValidity().getNotAfter()), f[5]);
  }
  EXPECT_EQ(opensslNameText(tbs.getSubject()), f[6]);
  EXPECT_EQ(opensslNameText(tbs.getIssuer()), f[7]);
  EXPECT_EQ(extensionList(tbs), expectedExtensionList(f[8]));
}

class CertCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(CertCorpus, DecodesToOpensslFieldsAndReencodesAsReceived) {
  std::vector<zdtest::CorpusCert> certs = zdtest::corpusCertificates(GetParam());
  if (certs.empty() && std::string(GetParam()) == "machine bundle") GTEST_SKIP() << "this machine has no CA bundle";
  ASSERT_FALSE(certs.empty());
  for (const auto& c : certs) checkCertificate(c);
}

INSTANTIATE_TEST_SUITE_P(Sources, CertCorpus,
                         ::testing::Values("bundle", "machine bundle", "vectors/PKITS_data", "vectors/custom",
                                           "vectors/single", "fixtures"));

// A bundle with a CA the list does not know, as update-ca-certificates
// leaves one where a company or a build farm adds its own.
TEST(CertCorpusMachine, BundleWithALocalCaIsJudgedByOpenssl) {
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 -subj '/O=Build Farm/CN=Local CA'"
                  " -keyout " + zdtest::shellQuote(dir + "/local.key") + " -out " + zdtest::shellQuote(dir + "/local.pem"));
  Bytes bundle = zdtest::readFile(zdtest::vectorsDir() + "/pkix/ca_bundle.pem");
  const Bytes local = zdtest::readFile(dir + "/local.pem");
  bundle.insert(bundle.end(), local.begin(), local.end());
  zdtest::writeFile(dir + "/bundle.pem", bundle);
  const std::vector<zdtest::CorpusCert> certs = zdtest::pemCertificates("machine bundle", dir + "/bundle.pem");
  ASSERT_EQ(certs.size(), zdtest::corpusCertificates("bundle").size() + 1);
  EXPECT_EQ(corpusData().count(zdtest::fnv64(certs.back().der)), 0u);
  for (const auto& c : certs) checkCertificate(c);
}

}  // namespace
