// PKCS#1 RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER },
// what the subjectPublicKey of an RSA key info holds.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RecordCodec.h"

class RRSAPublicKey : public RObject {
 public:

  // Unsigned big-endian magnitudes.
  void setModulus(const BinStr& magnitude);
  void setPublicExponent(const BinStr& magnitude);
  // Status 1 when the INTEGER is negative (the octets are still returned).
  BinStr& getModulus();
  // Leaves the status as it was on success.
  BinStr& getPublicExponent();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_modulus;
  ASN1Integer m_publicExponent;
};
