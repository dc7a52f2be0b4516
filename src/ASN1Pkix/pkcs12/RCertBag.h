// CertBag ::= SEQUENCE { certId OBJECT IDENTIFIER,
//     certValue [0] EXPLICIT ANY DEFINED BY certId }
// CRLBag ::= SEQUENCE { crlId OBJECT IDENTIFIER,
//     crlValue [0] EXPLICIT ANY DEFINED BY crlId }   (RFC 7292 4.2.3, 4.2.4)
// The values are the TLV inside [0] (for x509Certificate and x509CRL an
// OCTET STRING around the DER), kept and written as they stand.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RecordCodec.h"

class RCertBag : public RObject {
 public:
  int setCertId(const char* oidText);
  void setCertValue(const BinStr& tlv) { m_certValue = tlv; }
  BinStr& getCertId();
  BinStr& getCertValue();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_certId;
  BinStr m_certValue;
};

class RCRLBag : public RObject {
 public:
  int setCrlId(const char* oidText);
  void setCrlValue(const BinStr& tlv) { m_crlValue = tlv; }
  BinStr& getCrlId();
  BinStr& getCrlValue() { return m_crlValue; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_crlId;
  BinStr m_crlValue;
};
