// The KCDSA signing blob SEQUENCE { p, q, g, x, y }, assembled from the
// domain parameters, the private value x and the public value y.
#pragma once
#include "src/ASN1Pkix/RDSAPublicKey.h"

class RDSAPrivateKey : public RKCDSADomain {
 public:
  // p, q, g from the first three components of der; further ones are
  // ignored.
  int setParam(const BinStr& der) { return readDomain(paramSpec(), der); }
  int setKey(const BinStr& xDer, const BinStr& yDer);

  // y is written only after setKey succeeded.
  const BinStr& toASN1Object() { return encodeRecord(spec()); }

 private:
  static const zd::rec::RecordSpec& spec();
  static const zd::rec::RecordSpec& paramSpec();
  ASN1Integer m_x;  // secret
  ASN1Integer m_y;
};
