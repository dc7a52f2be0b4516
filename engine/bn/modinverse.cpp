// The inverse modulo an odd number in a schedule fixed by the modulus's
// length: Bernstein and Yang's divsteps ("Fast constant-time gcd computation
// and modular inversion", 2019), 62 at a time on the low words, each batch
// applied to the full numbers as one 2x2 matrix.
//
// Numbers are held in signed limbs of 62 bits (every limb but the top one in
// [0, 2^62), the top one signed), so that the matrix products and the
// shifts by 2^62 need no carries across a limb boundary while they are
// formed.  Every batch reads and writes every limb and makes its decisions
// by masks; the count of batches follows from the modulus's limb count
// alone.
#include <cstring>
#include <initializer_list>

#include "engine/bn/modarith.h"
#include "engine/bn/montword.h"
#include "platform/platform.h"

namespace {

typedef __int128 i128;

constexpr int kLimbBits = 62;
constexpr uint64_t kM62 = UINT64_MAX >> 2;
// Limbs for numbers below twice the largest modulus, with their sign.
constexpr int kMaxLimbs = (32 * BN_MAX_MODULUS_LIMBS + 2) / kLimbBits + 2;

struct Matrix {
  int64_t u, v, q, r;
};

// The values of a run, wiped together.
struct State {
  int64_t f[kMaxLimbs], g[kMaxLimbs], d[kMaxLimbs], e[kMaxLimbs], m[kMaxLimbs];
  Matrix t;
};

inline uint64_t hideMask(uint64_t m) {
  // Keeps the compiler from turning the selections back into branches.
  __asm__("" : "+r"(m));
  return m;
}

// 62 divsteps on the low words of f (odd) and g: the new delta, and in t the
// matrix scaled by 2^62 that takes (f, g) to (f', g') 2^62.  With delta > 0
// and g odd: (1 - delta, g, (g - f) / 2); with g odd: (1 + delta, f, (g + f)
// / 2); else (1 + delta, f, g / 2).  |u| + |v| and |q| + |r| stay at most
// 2^62.
int64_t divsteps62(int64_t delta, uint64_t f, uint64_t g, Matrix* t) {
  uint64_t u = 1, v = 0, q = 0, r = 1;
  for (int i = 0; i < kLimbBits; ++i) {
    const uint64_t positive = hideMask(static_cast<uint64_t>((0 - delta) >> 63));
    const uint64_t odd = hideMask(0 - (g & 1));
    // g += +-f (and q, r with u, v) when g is odd; minus when delta > 0.
    const uint64_t x = (f ^ positive) - positive, y = (u ^ positive) - positive, z = (v ^ positive) - positive;
    g += x & odd;
    q += y & odd;
    r += z & odd;
    // The swap case: f takes the old g (f + (g - f)), u and v the old q, r.
    const uint64_t swap = positive & odd;
    delta = static_cast<int64_t>((static_cast<uint64_t>(delta) ^ swap) - swap) + 1;
    f += g & swap;
    u += q & swap;
    v += r & swap;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  t->u = static_cast<int64_t>(u);
  t->v = static_cast<int64_t>(v);
  t->q = static_cast<int64_t>(q);
  t->r = static_cast<int64_t>(r);
  return delta;
}

// (f, g) = t (f, g) / 2^62, the division being exact, and (d, e) = (t (d, e)
// + m (md, me)) / 2^62 with md, me chosen to make that division exact and
// to keep d and e in (-2m, m); inv = m^(-1) mod 2^62.  One pass over the
// limbs for all four, whose chains are independent.
void update(State* s, int n, uint64_t inv) {
  const Matrix& t = s->t;
  int64_t *f = s->f, *g = s->g, *d = s->d, *e = s->e;
  const int64_t* m = s->m;
  const int64_t sd = d[n - 1] >> 63, se = e[n - 1] >> 63;
  int64_t md = (t.u & sd) + (t.v & se), me = (t.q & sd) + (t.r & se);
  i128 cf = static_cast<i128>(t.u) * f[0] + static_cast<i128>(t.v) * g[0];
  i128 cg = static_cast<i128>(t.q) * f[0] + static_cast<i128>(t.r) * g[0];
  i128 cd = static_cast<i128>(t.u) * d[0] + static_cast<i128>(t.v) * e[0];
  i128 ce = static_cast<i128>(t.q) * d[0] + static_cast<i128>(t.r) * e[0];
  md -= static_cast<int64_t>((inv * static_cast<uint64_t>(cd) + static_cast<uint64_t>(md)) & kM62);
  me -= static_cast<int64_t>((inv * static_cast<uint64_t>(ce) + static_cast<uint64_t>(me)) & kM62);
  cd += static_cast<i128>(m[0]) * md;
  ce += static_cast<i128>(m[0]) * me;
  cf >>= kLimbBits;
  cg >>= kLimbBits;
  cd >>= kLimbBits;
  ce >>= kLimbBits;
  for (int i = 1; i < n; ++i) {
    const int64_t fi = f[i], gi = g[i], di = d[i], ei = e[i], mi = m[i];
    cf += static_cast<i128>(t.u) * fi + static_cast<i128>(t.v) * gi;
    cg += static_cast<i128>(t.q) * fi + static_cast<i128>(t.r) * gi;
    cd += static_cast<i128>(t.u) * di + static_cast<i128>(t.v) * ei + static_cast<i128>(mi) * md;
    ce += static_cast<i128>(t.q) * di + static_cast<i128>(t.r) * ei + static_cast<i128>(mi) * me;
    f[i - 1] = static_cast<int64_t>(static_cast<uint64_t>(cf) & kM62);
    g[i - 1] = static_cast<int64_t>(static_cast<uint64_t>(cg) & kM62);
    d[i - 1] = static_cast<int64_t>(static_cast<uint64_t>(cd) & kM62);
    e[i - 1] = static_cast<int64_t>(static_cast<uint64_t>(ce) & kM62);
    cf >>= kLimbBits;
    cg >>= kLimbBits;
    cd >>= kLimbBits;
    ce >>= kLimbBits;
  }
  f[n - 1] = static_cast<int64_t>(cf);
  g[n - 1] = static_cast<int64_t>(cg);
  d[n - 1] = static_cast<int64_t>(cd);
  e[n - 1] = static_cast<int64_t>(ce);
}

void carry(int64_t* x, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    x[i + 1] += x[i] >> kLimbBits;
    x[i] &= static_cast<int64_t>(kM62);
  }
}

// d in (-2m, m) to d sign mod m in [0, m), sign being all ones or zero.
void normalise(int64_t* d, int n, int64_t sign, const int64_t* m) {
  int64_t add = d[n - 1] >> 63;
  for (int i = 0; i < n; ++i) d[i] += m[i] & add;
  for (int i = 0; i < n; ++i) d[i] = (d[i] ^ sign) - sign;
  carry(d, n);
  add = d[n - 1] >> 63;
  for (int i = 0; i < n; ++i) d[i] += m[i] & add;
  carry(d, n);
}

// Limb i of the 62-bit form of the first `limbs32` limbs of a, those from
// `used` on read as zero by a mask (a's length stays out of the addresses).
void toSigned62(int64_t* out, int n, const BigNum* a, int limbs32) {
  std::memset(out, 0, sizeof(int64_t) * static_cast<size_t>(n));
  for (int j = 0; j < limbs32; ++j) {
    const uint64_t keep = 0 - static_cast<uint64_t>(j < a->used);
    const uint64_t w = a->limb[j] & keep;
    const int bit = 32 * j, i = bit / kLimbBits, s = bit % kLimbBits;
    out[i] |= static_cast<int64_t>((w << s) & kM62);
    if (s > kLimbBits - 32) out[i + 1] |= static_cast<int64_t>(w >> (kLimbBits - s));
  }
}

// The non-negative x (all limbs in [0, 2^62)) into `limbs32` limbs of r.
void fromSigned62(BigNum* r, const int64_t* x, int limbs32) {
  for (int j = 0; j < limbs32; ++j) {
    const int bit = 32 * j, i = bit / kLimbBits, s = bit % kLimbBits;
    uint64_t w = static_cast<uint64_t>(x[i]) >> s;
    if (s > kLimbBits - 32) w |= static_cast<uint64_t>(x[i + 1]) << (kLimbBits - s);
    r->limb[j] = static_cast<uint32_t>(w);
  }
  r->sign = 0;
  r->used = limbs32;
  while (r->used > 0 && r->limb[r->used - 1] == 0) --r->used;
  if (r->used == 0) r->limb[0] = 0;
}

}  // namespace

int BN_InverseSteps(int modulusLimbs) {
  // Bernstein and Yang's bound (Theorem 11.2) for f, g below 2^b:
  // floor((49 b + 57) / 17) divsteps take g to zero, b >= 46.
  const int b = 32 * (modulusLimbs < 2 ? 2 : modulusLimbs);
  return (49 * b + 57) / 17;
}

int BN_ModInverseSecret(BigNum* r, const BigNum* a, const BigNum* m) {
  int ml = m->used;
  while (ml > 0 && m->limb[ml - 1] == 0) --ml;
  if (a->sign || m->sign || ml == 0 || ml > BN_MAX_MODULUS_LIMBS || !(m->limb[0] & 1u)) return -1;
  // a must fit the modulus's limbs; the limb count is public.
  int al = a->used;
  while (al > ml && a->limb[al - 1] == 0) --al;
  if (al > ml) return -1;
  // One limb to spare above the modulus's bits for the sign and for 2m.
  const int n = (32 * ml + 2) / kLimbBits + 1;
  State s;
  zd::ScopedWipe wipe;
  wipe.add(&s);
  toSigned62(s.m, n, m, ml);
  toSigned62(s.f, n, m, ml);
  toSigned62(s.g, n, a, ml);
  std::memset(s.d, 0, sizeof(int64_t) * static_cast<size_t>(n));
  std::memset(s.e, 0, sizeof(int64_t) * static_cast<size_t>(n));
  s.e[0] = 1;
  // m^(-1) mod 2^64 by Newton's iteration (m odd), of which 62 bits count.
  uint64_t inv = static_cast<uint64_t>(s.m[0]);
  for (int i = 0; i < 6; ++i) inv *= 2 - static_cast<uint64_t>(s.m[0]) * inv;
  inv &= kM62;
  // f = d a and g = e a (mod m) throughout.
  int64_t delta = 1;
  const int batches = (BN_InverseSteps(ml) + kLimbBits - 1) / kLimbBits;
  for (int i = 0; i < batches; ++i) {
    zd::bn::trace(zd::bn::TraceEvent::kMul, i);
    delta = divsteps62(delta, static_cast<uint64_t>(s.f[0]), static_cast<uint64_t>(s.g[0]), &s.t);
    update(&s, n, inv);
  }
  // g is zero now and f is +-gcd(a, m): the inverse is +-d.
  const int64_t sign = s.f[n - 1] >> 63;
  uint64_t notPlus = static_cast<uint64_t>(s.f[0]) ^ 1, notMinus = static_cast<uint64_t>(s.f[n - 1]) ^ UINT64_MAX;
  for (int i = 1; i < n; ++i) notPlus |= static_cast<uint64_t>(s.f[i]);
  for (int i = 0; i + 1 < n; ++i) notMinus |= static_cast<uint64_t>(s.f[i]) ^ kM62;
  const bool unit = notPlus == 0 || notMinus == 0;
  normalise(s.d, n, sign, s.m);
  if (!unit) {
    BN_Zero(r);
    return -1;
  }
  fromSigned62(r, s.d, ml);
  return 1;
}

int BN_ModInverseShortSecret(BigNum* r, const BigNum* a, const BigNum* m) {
  using namespace zd::bn;
  int al = a->used, ml = m->used;
  while (al > 0 && a->limb[al - 1] == 0) --al;
  while (ml > 0 && m->limb[ml - 1] == 0) --ml;
  const int ka = (al + 1) / 2, km = (ml + 1) / 2;
  if (a->sign || m->sign || al == 0 || !(a->limb[0] & 1u) || ka >= km || ml > BN_MAX_MODULUS_LIMBS) return -1;
  struct Work {
    MontWords ma;
    uint64_t rr[kMaxWords], t[kMaxWords], y[kMaxWords];
    uint64_t mw[kMaxWords], prod[2 * kMaxWords], q[kMaxWords];
    BigNum tb, yb, ab;
  } w;
  zd::ScopedWipe wipe;
  wipe.add(&w.ma);
  wipe.add(w.rr, sizeof w.rr + sizeof w.t + sizeof w.y);
  wipe.add(w.prod, sizeof w.prod + sizeof w.q);
  for (BigNum* b : {&w.tb, &w.yb, &w.ab}) wipe.add(b, BN_ScratchBytes(2 * ka + 1));
  // t = m mod a by Montgomery reductions (no division by the secret a),
  // and y = t^(-1) mod a in a fixed schedule.
  montInit(&w.ma, a);
  powerOfTwoModSecret(w.rr, 128 * ka, &w.ma);
  reduceSecret(w.t, m, w.rr, &w.ma);
  fromWords(&w.tb, w.t, ka);
  fromWords(&w.ab, w.ma.n, ka);
  if (BN_ModInverseSecret(&w.yb, &w.tb, &w.ab) != 1) {
    BN_Zero(r);
    return -1;
  }
  toWords(w.y, &w.yb, ka);
  // m y - 1 over km + ka words: a multiple of a, as m y = 1 (mod a).
  toWords(w.mw, m, km);
  std::memset(w.prod, 0, sizeof(uint64_t) * static_cast<size_t>(km + ka));
  for (int i = 0; i < ka; ++i) {
    unsigned __int128 c = 0;
    for (int j = 0; j < km; ++j) {
      c += static_cast<unsigned __int128>(w.mw[j]) * w.y[i] + w.prod[i + j];
      w.prod[i + j] = static_cast<uint64_t>(c);
      c >>= 64;
    }
    w.prod[i + km] = static_cast<uint64_t>(c);
  }
  uint64_t borrow = 1;
  for (int i = 0; i < km + ka; ++i) {
    const uint64_t v = w.prod[i];
    w.prod[i] = v - borrow;
    borrow &= v == 0 ? 1 : 0;
  }
  // The exact quotient (m y - 1) / a, a word at a time from the bottom: each
  // quotient word clears the lowest word left (a^(-1) mod 2^64 = -n0).
  const uint64_t aInv = 0 - w.ma.n0;
  for (int i = 0; i < km; ++i) {
    const uint64_t qi = w.prod[i] * aInv;
    w.q[i] = qi;
    unsigned __int128 c = 0;
    uint64_t b = 0;
    for (int j = 0; i + j < km + ka; ++j) {
      if (j < ka) c += static_cast<unsigned __int128>(qi) * w.ma.n[j];
      const unsigned __int128 d = static_cast<unsigned __int128>(w.prod[i + j]) - static_cast<uint64_t>(c) - b;
      w.prod[i + j] = static_cast<uint64_t>(d);
      b = static_cast<uint64_t>(d >> 64) & 1;
      c >>= 64;
    }
  }
  // a (m - q) = m (a - y) + 1: m - q is the inverse.
  borrow = 0;
  for (int i = 0; i < km; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(w.mw[i]) - w.q[i] - borrow;
    w.q[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  fromWords(r, w.q, km);
  return 1;
}
