// The per-signer records of SignedData (CMS, and PKCS#7, which has the same
// shape):
//   SignerInfo ::= SEQUENCE { version CMSVersion, sid SignerIdentifier,
//       digestAlgorithm AlgorithmIdentifier,
//       signedAttrs [0] IMPLICIT SET OF Attribute OPTIONAL,
//       signatureAlgorithm AlgorithmIdentifier, signature OCTET STRING,
//       unsignedAttrs [1] IMPLICIT SET OF Attribute OPTIONAL }
//   SignerIdentifier ::= CHOICE { issuerAndSerialNumber IssuerAndSerialNumber,
//       subjectKeyIdentifier [0] IMPLICIT OCTET STRING }
//   IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }
// The records check structure only: versions against choices, algorithms
// and signatures are the message processing's business.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/cms/RAttribute.h"

// An ASN.1 NULL in the issuer's place stands for "no issuer given".
class RIssuerAndSerialNumber : public RObject {
 public:
  enum : uint8_t { kIssuer = 1 };

  RIssuerAndSerialNumber() = default;
  explicit RIssuerAndSerialNumber(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  int setIssuer(const RRDNSequence& issuer);
  // magnitude: the serial as unsigned big-endian octets; written as a
  // non-negative INTEGER (00 put in front of a first octet >= 0x80).
  void setSerialNumber(const BinStr& magnitude);
  RRDNSequence& getIssuer();
  // raw false: the contents without a leading sign octet, status 1 for a
  // negative serial.  raw true: every contents octet, sign octet included,
  // the form serials are compared in.
  BinStr& getSerialNumber(bool raw = false);

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  RRDNSequence m_issuer;
  ASN1Integer m_serialNumber;
};

class RSignerIdentifier : public RObject {
 public:
  enum : uint8_t { kNone = 0, kIssuerAndSerialNumber = 1, kSubjectKeyIdentifier = 2 };

  int setIssuerAndSerialNumber(const RIssuerAndSerialNumber& isn);
  // Written [0] IMPLICIT: 80 len octets.
  int setSubjectKeyIdentifier(const BinStr& keyId);
  RIssuerAndSerialNumber& getIssuerAndSerialNumber();
  BinStr& getSubjectKeyIdentifier();

  // The chosen alternative; the record's own tagging is not applied.  A key
  // identifier is written in the tagging it was received in ([0] IMPLICIT or
  // [0] EXPLICIT).
  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  RIssuerAndSerialNumber m_issuerAndSerialNumber;
  ASN1OctetString m_subjectKeyIdentifier;
};

class RSignerInfo : public RObject {
 public:
  enum : uint8_t { kSignedAttrs = 1, kUnsignedAttrs = 2 };

  RSignerInfo() = default;
  explicit RSignerInfo(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  // 0 to 4.
  int setVersion(int version);
  int setSid(const RSignerIdentifier& sid);
  int setDigestAlgorithm(const RAlgorithmIdentifier& alg);
  // attrs: already in the order to be written (DER SET order for signing).
  int setSignedAttres(const RAttributes& attrs);
  int setSignatureAlgorithm(const RAlgorithmIdentifier& alg);
  int setSignature(const BinStr& octets);
  int setUnsignedAttrs(const RAttributes& attrs);

  int getVersion() const { return m_version.getInteger(); }
  RSignerIdentifier& getSid() { return m_sid; }
  RAlgorithmIdentifier& getDigestAlgorithm() { return m_digestAlgorithm; }
  // The bytes the signature covers: getSignedAttrs().getSetEncoding().
  RAttributes& getSignedAttrs() { return m_signedAttrs; }
  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  BinStr& getSignature();
  RAttributes& getUnsignedAttrs() { return m_unsignedAttrs; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RSignerIdentifier m_sid;
  RAlgorithmIdentifier m_digestAlgorithm;
  RAttributes m_signedAttrs;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetString m_signature;
  RAttributes m_unsignedAttrs;
};
