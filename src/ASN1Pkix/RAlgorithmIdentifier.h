// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
//                                    parameters ANY OPTIONAL }
// The parameters are held as the DER of whatever value stands there and are
// never interpreted here; the key-parameter and PBE records read them.
// Presence bit 1: the parameters are written (or were met).
#pragma once
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/RecordCodec.h"

class RAlgorithmIdentifier : public RObject {
 public:
  // oidText: decimal arcs separated by blanks (any non-digit separates).
  // clearParameters: the held parameters are kept but no longer written.
  int setAlgorithm(const BinStr& oidText, bool clearParameters);
  int setAlgorithm(const char* oidText, bool clearParameters);
  BinStr& getAlgorithm();
  // der is taken as it stands (05 00 for a NULL) and will be written.
  void setParameters(const BinStr& der);
  // The held value itself, whether or not it is to be written.
  BinStr& getParameters();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_algorithm;
  BinStr m_parameters;
};
