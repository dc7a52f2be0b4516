// GF(2^m) arithmetic: word rows, squaring, division, and the field laws of
// the K-163 field against a slow bitwise product.
#include <gtest/gtest.h>

#include <random>

#include "engine/gf2m/gf2m.h"

namespace {

// Checks binary polynomial arithmetic on BigNum at three levels: rows of 32-bit words, whole
// polynomials, and the field of the K-163 modulus. Operands are built from limbs given low word
// first, with high zero limbs dropped, and the modulus comes from one shared helper. Products in
// the field are compared with a bit-by-bit multiplication that uses no GF2M call, and inverses are
// checked by multiplying back to one.
void set(BigNum* r, std::initializer_list<uint32_t> limbsLowFirst) {
  BN_Zero(r);
  int i = 0;
  for (uint32_t w : limbsLowFirst) r->limb[i++] = w;
  r->used = i;
  while (r->used > 0 && r->limb[r->used - 1] == 0) --r->used;
  // A value whose limbs are all zero ends with used at 1 and limb[0] zero.
  if (r->used == 0) r->used = 1;
}

// The modulus x^163 + x^7 + x^6 + x^3 + 1: 0xC9 sets bits 7, 6, 3 and 0, and 0x8 in limb 5 sets
// bit 5 * 32 + 3 = 163.
BigNum k163() {
  BigNum f;
  set(&f, {0xC9, 0, 0, 0, 0, 0x8});
  return f;
}

// a*b mod f one bit at a time.
BigNum slowMul(const BigNum& a, const BigNum& b, const BigNum& f) {
  const int m = BN_BitLength(&f) - 1;
  BigNum r, x;
  set(&r, {0});
  BN_Copy(&x, &a);
  for (int i = 0; i < BN_BitLength(&b); ++i) {
    // Here x holds a * x^i mod f, and xor is addition without carries.
    if (BN_TestBit(&b, i)) BN_Xor(&r, &r, &x);
    BN_ShiftLeft1(&x, &x);
    // With a of degree below m, one shift reaches degree m at most, so a single xor with f reduces
    // it again.
    if (BN_TestBit(&x, m)) BN_Xor(&x, &x, &f);
  }
  if (r.used == 0) r.used = 1;
  return r;
}

TEST(Gf2m, WordRowsAndSquares) {
  uint32_t a = 0xFFFFFFFF, out = 0;
  // Squaring 32 set bits without carries leaves the even bits of a 64-bit product: the low word
  // goes to out, the high word is returned.
  EXPECT_EQ(GF2M_MulWordRow(&out, &a, 1, 0xFFFFFFFF), 0x55555555u);
  EXPECT_EQ(out, 0x55555555u);
  out = 0xFFFFFFFF;
  EXPECT_EQ(GF2M_MulWordRowAdd(&out, &a, 1, 1), 0u);
  EXPECT_EQ(out, 0u);
  BigNum x, r;
  set(&x, {0xFFFFFFFF});
  GF2M_PolySqr(&r, &x);
  ASSERT_EQ(r.used, 2);
  EXPECT_EQ(r.limb[0], 0x55555555u);
  EXPECT_EQ(r.limb[1], 0x55555555u);
  BN_Zero(&x);
  GF2M_PolyMul(&r, &x, &x);
  EXPECT_EQ(r.used, 0);
  GF2M_PolySqr(&r, &x);
  EXPECT_EQ(r.used, 0);
}

TEST(Gf2m, Division) {
  BigNum f = k163(), a, q, r;
  set(&a, {0x1234});
  GF2M_PolyDivide(&q, &r, &a, &f);
  EXPECT_TRUE(BN_IsZero(&q));
  EXPECT_TRUE(BN_EqualMagnitude(&r, &a));
  GF2M_PolyDivide(&q, &r, &f, &f);
  EXPECT_TRUE(BN_IsOne(&q));
  EXPECT_EQ(r.used, 1);
  EXPECT_EQ(r.limb[0], 0u);
  // a = q f + r for a product of two field elements
  BigNum x, y, p, back;
  set(&x, {0x89abcdef, 0x01234567, 0xdeadbeef, 0x0badf00d, 0x12345678, 0x7});
  set(&y, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x6});
  GF2M_PolyMul(&p, &x, &y);
  GF2M_PolyDivide(&q, &r, &p, &f);
  GF2M_PolyMul(&back, &q, &f);
  // Xor adds the remainder, so back is q f + r.
  BN_Xor(&back, &back, &r);
  EXPECT_TRUE(BN_EqualMagnitude(&back, &p));
  BigNum red;
  GF2M_Reduce(&red, &p, &f);
  EXPECT_TRUE(BN_EqualMagnitude(&red, &r));
}

TEST(Gf2m, FieldLawsOfK163) {
  BigNum f = k163(), zero, one, r;
  set(&zero, {0});
  set(&one, {1});
  // Zero has no inverse, yet the call returns 1; the zero result is what shows it.
  EXPECT_EQ(GF2M_Inverse(&r, &zero, &f), 1);
  EXPECT_TRUE(BN_IsZero(&r));
  GF2M_Inverse(&r, &one, &f);
  EXPECT_TRUE(BN_IsOne(&r));
  std::mt19937 rng0(163);
  auto rng = [&] { return static_cast<uint32_t>(rng0()); };
  for (int i = 0; i < 200; ++i) {
    BigNum a, b;
    set(&a, {rng(), rng(), rng(), rng(), rng(), rng() & 7});
    set(&b, {rng(), rng(), rng(), rng(), rng(), rng() & 7});
    BigNum p, s1, s2, copy;
    GF2M_Mul(&p, &a, &b, &f);
    BigNum slow = slowMul(a, b, f);
    ASSERT_TRUE(BN_EqualMagnitude(&p, &slow));
    GF2M_Mul(&s1, &a, &a, &f);  // same object: the square
    // A copy has another address, so this product cannot be recognised as a square by comparing
    // pointers.
    BN_Copy(&copy, &a);
    GF2M_Mul(&s2, &a, &copy, &f);
    ASSERT_TRUE(BN_EqualMagnitude(&s1, &s2));
    GF2M_Sqr(&s2, &a, &f);
    ASSERT_TRUE(BN_EqualMagnitude(&s1, &s2));
    if (BN_IsZero(&a)) continue;
    GF2M_Inverse(&r, &a, &f);
    GF2M_Mul(&r, &r, &a, &f);
    ASSERT_TRUE(BN_IsOne(&r));
  }
  // a polynomial sharing a factor with a reducible modulus has no inverse
  BigNum g, a;
  set(&g, {0x5});  // x^2 + 1 = (x + 1)^2
  set(&a, {0x3});  // x + 1
  GF2M_Inverse(&r, &a, &g);
  EXPECT_TRUE(BN_IsZero(&r));
}

}  // namespace
