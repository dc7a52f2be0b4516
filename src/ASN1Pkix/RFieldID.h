// FieldID ::= SEQUENCE { fieldType OBJECT IDENTIFIER, parameters ANY }
// (X9.62); the parameters (a prime, or the characteristic-two basis) are
// held whole and written back unchanged.
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RecordCodec.h"

class RFieldID : public RObject {
 public:

  BinStr& getFieldType();
  BinStr& getParameters() { return m_parameters; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_fieldType;
  BinStr m_parameters;
};
