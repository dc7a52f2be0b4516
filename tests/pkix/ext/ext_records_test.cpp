// The content records on hand-built values: which members they find, the
// bits they set, and the code and text of each refusal.
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zdtest;

// Works for any record with fromASN1Object and getErrorMessage. The text only has to occur
// somewhere in the message, and nullptr skips that check where the code is enough. Most callers
// pass a record that has already read a good value, so a refusal is also tested on a used object.
template <class R>
void expectRefusal(R& r, const Bytes& der, int code, const char* text) {
  EXPECT_EQ(code, r.fromASN1Object(bin(der))) << toHex(der);
  if (text) {
    EXPECT_NE(nullptr, std::strstr(r.getErrorMessage().c_str(), text)) << r.getErrorMessage().c_str();
  }
}

// The context tag 80 is the keyIdentifier member of an AuthorityKeyIdentifier.
const Bytes kKeyId = tlv(0x80, Bytes(20, 0xAB));
// A1 is the authorityCertIssuer member, and A4 inside it is a GeneralName holding a directory
// name.
const Bytes kIssuer = tlv(0xA1, tlv(0xA4, nameDer({{P("c", "KR")}, {P("cn", "CA")}})));

TEST(KeyIdentifierRecords, MembersBitsAndRefusals) {
  RAuthorityKeyIdentifier aki;
  ASSERT_EQ(0, aki.fromASN1Object(bin(tlv(0x30, kKeyId))));
  EXPECT_EQ(0x01, aki.getBitMask());
  EXPECT_EQ(toHex(Bytes(20, 0xAB)), hexOf(aki.getKeyIdentifier()));
  EXPECT_TRUE(aki.getAuthorityCertSerialNumberByteString().isEmpty());

  ASSERT_EQ(0, aki.fromASN1Object(bin(tlv(0x30, cat({kKeyId, kIssuer, tlv(0x82, hex("00 80 01"))})))));
  EXPECT_EQ(0x07, aki.getBitMask());
  EXPECT_EQ(1, aki.getAuthorityCertIssuer().getCount());
  // The leading 00 only keeps the INTEGER positive and is not part of the number, so 00 80 01 is
  // returned as 8001.
  EXPECT_EQ("8001", hexOf(aki.getAuthorityCertSerialNumberByteString()));

  // The top bit of FF makes this serial number negative. The record still parses; the refusal
  // comes when the number is asked for, and shows only in the status.
  ASSERT_EQ(0, aki.fromASN1Object(bin(tlv(0x30, cat({kIssuer, tlv(0x82, hex("FF 01"))})))));
  aki.getAuthorityCertSerialNumberByteString();
  EXPECT_EQ(1, aki.getStatus());
  EXPECT_NE(nullptr, std::strstr(aki.getErrorMessage().c_str(), "Serial Number is Negative"));

  ASSERT_EQ(0, aki.fromASN1Object(binHex("30 00")));
  // All members are optional, so an empty SEQUENCE is valid. The zero also shows that the bits of
  // the earlier parse were cleared.
  EXPECT_EQ(0, aki.getBitMask());
  expectRefusal(aki, tlv(0x30, cat({kKeyId, tlv(0x82, hex("01"))})), 4,
                "authorityCertIssuer and authorityCertSerialNumber shall both be present or both be absent");
  expectRefusal(aki, tlv(0x30, cat({kKeyId, kIssuer})), 4, nullptr);
}

TEST(DistributionPointRecords, ChoicesFlagsAndAccessDescriptions) {
  const Bytes uri = tlv(0x86, "http://crl.kr/a.crl");
  // Three layers: A0 is the distributionPoint member, the A0 inside it chooses the full name, and
  // within that is the URI as a GeneralName.
  RDistributionPoint dp(bin(tlv(0x30, tlv(0xA0, tlv(0xA0, uri)))));
  ASSERT_EQ(0, dp.getStatus()) << dp.getErrorMessage().c_str();
  EXPECT_EQ(0x01, dp.getBitMask());
  ASSERT_EQ(RDistributionPointName::kFullName, dp.getDistributionPoint().getBitMask());
  RGeneralName gn;
  ASSERT_EQ(0, gn.fromASN1Object(BinStr(dp.getDistributionPoint().getFullName().get(0))));
  EXPECT_EQ(RGeneralName::kUri, gn.getBitMask());

  // The inner A1 takes the place of the SET tag of the relative name, so the attribute follows
  // directly without a SET of its own.
  RDistributionPoint relative(bin(tlv(0x30, tlv(0xA0, tlv(0xA1, atv(P("cn", "dp")))))));
  ASSERT_EQ(0, relative.getStatus()) << relative.getErrorMessage().c_str();
  EXPECT_EQ(RDistributionPointName::kNameRelativeToCRLIssuer, relative.getDistributionPoint().getBitMask());

  RDistributionPoint issuerOnly(bin(tlv(0x30, tlv(0xA2, tlv(0x82, "x")))));
  EXPECT_EQ(0x04, issuerOnly.getBitMask());
  BinStr bits;
  // Without the reasons member the getter returns 1, and a caller not interested in the unused
  // bits may pass nullptr.
  EXPECT_EQ(1, issuerOnly.getReasons(bits, nullptr));

  RDistributionPoint reasons(bin(tlv(0x30, tlv(0x81, hex("05 60")))));
  // Starts at 9, a value no BIT STRING can have here, so the 5 read back must have been written by
  // the getter. In 05 60 the first octet is the count of unused bits and only 60 is the value.
  unsigned int unused = 9;
  ASSERT_EQ(0, reasons.getReasons(bits, &unused));
  EXPECT_EQ("60", hexOf(bits));
  EXPECT_EQ(5u, unused);

  RDistributionPointName name;
  // The SEQUENCE tag 30 is neither of the two choices, A0 or A1, even though a valid URI is
  // inside.
  expectRefusal(name, tlv(0x30, uri), 5, "Any component dose not chosen.");

  RAccessDescription ad;
  const Bytes ocsp = hex("06 08 2B 06 01 05 05 07 30 01");
  ASSERT_EQ(0, ad.fromASN1Object(bin(tlv(0x30, cat({ocsp, uri})))));
  EXPECT_STREQ("1 3 6 1 5 5 7 48 1", ad.getsetAccessMethod().c_str());
  EXPECT_EQ(RGeneralName::kUri, ad.getAccessLocation().getBitMask());
  expectRefusal(ad, tlv(0x30, cat({hex("02 01 01"), uri})), 5, "First component is not ASN1_TAG_OID.");
  expectRefusal(ad, tlv(0x30, cat({ocsp, uri, uri})), 2, "The number of components is not 2.");
}

TEST(ConstraintRecords, MembersBitsAndRefusals) {
  // Bit 1 stands for a cA member that is present and bit 2 for a path length. A path length
  // without cA is accepted by the record.
  struct Basic {
    const char* der;
    int bits;
    bool ca;
    int pathLen;
  } basics[] = {{"30 00", 0, false, 0},
                {"30 06 01 01 FF 02 01 00", 3, true, 0},
                {"30 03 02 01 03", 2, false, 3},
                // Any non-zero octet is TRUE, as the BOOLEAN reader says.
                {"30 03 01 01 01", 1, true, 0}};
  for (const Basic& b : basics) {
    SCOPED_TRACE(b.der);
    RBasicConstraints bc;
    ASSERT_EQ(0, bc.fromASN1Object(binHex(b.der)));
    EXPECT_EQ(b.bits, bc.getBitMask());
    EXPECT_EQ(b.ca, bc.isCA());
    // A path length of 0 is a real limit, as in the second row, and differs from having none. The
    // value therefore means something only when its bit is set.
    if (b.bits & RBasicConstraints::kPathLen) {
      EXPECT_EQ(b.pathLen, bc.getPathLenConstraint());
    }
  }

  RPolicyConstraints pc;
  ASSERT_EQ(0, pc.fromASN1Object(binHex("30 03 81 01 00")));
  // The member is present with the value 0, which only the bit can tell from an absent one.
  EXPECT_EQ(0x02, pc.getBitMask());
  EXPECT_EQ(0, pc.getInhibitPolicyMapping());

  RNameConstraints nc;
  ASSERT_EQ(0, nc.fromASN1Object(bin(tlv(0x30, tlv(0xA0, cat({tlv(0x30, tlv(0x82, "a.kr")), tlv(0x30, tlv(0x82, "b.kr"))}))))));
  EXPECT_EQ(0x01, nc.getBitMask());
  ASSERT_EQ(2, nc.getPermittedSubtrees().getCount());
  RGeneralSubtree st;
  // The list returns each subtree still encoded, so it has to be read into a record of its own.
  ASSERT_EQ(0, st.fromASN1Object(BinStr(nc.getPermittedSubtrees().get(1))));
  EXPECT_EQ(RGeneralName::kDnsName, st.getBase().getBitMask());
  EXPECT_EQ(0, st.getMinimum());

  const Bytes dir = nameDer({{P("c", "KR")}, {P("o", "Ex")}});
  ASSERT_EQ(0, nc.fromASN1Object(bin(tlv(0x30, tlv(0xA1, tlv(0x30, tlv(0xA4, dir)))))));
  // 0x02 and not 0x03: a new parse replaces the permitted subtrees read before instead of adding
  // to them.
  EXPECT_EQ(0x02, nc.getBitMask());
  ASSERT_EQ(0, st.fromASN1Object(BinStr(nc.getExcludedSubtrees().get(0))));
  // The text form runs from the last part of the name to the first: encoded as c, then o, it reads
  // o=Ex,c=KR.
  EXPECT_STREQ("o=Ex,c=KR", st.getBase().getDNformDirectoryName().c_str());

  ASSERT_EQ(0, st.fromASN1Object(bin(tlv(0x30, cat({tlv(0x82, "a.kr"), hex("81 01 05")})))));
  EXPECT_EQ(0x02, st.getBitMask());
  // The minimum is absent and reads as its default 0, without setting a bit; 81 is the maximum.
  EXPECT_EQ(0, st.getMinimum());
  EXPECT_EQ(5, st.getMaximum());
  expectRefusal(st, hex("30 00"), 2, "At least 1 component is required.");

  RPolicyMappings pm;
  // The list itself parses, as the entries are only examined when fetched. The first has an
  // INTEGER where the issuer policy belongs, the second has no subject policy.
  ASSERT_EQ(0, pm.fromASN1Object(bin(tlv(0x30, cat({tlv(0x30, hex("02 01 01 06 02 2A 03")), tlv(0x30, hex("06 02 2A 03"))})))));
  BinStr issuer, subject;
  EXPECT_EQ(5, pm.getPolicyMapping(0, issuer, subject));
  EXPECT_NE(nullptr, std::strstr(pm.getErrorMessage().c_str(), "issuerDomainPolicy compoenent is not ASN1_TAG_OID."));
  EXPECT_EQ(8, pm.getPolicyMapping(1, issuer, subject));
  // The issuer policy is filled in before the missing subject is noticed, so a failed call can
  // leave one output set. Callers must go by the code. The octet 2A is 42 = 40 * 1 + 2, which
  // gives 1 2, and 03 follows.
  EXPECT_STREQ("1 2 3", issuer.c_str());
  EXPECT_EQ(1, pm.getPolicyMapping(2, issuer, subject));

  RExtKeyUsageSyntax eku(binHex("30 0A 06 08 2B 06 01 05 05 07 03 02"));
  EXPECT_STREQ("1 3 6 1 5 5 7 3 2", eku.get(0).c_str());
  // The getter returns the value itself, so an index past the end shows only in the status.
  eku.get(1);
  EXPECT_EQ(1, eku.getStatus());
}

TEST(PolicyRecords, MembersBitsAndRefusals) {
  const Bytes anyPolicy = hex("06 04 55 1D 20 00");
  RCertificatePolicies policies;
  ASSERT_EQ(0, policies.fromASN1Object(bin(tlv(0x30, tlv(0x30, anyPolicy)))));
  EXPECT_EQ(toHex(tlv(0x30, anyPolicy)), hexOf(policies.getPolicyInformation(0)));
  // Past the end the result is empty, and the status has to be read to tell why.
  EXPECT_TRUE(policies.getPolicyInformation(1).isEmpty());
  EXPECT_EQ(1, policies.getStatus());
  EXPECT_NE(nullptr, std::strstr(policies.getErrorMessage().c_str(), "RCertificatePolicies::getPolicyInformation-m_SEQ(1)"))
      << policies.getErrorMessage().c_str();

  RPolicyInformation info;
  ASSERT_EQ(0, info.fromASN1Object(bin(tlv(0x30, anyPolicy))));
  EXPECT_EQ(0, info.getBitMask());
  EXPECT_EQ(0, info.getPolicyQualifierCount());
  EXPECT_STREQ("2 5 29 32 0", info.getPolicyIdentifier().c_str());
  // A second component that is no SEQUENCE of qualifiers is no member.
  EXPECT_EQ(1, info.fromASN1Object(bin(tlv(0x30, cat({anyPolicy, hex("02 01 01")})))));
  expectRefusal(info, hex("30 00"), 2, "At least 1 component is requried.");

  RPolicyQualifierInfo qi;
  expectRefusal(qi, tlv(0x30, cat({anyPolicy, hex("05 00"), hex("05 00")})), 2, "The number of components is not 2.");
  // With no OBJECT IDENTIFIER in first place the identifier stays empty, and the first component
  // itself is returned as the qualifier, not the NULL after it.
  ASSERT_EQ(0, qi.fromASN1Object(bin(tlv(0x30, cat({tlv(0x16, "cps"), hex("05 00")})))));
  EXPECT_TRUE(qi.getPolicyQualifierId().isEmpty());
  EXPECT_EQ(toHex(tlv(0x16, "cps")), hexOf(qi.getQualifier()));

  RUserNotice notice;
  ASSERT_EQ(0, notice.fromASN1Object(bin(tlv(0x30, tlv(0x0C, "text")))));
  // Only the explicit text is present, which is bit 2; its tag 0C then selects the UTF8String
  // choice.
  EXPECT_EQ(0x02, notice.getBitMask());
  EXPECT_EQ(RDisplayText::kUTF8String, notice.getExplicitText().getBitMask());
  ASSERT_EQ(0, notice.fromASN1Object(binHex("30 00")));
  EXPECT_EQ(0, notice.getBitMask());

  RNoticeReference ref;
  ASSERT_EQ(0, ref.fromASN1Object(bin(tlv(0x30, cat({tlv(0x16, "Org"), tlv(0x30, hex("02 01 01 02 01 02 02 02 01 2C"))})))));
  EXPECT_EQ(3, ref.getNoticeNumberCount());
  int n = 0;
  EXPECT_EQ(0, ref.getNoticeNumber(2, n));
  // The third number is encoded as 01 2C, which is 256 + 44 = 300, so more than one octet is read.
  EXPECT_EQ(300, n);
  EXPECT_EQ(1, ref.getNoticeNumber(3, n));
  expectRefusal(ref, tlv(0x30, cat({tlv(0x16, "Org"), hex("02 01 01")})), 7, "noticeNumbers component is not ASN1_TAG_SEQUENCE.");

  RDisplayText dt;
  // Tag 13 is a PrintableString, which is not among the choices of this type.
  expectRefusal(dt, tlv(0x13, "x"), 2, "Unknown tag is chosen.");
  ASSERT_EQ(0, dt.fromASN1Object(bin(tlv(0x1E, hex("D5 5C")))));
  EXPECT_EQ(RDisplayText::kBMPString, dt.getBitMask());
  // The two octets of the one BMPString character come back as encoded, without conversion to
  // another character set.
  EXPECT_EQ("d55c", hexOf(dt.getBMPString()));
  // Asking for a choice other than the one present sets the status, so the chosen type should be
  // read from the bit mask first.
  dt.getIA5String();
  EXPECT_EQ(1, dt.getStatus());
}

}  // namespace
