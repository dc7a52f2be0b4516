/*
 * Runs one RSA operation on a k-octet block by way of big numbers, and hashes messages with SHA-1
 * or SHA-256, whichever the constructor fixed.
 */
#include "engine/rsa/rsa_util.h"

bool rsaApply(RsaOp op, const RsaKey* key, uint8_t* out, const uint8_t* in, int k) {
  if (k < 1 || k > RSA_MAX_BYTES) return false;
  BigNum x, y;
  bool ok = BN_FromBytes(&x, in, k) == 1;
  if (ok) {
    switch (op) {
      case RsaOp::Public: ok = RSA_Public(&y, &x, key) > 0; break;
      case RsaOp::Private: ok = RSA_Private(&y, &x, key) > 0; break;
      case RsaOp::PrivateBlinded: ok = RSA_PrivateBlinded(&y, &x, key) > 0; break;
    }
  }
  if (ok) ok = BN_ToBytesFixed(out, &y, k) == k;
  // Failures above clear ok instead of returning, so both wipes run on every path past the size
  // check.
  zd::secureWipe(&x, sizeof x);
  zd::secureWipe(&y, sizeof y);
  return ok;
}

RsaHash::RsaHash(int hashKind) : m_sha256(hashKind == 2) {
  if (m_sha256)
    SHA256_Init(&m_ctx.sha256);
  else
    SHA1_Init(&m_ctx.sha1);
}

void RsaHash::update(const uint8_t* p, int n) {
  // A negative n cast to size_t would become a huge length.
  if (n <= 0) return;
  if (m_sha256)
    SHA256_Update(&m_ctx.sha256, p, static_cast<size_t>(n));
  else
    SHA1_Update(&m_ctx.sha1, p, static_cast<size_t>(n));
}

void RsaHash::final(uint8_t* out) {
  if (m_sha256) {
    SHA256_Final(&m_ctx.sha256, out);
    SHA256_Init(&m_ctx.sha256);
  } else {
    SHA1_Final(&m_ctx.sha1, out);
    SHA1_Init(&m_ctx.sha1);
  }
}
