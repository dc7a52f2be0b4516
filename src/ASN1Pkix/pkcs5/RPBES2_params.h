// PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
//     encryptionScheme AlgorithmIdentifier }   (RFC 8018 A.4)
// The parameters of id-PBES2 (1 2 840 113549 1 5 13).
#pragma once
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

// Holds the two AlgorithmIdentifiers of a PBES2 record and moves them to and from DER through one
// shared layout. A writer sets both parts before toASN1Object; a reader calls fromASN1Object first
// and then takes the parts by reference.
class RPBES2_params : public RObject {
 public:
  int setKeyDerivationFunc(const RAlgorithmIdentifier& kdf);
  int setEncryptionScheme(const RAlgorithmIdentifier& scheme);
  RAlgorithmIdentifier& getKeyDerivationFunc() { return m_keyDerivationFunc; }
  RAlgorithmIdentifier& getEncryptionScheme() { return m_encryptionScheme; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_keyDerivationFunc;
  RAlgorithmIdentifier m_encryptionScheme;
};
