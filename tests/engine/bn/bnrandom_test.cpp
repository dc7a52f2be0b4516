// Random big numbers keep their shapes and ranges.
#include <gtest/gtest.h>

#include <set>

#include "bn_support.h"
#include "engine/bn/bnrandom.h"

using namespace bntest;

TEST(RandomNumbers, ShapesAndRanges) {
  struct { int bits, top, bottom; } shapes[] = {{160, 1, 1}, {9, 0, 0}, {8, 1, 0}, {1, 0, 0}, {1, 1, 0}, {4097, 1, 1}};
  for (const auto& s : shapes) {
    for (int k = 0; k < 20; ++k) {
      BigNum r;
      ASSERT_EQ(RandBigNum(&r, s.bits, s.top, s.bottom), 1);
      EXPECT_EQ(BN_BitLength(&r), s.bits);
      // A one-bit number has nothing below its top bit: bits - 2 would be -1, so {1, 1, 0} has
      // only its length checked.
      if (s.top && s.bits > 1) {
        EXPECT_EQ(BN_TestBit(&r, s.bits - 2), 1) << s.bits;
      }
      if (s.bottom) {
        EXPECT_TRUE(BN_IsOdd(&r));
      }
    }
  }
  BigNum r;
  EXPECT_EQ(RandBigNum(&r, 0, 0, 0), 0);

  // Results lie from 1 to q - 1, so q = 2 leaves 1 as the sole possible value.
  BigNum res[60], q = fromText("2");
  ASSERT_EQ(RandBelowN(res, 5, &q), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(toText(res[i]), "1");
  q = fromText("7");
  ASSERT_EQ(RandBelowN(res, 60, &q), 1);
  std::set<std::string> seen;
  for (auto& x : res) seen.insert(toText(x));
  // With uniform draws a given value is missing from all sixty with chance (5/6)^60, about 2 in
  // 100,000, so a full set is expected.
  EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
  q = fromText("fffffffffffffffffffffffffffffffeffffffffffffffff");  // a 192-bit order
  ASSERT_EQ(RandBelowN(res, 10, &q), 1);
  BigNum one = fromText("1");
  for (int i = 0; i < 10; ++i) {
    EXPECT_GE(BN_Compare(&res[i], &one), 0);
    EXPECT_LT(BN_Compare(&res[i], &q), 0);
  }
  // No nonzero value lies below 1, so the call has to report failure.
  q = fromText("1");
  EXPECT_EQ(RandBelowN(res, 1, &q), 0);
}
