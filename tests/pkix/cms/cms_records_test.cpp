// The CMS, ESS and extended-certificate records on hand-made input: one
// table of failures per record family (code, variable word, text), and the
// forms each record reads and writes back.
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RExtendedCertificate.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/ess/RSigningCertificate.h"
#include "tests/common/binstr.h"
#include "tests/common/testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::cat;
using zdtest::hex;
using zdtest::hexOf;
using zdtest::tlv;

// The encoded form of "1 2 840 113549 1 7 1", used both as a content type and as a simple
// attribute value.
const Bytes kOidData = hex("06 09 2A 86 48 86 F7 0D 01 07 01");
// The time-stamp content type, which stands for content that is not an OCTET STRING in the
// SignedData tests.
const Bytes kOidTst = hex("06 0B 2A 86 48 86 F7 0D 01 09 10 01 04");
const Bytes kInt1 = hex("02 01 01");
const Bytes kSha256 = hex("30 0B 06 09 60 86 48 01 65 03 04 02 01");
// This algorithm has an explicit NULL parameter while kSha256 has none, so the round trips cover
// both ways of writing an AlgorithmIdentifier.
const Bytes kRsa = hex("30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00");
const Bytes kName = hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74");
// Built from kName, so it must stay below it: constants in one source file are initialised in the
// order they are written. The serial number is 5.
const Bytes kIsn = tlv(0x30, cat({kName, hex("02 01 05")}));
// The signature of the sample signer infos, and also a component of the wrong type wherever an
// INTEGER or a SEQUENCE is due.
const Bytes kSig = hex("04 03 AA BB CC");
// Besides being an empty SET, it serves in the failure tables as a component with the wrong tag.
const Bytes kEmptySet = hex("31 00");
// A content-type attribute with one value. It is well formed, so the records that hold it can be
// written back octet for octet.
const Bytes kAttr = tlv(0x30, cat({hex("06 09 2A 86 48 86 F7 0D 01 09 03"), tlv(0x31, kOidData)}));
// The type alone with no content, as in a detached signature.
const Bytes kEncap = tlv(0x30, kOidData);

Bytes seq(std::initializer_list<Bytes> parts) { return tlv(0x30, cat(parts)); }

// Reads the fixture file at each call, not during static initialisation. Tests that need it
// several times keep the result.
Bytes certificate() { return zdtest::readFile(zdtest::vectorsDir() + "/pkix/certs/rsa_v3.der"); }

// Decodes der as the named record; its code and error text.
std::pair<int, std::string> decode(const std::string& record, const Bytes& der) {
  // Maps a class name to a function that decodes with a fresh record, so no state passes from one
  // row to the next. The macro makes the key from the class name itself, so the two cannot differ.
  static const std::map<std::string, std::function<std::pair<int, std::string>(const BinStr&)>> records = {
#define ZD_RECORD(R) {#R, [](const BinStr& in) { R r; int rc = r.fromASN1Object(in); return std::make_pair(rc, std::string(r.getErrorMessage().c_str())); }}
      ZD_RECORD(RContentInfo), ZD_RECORD(REncapsulatedContentInfo), ZD_RECORD(RAttribute), ZD_RECORD(RAttributes),
      ZD_RECORD(RSignerInfo), ZD_RECORD(RSignerIdentifier), ZD_RECORD(RIssuerAndSerialNumber),
      ZD_RECORD(RSignedData), ZD_RECORD(RCertificateChoices), ZD_RECORD(RSignerInfos), ZD_RECORD(RESSCertID),
      ZD_RECORD(RSigningCertificate), ZD_RECORD(RIssuerSerial), ZD_RECORD(RExtendedCertificate),
      ZD_RECORD(RExtendedCertificateInfo),
#undef ZD_RECORD
  };
  // An unknown name makes at() throw, so a misspelt row cannot pass unnoticed. A new record must
  // be added to the table above first.
  return records.at(record)(bin(der));
}

// One row of a failure table: the input, and the three parts of the report it must produce.
struct Failure {
  // Both the key for decode() and the class name expected in the error text.
  const char* record;
  Bytes in;
  int code;
  // The word after the method name in the report, which together with the code identifies the step
  // that failed.
  const char* var;
  const char* text;  // the site's own message; nullptr where the text is a member's
};

// The first report of the trail names the record, the method, the word and
// the code; a site's fixed message follows it.
void expectFailures(const std::vector<Failure>& rows) {
  for (const Failure& f : rows) {
    // The input is part of the trace because many rows share a record name.
    SCOPED_TRACE(std::string(f.record) + " " + zdtest::toHex(f.in));
    auto [code, err] = decode(f.record, f.in);
    EXPECT_EQ(f.code, code) << err;
    // For code 2 on RContentInfo with the word asnSeq this gives
    // "]RContentInfo::fromASN1Object-asnSeq(2)". The leading bracket closes the prefix with which
    // every report starts.
    std::string head = std::string("]") + f.record + "::fromASN1Object-" + f.var + "(" + std::to_string(f.code) + ")";
    // The bracketed prefix must be the very first character, so nothing comes before the trail.
    EXPECT_EQ(0u, err.find('[')) << err;
    EXPECT_NE(std::string::npos, err.find(head)) << err;
    // A null text means that the message comes from a member record, so only the head is checked.
    if (f.text) {
      EXPECT_NE(std::string::npos, err.find(head + "," + f.text)) << err;
    }
  }
}

// In each row the components before the faulty one are valid, so the decoder gets as far as the
// step under test. Code 10 for RContentInfo covers both content with no context tag and content
// under the wrong number, while a [0] holding two values gives 8.
TEST(CmsRecordFailures, ContentInfoAndAttributes) {
  expectFailures({
      {"RContentInfo", {}, 1, "asnSeq", nullptr},
      {"RContentInfo", hex("30 00"), 2, "asnSeq", "At least 1 component is required."},
      {"RContentInfo", seq({hex("04 00")}), 5, "m_contentType", "contentType component is not ASN1_TAG_OID."},
      {"RContentInfo", seq({kOidData, hex("04 01 00")}), 10, "asnSeq", "content option number is not 0."},
      {"RContentInfo", seq({kOidData, tlv(0xA1, hex("04 00"))}), 10, "asnSeq", "content option number is not 0."},
      {"RContentInfo", seq({kOidData, hex("80 02 01 02")}), 7, "asnSeqContent", nullptr},
      {"RContentInfo", seq({kOidData, tlv(0xA0, hex("04 00 04 00"))}), 8, "asnSeqContent",
       "asnSeqContent does not have 1 component."},
      {"REncapsulatedContentInfo", hex("30 00"), 2, "nCount", "At least 1 component is required."},
      {"REncapsulatedContentInfo", seq({hex("04 00")}), 5, "asnSeq", "eContentType component is not ASN1_TAG_OID."},
      {"REncapsulatedContentInfo", seq({kOidData, hex("04 00")}), 8, "asnSeq", "eContent option number is not 0."},
      {"REncapsulatedContentInfo", seq({kOidData, tlv(0xA0, kInt1)}), 7, "m_eContent", nullptr},
      {"RAttribute", seq({kOidData}), 2, "asnSeq", "The number of components is not 2."},
      {"RAttribute", seq({hex("04 00"), kEmptySet}), 5, "asnSeq", "First component is not ASN1_TAG_OID."},
      {"RAttribute", seq({kOidData, hex("30 00")}), 7, "m_attrValues", nullptr},
      {"RAttributes", hex("30 00"), 1, "m_SET", nullptr},
  });
}

// The components are checked by position, and the optional signed attributes move the later ones
// by one. When a [0] is present at index 3, a wrong signature algorithm at index 4 still gives 15,
// the same code as at index 3 without it.
TEST(CmsRecordFailures, SignerInfos) {
  const Bytes sid = kIsn;
  expectFailures({
      {"RSignerInfo", hex("02 01 01"), 1, "asnSeq", nullptr},
      {"RSignerInfo", seq({kInt1, sid, kSha256, kRsa}), 2, "asnSeq", "At least 5 components are required."},
      {"RSignerInfo", seq({kSig, sid, kSha256, kRsa, kSig}), 5, "asnSeq", "version component is not ASN1_TAG_INTEGER."},
      {"RSignerInfo", seq({kInt1, hex("04 00"), kSha256, kRsa, kSig}), 7, "m_sid", nullptr},
      {"RSignerInfo", seq({kInt1, sid, kEmptySet, kRsa, kSig}), 10, "asnSeq",
       "digestAlgorithm component is not ASN1_TAG_SEQUENCE."},
      {"RSignerInfo", seq({kInt1, sid, kSha256, kEmptySet, kSig}), 15, "asnSeq",
       "signatureAlgorithm component is not ASN1_TAG_SEQUENCE."},
      {"RSignerInfo", seq({kInt1, sid, kSha256, kRsa, hex("03 01 00")}), 18, "asnSeq",
       "signature component is not ASN1_TAG_OCTETSTRING."},
      // Signed attributes take index 3: the signature algorithm is then at 4.
      {"RSignerInfo", seq({kInt1, sid, kSha256, tlv(0xA0, kAttr), kSig, kSig}), 15, "asnSeq", nullptr},
      {"RSignerInfo", seq({kInt1, sid, kSha256, kRsa, kSig, tlv(0xA1, hex("04 00 01"))}), 20, "m_unsignedAttrs",
       nullptr},
      {"RSignerIdentifier", {}, 1, "asnObj", nullptr},
      {"RSignerIdentifier", hex("04 02 01 02"), 4, "asnObj", "Unknown component is chosen."},
      {"RSignerIdentifier", hex("81 01 00"), 4, "asnObj", "Unknown component is chosen."},
      {"RSignerIdentifier", seq({hex("04 00"), kInt1}), 2, "m_issuerAndSerialNumber", nullptr},
      {"RSignerIdentifier", tlv(0xA0, kInt1), 3, "m_subjectKeyIdentifier", nullptr},
      {"RIssuerAndSerialNumber", hex("30 00"), 4, "asnSeq",
       "issuer component is not ASN1_TAG_SEQUENCE or ASN1_TAG_NULLTAG."},
      {"RIssuerAndSerialNumber", seq({kInt1, kInt1}), 4, "asnSeq",
       "issuer component is not ASN1_TAG_SEQUENCE or ASN1_TAG_NULLTAG."},
      {"RIssuerAndSerialNumber", seq({kName}), 7, "asnSeq", "serialNumber component is not ASN1_TAG_INTEGER."},
      {"RIssuerAndSerialNumber", seq({hex("05 00"), hex("04 01 00")}), 7, "asnSeq",
       "serialNumber component is not ASN1_TAG_INTEGER."},
  });
}

// The optional certificates and CRLs stand in front of the signerInfos, so the last component is
// at index 3, 4 or 5. A SEQUENCE in its place must give code 18 in all three layouts.
TEST(CmsRecordFailures, SignedData) {
  // The valid set of digest algorithms, shared by the rows that test later components.
  const Bytes algs = tlv(0x31, kSha256);
  expectFailures({
      {"RSignedData", hex("31 00"), 1, "asnSeq", nullptr},
      {"RSignedData", seq({kInt1, algs, kEncap}), 2, "nCount", "At least 4 components are required."},
      {"RSignedData", seq({kSig, algs, kEncap, kEmptySet}), 5, "asnSeq", "version component is not ASN1_TAG_INTEGER."},
      {"RSignedData", seq({kInt1, kSha256, kEncap, kEmptySet}), 8, "asnSeq", nullptr},
      {"RSignedData", seq({kInt1, algs, kEmptySet, kEmptySet}), 11, "asnSeq",
       "encapContentInfo(or contentInfo) component is not ASN1_TAG_SEQUENCE."},
      // Neither an EncapsulatedContentInfo nor a ContentInfo.
      {"RSignedData", seq({kInt1, algs, seq({hex("04 00")}), kEmptySet}), 10, "m_contentInfo", nullptr},
      {"RSignedData", seq({kInt1, algs, kEncap, hex("30 00")}), 18, "asnSeq",
       "signerInfos component is not ASN1_TAG_SET."},
      {"RSignedData", seq({kInt1, algs, kEncap, tlv(0xA0, hex("04 00")), hex("30 00")}), 18, "asnSeq", nullptr},
      {"RSignedData", seq({kInt1, algs, kEncap, tlv(0xA0, hex("04 00")), tlv(0xA1, hex("04 00")), hex("30 00")}), 18,
       "asnSeq", nullptr},
      {"RCertificateChoices", {}, 1, "asnObj", nullptr},
      {"RCertificateChoices", tlv(0xA2, hex("30 00")), 2, "asnObj", "Unknown component type."},
      {"RCertificateChoices", tlv(0xA3, hex("30 00")), 2, "asnObj", "Unknown component type."},
      {"RCertificateChoices", tlv(0x80, hex("30 00")), 2, "asnObj", "A primitive tag cannot hold a SEQUENCE"},
      {"RSignerInfos", hex("30 00"), 1, "m_SET", nullptr},
  });
}

// For each record there are rows for a wrong number of components, for wrong tags and, where a
// member is a record itself, for a member with the right tag but contents that do not decode.
TEST(CmsRecordFailures, EssAndExtendedCertificates) {
  const Bytes cert = certificate();
  // A valid ExtendedCertificateInfo, so that the rows for the signature algorithm and the
  // signature fail at those components and not at the first one.
  const Bytes info = seq({kInt1, cert, kEmptySet});
  expectFailures({
      {"RESSCertID", hex("30 00"), 2, "nCount", "At least 1 component is required."},
      {"RESSCertID", seq({kInt1}), 5, "asnSeq", "certHash component is not ASN1_TAG_OCTETSTRING."},
      {"RESSCertID", seq({kSig, seq({kInt1})}), 7, "m_issuerSerial", nullptr},
      {"RSigningCertificate", hex("30 00"), 2, "asnSeq", "At least 1 components are required."},
      {"RSigningCertificate", seq({kSig}), 5, "asnSeq", "certs component is not ASN1_TAG_SEQUENCE."},
      {"RIssuerSerial", seq({hex("30 00"), kInt1, hex("03 01 00")}), 2, "asnSeq", "The number of components is not 2."},
      {"RIssuerSerial", seq({kInt1, kInt1}), 5, "asnSeq", "issuer is not ASN1_TAG_SEQUENCE."},
      {"RIssuerSerial", seq({hex("30 00"), hex("04 00")}), 8, "asnSeq", "serialNumber is not ASN1_TAG_INTEGER."},
      {"RExtendedCertificate", seq({hex("30 00"), hex("30 00")}), 2, "asnSeq", "The number of components is not 3."},
      {"RExtendedCertificate", seq({kInt1, hex("30 00"), hex("03 01 00")}), 5, "asnSeq",
       "extendedCertificateInfo component is not ASN1_TAG_SEQUENCE."},
      {"RExtendedCertificate", seq({info, kEmptySet, hex("03 01 00")}), 8, "asnSeq",
       "signatureAlgorithm component is not ASN1_TAG_SEQUENCE."},
      {"RExtendedCertificate", seq({info, kRsa, hex("04 00")}), 11, "asnSeq",
       "signature component is not ASN1_TAG_BITSTRING."},
      {"RExtendedCertificate", seq({hex("30 00"), hex("30 00"), hex("03 01 00")}), 4, "m_extendedCertificateInfo",
       nullptr},
      {"RExtendedCertificateInfo", seq({kInt1}), 2, "asnSeq", "The number of components is not 3."},
      {"RExtendedCertificateInfo", seq({kSig, cert, kEmptySet}), 5, "asnSeq",
       "version component is not ASN1_TAG_INTEGER."},
      {"RExtendedCertificateInfo", seq({kInt1, kEmptySet, kEmptySet}), 8, "asnSeq",
       "certificate component is not ASN1_TAG_SEQUENCE."},
      {"RExtendedCertificateInfo", seq({kInt1, hex("30 00"), kEmptySet}), 7, "m_certificate", nullptr},
      {"RExtendedCertificateInfo", seq({kInt1, cert, hex("30 00")}), 11, "asnSeq",
       "attributes component is not ASN1_TAG_SET."},
  });
}

// Encoders and setters that fail: the code in the status, an empty result,
// and (setters) the record as it was.
TEST(CmsRecordFailures, EncodersAndSetters) {
  // A new identifier has neither alternative chosen. Encoding it gives an empty result and not an
  // exception, so callers must look at getStatus(). It is used again below as the bad argument for
  // setSid.
  RSignerIdentifier none;
  EXPECT_TRUE(none.toASN1Object().isEmpty());
  EXPECT_EQ(3, none.getStatus());
  EXPECT_NE(std::string::npos,
            std::string(none.getErrorMessage().c_str()).find("-m_ucBitMask(3),Any component is not chosen."));

  RCertificateChoices nothing;
  EXPECT_TRUE(nothing.toASN1Object().isEmpty());
  EXPECT_EQ(1, nothing.getStatus());
  EXPECT_NE(std::string::npos,
            std::string(nothing.getErrorMessage().c_str()).find("-m_ucBitMask(1),Any certificate does not setting."));
  RCertificateSet set;
  // The set refuses a choice that cannot be encoded, and its count stays 0.
  EXPECT_EQ(1, set.addCertificateChoices(nothing));
  EXPECT_NE(std::string::npos, std::string(set.getErrorMessage().c_str()).find("addCertificateChoices-data(1)"));
  EXPECT_EQ(0, set.getCount());

  // The setters take neither 5 nor a negative version, although decoding accepts version 5, as the
  // layout tests below show.
  for (int bad : {5, -1}) {
    RSignedData sd;
    RSignerInfo si;
    EXPECT_EQ(1, sd.setVersion(bad));
    EXPECT_EQ(1, si.setVersion(bad));
    EXPECT_NE(std::string::npos, std::string(sd.getErrorMessage().c_str()).find("setVersion-version(1),Data version is incorrect."));
    EXPECT_NE(std::string::npos, std::string(si.getErrorMessage().c_str()).find("setVersion-version(1),Data version is incorrect."));
  }

  // A signer info given an identifier with nothing chosen keeps the one it had.
  RSignerIdentifier ski;
  // Gives the signer info a valid identifier first, so that the refused call has something to
  // leave untouched.
  ASSERT_EQ(0, ski.setSubjectKeyIdentifier(bin(hex("01 02"))));
  RSignerInfo si;
  ASSERT_EQ(0, si.setSid(ski));
  EXPECT_EQ(1, si.setSid(none));
  EXPECT_EQ(RSignerIdentifier::kSubjectKeyIdentifier, si.getSid().getBitMask());
  // The key identifier is written under the implicit [0] tag: 80, length 02, then the two octets.
  EXPECT_EQ("80020102", hexOf(si.getSid().toASN1Object()));
  RSignedData sd;
  RSignerInfos infos;
  EXPECT_EQ(1, infos.addSignerInfo(RSignerInfo()));  // its sid has nothing chosen
  EXPECT_EQ(0, infos.getCount());

  RAttribute attr;
  // An empty value has no encoding that could go into the SET, so it is refused and nothing is
  // added.
  EXPECT_EQ(1, attr.addAttrValue(BinStr()));
  EXPECT_EQ(0, attr.getAttrValueCount());
  RAttributes attrs;
  EXPECT_EQ(1, attrs.add(BinStr()));
  EXPECT_EQ(0, attrs.getCount());
  // Checks two things in one line: get(0) on an empty list must return an empty value and set the
  // status to 1. The condition is evaluated before getStatus(), so the status is that of this
  // call; a value that is not empty gives 0 and fails.
  EXPECT_EQ(1, attrs.get(0).isEmpty() ? attrs.getStatus() : 0);

  RContentInfo ci;
  ASSERT_EQ(0, ci.setContentType("1 2 840 113549 1 7 1"));
  // Empty content counts as an error here, reported only on encoding. REncapsulatedContentInfo
  // differs: there an empty value is written as an empty OCTET STRING, see ContentInfoForms.
  ci.setContent(BinStr());
  EXPECT_TRUE(ci.toASN1Object().isEmpty());
  EXPECT_EQ(2, ci.getStatus());
  // An object identifier needs at least two arcs, so a single one is refused.
  EXPECT_EQ(1, ci.setContentType("1"));

  // The INTEGER 02 01 80 has its sign bit set, so it is negative. The plain getter reports this as
  // an error, while the form with true returns the octets as they stand.
  RIssuerAndSerialNumber negative(bin(seq({hex("05 00"), hex("02 01 80")})));
  ASSERT_EQ(0, negative.getStatus());
  // Called only for the status it leaves behind.
  negative.getSerialNumber();
  EXPECT_EQ(1, negative.getStatus());
  EXPECT_EQ("80", hexOf(negative.getSerialNumber(true)));
  // A getter that succeeds clears the status of the earlier failure, so the status always has to
  // be read right after the call it belongs to.
  EXPECT_EQ(0, negative.getStatus());
}

TEST(CmsRecords, ContentInfoForms) {
  // Type alone: no content, written back alone.
  RContentInfo ci;
  ASSERT_EQ(0, ci.fromASN1Object(bin(seq({kOidData}))));
  // The bit mask is 0 when the optional content is absent.
  EXPECT_EQ(0, ci.getBitMask());
  EXPECT_TRUE(ci.getContent().isEmpty());
  EXPECT_EQ(zdtest::toHex(seq({kOidData})), hexOf(ci.toASN1Object()));

  // Content with an indefinite length inside the wrapper is kept as sent;
  // the wrapper and the outer SEQUENCE are written with definite lengths.
  const Bytes inner = hex("24 80 04 02 41 42 00 00");
  // The four zero octets at the end close the [0] wrapper and then the outer SEQUENCE, which both
  // have indefinite lengths.
  Bytes ber = cat({hex("30 80"), kOidData, hex("A0 80"), inner, hex("00 00 00 00")});
  ASSERT_EQ(0, ci.fromASN1Object(bin(ber))) << ci.getErrorMessage().c_str();
  EXPECT_EQ(zdtest::toHex(inner), hexOf(ci.getContent()));
  // Only the two outer layers are rewritten. The inner value still has its indefinite length,
  // because the content is kept as opaque bytes.
  EXPECT_EQ(zdtest::toHex(seq({kOidData, tlv(0xA0, inner)})), hexOf(ci.toASN1Object()));

  // An explicitly tagged record keeps its wrapper; read by itself it is one
  // input, and octets after it are refused.
  Bytes tagged = tlv(0xA2, seq({kOidData, tlv(0xA0, hex("04 01 58"))}));
  ASSERT_EQ(0, ci.fromASN1Object(bin(tagged)));
  EXPECT_EQ(zdtest::toHex(tagged), hexOf(ci.toASN1Object()));
  // Two octets too many at the end are an error, and the message says how many there were.
  EXPECT_NE(0, ci.fromASN1Object(bin(cat({tagged, hex("FF FF")}))));
  EXPECT_NE(std::string(ci.getErrorMessage().c_str()).find("2 octets follow the value."), std::string::npos)
      << ci.getErrorMessage().c_str();

  REncapsulatedContentInfo encap;
  ASSERT_EQ(0, encap.setContentType(BinStr("1 2 840 113549 1 7 1")));
  encap.setContent(BinStr());
  // Content that is set but empty differs from content that is absent: the wrapper A0 02 holds an
  // OCTET STRING of length 0, and the bit mask is 1.
  EXPECT_EQ(zdtest::toHex(seq({kOidData, hex("A0 02 04 00")})), hexOf(encap.toASN1Object()));
  EXPECT_EQ(1, encap.getBitMask());

  // Segments are joined and written back as one primitive OCTET STRING.
  Bytes segmented = seq({kOidData, tlv(0xA0, hex("24 80 04 01 41 04 02 42 43 00 00"))});
  ASSERT_EQ(0, encap.fromASN1Object(bin(segmented))) << encap.getErrorMessage().c_str();
  EXPECT_EQ("414243", hexOf(encap.getContent()));
  EXPECT_EQ(zdtest::toHex(seq({kOidData, hex("A0 05 04 03 41 42 43")})), hexOf(encap.toASN1Object()));
  // The same object is used again for input with no content, which must clear both the earlier
  // octets and the bit.
  ASSERT_EQ(0, encap.fromASN1Object(bin(seq({kOidData}))));
  EXPECT_EQ(0, encap.getBitMask());
  EXPECT_TRUE(encap.getContent().isEmpty());
}

// A SET OF keeps the order of addition: a builder that wants DER order
// sorts before it adds.
TEST(CmsRecords, AttributesKeepTheirOrder) {
  RAttribute attr;
  ASSERT_EQ(0, attr.setAttrType("1 2 840 113549 1 9 3"));
  // The larger value is added first. DER sorting would turn the two round, so the expected bytes
  // below show that the record does not sort.
  ASSERT_EQ(0, attr.addAttrValue(bin(hex("06 01 02"))));
  ASSERT_EQ(0, attr.addAttrValue(bin(hex("06 01 01"))));
  EXPECT_EQ("0601" "01", hexOf(attr.getAttrValue(1)));
  // Only two values exist, so index 2 is out of range and is reported through the status.
  attr.getAttrValue(2);
  EXPECT_EQ(1, attr.getStatus());
  const Bytes attrDer = seq({hex("06 09 2A 86 48 86 F7 0D 01 09 03"), hex("31 06 06 01 02 06 01 01")});
  EXPECT_EQ(zdtest::toHex(attrDer), hexOf(attr.toASN1Object()));
  EXPECT_STREQ("1 2 840 113549 1 9 3", attr.getAttrType().c_str());

  RAttributes attrs;
  ASSERT_EQ(0, attrs.add(bin(attrDer)));
  ASSERT_EQ(0, attrs.add(attr));  // the record form of the same adder
  ASSERT_EQ(0, attrs.add(bin(kAttr)));
  EXPECT_EQ(3, attrs.getCount());
  // The list neither sorts nor removes duplicates: the same attribute added twice appears twice.
  EXPECT_EQ(zdtest::toHex(tlv(0x31, cat({attrDer, attrDer, kAttr}))), hexOf(attrs.toASN1Object()));
  EXPECT_EQ(zdtest::toHex(kAttr), hexOf(attrs.get(2)));
  attrs.get(3);
  EXPECT_EQ(1, attrs.getStatus());
  EXPECT_TRUE(attrs.get(3).isEmpty());

  RAttributes empty;
  EXPECT_EQ("3100", hexOf(empty.toASN1Object()));
  // Sets tag number 0 with the context class bits 0x80, so the empty list is written as a0 00 and
  // no longer as 31 00.
  empty.setImplicit(0, 0x80);
  EXPECT_EQ("a000", hexOf(empty.toASN1Object()));
  // getSetEncoding() ignores the field tag and always gives the SET form, the one a signature is
  // computed over.
  EXPECT_EQ("3100", hexOf(empty.getSetEncoding()));
}

TEST(CmsRecords, SignerInfoLayouts) {
  // The same attribute under both field tags, [0] for signed and [1] for unsigned.
  const Bytes signedAttrs = tlv(0xA0, kAttr), unsignedAttrs = tlv(0xA1, kAttr);
  struct Case {
    Bytes in;
    // Expected presence bits of the two optional attribute lists; 3 in the fourth case means both.
    uint8_t bits;
  } cases[] = {
      {seq({kInt1, kIsn, kSha256, kRsa, kSig}), 0},
      {seq({kInt1, kIsn, kSha256, signedAttrs, kRsa, kSig}), RSignerInfo::kSignedAttrs},
      {seq({kInt1, kIsn, kSha256, kRsa, kSig, unsignedAttrs}), RSignerInfo::kUnsignedAttrs},
      {seq({kInt1, kIsn, kSha256, signedAttrs, kRsa, kSig, unsignedAttrs}), 3},
      {seq({hex("02 01 05"), hex("80 02 01 02"), kSha256, kRsa, kSig}), 0},  // any version is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.in));
    RSignerInfo si(bin(c.in));
    ASSERT_EQ(0, si.getStatus()) << si.getErrorMessage().c_str();
    EXPECT_EQ(c.bits, si.getBitMask());
    EXPECT_EQ("aabbcc", hexOf(si.getSignature()));
    EXPECT_STREQ("1 2 840 113549 1 1 1", si.getSignatureAlgorithm().getAlgorithm().c_str());
    // Holds for every case, the one with version 5 included, since decoding and writing back do
    // not check the version.
    EXPECT_EQ(zdtest::toHex(c.in), hexOf(si.toASN1Object()));
    if (c.bits & RSignerInfo::kSignedAttrs) {
      ASSERT_EQ(1, si.getSignedAttrs().getCount());
      // The field is sent with tag A0, but the bytes for the signature have tag 31 with the same
      // length and contents.
      EXPECT_EQ(zdtest::toHex(tlv(0x31, kAttr)), hexOf(si.getSignedAttrs().getSetEncoding()));
    }
    // Copied field by field into a fresh signer info, the attribute lists
    // still tagged as fields of the first: the same bytes.
    if (si.getVersion() > 4) continue;
    RSignerInfo copy;
    ASSERT_EQ(0, copy.setVersion(si.getVersion()));
    ASSERT_EQ(0, copy.setSid(si.getSid()));
    ASSERT_EQ(0, copy.setDigestAlgorithm(si.getDigestAlgorithm()));
    if (c.bits & RSignerInfo::kSignedAttrs) {
      // The list comes from a decoded field and still has that field's tag. The setter must make
      // it [0] again in the copy, not wrap it a second time.
      ASSERT_EQ(0, copy.setSignedAttres(si.getSignedAttrs()));
    }
    ASSERT_EQ(0, copy.setSignatureAlgorithm(si.getSignatureAlgorithm()));
    ASSERT_EQ(0, copy.setSignature(si.getSignature()));
    if (c.bits & RSignerInfo::kUnsignedAttrs) {
      ASSERT_EQ(0, copy.setUnsignedAttrs(si.getUnsignedAttrs()));
    }
    EXPECT_EQ(zdtest::toHex(c.in), hexOf(copy.toASN1Object()));
  }
  EXPECT_EQ(5, RSignerInfo(bin(cases[4].in)).getVersion());

  // Signed attributes sent with an indefinite length: the signature covers
  // them as sent (re-tagged as a SET); the signer info is written in DER.
  const Bytes berAttrs = cat({hex("A0 80"), kAttr, hex("00 00")});
  RSignerInfo ber(bin(cat({hex("30 80"), kInt1, kIsn, kSha256, berAttrs, kRsa, kSig, hex("00 00")})));
  ASSERT_EQ(0, ber.getStatus()) << ber.getErrorMessage().c_str();
  // Only the tag changes, A0 to 31; the indefinite length stays, because the signer's digest was
  // taken over exactly these octets.
  EXPECT_EQ(zdtest::toHex(cat({hex("31 80"), kAttr, hex("00 00")})), hexOf(ber.getSignedAttrs().getSetEncoding()));
  // Writing the record uses definite lengths, so its output differs from the bytes the signature
  // covers and must not be used to check a signature made over the BER form.
  EXPECT_EQ(zdtest::toHex(cases[1].in), hexOf(ber.toASN1Object()));
  // Once the attributes change, the bytes covered are their DER.
  ASSERT_EQ(0, ber.getSignedAttrs().add(bin(kAttr)));
  EXPECT_EQ(zdtest::toHex(tlv(0x31, cat({kAttr, kAttr}))), hexOf(ber.getSignedAttrs().getSetEncoding()));

  // Built by the setters: the same bytes as the fourth case.
  RRDNSequence name;
  ASSERT_EQ(0, name.fromASN1Object(bin(kName)));
  RIssuerAndSerialNumber isn;
  ASSERT_EQ(0, isn.setIssuer(name));
  // Takes the octets of the number alone; the record adds the INTEGER tag and length.
  isn.setSerialNumber(bin(hex("05")));
  RSignerIdentifier sid;
  ASSERT_EQ(0, sid.setIssuerAndSerialNumber(isn));
  RAlgorithmIdentifier sha, rsa;
  ASSERT_EQ(0, sha.fromASN1Object(bin(kSha256)));
  ASSERT_EQ(0, rsa.fromASN1Object(bin(kRsa)));
  RAttributes attrs;
  // The same list goes in as signed and as unsigned attributes. The field decides the tag, so the
  // result has it once under A0 and once under A1.
  ASSERT_EQ(0, attrs.add(bin(kAttr)));
  RSignerInfo built;
  ASSERT_EQ(0, built.setVersion(1));
  ASSERT_EQ(0, built.setSid(sid));
  ASSERT_EQ(0, built.setDigestAlgorithm(sha));
  ASSERT_EQ(0, built.setSignedAttres(attrs));
  ASSERT_EQ(0, built.setSignatureAlgorithm(rsa));
  ASSERT_EQ(0, built.setSignature(bin(hex("AA BB CC"))));
  ASSERT_EQ(0, built.setUnsignedAttrs(attrs));
  EXPECT_EQ(3, built.getBitMask());
  EXPECT_EQ(zdtest::toHex(cases[3].in), hexOf(built.toASN1Object()));
  // A list that was built and not received has no stored octets, so its SET form is encoded from
  // the members.
  EXPECT_EQ(zdtest::toHex(tlv(0x31, kAttr)), hexOf(built.getSignedAttrs().getSetEncoding()));
}

TEST(CmsRecords, SignerIdentifiersAndSerials) {
  RIssuerAndSerialNumber isn;
  // The first octet has its high bit set. Written as it is, the INTEGER would be negative, so the
  // record puts a zero octet in front: 02 02 00 80.
  isn.setSerialNumber(bin(hex("80")));
  // No issuer was set, and a NULL (05 00) takes its place. The decoder accepts this and reports an
  // absent issuer through bit mask 0 and an empty name.
  EXPECT_EQ("3006050002020080", hexOf(isn.toASN1Object()));
  RIssuerAndSerialNumber back(bin(hex("3006050002020080")));
  ASSERT_EQ(0, back.getStatus());
  EXPECT_EQ(0, back.getBitMask());
  EXPECT_TRUE(back.getIssuer().isEmpty());
  // The plain getter drops the zero octet that keeps the number positive, so it returns what
  // setSerialNumber was given. With true, all the octets of the INTEGER come back.
  EXPECT_EQ("80", hexOf(back.getSerialNumber()));
  EXPECT_EQ("0080", hexOf(back.getSerialNumber(true)));

  struct Case {
    Bytes in;
    uint8_t choice;
  } cases[] = {
      {kIsn, RSignerIdentifier::kIssuerAndSerialNumber},
      {tlv(0xA1, kIsn), RSignerIdentifier::kIssuerAndSerialNumber},  // a SEQUENCE under an explicit tag
      {hex("80 02 01 02"), RSignerIdentifier::kSubjectKeyIdentifier},
      {hex("A0 04 04 02 01 02"), RSignerIdentifier::kSubjectKeyIdentifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.in));
    RSignerIdentifier sid;
    ASSERT_EQ(0, sid.fromASN1Object(bin(c.in))) << sid.getErrorMessage().c_str();
    EXPECT_EQ(c.choice, sid.getBitMask());
    // Both tagging styles survive the round trip: an identifier read with an explicit tag is
    // written with it, not in the usual form.
    EXPECT_EQ(zdtest::toHex(c.in), hexOf(sid.toASN1Object()));
    if (c.choice == RSignerIdentifier::kSubjectKeyIdentifier) {
      EXPECT_EQ("0102", hexOf(sid.getSubjectKeyIdentifier()));
    }
    if (c.choice == RSignerIdentifier::kIssuerAndSerialNumber) {
      EXPECT_EQ("05", hexOf(sid.getIssuerAndSerialNumber().getSerialNumber()));
    }
  }
  RSignerIdentifier ski;
  ASSERT_EQ(0, ski.setSubjectKeyIdentifier(bin(hex("01 02 03"))));
  // An identifier built by the setter uses the implicit form, with no inner OCTET STRING header.
  EXPECT_EQ("8003010203", hexOf(ski.toASN1Object()));
}

TEST(CmsRecords, SignedDataLayouts) {
  const Bytes algs = tlv(0x31, kSha256);
  const Bytes cert = certificate();
  // The CRL is only a SEQUENCE with an INTEGER in it. The list keeps its members as encoded bytes
  // and does not look inside, so this is enough for layout tests.
  const Bytes certs = tlv(0xA0, cert), crls = tlv(0xA1, seq({kInt1}));
  const Bytes signers = tlv(0x31, seq({kInt1, kIsn, kSha256, kRsa, kSig}));
  struct Case {
    const char* name;
    Bytes in;
    // The kind tells whether the content was read as CMS or as PKCS#7; the flags give the optional
    // fields, and 3 stands for certificates and CRLs together.
    uint8_t kind, flags;
    bool writtenBack;
  } cases[] = {
      {"four components", seq({kInt1, algs, kEncap, signers}), RSignedData::kCms, 0, true},
      {"crls only", seq({kInt1, algs, kEncap, crls, signers}), RSignedData::kCms, RSignedData::kCrls, true},
      {"certificates and crls", seq({kInt1, algs, kEncap, certs, crls, signers}), RSignedData::kCms, 3, true},
      {"version 5", seq({hex("02 01 05"), algs, kEncap, signers}), RSignedData::kCms, 0, true},
      {"PKCS#7 data", seq({kInt1, algs, seq({kOidData, tlv(0xA0, hex("04 01 58"))}), signers}), RSignedData::kCms,
       0, true},
      {"PKCS#7 other content", seq({kInt1, algs, seq({kOidTst, tlv(0xA0, seq({kInt1}))}), signers}),
       RSignedData::kPkcs7, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RSignedData sd;
    ASSERT_EQ(0, sd.fromASN1Object(bin(c.in))) << sd.getErrorMessage().c_str();
    // The content decides the kind. PKCS#7 content that is an OCTET STRING also fits the CMS form
    // and is read as kCms; only other content, here a SEQUENCE, gives kPkcs7.
    EXPECT_EQ(c.kind, sd.getBitMask());
    EXPECT_EQ(c.flags, sd.getOptionalFlags());
    ASSERT_EQ(1, sd.getSignerInfos().getCount());
    // The signer info must come back unchanged whatever optional fields stand before it.
    EXPECT_EQ(zdtest::toHex(seq({kInt1, kIsn, kSha256, kRsa, kSig})), hexOf(sd.getSignerInfos().getSignerInfo(0)));
    if (c.writtenBack) {
      EXPECT_EQ(zdtest::toHex(c.in), hexOf(sd.toASN1Object()));
    }
    if (c.flags & RSignedData::kCertificates) {
      ASSERT_EQ(1, sd.getCertificates().getCount());
      EXPECT_EQ(zdtest::toHex(cert), hexOf(sd.getCertificates().getCertificateChoices(0)));
    }
    if (c.flags & RSignedData::kCrls) {
      EXPECT_EQ("3003020101", hexOf(sd.getCrls().getCertificateRevocationList(0)));
    }
  }
  // Decoding accepts version 5, which setVersion refuses.
  RSignedData v5;
  ASSERT_EQ(0, v5.fromASN1Object(bin(cases[3].in)));
  EXPECT_EQ(5, v5.getVersion());
  // A component after the signerInfos is no member of either layout.
  RSignedData trailing;
  EXPECT_NE(0, trailing.fromASN1Object(bin(seq({kInt1, algs, kEncap, signers, kInt1}))));
  RSignedData p7;
  ASSERT_EQ(0, p7.fromASN1Object(bin(cases[5].in)));
  EXPECT_STREQ("1 2 840 113549 1 9 16 1 4", p7.getContentInfo().getContentType().c_str());
  // For the PKCS#7 kind the content is reached through getContentInfo() and is the encoded value
  // inside the [0], with nothing decoded further.
  EXPECT_EQ("3003020101", hexOf(p7.getContentInfo().getContent()));

  // Built by the setters, in both forms.
  RSignedData built;
  ASSERT_EQ(0, built.setVersion(1));
  RDigestAlgorithmIdentifiers digests;
  RAlgorithmIdentifier sha;
  ASSERT_EQ(0, sha.fromASN1Object(bin(kSha256)));
  ASSERT_EQ(0, digests.addDigestAlgorithmIdentifier(sha));
  ASSERT_EQ(0, built.setDigestAlgorithms(digests));
  REncapsulatedContentInfo encap;
  ASSERT_EQ(0, encap.fromASN1Object(bin(kEncap)));
  ASSERT_EQ(0, built.setEncapContentInfo(encap));
  RCertificateSet set;
  RCertificateChoices choice;
  ASSERT_EQ(0, choice.setCertificate(RCertificate(bin(cert))));
  ASSERT_EQ(0, set.addCertificateChoices(choice));
  ASSERT_EQ(0, built.setCertificates(set));
  RCertificateRevocationLists lists;
  // Read as a stand-alone SET with tag 31. Once it is given to the SignedData it is written under
  // [1], as the comparison with the third case shows.
  ASSERT_EQ(0, lists.fromASN1Object(bin(tlv(0x31, seq({kInt1})))));
  ASSERT_EQ(0, built.setCrls(lists));
  RSignerInfos infos;
  // The set accepts this signer info because it can be encoded; one with no identifier chosen is
  // refused, as EncodersAndSetters shows.
  ASSERT_EQ(0, infos.addSignerInfo(RSignerInfo(bin(seq({kInt1, kIsn, kSha256, kRsa, kSig})))));
  ASSERT_EQ(0, built.setSignerInfos(infos));
  EXPECT_EQ(zdtest::toHex(cases[2].in), hexOf(built.toASN1Object()));
  RSignedData copied;
  // Starts from a message with neither optional field. The lists set afterwards must still land
  // between the content and the signerInfos.
  ASSERT_EQ(0, copied.fromASN1Object(bin(cases[0].in)));
  ASSERT_EQ(0, copied.setCertificates(built.getCertificates()));
  ASSERT_EQ(0, copied.setCrls(built.getCrls()));
  EXPECT_EQ(zdtest::toHex(cases[2].in), hexOf(copied.toASN1Object()));
  RContentInfo other;
  ASSERT_EQ(0, other.fromASN1Object(bin(seq({kOidTst, tlv(0xA0, seq({kInt1}))}))));
  // Setting a ContentInfo replaces the CMS content and switches the kind to PKCS#7; version,
  // digests, certificates, CRLs and signers stay as they were.
  ASSERT_EQ(0, built.setContentInfo(other));
  EXPECT_EQ(RSignedData::kPkcs7, built.getBitMask());
  EXPECT_EQ(zdtest::toHex(seq({kInt1, algs, seq({kOidTst, tlv(0xA0, seq({kInt1}))}), certs, crls, signers})),
            hexOf(built.toASN1Object()));
}

TEST(CmsRecords, CertificateChoices) {
  const Bytes cert = certificate();
  // A PKCS#6 extended certificate around the fixture certificate.
  const Bytes info = seq({hex("02 01 00"), cert, tlv(0x31, kAttr)});
  const Bytes ext = seq({info, kRsa, hex("03 03 00 AA BB")});
  // In the implicit form A0 replaces the SEQUENCE tag, so the info comes directly after the
  // header. In the explicit form A0 goes around the complete SEQUENCE. Both begin with A0, so the
  // decoder has to look at the contents to tell them apart.
  const Bytes implicitForm = tlv(0xA0, cat({info, kRsa, hex("03 03 00 AA BB")}));
  const Bytes explicitForm = tlv(0xA0, ext);
  struct Case {
    Bytes in;
    uint8_t choice;
  } cases[] = {
      {cert, RCertificateChoices::kCertificate},
      {implicitForm, RCertificateChoices::kExtendedCertificate},
      {explicitForm, RCertificateChoices::kExtendedCertificate},
      {tlv(0xA1, hex("02 01 01")), RCertificateChoices::kV1AttrCert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zdtest::toHex(c.in).substr(0, 16));
    // Two more octets follow the element. The choice takes just its own element and ignores the
    // rest, while RContentInfo refuses such input.
    RCertificateChoices choice(bin(cat({c.in, hex("00 00")})));
    ASSERT_EQ(0, choice.getStatus());
    EXPECT_EQ(c.choice, choice.getBitMask());
    EXPECT_EQ(zdtest::toHex(c.in), hexOf(choice.toASN1Object()));
    if (c.choice != RCertificateChoices::kExtendedCertificate) continue;
    // Either form hands out the plain ExtendedCertificate, which the record
    // reads and writes back; the stored choice is left as it was.
    EXPECT_EQ(zdtest::toHex(ext), hexOf(choice.getExtendedCertificate()));
    // getCertificate() returns the stored bytes for this choice too, with the tag as received.
    // Code that needs a plain certificate must check getBitMask() first.
    EXPECT_EQ(zdtest::toHex(c.in), hexOf(choice.getCertificate()));
    RExtendedCertificate ec;
    ASSERT_EQ(0, ec.fromASN1Object(BinStr(choice.getExtendedCertificate()))) << ec.getErrorMessage().c_str();
    EXPECT_EQ(zdtest::toHex(ext), hexOf(ec.toASN1Object()));
  }
  RCertificateChoices der;
  // Takes the encoded bytes directly and marks the choice as a certificate, with no RCertificate
  // in between.
  der.setCertificateDER(bin(cert));
  EXPECT_EQ(RCertificateChoices::kCertificate, der.getBitMask());
  EXPECT_EQ(zdtest::toHex(cert), hexOf(der.toASN1Object()));
}

TEST(EssRecords, CertIdsAndSigningCertificate) {
  // Twenty octets, the size of a SHA-1 digest.
  const Bytes hash(20, 0x5A);
  RESSCertID id;
  ASSERT_EQ(0, id.setCertHash(bin(hash)));
  const Bytes idDer = seq({tlv(0x04, hash)});
  // The lengths follow from the hash: 0x14 is 20 octets, and with the two header octets the
  // SEQUENCE holds 22, or 0x16.
  EXPECT_EQ("3016" "0414" + zdtest::toHex(hash), hexOf(id.toASN1Object()));
  ASSERT_EQ(0, id.fromASN1Object(bin(idDer)));
  EXPECT_EQ(0, id.getBitMask());
  EXPECT_EQ(zdtest::toHex(hash), hexOf(id.getCertHash()));

  // A second component that is no IssuerSerial is no member of the record.
  EXPECT_NE(0, id.fromASN1Object(bin(seq({tlv(0x04, hash), kInt1}))));
  // The issuer is a list of general names. Tag A4 marks the directory name alternative, wrapped
  // around the complete Name.
  const Bytes issuerSerial = seq({seq({tlv(0xA4, kName)}), hex("02 01 07")});
  const Bytes withSerial = seq({tlv(0x04, hash), issuerSerial});
  ASSERT_EQ(0, id.fromASN1Object(bin(withSerial)));
  EXPECT_EQ(RESSCertID::kIssuerSerial, id.getBitMask());
  EXPECT_EQ(zdtest::toHex(withSerial), hexOf(id.toASN1Object()));
  RIssuerSerial uid;
  // Exactly two components are allowed, so a third one, even a BIT STRING for a unique identifier,
  // is refused with code 2.
  EXPECT_EQ(2, uid.fromASN1Object(bin(seq({seq({tlv(0xA4, kName)}), hex("02 01 07"), hex("03 01 00")}))));

  RSigningCertificate sc;
  // At this point id holds the form with issuer and serial number, the last one decoded
  // successfully into it, so getCerts(0) must give those bytes.
  ASSERT_EQ(0, sc.addCerts(id));
  RESSCertID second;
  ASSERT_EQ(0, second.setCertHash(bin(Bytes(20, 0x11))));
  ASSERT_EQ(0, sc.addCerts(second));
  EXPECT_EQ(2, sc.getCertsCount());
  EXPECT_EQ(zdtest::toHex(withSerial), hexOf(sc.getCerts(0)));
  // Index 2 is past the end of the two entries and yields an empty value.
  EXPECT_TRUE(sc.getCerts(2).isEmpty());
  const Bytes policies = seq({seq({hex("06 03 55 1D 20")})});
  // Two levels of SEQUENCE: the inner one lists the certificate identifiers, the outer one holds
  // that list and the optional policies.
  const Bytes scDer = seq({seq({withSerial, seq({tlv(0x04, Bytes(20, 0x11))})}), policies});
  RSigningCertificate back;
  ASSERT_EQ(0, back.fromASN1Object(bin(scDer)));
  EXPECT_EQ(RSigningCertificate::kPolicies, back.getBitMask());
  EXPECT_EQ(zdtest::toHex(scDer), hexOf(back.toASN1Object()));
  // No policies were set, so the outer SEQUENCE has the list of identifiers as its only member, in
  // the order they were added.
  EXPECT_EQ(zdtest::toHex(seq({seq({withSerial, seq({tlv(0x04, Bytes(20, 0x11))})})})), hexOf(sc.toASN1Object()));
}

}  // namespace
