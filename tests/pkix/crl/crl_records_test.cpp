// The CRL records on hand-made DER: the length reader, the walk over the
// revoked list (counting, lookups in every serial form, malformed lists),
// the TBSCertList's optional fields and re-encoding, and the
// IssuingDistributionPoint's flags.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/ASN1Pkix/crl/RIssuingDistributionPoint.h"
#include "src/ASN1Pkix/crl/TCertificateList.h"

using namespace zdtest;

namespace {

// The AlgorithmIdentifier of sha256WithRSAEncryption with NULL parameters. It serves inside the
// TBS and outside it.
const Bytes kAlg = hex("30 0d 06 09 2a 86 48 86 f7 0d 01 01 0b 05 00");
// A Name with the single attribute CN=Test.
const Bytes kName = hex("30 0f 31 0d 30 0b 06 03 55 04 03 0c 04 54 65 73 74");
// The usual thisUpdate and nextUpdate, one month apart. Their difference also tells two entries
// with the same serial from each other.
const Bytes kUtc = tlv(0x17, bytes("250101000000Z"));
const Bytes kUtc2 = tlv(0x17, bytes("250201000000Z"));
// 2050 is the first year that UTCTime cannot express, hence tag 18.
const Bytes kGen2050 = tlv(0x18, bytes("20500101000000Z"));
// crlExtensions [0] { cRLNumber 5 }
const Bytes kExts = hex("a0 0e 30 0c 30 0a 06 03 55 1d 14 04 03 02 01 05");

// A revokedCertificates entry without extensions. The hex is the contents of the INTEGER as it
// stands, so a caller who wants a positive serial above 7f has to write the leading 00.
Bytes entry(const std::string& serialHex, const Bytes& date = kUtc) {
  return tlv(0x30, cat({tlv(0x02, hex(serialHex)), date}));
}

// Wraps the parts in a SEQUENCE with a correct outer length and does not look into them, so a
// broken part stays broken in its place.
Bytes seq(const std::vector<Bytes>& parts) {
  Bytes c;
  for (const Bytes& p : parts) c.insert(c.end(), p.begin(), p.end());
  return tlv(0x30, c);
}

// A version 2 TBS around the given revoked list (raw, need not be sound).
Bytes tbsWithList(const Bytes& list) { return seq({hex("02 01 01"), kAlg, kName, kUtc, kUtc2, list}); }

// The code starts at -1, so a call that did not set it cannot pass for a 0.
struct Lookup {
  int code = -1;
  bool revoked = false;
  std::string entry;
};

// With contentsOctets false the serial is read as an unsigned magnitude, with true as the exact
// contents of the INTEGER. The entry found comes back as hex, and as an empty string when there is
// none.
Lookup lookup(TTBSCertList& t, const std::string& serialHex, bool contentsOctets = false) {
  Lookup r;
  BinStr e;
  r.code = t.isRevoked(binHex(serialHex), &r.revoked, &e, contentsOctets);
  r.entry = hexOf(e);
  return r;
}

}  // namespace

TEST(CrlLength, EveryFirstOctetOfTheTable) {
  // Short form up to 7f, then one to four length octets. 80, the indefinite form, and 85 and above
  // are refused, and so is input that ends before its length octets do. The octets column counts
  // the first octet too: 82 01 00 gives 3 octets and the length 256.
  struct Case {
    const char* in;
    int rc, octets;
    uint64_t length;
  } cases[] = {
      {"00", 0, 1, 0},           {"7f", 0, 1, 127},          {"81 80", 0, 2, 128},
      {"82 01 00", 0, 3, 256},   {"83 01 00 00", 0, 4, 65536}, {"84 7f ff ff ff", 0, 5, 0x7fffffff},
      {"80", 1, 0, 0},           {"85 01 01 01 01 01", 1, 0, 0}, {"ff", 1, 0, 0},
      {"82 01", 1, 0, 0},        {"", 1, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes in = hex(c.in);
    int octets = 0;
    uint64_t length = 0;
    EXPECT_EQ(TTBSCertList::getAsnLength(zd::ByteReader(in.data(), in.size()), &octets, &length), c.rc) << c.in;
    // The two outputs are only promised on success.
    if (c.rc == 0) {
      EXPECT_EQ(octets, c.octets) << c.in;
      EXPECT_EQ(length, c.length) << c.in;
    }
  }
}

TEST(CrlRevokedList, LookupsInEverySerialForm) {
  // A 127-octet entry (length octet 7f) among short ones, a serial with its
  // sign octet, two serials one a prefix of the other, and a serial listed
  // twice with different dates.
  Bytes long127 = tlv(0x30, cat({tlv(0x02, Bytes(110, 0x11)), hex("17 0d"), bytes("250101000000Z")}));
  // The serial takes 2 + 110 octets and the date 2 + 13, together 127. That is the largest length
  // the short form holds, and this line makes sure the sample really sits on that edge.
  ASSERT_EQ(long127[1], 0x7f);
  Bytes list = seq({entry("00 8f 12"), entry("01 02 03"), long127, entry("42", kUtc), entry("42", kUtc2),
                    entry("ff 7f")});
  TTBSCertList t;
  // Decoding the TBS keeps the list without judging its entries; the count and the lookups walk it
  // afterwards.
  ASSERT_EQ(t.fromASN1Object(bin(tbsWithList(list))), 0) << t.getErrorMessage().c_str();
  EXPECT_EQ(t.getBitMask(), TTBSCertList::kVersion | TTBSCertList::kNextUpdate | TTBSCertList::kRevokedCertificates);
  int count = -1;
  ASSERT_EQ(t.getRevokedCertificateCount(count), 0);
  // The two entries for serial 42 count as two.
  EXPECT_EQ(count, 6);

  // A search key includes tag and length: 01 02 is looked for as 02 02 01 02, which is no prefix
  // of the listed 02 03 01 02 03. A magnitude gets a sign octet when its high bit is set, so 8f 12
  // is looked for as 02 03 00 8f 12. "long" stands for the 110-octet serial.
  struct Case {
    const char* serial;
    bool contents;
    bool revoked;
    Bytes entry;
  } cases[] = {
      {"00 8f 12", false, true, entry("00 8f 12")},  // contents octets
      {"8f 12", false, true, entry("00 8f 12")},     // magnitude, sign octet dropped
      {"8f 12", true, false, {}},                    // as contents: a negative serial, not listed
      {"01 02", false, false, {}},                   // the length octet is part of the key
      {"01 02 03 04", false, false, {}},
      {"01 02 03", false, true, entry("01 02 03")},
      {"long", false, true, long127},
      {"42", false, true, entry("42", kUtc)},        // the first of two entries
      {"ff 7f", true, true, entry("ff 7f")},         // a negative serial by its contents
      {"ff 7f", false, false, {}},                   // read as a magnitude it is 00 ff 7f
      {"43", false, false, {}},
      {"", false, false, {}},
  };
  for (const Case& c : cases) {
    std::string serial = c.serial;
    if (serial == "long") serial = toHex(Bytes(110, 0x11));
    Lookup r = lookup(t, serial, c.contents);
    EXPECT_EQ(r.code, 0) << serial;
    EXPECT_EQ(r.revoked, c.revoked) << serial << " contents=" << c.contents;
    // The whole entry is compared, date included, which is what proves that the first of the two
    // entries for 42 was returned.
    EXPECT_EQ(r.entry, c.revoked ? toHex(c.entry) : "") << serial;
  }
}

TEST(CrlRevokedList, KeysOfMoreThan127OctetsUseTheLongLengthForm) {
  // 200 octets need a length written as 81 c8. The octet 21 has its high bit clear, so no sign
  // octet is added and the length stays 200.
  Bytes big(200, 0x21);
  Bytes e = tlv(0x30, cat({tlv(0x02, big), kUtc}));
  // Checks the sample: without the long form the test would prove nothing new.
  ASSERT_EQ(tlv(0x02, big)[1], 0x81);
  TTBSCertList t;
  ASSERT_EQ(t.fromASN1Object(bin(tbsWithList(seq({entry("01"), e})))), 0);
  EXPECT_TRUE(lookup(t, toHex(big)).revoked);
  // The same octets, one fewer. Only the length in the key, 81 c7 against 81 c8, and the missing
  // last octet tell them apart.
  EXPECT_FALSE(lookup(t, toHex(Bytes(199, 0x21))).revoked);
}

TEST(CrlRevokedList, AbsentAndEmptyListsHoldNothing) {
  // The first TBS has no list at all, the second a list with no entries. Both are answered with
  // success and nothing found, not with an error.
  for (const Bytes& der : {seq({kAlg, kName, kUtc}), tbsWithList(hex("30 00"))}) {
    TTBSCertList t;
    ASSERT_EQ(t.fromASN1Object(bin(der)), 0);
    int count = -1;
    EXPECT_EQ(t.getRevokedCertificateCount(count), 0);
    EXPECT_EQ(count, 0);
    Lookup r = lookup(t, "01");
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.revoked);
  }
}

TEST(CrlRevokedList, MalformedListsAreErrorsOfCountAndLookupAlike) {
  // 2 is for the header of the list itself, 4 for an entry's tag, 5 for an entry's length octets,
  // and 3 for a length that runs past the list. For 30 7f 02 01 01 the length reads well as 127,
  // but only 3 octets are left. The ff ff ff ff row is also read as a valid length and then
  // refused as too long.
  struct Case {
    const char* what;
    Bytes list;
    int code;
    const char* text;
  } cases[] = {
      {"indefinite list length", cat({hex("30 80"), entry("01"), hex("00 00")}), 2, "Fail getAsnLength()."},
      {"entry not a SEQUENCE", seq({entry("01"), hex("31 03 02 01 02")}), 4, "The tag is not SEQUENCE(0x30)."},
      {"entry length of 5 octets", seq({entry("01"), hex("30 85 00 00 00 00 01")}), 5, "Fail getAsnLength()."},
      {"entry indefinite", seq({entry("01"), hex("30 80 00 00")}), 5, "Fail getAsnLength()."},
      {"entry runs past the list", seq({entry("01"), hex("30 7f 02 01 01")}), 3, "Length error."},
      {"entry length octets past the list", seq({entry("01"), hex("30 82 01")}), 5, "Fail getAsnLength()."},
      {"huge entry length", seq({entry("01"), hex("30 84 ff ff ff ff 02 01 01")}), 3, "Length error."},
  };
  for (const Case& c : cases) {
    TTBSCertList t;
    // Decoding still succeeds. The fault shows only when the list is walked.
    ASSERT_EQ(t.fromASN1Object(bin(tbsWithList(c.list))), 0) << c.what << ": " << t.getErrorMessage().c_str();
    ASSERT_TRUE(t.getBitMask() & TTBSCertList::kRevokedCertificates) << c.what;
    int count = -1;
    EXPECT_EQ(t.getRevokedCertificateCount(count), c.code) << c.what;
    // On an error the caller's count is left as it was, not set to the entries counted so far.
    EXPECT_EQ(count, -1) << c.what;
    EXPECT_NE(std::string(t.getErrorMessage().c_str()).find(c.text), std::string::npos) << t.getErrorMessage().c_str();
    // A second object, so the lookup has to find the fault by itself and cannot lean on the failed
    // count.
    TTBSCertList u;
    ASSERT_EQ(u.fromASN1Object(bin(tbsWithList(c.list))), 0);
    // Also for a serial that is listed before the fault: the list as a
    // whole is unsound.
    bool revoked = true;
    // Serial 01 is the first entry in all of these lists. The null entry pointer says that the
    // caller does not want the entry back.
    EXPECT_EQ(u.isRevoked(binHex("01"), &revoked, nullptr), c.code) << c.what;
    EXPECT_FALSE(revoked) << c.what;
  }
}

TEST(CrlTbs, OptionalFieldsByPositionAndTag) {
  // After thisUpdate the tag decides what a component is: a time is nextUpdate, a SEQUENCE the
  // revoked list, and a0 the extensions. A version is recognised by its INTEGER in front. The bits
  // tell which optional fields were there; without a version the number is 0.
  struct Case {
    const char* what;
    Bytes der;
    uint8_t bits;
    int version;
  } cases[] = {
      {"three components", seq({kAlg, kName, kUtc}), 0, 0},
      {"version and three", seq({hex("02 01 01"), kAlg, kName, kUtc}), TTBSCertList::kVersion, 1},
      {"no nextUpdate, list and extensions",
       seq({hex("02 01 01"), kAlg, kName, kUtc, seq({entry("05")}), kExts}),
       TTBSCertList::kVersion | TTBSCertList::kRevokedCertificates | TTBSCertList::kCrlExtensions, 1},
      {"nextUpdate 2050 and extensions", seq({hex("02 01 01"), kAlg, kName, kUtc, kGen2050, kExts}),
       TTBSCertList::kVersion | TTBSCertList::kNextUpdate | TTBSCertList::kCrlExtensions, 1},
      {"version 1 with list", seq({kAlg, kName, kUtc, kUtc2, seq({entry("05"), entry("06")})}),
       TTBSCertList::kNextUpdate | TTBSCertList::kRevokedCertificates, 0},
      {"unknown component left unread", seq({kAlg, kName, kUtc, hex("05 00"), kExts}), 0, 0},
  };
  for (const Case& c : cases) {
    TTBSCertList t;
    ASSERT_EQ(t.fromASN1Object(bin(c.der)), 0) << c.what << ": " << t.getErrorMessage().c_str();
    EXPECT_EQ(t.getBitMask(), c.bits) << c.what;
    EXPECT_EQ(t.getVersion(), c.version) << c.what;
    if (c.bits & TTBSCertList::kNextUpdate) {
      // Only the fourth row has the 2050 date, 2524608000. The others with a nextUpdate use kUtc2,
      // which is 1738368000 or 2025-02-01.
      EXPECT_EQ(t.getNextUpdate().getTime(), c.der == cases[3].der ? 2524608000 : 1738368000) << c.what;
    }
    EXPECT_EQ(t.getThisUpdate().getTime(), 1735689600) << c.what;
    // The NULL in that row ends the reading, and the extensions behind it are not taken either, so
    // the original octets cannot be expected back. The other rows must re-encode octet for octet.
    if (std::string(c.what) != "unknown component left unread") {
      EXPECT_EQ(hexOf(t.toASN1Object()), toHex(c.der)) << c.what;
    }
    if (c.bits & TTBSCertList::kCrlExtensions) {
      EXPECT_EQ(t.getCrlExtensions().getCount(), 1) << c.what;
    }
  }
}

TEST(CrlTbs, RefusedShapes) {
  // Each row breaks one component, in the order they are read, and has its own code. An empty text
  // is found in any string, so those rows check the code and the method name only. In the last row
  // the a0 tag is right, but it holds an INTEGER where a SEQUENCE belongs.
  struct Case {
    Bytes der;
    int code;
    const char* text;
  } cases[] = {
      {Bytes(), 1, ""},
      {seq({kAlg, kName}), 2, "At least 3 components are required."},
      {seq({hex("02 01 01"), kUtc, kName, kUtc}), 7, "signature component is not ASN1_TAG_SEQUENCE."},
      {seq({kAlg, kUtc, kUtc}), 10, "issuer component is not ASN1_TAG_SEQUENCE."},
      {seq({kAlg, kName, kName}), 13, "thisUpdate component is not ASN1_TAG_UTCTIME or ASN1_TAG_GENERALIZEDTIME."},
      {seq({kAlg, kName, tlv(0x17, bytes("2501"))}), 12, ""},
      {seq({kAlg, kName, kUtc, kUtc2, hex("a0 03 02 01 01")}), 19, ""},
  };
  for (const Case& c : cases) {
    TTBSCertList t;
    EXPECT_EQ(t.fromASN1Object(bin(c.der)), c.code) << toHex(c.der);
    EXPECT_NE(std::string(t.getErrorMessage().c_str()).find(c.text), std::string::npos) << t.getErrorMessage().c_str();
    // Each failure has to name the method it came from, whatever else the trail says.
    EXPECT_NE(std::string(t.getErrorMessage().c_str()).find("TTBSCertList::fromASN1Object"), std::string::npos);
  }
}

TEST(CrlCertificateList, ShapeCodesAndSignatureBits) {
  // The smallest TBS that is accepted: algorithm, issuer and thisUpdate.
  Bytes tbs = seq({kAlg, kName, kUtc});
  // The first contents octet, 00, is the number of unused bits. It is not part of the signature,
  // so de ad 01 is expected back.
  Bytes sig = hex("03 04 00 de ad 01");
  TCertificateList ok;
  ASSERT_EQ(ok.fromASN1Object(bin(seq({tbs, kAlg, sig}))), 0) << ok.getErrorMessage().c_str();
  EXPECT_EQ(hexOf(ok.getSignature()), "dead01");
  EXPECT_EQ(ok.getStatus(), 0);
  EXPECT_EQ(hexOf(ok.getTBSCertList().toASN1Object()), toHex(tbs));
  // OIDs are held as text with spaces between the arcs, not dots.
  EXPECT_EQ(hexOf(ok.getSignatureAlgorithm().getAlgorithm()), hexOf(BinStr("1 2 840 113549 1 1 11")));

  // The number of components is checked first, then the types from left to right with 5, 8 and 11.
  // The last row has the right outer shape but a TBS that fails by itself: the code is 4, and the
  // text is the one from the TBS decoder.
  struct Case {
    Bytes der;
    int code;
    const char* text;
  } cases[] = {
      {hex("30"), 1, ""},
      {seq({tbs, kAlg}), 2, "The number of components is not 3."},
      {seq({tbs, kAlg, sig, sig}), 2, "The number of components is not 3."},
      {seq({sig, kAlg, sig}), 5, "tbsCertList component is not ASN1_TAG_SEQUENCE"},
      {seq({tbs, sig, sig}), 8, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE"},
      {seq({tbs, kAlg, kAlg}), 11, "signature component is not ASN1_TAG_BITSTRING"},
      {seq({seq({kAlg}), kAlg, sig}), 4, "At least 3 components are required."},
  };
  for (const Case& c : cases) {
    TCertificateList l;
    EXPECT_EQ(l.fromASN1Object(bin(c.der)), c.code) << toHex(c.der);
    EXPECT_NE(std::string(l.getErrorMessage().c_str()).find(c.text), std::string::npos) << l.getErrorMessage().c_str();
  }
}

TEST(CrlIssuingDistributionPoint, FlagsAndDefaults) {
  // The bit mask tells that a field is there, and the getters tell whether it asserts TRUE. They
  // differ in the row with the value 01, where the bit is set and the getter gives false. Tags 81,
  // 82, 84 and 85 are the four flags, and 83 is the BIT STRING of reasons.
  struct Case {
    const char* der;
    uint8_t bits;
    bool user, ca, indirect, attr;
  } cases[] = {
      {"30 00", 0, false, false, false, false},
      {"30 03 84 01 ff", RIssuingDistributionPoint::kIndirectCRL, false, false, true, false},
      {"30 03 81 01 ff", RIssuingDistributionPoint::kOnlyContainsUserCerts, true, false, false, false},
      {"30 06 82 01 ff 85 01 ff",
       RIssuingDistributionPoint::kOnlyContainsCACerts | RIssuingDistributionPoint::kOnlyContainsAttributeCerts,
       false, true, false, true},
      // A BER TRUE (01) is there but does not assert the scope.
      {"30 03 81 01 01", RIssuingDistributionPoint::kOnlyContainsUserCerts, false, false, false, false},
      {"30 04 83 02 07 80", RIssuingDistributionPoint::kOnlySomeReasons, false, false, false, false},
  };
  // Out of order ([4] before [1]), the [1] is taken by no member.
  RIssuingDistributionPoint outOfOrder;
  // The fields are expected in ascending tag order, so a component left over makes the whole
  // extension an error and is not skipped.
  EXPECT_EQ(outOfOrder.fromASN1Object(binHex("30 06 84 01 ff 81 01 ff")), 1);
  for (const Case& c : cases) {
    RIssuingDistributionPoint idp;
    ASSERT_EQ(idp.fromASN1Object(binHex(c.der)), 0) << c.der << idp.getErrorMessage().c_str();
    EXPECT_EQ(idp.getBitMask(), c.bits) << c.der;
    EXPECT_EQ(idp.getOnlyContainsUserCerts(), c.user) << c.der;
    EXPECT_EQ(idp.getOnlyContainsCACerts(), c.ca) << c.der;
    EXPECT_EQ(idp.getIndirectCRL(), c.indirect) << c.der;
    EXPECT_EQ(idp.getOnlyContainsAttributeCerts(), c.attr) << c.der;
  }
}

TEST(CrlIssuingDistributionPoint, DistributionPointNames) {
  // [0] { [0] fullName { URI "http://a/b.crl" } }
  RIssuingDistributionPoint full;
  // The lengths nest as 14, 12, 10 and 0e, the last being the 14 characters of the URI.
  ASSERT_EQ(full.fromASN1Object(binHex("30 14 a0 12 a0 10 86 0e 68 74 74 70 3a 2f 2f 61 2f 62 2e 63 72 6c")), 0)
      << full.getErrorMessage().c_str();
  EXPECT_EQ(full.getBitMask(), RIssuingDistributionPoint::kDistributionPoint);
  EXPECT_EQ(full.getDistributionPoint().getBitMask(), RDistributionPointName::kFullName);
  ASSERT_EQ(full.getDistributionPoint().getFullName().getCount(), 1);
  // [0] { [1] nameRelativeToCRLIssuer { cn=X } }, then indirectCRL
  RIssuingDistributionPoint rel;
  // The implicit tag a1 takes the place of the SET, so the attribute's SEQUENCE follows it
  // directly. The distribution point takes 14 octets and the flag 3, which makes the outer length
  // 17, or 11 in hex.
  ASSERT_EQ(rel.fromASN1Object(binHex("30 11 a0 0c a1 0a 30 08 06 03 55 04 03 0c 01 58 84 01 ff")), 0)
      << rel.getErrorMessage().c_str();
  EXPECT_EQ(rel.getBitMask(), RIssuingDistributionPoint::kDistributionPoint | RIssuingDistributionPoint::kIndirectCRL);
  EXPECT_EQ(rel.getDistributionPoint().getBitMask(), RDistributionPointName::kNameRelativeToCRLIssuer);
  // [0] with a choice that is neither
  RIssuingDistributionPoint bad;
  EXPECT_EQ(bad.fromASN1Object(binHex("30 06 a0 04 a2 02 05 00")), 4);
  // The same object is used again after its failure, and the new code replaces the old one. Here
  // the outer tag is a SET.
  EXPECT_EQ(bad.fromASN1Object(binHex("31 00")), 1);
}

// thisUpdate and nextUpdate across the years a 32-bit time cannot hold and
// both sides of the UTCTime/GeneralizedTime boundary: read as 64-bit
// seconds and written back in the type they came in.
TEST(CrlTbs, TimesBefore1970AfterY2038AndAfter2049) {
  // UTCTime years from 50 count as 19xx and those below as 20xx, so 60 is 1960 and gives a
  // negative time, and 49 is 2049. 2147483648 is one more than a signed 32-bit time can hold, and
  // 4294967296 one more than an unsigned one.
  struct Case {
    Bytes thisUpdate, nextUpdate;
    int64_t tThis, tNext;
  } cases[] = {
      {tlv(0x17, bytes("600101000000Z")), tlv(0x17, bytes("380119031408Z")), -315619200, 2147483648LL},
      {tlv(0x17, bytes("491231235959Z")), tlv(0x18, bytes("20500101000000Z")), 2524607999LL, 2524608000LL},
      {tlv(0x18, bytes("20380119031408Z")), tlv(0x18, bytes("21060207062816Z")), 2147483648LL, 4294967296LL},
  };
  for (const Case& c : cases) {
    const Bytes der = seq({hex("02 01 01"), kAlg, kName, c.thisUpdate, c.nextUpdate, seq({entry("01")})});
    TTBSCertList t;
    ASSERT_EQ(t.fromASN1Object(bin(der)), 0) << t.getErrorMessage().c_str();
    EXPECT_EQ(t.getThisUpdate().getTime(), c.tThis);
    EXPECT_EQ(t.getNextUpdate().getTime(), c.tNext);
    // The last row writes 2038 as a GeneralizedTime although UTCTime could hold it. It has to come
    // back with tag 18, so the type must be remembered and not derived from the year.
    EXPECT_EQ(hexOf(t.toASN1Object()), toHex(der));
  }
}
