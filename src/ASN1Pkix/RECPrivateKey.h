// RFC 5915 ECPrivateKey ::= SEQUENCE { version INTEGER,
//     privateKey OCTET STRING, parameters [0] EXPLICIT ECParameters OPTIONAL,
//     publicKey [1] EXPLICIT BIT STRING OPTIONAL }
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RecpkParameters.h"

class RECPrivateKey : public RObject {
 public:
  enum : uint8_t { kParameters = 1, kPublicKey = 2 };

  RECPrivateKey();


  // The private scalar as big-endian octets.
  BinStr& getPrivateKey();
  RecpkParameters& getParameters() { return m_parameters; }
  BinStr& getPublicKey();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ASN1OctetString m_privateKey;
  RecpkParameters m_parameters;
  ASN1OctetBits m_publicKey;
};
