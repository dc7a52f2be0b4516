#include "src/ASN1Pkix/keys/PCryptUtil.h"

#include "src/ASN1Pkix/keys/KeyAlgorithms.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"

namespace {

const char kTestText[] = "Key pair check: this text is signed by the key, then verified again";
static_assert(sizeof kTestText - 1 == 67, "the key-pair check signs 67 octets");

}  // namespace

int PCryptUtil::verifySignatureWithCert(const BinStr& cert, const BinStr& privateKeyInfo) {
  const BinStr text(kTestText, static_cast<int>(sizeof kTestText - 1));
  // SHA-1, except for an EC key on a curve the provider signs on with
  // SHA-256 only (the refusal code 39 of those curves with SHA-1).
  PPrivateKey privateKey;
  BinStr signature;
  int hashAlg = zd::keys::kSHA1;
  int rc = privateKey.genSignature(privateKeyInfo, hashAlg, text, signature, &cert, true, 0);
  if (rc == 39) {
    hashAlg = zd::keys::kSHA256;
    rc = privateKey.genSignature(privateKeyInfo, hashAlg, text, signature, &cert, true, 0);
  }
  if (rc != 0) {
    return ZD_FAIL("PCryptUtil", "verifySignatureWithCert", "privateKey", 1, privateKey.getErrorMessage());
  }
  PPublicKey publicKey;
  if (publicKey.verifySignatureWithCert(cert, text, signature, hashAlg == zd::keys::kSHA1 ? 0 : hashAlg) != 0) {
    return ZD_FAIL("PCryptUtil", "verifySignatureWithCert", "publicKey", 2, publicKey.getErrorMessage());
  }
  return 0;
}
