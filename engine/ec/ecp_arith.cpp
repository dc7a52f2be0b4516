// Point arithmetic over a prime field: affine addition, a sliding window of
// width 5 over odd multiples, and the secp160r1 comb.  The window and the
// comb keep their running point in Jacobian coordinates (X/Z^2, Y/Z^3) so
// that one inversion serves a whole multiplication.
#include "engine/bn/modarith.h"
#include "engine/ec/ec.h"
#include "engine/ec/fp64.h"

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

// Jacobian points (X / Z^2, Y / Z^3) over Montgomery words; Z = 0 is the
// point at infinity.
struct Jac {
  Fe x, y, z;
};

struct Field {
  Fp64 f;
  Fe a;  // the curve's a, in Montgomery form
  bool aMinus3;  // a = p - 3, as on both prime curves of the engine
  void mul(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Mul(&f, r, x, y); }
  void sqr(uint64_t* r, const uint64_t* x) const { Fp64_Mul(&f, r, x, x); }
  void add(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Add(&f, r, x, y); }
  void sub(uint64_t* r, const uint64_t* x, const uint64_t* y) const { Fp64_Sub(&f, r, x, y); }
  bool zero(const uint64_t* x) const { return Fp64_IsZero(&f, x); }
  void copy(uint64_t* r, const uint64_t* x) const {
    for (int i = 0; i < f.n; ++i) r[i] = x[i];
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

void jacInfinity(const Field& F, Jac* j) {
  F.copy(j->x, F.f.one);
  F.copy(j->y, F.f.one);
  for (int i = 0; i < F.f.n; ++i) j->z[i] = 0;
}

void jacFrom(const Field& F, Jac* j, const EcPoint* p) {
  if (EC_IsInfinity(p)) {
    jacInfinity(F, j);
    return;
  }
  Fp64_From(&F.f, j->x, &p->x);
  Fp64_From(&F.f, j->y, &p->y);
  F.copy(j->z, F.f.one);
}

void jacTo(const Field& F, const EcCurve* c, EcPoint* r, const Jac* j) {
  if (F.zero(j->z)) {
    EC_SetInfinity(r);
    return;
  }
  (void)c;
  Fe zi, zi2, t;
  Fp64_Inv(&F.f, zi, j->z);
  F.sqr(zi2, zi);
  F.mul(t, j->x, zi2);
  Fp64_To(&F.f, &r->x, t);
  F.mul(zi2, zi2, zi);
  F.mul(t, j->y, zi2);
  Fp64_To(&F.f, &r->y, t);
}

void jacDouble(const Field& F, Jac* r, const Jac* p) {
  if (F.zero(p->z) || F.zero(p->y)) {
    jacInfinity(F, r);
    return;
  }
  Fe xx, yy, yyyy, zz, s, m, t;
  F.sqr(yy, p->y);
  F.sqr(yyyy, yy);
  F.sqr(zz, p->z);
  F.mul(s, p->x, yy);  // S = 4 X YY
  F.add(s, s, s);
  F.add(s, s, s);
  if (F.aMinus3) {  // M = 3 (X - ZZ)(X + ZZ)
    F.sub(t, p->x, zz);
    F.add(m, p->x, zz);
    F.mul(m, m, t);
    F.add(t, m, m);
    F.add(m, m, t);
  } else {  // M = 3 XX + a ZZ^2
    F.sqr(xx, p->x);
    F.add(m, xx, xx);
    F.add(m, m, xx);
    F.sqr(t, zz);
    F.mul(t, t, F.a);
    F.add(m, m, t);
  }
  F.mul(r->z, p->y, p->z);  // Z3 = 2 Y Z
  F.add(r->z, r->z, r->z);
  F.sqr(r->x, m);  // X3 = M^2 - 2 S
  F.sub(r->x, r->x, s);
  F.sub(r->x, r->x, s);
  F.sub(t, s, r->x);  // Y3 = M (S - X3) - 8 YYYY
  F.mul(r->y, m, t);
  F.add(yyyy, yyyy, yyyy);
  F.add(yyyy, yyyy, yyyy);
  F.add(yyyy, yyyy, yyyy);
  F.sub(r->y, r->y, yyyy);
}

// r = p + q; q's Z may be one (a table point), which saves products.
void jacAdd(const Field& F, Jac* r, const Jac* p, const Jac* q, bool qAffine) {
  if (F.zero(q->z)) {
    if (r != p) *r = *p;
    return;
  }
  if (F.zero(p->z)) {
    if (r != q) *r = *q;
    return;
  }
  Fe z1z1, u1, u2, s1, s2, h, rr, t;
  F.sqr(z1z1, p->z);
  F.mul(u2, q->x, z1z1);
  F.mul(t, z1z1, p->z);
  F.mul(s2, q->y, t);
  if (qAffine) {
    F.copy(u1, p->x);
    F.copy(s1, p->y);
  } else {
    Fe z2z2;
    F.sqr(z2z2, q->z);
    F.mul(u1, p->x, z2z2);
    F.mul(t, z2z2, q->z);
    F.mul(s1, p->y, t);
  }
  F.sub(h, u2, u1);
  F.sub(rr, s2, s1);
  if (F.zero(h)) {
    if (F.zero(rr))
      jacDouble(F, r, p);
    else
      jacInfinity(F, r);  // q = -p
    return;
  }
  Fe hh, hhh, v;
  F.sqr(hh, h);
  F.mul(hhh, hh, h);
  F.mul(v, u1, hh);
  Fe z3;
  F.mul(z3, p->z, h);
  if (!qAffine) F.mul(z3, z3, q->z);
  F.sqr(t, rr);  // X3 = R^2 - HHH - 2 V
  F.sub(t, t, hhh);
  F.sub(t, t, v);
  F.sub(r->x, t, v);
  F.sub(t, v, r->x);  // Y3 = R (V - X3) - S1 HHH
  F.mul(t, rr, t);
  F.mul(s1, s1, hhh);
  F.sub(r->y, t, s1);
  F.copy(r->z, z3);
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
  const int bits = BN_BitLength(k);
  if (bits == 0 || EC_IsInfinity(p)) {
    EC_SetInfinity(r);
    return;
  }
  Field F;
  if (!fieldOf(c, &F)) {
    plainMul(c, r, k, p);
    return;
  }
  // Odd multiples P, 3P, ..., 31P.
  Jac odd[16], twoP, acc;
  jacFrom(F, &odd[0], p);
  jacDouble(F, &twoP, &odd[0]);
  for (int j = 1; j < 16; ++j) jacAdd(F, &odd[j], &odd[j - 1], &twoP, false);
  jacInfinity(F, &acc);
  int i = bits - 1;
  while (i >= 0) {
    if (!BN_TestBit(k, i)) {
      jacDouble(F, &acc, &acc);
      --i;
      continue;
    }
    int j = i - 4 < 0 ? 0 : i - 4;
    while (!BN_TestBit(k, j)) ++j;
    int w = 0;
    for (int b = i; b >= j; --b) w = (w << 1) | BN_TestBit(k, b);
    for (int b = i; b >= j; --b) jacDouble(F, &acc, &acc);
    jacAdd(F, &acc, &acc, &odd[w >> 1], false);
    i = j - 1;
  }
  jacTo(F, c, r, &acc);
}

void ECP_BaseMulSecp160r1(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  Field F;
  if (BN_BitLength(k) > 161 || !fieldOf(c, &F)) {  // not a reduced scalar: no shortcut
    EcPoint g;
    EC_BasePoint(c, &g);
    ECP_PointMul(c, r, k, &g);
    return;
  }
  const EcCombTable* t = &kCombSecp160r1;
  const int d = t->spacing;
  Jac q, e;
  jacInfinity(F, &q);
  EcPoint pt;
  for (int j = d - 1; j >= 0; --j) {
    int idx = 0;
    for (int i = 0; i < 8; ++i) idx |= BN_TestBit(k, d * i + j) << i;
    jacDouble(F, &q, &q);
    if (idx) {
      EC_CombEntry(t, idx, &pt);
      jacFrom(F, &e, &pt);
      jacAdd(F, &q, &q, &e, true);
    }
  }
  // n is just above 2^160: a scalar below n may have bit 160 set, which the
  // eight 20-bit pieces do not cover.
  if (BN_TestBit(k, 160)) {
    EcCombTable top{0, 5, kSecp160r1G160};
    EC_CombEntry(&top, 0, &pt);
    jacFrom(F, &e, &pt);
    jacAdd(F, &q, &q, &e, true);
  }
  jacTo(F, c, r, &q);
}
