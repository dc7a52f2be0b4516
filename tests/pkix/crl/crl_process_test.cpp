// The validator's checks one by one, on CRLs and certificates openssl makes:
// the issuer alternative name and authority key identifier (warnings when
// not critical), the key identifier of an issuer without one, cRLSign,
// indirect CRLs through a subject's cRLIssuer, and the limit of recorded
// extension values.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "crl_ca.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"
#include "src/ASN1Pkix/names/UDNSettings.h"

using namespace zdtest;

namespace {

// One revoked serial is enough here: the tests that sign with it vary the CRL's extensions and the
// certificates, not the list.
const std::vector<Revoked> kOne = {{"01", "250101000000Z", ""}};
// A profile that passes the issuer checks. cRLSign has to be granted, or validation stops with 22
// as in IssuerKeyUsageMustGrantCrlSign, and the hashed key identifier gives a CRL's
// authorityKeyIdentifier something to be compared with. A test that needs one of these missing
// writes its own list.
const char kCaExt[] =
    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash";
// Used on both sides, as the CRL's issuerAltName and as the subjectAltName of the CA that is meant
// to match. It is a std::string so that a literal can be joined to it with +.
const std::string kAltName = "http://ca.test/";
// The warnings are compared whole, line end included. When both apply, the key identifier's line
// comes first.
const char kAltWarning[] = "SubjectAltName in Issuer Certificate is different from IssuerAltName in CRL.\r\n";
const char kKeyIdWarning[] =
    "SubjectKeyIdentifier value in Issuer Certificate is different from AuthorityKeyIdentifier in CRL.\r\n";

// What one validation leaves behind, copied into plain values because the validator itself ends
// with validateOnce.
struct Outcome {
  int code;
  std::string warning;
  std::string trail;
  bool indirect;
};

// Runs one validation on a fresh validator and appends a text form of everything it recorded to
// *recorded, so the caller passes an empty string. A null subject validates the CRL on its own,
// and a null memo validates without one.
Outcome validateOnce(const Bytes& crl, const Bytes& issuer, const Bytes* subject, CrlMemo* memo,
                     std::string* recorded) {
  // These are declared before the validator, so they are destroyed after it and the pointers
  // handed to parseCertList stay good for its whole life.
  const BinStr c = bin(crl), i = bin(issuer);
  const BinStr s = subject ? bin(*subject) : BinStr();
  TCertListProcess p;
  // The memo has to be set before parsing, as it is the parse that it serves.
  p.setMemo(memo);
  Outcome o;
  o.code = p.parseCertList(c, &i, subject ? &s : nullptr);
  o.warning = p.getWarning().c_str();
  o.trail = p.getErrorMessage().c_str();
  o.indirect = p.isIndirectCRL();
  // Each kind goes into the text, present or not. An absent one gives "3=-;" and an empty one
  // "3=;", so two runs that differ only in that still compare unequal.
  for (int kind = 0; kind < TCertListProcess::CRL_EXTENSION_MAX_CNT; ++kind) {
    const BinStr* v = p.getExtensionValue(kind);
    *recorded += std::to_string(kind) + "=" + (v ? hexOf(*v) : std::string("-")) + ";";
  }
  *recorded += std::to_string(p.getRevokedCount()) + p.getIssuerDN().c_str();
  return o;
}

// Also with a memo, from nothing kept and from what it kept: the same
// answer, warnings and recorded values.
Outcome validate(const Bytes& crl, const Bytes& issuer, const Bytes* subject = nullptr) {
  // The run without a memo is the reference that the two runs with one are held to.
  std::string recorded;
  const Outcome o = validateOnce(crl, issuer, subject, nullptr, &recorded);
  CrlMemo memo;
  // Both runs share one memo but use a new validator each: run 0 starts from an empty memo, run 1
  // from whatever run 0 left in it.
  for (int run = 0; run < 2; ++run) {
    std::string kept;
    const Outcome k = validateOnce(crl, issuer, subject, &memo, &kept);
    EXPECT_EQ(o.code, k.code) << "with a memo, run " << run;
    EXPECT_EQ(o.warning, k.warning) << "with a memo, run " << run;
    EXPECT_EQ(o.indirect, k.indirect) << "with a memo, run " << run;
    // After a failure only the code, the warnings and the indirect flag have to agree. The
    // recorded values are compared for accepted CRLs alone, and the error trail is not compared.
    if (o.code == 0) {
      EXPECT_EQ(recorded, kept) << "with a memo, run " << run;
    }
  }
  // The caller gets the outcome of the run without a memo, so the trail it prints or searches
  // comes from a full validation.
  return o;
}

// The subjectKeyIdentifier openssl computes for a key (SHA-1 of its
// subjectPublicKey bits), from a twin certificate of the same key.
std::string opensslKeyId(const CrlCa& ca) {
  const std::string d = shellQuote(ca.dir());
  // Passing the CA's own key with -key makes the twin hold the same subjectPublicKey, so its hash
  // is the CA's too. The names of the two certificates play no part in it.
  std::string text = openssl("req -x509 -key " + d + "/ca.key -subj /CN=twin -config " + d +
                             "/ca.ext -addext subjectKeyIdentifier=hash -noout -text");
  size_t at = text.find("Subject Key Identifier:");
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a string. If the heading is missing, the search for the line end gives npos, adding 1 wraps it
  // to 0, and substr stays in range.
  EXPECT_NE(at, std::string::npos) << text;
  // openssl prints the value on the line after the heading. Only the hex digits of that line are
  // kept, so " A1:B2" becomes "A1B2".
  std::string hexText = text.substr(text.find('\n', at) + 1);
  hexText = hexText.substr(0, hexText.find('\n'));
  std::string out;
  for (char ch : hexText) if (isxdigit(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

// Puts a colon between octets, as openssl's DER: syntax is written here: "a1b2c3" becomes
// "a1:b2:c3". An empty string stays empty.
std::string colons(const std::string& h) {
  std::string out;
  for (size_t k = 0; k < h.size(); k += 2) out += (k ? ":" : "") + h.substr(k, 2);
  return out;
}

}  // namespace

// The same mismatch is tried with and without the critical flag. Not critical, it is accepted with
// code 0 and a warning; critical, it is refused with 31 for the key identifier or 32 for the
// alternative name, and no warning is left.
TEST(CrlProcess, IssuerAltNameAndAuthorityKeyIdentifier) {
  CrlCa ca("altca", kCaExt);
  // Same profile plus the alternative name, so this CA agrees with the CRLs that carry kAltName,
  // while the first CA has no name to agree with.
  CrlCa withSan("sanca", std::string(kCaExt) + "\nsubjectAltName=URI:" + kAltName);
  const std::string alt = "issuerAltName=URI:" + kAltName + "\n";
  // The handwritten DER in the rows is a SEQUENCE of 6 octets holding [0] keyIdentifier with the 4
  // octets 01 02 03 04. It cannot equal the 20-octet SHA-1 identifier of either CA, whatever key
  // was generated.
  struct Case {
    CrlCa* ca;
    std::string ext;
    int code;
    std::string warning;
  } cases[] = {
      {&ca, alt, 0, kAltWarning},
      {&ca, "issuerAltName=critical,URI:" + kAltName + "\n", 32, ""},
      {&withSan, alt, 0, ""},
      {&withSan, "issuerAltName=critical,URI:http://other.test/\n", 32, ""},
      {&ca, "2.5.29.35=DER:30:06:80:04:01:02:03:04\n", 0, kKeyIdWarning},
      {&ca, "2.5.29.35=critical,DER:30:06:80:04:01:02:03:04\n", 31, ""},
      {&ca, "authorityKeyIdentifier=keyid:always\n" + alt, 0, kAltWarning},
      {&ca, "2.5.29.35=DER:30:06:80:04:01:02:03:04\n" + alt, 0, std::string(kKeyIdWarning) + kAltWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Outcome o = validate(c.ca->crl(kOne, c.ext, 30, false), c.ca->certificate());
    EXPECT_EQ(o.code, c.code) << o.trail;
    EXPECT_EQ(o.warning, c.warning);
    // The code alone does not tell which comparison failed, so the trail must also name the method
    // and its inner code.
    if (c.code == 31) {
      EXPECT_NE(o.trail.find("TCertListProcess::checkAuthorityKeyIdentifier-authorityKeyId(3),CRL AuthorityKeyIdentifier "
                             "is different from Issuer SubjectKeyIdentifier."),
                std::string::npos)
          << o.trail;
    }
    if (c.code == 32) {
      EXPECT_NE(o.trail.find("CRL Issuer Alt Name is different"), std::string::npos) << o.trail;
    }
  }

  // keyid, issuer and serial: the three parts are recorded.
  const Bytes crl = ca.crl(kOne, "authorityKeyIdentifier=keyid:always,issuer:always\n", 30, true);
  // A validator of its own is used here, since Outcome does not carry the single extension values.
  const BinStr c = bin(crl), i = bin(ca.certificate());
  TCertListProcess p;
  ASSERT_EQ(p.parseCertList(c, &i, nullptr), 0) << p.getErrorMessage().c_str();
  // The expected values come from decoding the CA's certificate. An authorityCertIssuer holds the
  // issuer field of that certificate, so comparing it with the subject relies on the CA having
  // issued its own certificate.
  RCertificate cert(i);
  BinStr dn;
  ASSERT_EQ(UDNSettings::RDN2Str(cert.getTBSCertificate().getSubject(), dn), 0);
  // A kind that was not recorded gives a null pointer, so each one is asserted before it is
  // dereferenced.
  ASSERT_NE(p.getExtensionValue(TCertListProcess::kAuthorityCertIssuer), nullptr);
  EXPECT_EQ(std::string(p.getExtensionValue(TCertListProcess::kAuthorityCertIssuer)->c_str()), dn.c_str());
  ASSERT_NE(p.getExtensionValue(TCertListProcess::kAuthorityCertSerial), nullptr);
  EXPECT_EQ(hexOf(*p.getExtensionValue(TCertListProcess::kAuthorityCertSerial)),
            hexOf(BinStr(cert.getTBSCertificate().getSerialNumber(false))));
  ASSERT_NE(p.getExtensionValue(TCertListProcess::kCrlNumber), nullptr);
  // The value is kept as the whole INTEGER, tag and length included: 02 01 05 is the number 5.
  EXPECT_EQ(hexOf(*p.getExtensionValue(TCertListProcess::kCrlNumber)), "020105");
  // This CRL has no issuerAltName, and that shows as null and not as an empty value.
  EXPECT_EQ(p.getExtensionValue(TCertListProcess::kIssuerAltName), nullptr);
}

TEST(CrlProcess, IssuerWithoutKeyIdentifierIsKnownByTheDigestOfItsKey) {
  // The profile is written out to leave subjectKeyIdentifier off. The validator then has to
  // compute the identifier from the key.
  CrlCa ca("nokidca", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign");
  const std::string keyId = opensslKeyId(ca);
  // 20 octets make 40 digits. The DER below has its lengths fixed for that size, so any other size
  // would build a broken extension.
  ASSERT_EQ(keyId.size(), 40u);
  // The key identifier takes 0x14 = 20 octets, and with its own tag and length the SEQUENCE holds
  // 0x16 = 22. It is critical so that a mismatch gives a code and not just a warning.
  const std::string aki = "2.5.29.35=critical,DER:30:16:80:14:" + colons(keyId) + "\n";
  Outcome good = validate(ca.crl(kOne, aki, 30, false), ca.certificate());
  EXPECT_EQ(good.code, 0) << good.trail;
  std::string other = keyId;
  // Changes one digit and keeps the length, so the extension is still well formed and only the
  // comparison can fail.
  other[0] = other[0] == '0' ? '1' : '0';
  Outcome bad = validate(ca.crl(kOne, "2.5.29.35=critical,DER:30:16:80:14:" + colons(other) + "\n", 30, false),
                         ca.certificate());
  EXPECT_EQ(bad.code, 31) << bad.trail;
}

TEST(CrlProcess, IssuerKeyUsageMustGrantCrlSign) {
  // kCaExt without cRLSign. The rest stays as it was, so 22 can only come from the missing bit.
  CrlCa ca("nocrlsign", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\nsubjectKeyIdentifier=hash");
  Outcome o = validate(ca.crl(kOne, "", 30, false), ca.certificate());
  EXPECT_EQ(o.code, 22);
  EXPECT_NE(o.trail.find("The KeyUsage in the IssuerCert does not have crlSign bit."), std::string::npos);
}

TEST(CrlProcess, IndirectCrlsThroughTheSubjectsCrlIssuer) {
  CrlCa ca("indca", kCaExt);
  CrlCa other("indother", kCaExt);
  // The text ends inside the [dp] section on purpose: the CRLissuer line that each certificate
  // appends lands in that section, and [iss] must follow it.
  const std::string dp = "crlDistributionPoints=dp\n[dp]\nfullname=URI:http://crl.test/ind.crl\n";
  // The directory name has to be the CRL issuer's full name, as it is compared with the issuer of
  // the CRL. toElse differs in O and CN only.
  const Bytes toCa = ca.issue("toca", dp + "CRLissuer=dirName:iss\n[iss]\nC=KR\nO=Test CRL CA\nCN=indca\n");
  const Bytes toElse = ca.issue("toelse", dp + "CRLissuer=dirName:iss\n[iss]\nC=KR\nO=Elsewhere\nCN=x\n");
  const Bytes toUri = ca.issue("touri", dp + "CRLissuer=URI:http://issuer.test/\n");
  // Left open in the same way, so that an appended indirectCRL=TRUE belongs to [idp].
  const std::string idp = "issuingDistributionPoint=critical,@idp\n[idp]\nfullname=URI:http://crl.test/ind.crl\n";
  const Bytes plain = ca.crl(kOne, "", 30, false);
  const Bytes withIdp = ca.crl(kOne, idp, 30, false);
  const Bytes indirect = ca.crl(kOne, idp + "indirectCRL=TRUE\n", 30, false);
  // The byte strings are held by reference. The CRLs and subjects are locals that outlive the
  // table, and a temporary bound to such a member in braces lives as long as the table does.
  struct Case {
    const char* what;
    const Bytes& crl;
    const Bytes& issuer;
    const Bytes& subject;
    int code;
    bool indirect;
  } cases[] = {
      {"cRLIssuer names the CRL issuer", plain, ca.certificate(), toCa, 0, true},
      {"... and the CRL's issuer certificate is another's", plain, other.certificate(), toCa, 14, true},
      {"... and the IDP does not assert indirectCRL", withIdp, ca.certificate(), toCa, 34, true},
      {"... and the IDP asserts it", indirect, ca.certificate(), toCa, 0, true},
      {"cRLIssuer names another issuer", plain, ca.certificate(), toElse, 11, false},
      {"cRLIssuer holds a URI only", plain, ca.certificate(), toUri, 0, false},
      {"a URI cRLIssuer and an IDP", withIdp, ca.certificate(), toUri, 0, false},
  };
  // A directory name equal to the CRL's issuer makes the CRL indirect, and the flag stays set when
  // a later check refuses it with 14 or 34. An IDP, once there, has to assert indirectCRL, but a
  // CRL without one is accepted. A cRLIssuer with only a URI counts as no name at all, and the CRL
  // is judged as a direct one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = validate(c.crl, c.issuer, &c.subject);
    EXPECT_EQ(o.code, c.code) << o.trail;
    EXPECT_EQ(o.indirect, c.indirect);
  }
}

// The same extension twice (openssl writes "2.5.29.020" as cRLNumber
// again) is no CRL: refused as it is decoded, before anything of it is
// recorded, however many copies.
TEST(CrlProcess, RepeatedExtensionIsNoCrl) {
  CrlCa ca("manyext", kCaExt);
  // 2 is the smallest repetition. 16 shows that the refusal does not depend on how many copies
  // follow.
  for (int copies : {2, 16}) {
    SCOPED_TRACE(copies);
    std::string ext;
    for (int k = 0; k < copies; ++k) ext += "2.5.29." + std::string(k, '0') + "20=DER:02:01:01\n";
    Outcome o = validate(ca.crl(kOne, ext, 30, false), ca.certificate());
    EXPECT_EQ(o.code, 4114);
    // The second copy is the one reported, so the message is the same for 2 copies and for 16.
    EXPECT_NE(o.trail.find("Extension No(1) repeats the extnID of No(0)."), std::string::npos) << o.trail;
  }
  // The counterpart: one copy written in the same raw form is accepted, so the form itself is not
  // what was refused.
  EXPECT_EQ(validate(ca.crl(kOne, "2.5.29.20=DER:02:01:01\n", 30, false), ca.certificate()).code, 0);
}

// The issuer's DN text keeps control characters of a name escaped, so no
// name can forge a line of a report built from it.  (The CRL has no
// nextUpdate: the getter gives 0.)
TEST(CrlProcess, IssuerDnTextEscapesControlCharacters) {
  // Built by hand, with a UTF8String that carries a line break followed by what looks like another
  // name.
  const Bytes cn = tlv(0x0c, bytes("evil\r\nCN=forged"));
  const Bytes name = tlv(0x30, tlv(0x31, tlv(0x30, cat({hex("06 03 55 04 03"), cn}))));
  const Bytes alg = hex("30 0d 06 09 2a 86 48 86 f7 0d 01 01 0b 05 00");
  // Version, algorithm, issuer and thisUpdate, and nothing after them.
  const Bytes tbs = tlv(0x30, cat({hex("02 01 01"), alg, name, tlv(0x17, bytes("250101000000Z"))}));
  // The signature is a BIT STRING with no unused bits and a single zero octet. It has the right
  // shape and no more.
  const Bytes crl = tlv(0x30, cat({tbs, alg, hex("03 02 00 00")}));
  TCertListProcess p;
  // Validation ends with 25, but the issuer's name and the times have been read by then, and the
  // getters below return them.
  EXPECT_EQ(p.parseCertList(bin(crl), nullptr, nullptr), 25) << p.getErrorMessage().c_str();
  const std::string dn = p.getIssuerDN().c_str();
  EXPECT_EQ(dn.find('\r'), std::string::npos) << dn;
  EXPECT_EQ(dn.find('\n'), std::string::npos) << dn;
  // The readable part must survive, or a getter returning an empty string would pass the two
  // checks above.
  EXPECT_NE(dn.find("evil"), std::string::npos) << dn;
  // Starts at -1 so that the 0 must have been written by the getter.
  time_t t = -1;
  p.getNextUpdate(t);
  EXPECT_EQ(t, 0);
  p.getThisUpdate(t);
  // 2025-01-01 00:00:00 UTC, the thisUpdate above.
  EXPECT_EQ(t, 1735689600);
}
