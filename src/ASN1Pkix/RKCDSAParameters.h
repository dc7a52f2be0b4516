// KCDSA domain parameters, the parameters of a KCDSA AlgorithmIdentifier:
//   SEQUENCE { p INTEGER, q INTEGER, g INTEGER, j INTEGER OPTIONAL,
//              seed OCTET STRING OPTIONAL, count INTEGER OPTIONAL }
// The optional members are told apart by their universal tags, in order.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"

class RKCDSAParameters : public RObject {
 public:
  enum : uint8_t { kJ = 1, kSeed = 2, kCount = 4 };


  void setOddPrime(const BinStr& magnitude);
  void setOddPrimeQ(const BinStr& magnitude);
  void setGenerator(const BinStr& magnitude);
  // Status 1 for a negative value; a success leaves the status as it was.
  BinStr& getOddPrime();
  BinStr& getOddPrimeQ();
  BinStr& getGenerator();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  BinStr& magnitude(ASN1Integer& v, const char* var, const char* negative);
  ASN1Integer m_p;
  ASN1Integer m_q;
  ASN1Integer m_g;
  ASN1Integer m_j;
  ASN1OctetString m_seed;
  ASN1Integer m_count;
};
