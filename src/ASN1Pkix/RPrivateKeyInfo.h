// PKCS#8 PrivateKeyInfo ::= SEQUENCE { version INTEGER,
//     privateKeyAlgorithm AlgorithmIdentifier, privateKey OCTET STRING,
//     attributes [0] IMPLICIT Attributes OPTIONAL }
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RPKCS12Attributes.h"

// Holds the key's parts as separate members; the setters fill them and toASN1Object encodes
// whatever they hold at that moment.
class RPrivateKeyInfo : public RObject {
 public:
  RPrivateKeyInfo() = default;
  // A failed decode shows only in the status, so check it before using the object.
  explicit RPrivateKeyInfo(const BinStr& der) : RPrivateKeyInfo() { m_nStatus = fromASN1Object(der); }

  // 0 to 4.
  int setVersion(int version);
  // A decoded key may give a number outside setVersion's range.
  int getVersion() const { return m_version.getInteger(); }
  int setPrivateKeyAlgorithm(const RAlgorithmIdentifier& alg);
  RAlgorithmIdentifier& getPrivateKeyAlgorithm() { return m_privateKeyAlgorithm; }
  int setPrivateKey(const BinStr& keyDer);
  BinStr& getPrivateKey();
  // Success also sets presence bit 1, which marks the optional attributes as to be written.
  int setAttributes(const RPKCS12Attributes& attrs);
  RPKCS12Attributes& getAttributes();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RAlgorithmIdentifier m_privateKeyAlgorithm;
  ASN1OctetString m_privateKey;
  RPKCS12Attributes m_attributes;
};
