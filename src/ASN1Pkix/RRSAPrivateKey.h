// PKCS#1 RSAPrivateKey ::= SEQUENCE { version, modulus, publicExponent,
//   privateExponent, prime1, prime2, exponent1, exponent2, coefficient,
//   otherPrimeInfos OtherPrimeInfos OPTIONAL }
// (all INTEGER but the last).  The otherPrimeInfos of a multi-prime key are
// kept as they were read and written back, so its CRT values stay whole.  Eight INTEGERs are read as a key without its version; the
// version is written all the same (0 unless one was read).  The values are
// secrets; their byte strings are wiped when released.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RecordCodec.h"

class RRSAPrivateKey : public RObject {
 public:
  RRSAPrivateKey();

  // Status 1 with "Modulus is negative." for a negative modulus.
  BinStr& getModulus();
  // Status 1 for a negative exponent.
  BinStr& getPublicExponent();

  // omitVersion: write the eight key INTEGERs only.
  const BinStr& toASN1Object(bool omitVersion = false);
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  // The INTEGER's unsigned octets; status 1 with the text when negative.
  BinStr& magnitude(ASN1Integer& value, const char* method, const char* var, const char* negative);
  ASN1Integer m_version;
  ASN1Integer m_modulus;
  ASN1Integer m_publicExponent;
  ASN1Integer m_privateExponent;
  ASN1Integer m_prime1;
  ASN1Integer m_prime2;
  ASN1Integer m_exponent1;
  ASN1Integer m_exponent2;
  ASN1Integer m_coefficient;
  BinStr m_otherPrimeInfos;
};
