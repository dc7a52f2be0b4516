// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier,
//                                     subjectPublicKey BIT STRING }
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class RSubjectPublicKeyInfo : public RObject {
 public:
  int setAlgorithm(const RAlgorithmIdentifier& alg);
  RAlgorithmIdentifier& getAlgorithm() { return m_algorithm; }
  // The key octets, written with 0 unused bits.
  int setSubjectPublicKey(const BinStr& keyBytes);
  // The key octets without the unused-bits octet.
  BinStr& getSubjectPublicKey();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_algorithm;
  ASN1OctetBits m_subjectPublicKey;
};
