#include "engine/gf2m/gf2m.h"

#include <wmmintrin.h>

#include <cstring>

namespace {

void normalise(BigNum* r) {
  while (r->used > 0 && r->limb[r->used - 1] == 0) --r->used;
}

// Zero as the field results hold it: one limb of value 0.
void setZero(BigNum* r) {
  r->sign = 0;
  r->used = 1;
  r->limb[0] = 0;
}

bool isZero(const BigNum* a) { return a->used == 0 || (a->used == 1 && a->limb[0] == 0); }

// Carry-less 32 x 32 -> 64-bit product through a 4-bit window of w.
struct ClmulTable {
  uint64_t t[16];
  explicit ClmulTable(uint32_t w) {
    t[0] = 0;
    t[1] = w;
    for (int i = 2; i < 16; i += 2) {
      t[i] = t[i / 2] << 1;
      t[i + 1] = t[i] ^ w;
    }
  }
  uint64_t mul(uint32_t a) const {
    uint64_t r = 0;
    for (int s = 28; s >= 0; s -= 4) r = (r << 4) ^ t[(a >> s) & 15];
    return r;
  }
};

int degree(const BigNum* a) {  // -1 for zero
  int n = a->used;
  while (n > 0 && a->limb[n - 1] == 0) --n;
  if (n == 0) return -1;
  return 32 * (n - 1) + 31 - __builtin_clz(a->limb[n - 1]);
}

inline void flipBit(uint32_t* v, int i) { v[i >> 5] ^= 1u << (i & 31); }
inline bool testBit(const uint32_t* v, int i) { return (v[i >> 5] >> (i & 31)) & 1u; }

// Reduces the limbs of r (degree below 2m) modulo f, bit by bit from the
// top: each set bit i >= m is cleared by adding f shifted by i - m, which
// touches only the few set bits of f.
void reduceInPlace(BigNum* r, const BigNum* f) {
  int m = degree(f);
  int terms[64];
  int nt = 0;
  for (int i = 0; i < m && nt < 64; ++i)
    if (testBit(f->limb, i)) terms[nt++] = i;
  if (nt == 64) {  // a dense f: plain long division
    GF2M_PolyDivide(nullptr, r, r, f);
    return;
  }
  for (int i = degree(r); i >= m; --i) {
    if (!testBit(r->limb, i)) continue;
    flipBit(r->limb, i);
    for (int k = 0; k < nt; ++k) flipBit(r->limb, i - m + terms[k]);
  }
  r->sign = 0;
  normalise(r);
  if (r->used == 0) setZero(r);
}

// ---- 64-bit words: the product and reduction of field elements ----------

constexpr int kMaxWords = 8;  // field elements up to 512 bits take this path

// Carry-less 64 x 64 -> 128-bit product, by the processor's instruction
// where it has one, else through a 4-bit window.
void clmulSoft(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
  const uint32_t a0 = static_cast<uint32_t>(a), a1 = static_cast<uint32_t>(a >> 32);
  const ClmulTable t0(static_cast<uint32_t>(b)), t1(static_cast<uint32_t>(b >> 32));
  const uint64_t p00 = t0.mul(a0), p11 = t1.mul(a1), mid = t1.mul(a0) ^ t0.mul(a1);
  *lo = p00 ^ (mid << 32);
  *hi = p11 ^ (mid >> 32);
}

__attribute__((target("pclmul,sse2"))) void clmulHw(uint64_t a, uint64_t b, uint64_t* lo, uint64_t* hi) {
  __m128i x = _mm_set_epi64x(0, static_cast<long long>(a));
  __m128i y = _mm_set_epi64x(0, static_cast<long long>(b));
  __m128i r = _mm_clmulepi64_si128(x, y, 0);
  *lo = static_cast<uint64_t>(_mm_cvtsi128_si64(r));
  *hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(r, r)));
}

using ClmulFn = void (*)(uint64_t, uint64_t, uint64_t*, uint64_t*);

ClmulFn clmul() {
  static const ClmulFn fn = __builtin_cpu_supports("pclmul") ? clmulHw : clmulSoft;
  return fn;
}

int toWords(uint64_t* w, const BigNum* a) {
  const int n = (a->used + 1) / 2;
  for (int i = 0; i < n; ++i) {
    uint64_t lo = a->limb[2 * i];
    uint64_t hi = 2 * i + 1 < a->used ? a->limb[2 * i + 1] : 0;
    w[i] = lo | (hi << 32);
  }
  return n;
}

void fromWords(BigNum* r, const uint64_t* w, int n) {
  for (int i = 0; i < n; ++i) {
    r->limb[2 * i] = static_cast<uint32_t>(w[i]);
    r->limb[2 * i + 1] = static_cast<uint32_t>(w[i] >> 32);
  }
  r->sign = 0;
  r->used = 2 * n;
  normalise(r);
  if (r->used == 0) setZero(r);
}

struct Modulus {
  int m;
  int terms[64];
  int count;
  bool wordwise;  // the terms lie at least 64 bits below m
};

bool modulusOf(const BigNum* f, Modulus* md) {
  md->m = degree(f);
  md->count = 0;
  if (md->m < 1 || md->m > 64 * kMaxWords / 2) return false;
  for (int i = 0; i < f->used; ++i)
    for (uint32_t w = f->limb[i]; w; w &= w - 1) {
      const int bit = 32 * i + __builtin_ctz(w);
      if (bit == md->m) continue;
      if (md->count == 64) return false;
      md->terms[md->count++] = bit;
    }
  md->wordwise = md->count > 0 && md->m - md->terms[md->count - 1] >= 64;
  return md->wordwise;
}

inline void xorAt(uint64_t* r, int pos, uint64_t w) {
  if (pos < 0) {
    r[0] ^= w >> -pos;
    return;
  }
  const int i = pos >> 6, b = pos & 63;
  r[i] ^= w << b;
  if (b) r[i + 1] ^= w >> (64 - b);
}

// r (2 * words) reduced mod f in place, a word of high bits at a time.
void reduceWords(uint64_t* r, int nr, const Modulus& md) {
  const int top = md.m >> 6;
  for (int i = nr - 1; i >= top; --i) {
    uint64_t w = r[i];
    if (i == top) w &= ~0ull << (md.m & 63);
    if (!w) continue;
    r[i] ^= w;
    const int base = 64 * i - md.m;
    for (int k = 0; k < md.count; ++k) xorAt(r, base + md.terms[k], w);
  }
}

// out = a * b mod f (a == b squares), or false when f does not suit words.
bool mulWords(BigNum* out, const BigNum* a, const BigNum* b, const BigNum* f) {
  Modulus md;
  if (!modulusOf(f, &md)) return false;
  const int nf = md.m / 64 + 1;
  if (a->used > 2 * nf || b->used > 2 * nf) return false;
  uint64_t x[kMaxWords] = {}, y[kMaxWords] = {}, r[2 * kMaxWords + 2] = {};
  const int na = toWords(x, a);
  const int nb = a == b ? na : toWords(y, b);
  const ClmulFn cl = clmul();
  if (a == b) {
    for (int i = 0; i < na; ++i) cl(x[i], x[i], &r[2 * i], &r[2 * i + 1]);
  } else {
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < nb; ++j) {
        uint64_t lo, hi;
        cl(x[i], y[j], &lo, &hi);
        r[i + j] ^= lo;
        r[i + j + 1] ^= hi;
      }
  }
  const int nr = na + nb;
  reduceWords(r, nr, md);
  fromWords(out, r, nf);
  return true;
}

}  // namespace

uint32_t GF2M_MulWordRow(uint32_t* out, const uint32_t* a, int n, uint32_t w) {
  ClmulTable t(w);
  uint32_t cy = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t p = t.mul(a[i]);
    out[i] = static_cast<uint32_t>(p) ^ cy;
    cy = static_cast<uint32_t>(p >> 32);
  }
  return cy;
}

uint32_t GF2M_MulWordRowAdd(uint32_t* out, const uint32_t* a, int n, uint32_t w) {
  ClmulTable t(w);
  uint32_t cy = 0;
  for (int i = 0; i < n; ++i) {
    uint64_t p = t.mul(a[i]);
    out[i] ^= static_cast<uint32_t>(p) ^ cy;
    cy = static_cast<uint32_t>(p >> 32);
  }
  return cy;
}

void GF2M_SpreadBits(uint32_t* out, const uint32_t* a, int n) {
  auto spread = [](uint32_t x) {
    x &= 0xFFFF;
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
  };
  for (int i = n - 1; i >= 0; --i) {  // backwards, so out may overlay a
    uint32_t w = a[i];
    out[2 * i + 1] = spread(w >> 16);
    out[2 * i] = spread(w);
  }
}

void GF2M_PolyMul(BigNum* out, const BigNum* a, const BigNum* b) {
  const int la = a->used, lb = b->used;
  out->sign = 0;
  if (la == 0 || lb == 0) {
    out->limb[0] = 0;
    out->used = 0;
    return;
  }
  std::memset(out->limb, 0, sizeof(uint32_t) * static_cast<size_t>(la + lb));
  out->limb[la] = GF2M_MulWordRow(out->limb, a->limb, la, b->limb[0]);
  for (int j = 1; j < lb; ++j) out->limb[j + la] = GF2M_MulWordRowAdd(out->limb + j, a->limb, la, b->limb[j]);
  out->used = la + lb;
  normalise(out);
}

void GF2M_PolySqr(BigNum* out, const BigNum* a) {
  out->sign = 0;
  if (a->used == 0) {
    out->limb[0] = 0;
    out->used = 0;
    return;
  }
  GF2M_SpreadBits(out->limb, a->limb, a->used);
  out->used = 2 * a->used;
  normalise(out);
}

void GF2M_PolyDivide(BigNum* q, BigNum* r, const BigNum* a, const BigNum* f) {
  BigNum rem, quo;
  BN_Copy(&rem, a);
  rem.sign = 0;
  setZero(&quo);
  const int df = degree(f);
  int da = degree(&rem);
  if (df >= 0 && da >= df) {
    const int d = da - df;
    quo.used = d / 32 + 1;
    std::memset(quo.limb, 0, sizeof(uint32_t) * static_cast<size_t>(quo.used));
    BigNum s;
    for (int i = da; i >= df; --i) {
      if (!testBit(rem.limb, i)) continue;
      BN_ShiftLeft(&s, f, i - df);
      for (int k = 0; k < s.used; ++k) rem.limb[k] ^= s.limb[k];
      flipBit(quo.limb, i - df);
    }
    normalise(&rem);
    if (rem.used == 0) setZero(&rem);
    normalise(&quo);
    if (quo.used == 0) setZero(&quo);
  }
  if (q) BN_Copy(q, &quo);
  if (r) BN_Copy(r, &rem);
}

int GF2M_Reduce(BigNum* out, const BigNum* a, const BigNum* f) {
  BigNum t;
  BN_Copy(&t, a);
  if (t.used == 0) setZero(&t);
  reduceInPlace(&t, f);
  BN_Copy(out, &t);
  return 1;
}

int GF2M_Mul(BigNum* out, const BigNum* a, const BigNum* b, const BigNum* f) {
  if (mulWords(out, a, b, f)) return 1;
  BigNum t;
  if (a == b)
    GF2M_PolySqr(&t, a);
  else
    GF2M_PolyMul(&t, a, b);
  if (t.used == 0) setZero(&t);
  reduceInPlace(&t, f);
  BN_Copy(out, &t);
  return 1;
}

int GF2M_Sqr(BigNum* out, const BigNum* a, const BigNum* f) { return GF2M_Mul(out, a, a, f); }

// Binary extended Euclid: u, v shrink by factors of x and by adding one to
// the other; g1, g2 keep g1*a = u and g2*a = v (mod f).  The same result as
// the division-based Euclid, far fewer operations.
int GF2M_Inverse(BigNum* out, const BigNum* a, const BigNum* f) {
  BigNum u, v, g1, g2;
  GF2M_Reduce(&u, a, f);
  if (isZero(&u)) {
    setZero(out);
    return 1;
  }
  BN_Copy(&v, f);
  v.sign = 0;
  BN_SetWord(&g1, 1);
  setZero(&g2);
  const int n = f->used;  // every value stays below f's limb count
  auto pad = [n](BigNum* x) {
    for (int i = x->used; i < n; ++i) x->limb[i] = 0;
    x->used = n;
  };
  pad(&u), pad(&v), pad(&g1), pad(&g2);
  auto isOne = [n](const BigNum* x) {
    if (x->limb[0] != 1) return false;
    for (int i = 1; i < n; ++i)
      if (x->limb[i]) return false;
    return true;
  };
  auto isNil = [n](const BigNum* x) {
    for (int i = 0; i < n; ++i)
      if (x->limb[i]) return false;
    return true;
  };
  auto shr1 = [n](BigNum* x) {
    for (int i = 0; i < n - 1; ++i) x->limb[i] = (x->limb[i] >> 1) | (x->limb[i + 1] << 31);
    x->limb[n - 1] >>= 1;
  };
  auto addTo = [n](BigNum* x, const BigNum* y) {
    for (int i = 0; i < n; ++i) x->limb[i] ^= y->limb[i];
  };
  // halve(u, g): while x divides u, u /= x and g /= x (mod f)
  auto halve = [&](BigNum* w, BigNum* g) {
    while (!(w->limb[0] & 1)) {
      shr1(w);
      if (g->limb[0] & 1) addTo(g, f);
      shr1(g);
    }
  };
  for (;;) {
    if (isNil(&u) || isNil(&v)) {  // gcd(a, f) != 1
      setZero(out);
      return 1;
    }
    halve(&u, &g1);
    halve(&v, &g2);
    if (isOne(&u) || isOne(&v)) break;
    if (degree(&u) > degree(&v)) {
      addTo(&u, &v);
      addTo(&g1, &g2);
    } else {
      addTo(&v, &u);
      addTo(&g2, &g1);
    }
  }
  BigNum* g = isOne(&u) ? &g1 : &g2;
  g->sign = 0;
  normalise(g);
  if (g->used == 0) setZero(g);
  BN_Copy(out, g);
  return 1;
}
