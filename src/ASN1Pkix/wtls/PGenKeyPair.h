// Wraps a bare public key into the DER of an X.509 SubjectPublicKeyInfo,
// the algorithm identifier and its parameters chosen by a key-algorithm
// number.  It generates no keys.
//
//   nAlgo        algorithm identifier         parameters      publicKey given
//   1, 2, 3      rsaEncryption                NULL            RSAPublicKey DER
//   7 to 10      KCDSA                        SEQUENCE {p,q,g} SEQUENCE {p,q,g,y}
//   15, 16, 17   id-ecPublicKey               secp160r1, c2pnb163v1, sect163k1
//                                                             BIT STRING of the point
#pragma once
#include "base/BinStr.h"
#include "src/ASN1/PObject.h"

class PGenKeyPair : public PObject {
 public:
  PGenKeyPair() = default;
  ~PGenKeyPair() override = default;

  // PublicKeyInfo with one more report on failure; 0 or 1.
  int makePublicKeyInfoWithGeneratedKey(int nAlgo, const BinStr& publicKey, BinStr& spkiDer);
  // spkiDer := the SubjectPublicKeyInfo (unchanged on failure); 0 or the
  // code of the failing step.
  int PublicKeyInfo(int nAlgo, const BinStr& publicKey, BinStr& spkiDer);

  // The algorithm identifier as OID text; 1 for an unknown number.
  static int GetOIDbyAlgorithm(int nAlgo, BinStr& oidText);
  // The named curve of 15, 16 and 17; 1 for any other number.
  static int GetEccOID(int nAlgo, BinStr& curveOid);
};
