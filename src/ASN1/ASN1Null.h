// NULL: only the tag; encodes as 05 00 unless a value is set.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1Null : public ASN1Object {
 public:
  ASN1Null() { m_ucPrimitiveTag = 5; }
  int fromASN1Object(const BinStr& der) override;
};
