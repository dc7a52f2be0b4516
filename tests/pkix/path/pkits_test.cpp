// NIST PKITS through the path builder and validator: every test of sections
// 4.1 to 4.13 and 4.16 with TrustAnchorRootCertificate as the only trust
// anchor and the test's CA certificates (plus the root) as the bundle.
// tests/vectors/pkits/paths.txt holds one row per test and setting with the
// verdict expected of this system; where it differs from the test's name
// the row says why.  The policy tests (4.8 to 4.12) are also run through
// `openssl verify -x509_strict -policy_check` with the same settings, and
// its verdict must be ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "common/testutil.h"

namespace {

const std::string kCerts = std::string(ZD_CRYPTO_VECTORS_DIR) + "/x509/PKITS_data/certs/";
// 2020-01-01 00:00:00 UTC: inside the validity of the test certificates.
const time_t kValidationTime = 1577836800;

struct Row {
  std::string id, name, ee;
  std::vector<std::string> cas;
  std::string settings, expected, why;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

std::vector<Row> readRows() {
  std::vector<Row> rows;
  std::ifstream in(std::string(ZD_VECTORS_DIR) + "/pkits/paths.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row r;
    const size_t hash = line.find(" # ");
    if (hash != std::string::npos) {
      r.why = line.substr(hash + 3);
      line = line.substr(0, hash);
    }
    std::stringstream f(line);
    std::string cas;
    f >> r.id >> r.name >> r.ee >> cas >> r.settings >> r.expected;
    if (cas != "-") r.cas = split(cas, ',');
    rows.push_back(r);
  }
  return rows;
}

BinStr readCert(const std::string& file) {
  std::ifstream in(kCerts + file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return BinStr(bytes.data(), static_cast<int>(bytes.size()));
}

// The NIST test policy OID of a digit.
std::string testPolicy(const std::string& n) { return "2.16.840.1.101.3.2.1.48." + n; }

bool explicitPolicy(const Row& r) { return r.settings[0] == 'E'; }
std::vector<std::string> policies(const Row& r) {
  const size_t colon = r.settings.find(':');
  return colon == std::string::npos ? std::vector<std::string>() : split(r.settings.substr(colon + 1), ',');
}

// "ok", "4101", "step:4" or "build:5".
std::string runOurs(const Row& r, std::string* trail) {
  ASN1Sequence bundle;
  for (const std::string& f : r.cas) bundle.addComponent(readCert(f));
  const BinStr root = readCert("TrustAnchorRootCertificate.crt");
  bundle.addComponent(root);
  BinStr bundleDer(bundle.toASN1Object());
  PRFC3280_PathValidation v;
  const int built = v.composeCertPath(readCert(r.ee), bundleDer);
  if (built != 0) {
    *trail = v.getErrorMessage().c_str();
    return "build:" + std::to_string(built);
  }
  v.addTrustAnchor(root);
  for (const std::string& p : policies(r)) v.addUser_initial_policy(testPolicy(p).c_str(), '.');
  if (explicitPolicy(r)) v.setInitialExplicitPolicy();
  v.setValidationTime(kValidationTime);
  const int rc = v.verifyCert(0);
  *trail = v.getErrorMessage().c_str();
  if (rc == 0) return "ok";
  if ((rc >= 4100 && rc <= 4104) || rc == 4119) return std::to_string(rc);
  return "step:" + std::to_string(rc);
}

// PEM copies of the test files for openssl, made once per run.
class OpensslFiles {
 public:
  OpensslFiles() : m_dir(zdtest::scratchDir() + "/pkits") { zdtest::run("mkdir -p '" + m_dir + "'"); }
  std::string pem(const std::string& file) {
    auto it = m_pem.find(file);
    if (it != m_pem.end()) return it->second;
    const std::string out = m_dir + "/" + file + ".pem";
    zdtest::run("openssl x509 -inform DER -in '" + kCerts + file + "' -out '" + out + "'");
    return m_pem[file] = out;
  }
  std::string bundle(const Row& r) {
    const std::string out = m_dir + "/" + r.id + r.settings + ".untrusted.pem";
    std::string cmd = "cat /dev/null";
    for (const std::string& f : r.cas) cmd += " '" + pem(f) + "'";
    zdtest::run(cmd + " > '" + out + "'");
    return out;
  }

 private:
  std::string m_dir;
  std::map<std::string, std::string> m_pem;
};

bool opensslAccepts(OpensslFiles& files, const Row& r) {
  std::string cmd = "openssl verify -x509_strict -policy_check -attime " + std::to_string(kValidationTime);
  if (explicitPolicy(r)) cmd += " -explicit_policy";
  for (const std::string& p : policies(r)) cmd += " -policy " + testPolicy(p);
  // PKITS's default initial set is any-policy; openssl takes an empty one
  // unless told.
  if (policies(r).empty()) cmd += " -policy 2.5.29.32.0";
  cmd += " -CAfile '" + files.pem("TrustAnchorRootCertificate.crt") + "'";
  if (!r.cas.empty()) cmd += " -untrusted '" + files.bundle(r) + "'";
  cmd += " '" + files.pem(r.ee) + "' >/dev/null 2>&1";
  return zdtest::run(cmd) == 0;
}

bool isPolicySection(const std::string& id) {
  return id.rfind("4.8.", 0) == 0 || id.rfind("4.9.", 0) == 0 || id.rfind("4.10.", 0) == 0 ||
         id.rfind("4.11.", 0) == 0 || id.rfind("4.12.", 0) == 0;
}

TEST(Pkits, EveryRowGivesItsVerdict) {
  const std::vector<Row> rows = readRows();
  ASSERT_GT(rows.size(), 170u);
  OpensslFiles files;
  int policyRows = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id + " " + r.name + " " + r.settings);
    std::string trail;
    const std::string got = runOurs(r, &trail);
    EXPECT_EQ(got, r.expected) << trail;
    // A verdict against the test's name must say why.  The name speaks for
    // the default settings; other settings are judged by openssl below.
    if (r.why.empty() && r.settings == "-") {
      EXPECT_FALSE(r.expected != "ok" && r.name.rfind("Valid", 0) == 0) << "a Valid test expected to fail";
      EXPECT_FALSE(r.expected == "ok" && r.name.rfind("Invalid", 0) == 0) << "an Invalid test expected to pass";
    }
  }
  for (const Row& r : rows) {
    if (!isPolicySection(r.id)) continue;
    SCOPED_TRACE(r.id + " " + r.name + " " + r.settings);
    ++policyRows;
    const bool ours = r.expected == "ok";
    if (r.why.find("openssl") != std::string::npos) continue;  // a difference the row explains
    EXPECT_EQ(opensslAccepts(files, r), ours);
  }
  EXPECT_GT(policyRows, 60);
}

}  // namespace
