/*
 * Decodes small hand-written BER values into the primitive ASN.1 classes and checks their
 * contents, return codes, error texts and re-encoding. Input goes through bin from hex text, then
 * through fromASN1Object, a decoding constructor or a setter; results come back through
 * toASN1Object, getValue or a typed getter and are compared as hex. Decoding methods return 0 or a
 * step code, while the failing getters tested here leave their code in getStatus. Error texts are
 * compared after withoutSites, so source positions don't matter.
 */
#include <gtest/gtest.h>

#include <memory>

#include "asn1/common/asn1test.h"
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1Null.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"

using asn1test::bin;
using asn1test::hexOf;
using asn1test::withoutSites;

namespace {

// Each type checks its own tag and takes it over under an implicit tag.
TEST(UniversalTypes, TagChecks) {
  // Here text is the trail expected for 30 00, an empty SEQUENCE. The 2 in it is the code
  // fromASN1Object returns for a foreign tag, and TagType(16) is the universal number of SEQUENCE.
  struct {
    std::unique_ptr<ASN1Object> v;
    const char* good;
    const char* text;  // for 30 00
  } cases[] = {
      {std::make_unique<ASN1Boolean>(), "01 01 ff", "ASN1Boolean::fromASN1Object-m_ucPrimitiveTag(2),TagType(16) is not ASN1_TAG_BOOLEAN"},
      {std::make_unique<ASN1Integer>(), "02 01 05", "ASN1Integer::fromASN1Object-m_ucPrimitiveTag(2),TagType(16)is not ASN1_TAG_INTEGER"},
      {std::make_unique<ASN1BitString>(), "03 02 00 05", "ASN1BitString::fromASN1Object-m_ucPrimitiveTag(2),TagType(16) is not ASN1_TAG_BITSTRING"},
      {std::make_unique<ASN1OctetString>(), "04 01 05", "ASN1OctetString::fromASN1Object-m_ucPrimitiveTag(2),TagType(16)is not ASN1_TAG_OCTETSTRING"},
      {std::make_unique<ASN1Null>(), "05 00", "ASN1Null::fromASN1Object-m_ucPrimitiveTag(2),TagType(16)is not ASN1_TAG_NULLTAG"},
      {std::make_unique<ASN1ObjectIdentifier>(), "06 01 2a", "ASN1ObjectIdentifier::fromASN1Object-m_ucPrimitiveTag(2),TagType(16) is not ASN1_TAG_OID"},
      {std::make_unique<ASN1Enumerated>(), "0a 01 05", "ASN1Enumerated::fromASN1Object-m_ucPrimitiveTag(2),TagType(16) is not ASN1_TAG_ENUMERATED."},
  };
  // One object goes through four decodes in turn, so a failed decode must not stop the next good
  // one from working.
  for (auto& c : cases) {
    BinStr good = bin(c.good);
    ASSERT_EQ(c.v->fromASN1Object(good), 0) << c.good;
    EXPECT_EQ(hexOf(c.v->toASN1Object()), hexOf(good));
    // Read after the good decode, so that the type's own tag can be compared with what the object
    // reports once it has been read under a context tag.
    uint8_t tag = c.v->getPrimitiveTag();
    EXPECT_EQ(c.v->fromASN1Object(bin("30 00")), 2);
    EXPECT_EQ(withoutSites(c.v->getErrorMessage()), c.text);
    // [0] IMPLICIT of the type: contents kept, own tag back.
    BinStr implicit = good;
    // Only the identifier octet changes: 02 01 05 becomes 80 01 05, which is context class,
    // primitive, number 0. Length and contents stay valid.
    implicit.setAt(0, 0x80);
    ASSERT_EQ(c.v->fromASN1Object(implicit), 0);
    EXPECT_EQ(c.v->getPrimitiveTag(), tag);
    EXPECT_EQ(hexOf(c.v->toASN1Object()), hexOf(implicit));
    // A lone identifier octet has no length, so this fails in the common TLV parsing with 1,
    // before the tag comparison that gives 2.
    EXPECT_EQ(c.v->fromASN1Object(bin("02")), 1);
  }
}

TEST(ASN1Boolean, AnyNonZeroOctetIsTrue) {
  struct {
    const char* der;
    bool value;
  } cases[] = {{"01 01 ff", true}, {"01 01 01", true}, {"01 01 00", false}};
  // 01 01 01 is BER but not DER, which wants ff for true; decoding accepts it.
  for (auto& c : cases) {
    ASN1Boolean b;
    ASSERT_EQ(b.fromASN1Object(bin(c.der)), 0);
    EXPECT_EQ(b.getBoolean(), c.value) << c.der;
  }
  // A BOOLEAN has exactly one contents octet.
  for (const char* der : {"01 00", "01 02 ff ff"}) {
    ASN1Boolean b;
    EXPECT_EQ(b.fromASN1Object(bin(der)), 3) << der;
  }
  // The setter writes ff for true, the one form DER allows.
  ASN1Boolean b;
  b.setBoolean(true);
  EXPECT_EQ(hexOf(b.toASN1Object()), "0101ff");
  b.setBoolean(false);
  EXPECT_EQ(hexOf(b.toASN1Object()), "010100");
}

TEST(ASN1Integer, SmallValuesBothWays) {
  // Contents are the shortest two's complement form. 128 needs 00 80 because 80 alone reads as
  // -128, and -129 needs ff 7f because 7f alone reads as 127. The last value is written as a
  // subtraction because 2147483648 does not fit an int literal.
  struct {
    int v;
    const char* contents;
  } cases[] = {{0, "00"},       {127, "7f"},     {128, "0080"},       {-1, "ff"},
               {-128, "80"},    {-129, "ff7f"},  {-256, "ff00"},      {65535, "00ffff"},
               {2147483647, "7fffffff"}, {-2147483647 - 1, "80000000"}};
  for (auto& c : cases) {
    ASN1Integer i;
    i.setInteger(c.v);
    EXPECT_EQ(hexOf(i.getValue()), c.contents) << c.v;
    EXPECT_EQ(i.getInteger(), c.v);
  }
  ASN1Integer i;
  // The limit is four octets, not the value: ff80000000 is -2147483648 and would fit an int, yet
  // its fifth octet makes getInteger return 0. Contents 00 also give 0, so the result alone does
  // not tell the two apart.
  for (const char* tooLong : {"", "00ffffffff", "ff80000000"}) {
    i.setValue(bin(tooLong));
    EXPECT_EQ(i.getInteger(), 0) << tooLong;
  }
}

TEST(ASN1Integer, BigIntegers) {
  // The octets are taken as two's complement and sign only decides the octet put in front. With
  // sign 0, 80 01 gets 00 since its top bit is set; with -1, 7f gets ff and becomes -129, not
  // -127. Octets whose top bit already agrees with the sign stay as they are.
  struct {
    const char* in;
    int sign;
    const char* contents;
  } set[] = {{"80 01", 0, "008001"}, {"7f", -1, "ff7f"}, {"7f", 0, "7f"}, {"80", -1, "80"}, {"", 0, ""}};
  for (auto& c : set) {
    ASN1Integer i;
    // An earlier value shows that setBigInteger replaces the contents, even with empty input.
    i.setValue(bin("01"));
    i.setBigInteger(bin(c.in), c.sign);
    EXPECT_EQ(hexOf(i.getValue()), c.contents) << c.in;
  }
  // Unless raw is set, a leading sign octet is dropped and the sign is told by the return value:
  // ff 7f gives 7f and -1. A single 00 is the value itself and stays.
  struct {
    const char* contents;
    bool raw;
    const char* out;
    int rc;
  } get[] = {{"00 80 01", false, "8001", 0}, {"ff 7f", false, "7f", -1}, {"00", false, "00", 0},
             {"00 80 01", true, "008001", 0}, {"", false, "", 0}};
  for (auto& c : get) {
    ASN1Integer i;
    i.setValue(bin(c.contents));
    // Filled beforehand so that the empty case proves out is overwritten and not just left alone.
    BinStr out("junk");
    EXPECT_EQ(i.getBigInteger(out, c.raw), c.rc) << c.contents;
    EXPECT_EQ(hexOf(out), c.out) << c.contents;
  }
}

TEST(ASN1BitString, NamedBitsAndReading) {
  // With named set, trailing zero bits are cut and counted in the first octet. For 06 00 the zero
  // octet goes, 06 is 00000110 with one trailing zero, so the contents are 01 06. Without it the
  // octets are kept whole behind a 00. A named value with no bit set returns 1, but an empty one
  // gives 00.
  struct {
    const char* bits;
    unsigned char named;
    const char* contents;
    int rc;
  } cases[] = {{"80", 1, "0780", 0}, {"06 00", 1, "0106", 0}, {"00 00", 1, "", 1},
               {"05", 0, "0005", 0}, {"", 1, "00", 0},       {"06 00", 0, "000600", 0}};
  for (auto& c : cases) {
    ASN1BitString b;
    EXPECT_EQ(b.setBitString(bin(c.bits), c.named), c.rc) << c.bits;
    if (c.rc == 0) {
      EXPECT_EQ(hexOf(b.getValue()), c.contents) << c.bits;
    }
  }
  ASN1BitString b(bin("03 03 07 80 00"));
  // Preset to a value no bit string can have, so the 7 below must come from the call.
  unsigned int unused = 99;
  EXPECT_EQ(hexOf(b.getBitString(&unused)), "8000");
  EXPECT_EQ(unused, 7u);
  // Empty contents lack even the count octet. getBitString then reports 1 and sets unused to 0
  // instead of leaving the 7 of the call before.
  ASN1BitString empty(bin("03 00"));
  EXPECT_TRUE(empty.getBitString(&unused).isEmpty());
  EXPECT_EQ(empty.getStatus(), 1);
  EXPECT_EQ(unused, 0u);
  EXPECT_EQ(withoutSites(empty.getErrorMessage()),
            "ASN1BitString::getBitString-m_bsValue(1),ASN1BitString Format Error(Length = 0)");
}

TEST(ASN1OctetString, ConstructedFormsAreFlattened) {
  // The first row joins aa bb and cc dd; the third does so with an indefinite length and a
  // long-form segment length. Failures share code 3, and the inner number tells the cause: 1 for a
  // segment that is no OCTET STRING, 2 for one whose length runs past the end, as 04 05 with two
  // octets left.
  struct {
    const char* der;
    int code;
    const char* value;
    const char* text;
  } cases[] = {
      {"24 08 04 02 aa bb 04 02 cc dd", 0, "aabbccdd", ""},
      {"24 06 04 00 04 02 cc dd", 0, "ccdd", ""},
      {"24 80 04 01 aa 04 81 01 bb 00 00", 0, "aabb", ""},
      {"a0 06 24 04 04 02 aa bb", 0, "aabb", ""},
      {"24 04 05 02 aa bb", 3, "",
       "ASN1OctetString::fromASN1Object-extractValue(3),ASN1OctetString::extractValue-Value(1),"
       "TagType(5)is not ASN1_TAG_OCTETSTRING"},
      {"24 04 04 05 aa bb", 3, "",
       "ASN1OctetString::fromASN1Object-extractValue(3),ASN1OctetString::extractValue-Value(2),Wrong length."},
      {"24 06 04 80 aa 00 00 00", 3, "", ""},
      {"24 06 24 04 04 02 aa bb", 3, "", ""},  // nested segments are not followed
  };
  for (auto& c : cases) {
    ASN1OctetString o(bin(c.der));
    ASSERT_EQ(o.getStatus(), c.code) << c.der << withoutSites(o.getErrorMessage());
    if (c.code != 0) {
      // An empty text means that only the code is fixed for that row.
      if (*c.text) {
        EXPECT_EQ(withoutSites(o.getErrorMessage()), c.text);
      }
      continue;
    }
    EXPECT_EQ(hexOf(o.getValue()), c.value);
    EXPECT_EQ(o.isConstructed(), 0);
    ASN1OctetString plain;
    plain.setValue(o.getValue());
    EXPECT_EQ(hexOf(plain.toASN1Object()).substr(0, 2), "04");
  }
  // The constructed form is not kept: ten octets in, one primitive string of six octets out.
  ASN1OctetString o(bin("24 08 04 02 aa bb 04 02 cc dd"));
  EXPECT_EQ(hexOf(o.toASN1Object()), "0404aabbccdd");
}

TEST(ASN1ObjectIdentifier, TextAndContents) {
  // The first two arcs share one subidentifier, 40 times the first plus the second: 2 999 gives
  // 1079, which is 8 * 128 + 55 and so 88 37. Spaces, dots and commas all separate arcs, and
  // repeated or outer ones are skipped.
  struct {
    const char* text;
    const char* contents;
    const char* back;
  } cases[] = {
      {"1 2 840 113549 1 7 2", "2a864886f70d010702", "1 2 840 113549 1 7 2"},
      {"2 999 3", "883703", "2 999 3"},
      {"1.2.840", "2a8648", "1 2 840"},
      {" 1,2,,840 ", "2a8648", "1 2 840"},
      {"0 39", "27", "0 39"},
      {"2 5 29 15", "551d0f", "2 5 29 15"},
      {"1 3 6 1 4 1 4294967295", "2b06010401" "8fffffff7f", ""},  // five-octet subidentifier: not read back
  };
  for (auto& c : cases) {
    ASN1ObjectIdentifier oid;
    ASSERT_EQ(oid.setOID(c.text), 0) << c.text;
    EXPECT_EQ(hexOf(oid.getValue()), c.contents);
    EXPECT_EQ(std::string(oid.getOID(' ').c_str()), c.back);
  }
  ASN1ObjectIdentifier oid;
  EXPECT_EQ(oid.setOID("1"), 3);
  EXPECT_EQ(withoutSites(oid.getErrorMessage()), "ASN1ObjectIdentifier::setOID-nOID(3),Value(1) is not ASN1 OID Format");
  // Twenty arcs return 2, nineteen are accepted. Too few arcs or an arc too large for its number
  // type return 3.
  EXPECT_EQ(oid.setOID("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"), 2);
  EXPECT_EQ(oid.setOID("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"), 0);
  EXPECT_EQ(oid.setOID("1 2 99999999999999999999"), 3);
  EXPECT_EQ(oid.setOID("%s%n 1"), 3);
  EXPECT_EQ(withoutSites(oid.getErrorMessage()), "ASN1ObjectIdentifier::setOID-nOID(3),Value(%s%n 1) is not ASN1 OID Format");
  // setOID tells its failure by return value and message only; the status is still 0 after the
  // failure just above.
  EXPECT_EQ(oid.getStatus(), 0);

  // Status 1 stands for contents that cannot be read, 2 for empty ones. Nineteen octets give
  // twenty arcs because the first octet holds two; one octet more is refused. 4f is 79, so 1 39,
  // and 50 is 80, where the first arc becomes 2.
  struct {
    const char* contents;
    const char* text;
    int status;
  } reads[] = {{"2b 06 01", "1 3 6 1", 0}, {"8f ff ff ff 7f", "", 1}, {"", "", 2}, {"2b 86", "", 1},
               {"2b 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12", "1 3 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", 0},
               {"2b 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13", "", 1},
               {"50", "2 0", 0}, {"4f", "1 39", 0}};
  for (auto& c : reads) {
    ASN1ObjectIdentifier o;
    // setValue does not go through the checks of decoding, so 2b 86 gets in here and getOID has to
    // find the unfinished subidentifier itself.
    o.setValue(bin(c.contents));
    EXPECT_EQ(std::string(o.getOID(' ').c_str()), c.text) << c.contents;
    EXPECT_EQ(o.getStatus(), c.status) << c.contents;
  }
  ASN1ObjectIdentifier dotted;
  dotted.setOID("2.5.4.3");
  EXPECT_EQ(std::string(dotted.getOID('.').c_str()), "2.5.4.3");
}

TEST(ASN1Null, EncodesEmpty) {
  ASN1Null n;
  EXPECT_EQ(hexOf(n.toASN1Object()), "0500");
}

// What X.690 does not allow for these types is refused at decoding: the
// constructed form of the primitive-only types, a NULL with contents, an
// OBJECT IDENTIFIER whose last octet continues or whose subidentifier
// begins with 80, unused bits above 7 or without bits.
TEST(UniversalTypes, FormsAndContentsTheTypeDoesNotAllow) {
  struct {
    std::unique_ptr<ASN1Object> v;
    const char* der;
  } refused[] = {
      {std::make_unique<ASN1Integer>(), "22 03 02 01 05"},
      {std::make_unique<ASN1Boolean>(), "21 03 01 01 ff"},
      {std::make_unique<ASN1Null>(), "25 00"},
      {std::make_unique<ASN1Null>(), "05 01 00"},
      {std::make_unique<ASN1ObjectIdentifier>(), "26 03 06 01 2a"},
      {std::make_unique<ASN1ObjectIdentifier>(), "06 02 2a 81"},
      {std::make_unique<ASN1ObjectIdentifier>(), "06 03 2a 80 01"},
      {std::make_unique<ASN1BitString>(), "03 02 08 ff"},
      {std::make_unique<ASN1BitString>(), "03 02 38 ff"},
      {std::make_unique<ASN1BitString>(), "03 01 01"},
      {std::make_unique<ASN1BitString>(), "23 04 03 02 00 ff"},
  };
  // Only failure is required, not a certain code. The constructed rows are the type's tag plus 20
  // hex, as 22 for INTEGER.
  for (auto& c : refused) EXPECT_NE(c.v->fromASN1Object(bin(c.der)), 0) << c.der;
  // The counterpart to 80 01: 81 01 is 129, and its first octet carries a bit of the number
  // instead of mere padding.
  ASN1ObjectIdentifier oid;
  EXPECT_EQ(oid.fromASN1Object(bin("06 03 2a 81 01")), 0);
}

// Padding bits are no bits of the value: keyUsage 03 02 06 C1 names
// digitalSignature and nonRepudiation, not encipherOnly.  A key's or a
// signature's octets have no unused bits at all.
TEST(ASN1BitString, PaddingBitsAreNoBits) {
  ASN1BitString usage(bin("03 02 06 c1"));
  ASSERT_EQ(usage.getStatus(), 0);
  unsigned int unused = 0;
  // c1 is 11000001; clearing the six unused low bits leaves 11000000, c0.
  EXPECT_EQ(hexOf(usage.getBitString(&unused)), "c0");
  EXPECT_EQ(unused, 6u);
  ASN1OctetBits key;
  // Decoding accepts two unused bits here; it is the reading that refuses them, with an empty
  // result and status 1.
  ASSERT_EQ(key.fromASN1Object(bin("03 03 02 ab cd")), 0);
  EXPECT_TRUE(key.getBitString(&unused).isEmpty());
  EXPECT_EQ(key.getStatus(), 1);
  ASSERT_EQ(key.fromASN1Object(bin("03 03 00 ab cd")), 0);
  EXPECT_EQ(hexOf(key.getBitString(&unused)), "abcd");
  // The 1 from the failed read does not stick after a good decode and read.
  EXPECT_EQ(key.getStatus(), 0);
}

}  // namespace
