// OCTET STRING.  A constructed (BER) encoding is flattened when it is read:
// the segments' contents are joined, and the value re-encodes as a primitive
// OCTET STRING.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1OctetString : public ASN1Object {
 public:
  ASN1OctetString() { m_ucPrimitiveTag = 4; }
  explicit ASN1OctetString(const BinStr& der) : ASN1OctetString() {
    m_nStatus = ASN1OctetString::fromASN1Object(der);
  }
  int fromASN1Object(const BinStr& der) override;

 private:
  int extractValue();
};
