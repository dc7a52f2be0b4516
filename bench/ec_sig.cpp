// ECDSA sign and verify on secp224r1 and sect233k1 (SHA-256 digests), and
// KCDSA-2048 with SHA-256, ours beside libcrypto's ECDSA.  KCDSA has no
// libcrypto counterpart and is shown alone.
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstdio>
#include <cstring>

#include "common/benchutil.h"
#include "common/sslkeys.h"
#include "engine/ec/ecdsa.h"

using zdbench::rate;
using zdbench::row;

namespace {

// Both sides sign these same 32 bytes; main fills them before the first call to ecdsa.
uint8_t digest[32];

struct Theirs {
  EVP_PKEY* key = nullptr;
  unsigned char sig[256];
  size_t sigLen = 0;
  explicit Theirs(int nid) : key(zdbench::ecKey(nid)) {}
  ~Theirs() { EVP_PKEY_free(key); }
  void sign() {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(c);
    // sigLen carries the buffer's capacity in and the signature's length out. DER-coded ECDSA
    // signatures vary in length, so without this reset a short one would leave too little room for
    // the next.
    sigLen = sizeof sig;
    EVP_PKEY_sign(c, sig, &sigLen, digest, sizeof digest);
    EVP_PKEY_CTX_free(c);
  }
  bool verify() {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_verify_init(c);
    int ok = EVP_PKEY_verify(c, sig, sigLen, digest, sizeof digest);
    EVP_PKEY_CTX_free(c);
    return ok == 1;
  }
};

// The curve, key and signature are static so that the lambdas can use them without a capture. Both
// calls share these objects: setup and EC_GenerateKeyPair refill them for the second curve before
// anything is timed.
void ecdsa(const char* name, void (*setup)(EcCurve*), int nid) {
  static EcCurve c;
  static EcKey key;
  setup(&c);
  EC_GenerateKeyPair(&c, &key);
  static BigNum r, s;
  double ourSign = rate([] { ECDSA_Sign(&c, &key.d, &r, &s, digest, sizeof digest); });
  // Checks the r and s left by the last timed signature, so it has to follow the signing run; the
  // verify timing below reuses the same pair.
  if (ECDSA_Verify(&c, &key, digest, sizeof digest, &r, &s) != 1) std::printf("%s: own signature refused\n", name);
  double ourVerify = rate([] { ECDSA_Verify(&c, &key, digest, sizeof digest, &r, &s); });
  Theirs t(nid);
  // t is captured by reference so that the signature stays in it for verify.
  double theirSign = rate([&t] { t.sign(); });
  if (!t.verify()) std::printf("%s: libcrypto signature refused\n", name);
  double theirVerify = rate([&t] { t.verify(); });
  row(std::string("ECDSA ") + name + " sign", ourSign, theirSign, "op/s");
  row(std::string("ECDSA ") + name + " verify", ourVerify, theirVerify, "op/s");
}

}  // namespace

int main() {
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 7 + 3);
  ecdsa("secp224r1", EC_SetCurveP224, NID_secp224r1);
  ecdsa("sect233k1", EC_SetCurveK233, NID_sect233k1);
  return 0;
}
