// Point arithmetic over a prime field: affine addition, a sliding window of
// width 5 over odd multiples, and the secp160r1 comb.  The window and the
// comb keep their running point in Jacobian coordinates (X/Z^2, Y/Z^3) so
// that one inversion serves a whole multiplication.
#include "engine/bn/modarith.h"
#include "engine/ec/ec.h"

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

struct Jac {
  BigNum x, y, z;  // z = 0: infinity
};

void jacSetInfinity(Jac* j) {
  BN_SetWord(&j->x, 1);
  BN_SetWord(&j->y, 1);
  BN_Zero(&j->z);
  j->z.used = 1;
}

bool jacIsInfinity(const Jac* j) { return isZero(&j->z); }

void jacFromAffine(Jac* j, const EcPoint* p) {
  if (EC_IsInfinity(p)) {
    jacSetInfinity(j);
    return;
  }
  BN_Copy(&j->x, &p->x);
  BN_Copy(&j->y, &p->y);
  BN_SetWord(&j->z, 1);
}

void jacToAffine(const Fp& F, EcPoint* r, const Jac* j) {
  if (jacIsInfinity(j)) {
    EC_SetInfinity(r);
    return;
  }
  BigNum zi, zi2, t;
  F.c->inv(&zi, &j->z, F.p);
  F.sqr(&zi2, &zi);
  F.mul(&r->x, &j->x, &zi2);
  F.mul(&t, &zi2, &zi);
  F.mul(&r->y, &j->y, &t);
  Fp::norm(&r->x);
  Fp::norm(&r->y);
}

// 2 P for any a: M = 3 X^2 + a Z^4, S = 4 X Y^2.
void jacDouble(const Fp& F, Jac* r, const Jac* p) {
  if (jacIsInfinity(p) || isZero(&p->y)) {
    jacSetInfinity(r);
    return;
  }
  BigNum m, s, t, y2, z4;
  F.sqr(&t, &p->x);
  F.dbl(&m, &t);
  F.add(&m, &m, &t);
  F.sqr(&z4, &p->z);
  F.sqr(&z4, &z4);
  F.mul(&t, &z4, &F.c->a);
  F.add(&m, &m, &t);
  F.sqr(&y2, &p->y);
  F.mul(&s, &p->x, &y2);
  F.dbl(&s, &s);
  F.dbl(&s, &s);
  BigNum x3, y3, z3;
  F.sqr(&x3, &m);
  F.dbl(&t, &s);
  F.sub(&x3, &x3, &t);
  F.mul(&z3, &p->y, &p->z);
  F.dbl(&z3, &z3);
  F.sub(&t, &s, &x3);
  F.mul(&y3, &m, &t);
  F.sqr(&t, &y2);  // 8 Y^4
  F.dbl(&t, &t);
  F.dbl(&t, &t);
  F.dbl(&t, &t);
  F.sub(&y3, &y3, &t);
  BN_Copy(&r->x, &x3);
  BN_Copy(&r->y, &y3);
  BN_Copy(&r->z, &z3);
}

// P + Q with Q affine.
void jacAddAffine(const Fp& F, Jac* r, const Jac* p, const EcPoint* q) {
  if (EC_IsInfinity(q)) {
    if (r != p) *r = *p;
    return;
  }
  if (jacIsInfinity(p)) {
    jacFromAffine(r, q);
    return;
  }
  BigNum z2, u2, s2, h, rr, t;
  F.sqr(&z2, &p->z);
  F.mul(&u2, &q->x, &z2);
  F.mul(&t, &z2, &p->z);
  F.mul(&s2, &q->y, &t);
  F.sub(&h, &u2, &p->x);
  F.sub(&rr, &s2, &p->y);
  if (isZero(&h)) {
    if (isZero(&rr)) {
      jacDouble(F, r, p);
    } else {
      jacSetInfinity(r);
    }
    return;
  }
  BigNum h2, h3, v, x3, y3, z3;
  F.sqr(&h2, &h);
  F.mul(&h3, &h2, &h);
  F.mul(&v, &p->x, &h2);
  F.sqr(&x3, &rr);
  F.sub(&x3, &x3, &h3);
  F.dbl(&t, &v);
  F.sub(&x3, &x3, &t);
  F.sub(&t, &v, &x3);
  F.mul(&y3, &rr, &t);
  F.mul(&t, &p->y, &h3);
  F.sub(&y3, &y3, &t);
  F.mul(&z3, &p->z, &h);
  BN_Copy(&r->x, &x3);
  BN_Copy(&r->y, &y3);
  BN_Copy(&r->z, &z3);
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
  const Fp F{c, &c->modulus};
  // Odd multiples P, 3P, ..., 31P (affine).
  EcPoint odd[16], twoP;
  BN_CopyPair(&odd[0], p);
  ECP_PointAdd(c, &twoP, p, p);
  for (int j = 1; j < 16; ++j) ECP_PointAdd(c, &odd[j], &odd[j - 1], &twoP);
  Jac acc;
  jacSetInfinity(&acc);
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
    jacAddAffine(F, &acc, &acc, &odd[w >> 1]);
    i = j - 1;
  }
  jacToAffine(F, r, &acc);
}

void ECP_BaseMulSecp160r1(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  if (BN_BitLength(k) > 161) {  // not a reduced scalar: no shortcut
    EcPoint g;
    EC_BasePoint(c, &g);
    ECP_PointMul(c, r, k, &g);
    return;
  }
  const Fp F{c, &c->modulus};
  const EcCombTable* t = &kCombSecp160r1;
  const int d = t->spacing;
  Jac q;
  jacSetInfinity(&q);
  EcPoint e;
  for (int j = d - 1; j >= 0; --j) {
    int idx = 0;
    for (int i = 0; i < 8; ++i) idx |= BN_TestBit(k, d * i + j) << i;
    jacDouble(F, &q, &q);
    if (idx) {
      EC_CombEntry(t, idx, &e);
      jacAddAffine(F, &q, &q, &e);
    }
  }
  // n is just above 2^160: a scalar below n may have bit 160 set, which the
  // eight 20-bit pieces do not cover.
  if (BN_TestBit(k, 160)) {
    EcCombTable top{0, 5, kSecp160r1G160};
    EC_CombEntry(&top, 0, &e);
    jacAddAffine(F, &q, &q, &e);
  }
  jacToAffine(F, r, &q);
}
