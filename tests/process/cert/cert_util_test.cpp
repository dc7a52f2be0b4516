// The certificate inspector on certificates built to show one behaviour
// each: the version and serial forms, the extension index and its reserve,
// the extension getters and their absent and malformed cases, the display
// names of the algorithms, and what is answered before and after a parse
// that failed.
#include "src/QKProcess/cert/PCertUtil.h"

#include <gtest/gtest.h>

#include "tests/process/common/cert_der.h"

namespace {

using namespace zdtest;

std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }
bool mentions(PObject& o, const char* what) { return text(o.getErrorMessage()).find(what) != std::string::npos; }

// A SEQUENCE of BOOLEAN FF and INTEGER 3: cA is true and pathLenConstraint is 3.
const Bytes kBasicConstraintsCA = hex("30 06 01 01 FF 02 01 03");

// A version 1 certificate leaves the version field out, which reads as 0, and each extension
// getter must then answer "absent" instead of failing in some other way.
TEST(CertUtil, VersionOneHasNoExtensions) {
  CertSpec certSpec;
  certSpec.v3 = false;
  PCertUtil u;
  ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec)))) << u.getErrorMessage().c_str();
  EXPECT_EQ(0, u.getVersion());
  struct Getter {
    const char* name;
    // The getters differ in their parameters; lambdas without captures bring them to one function
    // pointer type.
    BinStr& (*call)(PCertUtil&);
  } getters[] = {
      {"getAuthorityKeyIdentifier", [](PCertUtil& c) -> BinStr& { return c.getAuthorityKeyIdentifier(); }},
      {"get_SubjectKeyIdentifier_value", [](PCertUtil& c) -> BinStr& { return c.get_SubjectKeyIdentifier_value(); }},
      {"get_KeyUsage_value", [](PCertUtil& c) -> BinStr& { return c.get_KeyUsage_value(nullptr); }},
      {"getCertPolicy", [](PCertUtil& c) -> BinStr& { return c.getCertPolicy(); }},
      {"getPolicyIdentifier", [](PCertUtil& c) -> BinStr& { return c.getPolicyIdentifier(0); }},
      {"getSubjectAltNames", [](PCertUtil& c) -> BinStr& { return c.getSubjectAltNames(); }},
      {"getExtendedKeyUsage", [](PCertUtil& c) -> BinStr& { return c.getExtendedKeyUsage(); }},
      {"getCRLDistributionPoints", [](PCertUtil& c) -> BinStr& { return c.getCRLDistributionPoints(); }},
      {"getAuthorityInformationAccess", [](PCertUtil& c) -> BinStr& { return c.getAuthorityInformationAccess(); }},
  };
  for (const Getter& g : getters) {
    SCOPED_TRACE(g.name);
    EXPECT_TRUE(g.call(u).isEmpty());
    EXPECT_EQ(4096, u.getStatus());
    // The message has to carry the name of the getter that was called.
    EXPECT_TRUE(mentions(u, g.name));
  }
  // The starting values are ones no successful call would leave, so the check on count below shows
  // that an absent extension does not touch the output.
  int count = -1, len = -1;
  bool ca = true;
  EXPECT_EQ(4096, u.getcertPolicyCNT(&count));
  EXPECT_EQ(4096, u.getBasicConstraints_cA(&ca));
  EXPECT_EQ(4096, u.getBasicConstraints_pathLenConstraint(&len));
  // The loop above ended with status 4096, yet it is 0 here although all three calls returned
  // 4096.
  EXPECT_EQ(0, u.getStatus());  // the int getters keep their code out of the status
  EXPECT_EQ(-1, count);
}

// The raw form is the INTEGER's contents unchanged. The display form drops one leading 00 when
// another octet follows: 00 80 becomes 80 and 00 00 01 becomes 00 01, while a lone 00 stays.
// Negative values such as FF 7F are not converted.
TEST(CertUtil, SerialNumberRawAndDisplayForms) {
  struct Case {
    const char* contents;
    const char* raw;
    const char* display;
  } cases[] = {
      {"00 80", "0080", "80"}, {"00", "00", "00"}, {"FF 7F", "ff7f", "ff7f"}, {"80", "80", "80"},
      {"00 00 01", "000001", "0001"}, {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14",
                                       "0102030405060708090a0b0c0d0e0f1011121314", "0102030405060708090a0b0c0d0e0f1011121314"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    CertSpec certSpec;
    certSpec.serialContents = hex(c.contents);
    PCertUtil u;
    ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
    EXPECT_EQ(c.raw, hexOf(u.getSerialNumber(true)));
    EXPECT_EQ(c.display, hexOf(u.getSerialNumber(false)));
    EXPECT_EQ(0, u.getStatus());
  }
}

TEST(CertUtil, ReserveHoldsTenExtensionsOfUnknownTypes) {
  // The last arc varies because a type met twice is refused with 4107, which would hide the limit
  // under test.
  auto privateExt = [](int i) { return extensionDer("1.3.6.1.4.1.99999." + std::to_string(i), hex("05 00")); };
  CertSpec certSpec;
  // Types of the known table never count against the reserve, a
  // policyMappings extension does.
  for (const char* oid : {"2.5.29.35", "2.5.29.14", "2.5.29.15", "2.5.29.32", "2.5.29.17", "2.5.29.19", "2.5.29.37",
                          "2.5.29.31", "1.3.6.1.5.5.7.1.1", "2.5.29.54", "1.2.410.200012.1.2.1"})
    certSpec.extensions.push_back(extensionDer(oid, hex("30 00")));
  // Nine private types and the policyMappings extension after them fill the ten places exactly;
  // with the eleven known types above, 21 extensions are accepted.
  for (int i = 0; i < 9; ++i) certSpec.extensions.push_back(privateExt(i));
  certSpec.extensions.push_back(extensionDer("2.5.29.33", hex("30 00")));
  PCertUtil u;
  EXPECT_EQ(0, u.parseCertificate(bin(buildCert(certSpec)))) << u.getErrorMessage().c_str();

  // The number 10 has not been used yet, so the failure comes from the full reserve and not from a
  // repeated type.
  certSpec.extensions.push_back(privateExt(10));
  // Unlike the failures in BeforeAndAfterAFailedParse, this one leaves the certificate's contents
  // in the object.
  EXPECT_EQ(9, u.parseCertificate(bin(buildCert(certSpec))));
  EXPECT_TRUE(mentions(u, "The m_nExtReserve array size is 10."));
  // What was indexed before the eleventh stays readable.
  EXPECT_EQ("3000", hexOf(u.getSubjectAltNames()));
  EXPECT_EQ(0, u.getStatus());
}

TEST(CertUtil, ExtensionGettersReadTheirValues) {
  CertSpec certSpec;
  certSpec.extensions = {
      extensionDer("2.5.29.17", hex("30 05 82 03 61 2E 62")),
      extensionDer("2.5.29.15", hex("03 02 05 A0"), true),
      extensionDer("2.5.29.14", hex("04 03 01 02 03")),
      extensionDer("2.5.29.19", kBasicConstraintsCA, true),
      extensionDer("2.5.29.32", hex("30 0A 30 03 06 01 2A 30 03 06 01 2B")),
  };
  PCertUtil u;
  ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
  EXPECT_EQ(2, u.getVersion());
  // This getter returns the whole extension value with its SEQUENCE header, whereas the key usage
  // and key identifier getters below return only the inner contents.
  EXPECT_EQ("30058203612e62", hexOf(u.getSubjectAltNames()));
  // 99 is no possible count of unused bits, so the 5 must have been written by the call. It comes
  // from the octet before A0 in 03 02 05 A0.
  unsigned int unused = 99;
  EXPECT_EQ("a0", hexOf(u.get_KeyUsage_value(&unused)));
  EXPECT_EQ(5u, unused);
  EXPECT_EQ("010203", hexOf(u.get_SubjectKeyIdentifier_value()));
  bool ca = false;
  int len = -1, count = -1;
  EXPECT_EQ(0, u.getBasicConstraints_cA(&ca));
  EXPECT_TRUE(ca);
  EXPECT_EQ(0, u.getBasicConstraints_pathLenConstraint(&len));
  EXPECT_EQ(3, len);
  EXPECT_EQ(0, u.getcertPolicyCNT(&count));
  EXPECT_EQ(2, count);
  // The identifier 2A is 42 = 1 * 40 + 2, shown as "1 2"; 2B is one more, "1 3". Policies are
  // numbered from 0 in the order of the list.
  EXPECT_EQ("1 2", text(u.getPolicyIdentifier(0)));
  EXPECT_EQ("1 3", text(u.getPolicyIdentifier(1)));
  EXPECT_TRUE(u.getPolicyIdentifier(2).isEmpty());
  // An index past the last policy has its own code, 3; 4096 would mean that the extension itself
  // is absent.
  EXPECT_EQ(3, u.getStatus());

  // A type met twice is no certificate: neither instance is read.
  certSpec.extensions.push_back(extensionDer("2.5.29.17", hex("30 05 82 03 63 2E 64")));
  PCertUtil twice;
  EXPECT_EQ(4107, twice.parseCertificate(bin(buildCert(certSpec))));
  EXPECT_TRUE(twice.getSubjectAltNames().isEmpty());
}

// cA has a default of FALSE, so an empty SEQUENCE answers it with success. pathLenConstraint has
// no default and is reported absent, with the output left as it was.
TEST(CertUtil, BasicConstraintsWithoutItsMembers) {
  CertSpec certSpec;
  certSpec.extensions = {extensionDer("2.5.29.19", hex("30 00"))};
  PCertUtil u;
  ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
  bool ca = true;
  int len = -1;
  EXPECT_EQ(0, u.getBasicConstraints_cA(&ca));
  EXPECT_FALSE(ca);
  EXPECT_EQ(4096, u.getBasicConstraints_pathLenConstraint(&len));
  // The text has to match the inspector's message letter for letter, its spelling included.
  EXPECT_TRUE(mentions(u, "pathLenConstraint dose not exist."));
  EXPECT_EQ(-1, len);
}

// extensionDer wraps each damaged value in a well-formed OCTET STRING, so the certificate as a
// whole decodes and the damage shows only when a getter opens the value.
TEST(CertUtil, MalformedExtensionValuesFailInTheirGetters) {
  CertSpec certSpec;
  certSpec.extensions = {
      extensionDer("2.5.29.14", hex("04 05 01")),       // truncated OCTET STRING
      extensionDer("2.5.29.15", hex("03 00")),          // BIT STRING without its unused-bits octet
      extensionDer("2.5.29.19", hex("30 03 01 01")),    // truncated BOOLEAN
      extensionDer("2.5.29.32", hex("30 04 30 02 02 01")),  // a policy whose identifier is cut
  };
  PCertUtil u;
  ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec)))) << "a corrupt value is the getter's business";
  u.get_SubjectKeyIdentifier_value();
  // The value claims five octets and holds one; 2 is the code for a value that does not decode, as
  // opposed to 4096 for one that is absent.
  EXPECT_EQ(2, u.getStatus());
  u.get_KeyUsage_value(nullptr);
  EXPECT_EQ(2, u.getStatus());  // such a BIT STRING does not decode
  bool ca;
  int len, count;
  EXPECT_EQ(2, u.getBasicConstraints_cA(&ca));
  EXPECT_EQ(2, u.getBasicConstraints_pathLenConstraint(&len));
  // The list is counted without its entries being read.
  EXPECT_EQ(0, u.getcertPolicyCNT(&count));
  // The entry 30 02 02 01 is a complete SEQUENCE and therefore counts, although the element inside
  // it lacks its content.
  EXPECT_EQ(1, count);
  u.getPolicyIdentifier(0);
  // Reading the entry fails with 4, apart from the 3 for an index that is out of range.
  EXPECT_EQ(4, u.getStatus());
}

// An algorithm the inspector does not know is shown as its OID with spaces and a remark. The
// remarks for signature and key algorithms differ in wording and capitals, so each is checked
// literally.
TEST(CertUtil, AlgorithmDisplayNames) {
  struct Case {
    const char* sigAlg;
    const char* keyAlg;
    const char* sigName;
    const char* keyName;
  } cases[] = {
      {"1.2.410.200004.1.38", "1.2.410.200004.1.100.2.1", "KCDSA1 With SHA256", "ecPublicKey"},
      {"1.2.840.10045.4.3.3", "1.2.840.10045.2.1", "1 2 840 10045 4 3 3 : Unknown AlgorithmIdentifier", "ecPublicKey"},
      {"1.2.840.113549.1.1.5", "1.2.410.200004.1.21", "sha1 With RSAEncryption", "kcdsa1"},
      {"1.2.840.113549.1.1.11", "1.3.101.112", "sha256 With RSAEncryption", "1 3 101 112 : UnKnown Subject Algorithm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sigAlg);
    CertSpec certSpec;
    certSpec.sigAlg = c.sigAlg;
    certSpec.keyAlg = c.keyAlg;
    PCertUtil u;
    ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
    BinStr name;
    // The OID is the return value and the display name comes back through the argument.
    std::string oid = text(u.getCertSignatureAlgorithmValue(name));
    EXPECT_EQ(0, u.getStatus());
    for (char& ch : oid)
      if (ch == ' ') ch = '.';
    EXPECT_EQ(c.sigAlg, oid);
    EXPECT_EQ(c.sigName, text(name));
    BinStr keyOid, params;
    EXPECT_EQ(c.keyName, text(u.getSubjectPublicKeyAlgorithm(&keyOid, &params)));
    // buildCert writes the same parameters, the OID 1.2.840.10045.3.1.7, and the same key octets
    // whatever keyAlg says, so these two checks hold for every case.
    EXPECT_EQ("06082a8648ce3d030107", hexOf(params));
    // The key's BIT STRING holds 00 04 11 and so on; the unused-bits octet 00 is not part of what
    // is returned.
    EXPECT_EQ("0411", hexOf(u.getSubjectPublicKey()).substr(0, 4));
    EXPECT_EQ(0, u.getStatus());
  }
}

TEST(CertUtil, BeforeAndAfterAFailedParse) {
  PCertUtil fresh;
  // The argument starts with a text of its own to show that a getter failing before any parse
  // leaves it alone.
  BinStr name("kept");
  fresh.getCertSignatureAlgorithmValue(name);
  EXPECT_EQ(1, fresh.getStatus());
  EXPECT_TRUE(mentions(fresh, "First, use parseCertificate"));
  EXPECT_EQ("kept", text(name));
  fresh.getCertSignatureValue();
  EXPECT_EQ(1, fresh.getStatus());
  // The time getters have no code to return; without a certificate they give 0.
  EXPECT_EQ(0, fresh.getNotAfter());

  struct Case {
    const char* der;
    int code;
  } cases[] = {
      {"01 02", 1},                    // no SEQUENCE
      {"30 00", 2},                    // no first component
      {"30 03 02 01 00", 4107},        // a SEQUENCE, but no certificate
      {"30 05 30 03 02 01 00", 4107},
  };
  // One object serves all the cases, so each failing parse has an earlier certificate's state to
  // clear.
  PCertUtil u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    CertSpec certSpec;
    // Without this extension the 4096 from getSubjectAltNames below would prove nothing, as it
    // would be absent in any case.
    certSpec.extensions = {extensionDer("2.5.29.17", hex("30 00"))};
    ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
    EXPECT_EQ(c.code, u.parseCertificate(binHex(c.der)));
    // Nothing of the certificate parsed before remains.
    u.getIssuer();
    EXPECT_EQ(1, u.getStatus());
    EXPECT_TRUE(mentions(u, "The m_pIssuer is NULL"));
    u.getSubjectDN();
    EXPECT_EQ(1, u.getStatus());
    u.getSubjectPublicKeyInfo();
    EXPECT_EQ(1, u.getStatus());
    u.getSubjectAltNames();
    // After the reset an extension counts as absent, while the names and the key report 1 for
    // having no certificate.
    EXPECT_EQ(4096, u.getStatus());
    EXPECT_EQ(0, u.getNotBefore());
    // Not the algorithm or signature of the certificate parsed before.
    BinStr alg;
    EXPECT_TRUE(u.getCertSignatureAlgorithmValue(alg).isEmpty());
    EXPECT_EQ(1, u.getStatus());
    EXPECT_TRUE(u.getCertSignatureValue().isEmpty());
    EXPECT_EQ(1, u.getStatus());
  }
}

TEST(CertUtil, UniqueIdentifiersMustRead) {
  CertSpec certSpec;
  // Tag 81 is the issuer's identifier and 82 the subject's, both implicitly tagged BIT STRINGs: 81
  // 03 00 AB CD has no unused bits and the two octets AB CD.
  certSpec.extraTbs = hex("81 03 00 AB CD 82 02 00 EF");
  PCertUtil u;
  EXPECT_EQ(0, u.parseCertificate(bin(buildCert(certSpec)))) << u.getErrorMessage().c_str();
  // Without an unused-bits octet the BIT STRING is no BIT STRING: the
  // certificate itself does not decode.
  certSpec.extraTbs = hex("81 00");
  EXPECT_EQ(4107, u.parseCertificate(bin(buildCert(certSpec))));
  certSpec.extraTbs = hex("82 00");
  EXPECT_EQ(4107, u.parseCertificate(bin(buildCert(certSpec))));
}

// A subject that would add lines to what a user is shown, and one longer
// than any format buffer, come out whole and on one line.
TEST(CertUtil, SubjectTextCannotForgeLines) {
  const std::string longName(5000, 'n');
  // Printed raw, the first name would put "c=KR" on a line of its own, like a further attribute.
  // 01 and 7F stand for the other control characters.
  for (const std::string& cn : {std::string("Hong\r\nc=KR\x01\x7f"), longName}) {
    CertSpec certSpec;
    certSpec.subject = tlv(0x30, tlv(0x31, tlv(0x30, cat({oidDer("2.5.4.3"), tlvS(0x0C, cn)}))));
    PCertUtil u;
    ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
    const std::string dn = text(u.getSubjectDN());
    ASSERT_EQ(0, u.getStatus()) << u.getErrorMessage().c_str();
    // The cast matters where char is signed: octets from 80 up would be negative and be taken for
    // control characters.
    for (char ch : dn) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << dn;
    // The long name must come back with all 5000 characters. For the other only the start is
    // fixed, leaving open how the control characters are shown.
    EXPECT_EQ(0u, dn.find(cn.size() == longName.size() ? "cn=" + longName : std::string("cn=Hong")));
  }
}

TEST(CertUtil, TimesBeyond2038) {
  CertSpec certSpec;
  // UTCTime has two year digits, and 50 to 99 mean 19xx, so "60" is 1960. The year 2050 needs
  // GeneralizedTime, tag 18, with four digits.
  certSpec.validity = tlv(0x30, cat({tlvS(0x17, "600101000000Z"), tlvS(0x18, "20500101000000Z")}));
  PCertUtil u;
  ASSERT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
  // 1960 to 1970 is 3653 days of 86400 seconds, before the epoch and so negative. The 2050 bound
  // is above 2147483647 and would not fit in 32 signed bits.
  EXPECT_EQ(-315619200, static_cast<int64_t>(u.getNotBefore()));
  EXPECT_EQ(2524608000LL, static_cast<int64_t>(u.getNotAfter()));
}

}  // namespace
