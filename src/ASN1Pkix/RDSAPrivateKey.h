// The KCDSA signing blob SEQUENCE { p, q, g, x, y }, assembled from the
// domain parameters, the private value x and the public value y.
#pragma once
#include "src/ASN1Pkix/RDSAPublicKey.h"

class RDSAPrivateKey : public RKCDSADomain {
 public:
  // p, q, g from the first three components of der; further ones are
  // ignored.
  int setParam(const BinStr& der) { return readDomain(paramLayout(), der); }
  int setKey(const BinStr& xDer, const BinStr& yDer);

  // y is written only after setKey succeeded.
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  static const zd::rec::RecordLayout& paramLayout();
  ASN1Integer m_x;  // secret
  ASN1Integer m_y;
};
