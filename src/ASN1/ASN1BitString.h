// BIT STRING: the contents are the unused-bits octet followed by the bit
// bytes.  A constructed encoding is kept as its segments stand.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1BitString : public ASN1Object {
 public:
  ASN1BitString() { m_ucPrimitiveTag = 3; }
  explicit ASN1BitString(const BinStr& der) : ASN1BitString() { m_nStatus = ASN1BitString::fromASN1Object(der); }
  int fromASN1Object(const BinStr& der) override;
  // namedBits 1: a named-bit list (key usage and the like), trailing zero
  // bits are not written.
  int setBitString(const BinStr& bits, unsigned char namedBits);
  // The bit bytes, valid until the next call; *unusedBits := the count.
  BinStr& getBitString(unsigned int* unusedBits);
};
