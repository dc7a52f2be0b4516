// Checks that a private key and a certificate belong together.
#pragma once
#include "src/ASN1/PObject.h"

class PCryptUtil : public PObject {
 public:
  // 0 when a signature of the key (PKCS#8 PrivateKeyInfo) over a fixed
  // text verifies with the certificate's key.
  int verifySignatureWithCert(const BinStr& cert, const BinStr& privateKeyInfo);
};
