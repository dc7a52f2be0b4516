// Checks that a private key and a certificate belong together.
#pragma once
#include "src/ASN1/PObject.h"

class PCryptUtil : public PObject {
 public:
  // 0 when a signature of the key (PKCS#8 PrivateKeyInfo) over a fixed
  // text verifies with the certificate's key.
  int verifySignatureWithCert(const BinStr& cert, const BinStr& privateKeyInfo);

  enum : int { kFits = 0, kStranger = 1, kUnreadable = 2, kNoCertificate = 3 };
  // Whether the key belongs to the certificate, checked before a signature
  // is made: the public part the key carries (an RSA modulus and exponent,
  // an EC key's point) against the certificate's key, and for a key that
  // carries none (KCDSA, an EC key without its point) the signing test
  // above.  kNoCertificate: cert is no certificate; kUnreadable: the key
  // does not decode or cannot sign, which the signing step reports in its
  // own terms.
  int keyFitsCertificate(const BinStr& cert, const BinStr& privateKeyInfo);
};
