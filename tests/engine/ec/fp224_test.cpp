// The word arithmetic of the prime curves: P-224's own reduction against the
// general Montgomery words over random values and the values where carries
// and borrows run through every word, and the general words' inversion
// against the big-number one.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "engine/ec/ec_testutil.h"
#include "engine/ec/fp224.h"
#include "engine/ec/fp64.h"

namespace {

TEST(Fp224, AgreesWithGeneralMontgomery) {
  BigNum p;
  ectest::bnHex(&p, "ffffffffffffffffffffffffffffffff000000000000000000000001");
  Fp64 f;
  ASSERT_TRUE(Fp64_Init(&f, &p));
  ASSERT_EQ(f.n, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.p[i], fp224::kP[i]);
    EXPECT_EQ(f.one[i], fp224::kOne[i]);
    EXPECT_EQ(f.r2[i], fp224::kR2[i]);
  }
  // edge values: 0, 1, 2, p - 1, p - 2, 2^224 - p's words, single words set
  std::vector<std::array<uint64_t, 4>> vals = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 0xFFFFFFFF00000000ull, ~0ull, 0xFFFFFFFFull},
                                               {~0ull, 0xFFFFFFFEFFFFFFFFull, ~0ull, 0xFFFFFFFFull}, {~0ull, ~0ull, ~0ull, 0},
                                               {0, 0, 0, 0x80000000ull}, {~0ull, 0, 0, 0}, {0, ~0ull, 0, 0}, {0, 0, ~0ull, 0}};
  std::mt19937_64 rng(224);
  for (int i = 0; i < 2000; ++i) {
    std::array<uint64_t, 4> v = {rng(), rng(), rng(), rng() & 0xFFFFFFFFull};
    if (v[3] == 0xFFFFFFFFull && v[2] == ~0ull && v[1] >= 0xFFFFFFFF00000000ull) v[3] = 0;  // keep below p
    vals.push_back(v);
  }
  uint64_t g[5], h[5];
  for (size_t i = 0; i < vals.size(); ++i) {
    const uint64_t* a = vals[i].data();
    const uint64_t* b = vals[(i * 7 + 3) % vals.size()].data();
    uint64_t a5[5] = {a[0], a[1], a[2], a[3], 0}, b5[5] = {b[0], b[1], b[2], b[3], 0};
    Fp64_Mul(&f, g, a5, b5);
    fp224::mul(h, a, b);
    ASSERT_EQ(0, std::memcmp(g, h, 32)) << "mul " << i;
    Fp64_Mul(&f, g, a5, a5);
    fp224::sqr(h, a);
    ASSERT_EQ(0, std::memcmp(g, h, 32)) << "sqr " << i;
    Fp64_Add(&f, g, a5, b5);
    fp224::add(h, a, b);
    ASSERT_EQ(0, std::memcmp(g, h, 32)) << "add " << i;
    Fp64_Sub(&f, g, a5, b5);
    fp224::sub(h, a, b);
    ASSERT_EQ(0, std::memcmp(g, h, 32)) << "sub " << i;
    if (i < 20) {
      Fp64_Inv(&f, g, a5);
      fp224::inv(h, a);
      ASSERT_EQ(0, std::memcmp(g, h, 32)) << "inv " << i;
    }
  }
}

// The word inversion (its own Montgomery squaring inside) against the
// big-number one, over primes of one to four words: the curve primes and
// orders among them.
TEST(Fp64, InverseAgreesWithBigNumber) {
  const char* primes[] = {"1fffffffffffffff" /* 2^61 - 1 */,
                          "7fffffffffffffffffffffffffffffff" /* 2^127 - 1 */,
                          "ffffffffffffffffffffffffffffffff7fffffff" /* secp160r1 p */,
                          "0100000000000000000001f4c8f927aed3ca752257" /* secp160r1 n */,
                          "04000000000000000000020108a2e0cc0d99f8a5ef" /* K-163 n */,
                          "ffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d" /* P-224 n */,
                          "8000000000000000000000000000069d5bb915bcd46efb1ad5f173abdf" /* K-233 n */,
                          "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed" /* 2^255 - 19 */};
  std::mt19937_64 rng(64);
  for (size_t i = 0; i < sizeof primes / sizeof primes[0]; ++i) {
    BigNum m, a, want, got, t;
    ectest::bnHex(&m, primes[i]);
    for (int round = 0; round < 8; ++round) {
      zdtest::Bytes b(40);
      for (auto& x : b) x = static_cast<uint8_t>(rng());
      if (round == 0) b.assign(1, 1);
      ectest::bnFrom(&t, b);
      BN_Mod(&a, &t, &m);
      if (BN_IsZero(&a)) continue;
      ASSERT_EQ(EC_ModInversePrime(&got, &a, &m), 1);
      BN_ModInverse(&want, &a, &m);
      EXPECT_TRUE(BN_EqualMagnitude(&got, &want)) << primes[i] << " round " << round;
    }
  }
}

}  // namespace
