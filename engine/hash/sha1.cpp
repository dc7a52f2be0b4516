/*
 * Computes SHA-1 over whole 64-octet blocks, with the processor's SHA instructions when they are
 * available and with unrolled portable rounds otherwise. Both paths take and leave the same
 * five-word state, so the shared buffering code does not depend on the choice.
 */
#include "engine/hash/md_common.h"
#include "engine/hash/shani.h"

using namespace zd::hash;

namespace {

// Message schedule kept in a ring of 16 words.
#define W(i) (w[(i) & 15] = rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// R0 reads the loaded words for rounds 0 to 15. The later macros call W, which overwrites the
// ring, so it must run once per round and in order: round 16 forms w[0] from w[13], w[8], w[2] and
// the old w[0].
#define R0(a, b, c, d, e, i) e += ((b & (c ^ d)) ^ d) + w[i] + 0x5a827999 + rotl(a, 5); b = rotl(b, 30)
#define R1(a, b, c, d, e, i) e += ((b & (c ^ d)) ^ d) + W(i) + 0x5a827999 + rotl(a, 5); b = rotl(b, 30)
#define R2(a, b, c, d, e, i) e += (b ^ c ^ d) + W(i) + 0x6ed9eba1 + rotl(a, 5); b = rotl(b, 30)
#define R3(a, b, c, d, e, i) e += (((b | c) & d) | (b & c)) + W(i) + 0x8f1bbcdc + rotl(a, 5); b = rotl(b, 30)
#define R4(a, b, c, d, e, i) e += (b ^ c ^ d) + W(i) + 0xca62c1d6 + rotl(a, 5); b = rotl(b, 30)

// Renaming the variables replaces moving them; after five rounds each name is back in its own
// place, so FIVE can be repeated.
#define FIVE(R, i)             \
  R(a, b, c, d, e, (i));       \
  R(e, a, b, c, d, (i) + 1);   \
  R(d, e, a, b, c, (i) + 2);   \
  R(c, d, e, a, b, (i) + 3);   \
  R(b, c, d, e, a, (i) + 4)

void compressPortable(uint32_t* st, const uint8_t* p, size_t blocks) {
  for (; blocks; --blocks, p += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load32be(p + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
    FIVE(R0, 0); FIVE(R0, 5); FIVE(R0, 10);
    // These five are written out because the change from loaded to scheduled words falls at round
    // 16, inside a group of five.
    R0(a, b, c, d, e, 15); R1(e, a, b, c, d, 16); R1(d, e, a, b, c, 17); R1(c, d, e, a, b, 18); R1(b, c, d, e, a, 19);
    FIVE(R2, 20); FIVE(R2, 25); FIVE(R2, 30); FIVE(R2, 35);
    FIVE(R3, 40); FIVE(R3, 45); FIVE(R3, 50); FIVE(R3, 55);
    FIVE(R4, 60); FIVE(R4, 65); FIVE(R4, 70); FIVE(R4, 75);
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
  }
}

void compress(uint32_t* st, const uint8_t* p, size_t blocks) {
  if (shaExtensions()) sha1CompressShaNi(st, p, blocks);
  else compressPortable(st, p, blocks);
}

const uint32_t kInit[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

}  // namespace

void SHA1_Init(Sha1Context* ctx) {
  ctx->countLow = ctx->countHigh = 0;
  std::memcpy(ctx->state, kInit, sizeof(kInit));
}

void SHA1_Update(Sha1Context* ctx, const uint8_t* data, size_t len) { update(ctx, data, len, compress); }

void SHA1_Final(Sha1Context* ctx, uint8_t out[SHA1_DIGEST_LEN]) { finish(ctx, out, 5, true, compress); }

void SHA1_Transform(uint32_t state[5], const uint8_t block[64]) { compress(state, block, 1); }

void SHA1_Digest(uint8_t out[SHA1_DIGEST_LEN], const uint8_t* data, size_t len) {
  oneShot(out, data, len, SHA1_Init, SHA1_Update, SHA1_Final);
}

// Nothing is buffered or counted here, so the caller must supply a full 64-octet block.
void SHA1_G(uint8_t out[SHA1_DIGEST_LEN], const uint8_t block[64]) {
  uint32_t st[5];
  std::memcpy(st, kInit, sizeof(kInit));
  compress(st, block, 1);
  for (int i = 0; i < 5; ++i) store32be(out + 4 * i, st[i]);
  zd::secureWipe(st, sizeof(st));
}
