/*
 * Runs the record codec on the small record types of test_records.h and checks both directions
 * against exact bytes. A record is filled by setters or by fromASN1Object, which walks its layout
 * table, and toASN1Object writes it back from the same table. The presence mask links the two:
 * decoding and setters mark optional members, and encoding leaves out those not marked or equal to
 * their default. Failure codes and message trails are compared with the numbers and texts in those
 * tables, so a changed row shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "asn1/common/asn1test.h"
#include "src/ASN1/PObject.h"
#include "test_records.h"

using asn1test::bin;
using asn1test::hexOf;
using asn1test::withoutSites;

namespace {

// Has every member of TRecord in layout order, 38 (26 hex) octets of contents. Under the implicit
// tags a1, a2 and a4 the SEQUENCE or SET identifier is gone; under the explicit a3 the inner 30
// stays.
const char* const kFull =
    "30 26 a0 03 02 01 02  02 01 05  01 01 ff  a1 06 02 01 01 04 01 78  a2 03 02 01 07"
    "      a3 05 30 03 02 01 08  a4 02 05 00  0c 01 41";

TList listOf(int v) {
  TList l;
  ASN1Integer i;
  i.setInteger(v);
  l.add(i);
  return l;
}

TEST(RecordCodec, EveryKindOfMemberBothWays) {
  // The members are set in layout order here, but it is the layout that orders the output.
  TRecord r;
  r.setVersion(2);
  r.setSerial(5);
  r.setCritical(true);
  TInner in;
  in.set(1, "x");
  ASSERT_EQ(r.setInner(in), 0);
  ASSERT_EQ(r.setNumbers(listOf(7)), 0);
  ASSERT_EQ(r.setExt(listOf(8)), 0);
  ASN1Set bag;
  // The bag is a SET holding one NULL. Its own 31 is replaced by the implicit a4, giving a4 02 05
  // 00.
  bag.addComponent(bin("05 00"));
  r.setBag(bag);
  // The open member takes a whole TLV, identifier and length included.
  r.setRest(bin("0c 01 41"));
  EXPECT_EQ(hexOf(r.toASN1Object()), hexOf(bin(kFull)));
  EXPECT_EQ(r.getStatus(), 0);

  TRecord back(bin(kFull));
  ASSERT_EQ(back.getStatus(), 0) << withoutSites(back.getErrorMessage());
  // Seven optional members, seven bits. The serial is required and has none.
  EXPECT_EQ(back.getBitMask(), 0x7f);
  EXPECT_EQ(back.getVersion(), 2);
  EXPECT_EQ(back.getSerial(), 5);
  EXPECT_TRUE(back.isCritical());
  EXPECT_EQ(back.getInner().a(), 1);
  // b() gives contents only, 78 for x, while get on a list below gives a whole TLV.
  EXPECT_EQ(hexOf(back.getInner().b()), "78");
  EXPECT_EQ(hexOf(back.getNumbers().get(0)), "020107");
  EXPECT_EQ(hexOf(back.getExt().get(0)), "020108");
  EXPECT_EQ(hexOf(back.getBag().getComponent(0)), "0500");
  EXPECT_EQ(hexOf(back.getRest()), "0c0141");
  EXPECT_EQ(hexOf(back.toASN1Object()), hexOf(bin(kFull)));
}

TEST(RecordCodec, OptionalAndDefaultMembers) {
  // bits is what decoding met, reencoded what is written afterwards, and the two can differ: a0 03
  // 02 01 00 sets kVersion but equals the default, so it is dropped. With the default BOOLEAN gone
  // too, 30 0b shrinks to 30 03.
  struct {
    const char* der;
    uint8_t bits;
    int version;
    bool critical;
    const char* reencoded;
  } cases[] = {
      {"30 03 02 01 05", 0, 0, false, "3003020105"},
      // DEFAULT values written out are read, and left out again.
      {"30 0b a0 03 02 01 00 02 01 05 01 01 00", TRecord::kVersion | TRecord::kCritical, 0, false, "3003020105"},
      {"30 06 02 01 05 01 01 ff", TRecord::kCritical, 0, true, "3006020105 0101ff"},
      // Optional members only at the next unread component: ext found,
      // numbers after it is not; the open type at the end takes it.
      {"30 0f 02 01 05 a3 05 30 03 02 01 08 a2 03 02 01 07", TRecord::kExt | TRecord::kRest, 0, false,
       "300f020105a30530030201 08a203020107"},
      // A context tag no member has is skipped by all of them.
      {"30 08 02 01 05 a5 03 02 01 07", TRecord::kRest, 0, false, "3008020105a503020107"},
  };
  for (auto& c : cases) {
    TRecord r(bin(c.der));
    ASSERT_EQ(r.getStatus(), 0) << c.der << withoutSites(r.getErrorMessage());
    EXPECT_EQ(r.getBitMask(), c.bits) << c.der;
    EXPECT_EQ(r.getVersion(), c.version) << c.der;
    EXPECT_EQ(r.isCritical(), c.critical) << c.der;
    EXPECT_EQ(hexOf(r.toASN1Object()), hexOf(bin(c.reencoded))) << c.der;
  }

  // Decoding again resets the presence bits and the defaults; members
  // absent from the new input keep what they held.
  TRecord r(bin(kFull));
  ASSERT_EQ(r.fromASN1Object(bin("30 03 02 01 09")), 0);
  EXPECT_EQ(r.getBitMask(), 0);
  EXPECT_EQ(r.getVersion(), 0);
  EXPECT_FALSE(r.isCritical());
  // The old inner value is still held, but its bit is clear, so the encoding below has only the
  // serial.
  EXPECT_EQ(r.getInner().a(), 1);
  EXPECT_EQ(hexOf(r.toASN1Object()), "3003020109");

  // An optional member recognised by its universal tag: a NULL is no
  // OCTET STRING, so no member takes it and the record is refused.
  TInner in;
  // Two components pass the count check. The INTEGER goes to the first member, the second is
  // skipped as absent, and component 1 is left over. The text is checked too because 1 is also the
  // code for a record that is no SEQUENCE.
  EXPECT_EQ(in.fromASN1Object(bin("30 05 02 01 01 05 00")), 1);
  EXPECT_NE(std::string(in.getErrorMessage().c_str()).find("Component No(1) is no member of the record."),
            std::string::npos);
}

TEST(RecordCodec, RecordTagging) {
  TInner in;
  // A null second argument leaves the optional member out.
  in.set(1, nullptr);
  // The class 80, the constructed bit 20 and the number 2 make a2. Implicit tagging puts it in
  // place of 30, explicit tagging wraps it around the whole 30 03 02 01 01.
  in.setImplicit(2, 0x80);
  EXPECT_EQ(hexOf(in.toASN1Object()), "a203020101");
  in.setExplicit(2, 0x80);
  EXPECT_EQ(hexOf(in.toASN1Object()), "a2053003020101");

  // The tagging met is kept: the outer identifier comes back.
  TInner tagged;
  ASSERT_EQ(tagged.fromASN1Object(bin("a1 05 30 03 02 01 01")), 0);
  EXPECT_EQ(tagged.getTaggedType(), ASN1Object::kExplicit);
  EXPECT_EQ(hexOf(tagged.toASN1Object()), "a1053003020101");

  TRecord r(bin("30 03 02 01 05"));
  r.setExplicit(7, 0x80);
  EXPECT_EQ(hexOf(r.toASN1Object()), "a7053003020105");
  // The argument true leaves the record's own tagging out of this one encoding.
  EXPECT_EQ(hexOf(r.toASN1Object(true)), "3003020105");

  // A SET record under an explicit tag is written back the same; a
  // primitive implicit tag cannot hold it.  Its tagging is taken only after
  // the count check.
  TPair p;
  ASSERT_EQ(p.fromASN1Object(bin("a5 08 31 06 02 01 07 01 01 ff")), 0);
  EXPECT_EQ(p.n(), 7);
  EXPECT_EQ(hexOf(p.toASN1Object()), "a50831060201070101ff");
  // 85 lacks the constructed bit 20, so it cannot stand for a SET, although the contents are
  // right.
  EXPECT_EQ(p.fromASN1Object(bin("85 06 02 01 07 01 01 ff")), 1);
  // A new object is needed: p already holds the tagging of its first decode, which would hide
  // whether this failed one changed it.
  TPair q;
  EXPECT_EQ(q.fromASN1Object(bin("a5 05 31 03 02 01 07")), 2);
  EXPECT_EQ(q.getTaggedType(), ASN1Object::kUntagged);
}

TEST(RecordCodec, DecodingFailuresNameTheirStep) {
  // A trail reads from the outer record inwards, and the number in its first part is the returned
  // code. In the fourth row a0 holds 02 05, an INTEGER claiming five octets with none there: the
  // TLV parser fails with 12, ASN1Integer with 1, and the version member's row turns that into 4.
  struct {
    const char* der;
    int code;
    const char* text;
  } cases[] = {
      {"05 00", 1,
       "TRecord::fromASN1Object-asnSeq(1),ASN1Sequence::fromASN1Object-m_ucPrimitiveTag(2),"
       "TagType(5)is not ASN1_TAG_SEQUENCE"},
      {"30 00", 2, "TRecord::fromASN1Object-nCount(2),At least 1 components are required."},
      {"30 03 04 01 05", 7, "TRecord::fromASN1Object-asnSeq(7),serial component is not ASN1_TAG_INTEGER."},
      {"30 07 a0 02 02 05 02 01 05", 4,
       "TRecord::fromASN1Object-m_version(4),ASN1Integer::fromASN1Object-ASN1Object::fromASN1Object(1),"
       "ASN1Object::fromASN1Object-nValueLen(12),ASN1 Format(Length) Error"},
      {"30 08 02 01 05 a1 03 04 01 00", 11,
       "TRecord::fromASN1Object-m_inner(11),TInner::fromASN1Object-asnSeq(4),a component is not ASN1_TAG_INTEGER."},
      // A constructed member under a primitive implicit tag.
      {"30 08 02 01 05 81 03 02 01 01", 11,
       "TRecord::fromASN1Object-m_inner(11),TInner::fromASN1Object-asnSeq(1),ASN1Sequence::fromASN1Object-"
       "m_ucTaggedType(2),A primitive tag cannot hold a SEQUENCE"},
      {"30 07 02 01 05 a3 02 31 00", 15,
       "TRecord::fromASN1Object-m_ext(15),TList::fromASN1Object-m_SEQ(1),ASN1Sequence::fromASN1Object-"
       "m_ucPrimitiveTag(2),TagType(17)is not ASN1_TAG_SEQUENCE"},
  };
  for (auto& c : cases) {
    // A fresh record for each row, so that no member or message of the row before can show.
    TRecord r;
    EXPECT_EQ(r.fromASN1Object(bin(c.der)), c.code) << c.der;
    EXPECT_EQ(withoutSites(r.getErrorMessage()), c.text) << c.der;
  }
  // The report names the record's source and the row of the member; a
  // process object above it carries the whole chain, outermost first.
  TRecord r;
  r.fromASN1Object(bin("30 08 02 01 05 a1 03 04 01 00"));
  // rfind with start 0 finds the text only at the very front, so this tests the prefix; the line
  // number after it is left open.
  EXPECT_EQ(std::string(r.getErrorMessage().c_str()).rfind("[test_records.cpp:", 0), 0u);
  struct PUser : PObject {
    // Appends the record's message to its own step, so the process object's part comes first in
    // the trail.
    void fail(RObject& rec) { ZD_REPORT("PUser", "run", "tRecord", 3, rec.getErrorMessage()); }
  } user;
  user.fail(r);
  EXPECT_EQ(withoutSites(user.getErrorMessage()),
            "PUser::run-tRecord(3),TRecord::fromASN1Object-m_inner(11),TInner::fromASN1Object-asnSeq(4),"
            "a component is not ASN1_TAG_INTEGER.");

  // For a SET record 31 is required and 30 gives 1. One component fails the count with 2, before
  // the missing flag is looked for.
  struct {
    const char* der;
    int code;
    const char* text;
  } pairs[] = {
      {"30 06 02 01 07 01 01 ff", 1,
       "TPair::fromASN1Object-asnSeq(1),ASN1Set::fromASN1Object-m_ucPrimitiveTag(2),TagType(16)is not ASN1_TAG_SET"},
      {"31 03 02 01 07", 2, "TPair::fromASN1Object-asnSeq(2),The number of components is not 2."},
      {"31 06 02 01 07 04 01 ff", 8, "TPair::fromASN1Object-asnSeq(8),flag component is not ASN1_TAG_BOOLEAN."},
  };
  for (auto& c : pairs) {
    TPair p;
    EXPECT_EQ(p.fromASN1Object(bin(c.der)), c.code) << c.der;
    EXPECT_EQ(withoutSites(p.getErrorMessage()), c.text) << c.der;
  }
}

TEST(RecordCodec, Choice) {
  // For a choice the mask holds the number of the alternative, not a set of bits: 3 is the third
  // one, not 1 and 2 together. It is 0 after a failed decode. An unknown but complete component
  // gives 5, input that fails earlier gives 1.
  struct {
    const char* der;
    int code;
    uint8_t chosen;
  } cases[] = {{"02 01 05", 0, 1}, {"a0 03 02 01 01", 0, 2}, {"a1 03 04 01 aa", 0, 3},
               {"04 01 aa", 5, 0}, {"a2 00", 1, 0},          {"05", 1, 0}};
  for (auto& c : cases) {
    TChoice ch;
    ASSERT_EQ(ch.fromASN1Object(bin(c.der)), c.code) << c.der;
    EXPECT_EQ(ch.getBitMask(), c.chosen);
    if (c.code == 0) {
      EXPECT_EQ(hexOf(ch.toASN1Object()), hexOf(bin(c.der)));
    }
  }
  TChoice ch;
  ch.fromASN1Object(bin("04 01 aa"));
  EXPECT_EQ(withoutSites(ch.getErrorMessage()), "TChoice::fromASN1Object-asnObj(5),Unknown component is chosen.");
  // With no alternative chosen the encoding is empty and the status is 4, so a caller must look at
  // the status or at the empty result.
  TChoice none;
  EXPECT_TRUE(none.toASN1Object().isEmpty());
  EXPECT_EQ(none.getStatus(), 4);
  EXPECT_EQ(withoutSites(none.getErrorMessage()), "TChoice::toASN1Object-m_ucBitMask(4),Any component is not chosen.");
  // The object whose decode failed can still be used: choose picks the alternative and octets()
  // gives access to its value. 68 69 is hi, wrapped in 04 02 and then in a1 04.
  ch.choose(3);
  ch.octets().setValue("hi");
  EXPECT_EQ(hexOf(ch.toASN1Object()), "a10404026869");
}

TEST(RecordCodec, MemberPresentByCountIsTagChecked) {
  // The count decides whether the flag is there. With three components the second must be a
  // BOOLEAN, so 02 01 00 gives 8; with two the second is taken as the value, so 01 01 ff gives 11.
  // A written-out false is dropped, which takes three octets off: 30 0b becomes 30 08.
  struct {
    const char* der;
    int code;
    bool critical;
    const char* reencoded;  // or the trail of the failure
  } cases[] = {
      {"30 0e 06 03 55 1d 0f 01 01 ff 04 04 03 02 05 a0", 0, true, "300e06035 51d0f0101ff0404030205a0"},
      {"30 0b 06 03 55 1d 0f 04 04 03 02 05 a0", 0, false, "300b0603551d0f0404030205a0"},
      {"30 0b 06 03 55 1d 0f 01 01 00 04 01 00", 0, false, "30080603551d0f040100"},
      {"30 0b 06 03 55 1d 0f 01 01 01 04 01 00", 0, true, "300b0603551d0f010101040100"},  // kept as met
      {"30 05 06 03 55 1d 0f", 2, false,
       "TExt::fromASN1Object-asnSeq.getComponentCount()(2),The number of components is not 2 or 3."},
      {"30 08 06 03 55 1d 0f 01 01 ff", 11,
       false, "TExt::fromASN1Object-asnSeq(11),extnValue component is not ASN1_TAG_OCTETSTRING."},
      {"30 0b 06 03 55 1d 0f 02 01 00 04 01 00", 8, false,
       "TExt::fromASN1Object-asnSeq(8),critical component is not ASN1_TAG_BOOLEAN."},
      {"30 06 02 01 00 04 01 00", 5, false, "TExt::fromASN1Object-m_extnID(5),extnID component is not ASN1_TAG_OID."},
  };
  for (auto& c : cases) {
    TExt e;
    ASSERT_EQ(e.fromASN1Object(bin(c.der)), c.code) << c.der;
    if (c.code != 0) {
      EXPECT_EQ(withoutSites(e.getErrorMessage()), c.reencoded);
      continue;
    }
    EXPECT_EQ(e.isCritical(), c.critical) << c.der;
    // 55 is 85, which is 2 * 40 + 5; 1d and 0f are 29 and 15.
    EXPECT_EQ(std::string(e.getExtensionID().c_str()), "2 5 29 15");
    EXPECT_EQ(hexOf(e.toASN1Object()), hexOf(bin(c.reencoded))) << c.der;
  }
}

TEST(RecordCodec, Lists) {
  // A list that was never filled or decoded still encodes as an empty SEQUENCE.
  TList empty;
  EXPECT_EQ(hexOf(empty.toASN1Object()), "3000");
  ASSERT_EQ(empty.fromASN1Object(bin("30 00")), 0);
  EXPECT_EQ(empty.getCount(), 0);
  EXPECT_TRUE(empty.get(0).isEmpty());
  EXPECT_EQ(empty.getStatus(), 1);
  EXPECT_EQ(withoutSites(empty.getErrorMessage()),
            "TList::get-m_SEQ(1),ASN1Sequence::getComponent-index(2),Component No(0) <= index(0) Error");

  TList l;
  // The same INTEGER is changed and added twice; the list takes its encoding at the time of add,
  // so 7 stays 7.
  ASN1Integer i;
  for (int v : {7, 8}) {
    i.setInteger(v);
    ASSERT_EQ(l.add(i), 0);
  }
  EXPECT_EQ(hexOf(l.toASN1Object()), "3006020107020108");
  EXPECT_EQ(hexOf(l.get(1)), "020108");
  EXPECT_EQ(l.getStatus(), 0);
  // An unchosen choice has no encoding. add returns 1, keeps the count at 2 and passes the cause
  // on in its message.
  TChoice nothing;
  EXPECT_EQ(l.add(nothing), 1);
  EXPECT_EQ(l.getCount(), 2);
  EXPECT_EQ(withoutSites(l.getErrorMessage()),
            "TList::add-data(1),TChoice::toASN1Object-m_ucBitMask(4),Any component is not chosen.");
  l.setImplicit(1, 0x80);
  EXPECT_EQ(hexOf(l.toASN1Object()), "a106020107020108");
}

}  // namespace

namespace {

TEST(RecordCodec, ExplicitAnyWrapper) {
  // The content is kept whole, as met, and written back inside A0.
  struct {
    const char* der;
    int code;
    const char* content;  // or the trail of the failure
  } cases[] = {
      {"30 0a 06 03 2a 03 04 a0 03 04 01 aa", 0, "0401aa"},
      {"30 0c 06 03 2a 03 04 a0 80 04 01 aa 00 00", 0, "0401aa"},  // indefinite wrapper
      {"30 05 06 03 2a 03 04", 0, ""},
      {"30 0a 06 03 2a 03 04 a1 03 04 01 aa", 7, "TWrapped::fromASN1Object-asnSeq(7),content option number is not 0."},
      {"30 0d 06 03 2a 03 04 a0 06 04 01 aa 04 01 bb", 8,
       "TWrapped::fromASN1Object-asnSeqContent(8),asnSeqContent does not have 1 component."},
      {"30 07 06 03 2a 03 04 a0 00", 8, "TWrapped::fromASN1Object-asnSeqContent(8),asnSeqContent does not have 1 component."},
      {"30 0a 06 03 2a 03 04 a0 03 04 05 aa", 6, nullptr},
  };
  for (auto& c : cases) {
    TWrapped w;
    const BinStr in = bin(c.der);
    const BinStr before(in);
    ASSERT_EQ(w.fromASN1Object(in), c.code) << c.der;
    EXPECT_EQ(in, before) << "the caller's bytes stay as they were";
    if (c.code != 0) {
      if (c.content) {
        EXPECT_EQ(withoutSites(w.getErrorMessage()), c.content) << c.der;
      }
      continue;
    }
    EXPECT_EQ(hexOf(w.getContent()), c.content) << c.der;
    // The presence bit follows the wrapper; without one the content is empty and the bit clear.
    EXPECT_EQ(w.getBitMask(), c.content[0] ? 1 : 0);
  }
  TWrapped w;
  // The wrapper comes back with a definite length: a0 80 and its two closing zero octets become a0
  // 03, and the record's 0c becomes 0a.
  ASSERT_EQ(w.fromASN1Object(bin("30 0c 06 03 2a 03 04 a0 80 04 01 aa 00 00")), 0);
  EXPECT_EQ(hexOf(w.toASN1Object()), "300a06032a0304a0030401aa");
  TWrapped big;
  ASSERT_EQ(big.fromASN1Object(bin("30 05 06 03 2a 03 04")), 0);
  // Long lengths have to grow at two levels. The content is 3 + 200 = 203 octets, cb; with a0 81
  // cb before it that is 206, and with the five octets of the OID 211, d3.
  std::string h = "0481c8";
  for (int i = 0; i < 200; ++i) h += "5a";
  big.setContent(bin(h));
  EXPECT_EQ(hexOf(big.toASN1Object()).substr(0, 28), "3081d306032a0304a081cb0481c8");
}

TEST(RecordCodec, RecordSettersCopyThroughDerAndFailWithoutChange) {
  TWrapped w;
  // Decoding a record with the OID alone supplies the required first member before the setter
  // under test runs.
  ASSERT_EQ(w.fromASN1Object(bin("30 05 06 03 2a 03 04")), 0);
  TInner in;
  in.set(3, "q");
  ASSERT_EQ(w.setInner(in), 0);
  // Setting the member marks it present with its own mask value, 2, and that is what brings a1 06
  // into the encoding.
  EXPECT_EQ(w.getBitMask(), 2);
  EXPECT_EQ(hexOf(w.toASN1Object()), "300d06032a0304a106020103040171");

  // A source that does not encode: "data" with the record's code, nothing
  // changed.
  TInner broken;
  broken.set(4, "z");
  TWrapped v;
  ASSERT_EQ(v.fromASN1Object(bin("30 05 06 03 2a 03 04")), 0);
  // Gives the member a good value first, so that the failing call has something to keep.
  ASSERT_EQ(v.setInner(in), 0);
  // A source tagged [5] EXPLICIT reads back as TInner, but one tagged
  // [5] IMPLICIT does not (A5 reads as an explicit tag around 02 01 04):
  // the member keeps what it held and the bit stays.
  broken.setImplicit(5, 0x80);
  // 6 is the setter's own code; the layout gives this member 9 and 10 for decoding.
  EXPECT_EQ(v.setInner(broken), 6);
  EXPECT_EQ(std::string(withoutSites(v.getErrorMessage())).rfind("TWrapped::setInner-m_inner(6),TInner::fromASN1Object", 0),
            0u);
  EXPECT_EQ(v.getInner().a(), 3);
  EXPECT_EQ(hexOf(v.toASN1Object()), "300d06032a0304a106020103040171");
}

TEST(RecordCodec, OidAndVersionSetters) {
  TWrapped w;
  // No decode is needed before this: the OID is the one required member, and it alone makes a
  // complete record.
  ASSERT_EQ(w.setType("1 2 840 113549 1 7 1"), 0);
  EXPECT_EQ(hexOf(w.toASN1Object()), "300b06092a864886f70d010701");
  // One arc is no OID. The setter returns 1 with the OID class's message behind its own, and the
  // old type is still encoded below.
  EXPECT_EQ(w.setType("1"), 1);
  EXPECT_EQ(std::string(withoutSites(w.getErrorMessage())).rfind("TWrapped::setType-m_type(1),ASN1ObjectIdentifier", 0), 0u);
  EXPECT_EQ(hexOf(w.toASN1Object()), "300b06092a864886f70d010701");
  ASSERT_EQ(w.setVersion(4), 0);
  // Both sides of the range are tried, 4 being accepted just above. 256 has a zero low octet, so a
  // check made after cutting the value to eight bits would let it through.
  for (int bad : {-1, 5, 256}) {
    EXPECT_EQ(w.setVersion(bad), 1);
    EXPECT_EQ(withoutSites(w.getErrorMessage()), "TWrapped::setVersion-version(1),Data version is incorrect.");
  }
  EXPECT_EQ(w.getVersion(), 4);
}

TEST(RecordCodec, EmptyListsAndElementsInOrder) {
  TSetList set;
  EXPECT_EQ(hexOf(set.toASN1Object()), "3100");
  EXPECT_EQ(set.getCount(), 0);
  EXPECT_TRUE(set.get(0).isEmpty());
  EXPECT_EQ(set.getStatus(), 1);
  TList seq;
  EXPECT_EQ(hexOf(seq.toASN1Object()), "3000");

  // SET OF elements stay in the order of addition, not DER order.
  for (const char* e : {"04 01 ff", "02 01 01", "01 01 00"}) ASSERT_EQ(set.add(bin(e)), 0);
  // An empty string is no TLV; it is refused with 1 and does not count as an element.
  EXPECT_EQ(set.add(BinStr()), 1);
  EXPECT_EQ(set.getCount(), 3);
  EXPECT_EQ(hexOf(set.toASN1Object()), "31090401ff020101010100");
  EXPECT_EQ(hexOf(set.get(1)), "020101");
  TSetList back;
  // Reading keeps the order as well: 04 01 ff is first although its tag is the highest of the
  // three.
  ASSERT_EQ(back.fromASN1Object(set.toASN1Object()), 0);
  EXPECT_EQ(hexOf(back.get(0)), "0401ff");

  // A list read under [2] EXPLICIT is written with it again.
  TList tagged;
  ASSERT_EQ(tagged.fromASN1Object(bin("a2 05 30 03 02 01 07")), 0);
  EXPECT_EQ(hexOf(tagged.toASN1Object()), "a2053003020107");

  TWrapped w;
  ASSERT_EQ(w.fromASN1Object(bin("30 05 06 03 2a 03 04")), 0);
  // numbers() gives access to the member itself, so the addition shows in getNumber. The list has
  // no row in the layout of TWrapped and takes no part in its encoding.
  w.numbers().addComponent(bin("02 01 09"));
  EXPECT_EQ(hexOf(w.getNumber(0)), "020109");
  EXPECT_TRUE(w.getNumber(1).isEmpty());
  EXPECT_EQ(w.getStatus(), 1);
  EXPECT_EQ(withoutSites(w.getErrorMessage()),
            "TWrapped::getNumber-m_numbers(1),ASN1Sequence::getComponent-index(2),Component No(1) <= index(1) Error");
}

TEST(RecordCodec, RecordUnderExplicitContextTagReencodesWithIt) {
  TInner tagged;
  ASSERT_EQ(tagged.fromASN1Object(bin("a2 05 30 03 02 01 01")), 0);
  EXPECT_EQ(hexOf(tagged.toASN1Object()), "a2053003020101");
  // No field tags a record in the application or private class, nor
  // primitively.
  for (const char* der : {"62 05 30 03 02 01 01", "e2 05 30 03 02 01 01", "82 03 02 01 01"}) {
    TInner in;
    EXPECT_EQ(in.fromASN1Object(bin(der)), 1) << der;
  }
  // Bytes after the outer TLV are ignored.
  TInner in;
  // The outer length 03 ends the record after five octets, so the two ff are never parsed.
  ASSERT_EQ(in.fromASN1Object(bin("30 03 02 01 01 ff ff")), 0);
  EXPECT_EQ(hexOf(in.toASN1Object()), "3003020101");
  // Empty input: code 1 with the object model's length failure inside.
  EXPECT_EQ(in.fromASN1Object(BinStr()), 1);
}

}  // namespace
