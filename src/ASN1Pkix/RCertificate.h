// The X.509 certificate as records:
//   Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
//       signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//   TBSCertificate ::= SEQUENCE { version [0] EXPLICIT INTEGER DEFAULT v1,
//       serialNumber INTEGER, signature AlgorithmIdentifier, issuer Name,
//       validity Validity, subject Name, subjectPublicKeyInfo,
//       issuerUniqueID [1] IMPLICIT BIT STRING OPTIONAL,
//       subjectUniqueID [2] IMPLICIT BIT STRING OPTIONAL,
//       extensions [3] EXPLICIT Extensions OPTIONAL }
// A decoded certificate and its TBS part keep the DER they came in: while
// unchanged they re-encode to exactly those bytes, so signatures are checked
// and certificates stored as received.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RTime.h"
#include "src/ASN1Pkix/ReceivedDer.h"

class RTBSCertificate : public RObject {
 public:
  // Presence bits.
  enum : uint8_t { kVersion = 1, kIssuerUniqueID = 2, kSubjectUniqueID = 4, kExtensions = 8 };

  RTBSCertificate();

  // 0 for a version 1 certificate, 2 for version 3.
  int getVersion() const { return m_version.getInteger(); }
  // The serial number's contents octets: all of them (raw), or without one
  // leading 00 or FF octet for display.  Serials are compared raw.
  BinStr& getSerialNumber(bool raw);
  RAlgorithmIdentifier& getSignature() { return m_signature; }
  RRDNSequence& getIssuer() { return m_issuer; }
  RValidity& getValidity() { return m_validity; }
  RRDNSequence& getSubject() { return m_subject; }
  RSubjectPublicKeyInfo& getSubjectPublicKeyInfo() { return m_subjectPublicKeyInfo; }
  BinStr& getIssuerUniqueID();
  BinStr& getSubjectUniqueID();
  // Meaningful when kExtensions is set.
  RExtensions& getExtensions() { return m_extensions; }

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ASN1Integer m_serialNumber;
  RAlgorithmIdentifier m_signature;
  RRDNSequence m_issuer;
  RValidity m_validity;
  RRDNSequence m_subject;
  RSubjectPublicKeyInfo m_subjectPublicKeyInfo;
  ASN1BitString m_issuerUniqueID;
  ASN1BitString m_subjectUniqueID;
  RExtensions m_extensions;
  ReceivedDer m_received;
};

class RCertificate : public RObject {
 public:
  RCertificate() = default;
  explicit RCertificate(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  RTBSCertificate& getTBSCertificate() { return m_tbsCertificate; }
  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  // The signature bit-string bytes without the unused-bits octet.
  BinStr& getSignature();

  // untagged: leave the record's own tagging off.
  const BinStr& toASN1Object(bool untagged = false);
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  RTBSCertificate m_tbsCertificate;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetBits m_signature;
  ReceivedDer m_received;
};
