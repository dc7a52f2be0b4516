// The PKCS#6 extended certificate:
//   ExtendedCertificate ::= SEQUENCE {
//       extendedCertificateInfo ExtendedCertificateInfo,
//       signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//   ExtendedCertificateInfo ::= SEQUENCE { version INTEGER,
//       certificate Certificate, attributes SET OF Attribute }
// Filled by decoding and read by re-encoding; the signature is not checked
// here.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/RAttribute.h"

class RExtendedCertificateInfo : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RCertificate m_certificate;
  RAttributes m_attributes;
};

class RExtendedCertificate : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  // Reads the plain SEQUENCE, a context tag around it (A0 len 30 ...), and
  // the [n] IMPLICIT form, whose tag stands in the SEQUENCE's place (A0 len
  // 30 info 30 alg 03 sig, as PKCS#7 and CMS write it).  Either tagged form
  // is written back as a tag around the SEQUENCE.
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  RExtendedCertificateInfo m_extendedCertificateInfo;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetBits m_signature;
};
