/*
 * Builds a small PKI with the openssl command line on first use and keeps it for the rest of the
 * program. Certificates get their extensions from named configuration sections, and the paths,
 * keys and DER octets are collected in one shared, constant object. Scratch files go to the same
 * directory, so asking for one also triggers the building.
 */
#include "cms_fixture.h"

#include <gtest/gtest.h>

namespace cmstest {

namespace {

using zdtest::makeParty;
using zdtest::openssl;
using zdtest::shellQuote;

const char* const kRsa2048 = "-algorithm RSA -pkeyopt rsa_keygen_bits:2048";
const char* const kSubject = "/C=KR/O=zadadod_ed test";
const char* const kSections = R"(
[signer]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation
authorityKeyIdentifier = keyid
[nosign]
basicConstraints = CA:false
keyUsage = critical, keyEncipherment
[noku]
basicConstraints = CA:false
[recipient]
basicConstraints = CA:false
keyUsage = critical, keyEncipherment, dataEncipherment
subjectKeyIdentifier = hash
[tsa]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
)";

// Has to end inside [tsa_config]: make() appends the serial line, whose path is known only at run
// time, and it belongs to whichever section comes last.
const char* const kTsaConfig = R"(
[tsa]
default_tsa = tsa_config
[tsa_config]
signer_digest = sha256
digests = sha1, sha256
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.5
accuracy = secs:1
ess_cert_id_alg = sha256
)";

Fixture make() {
  Fixture f;
  f.dir = zdtest::makePkiDir("cms", kSections);
  // The CA comes first because the other parties are issued under it. They share one issuer, so
  // their serial numbers 11 to 16 must differ for CMS to tell them apart by issuer and serial.
  f.ca = makeParty(f.dir, "ca", kRsa2048, "ca", kSubject, nullptr, 0);
  f.signer1 = makeParty(f.dir, "signer1", kRsa2048, "signer", kSubject, &f.ca, 11);
  f.signer2 = makeParty(f.dir, "signer2", kRsa2048, "signer", kSubject, &f.ca, 12);
  f.noSign = makeParty(f.dir, "nosign", kRsa2048, "nosign", kSubject, &f.ca, 13);
  f.noKeyUsage = makeParty(f.dir, "noku", kRsa2048, "noku", kSubject, &f.ca, 14);
  f.tsa = makeParty(f.dir, "tsa", kRsa2048, "tsa", kSubject, &f.ca, 15);
  f.recipient = makeParty(f.dir, "recipient", kRsa2048, "recipient", kSubject, &f.ca, 16);
  const std::string enc = f.dir + "/signer1.enc.p8";
  openssl("pkcs8 -topk8 -v2 aes-128-cbc -passout pass:secret -in " + shellQuote(f.signer1.keyPem) +
          " -outform DER -out " + shellQuote(enc));
  f.encryptedKey = zdtest::readFile(enc);
  f.tsaConfig = f.dir + "/tsa.cnf";
  zdtest::writeFile(f.tsaConfig, zdtest::bytes(std::string(kTsaConfig) + "serial = " + f.dir + "/serial.txt\n"));
  zdtest::writeFile(f.dir + "/serial.txt", zdtest::bytes("01\n"));
  return f;
}

}  // namespace

const Fixture& fixture() {
  static const Fixture f = make();
  return f;
}

std::string file(const std::string& name, const Bytes& data) { return zdtest::writeAt(fixture().dir, name, data); }

}  // namespace cmstest
