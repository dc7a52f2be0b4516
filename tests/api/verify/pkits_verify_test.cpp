// NIST PKITS through the C interface: every path row of the table that the
// path validator's own test uses (tests/vectors/pkits/paths.txt), run
// through TAVO_CERT_Verify with the trust anchor added by
// TAVO_CERT_AddTrustedCert, the test's CA certificates given by
// TAVO_API_SetCaPubs, the validation time 2020-01-01 and revocation off;
// each validator verdict must come back as its result code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "tests/api/api_ctx.h"

using zdtest::Bytes;

namespace {

using zdtest::Bin;

std::string certsDir() { return zdtest::cryptoVectorsDir() + "/x509/PKITS_data/certs/"; }

// The service's result for a validator verdict of the table.
int resultOf(const std::string& verdict) {
  static const std::map<std::string, int> kCodes = {{"ok", 0},      {"4100", 1234}, {"4101", 1235}, {"4102", 1236},
                                                    {"4103", 1237}, {"4104", 1238}, {"4119", 1234}};
  auto it = kCodes.find(verdict);
  if (it != kCodes.end()) return it->second;
  if (verdict.rfind("build:", 0) == 0) return 1224;
  return 1233;  // a step of the validation itself (signatures, names, anchors)
}

// The initial policies of a setting: E alone is any policy, explicitly.
std::string policiesOf(const std::string& setting) {
  if (setting == "-") return "";
  if (setting == "E") return "2.5.29.32.0";
  std::string out;
  std::stringstream list(setting.substr(2));
  for (std::string n; std::getline(list, n, ',');) {
    if (!out.empty()) out += ";";
    out += "2.16.840.1.101.3.2.1.48." + n;
  }
  return out;
}

}  // namespace

TEST(PkitsThroughTheInterface, EveryPathRow) {
  std::ifstream table(zdtest::vectorsDir() + "/pkits/paths.txt");
  ASSERT_TRUE(table.good());
  const Bytes root = zdtest::readFile(certsDir() + "TrustAnchorRootCertificate.crt");
  const std::string conf = zdtest::scratchDir() + "/pkits.ini";
  zdtest::writeFile(conf, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 0\n"));
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string id, name, ee, cas, setting, verdict;
    in >> id >> name >> ee >> cas >> setting >> verdict;
    Ctx c;
    Bin anchor(root);
    ASSERT_EQ(TAVO_CERT_AddTrustedCert(c.p, &anchor.b), 0);
    Bytes bundle = root;
    std::stringstream list(cas);
    for (std::string ca; std::getline(list, ca, ',');) {
      if (ca != "-") bundle = zdtest::cat({bundle, zdtest::readFile(certsDir() + ca)});
    }
    Bin caPubs(zdtest::tlv(0x30, bundle));
    ASSERT_EQ(TAVO_API_SetCaPubs(c.p, &caPubs.b), 0);
    ASSERT_EQ(TAVO_CERT_SetVerifyEnv(c.p, 1, 16, 0, "20200101000000Z", nullptr), 0);
    Bin cert(zdtest::readFile(certsDir() + ee));
    const std::string policies = policiesOf(setting);
    const int rc = TAVO_CERT_Verify(c.p, &cert.b, 0, policies.empty() ? nullptr : policies.c_str(), conf.c_str(), 0,
                                    nullptr, nullptr);
    EXPECT_EQ(rc, resultOf(verdict)) << id << " " << name << " (" << verdict << ") " << c.err();
    ++rows;
  }
  EXPECT_GT(rows, 200);
}
