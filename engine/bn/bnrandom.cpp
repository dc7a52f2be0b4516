/*
 * Shapes octets from the random pool into numbers, and stretches them through a SHA-1 based
 * generator. The bounded and byte-string draws each seed a 160-bit state of their own, then step
 * it once per 20-octet block. Each step also takes fresh pool octets, so a pool failure can stop a
 * draw midway, and the loops check for it after each block.
 */
#include "engine/bn/bnrandom.h"

#include <cstring>
#include <ctime>

#include "engine/bn/modarith.h"
#include "engine/hash/hash.h"
#include "engine/rand/rand.h"
#include "platform/platform.h"

namespace {

// x = G(XKEY + XSEED mod 2^160); XKEY = 1 + XKEY + x mod 2^160.
int fips186Block(BigNum* xkey, BigNum* x) {
  BigNum xseed, xval;
  if (!RandBigNum(&xseed, 160, 1, 1)) return 0;
  BN_Add(&xval, xkey, &xseed);
  BN_MaskBits(&xval, 160);
  uint8_t block[64] = {0}, g[SHA1_DIGEST_LEN];
  // The 20 octets fill the front of the 64-octet block; the rest stays zero.
  BN_ToBytesFixed(block, &xval, 20);
  SHA1_G(g, block);
  BN_FromBytes(x, g, SHA1_DIGEST_LEN);
  BN_Add(xkey, xkey, x);
  BN_AddWord(xkey, xkey, 1);
  BN_MaskBits(xkey, 160);
  zd::secureWipe(block, sizeof(block));
  zd::secureWipe(g, sizeof(g));
  zd::secureWipe(&xseed, sizeof(xseed));
  zd::secureWipe(&xval, sizeof(xval));
  return 1;
}

}  // namespace

int RandBigNum(BigNum* r, int bits, int top, int bottom) {
  if (bits < 1 || bits > BN_MAX_BYTES * 8) return 0;
  // b is the top bit's place in the leading octet: 160 bits give 20 octets and b = 7, 9 bits give
  // 2 and b = 0.
  int octets = (bits + 7) / 8, b = (bits - 1) % 8;
  uint8_t mask = static_cast<uint8_t>(0xFF << (b + 1));
  uint8_t buf[BN_MAX_BYTES] = {0};
  uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  RandAddSeed(&now, sizeof(now));
  if (!RandBytes(buf, octets)) return 0;
  // With b = 0 the leading octet holds one bit, so the second top bit falls in the next octet.
  if (top && b == 0) {
    buf[0] = 1;
    if (octets > 1) buf[1] |= 0x80;
  } else {
    buf[0] |= static_cast<uint8_t>(1u << b);
    if (top) buf[0] |= static_cast<uint8_t>(1u << (b - 1));
    buf[0] &= static_cast<uint8_t>(~mask);
  }
  if (bottom) buf[octets - 1] |= 1;
  BN_FromBytes(r, buf, octets);
  zd::secureWipe(buf, static_cast<size_t>(octets));
  return 1;
}

int RandBelowN(BigNum r[], int count, const BigNum* q) {
  BigNum qm1, one;
  BN_SetWord(&one, 1);
  if (count < 0 || q->sign || BN_CompareMagnitude(q, &one) <= 0) return 0;
  BN_Sub(&qm1, q, &one);
  // 64 bits beyond the octets of q, so that the reduction below leaves no
  // noticeable bias towards small values.
  int blocks = (8 * ((BN_BitLength(q) + 7) / 8) + 64 + 159) / 160;
  // Each block takes five 32-bit limbs, and w must hold them all.
  if (blocks * 5 > BN_LIMBS - 2) return 0;
  BigNum xkey, x, w;
  if (!RandBigNum(&xkey, 160, 1, 1)) return 0;
  int ok = 1;
  for (int k = 0; k < count && ok; ++k) {
    BN_Zero(&w);
    for (int j = 0; j < blocks && ok; ++j) {
      ok = fips186Block(&xkey, &x);
      BN_ShiftLeft(&w, &w, 160);
      BN_Add(&w, &w, &x);
    }
    // The remainder lies in [0, q - 2]; adding one moves it to [1, q - 1].
    if (ok) ok = BN_Mod(&r[k], &w, &qm1);
    BN_AddWord(&r[k], &r[k], 1);
  }
  zd::secureWipe(&xkey, sizeof(xkey));
  zd::secureWipe(&x, sizeof(x));
  zd::secureWipe(&w, sizeof(w));
  return ok;
}

int RandFips186Bytes(unsigned char* out, int len) {
  if (len < 0 || (len > 0 && !out)) return 0;
  BigNum xkey, x;
  if (!RandBigNum(&xkey, 160, 1, 1)) return 0;
  int ok = 1;
  for (int done = 0; done < len && ok; done += SHA1_DIGEST_LEN) {
    ok = fips186Block(&xkey, &x);
    uint8_t block[SHA1_DIGEST_LEN];
    BN_ToBytesFixed(block, &x, SHA1_DIGEST_LEN);
    // The last block may be cut: len = 30 takes 20 octets, then 10.
    int n = len - done < SHA1_DIGEST_LEN ? len - done : SHA1_DIGEST_LEN;
    std::memcpy(out + done, block, static_cast<size_t>(n));
    zd::secureWipe(block, sizeof(block));
  }
  zd::secureWipe(&xkey, sizeof(xkey));
  zd::secureWipe(&x, sizeof(x));
  // A failure leaves no partial output behind.
  if (!ok) zd::secureWipe(out, static_cast<size_t>(len));
  return ok;
}
