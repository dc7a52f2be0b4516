// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier,
//     digest OCTET STRING }   (PKCS#1, PKCS#7; the mac of a PFX's MacData)
#pragma once
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class RDigestInfo : public RObject {
 public:
  int setDigestAlgorithm(const RAlgorithmIdentifier& alg);
  int setDigest(const BinStr& digest);
  RAlgorithmIdentifier& getDigestAlgorithm() { return m_digestAlgorithm; }
  BinStr& getDigest();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_digestAlgorithm;
  ASN1OctetString m_digest;
};
