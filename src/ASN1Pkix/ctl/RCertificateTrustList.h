// The certificate trust list: the eContent (type 1 3 6 1 4 1 311 10 1) of
// a SignedData, a signed list of the hashes of trusted certificates.
//   CertificateTrustList ::= SEQUENCE { version INTEGER OPTIONAL (1 when absent),
//       subjectUsage SEQUENCE OF OBJECT IDENTIFIER, listIdentifier OCTET STRING OPTIONAL,
//       sequenceNumber INTEGER, thisUpdate Time, nextUpdate Time,
//       subjectAlgorithm AlgorithmIdentifier,
//       trustedSubjects SEQUENCE OF TrustedSubject OPTIONAL, extensions Extensions OPTIONAL }
//   TrustedSubject ::= SEQUENCE { subjectIdentifier OCTET STRING,
//       subjectAttributes SEQUENCE OF Attribute OPTIONAL }
// Decoded only (the two lists also re-encode, for copying).  Extensions
// under [0] EXPLICIT, and attributes written as a SET, are not read.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RTime.h"

class RSubjectUsage : public zd::rec::RList<ASN1Sequence> {
 public:
  RSubjectUsage() : RList("RSubjectUsage", "m_subjectUsage") {}
};

class RTrustedSubjects : public zd::rec::RList<ASN1Sequence> {
 public:
  RTrustedSubjects() : RList("RTrustedSubjects", "m_trustedSubjects") {}
  BinStr& getTrustedSubject(int i) { return element(i, "getTrustedSubject"); }
};

class RTrustedCertificateAttributes : public zd::rec::RList<ASN1Sequence> {
 public:
  RTrustedCertificateAttributes() : RList("RTrustedCertificateAttributes", "m_trustedCertificateAttributes") {}
};

class RTrustedCertificate : public RObject {
 public:
  enum : uint8_t { kAttributes = 0x01 };

  BinStr& getTrustedCertificateHash() { return m_trustedCertificateHash.getValue(); }
  RTrustedCertificateAttributes& getTrustedCertificateAttributes() { return m_trustedCertificateAttributes; }

  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_trustedCertificateHash;
  RTrustedCertificateAttributes m_trustedCertificateAttributes;
};

class RCertificateTrustList : public RObject {
 public:
  enum : uint8_t { kListIdentifier = 0x02, kTrustedSubjects = 0x04, kExtensions = 0x08 };

  int getVersion() const { return m_version.getInteger(); }
  RSubjectUsage& getSubjectUsage() { return m_subjectUsage; }
  BinStr& getListIdentifier() {
    m_nStatus = 0;
    return m_listIdentifier.getValue();
  }
  // The sequence number's octets without a leading sign octet.
  BinStr& getSequenceNumber() {
    m_SequenceNumber.getBigInteger(m_bsResult, false);
    return m_bsResult;
  }
  RTime& getThisUpdate() { return m_thisUpdate; }
  RTime& getNextUpdate() { return m_NextUpdate; }
  RAlgorithmIdentifier& getSubjectAlgorithm() { return m_subjectAlgorithm; }
  RTrustedSubjects& getTrustedSubjects() { return m_trustedSubjects; }
  RExtensions& getExtensions() { return m_extensions; }

  int fromASN1Object(const BinStr& der);

 private:
  ASN1Integer m_version;
  RSubjectUsage m_subjectUsage;
  ASN1OctetString m_listIdentifier;
  ASN1Integer m_SequenceNumber;
  RTime m_thisUpdate;
  RTime m_NextUpdate;
  RAlgorithmIdentifier m_subjectAlgorithm;
  RTrustedSubjects m_trustedSubjects;
  RExtensions m_extensions;
};
