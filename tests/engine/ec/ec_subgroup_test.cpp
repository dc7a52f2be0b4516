// Decoded points of the binary curves with a cofactor must lie in the group
// of G: the trace test (and, for cofactor 4, the trace of a half) decides
// what n P = O decides, for the points of every coset.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/ec/ec_testutil.h"

using namespace ectest;

namespace {

bool orderDividesN(const EcCurve& c, const EcPoint& p) {
  EcPoint r;
  EC2M_PointMul(&c, &r, &c.order, &p);
  return EC_IsInfinity(&r);
}

// Both encodings of p through the curve's decoder.
bool decodes(const EcCurve& c, const EcPoint& p, bool compressed) {
  const bool saved = g_ecWriteCompressed;
  g_ecWriteCompressed = compressed;
  BigNum enc;
  c.encodePoint(&c, &enc, &p);
  g_ecWriteCompressed = saved;
  EcPoint back;
  return c.decodePoint(&c, &back, &enc) && (!compressed || EC_PointEqual(&back, &p));
}

class Subgroup : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(Subgroup, TraceTestAgreesWithTheOrder) {
  if (!GetParam().binary) GTEST_SKIP() << "prime curves here have cofactor 1";
  EcCurve c;
  GetParam().setup(&c);
  ASSERT_GT(c.cofactor, 1);
  std::mt19937_64 rng(233);
  int inside = 0, outside = 0;
  // Points of every coset: x drawn at random, y solved (either root).
  for (int i = 0; i < 64; ++i) {
    BigNum x;
    BN_Zero(&x);
    for (int j = 0; j < (c.fieldBits + 31) / 32; ++j) {
      BN_ShiftLeft(&x, &x, 32);
      BN_AddWord(&x, &x, static_cast<uint32_t>(rng()));
    }
    BN_MaskBits(&x, c.fieldBits);
    if (x.used == 0) x.used = 1, x.limb[0] = 0;
    EcPoint p;
    BN_Copy(&p.x, &x);
    if (!c.solveY(&c, &p.y, &p.x) || BN_IsZero(&p.x)) continue;
    const bool want = orderDividesN(c, p);
    (want ? inside : outside)++;
    EXPECT_EQ(decodes(c, p, false), want) << bnHexOf(&p.x);
    EXPECT_EQ(decodes(c, p, true), want) << bnHexOf(&p.x);
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
  // G's multiples, and the same moved by the points of order 2 and 4.
  EcPoint g, p, t2, t4, q;
  EC_BasePoint(&c, &g);
  BigNum k;
  BN_SetWord(&k, 12345);
  c.pointMul(&c, &p, &k, &g);
  EXPECT_TRUE(decodes(c, p, false));
  EC_SetInfinity(&t2);
  BN_Copy(&t2.y, &c.sqrtB);
  c.pointAdd(&c, &q, &p, &t2);
  EXPECT_FALSE(decodes(c, q, false));
  EXPECT_FALSE(decodes(c, t2, false));
  if (c.cofactor == 4) {
    // A half of (0, sqrt b): x^2 = sqrt b, y = x (l + x) with l^2 + l = a.
    BN_SetWord(&t4.x, 1);
    ASSERT_TRUE(BN_IsOne(&c.b)) << "this point of order 4 is for b = 1";
    BN_SetWord(&t4.y, 1);
    EcPoint twice;
    c.pointAdd(&c, &twice, &t4, &t4);
    ASSERT_TRUE(EC_PointEqual(&twice, &t2));
    c.pointAdd(&c, &q, &p, &t4);
    EXPECT_FALSE(decodes(c, q, false));
    EXPECT_FALSE(decodes(c, t4, false));
  }
}

INSTANTIATE_TEST_SUITE_P(Named, Subgroup, ::testing::ValuesIn(curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& i) { return std::string(i.param.name); });

}  // namespace
