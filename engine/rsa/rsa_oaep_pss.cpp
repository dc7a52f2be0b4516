// MGF1, RSAES-OAEP and RSASSA-PSS (PKCS#1 v2.1).
#include <cstring>

#include "engine/rand/rand.h"
#include "engine/rsa/rsa.h"
#include "engine/rsa/rsa_util.h"

// Stretches seed to outLen octets by hashing seed || counter for counter = 0, 1, 2 and so on. The
// counter goes in as four octets, highest first.
int RSA_MGF1(int hashKind, uint8_t* out, int outLen, const uint8_t* seed, int seedLen) {
  RsaHash h(hashKind);
  uint8_t t[SHA256_DIGEST_LEN];
  for (uint32_t counter = 0; outLen > 0; ++counter) {
    const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                          static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    h.update(seed, seedLen);
    h.update(c, 4);
    h.final(t);
    // The last block is cut to fit: 107 octets from a 20-octet hash take five full blocks and 7
    // octets of a sixth.
    const int n = outLen < h.length() ? outLen : h.length();
    std::memcpy(out, t, n);
    out += n;
    outLen -= n;
  }
  zd::secureWipe(t, sizeof t);
  return 1;
}

namespace {
void xorInto(uint8_t* dst, const uint8_t* mask, int n) {
  for (int i = 0; i < n; ++i) dst[i] ^= mask[i];
}
}  // namespace

// Builds 00 || masked seed || masked DB and applies the public key. Returns k, or -1 on failure.
int RSA_EncryptOAEP(const RsaKey* key, int hashKind, uint8_t* out, const uint8_t* m, int mLen, const uint8_t* label,
                    int labelLen) {
  const int k = RSA_ModulusLength(key);
  RsaHash h(hashKind);
  const int hLen = h.length();
  // With k = 128 and a 20-octet hash the longest message is 86. A key too small for the hash makes
  // the limit negative, so even an empty message is refused.
  if (mLen < 0 || mLen > k - 2 * hLen - 2 || k > RSA_MAX_BYTES) return -1;
  // The leading octet and the PS zeros are never written below; they rely on em starting out as
  // zeros.
  RsaOctets em(k), mask(k);
  uint8_t* seed = em.p + 1;
  uint8_t* db = em.p + 1 + hLen;
  const int dbLen = k - hLen - 1;
  h.update(label, labelLen);
  h.final(db);  // lHash, then PS zeros, 01, M
  // The separator sits right before the message. For dbLen = 107 and mLen = 86 it lands at index
  // 20, directly after the label hash, and PS is empty.
  db[dbLen - mLen - 1] = 0x01;
  std::memcpy(db + dbLen - mLen, m, mLen);
  if (!RandBytes(seed, hLen)) return -1;
  // The order matters: the plain seed masks DB, then the masked DB masks the seed. RSA_DecryptOAEP
  // has to undo these in reverse.
  RSA_MGF1(hashKind, mask.p, dbLen, seed, hLen);
  xorInto(db, mask.p, dbLen);
  RSA_MGF1(hashKind, mask.p, hLen, db, dbLen);
  xorInto(seed, mask.p, hLen);
  return rsaApply(RsaOp::Public, key, out, em.p, k) ? k : -1;
}

int RSA_DecryptOAEP(const RsaKey* key, int hashKind, uint8_t* out, const uint8_t* c, int cLen, const uint8_t* label,
                    int labelLen) {
  const int k = RSA_ModulusLength(key);
  RsaHash h(hashKind);
  const int hLen = h.length();
  if (cLen != k || k < 2 * hLen + 2 || k > RSA_MAX_BYTES) return -1;
  RsaOctets em(k), mask(k);
  if (!rsaApply(RsaOp::Private, key, em.p, c, k)) return -3;
  uint8_t* seed = em.p + 1;
  uint8_t* db = em.p + 1 + hLen;
  const int dbLen = k - hLen - 1;
  // The seed is recovered first, from DB while it is still masked, because the mask of DB depends
  // on the plain seed.
  RSA_MGF1(hashKind, mask.p, hLen, db, dbLen);
  xorInto(seed, mask.p, hLen);
  RSA_MGF1(hashKind, mask.p, dbLen, seed, hLen);
  xorInto(db, mask.p, dbLen);
  uint8_t lHash[SHA256_DIGEST_LEN];
  h.update(label, labelLen);
  h.final(lHash);
  // One verdict over every check, reached with no early exit: the leading
  // octet, the label hash and the 01 separator after the zero run.
  uint32_t good = ctEq(em.p[0], 0x00);
  uint8_t diff = 0;
  for (int i = 0; i < hLen; ++i) diff |= static_cast<uint8_t>(db[i] ^ lHash[i]);
  good &= ctIsZero(diff);
  uint32_t found = 0;
  uint32_t oneAt = 0;
  for (int i = hLen; i < dbLen; ++i) {
    const uint32_t isOne = ctEq(db[i], 0x01);
    const uint32_t isZero = ctEq(db[i], 0x00);
    // Set for the first 01 alone, so later 01 octets inside the message do not move oneAt.
    const uint32_t first = isOne & ~found;
    oneAt = ctSelect(first, static_cast<uint32_t>(i), oneAt);
    // Anything but zeros before the separator is an error.
    good &= found | isZero | isOne;
    found |= isOne;
  }
  good &= found;
  // Every padding failure gives the same -3, as does a failed private operation, so the result
  // does not tell which check failed.
  if (!good) return -3;
  // With dbLen = 107, a separator at 20 leaves 86 octets and one at 106 leaves an empty message.
  const int mLen = dbLen - static_cast<int>(oneAt) - 1;
  std::memcpy(out, db + oneAt + 1, mLen);
  return mLen;
}

namespace {

// H = Hash(8 zero octets || mHash || salt).
void pssHash(RsaHash& h, uint8_t* out, const uint8_t* mHash, int hLen, const uint8_t* salt, int sLen) {
  static const uint8_t zeros[8] = {};
  h.update(zeros, 8);
  h.update(mHash, hLen);
  h.update(salt, sLen);
  h.final(out);
}

}  // namespace

int RSA_SignPSS(const RsaKey* key, int hashKind, uint8_t* sig, int* sigLen, const uint8_t* mHash, int hLen,
                int sLen) {
  const int k = RSA_ModulusLength(key);
  // One bit fewer than the modulus keeps the encoded value below n. For 2048 bits emLen is 256,
  // equal to k; for 2049 bits k is 257 and emLen stays 256, so the block starts one octet in.
  const int emBits = BN_BitLength(&key->n) - 1;
  const int emLen = (emBits + 7) / 8;
  RsaHash h(hashKind);
  if (hLen != h.length() || sLen < 0 || emLen < hLen + sLen + 2 || k > RSA_MAX_BYTES) return -1;
  if (*sigLen < k) return -1;
  RsaOctets em(k), salt(k);
  if (sLen > 0 && !RandBytes(salt.p, sLen)) return -1;
  uint8_t* emStart = em.p + (k - emLen);  // a leading zero octet when emBits is a multiple of 8
  const int dbLen = emLen - hLen - 1;
  uint8_t* db = emStart;
  uint8_t* hOut = emStart + dbLen;
  // The salt goes into the hash and also into DB, where the verifier recovers it to repeat this
  // hash.
  pssHash(h, hOut, mHash, hLen, salt.p, sLen);
  db[dbLen - sLen - 1] = 0x01;
  std::memcpy(db + dbLen - sLen, salt.p, sLen);
  RsaOctets mask(k);
  RSA_MGF1(hashKind, mask.p, dbLen, hOut, hLen);
  xorInto(db, mask.p, dbLen);
  // Clears the bits above emBits: for a 2048-bit modulus one bit is spare and the mask is 7F.
  db[0] &= static_cast<uint8_t>(0xFF >> (8 * emLen - emBits));
  emStart[emLen - 1] = 0xBC;
  if (!rsaApply(RsaOp::Private, key, sig, em.p, k)) return -1;
  *sigLen = k;
  return 1;
}

int RSA_VerifyPSS(const RsaKey* key, int hashKind, const uint8_t* mHash, int hLen, const uint8_t* sig, int sigLen,
                  int sLen) {
  const int k = RSA_ModulusLength(key);
  const int emBits = BN_BitLength(&key->n) - 1;
  const int emLen = (emBits + 7) / 8;
  RsaHash h(hashKind);
  // A signature must be exactly k octets. These argument failures return -1, whereas a signature
  // that does not match returns -5.
  if (hLen != h.length() || sLen < 0 || emLen < hLen + sLen + 2 || sigLen != k || k > RSA_MAX_BYTES) return -1;
  RsaOctets em(k);
  if (!rsaApply(RsaOp::Public, key, em.p, sig, k)) return -5;
  // EM = I2OSP(m, emLen): a k-octet value whose extra top octet must be zero.
  if (k > emLen && em.p[0] != 0) return -5;
  uint8_t* emStart = em.p + (k - emLen);
  if (emStart[emLen - 1] != 0xBC) return -5;
  const int dbLen = emLen - hLen - 1;
  uint8_t* db = emStart;
  const uint8_t* hIn = emStart + dbLen;
  // With one spare bit this is 80. With none the shift leaves 00 in the low octet, and the test
  // below is skipped.
  const uint8_t topMask = static_cast<uint8_t>(0xFF << (8 - (8 * emLen - emBits)));
  if (8 * emLen - emBits > 0 && (db[0] & topMask)) return -5;
  RsaOctets mask(k);
  RSA_MGF1(hashKind, mask.p, dbLen, hIn, hLen);
  xorInto(db, mask.p, dbLen);
  // Unmasking fills the spare top bits with mask bits, so they are cleared before the zero run is
  // checked.
  db[0] &= static_cast<uint8_t>(0xFF >> (8 * emLen - emBits));
  // For emLen 256 and 20-octet hash and salt, 214 zeros precede the 01 at index 214, and the salt
  // fills 215 to 234. A salt of any other length fails here.
  const int psLen = emLen - hLen - sLen - 2;
  for (int i = 0; i < psLen; ++i)
    if (db[i] != 0) return -5;
  if (db[psLen] != 0x01) return -5;
  uint8_t hCheck[SHA256_DIGEST_LEN];
  pssHash(h, hCheck, mHash, hLen, db + dbLen - sLen, sLen);
  return std::memcmp(hCheck, hIn, hLen) == 0 ? 1 : -5;
}
