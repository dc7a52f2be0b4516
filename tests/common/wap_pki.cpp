/*
 * Makes one set of test certificates with the openssl command line, and runs a Python script whose
 * printed values it returns as a map. pki() builds the set on first use and keeps it for the rest
 * of the program; file() writes into the same folder and so builds the set too if nothing has
 * asked for it yet.
 */
#include "wap_pki.h"

#include <gtest/gtest.h>

#include <sstream>

#include "openssl_party.h"

namespace zdtest::wap {

namespace {

const char* const kSubject = "/C=KR/O=zadadod_ed wap";
// The section names are the ones passed to makeParty below; noski turns both key identifiers off.
const char* const kSections = R"(
[signer]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
subjectKeyIdentifier = hash
[recipient]
basicConstraints = CA:false
keyUsage = critical, keyEncipherment
subjectKeyIdentifier = hash
[noski]
basicConstraints = CA:false
keyUsage = critical, keyEncipherment
subjectKeyIdentifier = none
authorityKeyIdentifier = none
[ecrecipient]
basicConstraints = CA:false
keyUsage = critical, keyAgreement
subjectKeyIdentifier = hash
)";

Pki make() {
  Pki k;
  k.dir = makePkiDir("wap", kSections);
  const std::string rsa2048 = "-algorithm RSA -pkeyopt rsa_keygen_bits:2048";
  const std::string rsa1024 = "-algorithm RSA -pkeyopt rsa_keygen_bits:1024";
  const std::string ec = "-algorithm EC -pkeyopt ec_paramgen_curve:sect163k1";
  // The root comes first and without an issuer, since the calls below pass its address as theirs.
  k.ca = makeParty(k.dir, "ca", rsa2048, "ca", kSubject, nullptr, 0);
  k.rsaSigner = makeParty(k.dir, "rsasigner", rsa2048, "signer", kSubject, &k.ca, 21);
  k.ecSigner = makeParty(k.dir, "ecsigner", ec, "signer", kSubject, &k.ca, 22);
  k.recipient = makeParty(k.dir, "recipient", rsa1024, "recipient", kSubject, &k.ca, 23);
  k.recipientNoSki = makeParty(k.dir, "noski", rsa1024, "noski", kSubject, &k.ca, 24);
  k.recipient2048 = makeParty(k.dir, "recipient2048", rsa2048, "recipient", kSubject, &k.ca, 25);
  k.ecRecipient = makeParty(k.dir, "ecrecipient", "-algorithm EC -pkeyopt ec_paramgen_curve:prime256v1", "ecrecipient",
                            kSubject, &k.ca, 26);
  return k;
}

}  // namespace

const Pki& pki() {
  static const Pki k = make();
  return k;
}

std::string file(const std::string& name, const Bytes& data) { return writeAt(pki().dir, name, data); }

std::map<std::string, std::string> script(const std::vector<std::string>& args) {
  std::string cmd = "python3 " + shellQuote(vectorsDir() + "/wap/wap_vectors.py");
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  std::string out;
  const int rc = run(cmd + " 2>&1", &out);
  EXPECT_EQ(rc, 0) << cmd << "\n" << out;
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // The first = separates, so further ones, such as base64 padding, stay in the value. Lines
    // without one are ignored.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

}  // namespace zdtest::wap
