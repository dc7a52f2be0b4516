#include "cms_fixture.h"

#include <gtest/gtest.h>

namespace cmstest {

namespace {

using zdtest::openssl;
using zdtest::shellQuote;

const char* const kConfig = R"(
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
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

Party party(const std::string& dir, const std::string& name, const std::string& ext, const Party* issuer,
            int serial) {
  Party p;
  const std::string base = dir + "/" + name;
  p.keyPem = base + ".key";
  p.certPem = base + ".pem";
  const std::string cfg = dir + "/ext.cnf";
  openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + shellQuote(p.keyPem));
  const std::string subj = shellQuote("/C=KR/O=zadadod_ed test/CN=" + name);
  if (!issuer) {
    openssl("req -x509 -new -key " + shellQuote(p.keyPem) + " -config " + shellQuote(cfg) + " -extensions " + ext +
            " -subj " + subj + " -days 30 -sha256 -out " + shellQuote(p.certPem));
  } else {
    openssl("req -new -key " + shellQuote(p.keyPem) + " -config " + shellQuote(cfg) + " -subj " + subj + " -out " +
            shellQuote(base + ".csr"));
    openssl("x509 -req -in " + shellQuote(base + ".csr") + " -CA " + shellQuote(issuer->certPem) + " -CAkey " +
            shellQuote(issuer->keyPem) + " -set_serial " + std::to_string(serial) + " -extfile " + shellQuote(cfg) +
            " -extensions " + ext + " -days 30 -sha256 -out " + shellQuote(p.certPem));
  }
  openssl("x509 -in " + shellQuote(p.certPem) + " -outform DER -out " + shellQuote(base + ".der"));
  openssl("pkcs8 -topk8 -nocrypt -in " + shellQuote(p.keyPem) + " -outform DER -out " + shellQuote(base + ".p8"));
  p.cert = zdtest::readFile(base + ".der");
  p.pkcs8 = zdtest::readFile(base + ".p8");
  return p;
}

Fixture make() {
  Fixture f;
  f.dir = zdtest::scratchDir() + "/cms";
  zdtest::run("mkdir -p " + shellQuote(f.dir));
  zdtest::writeFile(f.dir + "/ext.cnf", zdtest::bytes(kConfig));
  f.ca = party(f.dir, "ca", "ca", nullptr, 0);
  f.signer1 = party(f.dir, "signer1", "signer", &f.ca, 11);
  f.signer2 = party(f.dir, "signer2", "signer", &f.ca, 12);
  f.noSign = party(f.dir, "nosign", "nosign", &f.ca, 13);
  f.noKeyUsage = party(f.dir, "noku", "noku", &f.ca, 14);
  f.tsa = party(f.dir, "tsa", "tsa", &f.ca, 15);
  f.recipient = party(f.dir, "recipient", "recipient", &f.ca, 16);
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

std::string file(const std::string& name, const Bytes& data) {
  const std::string path = fixture().dir + "/" + name;
  zdtest::writeFile(path, data);
  return path;
}

}  // namespace cmstest
