// Curve ::= SEQUENCE { a FieldElement, b FieldElement,
//                      seed BIT STRING OPTIONAL }      (X9.62)
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"

class RCurve : public RObject {
 public:


  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_FieldElement_a;
  ASN1OctetString m_FieldElement_b;
  ASN1BitString m_seed;
};
