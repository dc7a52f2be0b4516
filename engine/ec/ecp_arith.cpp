// Point arithmetic over a prime field: affine addition, a sliding window of
// width 5 over odd multiples for public scalars, fixed signed windows for
// secret ones and P-224's fixed-base windows.  The windows keep their
// running point in Jacobian coordinates (X/Z^2, Y/Z^3) so that one
// inversion serves a whole multiplication.
#include "engine/bn/consttime.h"
#include "engine/bn/modarith.h"
#include "engine/ec/ec.h"
#include "engine/ec/fp224.h"
#include "engine/ec/fp64.h"
#include "platform/platform.h"

namespace {

bool isZero(const BigNum* a) { return a->used == 0 || (a->used == 1 && a->limb[0] == 0); }

// Field helpers for reduced operands.
struct Fp {
  const EcCurve* c;
  const BigNum* p;
  void mul(BigNum* r, const BigNum* a, const BigNum* b) const { c->mul(r, a, b, p); }
  void sqr(BigNum* r, const BigNum* a) const { c->sqr(r, a, p); }
  void add(BigNum* r, const BigNum* a, const BigNum* b) const {
    BN_Add(r, a, b);
    if (BN_CompareMagnitude(r, p) >= 0) BN_SubMagnitude(r, r, p);
    norm(r);
  }
  void sub(BigNum* r, const BigNum* a, const BigNum* b) const {
    if (BN_CompareMagnitude(a, b) >= 0) {
      BN_SubMagnitude(r, a, b);
    } else {
      BigNum t;
      BN_SubMagnitude(&t, b, a);
      BN_SubMagnitude(r, p, &t);
    }
    r->sign = 0;
    norm(r);
  }
  void dbl(BigNum* r, const BigNum* a) const { add(r, a, a); }
  static void norm(BigNum* r) {
    if (r->used == 0) r->used = 1, r->limb[0] = 0;
  }
};

// Four words from a number below 2^256, and back.
void toWords(uint64_t* w, const BigNum* v) {
  for (int i = 0; i < 4; ++i) w[i] = 0;
  for (int i = 0; i < v->used && i < 8; ++i) w[i / 2] |= static_cast<uint64_t>(v->limb[i]) << (32 * (i & 1));
}

void fromWords(BigNum* r, const uint64_t* w, int n) {
  r->sign = 0;
  for (int i = 0; i < n; ++i) {
    r->limb[2 * i] = static_cast<uint32_t>(w[i]);
    r->limb[2 * i + 1] = static_cast<uint32_t>(w[i] >> 32);
  }
  r->used = 2 * n;
  while (r->used > 1 && r->limb[r->used - 1] == 0) --r->used;
}

// Jacobian points (X / Z^2, Y / Z^3) over Montgomery words; Z = 0 is the
// point at infinity.
struct Jac {
  Fe x, y, z;
};

// The word arithmetic of any modulus Fp64 takes, through its dispatch.
struct Field {
  Fp64 f;
  Fe a;  // the curve's a, in Montgomery form
  bool aMinus3;  // a = p - 3, as on both prime curves of the engine
  void mul(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Mul(&f, r, x, y); }
  void sqr(uint64_t* r, const uint64_t* x) const { Fp64_Mul(&f, r, x, x); }
  void add(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Add(&f, r, x, y); }
  void sub(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Sub(&f, r, x, y); }
  void inv(uint64_t* r, const uint64_t* x) const { Fp64_Inv(&f, r, x); }
  bool zero(const uint64_t* x) const { return Fp64_IsZero(&f, x); }
  const uint64_t* one() const { return f.one; }
  int words() const { return f.n; }
  void from(uint64_t* r, const BigNum* v) const { Fp64_From(&f, r, v); }
  void to(BigNum* r, const uint64_t* x) const { Fp64_To(&f, r, x); }
  void copy(uint64_t* r, const uint64_t* x) const {
    for (int i = 0; i < f.n; ++i) r[i] = x[i];
  }
};

// P-224's own reduction, inlined into the point formulas.
struct P224Field {
  static constexpr bool aMinus3 = true;
  Fe a{};  // not read: a = p - 3
  FP224_INLINE void mul(uint64_t* r, const uint64_t* x, const uint64_t* y) const { fp224::mul(r, x, y); }
  FP224_INLINE void sqr(uint64_t* r, const uint64_t* x) const { fp224::sqr(r, x); }
  FP224_INLINE void add(uint64_t* r, const uint64_t* x, const uint64_t* y) const { fp224::add(r, x, y); }
  FP224_INLINE void sub(uint64_t* r, const uint64_t* x, const uint64_t* y) const { fp224::sub(r, x, y); }
  void inv(uint64_t* r, const uint64_t* x) const { fp224::inv(r, x); }
  bool zero(const uint64_t* x) const { return (x[0] | x[1] | x[2] | x[3]) == 0; }
  const uint64_t* one() const { return fp224::kOne; }
  static constexpr int words() { return 4; }
  static const uint64_t* zeroWords() {
    static constexpr uint64_t kZero[4] = {};
    return kZero;
  }
  void from(uint64_t* r, const BigNum* v) const {
    uint64_t w[4];
    toWords(w, v);
    fp224::mul(r, w, fp224::kR2);
  }
  void to(BigNum* r, const uint64_t* x) const {
    static constexpr uint64_t kUnit[4] = {1, 0, 0, 0};
    uint64_t w[4];
    fp224::mul(w, x, kUnit);
    fromWords(r, w, 4);
  }
  void copy(uint64_t* r, const uint64_t* x) const {
    for (int i = 0; i < 4; ++i) r[i] = x[i];
  }
};

bool fieldOf(const EcCurve* c, Field* F) {
  if (!Fp64_Init(&F->f, &c->modulus)) return false;
  Fp64_From(&F->f, F->a, &c->a);
  BigNum t;
  BN_AddWord(&t, &c->a, 3);
  F->aMinus3 = BN_EqualMagnitude(&t, &c->modulus);
  return true;
}

bool isP224(const EcCurve* c) {
  if (c->modulus.used != 7 || c->modulus.sign) return false;
  uint64_t w[4];
  toWords(w, &c->modulus);
  return w[0] == fp224::kP[0] && w[1] == fp224::kP[1] && w[2] == fp224::kP[2] && w[3] == fp224::kP[3];
}

template <class F>
void jacInfinity(const F& f, Jac* j) {
  f.copy(j->x, f.one());
  f.copy(j->y, f.one());
  for (int i = 0; i < f.words(); ++i) j->z[i] = 0;
}

template <class F>
void jacFrom(const F& f, Jac* j, const EcPoint* p) {
  if (EC_IsInfinity(p)) {
    jacInfinity(f, j);
    return;
  }
  f.from(j->x, &p->x);
  f.from(j->y, &p->y);
  f.copy(j->z, f.one());
}

template <class F>
void jacTo(const F& f, EcPoint* r, const Jac* j) {
  if (f.zero(j->z)) {
    EC_SetInfinity(r);
    return;
  }
  Fe zi, zi2, t;
  f.inv(zi, j->z);
  f.sqr(zi2, zi);
  f.mul(t, j->x, zi2);
  f.to(&r->x, t);
  f.mul(zi2, zi2, zi);
  f.mul(t, j->y, zi2);
  f.to(&r->y, t);
}

template <class F>
void jacDouble(const F& f, Jac* r, const Jac* p) {
  if (f.zero(p->z) || f.zero(p->y)) {
    jacInfinity(f, r);
    return;
  }
  Fe xx, yy, yyyy, zz, s, m, t;
  f.sqr(yy, p->y);
  f.sqr(yyyy, yy);
  f.sqr(zz, p->z);
  f.mul(s, p->x, yy);  // S = 4 X YY
  f.add(s, s, s);
  f.add(s, s, s);
  if (f.aMinus3) {  // M = 3 (X - ZZ)(X + ZZ)
    f.sub(t, p->x, zz);
    f.add(m, p->x, zz);
    f.mul(m, m, t);
    f.add(t, m, m);
    f.add(m, m, t);
  } else {  // M = 3 XX + a ZZ^2
    f.sqr(xx, p->x);
    f.add(m, xx, xx);
    f.add(m, m, xx);
    f.sqr(t, zz);
    f.mul(t, t, f.a);
    f.add(m, m, t);
  }
  f.mul(r->z, p->y, p->z);  // Z3 = 2 Y Z
  f.add(r->z, r->z, r->z);
  f.sqr(r->x, m);  // X3 = M^2 - 2 S
  f.sub(r->x, r->x, s);
  f.sub(r->x, r->x, s);
  f.sub(t, s, r->x);  // Y3 = M (S - X3) - 8 YYYY
  f.mul(r->y, m, t);
  f.add(yyyy, yyyy, yyyy);
  f.add(yyyy, yyyy, yyyy);
  f.add(yyyy, yyyy, yyyy);
  f.sub(r->y, r->y, yyyy);
}

// r = p + q; q's Z may be one (a table point), which saves products.
template <class F>
void jacAdd(const F& f, Jac* r, const Jac* p, const Jac* q, bool qAffine) {
  if (f.zero(q->z)) {
    if (r != p) *r = *p;
    return;
  }
  if (f.zero(p->z)) {
    if (r != q) *r = *q;
    return;
  }
  Fe z1z1, u1, u2, s1, s2, h, rr, t;
  f.sqr(z1z1, p->z);
  f.mul(u2, q->x, z1z1);
  f.mul(t, z1z1, p->z);
  f.mul(s2, q->y, t);
  if (qAffine) {
    f.copy(u1, p->x);
    f.copy(s1, p->y);
  } else {
    Fe z2z2;
    f.sqr(z2z2, q->z);
    f.mul(u1, p->x, z2z2);
    f.mul(t, z2z2, q->z);
    f.mul(s1, p->y, t);
  }
  f.sub(h, u2, u1);
  f.sub(rr, s2, s1);
  if (f.zero(h)) {
    if (f.zero(rr))
      jacDouble(f, r, p);
    else
      jacInfinity(f, r);  // q = -p
    return;
  }
  Fe hh, hhh, v;
  f.sqr(hh, h);
  f.mul(hhh, hh, h);
  f.mul(v, u1, hh);
  Fe z3;
  f.mul(z3, p->z, h);
  if (!qAffine) f.mul(z3, z3, q->z);
  f.sqr(t, rr);  // X3 = R^2 - HHH - 2 V
  f.sub(t, t, hhh);
  f.sub(t, t, v);
  f.sub(r->x, t, v);
  f.sub(t, v, r->x);  // Y3 = R (V - X3) - S1 HHH
  f.mul(t, rr, t);
  f.mul(s1, s1, hhh);
  f.sub(r->y, t, s1);
  f.copy(r->z, z3);
}

// k P by the sliding window, in Jacobian coordinates.
template <class F>
void windowMul(const F& f, Jac* acc, const BigNum* k, const EcPoint* p) {
  // Odd multiples P, 3P, ..., 31P.
  Jac odd[16], twoP;
  jacFrom(f, &odd[0], p);
  jacDouble(f, &twoP, &odd[0]);
  for (int j = 1; j < 16; ++j) jacAdd(f, &odd[j], &odd[j - 1], &twoP, false);
  jacInfinity(f, acc);
  int i = BN_BitLength(k) - 1;
  while (i >= 0) {
    if (!BN_TestBit(k, i)) {
      jacDouble(f, acc, acc);
      --i;
      continue;
    }
    int j = i - 4 < 0 ? 0 : i - 4;
    while (!BN_TestBit(k, j)) ++j;
    int w = 0;
    for (int b = i; b >= j; --b) w = (w << 1) | BN_TestBit(k, b);
    for (int b = i; b >= j; --b) jacDouble(f, acc, acc);
    jacAdd(f, acc, acc, &odd[w >> 1], false);
    i = j - 1;
  }
}

// k P (Jacobian) for a secret 0 < k < n and a point P of order n, in a
// schedule that depends on n's length only.  k, made odd (n - k for an even
// k, the result negated at the end), is written in n.bits / 5 + 1 signed odd
// digits of five bits, d_i in [-31, 31] (the top one positive): every digit
// costs five doublings, one masked read of the whole table of P, 3P, ...,
// 31P and one addition, and negation is a masked select.  The addition's
// own tests for equal or opposite points are met only by scalars next to 0
// or n.
template <class F>
void secretWindowMul(const F& f, Jac* acc, const BigNum* k, const EcPoint* p, const BigNum* order) {
  constexpr int kMaxScalarWords = 6;
  const int nbits = BN_BitLength(order);
  const int sw = (nbits + 63) / 64;
  uint64_t kw[kMaxScalarWords] = {}, nw[kMaxScalarWords] = {}, nk[kMaxScalarWords];
  auto words = [sw](uint64_t* w, const BigNum* v) {
    for (int i = 0; i < 2 * sw && i < v->used; ++i) w[i / 2] |= static_cast<uint64_t>(v->limb[i]) << (32 * (i & 1));
  };
  words(kw, k);
  words(nw, order);
  uint64_t borrow = 0;
  for (int i = 0; i < sw; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(nw[i]) - kw[i] - borrow;
    nk[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t even = (kw[0] & 1) - 1;  // all ones when k is even
  for (int i = 0; i < sw; ++i) kw[i] = (nk[i] & even) | (kw[i] & ~even);
  // d_i = (k mod 64) - 32, then k := (k - d_i) / 32, which is (k >> 5) | 1
  const int count = nbits / 5 + 1;
  int digit[kMaxScalarWords * 64 / 5 + 2];
  for (int i = 0; i + 1 < count; ++i) {
    digit[i] = static_cast<int>(kw[0] & 63) - 32;
    for (int w = 0; w + 1 < sw; ++w) kw[w] = (kw[w] >> 5) | (kw[w + 1] << 59);
    kw[sw - 1] >>= 5;
    kw[0] |= 1;
  }
  digit[count - 1] = static_cast<int>(kw[0]);  // odd and below 32
  Jac odd[16], twoP;
  jacFrom(f, &odd[0], p);
  jacDouble(f, &twoP, &odd[0]);
  for (int j = 1; j < 16; ++j) jacAdd(f, &odd[j], &odd[j - 1], &twoP, false);
  constexpr int kJacWords = sizeof(Jac) / sizeof(uint64_t);
  const Fe zero{};
  Jac e;
  auto select = [&](int d) {
    const uint64_t neg = 0 - static_cast<uint64_t>(static_cast<uint32_t>(d) >> 31);
    const uint32_t mag = static_cast<uint32_t>((d ^ static_cast<int>(neg)) - static_cast<int>(neg));
    zd::bn::ctTableRead(reinterpret_cast<uint64_t*>(&e), reinterpret_cast<const uint64_t*>(odd), 16, kJacWords,
                        kJacWords, mag >> 1);
    Fe ny;
    f.sub(ny, zero, e.y);
    for (int w = 0; w < f.words(); ++w) e.y[w] = (ny[w] & neg) | (e.y[w] & ~neg);
  };
  select(digit[count - 1]);
  *acc = e;
  for (int i = count - 2; i >= 0; --i) {
    for (int d = 0; d < 5; ++d) jacDouble(f, acc, acc);
    select(digit[i]);
    jacAdd(f, acc, acc, &e, false);
  }
  Fe ny;
  f.sub(ny, zero, acc->y);
  for (int w = 0; w < f.words(); ++w) acc->y[w] = (ny[w] & even) | (acc->y[w] & ~even);
  zd::secureWipe(digit, sizeof digit);
  zd::secureWipe(kw, sizeof kw);
  zd::secureWipe(nk, sizeof nk);
  zd::secureWipe(&e, sizeof e);
}

// k P by double-and-add over the affine slots, for a modulus the word
// arithmetic does not take.
void plainMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p) {
  EcPoint acc;
  EC_SetInfinity(&acc);
  for (int i = BN_BitLength(k) - 1; i >= 0; --i) {
    c->pointAdd(c, &acc, &acc, &acc);
    if (BN_TestBit(k, i)) c->pointAdd(c, &acc, &acc, p);
  }
  BN_CopyPair(r, &acc);
}

}  // namespace

void ECP_PointAdd(const EcCurve* c, EcPoint* r, const EcPoint* p, const EcPoint* q) {
  if (EC_AddInfinity(r, p, q)) return;
  const Fp F{c, &c->modulus};
  BigNum lam, t, u;
  if (BN_EqualMagnitude(&p->x, &q->x)) {
    // Q = -P (or a point of order 2): the sum is the point at infinity.
    if (!BN_EqualMagnitude(&p->y, &q->y) || isZero(&p->y)) {
      EC_SetInfinity(r);
      return;
    }
    F.sqr(&t, &p->x);  // lambda = (3 x^2 + a) / 2 y
    F.dbl(&u, &t);
    F.add(&t, &t, &u);
    F.add(&t, &t, &c->a);
    F.dbl(&u, &p->y);
  } else {
    F.sub(&t, &q->y, &p->y);  // lambda = (y2 - y1) / (x2 - x1)
    F.sub(&u, &q->x, &p->x);
  }
  c->inv(&u, &u, &c->modulus);
  F.mul(&lam, &t, &u);
  BigNum x3, y3;
  F.sqr(&x3, &lam);
  F.sub(&x3, &x3, &p->x);
  F.sub(&x3, &x3, &q->x);
  F.sub(&t, &p->x, &x3);
  F.mul(&y3, &lam, &t);
  F.sub(&y3, &y3, &p->y);
  BN_Copy(&r->x, &x3);
  BN_Copy(&r->y, &y3);
}

void ECP_PointMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p) {
  if (BN_BitLength(k) == 0 || EC_IsInfinity(p)) {
    EC_SetInfinity(r);
    return;
  }
  Jac acc;
  if (isP224(c)) {
    const P224Field f;
    windowMul(f, &acc, k, p);
    jacTo(f, r, &acc);
    return;
  }
  Field F;
  if (!fieldOf(c, &F)) {
    plainMul(c, r, k, p);
    return;
  }
  windowMul(F, &acc, k, p);
  jacTo(F, r, &acc);
}

void ECP_BaseMulSecp160r1(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  EcPoint g;
  EC_BasePoint(c, &g);
  Field F;
  if (BN_IsZero(k) || k->sign || BN_CompareMagnitude(k, &c->order) >= 0 || !fieldOf(c, &F)) {
    ECP_PointMul(c, r, k, &g);  // not a reduced scalar: public, no fixed schedule
    return;
  }
  Jac acc;
  secretWindowMul(F, &acc, k, &g, &c->order);
  jacTo(F, r, &acc);
}

namespace {

// The scalars the windows take: 0 < k < n.
bool p224Scalar(const EcCurve* c, const BigNum* k) {
  return !BN_IsZero(k) && BN_CompareMagnitude(k, &c->order) < 0 && isP224(c);
}

// k G (Jacobian) from P-224's fixed-base windows, for 0 < k < n: k, made
// odd (n - k for an even k, the result negated at the end), is written in 45
// odd signed digits of five bits, d_i in [-31, 31] (the top one positive), and
// k G = sum of d_i 2^(5 i) G is 44 mixed additions and no doubling.  The
// digits of a secret nonce steer no branch and no table address: each window
// is read whole and the entry picked by masks, negation is a masked select.
// The addition's own tests for equal or opposite points are met only by
// scalars next to 0 or n.
void p224BaseJac(const EcCurve* c, const P224Field& f, Jac* acc, const BigNum* k) {
  uint64_t kw[4], nw[4], nk[4];
  toWords(kw, k);
  toWords(nw, &c->order);
  uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned __int128 d = static_cast<unsigned __int128>(nw[i]) - kw[i] - borrow;
    nk[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  const uint64_t even = (kw[0] & 1) - 1;  // all ones when k is even
  for (int i = 0; i < 4; ++i) kw[i] = (nk[i] & even) | (kw[i] & ~even);
  // d_i = (k mod 64) - 32, then k := (k - d_i) / 32, which is (k >> 5) | 1
  int digit[45];
  for (int i = 0; i < 44; ++i) {
    digit[i] = static_cast<int>(kw[0] & 63) - 32;
    for (int w = 0; w < 3; ++w) kw[w] = (kw[w] >> 5) | (kw[w + 1] << 59);
    kw[3] >>= 5;
    kw[0] |= 1;
  }
  digit[44] = static_cast<int>(kw[0]);  // odd and at most 17
  Jac e;
  f.copy(e.z, f.one());
  for (int i = 44; i >= 0; --i) {
    const uint64_t neg = 0 - static_cast<uint64_t>(static_cast<uint32_t>(digit[i]) >> 31);
    const uint32_t mag = static_cast<uint32_t>((digit[i] ^ static_cast<int>(neg)) - static_cast<int>(neg));
    const uint32_t idx = mag >> 1;
    uint64_t pt[8];
    zd::bn::ctTableRead(pt, kP224Windows + 16 * 8 * i, 16, 8, 8, idx);
    f.copy(e.x, pt);
    uint64_t ny[4];
    fp224::sub(ny, f.zeroWords(), pt + 4);
    for (int w = 0; w < 4; ++w) e.y[w] = (ny[w] & neg) | (pt[4 + w] & ~neg);
    if (i == 44)
      *acc = e;
    else
      jacAdd(f, acc, acc, &e, true);
  }
  uint64_t ny[4];
  fp224::sub(ny, f.zeroWords(), acc->y);
  for (int w = 0; w < 4; ++w) acc->y[w] = (ny[w] & even) | (acc->y[w] & ~even);
}

}  // namespace

void ECP_BaseMulP224(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  if (!p224Scalar(c, k)) {
    EcPoint g;
    EC_BasePoint(c, &g);
    ECP_PointMul(c, r, k, &g);
    return;
  }
  const P224Field f;
  Jac acc;
  p224BaseJac(c, f, &acc, k);
  jacTo(f, r, &acc);
}

// u1 G + u2 Q.  On P-224 both multiples stay in Jacobian form and are added
// there, so that one inversion serves the whole sum; elsewhere (and for a u1
// outside (0, n)) through the slots.
void EC_TwoMul(const EcCurve* c, EcPoint* r, const BigNum* u1, const BigNum* u2, const EcPoint* q) {
  if (c->baseMul == ECP_BaseMulP224 && p224Scalar(c, u1) && !BN_IsZero(u2) && !EC_IsInfinity(q)) {
    const P224Field f;
    Jac a, b;
    p224BaseJac(c, f, &a, u1);
    windowMul(f, &b, u2, q);
    jacAdd(f, &a, &a, &b, false);
    jacTo(f, r, &a);
    return;
  }
  EcPoint g, a, b;
  EC_BasePoint(c, &g);
  c->baseMul(c, &a, u1, &g);
  c->pointMul(c, &b, u2, q);
  c->pointAdd(c, r, &a, &b);
}
