// RSAES-PKCS1-v1_5, the block-type-1 private encryption and RSASSA-PKCS1-v1_5.
#include <cstring>

#include "engine/rand/rand.h"
#include "engine/rsa/rsa.h"
#include "engine/rsa/rsa_util.h"

namespace {

// EM = 00 bt PS 00 M.
// False when the random padding could not be drawn.
bool encodeBlock(uint8_t* em, int k, uint8_t bt, const uint8_t* m, int len) {
  const int psLen = k - len - 3;
  em[0] = 0x00;
  em[1] = bt;
  if (bt == 0x01) {
    std::memset(em + 2, 0xFF, psLen);
  } else {
    if (!RandBytes(em + 2, psLen)) return false;
    for (int i = 0; i < psLen; ++i) {
      while (em[2 + i] == 0)
        if (!RandBytes(em + 2 + i, 1)) return false;
    }
  }
  em[2 + psLen] = 0x00;
  std::memcpy(em + 3 + psLen, m, len);
  return true;
}

}  // namespace

int RSA_EncryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len) {
  const int k = RSA_ModulusLength(key);
  if (len < 0 || len > k - 11) return -1;
  RsaOctets em(k);
  if (!encodeBlock(em.p, k, 0x02, in, len)) return -1;
  return rsaApply(RsaOp::Public, key, out, em.p, k) ? k : -1;
}

int RSA_PrivateEncryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len) {
  const int k = RSA_ModulusLength(key);
  if (len < 0 || len > k - 11) return -1;
  RsaOctets em(k);
  if (!encodeBlock(em.p, k, 0x01, in, len)) return -1;
  return rsaApply(RsaOp::PrivateBlinded, key, out, em.p, k) ? k : -1;
}

int RSA_PublicDecryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len) {
  const int k = RSA_ModulusLength(key);
  if (len != k || k < 11) return -1;
  RsaOctets em(k);
  if (!rsaApply(RsaOp::Public, key, em.p, in, k)) return -1;
  if (em.p[0] != 0x00 || em.p[1] != 0x01) return -1;
  int i = 2;
  while (i < k && em.p[i] == 0xFF) ++i;
  if (i >= k || em.p[i] != 0x00 || i - 2 < 8) return -1;
  const int mLen = k - i - 1;
  std::memcpy(out, em.p + i + 1, mLen);
  return mLen;
}

int RSA_DecryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len) {
  const int k = RSA_ModulusLength(key);
  if (len != k || k < 11) return -1;
  RsaOctets em(k);
  if (!rsaApply(RsaOp::PrivateBlinded, key, em.p, in, k)) return -1;
  // The checks run over the whole block with no early exit, so the timing
  // says nothing about where the padding went wrong.
  uint32_t good = ctEq(em.p[0], 0x00) & ctEq(em.p[1], 0x02);
  uint32_t found = 0;
  int zeroAt = 0;
  for (int i = 2; i < k; ++i) {
    const uint32_t isZero = ctEq(em.p[i], 0x00);
    const uint32_t first = isZero & ~found;
    zeroAt = static_cast<int>(ctSelect(first, static_cast<uint32_t>(i), static_cast<uint32_t>(zeroAt)));
    found |= isZero;
  }
  good &= found & ctGe(static_cast<uint32_t>(zeroAt), 10);  // PS of at least 8 octets
  if (!good) return -1;
  const int mLen = k - zeroAt - 1;
  std::memcpy(out, em.p + zeroAt + 1, mLen);
  return mLen;
}

int RSA_SignPKCS1(const RsaKey* key, uint8_t* sig, int* sigLen, const uint8_t* t, int tLen) {
  const int k = RSA_ModulusLength(key);
  if (*sigLen < k) return -1;
  if (RSA_PrivateEncryptPKCS1(key, sig, t, tLen) < 0) return -1;
  *sigLen = k;
  return 1;
}

int RSA_VerifyPKCS1(const RsaKey* key, const uint8_t* t, int tLen, const uint8_t* sig, int sigLen) {
  const int k = RSA_ModulusLength(key);
  if (sigLen != k || k > RSA_MAX_BYTES) return -1;
  uint8_t m[RSA_MAX_BYTES];
  const int mLen = RSA_PublicDecryptPKCS1(key, m, sig, sigLen);
  if (mLen < 0) return -1;
  // Only the whole DigestInfo counts.  A block holding the bare digest is
  // what the raw private operation makes of 32 chosen octets; taking it here
  // would let anyone who can have that operation run forge a signature on
  // any message.  Callers that want the bare form recover the block with the
  // public operation and compare it themselves.
  if (mLen == tLen && std::memcmp(m, t, tLen) == 0) return 1;
  return -1;
}
