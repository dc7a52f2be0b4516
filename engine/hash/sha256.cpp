/*
 * Computes SHA-256 by sending whole 64-octet blocks either to the SHA instructions or to unrolled
 * portable rounds, chosen on each compression call. Both paths share the round constants and the
 * same eight-word state layout. The public functions add the common buffering and padding, with
 * big-endian words and length.
 */
#include "engine/hash/md_common.h"
#include "engine/hash/shani.h"

using namespace zd::hash;

namespace zd::hash {
// The 16-octet alignment is required: the SHA-extension code reads four constants at a time with
// an aligned load, which faults on an unaligned address.
alignas(16) const uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
}  // namespace zd::hash

namespace {

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#define S0(x) (rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22))
#define S1(x) (rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25))
#define s0(x) (rotr(x, 7) ^ rotr(x, 18) ^ ((x) >> 3))
#define s1(x) (rotr(x, 17) ^ rotr(x, 19) ^ ((x) >> 10))
#define CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
// Extends the schedule in a 16-word ring. The += supplies the word from 16 rounds back, so round
// 16 adds s1(w[14]), w[9] and s0(w[1]) to the old w[0]. Each index must be expanded once, in
// ascending order.
#define SCHED(i) (w[(i) & 15] += s1(w[((i) + 14) & 15]) + w[((i) + 9) & 15] + s0(w[((i) + 1) & 15]))

// Only d and h change; the other moves of a round are done by renaming in EIGHT. The argument x is
// used once, inside t1, because SCHED modifies the ring when evaluated.
#define ROUND(a, b, c, d, e, f, g, h, i, x)            \
  do {                                                 \
    uint32_t t1 = h + S1(e) + CH(e, f, g) + kSha256K[i] + (x); \
    d += t1;                                           \
    h = t1 + S0(a) + MAJ(a, b, c);                     \
  } while (0)

// After eight renamed rounds every variable is back under its own name. X is the macro that
// supplies the message word.
#define EIGHT(i, X)                               \
  ROUND(a, b, c, d, e, f, g, h, (i) + 0, X((i) + 0)); \
  ROUND(h, a, b, c, d, e, f, g, (i) + 1, X((i) + 1)); \
  ROUND(g, h, a, b, c, d, e, f, (i) + 2, X((i) + 2)); \
  ROUND(f, g, h, a, b, c, d, e, (i) + 3, X((i) + 3)); \
  ROUND(e, f, g, h, a, b, c, d, (i) + 4, X((i) + 4)); \
  ROUND(d, e, f, g, h, a, b, c, (i) + 5, X((i) + 5)); \
  ROUND(c, d, e, f, g, h, a, b, (i) + 6, X((i) + 6)); \
  ROUND(b, c, d, e, f, g, h, a, (i) + 7, X((i) + 7))

// Gives the first 16 rounds the loaded words through the same interface as SCHED, without changing
// them.
#define PLAIN(i) w[i]

void compressPortable(uint32_t* st, const uint8_t* p, size_t blocks) {
  for (; blocks; --blocks, p += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load32be(p + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4], f = st[5], g = st[6], h = st[7];
    EIGHT(0, PLAIN);
    EIGHT(8, PLAIN);
    EIGHT(16, SCHED);
    EIGHT(24, SCHED);
    EIGHT(32, SCHED);
    EIGHT(40, SCHED);
    EIGHT(48, SCHED);
    EIGHT(56, SCHED);
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
    st[5] += f;
    st[6] += g;
    st[7] += h;
  }
}

void compress(uint32_t* st, const uint8_t* p, size_t blocks) {
  if (shaExtensions()) sha256CompressShaNi(st, p, blocks);
  else compressPortable(st, p, blocks);
}

}  // namespace

void SHA256_Init(Sha256Context* ctx) {
  static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  ctx->countLow = ctx->countHigh = 0;
  std::memcpy(ctx->state, init, sizeof(init));
}

void SHA256_Update(Sha256Context* ctx, const uint8_t* data, size_t len) { update(ctx, data, len, compress); }

// Eight state words, written big-endian, make the 32 digest octets.
void SHA256_Final(Sha256Context* ctx, uint8_t out[SHA256_DIGEST_LEN]) { finish(ctx, out, 8, true, compress); }

void SHA256_Transform(uint32_t state[8], const uint8_t block[64]) { compress(state, block, 1); }

void SHA256_Digest(uint8_t out[SHA256_DIGEST_LEN], const uint8_t* data, size_t len) {
  oneShot(out, data, len, SHA256_Init, SHA256_Update, SHA256_Final);
}
