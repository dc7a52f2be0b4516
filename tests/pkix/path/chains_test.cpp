// Path building and validation on chains made by `openssl ca` at test time:
// name constraints of every form, policy constraints, mappings and
// inhibitAnyPolicy, an unknown critical extension, path lengths with a
// self-issued CA, key usage by certificate kind and the issuer-expiry rule.
// Every verdict is also asked of `openssl verify -x509_strict`; where this
// system's profile rules differently the case says so and expects the
// difference.
#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/testutil.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/ASN1Pkix/path/PathMemo.h"

namespace {

// 2025-06-01 00:00:00 UTC.
const time_t kNow = 1748736000;
const char* const kCaExt =
    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n";
const char* const kEeExt =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation\n"
    "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n";
const char* const kPolicy1 = "1.2.410.200004.99.1";
const char* const kPolicy2 = "1.2.410.200004.99.2";

BinStr toBin(const zdtest::Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }

// A small CA run in a scratch directory: keys from a pool (each certificate
// of a chain its own key, so key identifiers tell issuers apart), and
// certificates issued by `openssl ca` with exact dates.
class Pki {
 public:
  Pki() : m_dir(zdtest::scratchDir() + "/chains") {
    zdtest::run("mkdir -p " + m_dir + " && cd " + m_dir + " && : > index.txt && echo 01 > serial");
    zdtest::writeFile(m_dir + "/ca.cnf",
                      zdtest::bytes("[ca]\ndefault_ca=d\n[d]\ndatabase=./index.txt\nnew_certs_dir=.\n"
                                    "serial=./serial\ndefault_md=sha256\npolicy=p\nunique_subject=no\n"
                                    "preserve=yes\n[p]\ncountryName=optional\norganizationName=optional\n"
                                    "organizationalUnitName=optional\ncommonName=optional\nemailAddress=optional\n"));
  }
  std::string key(int i) {
    const std::string k = m_dir + "/k" + std::to_string(i) + ".pem";
    if (!zdtest::fileExists(k))
      zdtest::openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + k);
    return k;
  }
  // Issues `name` for subject with key `keyIdx`, signed by `issuer` (empty:
  // self-signed).  ext is the body of the extension section; extra holds
  // further sections it names.
  void issue(const std::string& name, const std::string& subject, int keyIdx, const std::string& issuer,
             const std::string& ext, const std::string& start = "20200101000000Z",
             const std::string& end = "20400101000000Z", const std::string& extra = "", const std::string& md = "") {
    const std::string base = m_dir + "/" + name;
    zdtest::writeFile(base + ".ext", zdtest::bytes("[v3]\n" + ext + "\n" + extra));
    zdtest::openssl("req -new -key " + key(keyIdx) + " -subj " + zdtest::shellQuote(subject) + " -out " + base +
                    ".csr");
    std::string cmd = "ca -batch -notext -config " + m_dir + "/ca.cnf -in " + base + ".csr -extfile " + base +
                      ".ext -extensions v3 -startdate " + start + " -enddate " + end + " -out " + base + ".pem";
    if (!md.empty()) cmd += " -md " + md;
    if (issuer.empty())
      cmd += " -selfsign -keyfile " + key(keyIdx);
    else
      cmd += " -cert " + m_dir + "/" + issuer + ".pem -keyfile " + key(m_keyOf[issuer]);
    zdtest::run("cd " + m_dir + " && openssl " + cmd + " >/dev/null 2>&1");
    zdtest::openssl("x509 -in " + base + ".pem -outform DER -out " + base + ".der");
    m_keyOf[name] = keyIdx;
  }
  // As issue, for a subject with multi-valued RDNs ("/CN=a+serialNumber=1"),
  // which `openssl ca` would split into one RDN per attribute: `openssl
  // x509 -req` keeps the request's name as it stands, valid from now for
  // the given days.
  void issueMultiValued(const std::string& name, const std::string& subject, int keyIdx, const std::string& issuer,
                        const std::string& ext, int days, const std::string& extra = "") {
    const std::string base = m_dir + "/" + name;
    zdtest::writeFile(base + ".ext", zdtest::bytes("[v3]\n" + ext + "\n" + extra));
    zdtest::openssl("req -new -multivalue-rdn -key " + key(keyIdx) + " -subj " + zdtest::shellQuote(subject) +
                    " -out " + base + ".csr");
    std::string cmd = "x509 -req -in " + base + ".csr -extfile " + base + ".ext -extensions v3 -days " +
                      std::to_string(days) + " -set_serial " + std::to_string(0x5000 + ++m_multiSerial) +
                      " -out " + base + ".pem";
    cmd += " -CA " + pem(issuer) + " -CAkey " + key(m_keyOf[issuer]);
    zdtest::openssl(cmd);
    zdtest::openssl("x509 -in " + base + ".pem -outform DER -out " + base + ".der");
    m_keyOf[name] = keyIdx;
  }
  BinStr der(const std::string& name) { return toBin(zdtest::readFile(m_dir + "/" + name + ".der")); }
  std::string pem(const std::string& name) { return m_dir + "/" + name + ".pem"; }
  const std::string& dir() const { return m_dir; }

 private:
  std::string m_dir;
  std::map<std::string, int> m_keyOf;
  int m_multiSerial = 0;
};

struct Settings {
  std::vector<std::string> policies;  // initial set (with explicit policy)
  bool explicitPolicy = false;
  int kind = 0;
  bool strict = false;
  time_t when = kNow;
  bool policyCheck = false;  // ask openssl for its policy checks too
};

struct Outcome {
  int code = -1;  // verifyCert's result; 1000 + composeCertPath's code
  BinStr message;  // CP949
  BinStr trail;
};

// The validation without a memo; one with a memo, run twice (once from
// nothing kept, once from what the first kept), must answer the same.
Outcome validateOnce(Pki& pki, const std::string& ee, const std::vector<std::string>& cas, const Settings& s,
                     PathMemo* memo) {
  ASN1Sequence bundle;
  for (const std::string& c : cas) bundle.addComponent(pki.der(c));
  Outcome out;
  PRFC3280_PathValidation v;
  v.setMemo(memo);
  const int built = v.composeCertPath(pki.der(ee), bundle.toASN1Object());
  if (built != 0) {
    out.code = 1000 + built;
    out.trail = v.getErrorMessage();
    return out;
  }
  v.addTrustAnchor(pki.der("root"));
  if (s.strict) v.setStrictProfile();
  for (const std::string& p : s.policies) v.addUser_initial_policy(p.c_str(), '.');
  if (s.explicitPolicy) v.setInitialExplicitPolicy();
  v.setCertKind(s.kind);
  v.setValidationTime(s.when);
  out.code = v.verifyCert(0);
  out.message = v.getResultMessage();
  out.trail = v.getErrorMessage();
  // The same object asked again answers the same.
  EXPECT_EQ(out.code, v.verifyCert(0)) << "second run";
  return out;
}

Outcome validate(Pki& pki, const std::string& ee, const std::vector<std::string>& cas, const Settings& s = {}) {
  const Outcome out = validateOnce(pki, ee, cas, s, nullptr);
  PathMemo memo;
  for (int run = 0; run < 2; ++run) {
    const Outcome kept = validateOnce(pki, ee, cas, s, &memo);
    EXPECT_EQ(out.code, kept.code) << "with a memo, run " << run;
    EXPECT_EQ(out.message, kept.message) << "with a memo, run " << run;
  }
  return out;
}

// ee's path through bundle to the root, validated at kNow with memo (or
// null): verifyCert's code, or 1000 + composeCertPath's; result and trail
// (when given) := the detailed result and the trail.
int validateEndEntity(Pki& pki, PathMemo* memo, const BinStr& ee, const BinStr& bundle, int* result, BinStr* trail) {
  PRFC3280_PathValidation v;
  v.setMemo(memo);
  const int built = v.composeCertPath(ee, bundle);
  if (built != 0) return 1000 + built;
  v.addTrustAnchor(pki.der("root"));
  v.setValidationTime(kNow);
  const int rc = v.verifyCert(0);
  if (result) *result = v.getResultCode();
  if (trail) *trail = v.getErrorMessage();
  return rc;
}

bool opensslAccepts(Pki& pki, const std::string& ee, const std::vector<std::string>& cas, const Settings& s = {}) {
  std::string untrusted = pki.dir() + "/untrusted.pem";
  std::string cat = "cat /dev/null";
  for (const std::string& c : cas)
    if (c != "root") cat += " " + pki.pem(c);
  zdtest::run(cat + " > " + untrusted);
  std::string cmd = "openssl verify -x509_strict -attime " + std::to_string(s.when) + " -CAfile " + pki.pem("root") +
                    " -untrusted " + untrusted;
  if (!s.policies.empty() || s.explicitPolicy || s.policyCheck) cmd += " -policy_check";
  if (s.explicitPolicy) cmd += " -explicit_policy";
  for (const std::string& p : s.policies) cmd += " -policy " + p;
  // No initial set is any-policy (RFC 5280 6.1.1 (c)); openssl needs to be
  // told, or it takes an empty set.
  if (s.policies.empty() && (s.explicitPolicy || s.policyCheck)) cmd += " -policy 2.5.29.32.0";
  return zdtest::run(cmd + " " + pki.pem(ee) + " >/dev/null 2>&1") == 0;
}

// The CP949 bytes of a UTF-8 text, by iconv.
BinStr cp949(const char* utf8) {
  std::string out;
  zdtest::run("printf '%s' " + zdtest::shellQuote(utf8) + " | iconv -f UTF-8 -t CP949", &out);
  return BinStr(out.data(), static_cast<int>(out.size()));
}

class Chains : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki = new Pki;
    pki->issue("root", "/C=KR/O=Gov/CN=Root", 0, "", kCaExt);
  }
  static void TearDownTestSuite() {
    delete pki;
    pki = nullptr;
  }
  static Pki* pki;
};
Pki* Chains::pki = nullptr;

struct NameCase {
  const char* label;
  const char* constraint;  // the nameConstraints value of the CA
  const char* subject;
  const char* san;  // empty: none
  bool valid;
};

// Name constraints of every form, matched by RFC 5280 rules.
TEST_F(Chains, NameConstraintsOfEveryForm) {
  const NameCase cases[] = {
      {"dns subdomain", "permitted;DNS:gov.kr", "/C=KR/O=Gov/CN=a", "DNS:a.gov.kr", true},
      {"dns itself", "permitted;DNS:gov.kr", "/C=KR/O=Gov/CN=a", "DNS:gov.kr", true},
      {"dns lookalike", "permitted;DNS:gov.kr", "/C=KR/O=Gov/CN=a", "DNS:gov.kr.evil.com", false},
      {"dns label", "permitted;DNS:gov.kr", "/C=KR/O=Gov/CN=a", "DNS:agov.kr", false},
      {"dns excluded", "excluded;DNS:bad.gov.kr", "/C=KR/O=Gov/CN=a", "DNS:x.bad.gov.kr", false},
      {"mail domain", "permitted;email:gov.kr", "/C=KR/O=Gov/CN=a", "email:user@gov.kr", true},
      {"mail elsewhere", "permitted;email:gov.kr", "/C=KR/O=Gov/CN=a", "email:user@evil.kr", false},
      {"mail subdomains", "permitted;email:.gov.kr", "/C=KR/O=Gov/CN=a", "email:user@mail.gov.kr", true},
      {"mail in dn", "permitted;email:gov.kr", "/C=KR/O=Gov/CN=a/emailAddress=user@evil.kr", "", false},
      {"uri host", "permitted;URI:.gov.kr", "/C=KR/O=Gov/CN=a", "URI:http://www.gov.kr/x", true},
      {"uri elsewhere", "permitted;URI:.gov.kr", "/C=KR/O=Gov/CN=a", "URI:http://www.evil.kr/gov.kr", false},
      {"ipv4 in", "permitted;IP:10.1.0.0/255.255.0.0", "/C=KR/O=Gov/CN=a", "IP:10.1.2.3", true},
      {"ipv4 out", "permitted;IP:10.1.0.0/255.255.0.0", "/C=KR/O=Gov/CN=a", "IP:10.2.0.1", false},
      {"ipv6 in", "permitted;IP:2001:db8::/ffff:ffff::", "/C=KR/O=Gov/CN=a", "IP:2001:db8::1", true},
      {"ipv6 out", "permitted;IP:2001:db8::/ffff:ffff::", "/C=KR/O=Gov/CN=a", "IP:2001:db9::1", false},
      {"v4 name, v6 rule", "permitted;IP:2001:db8::/ffff:ffff::", "/C=KR/O=Gov/CN=a", "IP:10.1.2.3", false},
      {"dn inside", "permitted;dirName:dn_gov", "/C=KR/O=Gov/OU=Unit/CN=User", "", true},
      {"dn outside", "permitted;dirName:dn_gov", "/C=KR/O=Other/CN=User", "", false},
      {"dn excluded", "excluded;dirName:dn_gov", "/C=KR/O=Gov/CN=User", "", false},
  };
  int n = 0;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ca = "nc" + std::to_string(n), ee = "nce" + std::to_string(n);
    ++n;
    pki->issue(ca, "/C=KR/O=Gov/CN=CA " + std::to_string(n), 1, "root",
               std::string(kCaExt) + "nameConstraints=critical," + c.constraint, "20200101000000Z",
               "20400101000000Z", "[dn_gov]\nC=KR\nO=Gov\n");
    std::string ext = kEeExt;
    if (*c.san) ext += std::string("subjectAltName=") + c.san + "\n";
    pki->issue(ee, c.subject, 2, ca, ext);
    const Outcome o = validate(*pki, ee, {ca, "root"});
    EXPECT_EQ(c.valid ? 0 : 4103, o.code) << o.trail.c_str();
    if (!c.valid) {
      EXPECT_FALSE(o.message.isEmpty());
    }
    EXPECT_EQ(c.valid, opensslAccepts(*pki, ee, {ca}));
  }
}

// Names with multi-valued RDNs (CN+serialNumber, as national PKIs issue
// them, and OU+CN for a CA): the path is built and validated, directoryName
// and mail constraints read the attributes inside such RDNs, and the CA's
// CRL is matched to it by its issuer name.
TEST_F(Chains, MultiValuedRdns) {
  const std::string hong = "/C=KR/O=Test/CN=Hong Gildong+serialNumber=12345";
  Settings now;
  const NameCase cases[] = {
      {"no constraint", "", hong.c_str(), "", true},
      {"mail in dn, no mail constraint", "", "/C=KR/O=Test/CN=Hong+emailAddress=hong@evil.kr", "", true},
      {"dn inside", "permitted;dirName:dn_test", hong.c_str(), "", true},
      {"dn outside", "permitted;dirName:dn_other", hong.c_str(), "", false},
      {"dn excluded", "excluded;dirName:dn_test", hong.c_str(), "", false},
      {"dn multi-valued base", "permitted;dirName:dn_hong", hong.c_str(), "", true},
      {"dn other multi-valued base", "permitted;dirName:dn_kim", hong.c_str(), "", false},
      {"dn multi-valued base excluded", "excluded;dirName:dn_hong", hong.c_str(), "", false},
      {"mail permitted", "permitted;email:gov.kr", "/C=KR/O=Test/CN=Hong+emailAddress=hong@gov.kr", "", true},
      {"mail outside", "permitted;email:gov.kr", "/C=KR/O=Test/CN=Hong+emailAddress=hong@evil.kr", "", false},
      {"mail excluded", "excluded;email:evil.kr", "/C=KR/O=Test/CN=Hong+emailAddress=hong@evil.kr", "", false},
  };
  const std::string sections =
      "[dn_test]\nC=KR\nO=Test\n[dn_other]\nC=KR\nO=Other\n"
      "[dn_hong]\nC=KR\nO=Test\nCN=Hong Gildong\n+serialNumber=12345\n"
      "[dn_kim]\nC=KR\nO=Test\nCN=Hong Gildong\n+serialNumber=99999\n";
  int n = 0;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ca = "mv" + std::to_string(n), ee = "mve" + std::to_string(n);
    ++n;
    std::string caExt = kCaExt;
    if (*c.constraint) caExt += std::string("nameConstraints=critical,") + c.constraint;
    pki->issueMultiValued(ca, "/C=KR/O=Gov/OU=Unit+CN=CA Two " + std::to_string(n), 1, "root", caExt, 3650,
                          sections);
    pki->issueMultiValued(ee, c.subject, 2, ca, kEeExt, 3000);
    for (const std::string& cert : {ca, ee}) {
      std::string subject;
      zdtest::run("openssl x509 -noout -subject -nameopt RFC2253 -in " + pki->pem(cert), &subject);
      EXPECT_NE(subject.find('+'), std::string::npos) << subject;
    }
    now.when = time(nullptr) + 60;  // the certificates are valid from their issuing
    const Outcome o = validate(*pki, ee, {ca, "root"}, now);
    EXPECT_EQ(c.valid ? 0 : 4103, o.code) << o.trail.c_str();
    EXPECT_EQ(c.valid, opensslAccepts(*pki, ee, {ca}, now));
  }

  // The first CA's CRL, listing its end entity: found by the issuer's
  // multi-valued name, here and by openssl.
  const std::string d = pki->dir();
  zdtest::run("cd " + d + " && openssl ca -config ca.cnf -revoke mve0.pem -cert mv0.pem -keyfile " + pki->key(1) +
              " >/dev/null 2>&1 && openssl ca -gencrl -config ca.cnf -cert mv0.pem -keyfile " + pki->key(1) +
              " -crldays 30 -out mv0.crl >/dev/null 2>&1 && openssl crl -in mv0.crl -outform DER -out mv0.crl.der");
  const BinStr crl = toBin(zdtest::readFile(d + "/mv0.crl.der"));
  const BinStr caCert = pki->der("mv0"), eeCert = pki->der("mve0");
  TCertListProcess p;
  ASSERT_EQ(0, p.parseCertList(crl, &caCert, &eeCert)) << p.getErrorMessage().c_str();
  std::string serial;
  zdtest::run("openssl x509 -noout -serial -in " + pki->pem("mve0"), &serial);
  serial = serial.substr(serial.find('=') + 1);
  while (!serial.empty() && std::isspace(static_cast<unsigned char>(serial.back()))) serial.pop_back();
  bool revoked = false;
  EXPECT_EQ(0, p.isRevoked(toBin(zdtest::hex(serial)), &revoked, nullptr));
  EXPECT_TRUE(revoked) << serial;
  std::string said;
  zdtest::run("openssl verify -crl_check -CAfile " + pki->pem("root") + " -untrusted " + pki->pem("mv0") +
                  " -CRLfile " + d + "/mv0.crl " + pki->pem("mve0") + " 2>&1",
              &said);
  EXPECT_NE(said.find("certificate revoked"), std::string::npos) << said;
}

// A second subjectAltName after one outside the CA's permitted subtree
// does not pass the certificate: it repeats an extension and is no
// certificate, as openssl also finds.  openssl writes no extension twice,
// so the leaf carries www.example.com under a private OID whose encoding
// is as long as id-ce-subjectAltName's; that OID is changed and the
// certificate signed again by its issuer's key.
TEST_F(Chains, RepeatedSubjectAltNameIsNoCertificate) {
  pki->issue("dupca", "/C=KR/O=Gov/CN=Dup CA", 1, "root",
             std::string(kCaExt) + "nameConstraints=critical,permitted;DNS:example.com");
  // 30 11 82 0f "www.example.com"
  pki->issue("dupee", "/C=KR/O=Gov/CN=Dup", 2, "dupca",
             std::string(kEeExt) +
                 "subjectAltName=DNS:evil.test\n1.2.3.4=DER:3011820f7777772e6578616d706c652e636f6d\n");
  const std::string dir = pki->dir();
  zdtest::Bytes der = zdtest::readFile(dir + "/dupee.der");
  auto resign = [&](const std::string& name, const zdtest::Bytes& from) {
    zdtest::Bytes cert = from;
    // Certificate: 30 82 LL LL, tbsCertificate 30 82 LL LL ...
    const size_t tbsLen = 4 + ((size_t{cert[6]} << 8) | cert[7]);
    zdtest::writeFile(dir + "/tbs.der", zdtest::Bytes(cert.begin() + 4, cert.begin() + 4 + static_cast<long>(tbsLen)));
    zdtest::openssl("dgst -sha256 -sign " + pki->key(1) + " -out " + dir + "/tbs.sig " + dir + "/tbs.der");
    const zdtest::Bytes sig = zdtest::readFile(dir + "/tbs.sig");
    std::copy(sig.begin(), sig.end(), cert.end() - static_cast<long>(sig.size()));
    zdtest::writeFile(dir + "/" + name + ".der", cert);
    zdtest::openssl("x509 -inform DER -in " + dir + "/" + name + ".der -out " + dir + "/" + name + ".pem");
  };
  const zdtest::Bytes privateOid = zdtest::hex("06 03 2a 03 04"), sanOid = zdtest::hex("06 03 55 1d 11");
  auto at = std::search(der.begin(), der.end(), privateOid.begin(), privateOid.end());
  ASSERT_NE(at, der.end());
  // Signed again unchanged, the name outside the subtree fails.
  resign("dupsame", der);
  EXPECT_EQ(4103, validate(*pki, "dupsame", {"dupca", "root"}).code);
  EXPECT_FALSE(opensslAccepts(*pki, "dupsame", {"dupca"}));
  std::copy(sanOid.begin(), sanOid.end(), at);
  resign("duptwice", der);
  const Outcome o = validate(*pki, "duptwice", {"dupca", "root"});
  EXPECT_NE(0, o.code);
  EXPECT_NE(std::string(o.trail.c_str()).find("repeats the extnID"), std::string::npos) << o.trail.c_str();
  EXPECT_FALSE(opensslAccepts(*pki, "duptwice", {"dupca"}));
  RCertificate cert;
  EXPECT_NE(0, cert.fromASN1Object(pki->der("duptwice")));
}

// Two CAs permitting domains that do not nest leave no name of that form
// permitted; nested ones narrow to the inner one, in either order.
TEST_F(Chains, PermittedSubtreesIntersect) {
  pki->issue("pa", "/C=KR/O=Gov/CN=PA", 1, "root", std::string(kCaExt) + "nameConstraints=critical,permitted;DNS:a.kr");
  pki->issue("pb", "/C=KR/O=Gov/CN=PB", 3, "pa", std::string(kCaExt) + "nameConstraints=critical,permitted;DNS:b.kr");
  pki->issue("pee", "/C=KR/O=Gov/CN=E", 2, "pb", std::string(kEeExt) + "subjectAltName=DNS:x.a.kr");
  const Outcome o = validate(*pki, "pee", {"pa", "pb", "root"});
  EXPECT_EQ(4103, o.code) << o.trail.c_str();
  EXPECT_EQ(o.message, cp949("발급자가 요구하는 형식의 주체대체이름을 가지고 있지 않습니다."));
  EXPECT_FALSE(opensslAccepts(*pki, "pee", {"pa", "pb"}));

  pki->issue("pc", "/C=KR/O=Gov/CN=PC", 3, "pa",
             std::string(kCaExt) + "nameConstraints=critical,permitted;DNS:sub.a.kr");
  pki->issue("pce", "/C=KR/O=Gov/CN=E", 2, "pc", std::string(kEeExt) + "subjectAltName=DNS:x.a.kr");
  EXPECT_EQ(4103, validate(*pki, "pce", {"pa", "pc", "root"}).code);
  pki->issue("pcf", "/C=KR/O=Gov/CN=F", 2, "pc", std::string(kEeExt) + "subjectAltName=DNS:x.sub.a.kr");
  EXPECT_EQ(0, validate(*pki, "pcf", {"pa", "pc", "root"}).code);
  EXPECT_TRUE(opensslAccepts(*pki, "pcf", {"pa", "pc"}));
}

struct PolicyCase {
  const char* label;
  const char* caExt;  // added to the CA's extensions
  const char* eeExt;  // added to the end-entity's extensions
  Settings settings;
  int code;
  const char* subExt = nullptr;  // a second CA below the first, with these
};

TEST_F(Chains, PolicyConstraintsMappingsAndInhibitAnyPolicy) {
  const std::string p1 = kPolicy1, p2 = kPolicy2;
  const PolicyCase cases[] = {
      {"same policy, explicit", "certificatePolicies=1.2.410.200004.99.1",
       "certificatePolicies=1.2.410.200004.99.1", {{kPolicy1}, true}, 0},
      {"other policy, explicit", "certificatePolicies=1.2.410.200004.99.1",
       "certificatePolicies=1.2.410.200004.99.1", {{kPolicy2}, true}, 4104},
      {"requireExplicitPolicy, ee without policies",
       "certificatePolicies=1.2.410.200004.99.1\npolicyConstraints=critical,requireExplicitPolicy:0", "", {}, 4104},
      {"requireExplicitPolicy, ee with the policy",
       "certificatePolicies=1.2.410.200004.99.1\npolicyConstraints=critical,requireExplicitPolicy:0",
       "certificatePolicies=1.2.410.200004.99.1", {}, 0},
      {"mapping 1 to 2", "certificatePolicies=1.2.410.200004.99.1\npolicyMappings=1.2.410.200004.99.1:1.2.410.200004.99.2",
       "certificatePolicies=1.2.410.200004.99.2", {{kPolicy1}, true}, 0},
      {"mapping in the CA that inhibits mapping below it",
       "certificatePolicies=1.2.410.200004.99.1\npolicyMappings=1.2.410.200004.99.1:1.2.410.200004.99.2\n"
       "policyConstraints=critical,inhibitPolicyMapping:0",
       "certificatePolicies=1.2.410.200004.99.2", {{kPolicy1}, true}, 0},
      {"mapping inhibited from above", "certificatePolicies=1.2.410.200004.99.1\n"
       "policyConstraints=critical,inhibitPolicyMapping:0",
       "certificatePolicies=1.2.410.200004.99.2", {{kPolicy1}, true}, 4104,
       "certificatePolicies=1.2.410.200004.99.1\npolicyMappings=1.2.410.200004.99.1:1.2.410.200004.99.2"},
      {"mapping allowed from above", "certificatePolicies=1.2.410.200004.99.1",
       "certificatePolicies=1.2.410.200004.99.2", {{kPolicy1}, true}, 0,
       "certificatePolicies=1.2.410.200004.99.1\npolicyMappings=1.2.410.200004.99.1:1.2.410.200004.99.2"},
      {"anyPolicy inhibited, explicit", "certificatePolicies=2.5.29.32.0\ninhibitAnyPolicy=critical,0",
       "certificatePolicies=2.5.29.32.0", {{kPolicy1}, true}, 4104},
      {"anyPolicy inhibited, no explicit policy asked", "certificatePolicies=2.5.29.32.0\ninhibitAnyPolicy=critical,0",
       "certificatePolicies=2.5.29.32.0", {}, 0},
      {"anyPolicy allowed", "certificatePolicies=2.5.29.32.0", "certificatePolicies=2.5.29.32.0", {{kPolicy1}, true},
       0},
  };
  int n = 0;
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ca = "pol" + std::to_string(n), ee = "pole" + std::to_string(n);
    ++n;
    pki->issue(ca, "/C=KR/O=Gov/CN=Policy CA " + std::to_string(n), 1, "root", std::string(kCaExt) + c.caExt);
    std::vector<std::string> cas{ca};
    if (c.subExt) {
      pki->issue(ca + "s", "/C=KR/O=Gov/CN=Policy sub CA " + std::to_string(n), 3, ca, std::string(kCaExt) + c.subExt);
      cas.push_back(ca + "s");
    }
    pki->issue(ee, "/C=KR/O=Gov/CN=Policy EE", 2, cas.back(), std::string(kEeExt) + c.eeExt);
    Settings s = c.settings;
    s.policyCheck = true;
    std::vector<std::string> bundle = cas;
    bundle.push_back("root");
    const Outcome o = validate(*pki, ee, bundle, s);
    EXPECT_EQ(c.code, o.code) << o.trail.c_str();
    EXPECT_EQ(c.code == 0, opensslAccepts(*pki, ee, cas, s));
  }
  // The validation service's text when no acceptable policy is left.
  const Outcome o = validate(*pki, "pole1", {"pol1", "root"}, cases[1].settings);
  EXPECT_EQ(o.message, cp949("허용되지 않는 인증서 정책의 인증서입니다."));
}

// Mappings that give every node ten expected policies, under CAs asserting
// anyPolicy, multiply the tree tenfold per CA: the third CA would take it
// past 10,000 nodes, and the path fails on policy instead.
TEST_F(Chains, CraftedPolicyMappingsStopAtTheTreeBound) {
  auto oid = [](int i) { return "1.2.410.200004.98." + std::to_string(i); };
  std::string policies = "certificatePolicies=", mapsAll = "policyMappings=", mapsTen = "policyMappings=";
  for (int i = 1; i <= 100; ++i) policies += (i > 1 ? "," : "") + oid(i);
  for (int i = 1; i <= 100; ++i)
    for (int j = 1; j <= 10; ++j) mapsAll += (i + j > 2 ? "," : "") + oid(i) + ":" + oid(j);
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 10; ++j) mapsTen += (i + j > 2 ? "," : "") + oid(i) + ":" + oid(j);
  pki->issue("g1", "/C=KR/O=Gov/CN=G1", 1, "root", std::string(kCaExt) + policies + "\n" + mapsAll);
  pki->issue("g2", "/C=KR/O=Gov/CN=G2", 3, "g1", std::string(kCaExt) + "certificatePolicies=2.5.29.32.0\n" + mapsTen);
  pki->issue("g3", "/C=KR/O=Gov/CN=G3", 4, "g2", std::string(kCaExt) + "certificatePolicies=2.5.29.32.0");
  pki->issue("gee", "/C=KR/O=Gov/CN=GE", 2, "g3", std::string(kEeExt) + "certificatePolicies=2.5.29.32.0");
  const Outcome o = validate(*pki, "gee", {"g1", "g2", "g3", "root"});
  EXPECT_EQ(4104, o.code);
  EXPECT_NE(o.trail.find("10000 nodes"), -1) << o.trail.c_str();
  // The same CAs with an end-entity naming one policy stay inside the bound.
  pki->issue("gee2", "/C=KR/O=Gov/CN=GE2", 2, "g2", std::string(kEeExt) + "certificatePolicies=" + oid(1));
  EXPECT_EQ(0, validate(*pki, "gee2", {"g1", "g2", "root"}).code);
}

TEST_F(Chains, UnknownCriticalExtensionAndPathLength) {
  pki->issue("uca", "/C=KR/O=Gov/CN=U", 1, "root", kCaExt);
  pki->issue("uee", "/C=KR/O=Gov/CN=UE", 2, "uca", std::string(kEeExt) + "1.2.3.4=critical,DER:05:00");
  const Outcome unknown = validate(*pki, "uee", {"uca", "root"});
  EXPECT_EQ(6, unknown.code);
  EXPECT_NE(unknown.trail.find("1 2 3 4"), -1) << unknown.trail.c_str();
  EXPECT_FALSE(opensslAccepts(*pki, "uee", {"uca"}));

  // pathLenConstraint 0, then a self-issued CA (same name, new key): the
  // self-issued certificate does not count.
  pki->issue("len0", "/C=KR/O=Gov/CN=Len0", 1, "root", std::string(kCaExt) + "basicConstraints=critical,CA:TRUE,pathlen:0");
  pki->issue("len0b", "/C=KR/O=Gov/CN=Len0", 3, "len0", kCaExt);
  pki->issue("lenee", "/C=KR/O=Gov/CN=LE", 2, "len0b", kEeExt);
  EXPECT_EQ(0, validate(*pki, "lenee", {"len0", "len0b", "root"}).code);
  EXPECT_TRUE(opensslAccepts(*pki, "lenee", {"len0", "len0b"}));
  // ... but another CA below it does.
  pki->issue("len1", "/C=KR/O=Gov/CN=Len1", 3, "len0", kCaExt);
  pki->issue("lenee2", "/C=KR/O=Gov/CN=LE2", 2, "len1", kEeExt);
  EXPECT_EQ(5, validate(*pki, "lenee2", {"len0", "len1", "root"}).code);
  EXPECT_FALSE(opensslAccepts(*pki, "lenee2", {"len0", "len1"}));
}

struct KindCase {
  const char* label;
  const char* eeExt;
  int kind;
  int code;
  const char* text;  // expected result text (UTF-8), or null
  bool opensslSame;  // openssl's rules agree
};

// Key usage by the expected kind of the end-entity certificate, and the
// closed list of extended key usages: rules of this profile, which openssl
// (knowing no kinds) does not apply.
TEST_F(Chains, KeyUsageByCertificateKind) {
  pki->issue("kca", "/C=KR/O=Gov/CN=K", 1, "root", kCaExt);
  const KindCase cases[] = {
      {"signing, nonRepudiation only", "keyUsage=nonRepudiation", 3, 4101, "서명용 인증서가 아닙니다.", false},
      {"signing", "keyUsage=digitalSignature", 3, 0, nullptr, true},
      {"key management, signature only", "keyUsage=digitalSignature", 4, 4101, "암호화용 인증서가 아닙니다.", false},
      {"key management", "keyUsage=keyEncipherment", 4, 0, nullptr, true},
      {"ocsp kind, time stamping", "keyUsage=digitalSignature\nextendedKeyUsage=timeStamping", 1, 4101,
       "OCSP용 인증서가 아닙니다.", false},
      {"ocsp kind, ocsp signing", "keyUsage=digitalSignature\nextendedKeyUsage=OCSPSigning", 1, 0, nullptr, true},
      {"tsa kind, no eku", "keyUsage=digitalSignature", 2, 0, nullptr, true},
      {"anyExtendedKeyUsage", "keyUsage=digitalSignature\nextendedKeyUsage=anyExtendedKeyUsage", 0, 4101, nullptr,
       false},
      {"eku needs a key usage bit", "keyUsage=keyEncipherment\nextendedKeyUsage=codeSigning", 0, 4101, nullptr,
       false},
  };
  int n = 0;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string ee = "kee" + std::to_string(n++);
    pki->issue(ee, "/C=KR/O=Gov/CN=Kind", 2, "kca",
               std::string("basicConstraints=CA:FALSE\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n") +
                   c.eeExt);
    Settings s;
    s.kind = c.kind;
    const Outcome o = validate(*pki, ee, {"kca", "root"}, s);
    EXPECT_EQ(c.code, o.code) << o.trail.c_str();
    if (c.text) {
      EXPECT_EQ(o.message, cp949(c.text));
    }
    if (c.opensslSame) {
      EXPECT_EQ(c.code == 0, opensslAccepts(*pki, ee, {"kca"}));
    }
  }
  // An intermediate without keyCertSign.
  pki->issue("knocs", "/C=KR/O=Gov/CN=NoCertSign", 3, "root",
             "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,cRLSign\nsubjectKeyIdentifier=hash\n"
             "authorityKeyIdentifier=keyid\n");
  pki->issue("knocsee", "/C=KR/O=Gov/CN=E", 2, "knocs", kEeExt);
  const Outcome o = validate(*pki, "knocsee", {"knocs", "root"});
  EXPECT_EQ(4101, o.code);
  EXPECT_EQ(o.message, cp949("인증서를 발급할 수 없는 발급자 인증서가 있습니다."));
  EXPECT_FALSE(opensslAccepts(*pki, "knocsee", {"knocs"}));
}

// A certificate may not outlive its issuer (this profile's rule; openssl
// accepts such a chain); equal times pass.  Validity ends are inclusive.
TEST_F(Chains, ValidityAndTheIssuerExpiryRule) {
  pki->issue("vca", "/C=KR/O=Gov/CN=V", 1, "root", kCaExt, "20200101000000Z", "20300101000000Z");
  pki->issue("vlate", "/C=KR/O=Gov/CN=Late", 2, "vca", kEeExt, "20200101000000Z", "20300101000001Z");
  pki->issue("vsame", "/C=KR/O=Gov/CN=Same", 2, "vca", kEeExt, "20200101000000Z", "20300101000000Z");
  const Outcome late = validate(*pki, "vlate", {"vca", "root"});
  EXPECT_EQ(4119, late.code);
  EXPECT_EQ(late.message, cp949("인증서 유효기간 오류 : 발급자의 인증서 만료날짜보다 이후인 하위 인증서가 있습니다."));
  EXPECT_TRUE(opensslAccepts(*pki, "vlate", {"vca"}));  // the difference
  EXPECT_EQ(0, validate(*pki, "vsame", {"vca", "root"}).code);

  const time_t end = 1893456000;  // 2030-01-01 00:00:00 UTC
  Settings atEnd;
  atEnd.when = end;
  EXPECT_EQ(0, validate(*pki, "vsame", {"vca", "root"}, atEnd).code);
  Settings after;
  after.when = end + 1;
  const Outcome expired = validate(*pki, "vsame", {"vca", "root"}, after);
  EXPECT_EQ(4119, expired.code);  // the CA expires first
  Settings before;
  before.when = 1577836800 - 1;  // a second before both begin
  const Outcome early = validate(*pki, "vsame", {"vca", "root"}, before);
  EXPECT_EQ(4119, early.code) << early.trail.c_str();
  EXPECT_NE(early.message.find(cp949("아직 유효하지 않은 발급자 인증서가 있습니다.").c_str()), -1);

  pki->issue("vyoung", "/C=KR/O=Gov/CN=Young", 2, "vca", kEeExt, "20260101000000Z", "20290101000000Z");
  const Outcome young = validate(*pki, "vyoung", {"vca", "root"});
  EXPECT_EQ(4100, young.code);
  EXPECT_NE(young.message.find(cp949("아직 유효하지 않은 인증서입니다.").c_str()), -1);
  EXPECT_FALSE(opensslAccepts(*pki, "vyoung", {"vca"}));
}

// Building: the root must be in the bundle and be an anchor; a loop of
// cross-certificates and a bundle without the root end.
TEST_F(Chains, BuildingEndsAndTrustIsRequired) {
  pki->issue("bca", "/C=KR/O=Gov/CN=B", 1, "root", kCaExt);
  pki->issue("bee", "/C=KR/O=Gov/CN=BE", 2, "bca", kEeExt);
  EXPECT_EQ(1007, validate(*pki, "bee", {"bca"}).code);  // no root in the bundle
  EXPECT_EQ(1007, validate(*pki, "bee", {}).code);

  // Two CAs certifying each other, and no root.
  pki->issue("x1", "/C=KR/O=Gov/CN=X1", 4, "root", kCaExt);
  pki->issue("x2", "/C=KR/O=Gov/CN=X2", 5, "x1", kCaExt);
  pki->issue("x1b", "/C=KR/O=Gov/CN=X1", 4, "x2", kCaExt);
  pki->issue("xee", "/C=KR/O=Gov/CN=XE", 2, "x1", kEeExt);
  EXPECT_EQ(1003, validate(*pki, "xee", {"x1b", "x2"}).code);

  // A root that is in the bundle but not trusted.
  pki->issue("other", "/C=KR/O=Other/CN=Root", 6, "", kCaExt);
  pki->issue("oca", "/C=KR/O=Other/CN=CA", 1, "other", kCaExt);
  pki->issue("oee", "/C=KR/O=Other/CN=E", 2, "oca", kEeExt);
  ASN1Sequence bundle;
  bundle.addComponent(pki->der("oca"));
  bundle.addComponent(pki->der("other"));
  PRFC3280_PathValidation v;
  ASSERT_EQ(0, v.composeCertPath(pki->der("oee"), bundle.toASN1Object()));
  ASSERT_EQ(3, v.getCertCount());
  EXPECT_EQ(pki->der("other"), v.getCert(0).m_bsCert);
  EXPECT_EQ(pki->der("oee"), v.getCert(2).m_bsCert);
  v.getCert(3);
  EXPECT_EQ(2, v.getStatus());
  bool trusted = true;
  EXPECT_EQ(1, v.trustRootCert(trusted));  // no anchors yet
  EXPECT_EQ(8, v.verifyCert(0));
  v.addTrustAnchor(pki->der("root"));
  EXPECT_EQ(0, v.trustRootCert(trusted));
  EXPECT_FALSE(trusted);
  EXPECT_EQ(8, v.verifyCert(0));
  v.addTrustAnchor(pki->der("other"));
  EXPECT_EQ(0, v.trustRootCert(trusted));
  EXPECT_TRUE(trusted);
  v.setValidationTime(kNow);
  EXPECT_EQ(0, v.verifyCert(0));
  EXPECT_EQ(0, v.verifyCert(0));
}

// A root whose self-signature the library cannot check ends path building
// with that reason, not with the authorityKeyIdentifier a root need not
// carry, nor with a loop through a root that names its own key.
TEST_F(Chains, RootWhoseSignatureCannotBeCheckedSaysWhy) {
  const std::string rootExt = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                              "subjectKeyIdentifier=hash\n";
  // Key 8 is a P-256 key (the pool makes RSA keys only).
  zdtest::openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + pki->dir() + "/k8.pem");
  struct Case {
    const char* root;
    int key;
    const char* md;
    const char* moreExt;
    const char* reason;
  } cases[] = {
      {"r384", 7, "sha384", "", "The 1 2 840 113549 1 1 12 signature algorithm is does not supported"},
      {"r384aki", 7, "sha384", "authorityKeyIdentifier=keyid\n",
       "The 1 2 840 113549 1 1 12 signature algorithm is does not supported"},
      {"rp256", 8, "sha256", "", "(1 2 840 10045 3 1 7) does not supported named curve"},
      {"rp256aki", 8, "sha256", "authorityKeyIdentifier=keyid\n", "(1 2 840 10045 3 1 7) does not supported named curve"},
  };
  for (const Case& c : cases) {
    const std::string ee = std::string(c.root) + "ee";
    pki->issue(c.root, std::string("/C=KR/O=") + c.root + "/CN=Root", c.key, "", rootExt + c.moreExt,
               "20200101000000Z", "20400101000000Z", "", c.md);
    pki->issue(ee, std::string("/C=KR/O=") + c.root + "/CN=E", 2, c.root, kEeExt);
    ASSERT_EQ(0, zdtest::run("openssl verify -attime " + std::to_string(kNow) + " -CAfile " + pki->pem(c.root) + " " +
                             pki->pem(ee) + " >/dev/null 2>&1"))
        << c.root;
    const Outcome out = validate(*pki, ee, {c.root});
    EXPECT_EQ(1006, out.code) << c.root;
    EXPECT_NE(std::string(out.trail.c_str()).find(c.reason), std::string::npos) << c.root << ": " << out.trail.c_str();
  }
}

}  // namespace

namespace {

TEST_F(Chains, ModesSettersGettersAndBadInput) {
  PRFC3280_PathValidation fresh;
  EXPECT_EQ(1, fresh.verifyCert(0));
  fresh.getCert(0);
  EXPECT_EQ(1, fresh.getStatus());
  EXPECT_EQ(2, fresh.composeCertPath(BinStr("not a certificate"), ASN1Sequence().toASN1Object()));
  EXPECT_EQ(1, fresh.composeCertPath(pki->der("root"), BinStr("\x04\x01\x00", 3)));
  {
    // A bundle element that is no certificate stops building when examined.
    ASN1Sequence junk;
    junk.addComponent(BinStr("\x30\x03\x02\x01\x00", 5));
    junk.addComponent(pki->der("root"));
    PRFC3280_PathValidation v;
    pki->issue("jee", "/C=KR/O=Gov/CN=J", 2, "root", kEeExt);
    EXPECT_EQ(4, v.composeCertPath(pki->der("jee"), junk.toASN1Object()));
  }

  pki->issue("mca", "/C=KR/O=Gov/CN=M", 1, "root", kCaExt, "20200101000000Z", "20250101000000Z");
  pki->issue("mee", "/C=KR/O=Gov/CN=ME", 2, "mca", std::string(kEeExt) +
             "crlDistributionPoints=URI:http://crl.example/m.crl\n"
             "authorityInfoAccess=caIssuers;URI:http://ca.example/m.crt,OCSP;URI:http://ocsp.example/\n"
             "policyConstraints=requireExplicitPolicy:3",
             "20200101000000Z", "20240101000000Z");
  ASN1Sequence bundle;
  bundle.addComponent(pki->der("mca"));
  bundle.addComponent(pki->der("root"));
  const BinStr bundleDer(bundle.toASN1Object());
  auto run = [&](int mode, time_t when, bool strict, bool explicitPolicy, PRFC3280_PathValidation& v) {
    EXPECT_EQ(0, v.composeCertPath(pki->der("mee"), bundleDer));
    v.addTrustAnchor(pki->der("root"));
    if (explicitPolicy) v.setInitialExplicitPolicy();
    if (strict) v.setStrictProfile();
    v.setValidationTime(when);
    return v.verifyCert(mode);
  };
  const time_t in2023 = 1672531200;
  {
    PRFC3280_PathValidation v;
    EXPECT_EQ(0, run(0, in2023, false, false, v)) << v.getErrorMessage().c_str();
    EXPECT_EQ(BinStr("http://ocsp.example/"), v.getOCSPURL(2));
    EXPECT_NE(v.getCRLDPs(2).find("http://crl.example/m.crl"), -1);
    EXPECT_TRUE(v.getOCSPURL(1).isEmpty());
    v.getOCSPURL(3);
    EXPECT_EQ(2, v.getStatus());
  }
  {
    // The strict end-entity profile refuses CA-only extensions.
    PRFC3280_PathValidation v;
    EXPECT_EQ(7, run(0, in2023, true, false, v));
    EXPECT_NE(v.getErrorMessage().find("policy constraints"), -1);
  }
  {
    // Explicit policy and no policies: 4104; the strict profile set after it
    // clears the explicit-policy bit.
    PRFC3280_PathValidation a;
    EXPECT_EQ(4104, run(0, in2023, false, true, a));
    PRFC3280_PathValidation c;
    c.setInitialExplicitPolicy();
    c.setStrictProfile();
    EXPECT_EQ(0, c.composeCertPath(pki->der("mee"), bundleDer));
    c.addTrustAnchor(pki->der("root"));
    c.setValidationTime(in2023);
    EXPECT_EQ(7, c.verifyCert(0));  // strict, not 4104
  }
  {
    // Mode 2 looks at the end-entity certificate's dates only: an expired CA
    // passes, an expired end-entity certificate does not.
    const time_t in2024 = 1717200000;  // 2024-06-01: the CA still valid, the EE expired
    const time_t in2026 = 1767225600;  // 2026-01-01: both expired
    PRFC3280_PathValidation v, w, x;
    EXPECT_EQ(4100, run(2, in2024, false, false, v));
    EXPECT_EQ(4119, run(0, in2026, false, false, w));
    EXPECT_EQ(4100, run(2, in2026, false, false, x));
  }
  {
    // Mode 1: the last certificate is a CA.
    ASN1Sequence rootOnly;
    rootOnly.addComponent(pki->der("root"));
    PRFC3280_PathValidation v, w;
    ASSERT_EQ(0, v.composeCertPath(pki->der("mca"), rootOnly.toASN1Object()));
    v.addTrustAnchor(pki->der("root"));
    v.setValidationTime(in2023);
    EXPECT_EQ(0, v.verifyCert(1));
    ASSERT_EQ(0, w.composeCertPath(pki->der("mca"), rootOnly.toASN1Object()));
    w.addTrustAnchor(pki->der("root"));
    w.setValidationTime(in2023);
    EXPECT_EQ(4102, w.verifyCert(0));  // as an end entity it may not assert cA
  }
}

// What building keeps between validations (a decoded bundle, a root whose
// self-signature held, the keys that verified) is keyed by the bytes: one
// memo carried through bundles that differ by a byte, a certificate or
// their order gives each time the answer of a validation that keeps
// nothing.
TEST_F(Chains, KeptBuildingAnswersAsAFreshOne) {
  pki->issue("mca", "/C=KR/O=Gov/CN=Memo CA", 1, "root", kCaExt);
  pki->issue("mee", "/C=KR/O=Gov/CN=Memo EE", 2, "mca", kEeExt);
  pki->issue("mca2", "/C=KR/O=Gov/CN=Memo CA", 3, "root", kCaExt);  // the same name, another key
  auto bundleOf = [&](const std::vector<BinStr>& certs) {
    ASN1Sequence b;
    for (const BinStr& c : certs) b.addComponent(c);
    return BinStr(b.toASN1Object());
  };
  BinStr badRoot(pki->der("root"));
  unsigned char last = 0;
  badRoot.getAt(badRoot.getLength() - 1, &last);
  badRoot.setAt(badRoot.getLength() - 1, static_cast<unsigned char>(last ^ 1));  // inside the signature
  BinStr badCa(pki->der("mca"));
  badCa.getAt(badCa.getLength() - 1, &last);
  badCa.setAt(badCa.getLength() - 1, static_cast<unsigned char>(last ^ 1));
  // A byte of the root's modulus: another key over the same signature.
  BinStr otherKeyRoot(pki->der("root"));
  const int modulus = otherKeyRoot.find("\x02\x81\x81\x00", 4);
  ASSERT_GT(modulus, 0);
  otherKeyRoot.getAt(modulus + 20, &last);
  otherKeyRoot.setAt(modulus + 20, static_cast<unsigned char>(last ^ 1));
  const std::vector<BinStr> bundles = {
      bundleOf({pki->der("mca"), pki->der("root")}), bundleOf({pki->der("mca"), otherKeyRoot}),
      bundleOf({pki->der("mca"), pki->der("root")}), bundleOf({pki->der("mca"), badRoot}),
      bundleOf({pki->der("mca"), pki->der("root")}), bundleOf({badCa, pki->der("root")}),
      bundleOf({pki->der("root"), pki->der("mca2")}), bundleOf({pki->der("root"), pki->der("mca")}),
      bundleOf({badCa, badRoot}), bundleOf({pki->der("mca"), pki->der("root")}),
  };
  auto run = [&](PathMemo* memo, const BinStr& bundle) {
    PRFC3280_PathValidation v;
    v.setMemo(memo);
    const int built = v.composeCertPath(pki->der("mee"), bundle);
    if (built != 0) return 1000 + built;
    v.addTrustAnchor(pki->der("root"));
    v.setValidationTime(kNow);
    return v.verifyCert(0);
  };
  PathMemo memo;
  std::vector<int> kept;
  for (const BinStr& b : bundles) {
    kept.push_back(run(&memo, b));
    EXPECT_EQ(run(nullptr, b), kept.back()) << "bundle " << kept.size() - 1;
  }
  EXPECT_EQ(0, kept[0]);
  EXPECT_NE(0, kept[1]);     // the root's key changed: its signature does not verify
  EXPECT_EQ(0, kept[2]);
  EXPECT_NE(0, kept[3]);     // the root's signature no longer holds
  EXPECT_EQ(0, kept[4]);
  EXPECT_NE(0, kept[5]);     // the CA's signature does not verify
  EXPECT_NE(0, kept[6]);     // a CA of the same name under another key does not issue the end entity
  EXPECT_EQ(0, kept[7]);
  EXPECT_EQ(0, kept[9]);
}

// What validation keeps of the names and extensions of the certificates it
// met is keyed by their bytes too: one memo carried through end entities
// under a name-constrained CA (addresses in and outside the permitted
// domain, none, a byte changed) answers each time as a fresh validation.
TEST_F(Chains, KeptNamesAndExtensionsAnswerAsFreshOnes) {
  pki->issue("kca", "/C=KR/O=Gov/CN=Kept CA", 1, "root", std::string(kCaExt) + "nameConstraints=critical,permitted;email:gov.kr");
  pki->issue("kin", "/C=KR/O=Gov/CN=In/emailAddress=user@gov.kr", 2, "kca", kEeExt);
  pki->issue("kout", "/C=KR/O=Gov/CN=Out/emailAddress=user@evil.kr", 3, "kca", kEeExt);
  pki->issue("knone", "/C=KR/O=Gov/CN=None", 4, "kca", kEeExt + std::string("subjectAltName=email:x@evil.kr\n"));
  BinStr changed(pki->der("kin"));
  const int at = changed.find("gov.kr");
  ASSERT_GT(at, 0);
  changed.setAt(at, 'h');  // the address now outside, and the signature broken
  ASN1Sequence b;
  b.addComponent(pki->der("kca"));
  b.addComponent(pki->der("root"));
  const BinStr bundle(b.toASN1Object());
  auto run = [&](PathMemo* memo, const BinStr& ee) {
    int result = 0;
    const int rc = validateEndEntity(*pki, memo, ee, bundle, &result, nullptr);
    return rc != 0 && result != 0 ? result : rc;
  };
  const std::vector<BinStr> ees = {pki->der("kin"), pki->der("kout"), pki->der("kin"),  pki->der("knone"),
                                   changed,         pki->der("kout"), pki->der("knone"), pki->der("kin")};
  PathMemo memo;
  std::vector<int> kept;
  for (const BinStr& ee : ees) {
    kept.push_back(run(&memo, ee));
    EXPECT_EQ(run(nullptr, ee), kept.back()) << "end entity " << kept.size() - 1;
  }
  EXPECT_EQ(0, kept[0]);
  EXPECT_EQ(4103, kept[1]);  // the address in the name is outside the permitted domain
  EXPECT_EQ(4103, kept[3]);  // so is the one in subjectAltName
  EXPECT_NE(0, kept[4]);
  EXPECT_EQ(0, kept[7]);
}

// What the signature checks read from a certificate is kept with it in the
// memo: a certificate they refuse (the outer algorithm not the inner one,
// an algorithm without a hash we know, a signature that does not verify)
// is refused again with the same code and trail, and a good one beside it
// still validates.
TEST_F(Chains, KeptSignaturePartsAnswerAsFreshOnes) {
  pki->issue("sca", "/C=KR/O=Gov/CN=Signing CA", 1, "root", kCaExt);
  pki->issue("see", "/C=KR/O=Gov/CN=Signed EE", 2, "sca", kEeExt);
  const BinStr good(pki->der("see"));
  // sha256WithRSAEncryption, once inside the signed part and once after it.
  static const char kSha256Rsa[] = "\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0b";
  const int inner = good.find(kSha256Rsa, 11);
  ASSERT_GT(inner, 0);
  const int outer = inner + 11 + BinStr::viewOf(good, good.data() + inner + 11, good.getLength() - inner - 11)
                                     .find(kSha256Rsa, 11);
  ASSERT_GT(outer, inner + 11);
  auto changed = [&](std::vector<std::pair<int, unsigned char>> edits) {
    BinStr c(good);
    for (const auto& e : edits) c.setAt(e.first, e.second);
    return c;
  };
  unsigned char last = 0;
  good.getAt(good.getLength() - 1, &last);
  const std::vector<BinStr> ees = {
      good,
      changed({{outer + 10, 0x05}}),                      // outer sha1WithRSAEncryption
      changed({{inner + 10, 0x7f}, {outer + 10, 0x7f}}),  // an algorithm of no hash we know
      changed({{good.getLength() - 1, static_cast<unsigned char>(last ^ 1)}}),
  };
  ASN1Sequence b;
  b.addComponent(pki->der("sca"));
  b.addComponent(pki->der("root"));
  const BinStr bundle(b.toASN1Object());
  auto run = [&](PathMemo* memo, const BinStr& ee, BinStr& trail) {
    return validateEndEntity(*pki, memo, ee, bundle, nullptr, &trail);
  };
  // The trail of a check through kept keys names the memo's own step, so
  // each round is held to the first round's trail through the memo.
  PathMemo memo;
  std::vector<BinStr> firstTrails(ees.size());
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < ees.size(); ++i) {
      BinStr fresh, kept;
      const int expected = run(nullptr, ees[i], fresh);
      EXPECT_EQ(expected, run(&memo, ees[i], kept)) << "end entity " << i << ", round " << round;
      if (round == 0) firstTrails[i] = kept;
      EXPECT_EQ(firstTrails[i], kept) << "end entity " << i << "\n" << kept.c_str();
      EXPECT_EQ(i == 0 ? 0 : 6, expected) << "end entity " << i;
    }
  }
  BinStr trail;
  run(&memo, ees[1], trail);
  EXPECT_NE(-1, trail.find("The signatureAlgorithm differs from the signature in tbsCertificate."));
  run(&memo, ees[2], trail);
  EXPECT_NE(-1, trail.find("getHashAlgFromSignAlg"));
}

}  // namespace
