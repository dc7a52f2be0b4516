/*
 * Reads a certificate policy and its qualifiers from DER, down to the text and numbers of a user
 * notice. Records with fixed components are described by a static layout table, which the inline
 * fromASN1Object in the header hands to decodeRecord; the qualifier and the display text, whose
 * form depends on a tag, are decoded by hand. Decoding comes first, and the getters then read the
 * members it filled. Getters that return a BinStr build it in the object's own result buffer, so
 * the next such call on that object may overwrite it.
 */
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"

#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1String.h"
#include "src/ASN1/RecordCodec.h"

using zd::rec::Tag;

// policyQualifiers is the optional part: its presence is kept as kQualifiers in the mask, which
// the count and getPolicyQualifierInfo test before they use the member. Both tables are static,
// built on the first call and shared by all objects.
const zd::rec::RecordLayout& RPolicyInformation::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPolicyInformation, m_policyIdentifier)
          .universal(Tag::kOid)
          .check(5, "policyIdentifier component is not ASN1_TAG_OID.")
          .decodeCodes(3, 4),
      ZD_FIELD(RPolicyInformation, m_policyQualifiers).universal(Tag::kSequence).optional(kQualifiers).decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RPolicyInformation", fields).atLeast(1, 2, "At least 1 component is requried.", "asnSeq");
  return s;
}

// A success does not reset the status, so a 1 from an earlier call is still there after a good
// one; an empty result marks the failure of this call.
BinStr& RPolicyInformation::getPolicyIdentifier() {
  m_bsResult = m_policyIdentifier.getOID(' ');
  if (m_policyIdentifier.getStatus() != 0) {
    ZD_REPORT("RPolicyInformation", "getPolicyIdentifier", "m_policyIdentifier", 1,
              m_policyIdentifier.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

// Absent qualifiers and a component that cannot be taken out end alike: status 1 and an empty
// result. The mask is tested first, so the sequence is read only when this value had one.
BinStr& RPolicyInformation::getPolicyQualifierInfo(int i) {
  m_bsResult.clear();
  if (m_ucBitMask & kQualifiers) m_bsResult = m_policyQualifiers.getComponent(i);
  if (!(m_ucBitMask & kQualifiers) || m_policyQualifiers.getStatus() != 0) {
    ZD_REPORT("RPolicyInformation", "getPolicyQualifierInfo", "m_policyQualifiers", 1,
              m_policyQualifiers.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RPolicyQualifierInfo::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* cls = "RPolicyQualifierInfo";
  const char* method = "fromASN1Object";
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(cls, method, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  if (asnSeq.getComponentCount() != 2) {
    return ZD_FAIL(cls, method, "asnSeq", 2, "The number of components is not 2.");
  }
  // Index of the component taken as the qualifier. With { OBJECT IDENTIFIER, IA5String } it
  // becomes 1; when component 0 has another tag it stays 0 and component 0 itself is the
  // qualifier.
  int q = 0;
  // Clears the identifier of an earlier decode; getPolicyQualifierId takes an empty value to mean
  // that there was none.
  m_policyQualifierId = ASN1ObjectIdentifier();
  if (asnSeq.getComponentTag(0) == Tag::kOid) {
    BinStr id(asnSeq.getComponent(0));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", 3, asnSeq.getErrorMessage());
    }
    if (m_policyQualifierId.fromASN1Object(id) != 0) {
      return ZD_FAIL(cls, method, "m_policyQualifierId", 4, m_policyQualifierId.getErrorMessage());
    }
    q = 1;
  }
  m_qualifier = asnSeq.getComponent(q);
  if (asnSeq.getStatus() != 0) {
    ZD_REPORT(cls, method, "asnSeq", 5, asnSeq.getErrorMessage());
    // getQualifier resets the status to 0 without looking at the value, so nothing may be left
    // here after a failure.
    m_qualifier.clear();
    return 5;
  }
  return 0;
}

// An absent identifier is no error: the result is empty with status 0.
BinStr& RPolicyQualifierInfo::getPolicyQualifierId() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_policyQualifierId.getValue().isEmpty()) return m_bsResult;
  return ZD_MEMBER_RESULT("RPolicyQualifierInfo", "getPolicyQualifierId", m_policyQualifierId,
                          m_policyQualifierId.getOID(' '));
}

// Finds which of the four string types the value has and keeps the whole DER; the contents are
// decoded later by the getters. The mask is cleared first, so it names no choice after a failure,
// while m_value is replaced only on success.
int RDisplayText::fromASN1Object(const BinStr& der) {
  m_ucBitMask = 0;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL("RDisplayText", "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  static constexpr struct {
    uint8_t tag, choice;
  } kChoices[] = {{Tag::kIa5String, kIA5String}, {Tag::kVisibleString, kVisibleString},
                  {Tag::kBmpString, kBMPString}, {Tag::kUtf8String, kUTF8String}};
  // A value under a context tag is not matched. An untagged BMPString sets the mask to 4; a
  // PrintableString is not in the table, leaves it 0 and is refused with 2.
  if (asnObj.getTaggedType() == ASN1Object::kUntagged)
    for (const auto& c : kChoices)
      if (asnObj.getPrimitiveTag() == c.tag) m_ucBitMask = c.choice;
  if (m_ucBitMask == 0) {
    return ZD_FAIL("RDisplayText", "fromASN1Object", "Tag", 2, "Unknown tag is chosen.");
  }
  m_value = der;
  return 0;
}

// Decodes the kept DER again as T without asking the mask, so a value of another type fails in T's
// own decoder. The template is defined in this file alone, so the getters that instantiate it must
// stay here too.
template <class T>
BinStr& RDisplayText::contentsAs(const char* method, const char* var) {
  m_nStatus = 0;
  m_bsResult.clear();
  T s;
  if (s.fromASN1Object(m_value) != 0) {
    ZD_REPORT("RDisplayText", method, var, 1, s.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = s.getValue();
  return m_bsResult;
}

BinStr& RDisplayText::getIA5String() { return contentsAs<ASN1IA5String>("getIA5String", "asnIA5String"); }
BinStr& RDisplayText::getVisibleString() {
  return contentsAs<ASN1VisibleString>("getVisibleString", "asnVisibleString");
}
BinStr& RDisplayText::getBMPString() { return contentsAs<ASN1BMPString>("getBMPString", "asnBMPString"); }
BinStr& RDisplayText::getUTF8String() { return contentsAs<ASN1UTF8String>("getUTF8String", "asnUTF8String"); }

// The organization has no tag test, as RDisplayText makes its own choice among four tags.
// toASN1Object uses this table as well, so a change affects writing and reading.
const zd::rec::RecordLayout& RNoticeReference::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RNoticeReference, m_organization).decodeCodes(3, 4),
      ZD_FIELD(RNoticeReference, m_noticeNumbers)
          .universal(Tag::kSequence)
          .check(7, "noticeNumbers component is not ASN1_TAG_SEQUENCE.")
          .decodeCodes(5, 6),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT("RNoticeReference", fields).exactly(2, 2, "The number of components is not 2.");
  return s;
}

// number is written only on success. With noticeNumbers { 1, 5 }, i = 1 gives 5, and i = 2 returns
// 1 and leaves number as it was.
int RNoticeReference::getNoticeNumber(int i, int& number) {
  m_bsResult = m_noticeNumbers.getComponent(i);
  if (m_noticeNumbers.getStatus() != 0) {
    return ZD_FAIL("RNoticeReference", "getNoticeNumber", "m_noticeNumbers", 1, m_noticeNumbers.getErrorMessage());
  }
  ASN1Integer asnNoticeNumbers;
  if (asnNoticeNumbers.fromASN1Object(m_bsResult) != 0) {
    return ZD_FAIL("RNoticeReference", "getNoticeNumber", "asnNoticeNumbers", 2, asnNoticeNumbers.getErrorMessage());
  }
  number = asnNoticeNumbers.getInteger();
  return 0;
}

// The SEQUENCE tag tells the two optional parts apart: a notice that starts with a string has no
// noticeRef, and the string is taken as explicitText.
const zd::rec::RecordLayout& RUserNotice::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RUserNotice, m_noticeRef).universal(Tag::kSequence).optional(kNoticeRef).decodeCodes(2, 3),
      ZD_FIELD(RUserNotice, m_explicitText).optional(kExplicitText).decodeCodes(4, 5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RUserNotice", fields);
  return s;
}
