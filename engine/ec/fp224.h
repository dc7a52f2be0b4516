// Arithmetic modulo p = 2^224 - 2^96 + 1 in Montgomery form (R = 2^256) over
// four 64-bit words, every value fully reduced.  The low word of p is 1, so
// -p^-1 mod 2^64 is -1 and each reduction step adds m p = m 2^224 - m 2^96 + m
// with shifts and carries instead of products.  Inline, so that the point
// formulas built on it compile to straight-line code.
#pragma once
#include <x86intrin.h>

#include <cstdint>

namespace fp224 {

using u128 = unsigned __int128;
using s128 = __int128;

constexpr uint64_t kP[4] = {1, 0xFFFFFFFF00000000ull, 0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull};
constexpr uint64_t kOne[4] = {0xFFFFFFFF00000000ull, 0xFFFFFFFFFFFFFFFFull, 0, 0};  // R mod p
constexpr uint64_t kR2[4] = {0xFFFFFFFF00000001ull, 0xFFFFFFFF00000000ull, 0xFFFFFFFE00000000ull,
                             0x00000000FFFFFFFFull};  // R^2 mod p

using ull = unsigned long long;  // the carry intrinsics' word type

#define FP224_INLINE inline __attribute__((always_inline))

// r := w - p when w >= p, for w < 2p, without a branch on w: subtract p,
// then add it back under the borrow's mask (carry chains, which stay in
// registers).
FP224_INLINE void condSub(uint64_t* r, const ull* w) {
  ull t0, t1, t2, t3;
  unsigned char b = _subborrow_u64(0, w[0], kP[0], &t0);
  b = _subborrow_u64(b, w[1], kP[1], &t1);
  b = _subborrow_u64(b, w[2], kP[2], &t2);
  b = _subborrow_u64(b, w[3], kP[3], &t3);
  const ull mask = 0 - static_cast<ull>(b);
  unsigned char c = _addcarry_u64(0, t0, kP[0] & mask, &t0);
  c = _addcarry_u64(c, t1, kP[1] & mask, &t1);
  c = _addcarry_u64(c, t2, kP[2] & mask, &t2);
  _addcarry_u64(c, t3, kP[3] & mask, &t3);
  r[0] = t0;
  r[1] = t1;
  r[2] = t2;
  r[3] = t3;
}

// r := t 2^-256 mod p for an eight-word t below p 2^256.  Each word keeps
// a signed 128-bit sum of what the steps add to and take from it; its carry
// moves up only when the word is needed, so the steps do not wait on long
// carry chains.
FP224_INLINE void reduce(uint64_t* r, const uint64_t* t) {
  s128 acc[9];
  for (int i = 0; i < 8; ++i) acc[i] = t[i];
  acc[8] = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const uint64_t v = static_cast<uint64_t>(acc[i]);
    acc[i + 1] += acc[i] >> 64;
    // m = -v: adding m clears word i and carries one unless v was zero;
    // then + m 2^224 - m 2^96.
    const uint64_t m = 0 - v;
    const uint64_t lo = m << 32, hi = m >> 32;
    acc[i + 1] += static_cast<s128>(v != 0) - lo;
    acc[i + 2] -= hi;
    acc[i + 3] += lo;
    acc[i + 4] += hi;
  }
  ull w[4];  // the sum is below 2p < 2^256: nothing is left for word 8
  for (int i = 4; i < 8; ++i) {
    w[i - 4] = static_cast<uint64_t>(acc[i]);
    acc[i + 1] += acc[i] >> 64;
  }
  condSub(r, w);
}

FP224_INLINE void mul(uint64_t* r, const uint64_t* a, const uint64_t* b) {
  uint64_t t[8] = {};
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const u128 s = static_cast<u128>(a[i]) * b[j] + t[i + j] + c;
      t[i + j] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    t[i + 4] = c;
  }
  reduce(r, t);
}

// The six cross products once, doubled, then the four squares.
FP224_INLINE void sqr(uint64_t* r, const uint64_t* a) {
  uint64_t t[8] = {};
#pragma GCC unroll 4
  for (int i = 0; i < 3; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 4
    for (int j = i + 1; j < 4; ++j) {
      const u128 s = static_cast<u128>(a[i]) * a[j] + t[i + j] + c;
      t[i + j] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    t[i + 4] = c;
  }
  uint64_t top = 0;
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    const uint64_t v = t[i];
    t[i] = (v << 1) | top;
    top = v >> 63;
  }
  uint64_t c = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const u128 sq = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(t[2 * i]) + static_cast<uint64_t>(sq) + c;
    t[2 * i] = static_cast<uint64_t>(s);
    s = static_cast<u128>(t[2 * i + 1]) + static_cast<uint64_t>(sq >> 64) + static_cast<uint64_t>(s >> 64);
    t[2 * i + 1] = static_cast<uint64_t>(s);
    c = static_cast<uint64_t>(s >> 64);
  }
  reduce(r, t);
}

FP224_INLINE void add(uint64_t* r, const uint64_t* a, const uint64_t* b) {
  ull w[4];
  unsigned char c = _addcarry_u64(0, a[0], b[0], &w[0]);  // below 2^225: no carry out
  c = _addcarry_u64(c, a[1], b[1], &w[1]);
  c = _addcarry_u64(c, a[2], b[2], &w[2]);
  _addcarry_u64(c, a[3], b[3], &w[3]);
  condSub(r, w);
}

FP224_INLINE void sub(uint64_t* r, const uint64_t* a, const uint64_t* b) {
  ull w[4];
  unsigned char bw = _subborrow_u64(0, a[0], b[0], &w[0]);
  bw = _subborrow_u64(bw, a[1], b[1], &w[1]);
  bw = _subborrow_u64(bw, a[2], b[2], &w[2]);
  bw = _subborrow_u64(bw, a[3], b[3], &w[3]);
  const uint64_t mask = 0 - static_cast<uint64_t>(bw);  // add p back when a < b
  unsigned char c = _addcarry_u64(0, w[0], kP[0] & mask, &w[0]);
  c = _addcarry_u64(c, w[1], kP[1] & mask, &w[1]);
  c = _addcarry_u64(c, w[2], kP[2] & mask, &w[2]);
  _addcarry_u64(c, w[3], kP[3] & mask, &w[3]);
  for (int i = 0; i < 4; ++i) r[i] = w[i];
}

inline void sqrN(uint64_t* r, const uint64_t* a, int n) {
  sqr(r, a);
  for (int i = 1; i < n; ++i) sqr(r, r);
}

// a^(p - 2) = a^-1 (0 for 0).  p - 2 is 127 ones, a zero and 96 ones; x_k
// below stands for a^(2^k - 1).  223 squarings and 11 products, the same for
// every a.
inline void inv(uint64_t* r, const uint64_t* a) {
  uint64_t x2[4], x3[4], x6[4], x12[4], x24[4], x48[4], x96[4], t[4];
  sqr(t, a);
  mul(x2, t, a);
  sqr(t, x2);
  mul(x3, t, a);
  sqrN(t, x3, 3);
  mul(x6, t, x3);
  sqrN(t, x6, 6);
  mul(x12, t, x6);
  sqrN(t, x12, 12);
  mul(x24, t, x12);
  sqrN(t, x24, 24);
  mul(x48, t, x24);
  sqrN(t, x48, 48);
  mul(x96, t, x48);
  sqrN(t, x96, 24);
  mul(t, t, x24);  // x120
  sqrN(t, t, 6);
  mul(t, t, x6);  // x126
  sqr(t, t);
  mul(t, t, a);  // x127
  sqrN(t, t, 97);
  mul(r, t, x96);
}

}  // namespace fp224
