// PBKDF2-params ::= SEQUENCE {
//     salt CHOICE { specified OCTET STRING, otherSource AlgorithmIdentifier },
//     iterationCount INTEGER, keyLength INTEGER OPTIONAL,
//     prf AlgorithmIdentifier DEFAULT hmacWithSHA1 }   (RFC 8018 A.2)
// Flags: kSpecified / kOtherSource tell the salt's alternative, kKeyLength
// its presence, kPrf that the prf is to be written.  A decoded record holds
// the prf it met, or hmacWithSHA1 with NULL parameters when none was there,
// and never sets kPrf.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class RPBKDF2_params : public RObject {
 public:
  enum : uint8_t { kSpecified = 1, kOtherSource = 2, kKeyLength = 4, kPrf = 8 };

  // The salt as the specified OCTET STRING.
  void setSalt(const BinStr& salt);
  void setIterationCount(int count);
  void setKeyLength(int length);
  // The specified salt; empty when the salt is otherSource.
  BinStr& getSalt();
  int getIterationCount() const { return m_iterationCount.getInteger(); }
  int getKeyLength() const { return m_keyLength.getInteger(); }
  RAlgorithmIdentifier& getPrf() { return m_prf; }
  RAlgorithmIdentifier& getOtherSource() { return m_otherSource; }

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_specified;
  RAlgorithmIdentifier m_otherSource;
  ASN1Integer m_iterationCount;
  ASN1Integer m_keyLength;
  RAlgorithmIdentifier m_prf;
};
