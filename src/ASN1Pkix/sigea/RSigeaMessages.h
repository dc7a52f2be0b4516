// The two messages of the signature-based challenge-response
// authentication between a server and a client of this library:
//
//   Challenge ::= SEQUENCE { serverRandom OCTET STRING }
//   Response  ::= SEQUENCE { clientRandom OCTET STRING,
//                            clientName OCTET STRING,      -- "client"
//                            signatureAlgorithm AlgorithmIdentifier,
//                            signature BIT STRING,
//                            certificate Certificate }     -- as received
//
// The client signs clientRandom || serverRandom || clientName.  The
// certificate is carried as its DER and never decoded here: the server
// validates it before trusting the client.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class RSigeaChallenge : public RObject {
 public:
  // Codes of fromASN1Object that a caller tells apart.
  enum : int { kCountWrong = 2 };

  void setServerRandom(const BinStr& random) { m_serverRandom.setValue(random); }
  BinStr& getServerRandom() { return m_serverRandom.getValue(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_serverRandom;
};

class RSigeaResponse : public RObject {
 public:
  // Codes of fromASN1Object, by the component that failed.
  enum : int {
    kNotSequence = 1, kCountWrong = 2,
    kClientRandomTag = 5, kClientRandom = 4,
    kClientNameTag = 8, kClientName = 7,
    kAlgorithmTag = 11, kAlgorithm = 10,
    kSignatureTag = 14, kSignature = 13,
  };

  void setClientRandom(const BinStr& random) { m_clientRandom.setValue(random); }
  void setClientName(const BinStr& name) { m_clientName.setValue(name); }
  int setSignatureAlgorithm(const RAlgorithmIdentifier& alg);
  int setSignature(const BinStr& signature) { return m_signature.setBitString(signature, 0); }
  void setCertificate(const BinStr& certDer) { m_certificate = certDer; }

  BinStr& getClientRandom() { return m_clientRandom.getValue(); }
  BinStr& getClientName() { return m_clientName.getValue(); }
  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  BinStr& getSignature(unsigned int* unusedBits) { return m_signature.getBitString(unusedBits); }
  const BinStr& getCertificate() const { return m_certificate; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_clientRandom;
  ASN1OctetString m_clientName;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1BitString m_signature;
  BinStr m_certificate;
};
