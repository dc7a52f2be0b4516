/*
 * Computes HAS-160 by running four rounds of 20 steps over each 64-octet block and adding the
 * result into a five-word state. The public functions pass this compression to the shared
 * buffering and padding code, so a context goes through Init, then Update as often as needed, then
 * Final. Message words, bit count and digest are all little-endian.
 */
#include "engine/hash/md_common.h"

using namespace zd::hash;

namespace {

// Per round: the four extra words X[16..19], each the XOR of four message
// words, and the order in which the 20 steps take the 20 words.
struct RoundPlan {
  uint8_t extra[4][4];
  uint8_t order[20];
};

// In each round the order splits into four groups of one extra word and four message words, so
// every message word is used exactly once. Round 0 starts with X[18], which is extra[2], the XOR
// of words 8 to 11.
constexpr RoundPlan kPlan[4] = {
    {{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}},
     {18, 0, 1, 2, 3, 19, 4, 5, 6, 7, 16, 8, 9, 10, 11, 17, 12, 13, 14, 15}},
    {{{3, 6, 9, 12}, {15, 2, 5, 8}, {11, 14, 1, 4}, {7, 10, 13, 0}},
     {18, 3, 6, 9, 12, 19, 15, 2, 5, 8, 16, 11, 14, 1, 4, 17, 7, 10, 13, 0}},
    {{{12, 5, 14, 7}, {0, 9, 2, 11}, {4, 13, 6, 15}, {8, 1, 10, 3}},
     {18, 12, 5, 14, 7, 19, 0, 9, 2, 11, 16, 4, 13, 6, 15, 17, 8, 1, 10, 3}},
    {{{7, 2, 13, 8}, {3, 14, 9, 4}, {15, 10, 5, 0}, {11, 6, 1, 12}},
     {18, 7, 2, 13, 8, 19, 3, 14, 9, 4, 16, 15, 10, 5, 0, 17, 11, 6, 1, 12}},
};

constexpr int kRotA[20] = {5, 11, 7, 15, 6, 13, 8, 14, 7, 12, 9, 11, 8, 15, 6, 12, 9, 14, 5, 13};
constexpr int kRotB[4] = {10, 17, 25, 30};
constexpr uint32_t kConst[4] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc};

inline uint32_t f(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return z ^ (x & (y ^ z));
    case 2: return y ^ (x | ~z);
    default: return x ^ y ^ z;
  }
}

// The step loops have constant bounds and a constant plan, so the compiler
// flattens them into one straight sequence per round.
template <int R>
inline void round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* x) {
  // X[16..19] are rebuilt for each round from that round's plan; X[0..15] stay as loaded.
  for (int i = 0; i < 4; ++i) {
    const uint8_t* s = kPlan[R].extra[i];
    x[16 + i] = x[s[0]] ^ x[s[1]] ^ x[s[2]] ^ x[s[3]];
  }
#pragma GCC unroll 20
  for (int j = 0; j < 20; ++j) {
    uint32_t t = rotl(a, kRotA[j]) + f(R, b, c, d) + e + x[kPlan[R].order[j]] + kConst[R];
    // The shift runs from e upwards so that each variable takes its neighbour's old value; t was
    // formed before any of them changed.
    e = d;
    d = c;
    c = rotl(b, kRotB[R]);
    b = a;
    a = t;
  }
}

void compress(uint32_t* st, const uint8_t* p, size_t blocks) {
  for (; blocks; --blocks, p += 64) {
    uint32_t x[20];
    for (int i = 0; i < 16; ++i) x[i] = load32le(p + 4 * i);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
    round<0>(a, b, c, d, e, x);
    round<1>(a, b, c, d, e, x);
    round<2>(a, b, c, d, e, x);
    round<3>(a, b, c, d, e, x);
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
  }
}

}  // namespace

void HAS160_Init(Has160Context* ctx) {
  ctx->countLow = ctx->countHigh = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->state[4] = 0xc3d2e1f0;
}

void HAS160_Update(Has160Context* ctx, const uint8_t* data, size_t len) { update(ctx, data, len, compress); }

// Five state words give the 20 digest octets; false selects little-endian output.
void HAS160_Final(Has160Context* ctx, uint8_t out[HAS160_DIGEST_LEN]) { finish(ctx, out, 5, false, compress); }

void HAS160_Transform(uint32_t state[5], const uint8_t block[64]) { compress(state, block, 1); }

void HAS160_Digest(uint8_t out[HAS160_DIGEST_LEN], const uint8_t* data, size_t len) {
  oneShot(out, data, len, HAS160_Init, HAS160_Update, HAS160_Final);
}
