// BOOLEAN.  Any non-zero contents octet reads as TRUE (BER), so a flag
// written as 01 by another encoder still counts; TRUE is written as FF.
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1Boolean : public ASN1Object {
 public:
  ASN1Boolean() { m_ucPrimitiveTag = 1; }
  int fromASN1Object(const BinStr& der) override;
  int setBoolean(bool b);
  bool getBoolean() const;
};
