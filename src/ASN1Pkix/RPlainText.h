// SEQUENCE OF OCTET STRING: the container through which ordered lists of
// byte strings (certificate lists, directory values) cross the exported
// interface as one buffer.
#pragma once
#include "src/ASN1/RList.h"

class RPlainText : public zd::rec::RList<ASN1Sequence> {
 public:
  RPlainText() : RList("RPlainText", "m_SEQ") {}

  // Appends the bytes as one OCTET STRING.
  int add(const BinStr& bytes);
  // The octets of element i (a constructed OCTET STRING is flattened).
  BinStr& get(int i);
};
