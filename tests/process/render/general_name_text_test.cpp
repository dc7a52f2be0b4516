// One GeneralName as label and value: each alternative, the X.400 address
// blocks with their field lines and numbering, and the EDI party name.
#include "src/QKProcess/render/PGeneralNameUtil.h"

#include <gtest/gtest.h>

#include "tests/process/common/cert_der.h"

namespace {

using namespace zdtest;

// Built from the length, so a value with zero octets is compared whole.
std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// What one parseGeneralName call gave back, kept together so that a test can look at the outputs
// of a failed call as well.
struct Parsed {
  int rc;
  int choice;
  std::string label, value;
};
// Each call uses a new renderer, so no state passes between cases. The outputs are copied whatever
// rc is, and choice starts at 0, so a value the parser never set can be told from a real
// alternative.
Parsed parse(const Bytes& der) {
  PGeneralNameUtil u;
  unsigned char choice = 0;
  BinStr label, value;
  Parsed p;
  p.rc = u.parseGeneralName(bin(der), &choice, label, value);
  p.choice = choice;
  p.label = text(label);
  p.value = text(value);
  return p;
}

TEST(GeneralNameText, SimpleAlternatives) {
  // The names are encoded as country, then common name, and expected as "cn=Hong,c=KR": the
  // renderer lists them from last to first.
  const Bytes dir = tlv(0x30, cat({tlv(0x31, tlv(0x30, cat({oidDer("2.5.4.6"), tlvS(0x13, "KR")}))),
                                   tlv(0x31, tlv(0x30, cat({oidDer("2.5.4.3"), tlvS(0x0C, "Hong")})))}));
  const Bytes other = tlv(0xA0, cat({oidDer("1.2.3"), tlv(0xA0, tlvS(0x0C, "x"))}));
  // The choice is the context tag number plus one, so A0 gives 1 and 88 gives 9. An otherName
  // comes back as its raw DER, tag included. The 16-octet address drops leading zeros in each
  // group but writes out the zero groups instead of "::". In the registered ID, 2A is 42 = 40 * 1
  // + 2, hence "1 2" and then 3.
  struct Case {
    Bytes der;
    int choice;
    std::string label, value;
  } cases[] = {
      {other, 1, "Other Name=", std::string(other.begin(), other.end())},
      {tlvS(0x81, "a@b.kr"), 2, "RFC822 Name=", "a@b.kr"},
      {tlvS(0x82, "b.kr"), 3, "DNS Name=", "b.kr"},
      {tlv(0xA4, dir), 5, cp949("디렉토리 주소:\r\n\t"), "cn=Hong,c=KR"},
      {tlvS(0x86, "http://b.kr"), 7, "URL=", "http://b.kr"},
      {tlv(0x87, hex("C0 A8 00 01")), 8, "IP Address=", "192.168.0.1"},
      {tlv(0x87, hex("FE 80 00 00 00 00 00 00 00 00 00 00 00 00 AB CD")), 8, "IP Address=", "fe80:0:0:0:0:0:0:abcd"},
      {tlv(0x88, hex("2A 03")), 9, "Registered ID=", "1 2 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.der));
    Parsed p = parse(c.der);
    EXPECT_EQ(0, p.rc);
    EXPECT_EQ(c.choice, p.choice);
    EXPECT_EQ(c.label, p.label);
    EXPECT_EQ(c.value, p.value);
  }
  // The choice and the label are given before a value fails.
  Parsed bad = parse(tlv(0x81, hex("FF")));
  EXPECT_EQ(0, bad.rc) << "an IA5String's characters are not checked when read";
  // A2 is the dNSName tag in constructed form around another string. The value fails, but the
  // alternative was already known from the tag number.
  bad = parse(tlv(0xA2, tlvS(0x13, "x")));
  EXPECT_EQ(5, bad.rc);
  EXPECT_EQ(3, bad.choice);
  EXPECT_EQ("DNS Name=", bad.label);
  // Tag number 9 is one past the last GeneralName alternative, so this fails before any value is
  // read.
  EXPECT_EQ(1, parse(hex("89 01 00")).rc);
}

TEST(GeneralNameText, X400AddressBlocks) {
  const Bytes country = tlv(0x61, tlvS(0x13, "KR"));
  // A3 stands in place of the address's own SEQUENCE tag, so the 30 inside it is already the
  // standard attribute block. The two optional blocks are left out here, and their headings must
  // then be missing from the text.
  Parsed p = parse(tlv(0xA3, cat({tlv(0x30, cat({country, tlvS(0x83, "Org")}))})));
  ASSERT_EQ(0, p.rc);
  EXPECT_EQ(4, p.choice);
  EXPECT_EQ("X400 Address=", p.label);
  EXPECT_EQ("\tBuilt in standard attributes :\r\n\t\tCountry name=KR\r\n\t\tOrganization name=Org", p.value);

  // Has every standard field once, with the country as a numeric string this time. The lines come
  // out in the order of encoding, and the personal name and the unit names are indented one level
  // deeper.
  const Bytes standard = tlv(0x30, cat({tlv(0x61, tlvS(0x12, "450")), tlv(0x62, tlvS(0x13, "Adm")), tlvS(0x80, "1234"),
                                        tlvS(0x81, "T1"), tlv(0xA2, tlvS(0x13, "Prv")), tlvS(0x83, "Org"),
                                        tlvS(0x84, "99"),
                                        tlv(0xA5, cat({tlvS(0x80, "Hong"), tlvS(0x81, "Gil"), tlvS(0x82, "GD"),
                                                       tlvS(0x83, "Jr")})),
                                        tlv(0xA6, cat({tlvS(0x13, "U1"), tlvS(0x13, "U2")}))}));
  // Two type and value pairs, to show that the numbering starts at 0 and that both lines of a pair
  // share the number.
  const Bytes domain = tlv(0x30, cat({tlv(0x30, cat({tlvS(0x13, "t0"), tlvS(0x13, "v0")})),
                                      tlv(0x30, cat({tlvS(0x13, "t1"), tlvS(0x13, "v1")}))}));
  // The value is shown as the hex of its whole TLV, so the string "AB" appears as 13024142 and not
  // as text. The type is shown in hex too.
  const Bytes extAttrs = tlv(0x31, tlv(0x30, cat({tlv(0x80, hex("01")), tlv(0xA1, tlvS(0x13, "AB"))})));
  p = parse(tlv(0xA3, cat({standard, domain, extAttrs})));
  ASSERT_EQ(0, p.rc);
  EXPECT_EQ(
      "\tBuilt in standard attributes :"
      "\r\n\t\tCountry name=450"
      "\r\n\t\tAdministration domain name=Adm"
      "\r\n\t\tNetwork address=1234"
      "\r\n\t\tTerminal identifier=T1"
      "\r\n\t\tPrivate domain name=Prv"
      "\r\n\t\tOrganization name=Org"
      "\r\n\t\tNumeric user identifier=99"
      "\r\n\t\tPersonal name:\r\n\t\t\tSurname=Hong\r\n\t\t\tGiven name=Gil\r\n\t\t\tInitials=GD"
      "\r\n\t\t\tGeneration qualifier=Jr"
      "\r\n\t\tOrganizational unit names:\r\n\t\t\tU1\r\n\t\t\tU2"
      "\r\n\tBuilt in domain defined attributes:"
      "\r\n\t\tType[0]=t0\r\n\t\tValue[0]=v0\r\n\t\tType[1]=t1\r\n\t\tValue[1]=v1"
      "\r\n\tExtension attributes:"
      "\r\n\t\tType[0]=01\r\n\t\tValue[0]=13024142",
      p.value);
}

TEST(GeneralNameText, X400Failures) {
  PGeneralNameUtil u;
  BinStr out("kept");
  // Called directly, the parser takes the address under a SEQUENCE tag. With the A3 tag it returns
  // 1 before touching the output.
  EXPECT_EQ(1, u.parseX400Address(binHex("A3 00"), out));
  EXPECT_EQ("kept", text(out));
  // A negative extension-attribute type fails after the standard block was
  // written.
  const Bytes standard = tlv(0x30, tlvS(0x83, "Org"));
  const Bytes badExt = tlv(0x31, tlv(0x30, cat({tlv(0x80, hex("FF")), tlv(0xA1, tlvS(0x13, "AB"))})));
  // The output now holds the block that was finished before the failure, so it means nothing until
  // the return code is checked. The code 4 is the outer step, while the message carries the inner
  // one, 3.
  EXPECT_EQ(4, u.parseX400Address(bin(tlv(0x30, cat({standard, badExt}))), out));
  EXPECT_EQ("\tBuilt in standard attributes :\r\n\t\tOrganization name=Org", text(out));
  EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("parseExtensionAttributes-extAttr(3)"));
  EXPECT_EQ(2, parse(tlv(0xA3, tlvS(0x13, "a"))).rc);
}

TEST(GeneralNameText, EdiPartyName) {
  // The party name is given in several string types and expected in CP949. The BMPString case
  // holds the same three syllables as the UTF8String one. In the UniversalString case 1F600 has no
  // CP949 character and becomes "?". Line breaks inside a name are escaped, so it stays on its
  // line.
  struct Case {
    Bytes der;
    int rc;
    std::string value;
  } cases[] = {
      {tlv(0xA5, tlv(0xA1, tlvS(0x13, "Party"))), 0, "\tParty Name=Party"},
      {tlv(0xA5, cat({tlv(0xA0, tlvS(0x14, "Asg")), tlv(0xA1, tlvS(0x0C, "홍길동"))})), 0,
       "\tName Assigner=Asg\r\n\tParty Name=" + cp949("홍길동")},
      {tlv(0xA5, tlv(0xA1, tlv(0x1E, hex("D6 4D AE 38 B3 D9")))), 0, "\tParty Name=" + cp949("홍길동")},
      {tlv(0xA5, tlv(0xA1, tlv(0x1C, hex("00 00 00 41 00 01 F6 00")))), 0, "\tParty Name=A?"},
      {tlv(0xA5, tlv(0xA1, tlvS(0x13, "a\r\nb"))), 0, "\tParty Name=a\\x0d\\x0ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.der));
    Parsed p = parse(c.der);
    EXPECT_EQ(c.rc, p.rc);
    EXPECT_EQ(6, p.choice);
    EXPECT_EQ("EDIParty Name=", p.label);
    EXPECT_EQ(c.value, p.value);
  }
  PGeneralNameUtil u;
  BinStr out("kept");
  // The name assigner may be missing but the party name may not, so an empty SEQUENCE is refused
  // and the output is left as it was.
  EXPECT_EQ(1, u.parseEDIPartyName(binHex("30 00"), out));
  EXPECT_EQ("kept", text(out));
}

}  // namespace
