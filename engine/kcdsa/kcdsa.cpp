/*
 * Signs and verifies with KCDSA and generates its domain parameters and keys. A signature hashes
 * the witness W = g^k mod p into r, mixes r with the caller's message hash h into e, and sets s =
 * x(k - e) mod q; verification rebuilds W from y, g, s and e and compares hashes. This works
 * because the public key is y = g^(x^-1), so key generation and both signature forms depend on
 * that relation. The plain and trimmed forms differ in how W is turned into octets.
 */
#include "engine/kcdsa/kcdsa.h"

#include <cstring>

#include "engine/bn/bnrandom.h"
#include "engine/bn/modarith.h"
#include "engine/bn/prime.h"
#include "engine/ec/scalar_random.h"
#include "engine/hash/hash.h"
#include "platform/platform.h"

// Every kind other than 2 has a 20-octet digest, whether SHA-1 or HAS-160.
int KCDSA_HashLength(int hashKind) { return hashKind == 2 ? SHA256_DIGEST_LEN : SHA1_DIGEST_LEN; }

namespace {

void hashWith(int hashKind, uint8_t* out, const uint8_t* data, int len) {
  if (hashKind == 1)
    SHA1_Digest(out, data, static_cast<size_t>(len));
  else if (hashKind == 2)
    SHA256_Digest(out, data, static_cast<size_t>(len));
  else
    HAS160_Digest(out, data, static_cast<size_t>(len));
}

int pLen(const KcdsaKey* key) { return (BN_BitLength(&key->p) + 7) / 8; }

// r = the first hLen octets of Hash(W), W in plen octets (fixed) or minimal.
void witnessHash(const KcdsaKey* key, int hashKind, const BigNum* w, bool trimmed, uint8_t* out, int hLen) {
  static_assert(BN_MAX_BYTES >= 400, "room for W");
  uint8_t buf[BN_MAX_BYTES];
  // The encoding matters when W has leading zero octets: the fixed form hashes them, the minimal
  // form drops them, and the digests differ.
  int n = trimmed ? BN_ToBytes(buf, w) : BN_ToBytesFixed(buf, w, pLen(key));
  uint8_t digest[32];
  hashWith(hashKind, digest, buf, n);
  std::memcpy(out, digest, static_cast<size_t>(hLen));
}

// e = (r XOR h) mod q, r and h being hLen octets.
void xorReduce(BigNum* e, const uint8_t* r, const uint8_t* h, int hLen, const BigNum* q) {
  uint8_t t[32];
  for (int i = 0; i < hLen; ++i) t[i] = r[i] ^ h[i];
  BN_FromBytes(e, t, hLen);
  // The XOR can exceed q, for example a 256-bit value with a 160-bit q. Signing and verifying
  // reduce it in the same way.
  BN_Mod(e, e, q);
}

// Checks sizes only: the hash must fit the 32-octet buffers and p the modular arithmetic.
// Primality and the order of g are not tested here.
bool usable(const KcdsaKey* key, int hLen) {
  return hLen >= 1 && hLen <= 32 && BN_BitLength(&key->q) >= 2 && BN_BitLength(&key->p) >= 2 &&
         BN_BitLength(&key->p) <= 32 * BN_MAX_MODULUS_LIMBS && BN_CompareMagnitude(&key->q, &key->p) < 0;
}

int sign(const KcdsaKey* key, int hashKind, BigNum* r, BigNum* s, const uint8_t* h, int hLen, bool trimmed) {
  if (!usable(key, hLen) || BN_CompareMagnitude(&key->x, &key->q) >= 0 || BN_IsZero(&key->x)) return -1;
  const int rLen = KCDSA_HashLength(hashKind);
  if (hLen != rLen) return -1;
  const int plen = pLen(key);
  BigNum k, w, e, t;
  uint8_t rb[32];
  int ok = 1;
  for (;;) {
    if (!RandScalarBelow(&k, &key->q)) {
      ok = -1;
      break;
    }
    // W = g^K: the nonce's bits must not show in the schedule.
    if (!BN_ModExpSecret(&w, &key->g, &k, &key->p, BN_BitLength(&key->q), true)) {
      // Failures leave the loop rather than return, so that the wipes below still run.
      ok = -1;
      break;
    }
    // The trimmed form draws a new k when W is short, so its minimal and fixed encodings coincide.
    // With a 128-octet p, a W of 1016 bits takes 127 octets and is rejected.
    if (trimmed && (BN_BitLength(&w) + 7) / 8 != plen) continue;
    witnessHash(key, hashKind, &w, trimmed, rb, rLen);
    xorReduce(&e, rb, h, hLen, &key->q);
    BN_ModSub(&t, &k, &e, &key->q);  // s = x (k - e) mod q
    BN_ModMul(s, &key->x, &t, &key->q);
    // s is zero when k equals e mod q; verification refuses such a signature, so another k is
    // drawn.
    if (BN_IsZero(s)) continue;
    BN_FromBytes(r, rb, rLen);
    if (r->used == 0) r->used = 1, r->limb[0] = 0;
    break;
  }
  // With the published r and s, either k or t = k - e is enough to compute x from s = x t mod q.
  zd::secureWipe(&k, sizeof k);
  zd::secureWipe(&t, sizeof t);
  return ok;
}

int verify(const KcdsaKey* key, int hashKind, const uint8_t* h, int hLen, const BigNum* r, const BigNum* s,
           bool trimmed) {
  if (!usable(key, hLen)) return -1;
  if (s->sign || r->sign || BN_IsZero(s) || BN_CompareMagnitude(s, &key->q) >= 0) return -1;
  const int rLen = KCDSA_HashLength(hashKind);
  // The bit-length test ensures that r fits the rLen octets written next.
  if (hLen != rLen || BN_BitLength(r) > 8 * rLen) return -1;
  uint8_t rb[32];
  // Fixed width restores leading zero octets of r, keeping the XOR aligned with h.
  BN_ToBytesFixed(rb, r, rLen);
  BigNum e, a, b, w;
  xorReduce(&e, rb, h, hLen, &key->q);
  // y^s g^e = g^(k - e) g^e = g^k, since the x in s cancels the x^-1 in y. A failed exponentiation
  // counts as a bad signature.
  if (BN_ModExpReduce(&a, &key->y, s, &key->p) != 1 || BN_ModExpReduce(&b, &key->g, &e, &key->p) != 1) return -1;
  BN_ModMul(&w, &a, &b, &key->p);
  uint8_t back[32];
  witnessHash(key, hashKind, &w, trimmed, back, rLen);
  BigNum r2;
  BN_FromBytes(&r2, back, rLen);
  if (r2.used == 0) r2.used = 1, r2.limb[0] = 0;
  BigNum rr;
  BN_Copy(&rr, r);
  return BN_EqualMagnitude(&r2, &rr) ? 1 : -1;
}

}  // namespace

int KCDSA_Sign(const KcdsaKey* key, int hashKind, BigNum* r, BigNum* s, const uint8_t* h, int hLen) {
  return sign(key, hashKind, r, s, h, hLen, false);
}
int KCDSA_Verify(const KcdsaKey* key, int hashKind, const uint8_t* h, int hLen, const BigNum* r, const BigNum* s) {
  return verify(key, hashKind, h, hLen, r, s, false);
}
int KCDSA_SignTrimmed(const KcdsaKey* key, int hashKind, BigNum* r, BigNum* s, const uint8_t* h, int hLen) {
  // The trimmed form knows two hashes: kind 1 is SHA-1 and everything else, 2 included, becomes
  // HAS-160, so hLen must be 20.
  return sign(key, hashKind == 1 ? 1 : 3, r, s, h, hLen, true);
}
int KCDSA_VerifyTrimmed(const KcdsaKey* key, int hashKind, const uint8_t* h, int hLen, const BigNum* r,
                        const BigNum* s) {
  return verify(key, hashKind == 1 ? 1 : 3, h, hLen, r, s, true);
}

// Yields the last 64 octets of y. A 60-octet y is preceded by four zeros; of a 128-octet y the
// first 64 octets are dropped.
void KCDSA_PublicKeyPrefix(const KcdsaKey* key, uint8_t z[64]) {
  uint8_t buf[BN_MAX_BYTES];
  int n = BN_ToBytes(buf, &key->y);
  std::memset(z, 0, 64);
  if (n <= 64)
    std::memcpy(z + 64 - n, buf, static_cast<size_t>(n));
  else
    std::memcpy(z, buf + n - 64, 64);
}

// ---- seed expansion and generation ---------------------------------------

int KCDSA_PRG(uint8_t* out, int nbits, const uint8_t* seed, int seedLen) {
  // For 860 bits this gives 108 octets from 6 blocks. Five blocks fill the last 100 octets, the
  // sixth supplies its final 8 at the front, and the mask 0x0f then leaves 4 bits in out[0]. The
  // return value is the octet count, or 0 for bad arguments.
  const int nbytes = (nbits + 7) / 8;
  const int blocks = (nbits + 159) / 160;
  uint8_t in[BN_MAX_BYTES + 1];
  if (seedLen < 0 || seedLen > BN_MAX_BYTES || nbits < 1) return 0;
  std::memcpy(in, seed, static_cast<size_t>(seedLen));
  int pos = nbytes;  // fill from the end
  for (int i = 0; i < blocks && pos > 0; ++i) {
    uint8_t v[20];
    in[seedLen] = static_cast<uint8_t>(i);
    HAS160_Digest(v, in, static_cast<size_t>(seedLen + 1));
    int take = pos < 20 ? pos : 20;
    std::memcpy(out + pos - take, v + 20 - take, static_cast<size_t>(take));
    pos -= take;
  }
  if (nbits % 8) out[0] &= static_cast<uint8_t>((1u << (nbits % 8)) - 1);
  return nbytes;
}

int KCDSA_GenerateParams(BigNum* seedOut, BigNum* p, BigNum* q, BigNum* j, uint32_t* countOut, BigNum* g, int pbits,
                         int qbits) {
  // The gap of 16 bits keeps the PRG length for J at 12 bits or more.
  if (qbits < 16 || pbits < qbits + 16 || pbits > 32 * BN_MAX_MODULUS_LIMBS) return -1;
  const int seedLen = (qbits + 7) / 8;
  uint8_t seed[64 + 4];
  if (seedLen > 64) return -1;
  BigNum one, t;
  BN_SetWord(&one, 1);
  for (;;) {
    if (!RandFips186Bytes(seed, seedLen)) return -1;
    // J = PRG(seed, pbits - qbits - 4) | 2^(pbits - qbits - 1) | 1
    uint8_t u[BN_MAX_BYTES];
    const int jbits = pbits - qbits - 4;
    int n = KCDSA_PRG(u, jbits, seed, seedLen);
    BN_FromBytes(j, u, n);
    // For 1024 and 160 bits, the PRG fills bits 0 to 859 of J and this sets bit 863, so J always
    // has its full 864 bits.
    BN_ShiftLeft(&t, &one, pbits - qbits - 1);
    if (BN_BitLength(j) < pbits - qbits) {
      // OR of a bit above the number: an addition
      BN_Add(j, j, &t);
    }
    j->limb[0] |= 1;
    if (j->used == 0) j->used = 1;
    // A composite J costs a new seed, as does running out of counts below.
    if (!BN_IsPrime(j)) continue;
    for (uint32_t count = 1; count <= (1u << 24); ++count) {
      uint8_t sc[64 + 4];
      std::memcpy(sc, seed, static_cast<size_t>(seedLen));
      // The count follows the seed in big-endian order, so seed and count together reproduce J and
      // q.
      sc[seedLen] = static_cast<uint8_t>(count >> 24);
      sc[seedLen + 1] = static_cast<uint8_t>(count >> 16);
      sc[seedLen + 2] = static_cast<uint8_t>(count >> 8);
      sc[seedLen + 3] = static_cast<uint8_t>(count);
      n = KCDSA_PRG(u, qbits, sc, seedLen + 4);
      BN_FromBytes(q, u, n);
      // Unlike J, q is drawn at full width and its top bit may already be set; adding it again
      // would carry out of qbits.
      if (!BN_TestBit(q, qbits - 1)) {
        BN_ShiftLeft(&t, &one, qbits - 1);
        BN_Add(q, q, &t);
      }
      q->limb[0] |= 1;
      if (!BN_IsPrime(q)) continue;
      BN_Mul(&t, j, q);  // p = 2 J q + 1
      BN_ShiftLeft1(p, &t);
      BN_AddWord(p, p, 1);
      // The top bits of J and q make p at least pbits long, so only an overflow by one bit needs
      // rejecting.
      if (BN_BitLength(p) > pbits || !BN_IsPrime(p)) continue;
      // g = h^(2J) mod p, not 1
      BigNum h, e2;
      BN_ShiftLeft1(&e2, j);
      for (;;) {
        if (!RandBigNum(&h, pbits, 0, 0)) return -1;
        BN_Mod(&h, &h, p);
        BN_ModExp(g, &h, &e2, p);
        // g^q = h^(p - 1) = 1 for a nonzero h, so with q prime any g other than 1 has order
        // exactly q.
        if (!BN_IsOne(g) && !BN_IsZero(g)) break;
      }
      BN_FromBytes(seedOut, seed, seedLen);
      *countOut = count;
      return 1;
    }
  }
}

// Needs p, q and g filled in and sets x and y. It returns -1 for a composite p or q or a failed
// exponentiation, -2 for a bad g, -3 when (p - 1) / 2q is not a prime integer, and -4 when no x
// can be drawn.
int KCDSA_GenerateKeyFromParams(KcdsaKey* key) {
  if (!BN_IsPrime(&key->q) || !BN_IsPrime(&key->p)) return -1;
  BigNum t, one;
  BN_SetWord(&one, 1);
  if (BN_CompareMagnitude(&key->g, &key->p) >= 0 || BN_IsZero(&key->g)) return -2;
  BN_ModExpReduce(&t, &key->g, &key->q, &key->p);
  if (!BN_IsOne(&t)) return -2;
  BigNum pm1, q2, jj, rem;
  BN_SubWord(&pm1, &key->p, 1);
  BN_ShiftLeft1(&q2, &key->q);
  if (!BN_Div(&jj, &rem, &pm1, &q2) || !BN_IsZero(&rem) || !BN_IsPrime(&jj)) return -3;
  // x uniform in [1, q - 1]; y = g^(x^-1 mod q) mod p
  // x^-1 = x^(q - 2) mod q for the prime q: a fixed schedule, like g^(x^-1).
  BigNum xi, qm2;
  zd::ScopedWipe wipe;
  // Registered before xi is computed, so every later return wipes it; xi reveals x.
  wipe.add(&xi);
  if (!RandScalarBelow(&key->x, &key->q)) return -4;
  // With q = 7 and x = 3, x^5 = 243 = 5 mod 7, and 3 * 5 = 15 = 1 mod 7.
  BN_SubWord(&qm2, &key->q, 2);
  const int qbits = BN_BitLength(&key->q);
  if (!BN_ModExpSecret(&xi, &key->x, &qm2, &key->q, qbits)) return -1;
  if (!BN_ModExpSecret(&key->y, &key->g, &xi, &key->p, qbits, true)) return -1;
  return 1;
}

int KCDSA_GenerateKey(KcdsaKey* key, int pbits, int qbits) {
  BigNum seed, j;
  uint32_t count = 0;
  if (KCDSA_GenerateParams(&seed, &key->p, &key->q, &j, &count, &key->g, pbits, qbits) != 1) return -1;
  // The new parameters pass through the same checks as supplied ones, and the detailed error codes
  // collapse to -1.
  return KCDSA_GenerateKeyFromParams(key) == 1 ? 1 : -1;
}
