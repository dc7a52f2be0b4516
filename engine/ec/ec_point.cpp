// Points: infinity, equality, SEC 1 encoding and decoding, decompression and
// the on-curve checks, for both kinds of field.
#include <cstring>

#include "engine/bn/modarith.h"
#include "engine/ec/ec.h"
#include "engine/gf2m/gf2m.h"

bool g_ecWriteCompressed = false;

namespace {

bool isZero(const BigNum* a) { return a->used == 0 || (a->used == 1 && a->limb[0] == 0); }

void zeroOne(BigNum* r) {  // zero as the point code holds it: one limb 0
  r->sign = 0;
  r->used = 1;
  r->limb[0] = 0;
}

void xor2(BigNum* r, const BigNum* a, const BigNum* b) {
  BN_Xor(r, a, b);
  if (r->used == 0) zeroOne(r);
}

// (a + b) mod p for reduced a, b.
void addMod(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* p) {
  BN_Add(r, a, b);
  if (BN_CompareMagnitude(r, p) >= 0) BN_SubMagnitude(r, r, p);
}

// A coordinate is a field element: below p, or of degree below m.
bool inField(const EcCurve* c, const BigNum* v, bool binary) {
  if (v->sign) return false;
  if (binary) return BN_BitLength(v) <= c->fieldBits;
  return BN_CompareMagnitude(v, &c->modulus) < 0 || isZero(v);
}

void encode(const EcCurve* c, BigNum* out, const BigNum* x, const BigNum* y, int ybit) {
  const int L = EC_CoordLen(c);
  uint8_t buf[1 + 2 * 72];
  int n;
  if (g_ecWriteCompressed) {
    buf[0] = static_cast<uint8_t>(0x02 | ybit);
    BN_ToBytesFixed(buf + 1, x, L);
    n = 1 + L;
  } else {
    buf[0] = 0x04;
    BN_ToBytesFixed(buf + 1, x, L);
    BN_ToBytesFixed(buf + 1 + L, y, L);
    n = 1 + 2 * L;
  }
  BN_FromBytes(out, buf, n);
}

// Tr(z) over GF(2^m): a linear map, the sum of Tr(x^k) over the bits k set
// in z; Tr(x^k) is the k-th power sum of f's roots, from Newton's identities
// over f's few terms (p_k = (k odd) c_(m-k) + sum of c_(m-i) p_(k-i)).
int traceOf(const EcCurve* c, const BigNum* z) {
  const BigNum* f = &c->modulus;
  const int m = c->fieldBits;
  int terms[64], nt = 0;  // m - j for the terms x^j of f below x^m
  for (int j = m - 1; j >= 0 && nt < 64; --j)
    if (BN_TestBit(f, j)) terms[nt++] = m - j;
  uint8_t p[32 * BN_MAX_MODULUS_LIMBS];
  int tr = 0;
  for (int k = 0; k < m && k < static_cast<int>(sizeof p); ++k) {
    int v = k == 0 ? m & 1 : 0;
    for (int t = 0; t < nt && k > 0; ++t) {
      if (terms[t] == k) v ^= k & 1;
      else if (terms[t] < k) v ^= p[k - terms[t]];
    }
    p[k] = static_cast<uint8_t>(v);
    if (BN_TestBit(z, k)) tr ^= v;
  }
  return tr;
}

// The half-trace of z, sum of z^(4^i) for i = 0 .. (m - 1) / 2 (odd m): a
// root of u^2 + u = z when Tr(z) = 0.
void halfTrace(const EcCurve* c, BigNum* u, const BigNum* z) {
  const BigNum* f = &c->modulus;
  BN_Copy(u, z);
  for (int i = 0; i < (c->fieldBits - 1) / 2; ++i) {
    c->sqr(u, u, f);
    c->sqr(u, u, f);
    xor2(u, u, z);
  }
}

// On a curve with a cofactor a point of the curve may still lie outside the
// group that G generates (a point of order 2 added, say); such a key is
// refused.  Over GF(2^m) with the one point (0, sqrt b) of order 2, P is a
// double (P in 2E) exactly when Tr(x) = Tr(a), which settles cofactor 2;
// for cofactor 4 (a cyclic 2-part) a half Q of P, whose x satisfies
// x_Q^2 = y + (l + 1) x for a root l of l^2 + l = x + a, must be a double
// as well, and Tr(x_Q) = Tr(x_Q^2).  Other cofactors: n P must be the point
// at infinity.
bool inSubgroup(const EcCurve* c, const BigNum* x, const BigNum* y, bool binary) {
  if (c->cofactor <= 1) return true;
  if (binary && (c->cofactor == 2 || c->cofactor == 4) && (c->fieldBits & 1)) {
    if (isZero(x)) return false;  // the point of order 2
    const int ta = traceOf(c, &c->a);
    if (traceOf(c, x) != ta) return false;
    if (c->cofactor == 2) return true;
    BigNum z, l, w;
    xor2(&z, x, &c->a);
    halfTrace(c, &l, &z);
    BigNum one;
    BN_SetWord(&one, 1);
    xor2(&l, &l, &one);
    c->mul(&w, &l, x, &c->modulus);
    xor2(&w, &w, y);
    return traceOf(c, &w) == ta;
  }
  EcPoint p, r;
  BN_Copy(&p.x, x);
  BN_Copy(&p.y, y);
  c->pointMul(c, &r, &c->order, &p);
  return EC_IsInfinity(&r);
}

using Decompress = int (*)(const EcCurve*, BigNum*, const BigNum*, int);
using OnCurve = int (*)(const EcCurve*, const EcPoint*);

int decode(const EcCurve* c, BigNum* x, BigNum* y, const BigNum* in, bool binary, Decompress dec, OnCurve on) {
  uint8_t buf[BN_MAX_BYTES];
  const int L = EC_CoordLen(c);
  if (in->sign) return 0;
  const int N = BN_ToBytes(buf, in);
  if (N == 0) return 0;
  const uint8_t t = buf[0];
  if (t == 0x02 || t == 0x03) {
    if (N < L + 1) return 0;
    BN_FromBytes(x, buf + 1, L);
    if (x->used == 0) zeroOne(x);
    if (!inField(c, x, binary)) return 0;
    return dec(c, y, x, t & 1) && inSubgroup(c, x, y, binary);
  }
  if (t == 0x04 && N == 2 * L + 1) {
    BN_FromBytes(x, buf + 1, L);
    BN_FromBytes(y, buf + 1 + L, L);
    if (x->used == 0) zeroOne(x);
    if (y->used == 0) zeroOne(y);
    if (!inField(c, x, binary) || !inField(c, y, binary)) return 0;
    EcPoint p;
    BN_Copy(&p.x, x);
    BN_Copy(&p.y, y);
    return on(c, &p) && inSubgroup(c, x, y, binary);
  }
  return 0;
}

}  // namespace

int EC_IsInfinity(const EcPoint* p) { return isZero(&p->x) && isZero(&p->y); }

void EC_SetInfinity(EcPoint* p) {
  zeroOne(&p->x);
  zeroOne(&p->y);
}

int EC_PointEqual(const EcPoint* p, const EcPoint* q) {
  return BN_EqualMagnitude(&p->x, &q->x) && BN_EqualMagnitude(&p->y, &q->y);
}

int EC_AddInfinity(EcPoint* r, const EcPoint* p, const EcPoint* q) {
  if (EC_IsInfinity(p)) {
    BN_CopyPair(r, q);
    return 1;
  }
  if (EC_IsInfinity(q)) {
    BN_CopyPair(r, p);
    return 1;
  }
  return 0;
}

int BN_GreaterOrEqual(const BigNum* a, const BigNum* b) { return BN_CompareMagnitude(a, b) >= 0 ? 1 : 0; }

// ---- binary fields -----------------------------------------------------------

void EC2M_YBit(const EcCurve* c, int* bit, const BigNum* x, const BigNum* y) {
  if (isZero(x)) {
    *bit = 0;
    return;
  }
  BigNum t;
  c->inv(&t, x, &c->modulus);
  c->mul(&t, &t, y, &c->modulus);
  *bit = t.used > 0 ? static_cast<int>(t.limb[0] & 1) : 0;
}

void EC2M_EncodePoint(const EcCurve* c, BigNum* out, const BigNum* x, const BigNum* y) {
  int bit = 0;
  if (g_ecWriteCompressed) EC2M_YBit(c, &bit, x, y);
  encode(c, out, x, y, bit);
}

// Solves z^2 + z = beta for beta = x + a + b/x^2 by the half-trace (odd m),
// then y = x z.  0 when beta has trace 1 (x is no abscissa of the curve).
static int solveZ(const EcCurve* c, BigNum* z, const BigNum* x) {
  const BigNum* f = &c->modulus;
  BigNum beta, t;
  c->sqr(&t, x, f);
  c->inv(&t, &t, f);
  c->mul(&t, &t, &c->b, f);
  xor2(&beta, x, &c->a);
  xor2(&beta, &beta, &t);
  halfTrace(c, z, &beta);
  c->sqr(&t, z, f);
  xor2(&t, &t, z);
  return BN_EqualMagnitude(&t, &beta);
}

int EC2M_Decompress(const EcCurve* c, BigNum* y, const BigNum* x, int ybit) {
  if (isZero(x)) {
    BN_Copy(y, &c->sqrtB);
    return 1;
  }
  BigNum z;
  if (!solveZ(c, &z, x)) return 0;
  if (static_cast<int>(z.limb[0] & 1) != ybit) z.limb[0] ^= 1, z.used = z.used ? z.used : 1;
  while (z.used > 1 && z.limb[z.used - 1] == 0) --z.used;
  c->mul(y, x, &z, &c->modulus);
  return 1;
}

int EC2M_SolveY(const EcCurve* c, BigNum* y, const BigNum* x) {
  if (isZero(x)) {
    BN_Copy(y, &c->sqrtB);
    return 1;
  }
  BigNum z;
  if (!solveZ(c, &z, x)) return 0;
  c->mul(y, x, &z, &c->modulus);
  return 1;
}

int EC2M_OnCurve(const EcCurve* c, const EcPoint* p) {
  const BigNum* f = &c->modulus;
  BigNum l, r, t, u;
  // y^2 + x y
  GF2M_PolySqr(&l, &p->y);
  GF2M_PolyMul(&t, &p->x, &p->y);
  xor2(&l, &l, &t);
  // x^3 + a x^2 + b
  GF2M_PolySqr(&t, &p->x);
  GF2M_Reduce(&t, &t, f);
  GF2M_PolyMul(&r, &t, &p->x);
  if (!isZero(&c->a)) {
    GF2M_PolyMul(&u, &t, &c->a);
    xor2(&r, &r, &u);
  }
  xor2(&r, &r, &c->b);
  GF2M_Reduce(&l, &l, f);
  GF2M_Reduce(&r, &r, f);
  return BN_EqualMagnitude(&l, &r);
}

int EC2M_DecodePoint(const EcCurve* c, BigNum* x, BigNum* y, const BigNum* in) {
  return decode(c, x, y, in, true, EC2M_Decompress, EC2M_OnCurve);
}

// ---- prime fields ------------------------------------------------------------

void ECP_YBit(const EcCurve*, int* bit, const BigNum*, const BigNum* y) {
  *bit = y->used > 0 ? static_cast<int>(y->limb[0] & 1) : 0;
}

void ECP_EncodePoint(const EcCurve* c, BigNum* out, const BigNum* x, const BigNum* y) {
  int bit = 0;
  ECP_YBit(c, &bit, x, y);
  encode(c, out, x, y, bit);
}

// x^3 + a x + b mod p
static void rhs(const EcCurve* c, BigNum* alpha, const BigNum* x) {
  const BigNum* p = &c->modulus;
  BigNum t, u;
  c->sqr(&t, x, p);
  c->mul(&t, &t, x, p);
  c->mul(&u, &c->a, x, p);
  addMod(&t, &t, &u, p);
  addMod(alpha, &t, &c->b, p);
}

// A square root of alpha mod p: alpha^((p+1)/4) when p = 3 mod 4, else
// Tonelli-Shanks.  The root is checked; 0 when alpha is not a square.
static int sqrtMod(BigNum* y, const BigNum* alpha, const BigNum* p) {
  BigNum e, t;
  if ((p->limb[0] & 3) == 3) {
    BN_ShiftRight(&e, p, 2);
    BN_AddWord(&e, &e, 1);
    BN_ModExpPlain(y, alpha, &e, p);
  } else {
    BigNum q, z, m1, cc, r, tt, b;
    BN_SubWord(&m1, p, 1);
    int s = 0;
    while (!BN_TestBit(&m1, s)) ++s;
    BN_ShiftRight(&q, &m1, s);
    BN_ShiftRight(&e, &m1, 1);  // (p - 1) / 2
    // a non-residue z: z^((p-1)/2) = p - 1
    BN_SetWord(&z, 2);
    for (;;) {
      BN_ModExpPlain(&t, &z, &e, p);
      if (BN_EqualMagnitude(&t, &m1)) break;
      BN_AddWord(&z, &z, 1);
    }
    BN_ModExpPlain(&cc, &z, &q, p);
    BN_ModExpPlain(&tt, alpha, &q, p);
    BN_AddWord(&e, &q, 1);
    BN_ShiftRight1(&e, &e);
    BN_ModExpPlain(&r, alpha, &e, p);
    int m = s;
    while (!BN_IsOne(&tt) && !BN_IsZero(&tt)) {
      int i = 0;
      BN_Copy(&t, &tt);
      while (!BN_IsOne(&t) && i < m) {
        BN_ModSquare(&t, &t, p);
        ++i;
      }
      if (i == m) return 0;  // not a square
      BN_Copy(&b, &cc);
      for (int j = 0; j < m - i - 1; ++j) BN_ModSquare(&b, &b, p);
      m = i;
      BN_ModSquare(&cc, &b, p);
      BN_ModMul(&tt, &tt, &cc, p);
      BN_ModMul(&r, &r, &b, p);
    }
    if (BN_IsZero(&tt)) BN_Zero(&r);
    BN_Copy(y, &r);
  }
  if (y->used == 0) zeroOne(y);
  BN_ModSquare(&t, y, p);
  BigNum a2;
  BN_Copy(&a2, alpha);
  return BN_EqualMagnitude(&t, &a2);
}

int ECP_SolveY(const EcCurve* c, BigNum* y, const BigNum* x) {
  BigNum alpha;
  rhs(c, &alpha, x);
  return sqrtMod(y, &alpha, &c->modulus);
}

int ECP_Decompress(const EcCurve* c, BigNum* y, const BigNum* x, int ybit) {
  if (!ECP_SolveY(c, y, x)) return 0;
  int bit = 0;
  ECP_YBit(c, &bit, x, y);
  if (bit != ybit) {
    if (isZero(y)) return 0;
    BN_Sub(y, &c->modulus, y);
  }
  return 1;
}

int ECP_OnCurve(const EcCurve* c, const EcPoint* p) {
  BigNum l, r;
  c->sqr(&l, &p->y, &c->modulus);
  rhs(c, &r, &p->x);
  if (l.used == 0) zeroOne(&l);
  if (r.used == 0) zeroOne(&r);
  return BN_Equal(&l, &r);
}

int ECP_DecodePoint(const EcCurve* c, BigNum* x, BigNum* y, const BigNum* in) {
  return decode(c, x, y, in, false, ECP_Decompress, ECP_OnCurve);
}
