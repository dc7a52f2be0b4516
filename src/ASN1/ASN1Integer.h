// INTEGER and ENUMERATED: the contents are two's-complement big-endian
// octets.  Big numbers (key parts, serial numbers) travel as those octets.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1Integer : public ASN1Object {
 public:
  ASN1Integer() { m_ucPrimitiveTag = 2; }
  int fromASN1Object(const BinStr& der) override;
  // The shortest two's-complement form of v.
  int setInteger(int v);
  // The value of 1 to 4 contents octets; 0 for none or more than 4.
  int getInteger() const;
  // sign 0 puts 00 before a first byte >= 0x80, sign -1 puts FF before a
  // first byte < 0x80; otherwise the bytes as given.
  int setBigInteger(const unsigned char* bytes, int n, int sign);
  int setBigInteger(const BinStr& bytes, int sign) { return setBigInteger(bytes.data(), bytes.getLength(), sign); }
  // out := the contents (raw) or the contents without one leading 00 or FF
  // sign octet; -1 when the value is negative, else 0.
  int getBigInteger(BinStr& out, bool raw) const;
};

class ASN1Enumerated : public ASN1Integer {
 public:
  ASN1Enumerated() { m_ucPrimitiveTag = 10; }
  int fromASN1Object(const BinStr& der) override;
  int getEnumerated() const { return getInteger(); }
};
