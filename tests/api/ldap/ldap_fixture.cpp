/*
 * Builds a small PKI with the openssl command line and loads it into a slapd started for the test
 * suite, so that directory lookups can be checked against known bytes. SetUpTestSuite starts the
 * server first, because its port goes into the certificates' distribution points, then issues the
 * certificates from the root down, then the revocation lists, and loads the results as one LDIF.
 * The steps find each other's keys and certificates by file name in one directory, so an issuer
 * must exist before anything it signs. The server and the PKI live in static members until
 * TearDownTestSuite.
 */
#include "tests/api/ldap/ldap_fixture.h"

#include "api/zadadod_ed.h"
#include "src/QKProcess/cert/PCertUtil2.h"

namespace zdtest {

namespace {
std::string q(const std::string& s) { return shellQuote(s); }
}  // namespace

// A CRLDistributionPoints value of full names ([6] URI or [4] directory
// name DER), one point each; openssl's configuration splits URLs at their
// commas, so the test writes the DER itself.
std::string crlPoints(const std::vector<Bytes>& names) {
  Bytes points;
  for (const auto& n : names) {
    // From the inside out: the name itself, the fullName choice, the distributionPoint field, the
    // DistributionPoint sequence. A name of 10 bytes grows to 12, 14 and 16 bytes, as each layer
    // adds a tag and a length byte.
    points = cat({points, tlv(0x30, tlv(0xa0, tlv(0xa0, n)))});
  }
  return "crlDistributionPoints=DER:" + toHex(tlv(0x30, points));
}

Bytes uriName(const std::string& uri) { return tlv(0x86, bytes(uri)); }

// The subject Name DER of a certificate.
Bytes subjectOf(const Bytes& cert) {
  PCertUtil2 util;
  const BinStr subject = util.getSubject(BinStr(cert.data(), static_cast<int>(cert.size())));
  // An EXPECT, since ASSERT would need a function that returns void.
  EXPECT_EQ(util.getStatus(), 0);
  return Bytes(subject.data(), subject.data() + subject.getLength());
}

// A CA-signed (or self-signed) certificate with the extension lines given.
Bytes makeCert(const std::string& dir, const std::string& name, const std::string& subj, const std::string& ext,
               const std::string& issuer) {
  const std::string key = dir + "/" + name + ".key";
  const std::string cfg = dir + "/" + name + ".cnf";
  // One file serves both branches: req wants a distinguished_name section even though -subj gives
  // the name, and the ext section is read when the certificate is signed.
  writeFile(cfg, bytes("[req]\ndistinguished_name=dn\n[dn]\n[ext]\n" + ext + "\n"));
  openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + q(key));
  if (issuer.empty()) {
    openssl("req -x509 -new -key " + q(key) + " -config " + q(cfg) + " -extensions ext -subj " + q(subj) +
            " -days 30 -set_serial 1 -out " + q(dir + "/" + name + ".pem"));
  } else {
    openssl("req -new -key " + q(key) + " -config " + q(cfg) + " -subj " + q(subj) + " -out " +
            q(dir + "/" + name + ".csr"));
    // Lifetimes shrink down the chain, 30 days for the self-signed root, 25 for what it signs and
    // 10 below the Sub CA, so a certificate ends before its issuer does. The serial comes from the
    // length of the name alone: "signer" has 6 letters and gets 0x677.
    openssl("x509 -req -in " + q(dir + "/" + name + ".csr") + " -CA " + q(dir + "/" + issuer + ".pem") + " -CAkey " +
            q(dir + "/" + issuer + ".key") + " -extfile " + q(cfg) + " -extensions ext -days " + std::string(issuer == "root" ? "25" : "10") + " -set_serial 0x" +
            std::to_string(name.size()) + "77 -out " + q(dir + "/" + name + ".pem"));
  }
  openssl("x509 -in " + q(dir + "/" + name + ".pem") + " -outform DER -out " + q(dir + "/" + name + ".der"));
  return readFile(dir + "/" + name + ".der");
}

Bytes makeCrl(const std::string& dir, const std::string& ca, const std::vector<Revoked>& revoked) {
  const std::string cadir = dir + "/ca-" + ca;
  // openssl ca needs its database and CRL number file to exist. Emptying index.txt makes each list
  // start with no revocations.
  run("mkdir -p " + q(cadir) + " && : > " + q(cadir + "/index.txt") + " && echo 01 > " + q(cadir + "/crlnumber"));
  const std::string cnf = cadir + "/ca.cnf";
  writeFile(cnf, bytes("[ca]\ndefault_ca=c\n[c]\ndatabase=" + cadir + "/index.txt\ncrlnumber=" + cadir +
                       "/crlnumber\ndefault_md=sha256\ndefault_crl_days=5\n"));
  for (const auto& r : revoked) {
    // Each -revoke records the certificate in index.txt, which -gencrl reads below, so the order
    // matters. r.how stays unquoted because the shell must split "-crl_reason keyCompromise" into
    // two arguments.
    openssl("ca -config " + q(cnf) + " -keyfile " + q(dir + "/" + ca + ".key") + " -cert " + q(dir + "/" + ca + ".pem") +
            " -revoke " + q(dir + "/" + r.name + ".pem") + " " + r.how);
  }
  openssl("ca -gencrl -config " + q(cnf) + " -keyfile " + q(dir + "/" + ca + ".key") + " -cert " +
          q(dir + "/" + ca + ".pem") + " -out " + q(cadir + "/crl.pem"));
  openssl("crl -in " + q(cadir + "/crl.pem") + " -outform DER -out " + q(cadir + "/crl.der"));
  return readFile(cadir + "/crl.der");
}

void LdapPki::SetUpTestSuite() {
  ldap_ = new Slapd("c=KR", {ZD_SOURCE_DIR "/tests/vectors/ldap/zadadod-test.schema"});
  ASSERT_TRUE(ldap_->running());
  pki_ = new Pki;
  Pki& p = *pki_;
  p.dir = scratchDir() + "/pki";
  run("mkdir -p " + q(p.dir));
  const std::string ca =
      "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,"
      "keyCertSign,cRLSign";
  p.root = makeCert(p.dir, "root", "/C=KR/O=Test/CN=Root CA", ca, "");
  p.sub = makeCert(p.dir, "sub", "/C=KR/O=Test/CN=Sub CA", ca, "root");
  const std::string dp = "ldap://127.0.0.1:" + std::to_string(ldap_->port()) + "/cn=Sub CA,o=Test,c=KR";
  p.signer =
      makeCert(p.dir, "signer", "/C=KR/O=Test/CN=Signer",
               "keyUsage=critical,digitalSignature\n" + crlPoints({uriName(dp + "?certificateRevocationList")}), "sub");
  p.encrypter = makeCert(p.dir, "enc", "/C=KR/O=Test/CN=Encrypter", "keyUsage=critical,keyEncipherment", "sub");
  // The first point a bare directory name, the second a URL of the
  // directory that serves it.
  p.bothCrlPoints = makeCert(p.dir, "bare", "/C=KR/O=Test/CN=Bare",
                             "keyUsage=digitalSignature\n" + crlPoints({tlv(0xa4, subjectOf(p.sub))}), "sub");
  const std::string subDp = crlPoints({uriName(dp + "?certificateRevocationList")});
  p.revoked = makeCert(p.dir, "revoked", "/C=KR/O=Test/CN=Revoked", "keyUsage=digitalSignature\n" + subDp, "sub");
  p.held = makeCert(p.dir, "held", "/C=KR/O=Test/CN=Held", "keyUsage=digitalSignature\n" + subDp, "sub");
  p.noReason = makeCert(p.dir, "noreason", "/C=KR/O=Test/CN=No Reason", "keyUsage=digitalSignature\n" + subDp, "sub");
  p.crl = makeCrl(p.dir, "sub",
                  {{"revoked", "-crl_reason keyCompromise"}, {"held", "-crl_hold 1.2.840.10040.2.1"}, {"noreason", ""}});
  // With nothing revoked, this is an empty list signed by the root, and it serves as the ARL.
  p.arl = makeCrl(p.dir, "root", {});
  // A parent must come before its children, and a blank line ends each entry.
  std::string ldif =
      "dn: c=KR\nobjectClass: country\nc: KR\n\n"
      "dn: o=Test,c=KR\nobjectClass: organization\no: Test\n\n"
      "dn: cn=Root CA,o=Test,c=KR\nobjectClass: "
      "applicationProcess\nobjectClass: zdTestPki\ncn: Root CA\n" +
      ldifBinary("cACertificate;binary", p.root) + ldifBinary("authorityRevocationList;binary", p.arl) +
      "\n"
      "dn: cn=Sub CA,o=Test,c=KR\nobjectClass: "
      "applicationProcess\nobjectClass: zdTestPki\ncn: Sub CA\n" +
      ldifBinary("cACertificate;binary", p.sub) + ldifBinary("certificateRevocationList;binary", p.crl) +
      "\n"
      "dn: cn=Both,o=Test,c=KR\nobjectClass: applicationProcess\nobjectClass: "
      "zdTestPki\ncn: Both\n" +
      ldifBinary("userCertificate;binary", p.encrypter) + ldifBinary("signCertificate;binary", p.signer) +
      "\n"
      "dn: cn=EncOnly,o=Test,c=KR\nobjectClass: "
      "applicationProcess\nobjectClass: zdTestPki\ncn: EncOnly\n" +
      ldifBinary("userCertificate;binary", p.encrypter) +
      "\n"
      "dn: cn=Lists,o=Test,c=KR\nobjectClass: applicationProcess\nobjectClass: "
      "zdTestPki\ncn: Lists\n" +
      ldifBinary("certificateTrustList", bytes("NULL")) +
      ldifBinary("certificateTrustList", bytes("\x30\x03\x02\x01\x07")) +
      "\n"
      "dn: cn=Hong\\2C Gildong,o=Test,c=KR\nobjectClass: "
      "applicationProcess\ncn: Hong, Gildong\n\n";
  std::string out;
  ASSERT_TRUE(ldap_->add(ldif, &out)) << out;
}
void LdapPki::TearDownTestSuite() {
  delete ldap_;
  delete pki_;
}

int LdapPki::fetch(TAVO_CTX* ctx, int type, const std::string& dn, Bytes* out) {
  const std::string url = ldap_->url() + "/" + dn;
  TAVO_BINSTR b{};
  int rc = TAVO_LDAP_GetDataByURL(ctx, type, url.c_str(), &b);
  // Copied before the delete below releases the buffer; on failure *out keeps its old value.
  if (rc == 0 && out) *out = Bytes(b.pData, b.pData + b.nDataLen);
  TAVO_BINSTR_Delete(&b);
  return rc;
}

void LdapPki::writeSettings(const std::string& path, const std::string& more) {
  const std::string url = ldap_->url();
  // A non-empty more raises the count to 3, so it must hold exactly one further section,
  // LDAP_INFO3.
  writeFile(path, bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = " + std::string(more.empty() ? "2" : "3") +
                        "\n[LDAP_INFO1]\nDN = cn=Sub CA,o=Test,c=KR\nURL = " + url +
                        "\n[LDAP_INFO2]\nDN = cn=Root CA,o=Test,c=KR\nURL = " + url + "\n" + more));
}

// Null until SetUpTestSuite runs; this one pair serves every fixture derived from LdapPki.
Slapd* LdapPki::ldap_ = nullptr;
Pki* LdapPki::pki_ = nullptr;

}  // namespace zdtest
