// Point arithmetic over GF(2^m): affine addition, the Montgomery ladder of
// Lopez and Dahab in projective x-coordinates, and the fixed-base combs of
// the two 163-bit curves.  Field operations go through the curve's slots.
#include "engine/ec/ec.h"

namespace {

bool isZero(const BigNum* a) { return a->used == 0 || (a->used == 1 && a->limb[0] == 0); }

void fadd(BigNum* r, const BigNum* a, const BigNum* b) {
  BN_Xor(r, a, b);
  if (r->used == 0) r->used = 1, r->limb[0] = 0;
}

void setOne(BigNum* r) { BN_SetWord(r, 1); }

}  // namespace

void EC2M_PointAdd(const EcCurve* c, EcPoint* r, const EcPoint* p, const EcPoint* q) {
  if (EC_AddInfinity(r, p, q)) return;
  const BigNum* f = &c->modulus;
  BigNum lam, t, x3, y3;
  if (BN_EqualMagnitude(&p->x, &q->x)) {
    // Q = P or Q = -P = (x, x + y); the point with x = 0 is its own negative.
    if (!BN_EqualMagnitude(&p->y, &q->y) || isZero(&p->x)) {
      EC_SetInfinity(r);
      return;
    }
    c->inv(&t, &p->x, f);  // lambda = x + y / x
    c->mul(&t, &t, &p->y, f);
    fadd(&lam, &t, &p->x);
    c->sqr(&x3, &lam, f);  // x3 = lambda^2 + lambda + a
    fadd(&x3, &x3, &lam);
    fadd(&x3, &x3, &c->a);
    c->sqr(&y3, &p->x, f);  // y3 = x^2 + (lambda + 1) x3
    BigNum one;
    setOne(&one);
    fadd(&t, &lam, &one);
    c->mul(&t, &t, &x3, f);
    fadd(&y3, &y3, &t);
  } else {
    BigNum dx, dy;
    fadd(&dy, &p->y, &q->y);
    fadd(&dx, &p->x, &q->x);
    c->inv(&t, &dx, f);
    c->mul(&lam, &dy, &t, f);
    c->sqr(&x3, &lam, f);  // x3 = lambda^2 + lambda + x1 + x2 + a
    fadd(&x3, &x3, &lam);
    fadd(&x3, &x3, &dx);
    fadd(&x3, &x3, &c->a);
    fadd(&t, &p->x, &x3);  // y3 = lambda (x1 + x3) + x3 + y1
    c->mul(&y3, &lam, &t, f);
    fadd(&y3, &y3, &x3);
    fadd(&y3, &y3, &p->y);
  }
  BN_Copy(&r->x, &x3);
  BN_Copy(&r->y, &y3);
}

void EC2M_LadderAdd(const EcCurve* c, BigNum* xa, BigNum* za, const BigNum* xb, const BigNum* zb, const BigNum* x) {
  const BigNum* f = &c->modulus;
  BigNum t;
  c->mul(xa, xa, zb, f);
  c->mul(za, za, xb, f);
  c->mul(&t, xa, za, f);
  fadd(za, za, xa);
  c->sqr(za, za, f);
  c->mul(xa, x, za, f);
  fadd(xa, xa, &t);
}

void EC2M_LadderDouble(const EcCurve* c, BigNum* x, BigNum* z) {
  const BigNum* f = &c->modulus;
  BigNum t;
  c->sqr(x, x, f);
  c->sqr(z, z, f);
  c->mul(&t, z, &c->sqrtB, f);
  c->mul(z, z, x, f);
  c->sqr(&t, &t, f);
  c->sqr(x, x, f);
  fadd(x, x, &t);
}

void EC2M_PointMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p) {
  const BigNum* f = &c->modulus;
  const int bits = BN_BitLength(k);
  if (bits == 0 || EC_IsInfinity(p)) {
    EC_SetInfinity(r);
    return;
  }
  if (isZero(&p->x)) {  // (0, sqrt b) has order 2
    if (BN_TestBit(k, 0))
      BN_CopyPair(r, p);
    else
      EC_SetInfinity(r);
    return;
  }
  BigNum x, y, x1, z1, x2, z2;
  BN_Copy(&x, &p->x);
  BN_Copy(&y, &p->y);
  BN_Copy(&x1, &x);
  setOne(&z1);
  c->sqr(&z2, &x, f);
  c->sqr(&x2, &z2, f);
  fadd(&x2, &x2, &c->b);
  for (int i = bits - 2; i >= 0; --i) {
    if (BN_TestBit(k, i)) {
      EC2M_LadderAdd(c, &x1, &z1, &x2, &z2, &x);
      EC2M_LadderDouble(c, &x2, &z2);
    } else {
      EC2M_LadderAdd(c, &x2, &z2, &x1, &z1, &x);
      EC2M_LadderDouble(c, &x1, &z1);
    }
  }
  if (isZero(&z1)) {
    EC_SetInfinity(r);
    return;
  }
  if (isZero(&z2)) {  // (k + 1) P = O, so k P = -P
    BN_Copy(&r->x, &x);
    fadd(&r->y, &x, &y);
    return;
  }
  BigNum t3, t4, t;
  c->mul(&t3, &z1, &z2, f);
  c->mul(&z1, &z1, &x, f);
  fadd(&z1, &z1, &x1);
  c->mul(&z2, &z2, &x, f);
  c->mul(&x1, &z2, &x1, f);
  fadd(&z2, &z2, &x2);
  c->mul(&z2, &z2, &z1, f);
  c->sqr(&t, &x, f);
  fadd(&t, &t, &y);
  c->mul(&t4, &t, &t3, f);
  fadd(&t4, &t4, &z2);
  c->mul(&t3, &t3, &x, f);
  c->inv(&t3, &t3, f);
  c->mul(&t4, &t3, &t4, f);
  BigNum xk, yk;
  c->mul(&xk, &x1, &t3, f);
  fadd(&t, &xk, &x);
  c->mul(&yk, &t, &t4, f);
  fadd(&yk, &yk, &y);
  BN_Copy(&r->x, &xk);
  BN_Copy(&r->y, &yk);
}

void EC_CombEntry(const EcCombTable* t, int e, EcPoint* p) {
  const uint32_t* w = t->entries + static_cast<size_t>(e) * 2 * t->limbs;
  for (int half = 0; half < 2; ++half) {
    BigNum* v = half ? &p->y : &p->x;
    v->sign = 0;
    for (int i = 0; i < t->limbs; ++i) v->limb[i] = w[half * t->limbs + i];
    v->used = t->limbs;
    while (v->used > 1 && v->limb[v->used - 1] == 0) --v->used;
  }
}

// Q = sum over columns j (top first) of 2^j * entry(bits j of the eight
// d-bit pieces of k); scalars must stay below 2^(8d).
void EC_CombMul(const EcCurve* c, const EcCombTable* t, EcPoint* r, const BigNum* k) {
  const int d = t->spacing;
  if (BN_BitLength(k) > 8 * d) {  // not a reduced scalar: no shortcut
    EcPoint g;
    EC_BasePoint(c, &g);
    c->pointMul(c, r, k, &g);
    return;
  }
  EcPoint q, e;
  EC_SetInfinity(&q);
  for (int j = d - 1; j >= 0; --j) {
    int idx = 0;
    for (int i = 0; i < 8; ++i) idx |= BN_TestBit(k, d * i + j) << i;
    if (!EC_IsInfinity(&q)) c->pointAdd(c, &q, &q, &q);
    if (idx) {
      EC_CombEntry(t, idx, &e);
      c->pointAdd(c, &q, &q, &e);
    }
  }
  BN_CopyPair(r, &q);
}

void EC2M_BaseMulK163(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  EC_CombMul(c, &kCombK163, r, k);
}

void EC2M_BaseMulC2pnb163v1(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint*) {
  EC_CombMul(c, &kCombC2pnb163v1, r, k);
}
