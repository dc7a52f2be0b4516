// EncryptedPrivateKeyInfo ::= SEQUENCE {
//     encryptionAlgorithm AlgorithmIdentifier, encryptedData OCTET STRING }
#pragma once
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

// Carries an encrypted private key as two parts held by value, filled either by the setters for
// encoding or by decoding for the getters. The constructor that takes DER first runs the default
// one and then keeps the decoding result in m_nStatus, where its caller has to look for a failure.
class REncryptedPrivateKeyInfo : public RObject {
 public:
  REncryptedPrivateKeyInfo() = default;
  explicit REncryptedPrivateKeyInfo(const BinStr& der) : REncryptedPrivateKeyInfo() { m_nStatus = fromASN1Object(der); }

  int setEncryptionAlgorithm(const RAlgorithmIdentifier& alg);
  RAlgorithmIdentifier& getEncryptionAlgorithm() { return m_encryptionAlgorithm; }
  int setEncryptedData(const BinStr& data);
  BinStr& getEncryptedData();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_encryptionAlgorithm;
  ASN1OctetString m_encryptedData;
};
