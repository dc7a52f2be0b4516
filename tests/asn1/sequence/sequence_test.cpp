/*
 * Feeds hand-written DER and BER to ASN1Sequence and ASN1Set and compares the component table, the
 * re-encoding and the error text with literal expectations. Decoding fills a table of component
 * bytes, universal tag and option tag number; addComponent appends to the same table, and
 * toASN1Object writes it back with a definite length. ASN1Set is used through an ASN1Sequence
 * reference, so both types share the walk over the components. The expected error texts are part
 * of the contract, and a reworded message fails here.
 */
#include "src/ASN1/ASN1Sequence.h"

#include <gtest/gtest.h>

#include "asn1/common/asn1test.h"
#include "src/ASN1/ASN1Integer.h"

using asn1test::bin;
using asn1test::hexOf;
using asn1test::withoutSites;

namespace {

// Universal components carry their tag and, as option number, its negative: INTEGER gives 2 and
// -2, NULL gives 5 and -5. Context-tagged ones carry -2 and their own tag number, so a0 gives 0
// and the two-byte tag 9f 20 gives 32. An indefinite outer length comes back definite (30 80 .. 00
// 00 becomes 30 03 ..), while a nested indefinite component is kept byte for byte.
TEST(ASN1Sequence, IndexesComponentsByTag) {
  struct {
    const char* der;
    int count;
    const char* lastComponent;
    int lastTag, lastOptionTagNo;
    const char* reencoded;
  } cases[] = {
      {"30 00", 0, "", -1, -1, "3000"},
      {"30 06 02 01 05 01 01 ff", 2, "0101ff", 1, -1, "3006020105 0101ff"},
      {"30 05 a0 03 02 01 05", 1, "a003020105", -2, 0, "3005a003020105"},
      {"30 80 02 01 05 00 00", 1, "020105", 2, -2, "3003020105"},
      {"30 04 9f 20 01 05", 1, "9f200105", -2, 32, "30049f200105"},
      {"30 09 30 80 02 01 05 00 00 05 00", 2, "0500", 5, -5, "3009308002010500000500"},
  };
  for (auto& c : cases) {
    ASN1Sequence s;
    ASSERT_EQ(s.fromASN1Object(bin(c.der)), 0) << c.der << withoutSites(s.getErrorMessage());
    ASSERT_EQ(s.getComponentCount(), c.count) << c.der;
    EXPECT_EQ(hexOf(s.toASN1Object()), hexOf(bin(c.reencoded))) << c.der;
    // An empty sequence has no last component, and index -1 would be refused.
    if (c.count == 0) continue;
    EXPECT_EQ(hexOf(s.getComponent(c.count - 1)), c.lastComponent) << c.der;
    EXPECT_EQ(s.getComponentTag(c.count - 1), c.lastTag) << c.der;
    EXPECT_EQ(s.getComponentOptionTagNo(c.count - 1), c.lastOptionTagNo) << c.der;
  }
}

// 80 and 81 lack the constructed bit 0x20. The refusal must come before any component is stored,
// and it holds for empty contents too, as 81 00 shows.
TEST(ASN1Sequence, PrimitiveImplicitTagIsRefused) {
  // Written back it would be constructed, and read as an explicit tag.
  ASN1Sequence s;
  EXPECT_EQ(s.fromASN1Object(bin("80 03 02 01 07")), 2);
  EXPECT_EQ(s.getComponentCount(), 0);
  EXPECT_EQ(withoutSites(s.getErrorMessage()),
            "ASN1Sequence::fromASN1Object-m_ucTaggedType(2),A primitive tag cannot hold a SEQUENCE");
  ASN1Set set;
  EXPECT_EQ(set.fromASN1Object(bin("81 00")), 2);
  EXPECT_EQ(withoutSites(set.getErrorMessage()), "ASN1Set::fromASN1Object-m_ucTaggedType(2),A primitive tag cannot hold a SET");
}

TEST(ASN1Sequence, OutOfRangeAccessAndTheSharedResult) {
  ASN1Sequence s(bin("30 06 02 01 05 01 01 ff"));
  ASSERT_EQ(s.getStatus(), 0);
  // Kept as a reference on purpose: the next getComponent call changes what it shows. Callers that
  // need two components at once must copy the first.
  BinStr& first = s.getComponent(0);
  EXPECT_EQ(hexOf(first), "020105");
  s.getComponent(1);
  EXPECT_EQ(hexOf(first), "0101ff");  // one result member, overwritten
  // 2 is the first index past the end and -1 lies below the range; both must give an empty result
  // and status 2.
  for (int i : {2, -1}) {
    EXPECT_TRUE(s.getComponent(i).isEmpty());
    EXPECT_EQ(s.getStatus(), 2);
    EXPECT_EQ(s.getComponentTag(i), -1);
    EXPECT_EQ(s.getComponentOptionTagNo(i), -1);
  }
  // The text is that of getComponent(-1) from the last round; the two tag lookups that followed it
  // did not replace it.
  EXPECT_EQ(withoutSites(s.getErrorMessage()), "ASN1Sequence::getComponent-index(2),Component No(2) <= index(-1) Error");

  ASN1Sequence empty(bin("30 00"));
  EXPECT_TRUE(empty.getComponent(0).isEmpty());
  EXPECT_EQ(withoutSites(empty.getErrorMessage()),
            "ASN1Sequence::getComponent-index(2),Component No(0) <= index(0) Error");
}

// The return code tells how far decoding came: 1 for a broken header, 2 for the wrong type, 3 for
// a failure while walking the components. The text lists the outermost call first and the cause
// last, each step with its own code in parentheses. In 30 03 02 05 01 the INTEGER claims five
// bytes where one is left, so the walk reports 6 and the decoder 3.
TEST(ASN1Sequence, RefusalsCarryTheTrail) {
  struct {
    const char* der;
    bool set;
    int code;
    const char* text;
  } cases[] = {
      {"05", false, 1,
       "ASN1Sequence::fromASN1Object-ASN1Object::fromASN1Object(1),"
       "ASN1Object::fromASN1Object-nRemainLen(1),ASN1 Format(Length) Error"},
      {"30 00", true, 2, "ASN1Set::fromASN1Object-m_ucPrimitiveTag(2),TagType(16)is not ASN1_TAG_SET"},
      {"31 00", false, 2, "ASN1Sequence::fromASN1Object-m_ucPrimitiveTag(2),TagType(17)is not ASN1_TAG_SEQUENCE"},
      {"30 02 0e 00", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-checkASN1Member(1),"
       "ASN1Object::CheckASN1Member-tag(1),Tag(14) is not  ASN1 Member"},
      {"30 03 02 05 01", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-nValueLen(6),"
       "ASN1 Format(Length) Error"},
      // A component may not reach past the contents, also under an
      // explicit tag.
      {"a0 04 30 02 02 01", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-nValueLen(6),"
       "ASN1 Format(Length) Error"},
      {"30 01 02", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-nValueLen(6),"
       "ASN1 Format(Length) Error"},
      {"30 07 02 85 00 00 00 00 01", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-nValueLen(6),"
       "Length error."},
      {"30 04 30 80 05 00", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-"
       "findIndefiniteLengEnd(5),ASN1Object::findIndefiniteLengEnd-Value Length(5),"
       "Error at finding Indefinitive Length End(0x00 0x00)"},
      {"30 04 a0 80 05 00", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-"
       "findIndefiniteLengEnd(4),ASN1Object::findIndefiniteLengEnd-Value Length(5),"
       "Error at finding Indefinitive Length End(0x00 0x00)"},
      // The walk reports as the sequence's, for a set too.
      {"31 03 0e 01 00", true, 3,
       "ASN1Set::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-checkASN1Member(1),"
       "ASN1Object::CheckASN1Member-tag(1),Tag(14) is not  ASN1 Member"},
      {"30 02 9f 81", false, 3,
       "ASN1Sequence::fromASN1Object-ExtractComponentInfo(3),ASN1Sequence::ExtractComponentInfo-GetHighTag(3),"
       "ASN1Object::GetHighTag-nRemainLen(0),Length error."},
  };
  for (auto& c : cases) {
    ASN1Set set;
    ASN1Sequence seq;
    // The base reference lets one loop serve both types, yet the expected text still starts with
    // ASN1Set for a set.
    ASN1Sequence& s = c.set ? set : seq;
    EXPECT_EQ(s.fromASN1Object(bin(c.der)), c.code) << c.der;
    EXPECT_EQ(withoutSites(s.getErrorMessage()), c.text) << c.der;
  }
  // A constructor cannot return the code, so the refusal is read from getStatus.
  ASN1Sequence fromDer(bin("31 00"));
  EXPECT_EQ(fromDer.getStatus(), 2);
}

// A set is written in the order of appending, not sorted: 7 stays ahead of 5, both in the encoding
// and after reading it back.
TEST(ASN1Sequence, AppendingKeepsOrderAndGrowsTheTable) {
  ASN1Set set;
  ASN1Integer i;
  for (int v : {7, 5}) {
    i.setInteger(v);
    ASSERT_EQ(set.addComponent(i.toASN1Object(), -1), 0);
  }
  EXPECT_EQ(hexOf(set.toASN1Object()), "3106020107020105");
  ASN1Set back;
  ASSERT_EQ(back.fromASN1Object(set.toASN1Object()), 0);
  EXPECT_EQ(hexOf(back.getComponent(0)), "020107");

  ASN1Sequence s;
  EXPECT_EQ(s.getComponentCapacity(), 20);
  // The table starts with 20 entries, so the 21st append forces one growth, to 40. The last value
  // is 20, hex 14.
  for (int k = 0; k < 21; ++k) {
    i.setInteger(k);
    ASSERT_EQ(s.addComponent(i.toASN1Object(), -1), 0);
  }
  EXPECT_EQ(s.getComponentCapacity(), 40);
  EXPECT_EQ(s.getComponentCount(), 21);
  EXPECT_EQ(hexOf(s.getComponent(20)), "020114");
  // Decoding would have stored -2 for an INTEGER; appending keeps the caller's number unchanged.
  EXPECT_EQ(s.getComponentOptionTagNo(20), -1);  // the entry the caller passed
  // Anything may be appended and comes back as it went in.
  s.addComponent(bin("ff"), 3);
  EXPECT_EQ(hexOf(s.getComponent(21)), "ff");
  EXPECT_EQ(s.getComponentOptionTagNo(21), 3);

  // The copy owns its table: clearing the source leaves all 22 components (21 integers and the
  // stray ff) in place.
  ASN1Sequence copy(s);
  s.clear();
  EXPECT_EQ(copy.getComponentCount(), 22);
  EXPECT_EQ(hexOf(copy.getComponent(21)), "ff");
  EXPECT_EQ(hexOf(s.toASN1Object()), "3000");
}

TEST(ASN1Sequence, ManyComponentsInLinearTime) {
  // 200000 components appended and indexed: growth in fixed steps would
  // copy gigabytes.
  ASN1Sequence s;
  BinStr tlv = bin("04 03 aa bb cc");
  for (int k = 0; k < 200000; ++k) ASSERT_EQ(s.addComponent(tlv, -1), 0);
  const BinStr& der = s.toASN1Object();
  // The contents take 1000000 bytes, hex 0f4240, so the length needs 83 and three more bytes: one
  // tag byte, four length bytes, then the contents.
  EXPECT_EQ(der.getLength(), 1 + 4 + 200000 * 5);
  ASN1Sequence back;
  ASSERT_EQ(back.fromASN1Object(der), 0);
  EXPECT_EQ(back.getComponentCount(), 200000);
}

}  // namespace
