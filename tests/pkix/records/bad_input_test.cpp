// Input each record refuses: the code of the failing step and the report it
// leaves at the head of the record's error trail.
#include "tests/pkix/records/record_testutil.h"

#include <gtest/gtest.h>

namespace {

// One refused input and the report it must cause. code, var and text all describe the same failing
// step, so if a record's steps are renumbered or its report reworded, the row has to follow.
struct Bad {
  // Used twice: it selects the decoder in decodeAs, and it is the class name at the start of the
  // expected report.
  const char* record;
  // The spaces are only for reading. Outer lengths have to be kept right by hand: in 30 08 13 02
  // 41 42 13 02 41 42 the 08 counts the eight bytes after it, and a wrong count would stop the
  // decoder at step 1 instead of the step the row is about.
  const char* hex;
  // The number identifies a step and not a kind of error, so the same fault has different codes in
  // different places. In RTBSCertificate a signature with the wrong tag gives 10, while one with
  // the right tag but empty contents gives 9, from decoding it. In RRSAPrivateKey a wrong tag
  // gives 5 on version and 17 on prime1.
  int code;
  // Compared as text, so it is whatever expression the record reports, such as
  // asnSeq.getComponentCount() for RExtension. An m_ name mostly goes with a component that failed
  // in its own decoder.
  const char* var;   // the variable of the record's own report
  // Matched letter by letter, so it must keep the record's exact wording. The match is a
  // substring, so an ending may be left off.
  const char* text;  // its message ("" when the report carries an inner trail)
};

// A decoder stops at its first failing step, so everything ahead of the intended fault has to be
// acceptable. The RTBSCertificate row for issuer shows this: its signature is 30 03 06 01 00, a
// SEQUENCE with an OID, because an empty 30 00 there would already fail with 9 and the issuer's 31
// 00 would not be reached. Optional components count too: the RRSAPrivateKey row with eight
// INTEGER places has no version, so its fourth component is prime1 and gives 17, the same code it
// would have with a version in front.
const Bad kBad[] = {
    // Names
    {"RAttributeTypeAndValue", "31 00", 1, "asnSeq", ""},
    {"RAttributeTypeAndValue", "30 09 06 03 55 04 03 13 02 41", 1, "asnSeq", ""},
    {"RAttributeTypeAndValue", "30 0D 06 03 55 04 03 13 02 41 42 13 02 41 42", 2, "asnSeq", "The number of components is not 2."},
    {"RAttributeTypeAndValue", "30 08 13 02 41 42 13 02 41 42", 5, "asnSeq", "First component is not ASN1_TAG_OID."},
    {"RRDNSequence", "31 00", 1, "m_SEQ", ""},
    {"RRelativeDistinguishedName", "30 00", 1, "m_SET", ""},
    // Extensions
    {"RExtension", "30 05 06 03 55 1D 0F", 2, "asnSeq.getComponentCount()", "The number of components is not 2 or 3."},
    {"RExtension", "30 06 02 01 00 04 01 00", 5, "m_extnID", "extnID component is not ASN1_TAG_OID."},
    {"RExtension", "30 0B 06 03 55 1D 0F 02 01 01 04 01 00", 8, "asnSeq", "critical component is not ASN1_TAG_BOOLEAN."},
    {"RExtension", "30 08 06 03 55 1D 0F 01 01 FF", 11, "asnSeq", "extnValue component is not ASN1_TAG_OCTETSTRING."},
    {"RExtensions", "31 00", 1, "m_SEQ", ""},
    // Algorithm identifier and public key info
    {"RAlgorithmIdentifier", "04 00", 1, "asnSeq", ""},
    {"RAlgorithmIdentifier", "30 00", 2, "nCount", "At least 1 component is required."},
    {"RAlgorithmIdentifier", "30 03 02 01 00", 4, "m_algorithm", ""},
    {"RSubjectPublicKeyInfo", "30 0A 30 03 06 01 00 03 01 00 05 00", 2, "asnSeq", "The number of components is not 2."},
    {"RSubjectPublicKeyInfo", "30 06 06 01 00 03 01 00", 5, "asnSeq", "algorithm component is not ASN1_TAG_SEQUENCE."},
    {"RSubjectPublicKeyInfo", "30 07 30 00 03 03 00 01 02", 4, "m_algorithm", ""},
    {"RSubjectPublicKeyInfo", "30 08 30 03 06 01 00 04 01 00", 8, "asnSeq", "subjectPublicKey component is not ASN1_TAG_BITSTRING."},
    // Certificate
    {"RCertificate", "", 1, "asnSeq", ""},
    {"RCertificate", "30 09 30 00 30 00 03 01 00 05 00", 2, "asnSeq", "The number of components is not 3."},
    {"RCertificate", "30 08 02 01 00 30 00 03 01 00", 5, "asnSeq", "tbsCertificate component is not ASN1_TAG_SEQUENCE."},
    {"RCertificate", "30 07 30 00 30 00 03 01 00", 4, "m_tbsCertificate", ""},
    {"RTBSCertificate", "30 0B 02 01 01 30 00 30 00 30 00 30 00", 2, "nCount", "At least 6 components are required."},
    {"RTBSCertificate", "30 0D 04 01 01 30 00 30 00 30 00 30 00 30 00", 7, "asnSeq", "serialNumber component is not ASN1_TAG_INTEGER."},
    {"RTBSCertificate", "30 0D 02 01 01 31 00 30 00 30 00 30 00 30 00", 10, "asnSeq", "signature component is not ASN1_TAG_SEQUENCE."},
    {"RTBSCertificate", "30 0D 02 01 01 30 00 30 00 30 00 30 00 30 00", 9, "m_signature", ""},
    {"RTBSCertificate", "30 10 02 01 01 30 03 06 01 00 31 00 30 00 30 00 30 00", 13, "asnSeq", "issuer component is not ASN1_TAG_SEQUENCE."},
    {"RTBSCertificate", "30 10 02 01 01 30 03 06 01 00 30 00 30 00 30 00 30 00", 15, "m_validity", ""},
    {"RValidity", "30 0F 17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A", 2, "asnSeq", "The number of components is not 2."},
    {"RValidity", "30 04 04 00 04 00", 4, "m_notBefore", ""},
    // Under a primitive tag a SEQUENCE would be written back constructed,
    // and read again as an explicit tag around a UTCTime.
    {"RValidity", "80 1E 17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A 17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A", 1,
     "asnSeq", ""},
    {"RTime", "", 1, "asnObj", ""},
    {"RTime", "04 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A", 4, "asnObj", "Unknown component is chosen."},
    {"RTime", "17 0D 31 30 30 32 33 30 30 30 30 30 30 30 5A", 2, "asnUtcTime", ""},
    {"RTime", "18 0E 32 30 31 30 30 31 30 31 30 30 30 30 30 30", 3, "asnGeneralTime", ""},
    // RSA keys
    {"RRSAPublicKey", "30 09 02 01 01 02 01 02 02 01 03", 2, "asnSeq", "The number of components is not 2."},
    {"RRSAPublicKey", "30 06 04 01 01 02 01 03", 5, "asnSeq", "modulus component is not ASN1_TAG_INTEGER."},
    {"RRSAPublicKey", "30 06 02 01 01 04 01 03", 8, "asnSeq", "publicExponent component is not ASN1_TAG_INTEGER."},
    {"RRSAPrivateKey", "30 15 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01", 2, "asnSeq", "At least 8 components are required."},
    {"RRSAPrivateKey", "30 1B 04 01 00 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01", 5, "asnSeq", "version component is not ASN1_TAG_INTEGER."},
    {"RRSAPrivateKey", "30 18 02 01 01 02 01 01 02 01 01 04 01 01 02 01 01 02 01 01 02 01 01 02 01 01", 17, "asnSeq", "prime1 component is not ASN1_TAG_INTEGER."},
    // KCDSA keys
    {"RKCDSAParameters", "30 06 02 01 01 02 01 02", 2, "nCount", "At least 3 components are required."},
    {"RKCDSAParameters", "30 09 02 01 01 02 01 02 04 01 03", 11, "asnSeq", "g component is not ASN1_TAG_INTEGER."},
    {"RDSAPublicKey", "30 0F 02 01 01 02 01 01 02 01 01 02 01 01 02 01 01", 2, "asnSeq", "The number of components is not 4."},
    {"RDSAPublicKey", "30 0C 02 01 01 02 01 01 02 01 01 04 01 01", 17, "asnSeq", "y component is not ASN1_TAG_INTEGER."},
    // PKCS#8
    {"RPrivateKeyInfo", "30 08 02 01 00 30 03 06 01 00", 2, "nCount", "At least 3 components are required."},
    {"RPrivateKeyInfo", "30 0B 04 01 00 30 03 06 01 00 04 01 00", 5, "asnSeq", "version component is not ASN1_TAG_INTEGER."},
    {"RPrivateKeyInfo", "30 0B 02 01 00 30 03 06 01 00 03 01 00", 11, "asnSeq", "privateKey component is not ASN1_TAG_OCTETSTRING."},
    {"REncryptedPrivateKeyInfo", "30 0B 30 03 06 01 00 04 01 00 04 01 00", 2, "asnSeq", "The number of components is not 2."},
    {"REncryptedPrivateKeyInfo", "30 08 30 03 06 01 00 03 01 00", 8, "asnSeq", "encryptedData component is not ASN1_TAG_OCTETSTRING."},
    {"RPKCS12Attributes", "31 00", 1, "m_SEQ", ""},
    // Elliptic-curve records
    {"RecpkParameters", "02 01 05", 5, "asnObj", "Any component does not chosen."},
    {"RecpkParameters", "30 00", 4, "m_ecParameters", ""},
    {"RECParameters", "30 16 02 01 01 30 06 06 01 00 02 01 05 30 06 04 01 01 04 01 02 04 01 04", 2, "nCount", "At least 5 components are required."},
    {"RECParameters", "30 19 02 01 01 30 06 06 01 00 02 01 05 30 06 04 01 01 04 01 02 02 01 04 02 01 07", 14, "asnSeq", "base component is not ASN1_TAG_SEQUENCE."},
    {"RECParameters", "30 1C 02 01 01 30 06 06 01 00 02 01 05 30 06 04 01 01 04 01 02 04 01 04 02 01 07 01 01 FF", 20, "asnSeq", "order component is not ASN1_TAG_INTEGER."},
    {"RFieldID", "30 09 06 01 00 02 01 05 02 01 05", 2, "asnSeq", "The number of component is not 2."},
    {"RFieldID", "30 06 02 01 00 02 01 05", 5, "asnSeq", "fieldType component is not ASN1_TAG_OID."},
    {"RCurve", "30 03 04 01 01", 2, "nCount", "At least 2 comonents are required."},
    {"RCurve", "30 06 04 01 01 02 01 02", 8, "asnSeq", "b component is not ASN1_TAG_OCTETSTRING."},
    {"RECPrivateKey", "30 03 02 01 01", 2, "asnSeq", "At least 2 component is required."},
    {"RECPrivateKey", "30 06 04 01 01 04 01 01", 5, "asnSeq", "version is not ASN1_TAG_INTEGER."},
    {"RECPrivateKey", "30 06 02 01 01 02 01 01", 8, "asnSeq", "privateKey is not ASN1_TAG_OCTETSTRING."},
    {"RECPrivateKey", "30 0B 02 01 01 04 01 01 A0 03 02 01 05", 10, "m_parameters", ""},
    {"RECDSA_Sig_Value", "30 09 02 01 01 02 01 02 02 01 03", 2, "asnSeq", "The number of components is not 2."},
    {"RECDSA_Sig_Value", "30 06 04 01 01 02 01 01", 5, "asnSeq", "r component is not ASN1_TAG_INTEGER."},
    {"RECDSA_Sig_Value", "30 06 02 01 01 04 01 01", 8, "asnSeq", "s component is not ASN1_TAG_INTEGER."},
    // Lists
    {"RPCaPubs", "31 00", 1, "m_SEQ", ""},
    {"RPlainText", "31 00", 1, "m_SEQ", ""},
    {"RCertificates", "30 02 30 00", 2, "asnSeq", "The number of components is not 2."},
    {"RCertificates", "30 04 02 00 30 00", 5, "asnSeq", "userCertificate component is not ASN1_TAG_SEQUENCE"},
    {"RRevokedCertificate", "30 03 02 01 01", 2, "nCount", "At least 2 components are required."},
    {"RRevokedCertificate", "30 05 04 01 01 17 00", 5, "asnSeq", "userCertificate component is not ASN1_TAG_INTEGER."},
};

// Empty because the rows share no setup; it only gives TEST_P a suite that takes a Bad as its
// parameter.
class BadInput : public ::testing::TestWithParam<Bad> {};

TEST_P(BadInput, RefusedWithTheStepsCodeAndReport) {
  // Each row runs as a test of its own, so one that fails does not hide the others.
  const Bad& b = GetParam();
  zdtest::Decoded d = zdtest::decodeAs(b.record, zdtest::binHex(b.hex));
  // Not fatal, so a wrong code still lets the report be compared. The trail is printed because it
  // names the step that really failed.
  EXPECT_EQ(d.code, b.code) << d.error;
  // For the row with two strings where an OID should come first, this builds
  // RAttributeTypeAndValue::fromASN1Object-asnSeq(5). The code appears here again, so the number
  // in the trail is checked along with the one returned.
  std::string head = std::string(b.record) + "::fromASN1Object-" + b.var + "(" + std::to_string(b.code) + ")";
  // A search and not an equality, since the trail can hold more than this one report, such as
  // those of an inner record.
  EXPECT_NE(d.error.find(head), std::string::npos) << d.error;
  // Rows without a text stop here. For RCertificate with an empty tbsCertificate the outer report
  // has code 4 and m_tbsCertificate, and the details belong to the inner record, so only the outer
  // head is pinned.
  if (*b.text) {
    // The comma ties the message to this head. Searching for the text alone would also accept it
    // from another report in the trail, and several records share messages such as "The number of
    // components is not 2."
    EXPECT_NE(d.error.find(head + "," + b.text), std::string::npos) << d.error;
  }
}

// ValuesIn takes the whole array, so a new row needs no registration. The tests are named by their
// index in kBad, so a row put in the middle shifts the names of those after it, which matters to
// anyone filtering by name.
INSTANTIATE_TEST_SUITE_P(Records, BadInput, ::testing::ValuesIn(kBad));

}  // namespace
