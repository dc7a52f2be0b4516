// Fuzz target: any input given to the key operations as a PKCS#8 key, a
// SubjectPublicKeyInfo or a certificate is mapped or refused with a code,
// never read past; the VID attribute walk and the algorithm tables too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr der(data, static_cast<int>(size));
  for (int hash : {0, 5, 6, 9}) {
    PPrivateKey pri;
    int alg = 0;
    BinStr blob, oid;
    pri.GetPrivateKeyAlgorithm(der, alg, blob, oid, hash == 0 ? 1 : 0, hash, &der, hash == 9);
    PPublicKey pub;
    pub.GetPublicKeyAlgorithm(der, alg, blob, oid, hash, hash == 0 ? 1 : 0);
  }
  PPublicKey pub;
  BinStr spki;
  if (pub.getPublicKeyInfoFromCert(der, spki) == 0) {
    int alg = 0;
    BinStr blob, oid;
    pub.GetPublicKeyAlgorithm(spki, alg, blob, oid, 0, 0);
  }
  pub.isIssuerCert(der, der, false);
  PPrivateKey pri;
  BinStr info(der), random;
  pri.getRandomNumber(info, random, false);
  BinStr again(der);
  pri.setRandomNumber(again, BinStr("\x00\x01", 2));
  PAlgorithmUtil util;
  int alg = 0, mode = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  util.oid2code(text.c_str(), alg, &mode, size > 0 ? data[0] : 0);
  RAlgorithmIdentifier id;
  if (id.fromASN1Object(der) == 0) {
    util.getHashAlgFromSignAlg(id, alg);
    util.parseHashAlgID(id, alg);
  }
  return 0;
}
