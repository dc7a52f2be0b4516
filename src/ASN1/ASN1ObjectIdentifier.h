// OBJECT IDENTIFIER.  Identifiers travel through the library as text of
// decimal arcs, such as "1 2 840 113549 1 7 2".
#pragma once
#include "src/ASN1/ASN1Object.h"

class ASN1ObjectIdentifier : public ASN1Object {
 public:
  static constexpr int kMaxArcs = 19;

  ASN1ObjectIdentifier() { m_ucPrimitiveTag = 6; }
  explicit ASN1ObjectIdentifier(const BinStr& der) : ASN1ObjectIdentifier() {
    m_nStatus = ASN1ObjectIdentifier::fromASN1Object(der);
  }
  int fromASN1Object(const BinStr& der) override;
  // Every run of decimal digits is one arc; anything else separates arcs.
  // 0, or 3 (fewer than 2 arcs, or an arc too large), 2 (more than 19).
  int setOID(const char* text);
  int setOID(const BinStr& text) { return setOID(text.c_str()); }
  // The arcs joined by separator, valid until the next call.
  BinStr& getOID(char separator);
};
