// P-224's own reduction against the general Montgomery words over random
// values and the values where carries and borrows run through every word.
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

}  // namespace
