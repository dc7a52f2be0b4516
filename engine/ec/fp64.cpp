/*
 * Does modular arithmetic on values of one to five 64-bit words. Fp64_Init must succeed first,
 * since the other calls read the modulus and constants it stores in the Fp64. Fp64_From then
 * brings a reduced value in, the arithmetic calls keep results reduced and in Montgomery form, and
 * Fp64_To takes them out. Templates fix the word count at compile time, and FP64_DISPATCH picks
 * the instance from n. EC_ModInversePrime runs that whole path for one inversion.
 */
#include "engine/ec/fp64.h"

#include <cstring>

#include "engine/bn/modarith.h"

namespace {

using u128 = unsigned __int128;

// Limbs from index 2n up are dropped, so a must fit in n words. Limb 3, for example, lands in the
// high half of w[1].
void words(uint64_t* w, int n, const BigNum* a) {
  std::memset(w, 0, sizeof(uint64_t) * static_cast<size_t>(n));
  for (int i = 0; i < a->used && i < 2 * n; ++i) w[i / 2] |= static_cast<uint64_t>(a->limb[i]) << (32 * (i & 1));
}

// r = r - p when r >= p (r has N words plus a carry word c).
template <int N>
inline void condSubN(const uint64_t* p, uint64_t* r, uint64_t c) {
  uint64_t t[N];
  uint64_t borrow = 0;
  for (int i = 0; i < N; ++i) {
    u128 d = static_cast<u128>(r[i]) - p[i] - borrow;
    t[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  // A set c means the value outgrew N words and so exceeds p, whatever the borrow says. One
  // subtraction is enough because callers pass values below 2p.
  const uint64_t keep = (c | (borrow ^ 1)) ? ~0ull : 0;  // take t when r >= p
  for (int i = 0; i < N; ++i) r[i] = (t[i] & keep) | (r[i] & ~keep);
}

// Montgomery product a b 2^(-64 N) mod p, interleaved (CIOS).
template <int N>
void mulN(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  uint64_t t[N + 2] = {};
#pragma GCC unroll 5
  for (int i = 0; i < N; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 5
    for (int j = 0; j < N; ++j) {
      u128 s = static_cast<u128>(a[j]) * b[i] + t[j] + c;
      t[j] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    u128 s = static_cast<u128>(t[N]) + c;
    t[N] = static_cast<uint64_t>(s);
    t[N + 1] = static_cast<uint64_t>(s >> 64);
    // m is chosen so that t + m p has a zero low word. Only that word's carry is kept, and the
    // loop below stores each word one place lower, which divides by 2^64.
    const uint64_t m = t[0] * f->pinv;
    s = static_cast<u128>(m) * f->p[0] + t[0];
    c = static_cast<uint64_t>(s >> 64);
#pragma GCC unroll 5
    for (int j = 1; j < N; ++j) {
      s = static_cast<u128>(m) * f->p[j] + t[j] + c;
      t[j - 1] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    s = static_cast<u128>(t[N]) + c;
    t[N - 1] = static_cast<uint64_t>(s);
    t[N] = t[N + 1] + static_cast<uint64_t>(s >> 64);
  }
  // r is written only after the last read of a and b, so it may be the same array as either; invN
  // relies on this.
  for (int i = 0; i < N; ++i) r[i] = t[i];
  condSubN<N>(f->p, r, t[N]);
}

// Montgomery square a^2 2^(-64 N) mod p: the cross products once, doubled,
// the squares added, then N reduction steps over the 2N-word product.
template <int N>
void sqrN(const Fp64* f, uint64_t* r, const uint64_t* a) {
  uint64_t t[2 * N + 1] = {};
#pragma GCC unroll 5
  for (int i = 0; i < N - 1; ++i) {
    uint64_t c = 0;
#pragma GCC unroll 5
    for (int j = i + 1; j < N; ++j) {
      const u128 s = static_cast<u128>(a[i]) * a[j] + t[i + j] + c;
      t[i + j] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    // No earlier row has reached word i + N, so the carry is stored rather than added.
    t[i + N] = c;
  }
  uint64_t top = 0;
#pragma GCC unroll 10
  for (int i = 0; i < 2 * N; ++i) {
    const uint64_t v = t[i];
    t[i] = (v << 1) | top;
    top = v >> 63;
  }
  uint64_t c = 0;
#pragma GCC unroll 5
  for (int i = 0; i < N; ++i) {
    const u128 sq = static_cast<u128>(a[i]) * a[i];
    u128 s = static_cast<u128>(t[2 * i]) + static_cast<uint64_t>(sq) + c;
    t[2 * i] = static_cast<uint64_t>(s);
    s = static_cast<u128>(t[2 * i + 1]) + static_cast<uint64_t>(sq >> 64) + static_cast<uint64_t>(s >> 64);
    t[2 * i + 1] = static_cast<uint64_t>(s);
    c = static_cast<uint64_t>(s >> 64);
  }
#pragma GCC unroll 5
  for (int i = 0; i < N; ++i) {
    // Adding m p shifted up by i words clears word i, so after N rounds the result sits in words N
    // to 2N.
    const uint64_t m = t[i] * f->pinv;
    uint64_t cc = 0;
#pragma GCC unroll 5
    for (int j = 0; j < N; ++j) {
      const u128 s = static_cast<u128>(m) * f->p[j] + t[i + j] + cc;
      t[i + j] = static_cast<uint64_t>(s);
      cc = static_cast<uint64_t>(s >> 64);
    }
#pragma GCC unroll 10
    for (int k = i + N; k <= 2 * N; ++k) {  // carried to the top, the same work for every value
      const u128 s = static_cast<u128>(t[k]) + cc;
      t[k] = static_cast<uint64_t>(s);
      cc = static_cast<uint64_t>(s >> 64);
    }
  }
  for (int i = 0; i < N; ++i) r[i] = t[N + i];
  condSubN<N>(f->p, r, t[2 * N]);
}

// a^(p - 2) by a fixed window of four bits over the public exponent.
template <int N>
void invN(const Fp64* f, uint64_t* r, const uint64_t* a) {
  uint64_t e[N];
  for (int i = 0; i < N; ++i) e[i] = f->p[i];
  // Starting at 2 subtracts two from the lowest word, and later words lose at most 1. The borrow
  // travels on only when p's low word is 1.
  uint64_t borrow = 2;  // e = p - 2
  for (int i = 0; i < N && borrow; ++i) {
    const uint64_t v = e[i];
    e[i] = v - borrow;
    borrow = v < borrow ? 1 : 0;
  }
  // table[k] holds a^k in Montgomery form. Entry 0 is one, so a zero digit multiplies like the
  // others, without a branch.
  uint64_t table[16][N];
  for (int i = 0; i < N; ++i) table[0][i] = f->one[i], table[1][i] = a[i];
  for (int i = 2; i < 16; ++i) mulN<N>(f, table[i], table[i - 1], a);
  uint64_t acc[N];
  for (int i = 0; i < N; ++i) acc[i] = f->one[i];
  // Digits are taken from the top: for exponent 0xA3, acc becomes a^10, four squarings give a^160,
  // and table[3] makes a^163. Leading zero digits just keep acc at one.
  for (int w = N - 1; w >= 0; --w)
    for (int s = 60; s >= 0; s -= 4) {
      for (int k = 0; k < 4; ++k) sqrN<N>(f, acc, acc);
      mulN<N>(f, acc, acc, table[(e[w] >> s) & 15]);
    }
  for (int i = 0; i < N; ++i) r[i] = acc[i];
}

// Reduced inputs sum to less than 2p, but the sum can overflow N words when p fills its top word,
// hence the carry passed on.
template <int N>
void addN(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  uint64_t c = 0;
  for (int i = 0; i < N; ++i) {
    u128 s = static_cast<u128>(a[i]) + b[i] + c;
    r[i] = static_cast<uint64_t>(s);
    c = static_cast<uint64_t>(s >> 64);
  }
  condSubN<N>(f->p, r, c);
}

// The last carry is dropped because it cancels the borrow. With p = 7, 3 - 5 wraps to 2^64 - 2,
// and adding 7 wraps back to 5.
template <int N>
void subN(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) {
  uint64_t borrow = 0;
  for (int i = 0; i < N; ++i) {
    u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    r[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t mask = 0 - borrow;  // add p back when a < b
  uint64_t c = 0;
  for (int i = 0; i < N; ++i) {
    u128 s = static_cast<u128>(r[i]) + (f->p[i] & mask) + c;
    r[i] = static_cast<uint64_t>(s);
    c = static_cast<uint64_t>(s >> 64);
  }
}

// default serves n = 5, as Fp64_Init admits only 1 to 5 words.
#define FP64_DISPATCH(fn, ...)          \
  switch (f->n) {                      \
    case 1: return fn<1>(__VA_ARGS__); \
    case 2: return fn<2>(__VA_ARGS__); \
    case 3: return fn<3>(__VA_ARGS__); \
    case 4: return fn<4>(__VA_ARGS__); \
    default: return fn<5>(__VA_ARGS__); \
  }

}  // namespace

// On false, f is left untouched. Primality is not tested here; only the inversion needs it.
bool Fp64_Init(Fp64* f, const BigNum* p) {
  const int bits = BN_BitLength(p);
  if (bits < 2 || bits > 64 * Fp64::kMax || !(p->limb[0] & 1)) return false;
  f->n = (bits + 63) / 64;
  words(f->p, f->n, p);
  uint64_t inv = 1;  // Newton: inv = p0^-1 mod 2^64
  // For odd p0, 1 is already correct modulo 2, and each pass doubles the correct low bits: 1, 2,
  // 4, up to 64 after six.
  for (int i = 0; i < 6; ++i) inv *= 2 - f->p[0] * inv;
  f->pinv = 0 - inv;
  BigNum one, t;
  BN_SetWord(&one, 1);
  BN_ShiftLeft(&t, &one, 128 * f->n);
  BN_Mod(&t, &t, p);
  words(f->r2, f->n, &t);
  BN_ShiftLeft(&t, &one, 64 * f->n);
  BN_Mod(&t, &t, p);
  words(f->one, f->n, &t);
  return true;
}

void Fp64_Mul(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) { FP64_DISPATCH(mulN, f, r, a, b) }
void Fp64_Add(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) { FP64_DISPATCH(addN, f, r, a, b) }
void Fp64_Sub(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b) { FP64_DISPATCH(subN, f, r, a, b) }

// Zero is also 0 in Montgomery form, and a reduced value cannot be p, so one pattern suffices.
bool Fp64_IsZero(const Fp64* f, const uint64_t* a) {
  uint64_t acc = 0;
  for (int i = 0; i < f->n; ++i) acc |= a[i];
  return acc == 0;
}

void Fp64_From(const Fp64* f, uint64_t* r, const BigNum* a) {
  uint64_t w[Fp64::kMax];
  words(w, f->n, a);
  // The product's factor 2^(-64 n) turns w 2^(128 n) into w 2^(64 n).
  Fp64_Mul(f, r, w, f->r2);
}

void Fp64_To(const Fp64* f, BigNum* r, const uint64_t* a) {
  uint64_t one[Fp64::kMax] = {1}, w[Fp64::kMax];
  // Multiplying by plain 1 leaves just the factor 2^(-64 n), which strips the Montgomery form.
  Fp64_Mul(f, w, a, one);
  r->sign = 0;
  for (int i = 0; i < f->n; ++i) {
    r->limb[2 * i] = static_cast<uint32_t>(w[i]);
    r->limb[2 * i + 1] = static_cast<uint32_t>(w[i] >> 32);
  }
  r->used = 2 * f->n;
  while (r->used > 1 && r->limb[r->used - 1] == 0) --r->used;
}

void Fp64_Inv(const Fp64* f, uint64_t* r, const uint64_t* a) { FP64_DISPATCH(invN, f, r, a) }

int EC_ModInversePrime(BigNum* r, const BigNum* a, const BigNum* m) {
  Fp64 f;
  BigNum t;
  // Reducing first exposes multiples of m as zero and meets Fp64_From's need for a reduced input.
  BN_Mod(&t, a, m);
  if (BN_IsZero(&t)) {
    BN_SetWord(r, 0);
    return -1;
  }
  if (!Fp64_Init(&f, m)) return BN_ModInverse(r, &t, m);
  uint64_t x[Fp64::kMax], y[Fp64::kMax];
  Fp64_From(&f, x, &t);
  Fp64_Inv(&f, y, x);
  Fp64_To(&f, r, y);
  return 1;
}
