#include "engine/bn/modarith.h"

#include <cstring>
#include <initializer_list>

#include "engine/bn/montifma.h"
#include "engine/bn/montword.h"
#include "platform/platform.h"

namespace {

inline int limbsOf(const BigNum* a) {
  int n = a->used;
  while (n > 0 && a->limb[n - 1] == 0) --n;
  return n;
}

bool validModulus(const BigNum* m) {
  int n = limbsOf(m);
  return m->sign == 0 && n > 0 && n <= BN_MAX_MODULUS_LIMBS;
}

// Sliding-window exponentiation over any multiplication `mul` (Montgomery or
// plain modular) for e > 0, whose top window starts the accumulator: no
// product by one is spent on it.
template <class T, class Mul>
void slidingWindow(T* r, const T* base, const BigNum* e, Mul mul) {
  int bits = BN_BitLength(e);
  int w = BN_WindowBits(bits);
  T val[16];
  T d, acc;
  val[0] = *base;
  if (w > 1) {
    mul(&d, &val[0], &val[0]);
    for (int i = 1; i < (1 << (w - 1)); ++i) mul(&val[i], &val[i - 1], &d);
  }
  bool start = true;
  int i = bits - 1;
  while (i >= 0) {
    if (!BN_TestBit(e, i)) {
      if (!start) mul(&acc, &acc, &acc);
      --i;
      continue;
    }
    // The longest window of at most w bits from bit i that ends in a one.
    int wvalue = 1, wend = 0;
    for (int j = 1; j < w && i - j >= 0; ++j) {
      if (BN_TestBit(e, i - j)) {
        wvalue = (wvalue << (j - wend)) | 1;
        wend = j;
      }
    }
    if (start) {
      acc = val[wvalue >> 1];
    } else {
      for (int k = 0; k <= wend; ++k) mul(&acc, &acc, &acc);
      mul(&acc, &acc, &val[wvalue >> 1]);
    }
    i -= wend + 1;
    start = false;
  }
  *r = acc;
  zd::secureWipe(val, sizeof(T) * (static_cast<size_t>(1) << (w - 1)));
  zd::secureWipe(&d, sizeof(d));
  zd::secureWipe(&acc, sizeof(acc));
}

// Window `pos` (bits pos .. pos + w - 1) of an exponent held in 32-bit limbs
// with one limb to spare above its last window.
uint64_t windowAt(const uint32_t* ew, int w, int pos) {
  const uint64_t two = ew[pos / 32] | (static_cast<uint64_t>(ew[pos / 32 + 1]) << 32);
  return (two >> (pos % 32)) & ((static_cast<uint64_t>(1) << w) - 1);
}

// The fixed-window exponentiation over one kernel's numbers T: read(t, pos)
// puts in t the table entry x^j for the exponent's window at pos, by a
// masked read of the whole table.  Every window costs w squares, one read
// and one product, whatever its bits (a zero window multiplies by the one in
// entry 0).
template <class T, class Read, class Mul, class Sqr>
void fixedWindow(T* acc, int w, int windows, Read read, Mul mul, Sqr sqr) {
  T t;
  std::memset(&t, 0, sizeof t);
  std::memset(acc, 0, sizeof *acc);
  int pos = (windows - 1) * w;
  read(acc, pos);
  for (pos -= w; pos >= 0; pos -= w) {
    for (int i = 0; i < w; ++i) sqr(acc);
    read(&t, pos);
    mul(acc, &t);
  }
  zd::secureWipe(&t, sizeof t);
}

constexpr int kSecretWindowMax = 5;

// The base as k words below m (reduced first when it is not).
bool baseWords(uint64_t* x, const BigNum* a, const BigNum* m, int k) {
  if (!a->sign && BN_CompareMagnitude(a, m) < 0) {
    zd::bn::toWords(x, a, k);
    return true;
  }
  BigNum base;
  if (!BN_Mod(&base, a, m)) return false;
  zd::bn::toWords(x, &base, k);
  zd::secureWipe(&base, sizeof(uint32_t) * static_cast<size_t>(2 * k + 2));
  return true;
}

// The base of a secret exponentiation as k words below m: by Montgomery
// reductions (no division by what may be a secret prime), with rr = R^2
// mod m; a negative base (no private operation passes one) as above.
bool secretBaseWords(uint64_t* x, const BigNum* a, const BigNum* m, const uint64_t* rr, zd::bn::MontWords* mw) {
  if (a->sign) return baseWords(x, a, m, mw->k);
  zd::bn::reduceSecret(x, a, rr, mw);
  return true;
}

// Exponent 0 gives 1 (0 modulo 1) without looking at the base.
bool trivialExponent(BigNum* r, const BigNum* e, const BigNum* m) {
  if (!BN_IsZero(e)) return false;
  BN_SetWord(r, BN_IsOne(m) ? 0 : 1);
  return true;
}

}  // namespace

int BN_WindowBits(int exponentBits) {
  if (exponentBits >= 256) return 5;
  if (exponentBits >= 128) return 4;
  if (exponentBits >= 18) return 3;
  return 1;
}

int BN_Mod(BigNum* r, const BigNum* a, const BigNum* m) {
  if (!validModulus(m)) return 0;
  BigNum t;
  zd::ScopedWipe wipe;
  wipe.add(&t, BN_ScratchBytes(m->used + 1));
  if (!BN_Div(nullptr, &t, a, m)) return 0;
  if (t.sign && !BN_IsZero(&t)) BN_Add(&t, &t, m);
  t.sign = 0;
  BN_Copy(r, &t);
  return 1;
}

int BN_ModSub(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m) {
  if (!validModulus(m)) return 0;
  BigNum t, u;
  const int limbs = (a->used > m->used ? a->used : m->used) + 2;
  zd::ScopedWipe wipe;
  wipe.add(&t, BN_ScratchBytes(limbs));
  wipe.add(&u, BN_ScratchBytes(limbs));
  if (!BN_Div(nullptr, &t, b, m)) return 0;
  BN_Sub(&u, a, &t);
  uint32_t negative = u.sign;
  u.sign = 0;
  if (!BN_Div(nullptr, &t, &u, m)) return 0;
  if (negative && !BN_IsZero(&t)) BN_SubMagnitude(&t, m, &t);
  t.sign = 0;
  BN_Copy(r, &t);
  return 1;
}

int BN_ModMul(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m) {
  if (!validModulus(m)) return 0;
  BigNum t;
  zd::ScopedWipe wipe;
  wipe.add(&t, BN_ScratchBytes(a->used + b->used));
  int ok = (a == b) ? BN_Square(&t, a) : BN_Mul(&t, a, b);
  if (!ok) return 0;
  return BN_Mod(r, &t, m);
}

int BN_ModSquare(BigNum* r, const BigNum* a, const BigNum* m) { return BN_ModMul(r, a, a, m); }

int BN_ModMulP224(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* p) {
  if (!validModulus(p)) return 0;
  BigNum c;
  int ok = (a == b) ? BN_Square(&c, a) : BN_Mul(&c, a, b);
  if (!ok || limbsOf(&c) > 14) return BN_ModMul(r, a, b, p);
  uint32_t w[14];
  for (int i = 0; i < 14; ++i) w[i] = i < c.used ? c.limb[i] : 0;
  // The words of the 448-bit product folded by 2^224 = 2^96 - 1 (mod p).
  auto make = [](BigNum* x, std::initializer_list<uint32_t> lowFirst) {
    int i = 0;
    for (uint32_t v : lowFirst) x->limb[i++] = v;
    x->used = i;
    x->sign = 0;
    while (x->used > 0 && x->limb[x->used - 1] == 0) --x->used;
    if (x->used == 0) x->limb[0] = 0;
  };
  BigNum s1, s2, s3, d1, d2, t;
  make(&s1, {w[0], w[1], w[2], w[3], w[4], w[5], w[6]});
  make(&s2, {0, 0, 0, w[7], w[8], w[9], w[10]});
  make(&s3, {0, 0, 0, w[11], w[12], w[13]});
  make(&d1, {w[7], w[8], w[9], w[10], w[11], w[12], w[13]});
  make(&d2, {w[11], w[12], w[13]});
  BN_Add(&t, &s1, &s2);
  BN_Add(&t, &t, &s3);
  if (!BN_ModSub(&t, &t, &d1, p) || !BN_ModSub(&t, &t, &d2, p)) return 0;
  return BN_Mod(r, &t, p);
}

int BN_ModSquareP224(BigNum* r, const BigNum* a, const BigNum* p) { return BN_ModMulP224(r, a, a, p); }

int BN_ModInverse(BigNum* r, const BigNum* a, const BigNum* m) {
  if (a->sign || m->sign || !validModulus(m)) return -1;
  // Extended Euclid keeping only the cofactor of a; its sign alternates,
  // so a flag stands in for negative intermediate values.
  BigNum A, B, X, Y, D, M, T;
  const int limbs = 2 * (a->used > m->used ? a->used : m->used) + 2;
  zd::ScopedWipe wipe;
  for (BigNum* v : {&A, &B, &X, &Y, &D, &M, &T}) wipe.add(v, BN_ScratchBytes(limbs));
  BN_Copy(&A, a);
  BN_Copy(&B, m);
  BN_Zero(&X);
  BN_SetWord(&Y, 1);
  int sign = 1;
  while (!BN_IsZero(&B)) {
    if (!BN_Div(&D, &M, &A, &B)) return -1;
    BN_Copy(&A, &B);
    BN_Copy(&B, &M);
    if (!BN_Mul(&T, &D, &X)) return -1;
    BN_Add(&T, &T, &Y);
    BN_Copy(&Y, &X);
    BN_Copy(&X, &T);
    sign = -sign;
  }
  if (sign < 0) BN_Sub(&Y, m, &Y);
  if (!BN_IsOne(&A)) {
    BN_Zero(r);
    r->used = 1;
    return -1;
  }
  BN_Mod(r, &Y, m);
  return 1;
}

namespace {

// x^(-1) mod e for an odd e >= 3 and 0 <= x < e, by the binary algorithm
// with every branch a mask and a fixed count of steps; ok := gcd is 1.
// Invariants: a = u x and b = v x (mod e).
uint32_t wordInverseFixed(uint32_t x, uint32_t e, bool& ok) {
  uint64_t a = x, b = e, u = 1, v = 0;
  const uint64_t m = e;
  for (int i = 0; i < 2 * 33; ++i) {
    zd::bn::trace(zd::bn::TraceEvent::kMul, i);
    const uint64_t odd = 0 - (a & 1);
    const uint64_t less = 0 - ((a - b) >> 63);  // a < b (both below 2^33)
    const uint64_t swap = odd & less;
    const uint64_t da = (a ^ b) & swap, du = (u ^ v) & swap;
    a ^= da, b ^= da, u ^= du, v ^= du;
    // a odd: a -= b, u -= v (mod e); then a is even and is halved.
    a -= b & odd;
    const uint64_t diff = u + m - (v & odd);
    u = diff - (m & (0 - ((diff >= m) ? uint64_t{1} : uint64_t{0})));
    a >>= 1;
    const uint64_t uOdd = 0 - (u & 1);
    u = (u + (m & uOdd)) >> 1;
  }
  ok = b == 1;
  return static_cast<uint32_t>(v % m);
}

}  // namespace

int BN_InverseOfWordModSecret(BigNum* r, uint32_t e, const BigNum* m) {
  if (m->sign || BN_IsZero(m) || e < 3 || !(e & 1u) || m->used > BN_LIMBS - 2) {
    BN_Zero(r);
    return -1;
  }
  const int n = m->used;
  bool ok = false;
  const uint32_t u = wordInverseFixed(BN_ModWord(m, e), e, ok);
  // k = -m^(-1) mod e, so that 1 + k m is a multiple of e.
  const uint32_t k = (e - u) % e;
  BigNum t;
  zd::ScopedWipe wipe;
  wipe.add(&t, BN_ScratchBytes(n + 1));
  BN_Zero(&t);
  t.limb[n] = BN_MulWords(t.limb, m->limb, n, k);
  uint64_t carry = 1;
  for (int i = 0; i <= n; ++i) {
    zd::bn::trace(zd::bn::TraceEvent::kSqr, i);
    carry += t.limb[i];
    t.limb[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  // The exact division by the public e, limb by limb from the top.
  uint64_t rem = 0;
  for (int i = n; i >= 0; --i) {
    const uint64_t cur = (rem << 32) | t.limb[i];
    t.limb[i] = static_cast<uint32_t>(cur / e);
    rem = cur % e;
  }
  t.used = n + 1;
  while (t.used > 0 && t.limb[t.used - 1] == 0) --t.used;
  if (!ok || rem != 0) {
    BN_Zero(r);
    return -1;
  }
  BN_Copy(r, &t);
  return 1;
}

int BN_MontInit(MontContext* ctx, const BigNum* n) {
  if (!validModulus(n) || !BN_IsOdd(n)) return 0;
  int nl = limbsOf(n);
  BN_Copy(&ctx->modulus, n);
  ctx->modulus.used = nl;
  ctx->bits = 32 * nl;
  // Newton's iteration doubles the correct low bits of N^(-1) mod 2^32.
  uint32_t n0 = n->limb[0], inv = n0;
  for (int i = 0; i < 5; ++i) inv *= 2u - n0 * inv;
  ctx->negInverse = 0u - inv;
  BN_SetWord(&ctx->wordInverse, ctx->negInverse);
  // R^2 = 2^(64 nl), by a division over 64-bit words.
  // The modulus may be a secret prime: its words do not stay behind.
  zd::bn::MontWords m;
  zd::ScopedWipe wipe;
  wipe.add(&m);
  zd::bn::montInit(&m, n);
  uint64_t r2[zd::bn::kMaxWords];
  zd::ScopedWipe wipeR2;  // after r2, so it goes first
  wipeR2.add(&r2);
  zd::bn::powerOfTwoMod(r2, 64 * nl, &m);
  zd::bn::fromWords(&ctx->rSquared, r2, m.k);
  return 1;
}

void BN_MontReduce(BigNum* r, const BigNum* a, const MontContext* ctx) {
  const BigNum* N = &ctx->modulus;
  int nl = N->used;
  int na = limbsOf(a);
  if (na == 0) {
    BN_Zero(r);
    return;
  }
  BigNum t;
  int width = 2 * nl + 1;
  for (int i = 0; i < width; ++i) t.limb[i] = i < na ? a->limb[i] : 0;
  for (int i = 0; i < nl; ++i) {
    uint32_t u = t.limb[i] * ctx->negInverse;
    uint32_t c = BN_MulAddWords(t.limb + i, N->limb, nl, u);
    for (int k = i + nl; c && k < width; ++k) {
      uint64_t s = static_cast<uint64_t>(t.limb[k]) + c;
      t.limb[k] = static_cast<uint32_t>(s);
      c = static_cast<uint32_t>(s >> 32);
    }
  }
  // Dividing by R drops the nl cleared low limbs.
  int m = width - nl;
  for (int i = 0; i < m; ++i) r->limb[i] = t.limb[i + nl];
  r->used = m;
  r->sign = 0;
  while (r->used > 0 && r->limb[r->used - 1] == 0) --r->used;
  if (r->used == 0) r->limb[0] = 0;
  if (BN_CompareMagnitude(r, N) >= 0 && !BN_IsZero(r)) BN_SubMagnitude(r, r, N);
  zd::secureWipe(&t, sizeof(uint32_t) * static_cast<size_t>(width) + sizeof(uint32_t));
}

void BN_MontMul(BigNum* r, const BigNum* a, const BigNum* b, const MontContext* ctx) {
  BigNum t;
  zd::ScopedWipe wipe;
  wipe.add(&t, BN_ScratchBytes(a->used + b->used));
  if (a == b) BN_Square(&t, a);
  else BN_Mul(&t, a, b);
  BN_MontReduce(r, &t, ctx);
}

namespace {

using zd::bn::IfmaContext;
using zd::bn::IfmaNum;
using zd::bn::MontWords;

struct Words {
  uint64_t w[zd::bn::kMaxWords];
};

// Whether pm holds the constants of the modulus in mw for the kernel in use.
bool keptFor(const MontPublic* pm, const MontWords& mw, bool vector) {
  return pm && pm->kind == (vector ? 2 : 1) && pm->k == mw.k &&
         std::memcmp(pm->n, mw.n, sizeof(uint64_t) * static_cast<size_t>(mw.k)) == 0;
}

// A public odd modulus's kernel: the vector kernel's context where it takes
// the modulus, else R^2 mod N for the 64-bit words; R^2 from pm where it
// fits, else by a division.
struct PublicKernel {
  MontWords mw;
  IfmaContext ic;
  Words rr;
  bool vector;
  void init(const BigNum* m, const MontPublic* pm) {
    zd::bn::montInit(&mw, m);
    vector = zd::bn::ifmaInit(&ic, &mw, false, keptFor(pm, mw, true) ? pm->rr : nullptr);
    if (vector) return;
    if (keptFor(pm, mw, false)) std::memcpy(rr.w, pm->rr, sizeof(uint64_t) * static_cast<size_t>(mw.k));
    else zd::bn::powerOfTwoMod(rr.w, 128 * mw.k, &mw);
  }
};

// The sliding-window exponentiation for an odd public m of at most
// BN_MAX_MODULUS_LIMBS limbs and e > 0.
int expPublic(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, const MontPublic* pm) {
  using namespace zd::bn;
  PublicKernel pk;
  Words x;
  zd::ScopedWipe wipe;
  wipe.add(&pk);
  wipe.add(&x);
  pk.init(m, pm);
  if (!baseWords(x.w, a, m, pk.mw.k)) return 0;
  // R^2 mod N brings the base into Montgomery form.
  if (pk.vector) {
    IfmaNum y;
    zd::ScopedWipe wipeVectors;
    wipeVectors.add(&y);
    ifmaIn(&y, x.w, &pk.ic, &pk.mw);
    auto mul = [&pk](IfmaNum* out, const IfmaNum* p, const IfmaNum* q) { ifmaMul(out, p, q, &pk.ic); };
    slidingWindow(&y, &y, e, mul);
    ifmaOut(x.w, &y, &pk.ic, &pk.mw);
  } else if (BN_IsOdd(e) && BN_WindowBits(BN_BitLength(e)) == 1) {
    // A short odd exponent (65537 and its kind) by squares and products with
    // the base; the last product takes the base as it came, which brings
    // the result out of Montgomery form without a reduction of its own.
    // (e = 1 leaves the base as it is.)
    Words y, acc;
    zd::ScopedWipe wipeWords;
    wipeWords.add(&y);
    wipeWords.add(&acc);
    montMul(y.w, x.w, pk.rr.w, &pk.mw);
    acc = y;
    for (int i = BN_BitLength(e) - 2; i >= 0; --i) {
      montSqr(acc.w, acc.w, &pk.mw);
      if (i == 0) montMul(x.w, acc.w, x.w, &pk.mw);
      else if (BN_TestBit(e, i)) montMul(acc.w, acc.w, y.w, &pk.mw);
    }
  } else {
    montMul(x.w, x.w, pk.rr.w, &pk.mw);
    auto mul = [&pk](Words* out, const Words* p, const Words* q) { montMul(out->w, p->w, q->w, &pk.mw); };
    slidingWindow(&x, &x, e, mul);
    montOut(x.w, x.w, &pk.mw);
  }
  fromWords(r, x.w, pk.mw.k);
  return 1;
}

}  // namespace

void BN_MontPublicInit(MontPublic* pm, const BigNum* n) {
  std::memset(pm, 0, sizeof *pm);
  if (!validModulus(n) || !BN_IsOdd(n)) return;
  PublicKernel pk;
  pk.init(n, nullptr);
  pm->k = pk.mw.k;
  std::memcpy(pm->n, pk.mw.n, sizeof(uint64_t) * static_cast<size_t>(pm->k));
  pm->kind = pk.vector ? 2 : 1;
  if (pk.vector) std::memcpy(pm->rr, pk.ic.rr, sizeof(uint64_t) * static_cast<size_t>(pk.ic.L));
  else std::memcpy(pm->rr, pk.rr.w, sizeof(uint64_t) * static_cast<size_t>(pm->k));
}

int BN_ModExpPublic(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, const MontPublic* pm) {
  if (e->sign || !validModulus(m)) return 0;
  if (trivialExponent(r, e, m)) return 1;
  if (!BN_IsOdd(m)) return BN_ModExpPlain(r, a, e, m);
  return expPublic(r, a, e, m, pm);
}

int BN_ModMulPublic(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m, const MontPublic* pm) {
  using namespace zd::bn;
  if (!validModulus(m) || !BN_IsOdd(m) || a->sign || b->sign || BN_CompareMagnitude(a, m) >= 0 ||
      BN_CompareMagnitude(b, m) >= 0)
    return 0;
  PublicKernel pk;
  Words x, y;
  zd::ScopedWipe wipe;
  wipe.add(&pk);
  wipe.add(&x);
  wipe.add(&y);
  pk.init(m, pm);
  toWords(x.w, a, pk.mw.k);
  toWords(y.w, b, pk.mw.k);
  if (pk.vector) {
    // (a R) (b R) / R = a b R, and out of the form.
    IfmaNum p, q;
    zd::ScopedWipe wipeVectors;
    wipeVectors.add(&p);
    wipeVectors.add(&q);
    ifmaIn(&p, x.w, &pk.ic, &pk.mw);
    ifmaIn(&q, y.w, &pk.ic, &pk.mw);
    ifmaMul(&p, &p, &q, &pk.ic);
    ifmaOut(x.w, &p, &pk.ic, &pk.mw);
  } else {
    montMul(x.w, x.w, y.w, &pk.mw);     // a b / R
    montMul(x.w, x.w, pk.rr.w, &pk.mw);  // a b
  }
  fromWords(r, x.w, pk.mw.k);
  return 1;
}

int BN_ModExpMont(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, MontContext* ctx) {
  if (e->sign || !BN_MontInit(ctx, m)) return 0;
  if (trivialExponent(r, e, m)) return 1;
  return expPublic(r, a, e, m, nullptr);
}

int BN_SecretWindowBits(int expBits) {
  if (expBits >= 256) return 5;
  if (expBits >= 64) return 4;
  return 3;
}

namespace {

// A secret exponent as the windows see it: its limbs, zero above it, over a
// public bound.
struct SecretExponent {
  int w, windows, limbs;
  uint32_t ew[BN_LIMBS];
  // false for a negative exponent, a bound out of range or an exponent
  // longer than its bound.
  bool set(const BigNum* e, int expBits) {
    if (e->sign || expBits < 1 || expBits > 32 * (BN_LIMBS - 4) || BN_BitLength(e) > expBits) return false;
    w = BN_SecretWindowBits(expBits);
    windows = (expBits + w - 1) / w;
    limbs = (windows * w + 31) / 32 + 1;
    for (int i = 0; i < limbs; ++i) ew[i] = i < e->used ? e->limb[i] : 0;
    return true;
  }
  uint64_t at(int pos) const { return windowAt(ew, w, pos); }
};

// One modulus of a vector-kernel exponentiation: its contexts and the table
// of x^j, j < entries, in the kernel's form.
struct IfmaSide {
  MontWords mw;
  IfmaContext ic;
  Words x;
  int entries;
  IfmaNum table[1 << kSecretWindowMax];
  IfmaNum acc;

  // false when the kernel does not take m (or a cannot be reduced).
  bool init(const BigNum* a, const BigNum* m, int w, bool publicModulus) {
    zd::bn::montInit(&mw, m);
    if (!zd::bn::ifmaKernel()) return false;
    if (publicModulus) {
      if (!zd::bn::ifmaInit(&ic, &mw) || !baseWords(x.w, a, m, mw.k)) return false;
    } else {
      // One power of two serves the base's reduction and the kernel's R^2.
      Words rr;
      zd::ScopedWipe wipe;
      wipe.add(&rr);
      zd::bn::powerOfTwoModSecret(rr.w, 128 * mw.k, &mw);
      if (!zd::bn::ifmaInit(&ic, &mw, true, nullptr, rr.w) || !secretBaseWords(x.w, a, m, rr.w, &mw)) return false;
    }
    entries = 1 << w;
    std::memset(table, 0, sizeof(IfmaNum) * static_cast<size_t>(entries));
    zd::bn::ifmaOne(&table[0], &ic);
    zd::bn::ifmaIn(&table[1], x.w, &ic, &mw);
    return true;
  }
  // The powers x^j of the table, j >= 2; two sides of one size at once.
  void fill() {
    for (int j = 2; j < entries; ++j) zd::bn::ifmaMul(&table[j], &table[j - 1], &table[1], &ic);
  }
  static void fill2(IfmaSide* a, IfmaSide* b) {
    for (int j = 2; j < a->entries; ++j)
      zd::bn::ifmaMul2(&a->table[j], &a->table[j - 1], &a->table[1], &a->ic, &b->table[j], &b->table[j - 1],
                       &b->table[1], &b->ic);
  }
  void read(IfmaNum* t, uint64_t j) const { zd::bn::ifmaTableRead(t, table, entries, j, &ic); }
  void finish(BigNum* r) {
    zd::bn::ifmaOut(x.w, &acc, &ic, &mw);
    zd::bn::fromWords(r, x.w, mw.k);
  }
};

// The same for the 64-bit word kernel: the table of x^j in Montgomery form.
struct WordSide {
  MontWords mw;
  Words x, acc;
  int entries;
  uint64_t table[(1 << kSecretWindowMax) * zd::bn::kMaxWords];

  // The words of the table in use, for the wipe.
  size_t tableBytes() const { return sizeof(uint64_t) * static_cast<size_t>(entries * mw.k); }
  // R^2 mod N reduces the base and brings it into Montgomery form; R^2 / R
  // is the one there.  false when a cannot be reduced.
  bool init(const BigNum* a, const BigNum* m, int w, bool publicModulus) {
    using namespace zd::bn;
    montInit(&mw, m);
    entries = 1 << w;
    const int k = mw.k;
    uint64_t* one = table;
    if (publicModulus) {
      powerOfTwoMod(one, 128 * k, &mw);
      if (!baseWords(x.w, a, m, k)) return false;
    } else {
      powerOfTwoModSecret(one, 128 * k, &mw);
      if (!secretBaseWords(x.w, a, m, one, &mw)) return false;
    }
    montMul(table + k, x.w, one, &mw);
    montOut(one, one, &mw);
    return true;
  }
  uint64_t* entry(int j) { return table + j * mw.k; }
  void fill() {
    for (int j = 2; j < entries; ++j) zd::bn::montMul(entry(j), entry(j - 1), entry(1), &mw);
  }
  static void fill2(WordSide* a, WordSide* b) {
    for (int j = 2; j < a->entries; ++j)
      zd::bn::montMul2(a->entry(j), a->entry(j - 1), a->entry(1), &a->mw, b->entry(j), b->entry(j - 1), b->entry(1),
                       &b->mw);
  }
  void read(Words* t, uint64_t j) const { zd::bn::wordsTableRead(t->w, table, entries, mw.k, j); }
  void finish(BigNum* r) {
    zd::bn::montOut(x.w, acc.w, &mw);
    zd::bn::fromWords(r, x.w, mw.k);
  }
};

bool secretModulus(const BigNum* m) { return validModulus(m) && BN_IsOdd(m); }

// The fixed windows of two exponentiations at once, over sides of one
// kernel with tables filled: mul2(p1, q1, p2, q2) sets p1 = p1 q1 and p2 =
// p2 q2 (squares where q is p), the products of both interleaved where the
// kernel gains by it.
template <class Num, class Side, class Mul2>
void fixedWindow2(Side* s1, const SecretExponent& x1, Side* s2, const SecretExponent& x2, Mul2 mul2) {
  struct Pair {
    Num a, b;
  };
  Pair acc;
  zd::ScopedWipe wipeAcc;
  wipeAcc.add(&acc);
  fixedWindow(
      &acc, x1.w, x1.windows,
      [&](Pair* t, int pos) {
        s1->read(&t->a, x1.at(pos));
        s2->read(&t->b, x2.at(pos));
      },
      [&](Pair* p, const Pair* q) { mul2(&p->a, &q->a, &p->b, &q->b); },
      [&](Pair* p) { mul2(&p->a, &p->a, &p->b, &p->b); });
  s1->acc = acc.a;
  s2->acc = acc.b;
}

// Two exponentiations by secret exponents of one window count in one
// schedule (the vector kernel interleaves their products), where both
// moduli have one size for the kernel; false (nothing computed) otherwise.  One function per kernel, so
// that neither carries the other's tables in its frame.
__attribute__((noinline)) bool expSecretPairVectors(BigNum* r1, const SecretExponent& x1, const BigNum* a1,
                                                    const BigNum* m1, BigNum* r2, const SecretExponent& x2,
                                                    const BigNum* a2, const BigNum* m2) {
  using namespace zd::bn;
  const int w = x1.w;
  IfmaSide s1, s2;
  zd::ScopedWipe wipe;
  wipe.add(&s1);
  wipe.add(&s2);
  if (!s1.init(a1, m1, w, false) || !s2.init(a2, m2, w, false) || s1.ic.L != s2.ic.L || s1.ic.V != s2.ic.V)
    return false;
  IfmaSide::fill2(&s1, &s2);
  fixedWindow2<IfmaNum>(&s1, x1, &s2, x2, [&](IfmaNum* p1, const IfmaNum* q1, IfmaNum* p2, const IfmaNum* q2) {
    ifmaMul2(p1, p1, q1, &s1.ic, p2, p2, q2, &s2.ic);
  });
  s1.finish(r1);
  s2.finish(r2);
  ifmaBurnStack();
  return true;
}

__attribute__((noinline)) bool expSecretPairWords(BigNum* r1, const SecretExponent& x1, const BigNum* a1,
                                                  const BigNum* m1, BigNum* r2, const SecretExponent& x2,
                                                  const BigNum* a2, const BigNum* m2) {
  using namespace zd::bn;
  const int w = x1.w;
  WordSide s1, s2;
  zd::ScopedWipe wipe;
  for (WordSide* s : {&s1, &s2}) {
    wipe.add(&s->mw);
    wipe.add(&s->x);
    wipe.add(&s->acc);
  }
  const bool ok1 = s1.init(a1, m1, w, false), ok2 = s2.init(a2, m2, w, false);
  const bool ok = ok1 && ok2 && s1.mw.k == s2.mw.k;
  // What init left in the tables (R^2 and the base) is wiped as well.
  zd::ScopedWipe wipeTables;
  wipeTables.add(s1.table, s1.tableBytes());
  wipeTables.add(s2.table, s2.tableBytes());
  if (!ok) return false;
  WordSide::fill2(&s1, &s2);
  fixedWindow2<Words>(&s1, x1, &s2, x2, [&](Words* p1, const Words* q1, Words* p2, const Words* q2) {
    montMul2(p1->w, p1->w, q1->w, &s1.mw, p2->w, p2->w, q2->w, &s2.mw);
  });
  s1.finish(r1);
  s2.finish(r2);
  return true;
}

}  // namespace

int BN_ModExpSecret(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, int expBits, bool publicModulus) {
  if (!secretModulus(m)) return 0;
  SecretExponent ex;
  zd::ScopedWipe wipe;
  wipe.add(&ex);
  if (!ex.set(e, expBits)) return 0;
  if (BN_IsOne(m)) {
    BN_SetWord(r, 0);
    return 1;
  }
  using namespace zd::bn;
  const int w = ex.w;
  if (ifmaKernel()) {
    IfmaSide side;
    zd::ScopedWipe wipeSide;  // after side, so it goes first
    wipeSide.add(&side);
    if (side.init(a, m, w, publicModulus)) {
      side.fill();
      fixedWindow(
          &side.acc, w, ex.windows, [&](IfmaNum* t, int pos) { side.read(t, ex.at(pos)); },
          [&](IfmaNum* p, const IfmaNum* q) { ifmaMul(p, p, q, &side.ic); },
          [&](IfmaNum* p) { ifmaMul(p, p, p, &side.ic); });
      side.finish(r);
      ifmaBurnStack();
      return 1;
    }
  }
  WordSide ws;
  zd::ScopedWipe wipeWords;
  wipeWords.add(&ws.mw);
  wipeWords.add(&ws.x);
  wipeWords.add(&ws.acc);
  const bool ok = ws.init(a, m, w, publicModulus);
  wipeWords.add(ws.table, ws.tableBytes());
  if (!ok) return 0;
  ws.fill();
  fixedWindow(
      &ws.acc, w, ex.windows, [&](Words* t, int pos) { ws.read(t, ex.at(pos)); },
      [&ws](Words* p, const Words* q) { montMul(p->w, p->w, q->w, &ws.mw); },
      [&ws](Words* p) { montSqr(p->w, p->w, &ws.mw); });
  ws.finish(r);
  return 1;
}

int BN_ModExpSecretPair(BigNum* r1, const BigNum* a1, const BigNum* e1, const BigNum* m1, int bits1, BigNum* r2,
                        const BigNum* a2, const BigNum* e2, const BigNum* m2, int bits2) {
  if (secretModulus(m1) && secretModulus(m2) && !BN_IsOne(m1) && !BN_IsOne(m2) &&
      BN_SecretWindowBits(bits1) == BN_SecretWindowBits(bits2)) {
    SecretExponent x1, x2;
    zd::ScopedWipe wipe;
    for (void* p : {static_cast<void*>(&x1), static_cast<void*>(&x2)}) wipe.add(p, sizeof x1);
    if (x1.set(e1, bits1) && x2.set(e2, bits2) && x1.windows == x2.windows &&
        (zd::bn::ifmaKernel() ? expSecretPairVectors : expSecretPairWords)(r1, x1, a1, m1, r2, x2, a2, m2))
      return 1;
  }
  return BN_ModExpSecret(r1, a1, e1, m1, bits1) && BN_ModExpSecret(r2, a2, e2, m2, bits2);
}

namespace {

// a and b reduced mod m by Montgomery reductions, with m's words and R^2.
struct SecretOperands {
  MontWords mw;
  Words rr, x, y;
  bool set(const BigNum* a, const BigNum* b, const BigNum* m) {
    if (!secretModulus(m) || a->sign || b->sign) return false;
    zd::bn::montInit(&mw, m);
    zd::bn::powerOfTwoModSecret(rr.w, 128 * mw.k, &mw);
    zd::bn::reduceSecret(x.w, a, rr.w, &mw);
    zd::bn::reduceSecret(y.w, b, rr.w, &mw);
    return true;
  }
};

}  // namespace

int BN_ModMulSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m) {
  SecretOperands o;
  zd::ScopedWipe wipe;
  wipe.add(&o);
  if (!o.set(a, b, m)) return 0;
  zd::bn::montMul(o.x.w, o.x.w, o.y.w, &o.mw);  // a b / R
  zd::bn::montMul(o.x.w, o.x.w, o.rr.w, &o.mw);  // a b
  zd::bn::fromWords(r, o.x.w, o.mw.k);
  return 1;
}

namespace {

// x = x - y mod N for x, y below N, m added back by a mask when it borrowed.
void subWords(uint64_t* x, const uint64_t* y, const MontWords& mw) {
  const int k = mw.k;
  uint64_t borrow = 0;
  for (int i = 0; i < k; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(x[i]) - y[i] - borrow;
    x[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t mask = 0 - borrow;
  uint64_t carry = 0;
  for (int i = 0; i < k; ++i) {
    const unsigned __int128 t = static_cast<unsigned __int128>(x[i]) + (mw.n[i] & mask) + carry;
    x[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
}

}  // namespace

int BN_ModSubSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m) {
  SecretOperands o;
  zd::ScopedWipe wipe;
  wipe.add(&o);
  if (!o.set(a, b, m)) return 0;
  subWords(o.x.w, o.y.w, o.mw);
  zd::bn::fromWords(r, o.x.w, o.mw.k);
  return 1;
}

int BN_ModSubMulSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* c, const BigNum* m) {
  SecretOperands o;
  Words z;
  zd::ScopedWipe wipe;
  wipe.add(&o);
  wipe.add(&z);
  if (c->sign || !o.set(a, b, m)) return 0;
  zd::bn::reduceSecret(z.w, c, o.rr.w, &o.mw);
  subWords(o.x.w, o.y.w, o.mw);
  zd::bn::montMul(o.x.w, o.x.w, z.w, &o.mw);     // (a - b) c / R
  zd::bn::montMul(o.x.w, o.x.w, o.rr.w, &o.mw);  // (a - b) c
  zd::bn::fromWords(r, o.x.w, o.mw.k);
  return 1;
}

int BN_ModExpPlain(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m) {
  if (e->sign || !validModulus(m)) return 0;
  if (trivialExponent(r, e, m)) return 1;
  BigNum base;
  if (!BN_Mod(&base, a, m)) return 0;
  slidingWindow(&base, &base, e,
                [m](BigNum* out, const BigNum* x, const BigNum* y) { BN_ModMul(out, x, y, m); });
  BN_Copy(r, &base);
  zd::secureWipe(&base, sizeof(base));
  return 1;
}

int BN_ModExp(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m) {
  if (e->sign || !validModulus(m)) return 0;
  if (trivialExponent(r, e, m)) return 1;
  if (BN_IsOdd(m)) return expPublic(r, a, e, m, nullptr);
  return BN_ModExpPlain(r, a, e, m);
}

int BN_ModExpReduce(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m) {
  return BN_ModExp(r, a, e, m);
}
