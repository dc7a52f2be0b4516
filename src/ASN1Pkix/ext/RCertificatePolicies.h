// The value of the certificatePolicies extension (RFC 5280) down to its
// user notices.  Decode only.  Qualifiers are kept as DER: the callers know
// the qualifier identifiers (CPS pointer, user notice) and decode a user
// notice with RUserNotice.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/RList.h"

// SEQUENCE OF PolicyInformation
class RCertificatePolicies : public zd::rec::RList<ASN1Sequence> {
 public:
  RCertificatePolicies() : RList("RCertificatePolicies", "m_SEQ") {}
  BinStr& getPolicyInformation(int i) { return element(i, "getPolicyInformation"); }
};

// SEQUENCE { policyIdentifier OBJECT IDENTIFIER,
//            policyQualifiers SEQUENCE OF PolicyQualifierInfo OPTIONAL }
class RPolicyInformation : public RObject {
 public:
  enum : uint8_t { kQualifiers = 0x01 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  // The status is set on failure only.
  BinStr& getPolicyIdentifier();
  BinStr& getPolicyQualifierInfo(int i);
  int getPolicyQualifierCount() const { return (m_ucBitMask & kQualifiers) ? m_policyQualifiers.getComponentCount() : 0; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_policyIdentifier;
  ASN1Sequence m_policyQualifiers;
};

// SEQUENCE { policyQualifierId OBJECT IDENTIFIER, qualifier ANY }
class RPolicyQualifierInfo : public RObject {
 public:
  int fromASN1Object(const BinStr& der);
  // Empty when the first component was no OBJECT IDENTIFIER.
  BinStr& getPolicyQualifierId();
  BinStr& getQualifier() {
    m_nStatus = 0;
    return m_qualifier;
  }

 private:
  ASN1ObjectIdentifier m_policyQualifierId;
  BinStr m_qualifier;
};

// DisplayText ::= CHOICE { ia5String, visibleString, bmpString, utf8String }
class RDisplayText : public RObject {
 public:
  enum : uint8_t { kIA5String = 1, kVisibleString = 2, kBMPString = 4, kUTF8String = 8 };
  int fromASN1Object(const BinStr& der);
  // The chosen string's DER, as received.
  const BinStr& toASN1Object() { return m_value; }
  // The contents of the value read as that type (BMP as UTF-16BE, UTF-8
  // unconverted); status 1 when it is of another type.
  BinStr& getIA5String();
  BinStr& getVisibleString();
  BinStr& getBMPString();
  BinStr& getUTF8String();

 private:
  template <class T>
  BinStr& contentsAs(const char* method, const char* var);
  BinStr m_value;
};

// NoticeReference ::= SEQUENCE { organization DisplayText,
//                                noticeNumbers SEQUENCE OF INTEGER }
class RNoticeReference : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  RDisplayText& getOrganization() { return m_organization; }
  // number := INTEGER i (0 beyond four octets); 1 out of range, 2 not an
  // INTEGER.  The status stays.
  int getNoticeNumber(int i, int& number);
  int getNoticeNumberCount() const { return m_noticeNumbers.getComponentCount(); }

 private:
  static const zd::rec::RecordLayout& layout();
  RDisplayText m_organization;
  ASN1Sequence m_noticeNumbers;
};

// UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL,
//                           explicitText DisplayText OPTIONAL }
class RUserNotice : public RObject {
 public:
  enum : uint8_t { kNoticeRef = 0x01, kExplicitText = 0x02 };
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RNoticeReference& getNoticeRef() { return m_noticeRef; }
  RDisplayText& getExplicitText() { return m_explicitText; }

 private:
  static const zd::rec::RecordLayout& layout();
  RNoticeReference m_noticeRef;
  RDisplayText m_explicitText;
};
