// The six parameter sets against openssl, base-point multiplication and point
// encoding against openssl's key pairs, the comb tables and P-224's windows
// against the general multiplication, and refused encodings.
#include <gtest/gtest.h>

#include <random>

#include "engine/ec/ec_testutil.h"
#include "engine/ec/fp64.h"

using namespace ectest;
using zdtest::Bytes;

namespace {

class Curve : public ::testing::TestWithParam<NamedCurve> {
 protected:
  void SetUp() override { GetParam().setup(&c_); }
  EcCurve c_;
};

std::string curveName(const ::testing::TestParamInfo<NamedCurve>& i) { return i.param.name; }

TEST_P(Curve, ConstantsEqualOpenssl) {
  std::string t = zdtest::openssl("ecparam -name " + std::string(GetParam().name) + " -param_enc explicit -text -noout");
  BigNum v;
  bnFrom(&v, textBlock(t, GetParam().binary ? "Polynomial:" : "Prime:"));
  EXPECT_TRUE(BN_EqualMagnitude(&v, &c_.modulus));
  bnFrom(&v, textBlock(t, "A:"));
  EXPECT_TRUE(BN_EqualMagnitude(&v, &c_.a)) << bnHexOf(&c_.a);
  bnFrom(&v, textBlock(t, "B:"));
  EXPECT_TRUE(BN_EqualMagnitude(&v, &c_.b));
  bnFrom(&v, textBlock(t, "Order:"));
  EXPECT_TRUE(BN_EqualMagnitude(&v, &c_.order));
  Bytes g = textBlock(t, "Generator (uncompressed):");
  EcPoint G;
  EC_BasePoint(&c_, &G);
  BigNum enc;
  c_.encodePoint(&c_, &enc, &G);
  EXPECT_EQ(zdtest::toHex(bnBytes(&enc)), zdtest::toHex(g));
  EXPECT_EQ(static_cast<int>(g.size()), 2 * EC_CoordLen(&c_) + 1);
  Bytes h = textBlock(t, "Cofactor:");
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(c_.cofactor, h[0]);
  if (GetParam().binary) {  // sqrtB squared is b
    BigNum s;
    GF2M_Sqr(&s, &c_.sqrtB, &c_.modulus);
    EXPECT_TRUE(BN_EqualMagnitude(&s, &c_.b));
  }
}

TEST_P(Curve, OpensslKeyPairs) {
  const std::string dir = zdtest::scratchDir();
  const std::string key = dir + "/" + GetParam().name + ".pem";
  for (int round = 0; round < 2; ++round) {
    zdtest::openssl("ecparam -name " + std::string(GetParam().name) + " -genkey -noout -out " + key);
    std::string t = zdtest::openssl("ec -in " + key + " -text -noout");
    std::string tc = zdtest::openssl("ec -in " + key + " -text -noout -conv_form compressed");
    zdtest::openssl("ec -in " + key + " -pubout -outform DER -out " + key + ".der");
    Bytes der = zdtest::readFile(key + ".der");
    const size_t L = static_cast<size_t>(EC_CoordLen(&c_));
    Bytes pub(der.end() - static_cast<long>(2 * L + 1), der.end());
    Bytes pubc = textBlock(tc, "pub:");
    ASSERT_EQ(pubc.size(), L + 1);

    BigNum d;
    bnFrom(&d, textBlock(t, "priv:"));
    EcPoint G, q1, q2;
    EC_BasePoint(&c_, &G);
    c_.baseMul(&c_, &q1, &d, &G);
    c_.pointMul(&c_, &q2, &d, &G);
    EXPECT_TRUE(EC_PointEqual(&q1, &q2));
    BigNum enc;
    c_.encodePoint(&c_, &enc, &q1);
    EXPECT_EQ(zdtest::toHex(bnBytes(&enc)), zdtest::toHex(pub));

    // Both forms decode to the point; the compressed one with the other
    // prefix decodes to its negative.
    EcPoint back;
    BigNum in;
    bnFrom(&in, pubc);
    ASSERT_EQ(c_.decodePoint(&c_, &back, &in), 1);
    EXPECT_TRUE(EC_PointEqual(&back, &q1));
    bnFrom(&in, pub);
    ASSERT_EQ(c_.decodePoint(&c_, &back, &in), 1);
    EXPECT_TRUE(EC_PointEqual(&back, &q1));
    pubc[0] ^= 1;
    bnFrom(&in, pubc);
    ASSERT_EQ(c_.decodePoint(&c_, &back, &in), 1);
    EcPoint sum;
    c_.pointAdd(&c_, &sum, &back, &q1);
    EXPECT_TRUE(EC_IsInfinity(&sum));
    // and our compressed form is openssl's
    g_ecWriteCompressed = true;
    c_.encodePoint(&c_, &enc, &q1);
    g_ecWriteCompressed = false;
    pubc[0] ^= 1;
    EXPECT_EQ(zdtest::toHex(bnBytes(&enc)), zdtest::toHex(pubc));
  }
}

TEST_P(Curve, MultiplicationEdges) {
  EcPoint G, r, s;
  EC_BasePoint(&c_, &G);
  BigNum k;
  for (auto mul : {c_.baseMul, c_.pointMul}) {
    BN_SetWord(&k, 0);
    mul(&c_, &r, &k, &G);
    EXPECT_TRUE(EC_IsInfinity(&r));
    BN_SetWord(&k, 1);
    mul(&c_, &r, &k, &G);
    EXPECT_TRUE(EC_PointEqual(&r, &G));
    BN_SubWord(&k, &c_.order, 1);  // (n - 1) G = -G
    mul(&c_, &r, &k, &G);
    c_.pointAdd(&c_, &s, &r, &G);
    EXPECT_TRUE(EC_IsInfinity(&s));
    EXPECT_TRUE(BN_EqualMagnitude(&r.x, &G.x));
    mul(&c_, &r, &c_.order, &G);
    EXPECT_TRUE(EC_IsInfinity(&r));
  }
  // P + P = 2 P, P + O = P, and R may be an input
  BN_SetWord(&k, 2);
  c_.pointMul(&c_, &r, &k, &G);
  c_.pointAdd(&c_, &s, &G, &G);
  EXPECT_TRUE(EC_PointEqual(&r, &s));
  EcPoint inf;
  EC_SetInfinity(&inf);
  c_.pointAdd(&c_, &s, &inf, &G);
  EXPECT_TRUE(EC_PointEqual(&s, &G));
  BN_CopyPair(&s, &G);
  c_.pointAdd(&c_, &s, &s, &s);
  EXPECT_TRUE(EC_PointEqual(&r, &s));

  // random scalars: baseMul, pointMul and a sum of two multiples agree
  std::mt19937 rng(GetParam().id);
  for (int i = 0; i < 4; ++i) {
    Bytes kb(static_cast<size_t>((BN_BitLength(&c_.order) + 7) / 8));
    for (auto& b : kb) b = static_cast<uint8_t>(rng());
    bnFrom(&k, kb);
    BN_Mod(&k, &k, &c_.order);
    c_.baseMul(&c_, &r, &k, &G);
    c_.pointMul(&c_, &s, &k, &G);
    ASSERT_TRUE(EC_PointEqual(&r, &s));
    EcPoint t;
    BN_CopyPair(&t, &G);
    EXPECT_EQ(GetParam().binary ? EC2M_OnCurve(&c_, &r) : ECP_OnCurve(&c_, &r), 1);
    // (k + 1) G = k G + G
    BigNum k1;
    BN_AddWord(&k1, &k, 1);
    c_.pointMul(&c_, &t, &k1, &G);
    c_.pointAdd(&c_, &s, &r, &G);
    ASSERT_TRUE(EC_PointEqual(&t, &s));
  }
}

// u1 G + u2 Q in one go equals the two multiples added, including the sums
// that are a doubling (Q = G, u1 = u2) or the point at infinity (u2 = n - u1).
TEST_P(Curve, TwoMulEqualsTheSumOfTwoMultiples) {
  EcPoint G, Q, want, got, a, b;
  EC_BasePoint(&c_, &G);
  std::mt19937 rng(GetParam().id + 1);
  auto scalar = [&](BigNum* k) {
    Bytes kb(static_cast<size_t>((BN_BitLength(&c_.order) + 7) / 8));
    for (auto& x : kb) x = static_cast<uint8_t>(rng());
    bnFrom(k, kb);
    BN_Mod(k, k, &c_.order);
  };
  BigNum d, u1, u2;
  scalar(&d);
  c_.pointMul(&c_, &Q, &d, &G);
  auto check = [&](const EcPoint* q) {
    c_.baseMul(&c_, &a, &u1, &G);
    c_.pointMul(&c_, &b, &u2, q);
    c_.pointAdd(&c_, &want, &a, &b);
    EC_TwoMul(&c_, &got, &u1, &u2, q);
    EXPECT_TRUE(EC_PointEqual(&got, &want)) << bnHexOf(&u1) << " " << bnHexOf(&u2);
  };
  for (int i = 0; i < 3; ++i) {
    scalar(&u1);
    scalar(&u2);
    check(&Q);
  }
  BN_SetWord(&u1, 0);
  check(&Q);
  scalar(&u1);
  BN_Copy(&u2, &u1);
  check(&G);  // 2 u1 G
  BN_Sub(&u2, &c_.order, &u1);
  if (!GetParam().binary) {  // the binary affine addition takes no P + (-P)
    check(&G);
    EXPECT_TRUE(EC_IsInfinity(&got));
  }
}

TEST_P(Curve, RefusedEncodings) {
  EcPoint G, p;
  EC_BasePoint(&c_, &G);
  BigNum enc, in;
  c_.encodePoint(&c_, &enc, &G);
  Bytes good = bnBytes(&enc);
  const size_t L = static_cast<size_t>(EC_CoordLen(&c_));
  auto dec = [&](const Bytes& b) {
    bnFrom(&in, b);
    return c_.decodePoint(&c_, &p, &in);
  };
  EXPECT_EQ(dec(good), 1);
  Bytes b = good;
  b.back() ^= 1;  // off the curve
  EXPECT_EQ(dec(b), 0);
  EXPECT_EQ(dec(Bytes(good.begin(), good.end() - 1)), 0);
  b = good;
  b.push_back(0);
  EXPECT_EQ(dec(b), 0);
  b = good;
  b[0] = 0x05;
  EXPECT_EQ(dec(b), 0);
  EXPECT_EQ(dec(Bytes{0}), 0);
  EXPECT_EQ(dec(Bytes{0x02}), 0);
  b = Bytes(1 + 2 * L, 0);  // the point at infinity
  b[0] = 0x04;
  EXPECT_EQ(dec(b), 0);
  // a coordinate outside the field: x + modulus (prime), or a bit at m (binary)
  Bytes mod = bnBytes(&c_.modulus);
  if (mod.size() == L) {
    b = good;
    BigNum x;
    BN_Add(&x, &G.x, &c_.modulus);
    if ((BN_BitLength(&x) + 7) / 8 <= static_cast<int>(L)) {
      BN_ToBytesFixed(b.data() + 1, &x, static_cast<int>(L));
      EXPECT_EQ(dec(b), 0);
    }
  }
  // an abscissa of no point: some x near G.x has none (half of all do)
  Bytes cx(1 + L);
  cx[0] = 0x02;
  BigNum x;
  BN_Copy(&x, &G.x);
  int refused = 0;
  for (int i = 0; i < 16 && !refused; ++i) {
    BN_AddWord(&x, &x, 1);
    BN_ToBytesFixed(cx.data() + 1, &x, static_cast<int>(L));
    if (dec(cx) == 0) {
      ++refused;
    } else {
      EXPECT_EQ(GetParam().binary ? EC2M_OnCurve(&c_, &p) : ECP_OnCurve(&c_, &p), 1);
    }
  }
  EXPECT_EQ(refused, 1);
}

INSTANTIATE_TEST_SUITE_P(Named, Curve, ::testing::ValuesIn(curves()), curveName);

TEST(Secp160r1, BaseMulCoversBit160) {
  EcCurve c;
  EC_SetCurveSecp160r1(&c);
  EcPoint G, a, b;
  EC_BasePoint(&c, &G);
  BigNum k;
  // n - 2, n - 1 and 2^160 + 12345 all have bit 160 set
  for (int delta : {2, 1}) {
    BN_SubWord(&k, &c.order, static_cast<uint32_t>(delta));
    c.baseMul(&c, &a, &k, &G);
    ECP_PointMul(&c, &b, &k, &G);
    EXPECT_TRUE(EC_PointEqual(&a, &b));
  }
  bnHex(&k, "01000000000000000000000000000000000000303a");
  c.baseMul(&c, &a, &k, &G);
  ECP_PointMul(&c, &b, &k, &G);
  EXPECT_TRUE(EC_PointEqual(&a, &b));
}

}  // namespace

TEST(Comb, P224WindowsFollowTheRule) {
  EcCurve c;
  EC_SetCurveP224(&c);
  Fp64 f;
  ASSERT_TRUE(Fp64_Init(&f, &c.modulus));
  EcPoint G, e, want;
  EC_BasePoint(&c, &G);
  for (int i = 0; i < 45; ++i) {
    for (int j = 0; j < 16; ++j) {
      const uint64_t* w = kP224Windows + 8 * (16 * i + j);
      uint64_t x[Fp64::kMax] = {w[0], w[1], w[2], w[3]}, y[Fp64::kMax] = {w[4], w[5], w[6], w[7]};
      Fp64_To(&f, &e.x, x);
      Fp64_To(&f, &e.y, y);
      BigNum k, t;
      BN_SetWord(&t, static_cast<uint32_t>(2 * j + 1));
      BN_ShiftLeft(&k, &t, 5 * i);
      ECP_PointMul(&c, &want, &k, &G);
      ASSERT_TRUE(EC_PointEqual(&e, &want)) << "window " << i << ", entry " << j;
    }
  }
}
