// The six named parameter sets.  a, b, G and n are those of FIPS 186-2
// (K-163, K-233, B-233, P-224), SEC 2 (secp160r1) and ANSI X9.62
// (c2pnb163v1), written big-endian in hex.
#include <cstring>

#include "engine/bn/modarith.h"
#include "engine/ec/ec.h"
#include "engine/gf2m/gf2m.h"

namespace {

// The parameters of one curve as hex text, which fill and setBinary turn into BigNums when a curve
// is set up. sqrtB is null for the prime curves, and setPrime does not read it.
struct CurveData {
  const char* modulus;
  const char* a;
  const char* b;
  const char* sqrtB;  // binary curves only
  // For a binary curve this is the degree of the modulus, one less than its bit length: K-163's
  // modulus has its top bit at position 163. For a prime curve it is the bit length of p itself.
  // The order can be wider: secp160r1's n has 161 bits.
  int fieldBits;
  const char* gx;
  const char* gy;
  const char* order;
  uint16_t cofactor;
};

const CurveData kK163 = {
    "0800000000000000000000000000000000000000c9",
    "1",
    "1",
    "1",
    163,
    "02fe13c0537bbc11acaa07d793de4e6d5e5c94eee8",
    "0289070fb05d38ff58321f2e800536d538ccdaa3d9",
    "04000000000000000000020108a2e0cc0d99f8a5ef",
    2};

const CurveData kC2pnb163v1 = {
    "080000000000000000000000000000000000000107",
    "072546b5435234a422e0789675f432c89435de5242",
    "00c9517d06d5240d3cff38c74b20b6cd4d6f9dd4d9",
    "",  // computed by the set-up routine
    163,
    "07af69989546103d79329fcc3d74880f33bbe803cb",
    "01ec23211b5966adea1d3f87f7ea5848aef0b7ca9f",
    "0400000000000000000001e60fc8821cc74daeafc1",
    2};

// Here a = p - 3: the modulus ends in 7fffffff and a in 7ffffffc.
const CurveData kSecp160r1 = {
    "ffffffffffffffffffffffffffffffff7fffffff",
    "ffffffffffffffffffffffffffffffff7ffffffc",
    "1c97befc54bd7a8b65acf89f81d4d4adc565fa45",
    nullptr,
    160,
    "4a96b5688ef573284664698968c38bb913cbfc82",
    "23a628553168947d59dcc912042351377ac5fb32",
    "0100000000000000000001f4c8f927aed3ca752257",
    1};

const CurveData kK233 = {
    "020000000000000000000000000000000000000004000000000000000001",
    "0",
    "1",
    "1",
    233,
    "017232ba853a7e731af129f22ff4149563a419c26bf50a4c9d6eefad6126",
    "01db537dece819b7f70f555a67c427a8cd9bf18aeb9b56e0c11056fae6a3",
    "8000000000000000000000000000069d5bb915bcd46efb1ad5f173abdf",
    4};

const CurveData kB233 = {
    "020000000000000000000000000000000000000004000000000000000001",
    "1",
    "0066647ede6c332c7f8c0923bb58213b333b20e9ce4281fe115f7d8f90ad",
    "",
    233,
    "00fac9dfcbac8313bb2139f1bb755fef65bc391f8b36f8f8eb7371fd558b",
    "01006a08a41903350678e58528bebf8a0beff867a7ca36716f7e01f81052",
    "01000000000000000000000000000013e974e72f8a6922031d2603cfe0d7",
    2};

const CurveData kP224 = {
    "ffffffffffffffffffffffffffffffff000000000000000000000001",
    "fffffffffffffffffffffffffffffffefffffffffffffffffffffffe",
    "b4050a850c04b3abf54132565044b0b7d7bfd8ba270b39432355ffb4",
    nullptr,
    224,
    "b70e0cbd6bb4bf7f321390b94a03c1d356c21122343280d6115c1d21",
    "bd376388b5f723fb4c22dfe6cd4375a05a07476444d5819985007e34",
    "ffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d",
    1};

// Returns -1 for a character that is no hex digit, which fromHex takes as a sign to skip it.
int hexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Hex text (blanks ignored) to a normalised non-negative number.
void fromHex(BigNum* r, const char* hex) {
  BN_Zero(r);
  for (const char* p = hex; *p; ++p) {
    int v = hexValue(*p);
    if (v < 0) continue;
    // Each digit moves the earlier ones up four bits: "1f" gives 1, then 16 + 15 = 31.
    BN_ShiftLeft(r, r, 4);
    BN_AddWord(r, r, static_cast<uint32_t>(v));
  }
  // Zero is held as one limb of value 0, the same form the point arithmetic gives its zero sums.
  if (r->used == 0) r->used = 1, r->limb[0] = 0;
}

// Clears the whole record first, so it has to run before any slot is set. A prime curve's sqrtB
// stays zeroed.
void fill(EcCurve* c, const CurveData& d) {
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  fromHex(&c->modulus, d.modulus);
  fromHex(&c->a, d.a);
  fromHex(&c->b, d.b);
  c->fieldBits = d.fieldBits;
  fromHex(&c->gx, d.gx);
  fromHex(&c->gy, d.gy);
  fromHex(&c->order, d.order);
  c->cofactor = d.cofactor;
}

// Fills the record for a curve over GF(2^m). The baseMul given here multiplies the point passed to
// it, so callers must really pass G.
void setBinary(EcCurve* c, const CurveData& d, EcPointMulFn baseMul) {
  fill(c, d);
  c->reduce = GF2M_Reduce;
  c->mul = GF2M_Mul;
  c->sqr = GF2M_Sqr;
  c->inv = GF2M_Inverse;
  c->pointAdd = EC2M_PointAdd;
  c->pointMul = EC2M_PointMul;
  c->baseMul = baseMul;
  c->solveY = EC2M_SolveY;
  // The slots take a point, the codecs separate coordinates; these lambdas capture nothing and so
  // convert to plain function pointers.
  c->encodePoint = [](const EcCurve* cv, BigNum* out, const EcPoint* p) { EC2M_EncodePoint(cv, out, &p->x, &p->y); };
  c->decodePoint = [](const EcCurve* cv, EcPoint* p, const BigNum* in) { return EC2M_DecodePoint(cv, &p->x, &p->y, in); };
  if (d.sqrtB && *d.sqrtB) {
    fromHex(&c->sqrtB, d.sqrtB);
  } else {  // sqrt(b) = b^(2^(m-1)): m - 1 squarings
    BN_Copy(&c->sqrtB, &c->b);
    // Squaring m times gives b back, so stopping one short leaves its root: 162 squarings for m =
    // 163. EC2M_LadderDouble needs the root, since (z^2 sqrt(b))^2 = b z^4.
    for (int i = 1; i < d.fieldBits; ++i) GF2M_Sqr(&c->sqrtB, &c->sqrtB, &c->modulus);
  }
  // K-233 holds a = 0 with used 0.
  if (c->a.used == 1 && c->a.limb[0] == 0) c->a.used = 0;
}

// mul, sqr and baseMul are parameters because they differ between the two primes; the P-224
// routines must not be paired with another modulus.
void setPrime(EcCurve* c, const CurveData& d, EcFieldMul mul, EcFieldSqr sqr, EcPointMulFn baseMul) {
  fill(c, d);
  c->reduce = BN_Mod;
  c->mul = mul;
  c->sqr = sqr;
  c->inv = BN_ModInverse;
  c->pointAdd = ECP_PointAdd;
  c->pointMul = ECP_PointMul;
  c->baseMul = baseMul;
  c->solveY = ECP_SolveY;
  c->encodePoint = [](const EcCurve* cv, BigNum* out, const EcPoint* p) { ECP_EncodePoint(cv, out, &p->x, &p->y); };
  c->decodePoint = [](const EcCurve* cv, EcPoint* p, const BigNum* in) { return ECP_DecodePoint(cv, &p->x, &p->y, in); };
}

}  // namespace

void EC_SetCurveK163(EcCurve* c) { setBinary(c, kK163, EC2M_SecretMul); }
void EC_SetCurveC2pnb163v1(EcCurve* c) { setBinary(c, kC2pnb163v1, EC2M_SecretMul); }
void EC_SetCurveK233(EcCurve* c) { setBinary(c, kK233, EC2M_SecretMul); }
void EC_SetCurveB233(EcCurve* c) { setBinary(c, kB233, EC2M_SecretMul); }
void EC_SetCurveSecp160r1(EcCurve* c) { setPrime(c, kSecp160r1, BN_ModMul, BN_ModSquare, ECP_BaseMulSecp160r1); }
void EC_SetCurveP224(EcCurve* c) { setPrime(c, kP224, BN_ModMulP224, BN_ModSquareP224, ECP_BaseMulP224); }

// The ids have gaps, such as 171403; for these 0 is returned and *c is left as it was.
int EC_SetCurveById(EcCurve* c, int id) {
  switch (id) {
    case 171401: EC_SetCurveK163(c); return 1;
    case 171402: EC_SetCurveSecp160r1(c); return 1;
    case 171404: EC_SetCurveC2pnb163v1(c); return 1;
    case 171410: EC_SetCurveK233(c); return 1;
    case 171411: EC_SetCurveB233(c); return 1;
    case 171412: EC_SetCurveP224(c); return 1;
    default: return 0;
  }
}

void EC_BasePoint(const EcCurve* c, EcPoint* g) {
  BN_Copy(&g->x, &c->gx);
  BN_Copy(&g->y, &c->gy);
}

// Rounds up to whole octets: 163 bits give 170 / 8 = 21, and 233 bits give 30.
int EC_CoordLen(const EcCurve* c) { return (c->fieldBits + 7) / 8; }
