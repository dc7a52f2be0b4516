// X9.62 Ecdsa-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RecordCodec.h"

// Holds the two numbers of an ECDSA signature, reached as magnitudes through the setters and
// getters and as DER through the record table. Each getter resets the status and returns a
// reference to a shared buffer, not a copy.
class RECDSA_Sig_Value : public RObject {
 public:

  // Unsigned big-endian magnitudes.
  int setParam_r(const BinStr& magnitude);
  int setParam_s(const BinStr& magnitude);
  BinStr& getParam_r();
  BinStr& getParam_s();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  int setMagnitude(ASN1Integer& v, const char* method, const char* var, const BinStr& magnitude);
  BinStr& magnitude(ASN1Integer& v, const char* method, const char* var, const char* negative);
  ASN1Integer m_r;
  ASN1Integer m_s;
};
