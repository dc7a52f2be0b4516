// The extension renderers on certificates made by `openssl req -x509` with
// the extension sections of each case (Korean texts checked through
// iconv's CP949), and on hand-made values for what the openssl config
// cannot write (X.400 addresses, EDI party names, control characters).
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"
#include "src/QKProcess/render/PAuthorityInfoAccess.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"
#include "src/QKProcess/render/PPolicyUtil.h"
#include "src/QKProcess/render/PSubAltNameUtil.h"

#include <gtest/gtest.h>

#include "tests/process/common/cert_der.h"

namespace {

using namespace zdtest;

std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// Sections every "everything" certificate shares.
const char* const kNameSections =
    "[dir]\nC=KR\nO=Org\nCN=Dir\n"
    "[rdnsect]\nCN=Part\n";

// Renders the policies extension of a certificate with a new object, so numbering starts at [1].
// It uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the text is still returned for comparison.
std::string policies(const Bytes& cert) {
  PPolicyUtil u;
  const BinStr value = bin(extensionValue(cert, "2.5.29.32"));
  EXPECT_EQ(0, u.parseCertificatePolicies(value)) << u.getErrorMessage().c_str();
  return text(u.getMessage());
}

TEST(PolicyRenderer, PoliciesWithCpsAndUserNotice) {
  // The first policy has no qualifiers and the second has two, so both shapes are covered in one
  // value. A name after @ is a config section further down in the same text.
  const Bytes cert = opensslCert(
      "certificatePolicies=1.2.3.4,@pol2\n"
      "[pol2]\npolicyIdentifier=1.2.3.5\nCPS.1=\"http://cps.b.kr/\"\nuserNotice.1=@n1\n"
      "[n1]\norganization=\"Org\"\nnoticeNumbers=1,2,3\nexplicitText=\"UTF8:홍길동 인증\"\n");
  // A policy without qualifiers ends after its identifier line. In [2,1] the first number is the
  // policy and the second the qualifier within it. Identifiers are written with blanks between the
  // arcs.
  EXPECT_EQ(
      "[1] Certificate Policy : \r\n\tPolicyIdentifier=1 2 3 4\r\n"
      "[2] Certificate Policy : \r\n\tPolicyIdentifier=1 2 3 5\r\n"
      "\t[2,1] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=CPS\r\n"
      "\t\tQualifier:\r\n\t\t\thttp://cps.b.kr/\r\n"
      "\t[2,2] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=User Notice\r\n"
      "\t\tQualifier:\r\n"
      "\t\t\tNotice Reference:\r\n\t\t\t\tOrganization=Org\r\n\t\t\t\tNotice Number=1, 2, 3\r\n"
      "\t\t\tNotice Text=" + cp949("홍길동 인증") + "\r\n",
      policies(cert));
}

// One notice per string type of explicitText (and of organization), and a
// qualifier of an unlisted type, written with openssl's generic ASN.1
// sections so that the string types are the ones named.
TEST(PolicyRenderer, NoticeTextInEveryStringType) {
  struct Case {
    const char* value;     // the ASN.1 generator's value
    const char* expected;  // UTF-8; shown in CP949
  } cases[] = {
      {"FORMAT:UTF8,UTF8String:홍길동 인증", "홍길동 인증"},
      {"FORMAT:UTF8,BMPSTRING:홍길동 AB", "홍길동 AB"},
      {"VISIBLESTRING:Visible text", "Visible text"},
      {"IA5STRING:IA5 text", "IA5 text"},
  };
  // Sections nest by name: pols holds pol, which holds quals, and quals gains one line per case in
  // the loop. The sections those lines refer to are gathered apart and appended at the end,
  // because a section header would close the list being built.
  std::string section = "2.5.29.32=ASN1:SEQUENCE:pols\n[pols]\np=SEQUENCE:pol\n[pol]\nid=OID:1.2.3.6\nq=SEQUENCE:quals\n[quals]\n";
  std::string sections;
  std::string expected = "[1] Certificate Policy : \r\n\tPolicyIdentifier=1 2 3 6\r\n";
  int j = 0;
  // Config and expected text grow together, so the qualifier number in the text always matches the
  // position of the case in the list.
  for (const Case& c : cases) {
    ++j;
    const std::string n = std::to_string(j);
    section += "q" + n + "=SEQUENCE:un" + n + "\n";
    // Each case's value goes in twice, as the organization and as the explicit text, so one entry
    // checks both fields. The number list is one section shared by the notices.
    sections += "[un" + n + "]\nid=OID:1.3.6.1.5.5.7.2.2\nn=SEQUENCE:notice" + n + "\n[notice" + n +
                "]\nref=SEQUENCE:ref" + n + "\nt=" + c.value + "\n[ref" + n + "]\norg=" + c.value +
                "\nnums=SEQUENCE:nums\n";
    expected += "\t[1," + n + "] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=User Notice\r\n\t\tQualifier:\r\n" +
                "\t\t\tNotice Reference:\r\n\t\t\t\tOrganization=" + cp949(c.expected) +
                "\r\n\t\t\t\tNotice Number=7\r\n\t\t\tNotice Text=" + cp949(c.expected) + "\r\n";
  }
  // The generator takes elements in line order and ignores the names on the left, so q9 becomes
  // the fifth qualifier and is shown as [1,5].
  section += "q9=SEQUENCE:other\n";
  sections += "[other]\nid=OID:1.2.3.9\nv=NULL\n[nums]\na=INT:7\n";
  // For an unlisted qualifier the identifier is the whole output: no "Qualifier:" line follows and
  // the NULL is not shown.
  expected += "\t[1,5] Policy Qualifier Info:\r\n\t\tPolicy Qualifier Id=1 2 3 9\r\n";
  EXPECT_EQ(expected, policies(opensslCert(section + sections)));
}

TEST(PolicyRenderer, HandMadeNotices) {
  // Wraps one explicit text in its notice, qualifier, qualifier list, policy and policy list.
  // There is no notice reference, so the text line must follow "Qualifier:" directly.
  auto notice = [](const Bytes& explicitText) {
    const Bytes qualifier = tlv(0x30, cat({oidDer("1.3.6.1.5.5.7.2.2"), tlv(0x30, explicitText)}));
    return tlv(0x30, tlv(0x30, cat({oidDer("1.2.3"), tlv(0x30, qualifier)})));
  };
  const std::string head =
      "[1] Certificate Policy : \r\n\tPolicyIdentifier=1 2 3\r\n\t[1,1] Policy Qualifier Info:\r\n"
      "\t\tPolicy Qualifier Id=User Notice\r\n\t\tQualifier:\r\n\t\t\tNotice Text=";
  // An incomplete last UTF-16 unit becomes "?" instead of failing the call, and an empty string
  // still gets its line. Control characters, DEL among them, come out as \x and two hex digits.
  struct Case {
    Bytes explicitText;
    std::string shown;
  } cases[] = {
      {tlv(0x1E, hex("00 41 00 42")), "AB"},
      {tlv(0x0C, bytes("AB")), "AB"},
      {tlv(0x1E, hex("00 41 00")), "A?"},  // an odd last octet
      {tlv(0x1E, Bytes{}), ""},
      // Control characters cannot start a line of their own.
      {tlv(0x1A, bytes("a\r\n\t\t\tNotice Text=forged\x7f")), "a\\x0d\\x0a\\x09\\x09\\x09Notice Text=forged\\x7f"},
      {tlv(0x0C, bytes("x\ny")), "x\\x0ay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.explicitText));
    // A new object for each case, since numbering goes on within one object and the shared head
    // expects [1,1].
    PPolicyUtil u;
    ASSERT_EQ(0, u.parseCertificatePolicies(bin(notice(c.explicitText)))) << u.getErrorMessage().c_str();
    EXPECT_EQ(head + c.shown + "\r\n", text(u.getMessage()));
  }
}

TEST(PolicyRenderer, NumberingAndFailures) {
  // The smallest useful value: one policy whose identifier is the single octet 2A, that is 42 = 40
  // * 1 + 2, shown as "1 2".
  const BinStr one = binHex("30 05 30 03 06 01 2A");
  PPolicyUtil u;
  ASSERT_EQ(0, u.parseCertificatePolicies(one));
  EXPECT_EQ("[1] Certificate Policy : \r\n\tPolicyIdentifier=1 2\r\n", text(u.getMessage()));
  // The same object goes on numbering.
  ASSERT_EQ(0, u.parseCertificatePolicies(one));
  // The message is replaced by each successful call and not appended to; just the counter carries
  // over.
  EXPECT_EQ("[2] Certificate Policy : \r\n\tPolicyIdentifier=1 2\r\n", text(u.getMessage()));
  // A value that is no CertificatePolicies leaves the message alone.
  EXPECT_EQ(1, u.parseCertificatePolicies(binHex("04 01 00")));
  EXPECT_EQ("[2] Certificate Policy : \r\n\tPolicyIdentifier=1 2\r\n", text(u.getMessage()));
  // A CPS that is no IA5String fails in its qualifier, under the policy.
  PPolicyUtil v;
  const Bytes cps = tlv(0x30, cat({oidDer("1.3.6.1.5.5.7.2.1"), tlv(0x0C, bytes("x"))}));
  // The message holds an entry for the CPS and one for a level above it, so the failing place can
  // be followed from the inside out.
  EXPECT_EQ(3, v.parseCertificatePolicies(bin(tlv(0x30, tlv(0x30, cat({oidDer("1.2"), tlv(0x30, cps)}))))));
  EXPECT_NE(std::string::npos, text(v.getErrorMessage()).find("asnCPS(3)"));
  EXPECT_NE(std::string::npos, text(v.getErrorMessage()).find("this(6)"));
}

TEST(PolicyRenderer, SwapUtf16ByteOrder) {
  BinStr out("kept");
  // Three octets are no whole number of 16-bit units. The call fails before it writes, so the
  // output keeps its old content.
  EXPECT_EQ(1, SwapUtf16ByteOrder(binHex("00 41 00"), out));
  EXPECT_EQ("kept", text(out));
  EXPECT_EQ(0, SwapUtf16ByteOrder(binHex("01 02 03 04"), out));
  EXPECT_EQ("02010403", hexOf(out));
  // Empty input is a success and clears the output, which held the four octets of the call before.
  EXPECT_EQ(0, SwapUtf16ByteOrder(BinStr(), out));
  EXPECT_TRUE(out.isEmpty());
}

TEST(ExtKeyUsageRenderer, EveryNamedPurposeAndAnUnknownOne) {
  const Bytes cert = opensslCert(
      "extendedKeyUsage=serverAuth,clientAuth,codeSigning,emailProtection,ipsecEndSystem,ipsecTunnel,ipsecUser,"
      "timeStamping,OCSPSigning,1.2.3.4\n");
  PExtKeyUsageUtil u;
  BinStr out;
  ASSERT_EQ(0, u.parseExtKeyUsage(bin(extensionValue(cert, "2.5.29.37")), out));
  // The line break goes between purposes and not after the last one. A purpose without a known
  // name is shown by its arcs.
  EXPECT_EQ(
      "id-kp-serverAuth\r\nid-kp-clientAuth\r\nid-kp-codeSigning\r\nid-kp-emailProtection\r\n"
      "id-kp-ipsecEndSystem\r\nid-kp-ipsecTunnel\r\nid-kp-ipsecUser\r\nid-kp-timeStamping\r\n"
      "id-kp-OCSPSigning\r\n1 2 3 4",
      text(out));
  // An empty list succeeds with an empty text, unlike a wrong outer tag, which fails and leaves
  // the output alone.
  EXPECT_EQ(0, u.parseExtKeyUsage(binHex("30 00"), out));
  EXPECT_EQ("", text(out));
  out = "kept";
  EXPECT_EQ(1, u.parseExtKeyUsage(binHex("31 00"), out));
  EXPECT_EQ("kept", text(out));
  // The second element is an INTEGER where an identifier is needed. The first purpose is already
  // in the output, with its line break, when the call returns 2.
  EXPECT_EQ(2, u.parseExtKeyUsage(binHex("30 06 06 01 2A 02 01 00"), out));
  EXPECT_EQ("1 2\r\n", text(out));
}

// The VID of the identifyData otherName is any octets here; its check is
// the VID test's business.
const char* const kIdentifyDataSections =
    "[idData]\nrealName=FORMAT:UTF8,UTF8String:홍길동 Hong\nuserInfo=SEQUENCE:userInfo\n"
    "[userInfo]\nvid=SEQUENCE:vidAttr\n"
    "[vidAttr]\ntype=OID:1.2.410.200004.10.1.1.1\nvalue=SEQUENCE:vid\n"
    "[vid]\nhashAlg=SEQUENCE:sha1alg\nvirtualID=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:0102A0FF\n"
    "[sha1alg]\nalg=OID:1.3.14.3.2.26\n";

TEST(SubjectAltNameRenderer, EveryNameOpensslWrites) {
  // The otherName entries take different paths: identifyData is opened up and shown field by
  // field, while for the others the value is shown as the hex of its TLV. The two section blocks
  // at the end serve dirName:dir and SEQUENCE:idData.
  const Bytes cert = opensslCert(
      std::string("subjectAltName=otherName:2.5.4.3;UTF8:AB,email:a@b.kr,DNS:www.b.kr,dirName:dir,URI:http://b.kr/x,"
                  "IP:192.168.1.1,IP:2001:db8::1,RID:1.2.3,otherName:1.2.410.200004.10.1.1;SEQUENCE:idData,"
                  "otherName:2.5.4.5;UTF8:12,otherName:1.2.3.4;INT:5\n") +
      kNameSections + kIdentifyDataSections);
  PSubAltNameUtil u;
  BinStr out;
  ASSERT_EQ(0, u.parseSubjectAlternativeName(bin(extensionValue(cert, "2.5.29.17")), out)) << u.getErrorMessage().c_str();
  // 0c024142 is the UTF8String "AB" with tag and length, and 020105 is the INTEGER 5. The
  // directory name is written last part first, so the order C, O, CN in the config turns into cn,
  // o, c. The hash identifier of the VID is shown by name, as SHA1.
  EXPECT_EQ("OtherName:\r\n     cn=0c024142\r\n"
            "RFC822 Name=a@b.kr\r\n"
            "DNS Name=www.b.kr\r\n" +
                cp949("디렉토리 주소:\r\n\t") + "cn=Dir,o=Org,c=KR\r\n"
                "URL=http://b.kr/x\r\n"
                "IP Address=192.168.1.1\r\n"
                "IP Address=2001:db8:0:0:0:0:0:1\r\n"
                "Registered ID=1 2 3\r\n"
                "OtherName:\r\n     identifyData:\r\n" +
                cp949("          실명 = 홍길동 Hong") + "\r\n          VID:\r\n" + cp949("             해쉬 알고리즘=") +
                "SHA1\r\n             virtualID=0102a0ff\r\n"
                "OtherName:\r\n" +
                cp949("     일련번호=") + "0c023132\r\n"
                "OtherName:\r\n     1 2 3 4=020105",
            text(out));
}

TEST(SubjectAltNameRenderer, HandMadeNames) {
  // The value of an iPAddress is read by its length: eight octets are an address and a mask, and a
  // length that fits no form, such as three, is shown in plain hex. An identifyData with just the
  // real name falls back to hex as well, and the call still succeeds.
  struct Case {
    Bytes names;  // the GeneralName TLVs
    std::string shown;
  } cases[] = {
      // An identifyData this library cannot read is shown whole in hex.
      {tlv(0xA0, cat({oidDer("1.2.410.200004.10.1.1"), tlv(0xA0, hex("30 03 0C 01 41"))})),
       "OtherName:\r\n     identifyData=30030c0141"},
      {cat({tlv(0x81, bytes("a@b")), tlv(0x82, bytes("h.kr"))}), "RFC822 Name=a@b\r\nDNS Name=h.kr"},
      // Names that would forge lines are escaped.
      {tlv(0x82, bytes("h.kr\r\nRFC822 Name=x@y")), "DNS Name=h.kr\\x0d\\x0aRFC822 Name=x@y"},
      {tlv(0x87, hex("0A 00 00 01 FF FF FF 00")), "IP Address=10.0.0.1/255.255.255.0"},
      {tlv(0x87, hex("01 02 03")), "IP Address=010203"},
      {tlv(0xA5, tlv(0xA1, tlv(0x13, bytes("Party")))), "EDIParty Name=\tParty Name=Party"},
      {tlv(0xA3, tlv(0x30, cat({tlv(0x61, tlv(0x13, bytes("KR"))), tlv(0x83, bytes("Org"))}))),
       "X400 Address=\tBuilt in standard attributes :\r\n\t\tCountry name=KR\r\n\t\tOrganization name=Org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.names));
    PSubAltNameUtil u;
    BinStr out;
    ASSERT_EQ(0, u.parseSubjectAlternativeName(bin(tlv(0x30, c.names)), out)) << u.getErrorMessage().c_str();
    EXPECT_EQ(c.shown, text(out));
  }
  // An over-long name is shown whole.
  const std::string longUri = "http://x.kr/" + std::string(6000, 'a');
  PSubAltNameUtil u;
  BinStr out("kept");
  ASSERT_EQ(0, u.parseSubjectAlternativeName(bin(tlv(0x30, tlv(0x86, bytes(longUri)))), out));
  EXPECT_EQ("URL=" + longUri, text(out));
  out = "kept";
  EXPECT_EQ(1, u.parseSubjectAlternativeName(binHex("04 00"), out));
  EXPECT_EQ("kept", text(out));
  // Tag number 9 is no GeneralName alternative. The next value has the otherName tag but a NULL
  // where the type identifier belongs, and gets a code of its own.
  EXPECT_EQ(3, u.parseSubjectAlternativeName(binHex("30 03 89 01 00"), out));
  EXPECT_EQ(4, u.parseSubjectAlternativeName(binHex("30 04 A0 02 05 00"), out));
}

TEST(AuthorityKeyIdentifierRenderer, KeyIdIssuerAndSerial) {
  const Bytes cert = opensslCert("subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid:always,issuer:always\n");
  const Bytes ski = extensionValue(cert, "2.5.29.14");
  // 22 is the header 04 14 plus the 20 octets of a SHA-1 hash. The two header octets must be
  // skipped to get the bare identifier that the renderer shows.
  ASSERT_EQ(22u, ski.size());
  const std::string keyId = toHex(Bytes(ski.begin() + 2, ski.end()));
  PAuthKeyIdentUtil u;
  BinStr out;
  ASSERT_EQ(0, u.parseAuthorityKeyIdentifer(bin(extensionValue(cert, "2.5.29.35")), out)) << u.getErrorMessage().c_str();
  // The serial number is shown in hex, so 1234 stands for the two octets 12 34, the same as
  // getSerialNumber returns.
  EXPECT_EQ("KeyID=" + keyId + "\r\n" + cp949("인증서 발급자: \r\n디렉토리 주소:\r\n\t") +
                "c=KR,o=Org,cn=Test\r\nCertificate SerialNumber=1234",
            text(out));
  EXPECT_EQ(keyId, hexOf(u.getKeyIdentifier()));
  EXPECT_EQ("1234", hexOf(u.getSerialNumber()));

  // Without a keyIdentifier the issuer line starts the text, and the key
  // identifier of the last rendering that had one stays.
  const Bytes twoUris = tlv(0x30, cat({tlv(0xA1, cat({tlv(0x86, bytes("http://a")), tlv(0x86, bytes("http://b"))})),
                                       tlv(0x82, hex("00 80"))}));
  ASSERT_EQ(0, u.parseAuthorityKeyIdentifer(bin(twoUris), out));
  EXPECT_EQ(cp949("인증서 발급자: \r\n") + "URL=http://a\r\nURL=http://b\r\nCertificate SerialNumber=80", text(out));
  EXPECT_EQ(keyId, hexOf(u.getKeyIdentifier()));

  // A key identifier longer than any format buffer is shown whole.
  const Bytes big(3000, 0xAB);
  // With the key identifier alone, the text ends right after the hex, without a line break.
  ASSERT_EQ(0, u.parseAuthorityKeyIdentifer(bin(tlv(0x30, tlv(0x80, big))), out));
  EXPECT_EQ("KeyID=" + toHex(big), text(out));
  out = "kept";
  EXPECT_EQ(1, u.parseAuthorityKeyIdentifer(binHex("04 00"), out));
  EXPECT_EQ("kept", text(out));
  // A negative serial number.
  EXPECT_EQ(1, u.parseAuthorityKeyIdentifer(bin(tlv(0x30, cat({tlv(0xA1, tlv(0x86, bytes("u"))), tlv(0x82, hex("FF"))}))),
                                            out));
}

TEST(CRLDistributionPointsRenderer, PointsReasonsAndIssuer) {
  // The first point has two locations, reasons and an issuer; the second has a name relative to
  // the CRL issuer, which takes the other branch of the point's name.
  const Bytes cert = opensslCert(
      std::string("crlDistributionPoints=cdp1,cdp2\n"
                  "[cdp1]\nfullname=URI:http://a1,URI:http://a2\nreasons=keyCompromise,CACompromise\nCRLissuer=dirName:dir\n"
                  "[cdp2]\nrelativename=rdnsect\n") +
      kNameSections);
  PCRLDistPointsUtil u;
  BinStr out;
  ASSERT_EQ(0, u.parseCRLDistributionPoint(bin(extensionValue(cert, "2.5.29.31")), out)) << u.getErrorMessage().c_str();
  // Within a point, the first location carries the URL label and the next follows without it. The
  // relative name is shown by a fixed line, without its CN=Part.
  EXPECT_EQ("[1] CRL Distribution Point\r\n     Distribution Point Name:\r\n\t     Full Name: \r\n"
            "\t          URL=http://a1\r\nhttp://a2\r\n     CRL Reason= keyCompromise, cACompromise \r\n"
            "     CRL Issuer:\r\n\t     " +
                cp949("디렉토리 주소:\r\n\t") + "cn=Dir,o=Org,c=KR\r\n"
                "[2] CRL Distribution Point\r\n     Distribution Point Name:\r\n\t     Issuer RDN \r\n",
            text(out));
  // This counts stored locations and not points: both come from the first point, and the relative
  // name adds none.
  ASSERT_EQ(2, u.getDistPointCount());
  EXPECT_EQ("http://a1", text(*u.getDistPoint(0)));
  EXPECT_EQ("http://a2", text(*u.getDistPoint(1)));
  // An index outside the stored range gives a pointer to an empty string, so the result can be
  // dereferenced without a null check.
  EXPECT_TRUE(u.getDistPoint(2)->isEmpty());
  EXPECT_TRUE(u.getDistPoint(-1)->isEmpty());
}

TEST(CRLDistributionPointsRenderer, StoresThreeLocations) {
  // From the outside in: the point, its name field [0], the full name [0], and then the locations.
  const Bytes four = tlv(0x30, tlv(0xA0, tlv(0xA0, cat({tlv(0x86, bytes("u1")), tlv(0x86, bytes("u2")),
                                                        tlv(0x86, bytes("u3")), tlv(0x86, bytes("u4"))}))));
  PCRLDistPointsUtil u;
  BinStr out;
  ASSERT_EQ(0, u.parseCRLDistributionPoint(bin(tlv(0x30, four)), out));
  // The fourth location is dropped without an error, so a return code of 0 does not mean that
  // every location was stored.
  EXPECT_EQ(3, u.getDistPointCount());
  EXPECT_EQ("u3", text(*u.getDistPoint(2)));
  EXPECT_TRUE(u.getDistPoint(3)->isEmpty());

  auto point = [](const char* a, const char* b) {
    return tlv(0x30, tlv(0xA0, tlv(0xA0, cat({tlv(0x86, bytes(a)), tlv(0x86, bytes(b))}))));
  };
  // The limit of three counts across points, so b2 finds no room. The locations of the previous
  // call are gone, because each call fills the store from the start.
  ASSERT_EQ(0, u.parseCRLDistributionPoint(bin(tlv(0x30, cat({point("a1", "a2"), point("b1", "b2")}))), out));
  EXPECT_EQ(3, u.getDistPointCount());
  EXPECT_EQ("a1 a2 b1", text(*u.getDistPoint(0)) + " " + text(*u.getDistPoint(1)) + " " + text(*u.getDistPoint(2)));

  // All-zero reasons turn the equals sign into a blank.
  ASSERT_EQ(0, u.parseCRLDistributionPoint(bin(tlv(0x30, tlv(0x30, tlv(0x81, hex("00 00"))))), out));
  EXPECT_EQ("[1] CRL Distribution Point\r\n\r\n     CRL Reason ", text(out));
  // The count falls back to 0 although the call before stored three. The numbering starts again at
  // [1] too, unlike that of the policy renderer.
  EXPECT_EQ(0, u.getDistPointCount());
  out = "kept";
  EXPECT_EQ(1, u.parseCRLDistributionPoint(binHex("04 00"), out));
  EXPECT_EQ("kept", text(out));
  // A BIT STRING needs at least the octet that counts unused bits, so an empty one is malformed.
  EXPECT_EQ(3, u.parseCRLDistributionPoint(bin(tlv(0x30, tlv(0x30, tlv(0x81, Bytes{})))), out));
}

TEST(AuthorityInfoAccessRenderer, OcspAndCaIssuers) {
  const Bytes cert = opensslCert("authorityInfoAccess=OCSP;URI:http://ocsp.b.kr,caIssuers;URI:http://ca.b.kr/ca.crt\n");
  PAuthorityInfoAccess u;
  BinStr out;
  ASSERT_EQ(0, u.parseAuthorityInfoAccess(bin(extensionValue(cert, "1.3.6.1.5.5.7.1.1")), out));
  // A known access method is shown by a Korean name with its dotted identifier. Entries are parted
  // by a line break, and the last one has none.
  EXPECT_EQ("[1]AuthorityInfoAccess :\r\n\tAccess Method = " + cp949("온라인 인증서 상태 프로토콜(1.3.6.1.5.5.7.48.1)") +
                "\r\n\tAlternative Name:\r\n\t\tURL=http://ocsp.b.kr\r\n"
                "[2]AuthorityInfoAccess :\r\n\tAccess Method = " +
                cp949("인증 기관 발급자(1.3.6.1.5.5.7.48.2)") + "\r\n\tAlternative Name:\r\n\t\tURL=http://ca.b.kr/ca.crt",
            text(out));
  // An empty list is no failure: a single line without a number says that there is no entry.
  ASSERT_EQ(0, u.parseAuthorityInfoAccess(binHex("30 00"), out));
  EXPECT_EQ(cp949("AuthorityInfoAccess :없음"), text(out));
  const Bytes other = tlv(0x30, tlv(0x30, cat({oidDer("1.2.3"), tlv(0x82, bytes("h"))})));
  ASSERT_EQ(0, u.parseAuthorityInfoAccess(bin(other), out));
  // An unlisted method is shown as Unknown with its arcs, and numbering is back at [1] on the same
  // object. The location is a dNSName here and still gets the URL label.
  EXPECT_EQ("[1]AuthorityInfoAccess :\r\n\tAccess Method = Unknown(1 2 3)\r\n\tAlternative Name:\r\n\t\tURL=h", text(out));
  out = "kept";
  EXPECT_EQ(1, u.parseAuthorityInfoAccess(binHex("04 00"), out));
  EXPECT_EQ("kept", text(out));
  // The entry is an empty SEQUENCE, without the method and location it must have, so the list is
  // accepted but its entry fails.
  EXPECT_EQ(2, u.parseAuthorityInfoAccess(binHex("30 02 30 00"), out));
}

}  // namespace
