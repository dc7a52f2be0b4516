// BIT STRING: the contents are the unused-bits octet followed by the bit
// bytes.  The primitive form only; a constructed one is refused.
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

// A BIT STRING that carries octets (a key, a signature).  It decodes like
// any BIT STRING, so a file holding one with unused bits still reads, but
// its octets are refused (status 1, empty) while bits are unused: no
// padding bit is ever part of what is verified or used as a key.
class ASN1OctetBits : public ASN1BitString {
 public:
  ASN1OctetBits() = default;
  BinStr& getBitString(unsigned int* unusedBits);
};
