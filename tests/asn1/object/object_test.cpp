/*
 * Checks how an ASN.1 value object reads BER and writes it back, by comparing return codes,
 * fields, octets and error trails with fixed tables. Inputs pass from hex text through bin(),
 * results return through hexOf(), and trails lose their site markers in withoutSites(), so the
 * tables hold plain text. One table drives a parameterized suite, while the others are looped over
 * inside a single test. The table tests take a new object for each row, because an object carries
 * its tag and its error text from one read to the next; the last test pins that down.
 */
#include "src/ASN1/ASN1Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "asn1/common/asn1test.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Time.h"

using asn1test::bin;
using asn1test::hexOf;
using asn1test::withoutSites;

namespace {

// One BER input read by an any-type object.
struct DecodeCase {
  const char* in;
  // The return code of fromASN1Object, which tells the points of refusal apart. The same number
  // stands in the first brackets of the expected trail, so the two have to be changed together.
  int code;
  // On success: the fields met and how the value writes back ("=" for the
  // input unchanged, "" for refused with code 1).
  int primTag, taggedType, tagNo, tagClass, constructed;
  // The value octets without their header. For an explicit tag around a known type these are the
  // inner value's contents: a0 03 02 01 05 gives 05.
  const char* contents;
  const char* reencoded;
  // On failure: the trail without its site markers.
  const char* text;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of DecodeCase. A
// failing row is then shown by its input instead of as a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.in; }

// Carries nothing but the parameter. The instantiated suite is registered as
// Cases/AnyValueDecoding, so the plain TEST further down can use the bare name without a clash.
class AnyValueDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Reads the input once, then follows one of two paths. A refused row is checked for code and
// trail; an accepted row for its fields and then for what it writes back.
TEST_P(AnyValueDecoding, FieldsCodesAndTexts) {
  const DecodeCase& c = GetParam();
  ASN1Object v;
  BinStr input = bin(c.in);
  int rc = v.fromASN1Object(input);
  // A wrong code ends the row here, as the checks that follow depend on which outcome was
  // expected.
  ASSERT_EQ(rc, c.code) << withoutSites(v.getErrorMessage());
  EXPECT_EQ(v.getStatus(), 0);  // decoding never sets the status
  if (rc != 0) {
    EXPECT_EQ(withoutSites(v.getErrorMessage()), c.text);
    // The field columns of refused rows are only fillers and are not compared.
    return;
  }
  EXPECT_EQ(v.getPrimitiveTag(), c.primTag);
  EXPECT_EQ(v.getTaggedType(), c.taggedType);
  EXPECT_EQ(v.getOptionTagNo(), c.tagNo);
  EXPECT_EQ(v.getTagClass(), c.tagClass);
  // Compared with the bit itself, 20 or 00 in hex, not with 1 or 0.
  EXPECT_EQ(v.isConstructed(), c.constructed);
  EXPECT_EQ(hexOf(v.getValue()), c.contents);
  // Writing comes after the status check above because, unlike reading, it can set the status: a
  // refused value leaves 1 and an empty result.
  const BinStr& der = v.toASN1Object();
  if (std::string(c.reencoded) == "=") {
    EXPECT_EQ(hexOf(der), hexOf(input));
  } else if (std::string(c.reencoded).empty()) {
    EXPECT_EQ(v.getStatus(), 1);
    EXPECT_TRUE(der.isEmpty());
  } else {
    EXPECT_EQ(hexOf(der), c.reencoded);
  }
}

// The columns after the code are type tag, tagging (0 none, 1 implicit, 2 explicit), tag number
// (-1 without a tag), class and constructed bit. In a0 03 02 01 05 the constructed tag is
// explicit, so the type is 2 and the contents 05. In 80 01 05 the type is hidden, so it stays 255
// and cannot be written. Indefinite lengths become definite on the outer level only: the contents
// 30 80 02 01 05 00 00 are 7 octets, so 30 07 goes before them unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnyValueDecoding,
    ::testing::Values(
        DecodeCase{"30 03 02 01 05", 0, 16, 0, -1, 0x00, 0x20, "020105", "=", ""},
        DecodeCase{"a0 03 02 01 05", 0, 2, 2, 0, 0x80, 0x00, "05", "=", ""},
        DecodeCase{"80 01 05", 0, 255, 1, 0, 0x80, 0x00, "05", "", ""},
        DecodeCase{"a0 05 30 03 02 01 05", 0, 16, 2, 0, 0x80, 0x20, "020105", "=", ""},
        // An explicit tag around an implicit one: kept as it stands.
        DecodeCase{"a2 03 81 01 05", 0, 255, 2, 2, 0x80, 0x20, "810105", "=", ""},
        DecodeCase{"a0 05 02 01 05 ff ff", 0, 2, 2, 0, 0x80, 0x00, "05", "a003020105", ""},
        DecodeCase{"bf 1f 03 02 01 05", 0, 2, 2, 31, 0x80, 0x00, "05", "=", ""},
        DecodeCase{"9f 20 01 05", 0, 255, 1, 32, 0x80, 0x00, "05", "", ""},
        DecodeCase{"24 80 04 01 aa 00 00", 0, 4, 0, -1, 0x00, 0x20, "0401aa", "24030401aa", ""},
        DecodeCase{"02 01 05 ff ff", 0, 2, 0, -1, 0x00, 0x00, "05", "020105", ""},
        DecodeCase{"30 80 30 80 02 01 05 00 00 00 00", 0, 16, 0, -1, 0x00, 0x20, "30800201050000", "300730800201050000", ""},
        DecodeCase{"05", 1, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nRemainLen(1),ASN1 Format(Length) Error"},
        DecodeCase{"0d 00", 2, 0, 0, 0, 0, 0, "", "",
                   "ASN1Object::fromASN1Object-checkASN1Member(2),ASN1Object::CheckASN1Member-tag(1),"
                   "Tag(13) is not  ASN1 Member"},
        DecodeCase{"9f 81 80 80 01 01 05", 3, 0, 0, 0, 0, 0, "", "",
                   "ASN1Object::fromASN1Object-GetHighTag(3),ASN1Object::GetHighTag-nTagValue(0),Too Long(>4)"},
        DecodeCase{"02 82 01", 4, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-pRemainLen(4),Wrong length."},
        // Five or more length octets, and lengths of 2^31 and more.
        DecodeCase{"02 85 00 00 00 00 01 05", 4, 0, 0, 0, 0, 0, "", "",
                   "ASN1Object::fromASN1Object-pRemainLen(4),Length error."},
        DecodeCase{"02 84 80 00 00 00 05", 9, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(9),ASN1 Format(Length) Error"},
        DecodeCase{"02 84 ff ff ff ff 05", 9, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(9),ASN1 Format(Length) Error"},
        DecodeCase{"a0 84 ff ff ff ff 02 01 05", 5, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(5),ASN1 Format(Length) Error"},
        DecodeCase{"a0", 1, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nRemainLen(1),ASN1 Format(Length) Error"},
        DecodeCase{"a0 03 02 01", 7, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(7),ASN1 Format(Length) Error"},
        DecodeCase{"a0 02 02 05", 12, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(12),ASN1 Format(Length) Error"},
        DecodeCase{"a0 01 02", 7, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nRemainLen(7),Wrong length."},
        DecodeCase{"a0 02 0e 00", 8, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-checkASN1Member(8),"
                   "ASN1Object::CheckASN1Member-tag(1),Tag(14) is not  ASN1 Member"},
        DecodeCase{"a0 80 02 01 05", 5, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-Value Length(5),"
                   "ASN1Object::findIndefiniteLengEnd-Value Length(5),Error at finding Indefinitive Length End(0x00 0x00)"},
        DecodeCase{"02 05 01 02", 12, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(12),ASN1 Format(Length) Error"},
        DecodeCase{"02 81 05 01", 9, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-nValueLen(9),ASN1 Format(Length) Error"},
        DecodeCase{"30 80 02 01 05", 10, 0, 0, 0, 0, 0, "", "",
                   "ASN1Object::fromASN1Object-Value Length(10),ASN1Object::findIndefiniteLengEnd-Value Length(5),"
                   "Error at finding Indefinitive Length End(0x00 0x00)"},
        DecodeCase{"30 80 0f 00 00 00", 10, 0, 0, 0, 0, 0, "", "",
                   "ASN1Object::fromASN1Object-Value Length(10),ASN1Object::findIndefiniteLengEnd-checkASN1Member(1),"
                   "ASN1Object::CheckASN1Member-tag(1),Tag(15) is not  ASN1 Member"},
        DecodeCase{"30 80 02 85 00 00 00 00 01 05 00 00", 10, 0, 0, 0, 0, 0, "", "", "ASN1Object::fromASN1Object-Value Length(10),"
                   "ASN1Object::findIndefiniteLengEnd-Value Length(5),Error at finding Indefinitive Length End(0x00 0x00)"}));

TEST(AnyValueDecoding, DeepIndefiniteNestingIsRefusedNotRecursedInto) {
  // 100000 nested 30 80 and nothing else: no stack overflow, a clean code.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "\x30\x80";
  ASN1Object v;
  // 10 is the code for an indefinite length whose end is not found, the same as for the short
  // input 30 80 02 01 05 in the table.
  EXPECT_EQ(v.fromASN1Object(BinStr(deep.data(), static_cast<int>(deep.size()))), 10);
  // The trail of 64 levels is cut to the format limit, outermost first.
  EXPECT_EQ(v.getErrorMessage().getLength(), BinStr::kFormatMax - 1);
  EXPECT_EQ(withoutSites(v.getErrorMessage()).find("ASN1Object::fromASN1Object-Value Length(10),"), 0u);

  // 64 levels are followed; 65 are not.
  auto nested = [](int levels) {
    // Builds the openings, one INTEGER 5 and as many end marks, so the input is well formed at any
    // depth and only the limit can refuse it. The strings with zero octets are given a length; as
    // plain literals the end marks would add nothing.
    std::string s;
    for (int i = 0; i < levels; ++i) s += "\x30\x80";
    s += std::string("\x02\x01\x05", 3);
    for (int i = 0; i < levels; ++i) s += std::string("\x00\x00", 2);
    return BinStr(s.data(), static_cast<int>(s.size()));
  };
  // The pair pins the limit from both sides, so moving it by one level either way fails one of the
  // two lines.
  EXPECT_EQ(v.fromASN1Object(nested(64)), 0);
  EXPECT_EQ(v.fromASN1Object(nested(65)), 10);
}

// One value put together with the setters and the octets it has to give. taggedType is 0 for no
// tag, 1 for implicit and 2 for explicit; prim 255 means the type is not known.
struct EncodeCase {
  int prim, taggedType, tagNo, tagClass;
  const char* contents;
  const char* der;  // "" when refused
  int status;
};

// Tag 31 is the first that needs the high form, and 200 = 1 * 128 + 72 gives 81 48. An implicit
// tag on a SEQUENCE keeps the constructed bit, hence a0 and not 80. An unknown type is refused
// with status 1 when untagged or implicit, but an explicit tag can take its contents as they
// stand. Tag number -1 is refused with status 2.
TEST(AnyValueEncoding, TaggingAndLengthForms) {
  const EncodeCase cases[] = {
      {2, 0, -1, 0, "05", "020105", 0},
      {2, 1, 1, 0x80, "05", "810105", 0},
      {2, 2, 1, 0x80, "05", "a103020105", 0},
      {2, 1, 31, 0x80, "05", "9f1f0105", 0},
      {2, 2, 31, 0x80, "05", "bf1f03020105", 0},
      {2, 1, 200, 0x80, "05", "9f81480105", 0},
      {16, 1, 0, 0x80, "020105", "a003020105", 0},
      {16, 1, 31, 0x80, "", "bf1f00", 0},  // constructed in the high-tag form too
      {17, 0, -1, 0, "", "3100", 0},
      {255, 0, -1, 0, "05", "", 1},
      {255, 1, 0, 0x80, "05", "", 1},
      {255, 2, 3, 0x80, "020105", "a303020105", 0},
      {2, 1, -1, 0x80, "05", "", 2},
  };
  for (const EncodeCase& c : cases) {
    ASN1Object v;
    v.setPrimitiveTag(static_cast<uint8_t>(c.prim));
    // With taggedType 0 neither setter is called, so the object keeps its untagged state.
    if (c.taggedType == 1) v.setImplicit(c.tagNo, static_cast<unsigned char>(c.tagClass));
    if (c.taggedType == 2) v.setExplicit(c.tagNo, static_cast<unsigned char>(c.tagClass));
    v.setValue(bin(c.contents));
    // A refused row has an empty der, so this also checks that no octets are given out. The status
    // is read afterwards because this call is what sets it.
    EXPECT_EQ(hexOf(v.toASN1Object()), c.der) << c.prim << "/" << c.tagNo;
    EXPECT_EQ(v.getStatus(), c.status);
    if (c.status != 0) {
      EXPECT_EQ(withoutSites(v.getErrorMessage()).find("ASN1Object::toASN1Object-"), 0u);
    }
  }
}

// The sizes sit around the changes of form: 127 is the last to fit one octet, 128 needs 81 80, 300
// is 012c and needs 82, and 70000 is 011170 and needs 83.
TEST(AnyValueEncoding, LongFormLengths) {
  struct {
    int n;
    const char* head;
  } cases[] = {{127, "047f"}, {128, "048180"}, {200, "0481c8"}, {300, "0482012c"}, {70000, "0483011170"}};
  for (auto& c : cases) {
    ASN1Object v;
    v.setPrimitiveTag(4);
    std::string body(static_cast<size_t>(c.n), '\x5a');
    v.setValue(reinterpret_cast<const unsigned char*>(body.data()), c.n);
    const BinStr& der = v.toASN1Object();
    std::string h = hexOf(der);
    EXPECT_EQ(h.substr(0, std::string(c.head).size()), c.head);
    // Two hex digits make one octet, so head size / 2 is the header length: for 300, "0482012c"
    // gives 4 and the total is 304.
    EXPECT_EQ(der.getLength(), static_cast<int>(std::string(c.head).size() / 2) + c.n);
    ASN1Object back;
    ASSERT_EQ(back.fromASN1Object(der), 0);
    EXPECT_EQ(back.getValue().getLength(), c.n);
  }
}

// What a decoder accepts it writes back so that it reads again as the same
// value; identifiers that cannot be written that way are refused.
TEST(Identifiers, DecodeEncodeDecode) {
  // Picks the class that reads a row. The same octets can be refused by one class and accepted by
  // another, since the SEQUENCE and OID readers add checks of their own.
  enum Kind { Any, Integer, UtcTime, Sequence, Oid };
  // In ff 17 the second octet is tag number 23; being below 31 it has to be in the first octet, so
  // the row is refused even though a UTCTime follows. bf 20 carries tag number 32 in the high form
  // and comes back unchanged.
  struct Case {
    const char* in;
    Kind kind;
    const char* reencoded;  // "=" unchanged, nullptr: refused
    const char* text;       // the refusal's innermost report, without sites
  } cases[] = {
      // A tag number below 31 has one form only.
      {"ff 17 0d 39 39 31 32 33 31 32 33 35 39 35 39 5a", UtcTime, nullptr,
       "ASN1Object::GetHighTag-nTagValue(0),Tag(23) is written in one octet"},
      {"9f 05 01 05", Any, nullptr, "ASN1Object::GetHighTag-nTagValue(0),Tag(5) is written in one octet"},
      {"30 03 ff 05 00", Sequence, nullptr, "ASN1Object::GetHighTag-nTagValue(0),Tag(5) is written in one octet"},
      {"30 05 30 80 9f 05 00 00 00", Sequence, nullptr,
       "ASN1Object::GetHighTag-nTagValue(0),Tag(5) is written in one octet"},
      // The constructed bit decides EXPLICIT in the high-tag form too.
      {"ff 1f 03 02 01 05", Integer, "=", nullptr},
      {"7f 1f 03 02 01 05", Any, "=", nullptr},
      {"bf 20 03 02 01 05", Integer, "=", nullptr},
      {"9f 1f 01 05", Integer, "=", nullptr},
      {"df 20 01 05", Integer, "=", nullptr},
      // A SEQUENCE is constructed: a primitive tag cannot carry one.
      {"44 00", Sequence, nullptr, "ASN1Sequence::fromASN1Object-m_ucTaggedType(2),A primitive tag cannot hold a SEQUENCE"},
      {"80 03 02 01 07", Sequence, nullptr,
       "ASN1Sequence::fromASN1Object-m_ucTaggedType(2),A primitive tag cannot hold a SEQUENCE"},
      {"9f 1f 03 02 01 07", Sequence, nullptr,
       "ASN1Sequence::fromASN1Object-m_ucTaggedType(2),A primitive tag cannot hold a SEQUENCE"},
      {"a0 05 30 03 02 01 07", Sequence, "=", nullptr},
      // An explicit tag holds exactly one value; an identifier has contents.
      {"66 00", Integer, nullptr, "ASN1Object::fromASN1Object-nValueLen(8),No value inside the explicit tag"},
      {"a0 00", Any, nullptr, "ASN1Object::fromASN1Object-nValueLen(8),No value inside the explicit tag"},
      {"06 00", Oid, nullptr, "ASN1ObjectIdentifier::fromASN1Object-m_bsValue(3),ASN1 OID Format Error"},
      {"88 00", Oid, nullptr, "ASN1ObjectIdentifier::fromASN1Object-m_bsValue(3),ASN1 OID Format Error"},
      {"06 03 55 04 03", Oid, "=", nullptr},
  };
  // Returns the base type, so the loop runs the same calls on each class and the overriding
  // fromASN1Object is reached through the pointer.
  auto make = [](Kind k) -> std::unique_ptr<ASN1Object> {
    switch (k) {
      case Integer: return std::make_unique<ASN1Integer>();
      case UtcTime: return std::make_unique<ASN1UTCTime>();
      case Sequence: return std::make_unique<ASN1Sequence>();
      case Oid: return std::make_unique<ASN1ObjectIdentifier>();
      default: return std::make_unique<ASN1Object>();
    }
  };
  for (const Case& c : cases) {
    auto v = make(c.kind);
    const BinStr in = bin(c.in);
    const int rc = v->fromASN1Object(in);
    if (!c.reencoded) {
      EXPECT_NE(rc, 0) << c.in;
      const std::string trail = withoutSites(v->getErrorMessage());
      // The innermost report stands last in the trail, so only the end is compared and the outer
      // callers may differ. min() keeps the start from going below zero: for a trail shorter than
      // the expected text the whole trail is compared and the failure shows it.
      EXPECT_EQ(trail.substr(trail.size() - std::min(trail.size(), std::string(c.text).size())), c.text) << c.in;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.in << " " << withoutSites(v->getErrorMessage());
    const BinStr der = v->toASN1Object();
    // Writing reports a refusal through the status only, so it is checked before the octets are
    // used.
    ASSERT_EQ(v->getStatus(), 0) << c.in;
    EXPECT_EQ(hexOf(der), hexOf(in)) << c.in;
    // A second object of the same class is used so that nothing adopted in the first read can help
    // the second one.
    auto again = make(c.kind);
    ASSERT_EQ(again->fromASN1Object(der), 0) << c.in;
    EXPECT_EQ(again->getTaggedType(), v->getTaggedType()) << c.in;
    EXPECT_EQ(again->getOptionTagNo(), v->getOptionTagNo()) << c.in;
    EXPECT_EQ(hexOf(again->toASN1Object()), hexOf(der)) << c.in;
  }
}

// GetHighTag returns the octets it used, or 0 when it refuses. With withFirst the first octet is
// an identifier and is skipped: 9f 81 00 gives 1 * 128 + 0 = 128 from 3 octets. Without it the
// first octet already holds seven bits of the number: 8f ff ff 7f gives 0f, 7f, 7f, 7f, or
// 1ffffff. Either way five octets are refused, and so is a number whose last octet still has its
// top bit set.
TEST(HighTag, GroupsAndLimits) {
  struct {
    const char* in;
    bool withFirst;
    int read, tagNo;
  } cases[] = {{"9f 1f", true, 2, 31},   {"9f 20", true, 2, 32},   {"9f 81 00", true, 3, 128},
               {"9f ff ff 7f", true, 4, 0x1fffff}, {"9f 81 80 80 01", true, 0, 0}, {"9f 81", true, 0, 0},
               {"8f ff ff 7f", false, 4, 0x1ffffff}, {"8f ff ff ff 7f", false, 0, 0}};
  for (auto& c : cases) {
    ASN1Object v;
    BinStr in = bin(c.in);
    // No row expects -7, so a call that reports success without setting the number fails the
    // comparison.
    int tagNo = -7;
    int n = v.GetHighTag(zd::ByteReader(in), tagNo, c.withFirst);
    EXPECT_EQ(n, c.read) << c.in;
    if (n) {
      EXPECT_EQ(tagNo, c.tagNo) << c.in;
    }
  }
}

TEST(AnyValue, ReusedObjectKeepsTheTagItAdopted) {
  ASN1Object v;
  ASSERT_EQ(v.fromASN1Object(bin("02 01 05")), 0);
  // A new object reads such a value too but cannot write it, as the row 80 01 05 in the decoding
  // table shows. Here the 2 from the read before fills the gap, so the result depends on the order
  // of the two reads.
  ASSERT_EQ(v.fromASN1Object(bin("80 02 aa bb")), 0);  // implicit: tag stays 2
  EXPECT_EQ(v.getPrimitiveTag(), 2);
  EXPECT_EQ(hexOf(v.toASN1Object()), "8002aabb");
  // The error text of a failed call stays after a later success.
  EXPECT_NE(v.fromASN1Object(bin("02")), 0);
  // Success has to be judged by the return code; a filled error text may come from an earlier
  // call.
  EXPECT_EQ(v.fromASN1Object(bin("02 01 05")), 0);
  EXPECT_FALSE(v.getErrorMessage().isEmpty());
}

}  // namespace
