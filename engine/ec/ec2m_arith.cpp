// Point arithmetic over GF(2^m): affine addition and the Montgomery ladder
// of Lopez and Dahab in projective x-coordinates, for public scalars and in
// a fixed schedule for secret ones.  Field operations go through the
// curve's slots.
#include <initializer_list>

#include "engine/ec/ec.h"
#include "platform/platform.h"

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

namespace {

// Swaps a and b when mask is all ones, over n limbs and the counts, by masks.
void condSwap(BigNum* a, BigNum* b, uint32_t mask, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t d = (a->limb[i] ^ b->limb[i]) & mask;
    a->limb[i] ^= d;
    b->limb[i] ^= d;
  }
  const uint32_t d = static_cast<uint32_t>(a->used ^ b->used) & mask;
  a->used ^= static_cast<int32_t>(d);
  b->used ^= static_cast<int32_t>(d);
}

// Field elements held in the first n limbs with their count normalised
// (the ladder's values keep at most the modulus's limbs).
void spread(BigNum* a, int n) {
  for (int i = a->used; i < n; ++i) a->limb[i] = 0;
}

// a^(-1) = a^(2^m - 2) = product of a^(2^i) for i = 1 .. m - 1: the same
// m - 1 squares and m - 2 products for every a (0 gives 0).
void invertFixed(const EcCurve* c, BigNum* r, const BigNum* a) {
  const BigNum* f = &c->modulus;
  BigNum t, acc;
  c->sqr(&t, a, f);
  BN_Copy(&acc, &t);
  for (int i = 2; i < c->fieldBits; ++i) {
    c->sqr(&t, &t, f);
    c->mul(&acc, &acc, &t, f);
  }
  BN_Copy(r, &acc);
  zd::secureWipe(&t, sizeof t);
  zd::secureWipe(&acc, sizeof acc);
}

// The ladder's start from P = (x, y): (x1 : z1) = P, (x2 : z2) = 2 P.
void ladderStart(const EcCurve* c, const EcPoint* p, BigNum* x, BigNum* y, BigNum* x1, BigNum* z1, BigNum* x2,
                 BigNum* z2) {
  const BigNum* f = &c->modulus;
  BN_Copy(x, &p->x);
  BN_Copy(y, &p->y);
  BN_Copy(x1, x);
  setOne(z1);
  c->sqr(z2, x, f);
  c->sqr(x2, z2, f);
  fadd(x2, x2, &c->b);
}

// k P from the ladder's two points (x1 : z1) = k P and (x2 : z2) = (k + 1) P
// of P = (x, y) (Lopez-Dahab); the inversion by the fixed chain when the
// values derive from a secret.
void ladderAffine(const EcCurve* c, EcPoint* r, const BigNum* x, const BigNum* y, BigNum* x1, BigNum* z1,
                  BigNum* x2, BigNum* z2, bool secret) {
  const BigNum* f = &c->modulus;
  if (isZero(z1)) {
    EC_SetInfinity(r);
    return;
  }
  if (isZero(z2)) {  // (k + 1) P = O, so k P = -P
    BN_Copy(&r->x, x);
    fadd(&r->y, x, y);
    return;
  }
  BigNum t3, t4, t;
  c->mul(&t3, z1, z2, f);
  c->mul(z1, z1, x, f);
  fadd(z1, z1, x1);
  c->mul(z2, z2, x, f);
  c->mul(x1, z2, x1, f);
  fadd(z2, z2, x2);
  c->mul(z2, z2, z1, f);
  c->sqr(&t, x, f);
  fadd(&t, &t, y);
  c->mul(&t4, &t, &t3, f);
  fadd(&t4, &t4, z2);
  c->mul(&t3, &t3, x, f);
  if (secret)
    invertFixed(c, &t3, &t3);
  else
    c->inv(&t3, &t3, f);
  c->mul(&t4, &t3, &t4, f);
  BigNum xk, yk;
  c->mul(&xk, x1, &t3, f);
  fadd(&t, &xk, x);
  c->mul(&yk, &t, &t4, f);
  fadd(&yk, &yk, y);
  BN_Copy(&r->x, &xk);
  BN_Copy(&r->y, &yk);
  if (secret)
    for (BigNum* v : {&t3, &t4, &t, &xk, &yk}) zd::secureWipe(v, sizeof *v);
}

}  // namespace

void EC2M_PointMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p) {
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
  ladderStart(c, p, &x, &y, &x1, &z1, &x2, &z2);
  for (int i = bits - 2; i >= 0; --i) {
    if (BN_TestBit(k, i)) {
      EC2M_LadderAdd(c, &x1, &z1, &x2, &z2, &x);
      EC2M_LadderDouble(c, &x2, &z2);
    } else {
      EC2M_LadderAdd(c, &x2, &z2, &x1, &z1, &x);
      EC2M_LadderDouble(c, &x1, &z1);
    }
  }
  ladderAffine(c, r, &x, &y, &x1, &z1, &x2, &z2, false);
}

// k P for a secret 0 < k < n: the ladder runs over k + n or k + 2n, whichever
// has exactly one bit more than n, so the number of steps is n's; each step
// swaps the two running points by masks instead of branching on the bit,
// and the closing inversion is a fixed chain.  Other scalars (public ones)
// take the general ladder.
void EC2M_SecretMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p) {
  const BigNum* n = &c->order;
  if (BN_IsZero(k) || k->sign || BN_CompareMagnitude(k, n) >= 0 || EC_IsInfinity(p) || isZero(&p->x)) {
    EC2M_PointMul(c, r, k, p);
    return;
  }
  const int nbits = BN_BitLength(n);
  const int kl = nbits / 32 + 1;  // limbs of the padded scalar
  BigNum a, b;
  BN_Add(&a, k, n);
  BN_Add(&b, &a, n);
  spread(&a, kl);
  spread(&b, kl);
  // a when its bit nbits is set, else b (which then has it).
  const uint32_t useA = 0u - ((a.limb[nbits / 32] >> (nbits % 32)) & 1u);
  uint32_t kw[BN_LIMBS];
  for (int i = 0; i < kl; ++i) kw[i] = (a.limb[i] & useA) | (b.limb[i] & ~useA);

  const BigNum* f = &c->modulus;
  const int fl = f->used;
  BigNum x, y, x1, z1, x2, z2;
  ladderStart(c, p, &x, &y, &x1, &z1, &x2, &z2);
  uint32_t prev = 0;
  for (int i = nbits - 1; i >= 0; --i) {
    const uint32_t bit = (kw[i / 32] >> (i % 32)) & 1u;
    const uint32_t swap = 0u - (bit ^ prev);
    condSwap(&x1, &x2, swap, fl);
    condSwap(&z1, &z2, swap, fl);
    prev = bit;
    EC2M_LadderAdd(c, &x2, &z2, &x1, &z1, &x);
    EC2M_LadderDouble(c, &x1, &z1);
  }
  condSwap(&x1, &x2, 0u - prev, fl);
  condSwap(&z1, &z2, 0u - prev, fl);
  zd::secureWipe(kw, sizeof(uint32_t) * static_cast<size_t>(kl));
  zd::secureWipe(&a, sizeof a);
  zd::secureWipe(&b, sizeof b);
  ladderAffine(c, r, &x, &y, &x1, &z1, &x2, &z2, true);
  for (BigNum* v : {&x1, &z1, &x2, &z2}) zd::secureWipe(v, sizeof *v);
}
