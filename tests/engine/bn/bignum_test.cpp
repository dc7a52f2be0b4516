// The record's own conventions: conversions, counts, signs of results and
// the capacity checks at the edges of the record.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "bn_support.h"
#include "common/testutil.h"
#include "engine/bn/modarith.h"

using namespace bntest;

TEST(BigNum, OctetConversions) {
  BigNum a;
  uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  const uint8_t zeros[4] = {0, 0, 0, 0};
  ASSERT_EQ(BN_FromBytes(&a, zeros, 4), 1);
  // Zero is stored with no limbs, however many zero octets came in.
  EXPECT_EQ(a.used, 0);
  EXPECT_EQ(BN_ToBytes(out, &a), 0);
  EXPECT_EQ(BN_BitLength(&a), 0);

  a = fromText("102");
  EXPECT_EQ(BN_ToBytesFixed(out, &a, 3), 3);
  EXPECT_EQ(zdtest::toHex(out, 3), "000102");
  a = fromText("1000000");
  uint8_t keep[3] = {7, 7, 7};
  // 0x1000000 needs four octets: a buffer too small is refused and left as it was.
  EXPECT_EQ(BN_ToBytesFixed(keep, &a, 3), 0);
  EXPECT_EQ(zdtest::toHex(keep, 3), "070707");

  // Outside data larger than the record is refused, leading zeros are not counted.
  std::vector<uint8_t> big(BN_MAX_BYTES + 1, 0xff);
  EXPECT_EQ(BN_FromBytes(&a, big.data(), static_cast<int>(big.size())), 0);
  EXPECT_TRUE(BN_IsZero(&a));
  // With its first octet zero, the same buffer has exactly BN_MAX_BYTES octets that count, and
  // fits.
  big[0] = 0;
  EXPECT_EQ(BN_FromBytes(&a, big.data(), static_cast<int>(big.size())), 1);
  EXPECT_EQ(BN_BitLength(&a), BN_MAX_BYTES * 8);
}

TEST(BigNum, CountsAndBits) {
  BigNum two = fromText("100000000"), one = fromText("5");
  EXPECT_EQ(BN_CompareMagnitude(&two, &one), 1);
  EXPECT_EQ(BN_CompareMagnitude(&one, &two), -1);
  BigNum zero0, zero1;
  BN_Zero(&zero0);
  BN_SetWord(&zero1, 0);
  // A zero with one zero limb is not normalised; the comparisons have to treat it as equal to the
  // zero with none.
  zero1.used = 1;
  EXPECT_EQ(BN_Equal(&zero0, &zero1), 1);
  EXPECT_EQ(BN_Compare(&zero0, &zero1), 0);

  BigNum r, a = fromText("123456789abcdef01");
  BN_ShiftRight(&r, &a, 64 + 32);
  EXPECT_EQ(toText(r), "0");
  BigNum w1;
  BN_SetWord(&w1, 1);
  BN_ShiftLeft(&r, &w1, 32);
  EXPECT_EQ(r.used, 2);
  EXPECT_EQ(r.limb[0], 0u);
  BN_SetWord(&w1, 0xffffffffu);
  // The carry out of a full limb adds a second one, and the subtraction below takes it away again,
  // in place.
  BN_AddWord(&r, &w1, 1);
  EXPECT_EQ(toText(r), "100000000");
  BN_SubWord(&r, &r, 1);
  EXPECT_EQ(r.used, 1);
  EXPECT_EQ(toText(r), "ffffffff");

  BigNum two64 = fromText("fedcba9876543210");
  // The result says whether bits were cut off: 64 bits fit the mask, while the 65th bit of three
  // does not.
  EXPECT_EQ(BN_MaskBits(&two64, 64), 0);
  EXPECT_EQ(toText(two64), "fedcba9876543210");
  BigNum three = fromText("1fedcba9876543210");
  EXPECT_EQ(BN_MaskBits(&three, 64), 1);
  EXPECT_EQ(toText(three), "fedcba9876543210");
  EXPECT_EQ(BN_TestBit(&three, -1), 0);
  EXPECT_EQ(BN_TestBit(&three, 4), 1);
  EXPECT_EQ(BN_TestBit(&three, 64), 0);
  EXPECT_EQ(BN_ModWord(&three, 65521), static_cast<uint32_t>(0xfedcba9876543210ull % 65521));
}

TEST(BigNum, DivisionSignsAndZeroDivisor) {
  // Division truncates towards zero and the remainder takes the dividend's sign: -7 = -3 x 2 - 1.
  // The texts are hex, so a is ten.
  struct { const char *a, *d, *q, *r; } cases[] = {
      {"7", "-2", "-3", "1"}, {"-7", "2", "-3", "-1"}, {"-6", "3", "-2", "0"}, {"3", "a", "0", "3"},
      {"-3", "a", "0", "-3"},
  };
  for (const auto& c : cases) {
    BigNum q, r, a = fromText(c.a), d = fromText(c.d);
    ASSERT_EQ(BN_Div(&q, &r, &a, &d), 1);
    EXPECT_EQ(toText(q), c.q) << c.a << "/" << c.d;
    EXPECT_EQ(toText(r), c.r) << c.a << "/" << c.d;
    // The field itself is checked, so that a zero remainder, as of -6 / 3, carries no sign.
    EXPECT_EQ(r.sign, std::string(c.r)[0] == '-' ? 1u : 0u);
  }
  BigNum q = fromText("9"), r = fromText("9"), a = fromText("5"), z;
  BN_Zero(&z);
  EXPECT_EQ(BN_Div(&q, &r, &a, &z), 0);
  EXPECT_EQ(toText(q), "9");
  EXPECT_EQ(toText(r), "9");
}

TEST(BigNum, CapacityIsReportedNotOverrun) {
  BigNum a, b, r;
  // Two such operands give a product of BN_MAX_BYTES + 8 octets, and the shift below gives
  // BN_MAX_BYTES + 4, both more than the record holds.
  std::vector<uint8_t> ff(BN_MAX_BYTES / 2 + 4, 0xff);
  BN_FromBytes(&a, ff.data(), static_cast<int>(ff.size()));
  BN_Copy(&b, &a);
  EXPECT_EQ(BN_Mul(&r, &a, &b), 0);
  EXPECT_EQ(BN_Square(&r, &a), 0);
  EXPECT_EQ(BN_ShiftLeft(&r, &a, BN_MAX_BYTES * 4), 0);
  std::vector<uint8_t> full(BN_MAX_BYTES, 0xff);
  BN_FromBytes(&a, full.data(), static_cast<int>(full.size()));
  BN_SetWord(&b, 3);
  EXPECT_EQ(BN_Div(&r, nullptr, &a, &b), 0);
  // A modulus beyond the modular layer's limit is refused.
  std::vector<uint8_t> m(BN_MAX_MODULUS_LIMBS * 4 + 1, 0xff);
  // One octet longer than the limit; base and exponent are just 2, so the modulus alone can cause
  // the refusal.
  BN_FromBytes(&b, m.data(), static_cast<int>(m.size()));
  BN_SetWord(&a, 2);
  EXPECT_EQ(BN_ModExp(&r, &a, &a, &b), 0);
  EXPECT_EQ(BN_Mod(&r, &a, &b), 0);
}

// BN_Mod gives the least non-negative residue, unlike the signed remainder of BN_Div: -7 mod 5 is
// 3 here, where BN_Div leaves -2. Numbers in the labels are decimal, operands and answers hex.
TEST(ModArith, KnownAnswers) {
  struct { const char* what; std::function<std::string()> got; const char* want; } cases[] = {
      {"3^5 mod 7", [] { BigNum r, a = fromText("3"), e = fromText("5"), m = fromText("7");
                         // 243 = 34 x 7 + 5.
                         BN_ModExp(&r, &a, &e, &m); return toText(r); }, "5"},
      {"2^(m-1) mod m, m = 2^32-5", [] { BigNum r, a = fromText("2"), e = fromText("fffffffa"), m = fromText("fffffffb");
                                           // 2^32 - 5 is prime, so Fermat's theorem gives 1.
                                           BN_ModExp(&r, &a, &e, &m); return toText(r); }, "1"},
      {"x^0 mod 1", [] { BigNum r, a = fromText("5"), e = fromText("0"), m = fromText("1");
                         // Any number is 0 modulo 1, even the empty product.
                         BN_ModExp(&r, &a, &e, &m); return toText(r); }, "0"},
      {"x^0 mod 9", [] { BigNum r, a = fromText("5"), e = fromText("0"), m = fromText("9");
                         BN_ModExp(&r, &a, &e, &m); return toText(r); }, "1"},
      {"-7 mod 5", [] { BigNum r, a = fromText("-7"), m = fromText("5"); BN_Mod(&r, &a, &m); return toText(r); }, "3"},
      {"-10 mod 5", [] { BigNum r, a = fromText("-a"), m = fromText("5"); BN_Mod(&r, &a, &m); return toText(r); }, "0"},
      {"2 - 5 mod 7", [] { BigNum r, a = fromText("2"), b = fromText("5"), m = fromText("7");
                           BN_ModSub(&r, &a, &b, &m); return toText(r); }, "4"},
      {"1/3 mod 7", [] { BigNum r, a = fromText("3"), m = fromText("7");
                         int res = BN_ModInverse(&r, &a, &m); return std::to_string(res) + " " + toText(r); }, "1 5"},
      {"1/2 mod 4", [] { BigNum r, a = fromText("2"), m = fromText("4");
                         // 2 and 4 share a factor, so there is no inverse: the call returns -1 and
                         // r is zero.
                         int res = BN_ModInverse(&r, &a, &m); return std::to_string(res) + " " + toText(r); }, "-1 0"},
      {"1/-3 mod 7", [] { BigNum r = fromText("63"), a = fromText("-3"), m = fromText("7");
                          // A negative operand gives the same -1, but here r keeps its former
                          // value.
                          int res = BN_ModInverse(&r, &a, &m); return std::to_string(res) + " " + toText(r); }, "-1 63"},
      {"gcd 12 18", [] { BigNum r, a = fromText("c"), b = fromText("12"); BN_Gcd(&r, &a, &b); return toText(r); }, "6"},
      {"gcd 0 7", [] { BigNum r, a = fromText("0"), b = fromText("7"); BN_Gcd(&r, &a, &b); return toText(r); }, "7"},
      {"lcm 4 6", [] { BigNum r, a = fromText("4"), b = fromText("6"); BN_Lcm(&r, &a, &b); return toText(r); }, "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got(), c.want) << c.what;
  const int bits[] = {17, 18, 127, 128, 255, 256}, widths[] = {1, 3, 3, 4, 4, 5};
  // Each pair of neighbouring lengths tests one boundary of the window width from both sides.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(BN_WindowBits(bits[i]), widths[i]) << bits[i];
}

TEST(ModArith, P224ReductionMatchesDivision) {
  // p = 2^224 - 2^96 + 1, the prime of the curve P-224.
  BigNum p = fromText("ffffffffffffffffffffffffffffffff000000000000000000000001");
  std::mt19937_64 rng(224);
  for (int i = 0; i < 200; ++i) {
    // The first round has an operand of at most one bit, the second multiplies by 1.
    BigNum a = fromText(randomText(rng, i == 0 ? 1 : 1 + static_cast<int>(rng() % 224)));
    BigNum b = fromText(i == 1 ? "1" : randomText(rng, 1 + static_cast<int>(rng() % 224)));
    BigNum fast, slow;
    // 224 random bits can exceed p, and both products are to start from reduced operands.
    BN_Mod(&a, &a, &p);
    BN_Mod(&b, &b, &p);
    ASSERT_EQ(BN_ModMulP224(&fast, &a, &b, &p), 1);
    BN_ModMul(&slow, &a, &b, &p);
    ASSERT_EQ(toText(fast), toText(slow)) << toText(a) << " " << toText(b);
  }
}

TEST(ModArith, MontgomeryReduceClearsEveryLowLimb) {
  // A modulus whose low limbs are zero but one, and inputs whose limb
  // nl - 1 is zero: the reduction must still divide by R exactly.
  BigNum n = fromText("f0000000000000000000000000000001"), a = fromText("1234000000000000000000005678");
  // From the low end, the limbs of n are 1, 0, 0 and f0000000. It is odd, as Montgomery reduction
  // requires.
  MontContext ctx;
  ASSERT_EQ(BN_MontInit(&ctx, &n), 1);
  BigNum red, back;
  BN_MontReduce(&red, &a, &ctx);
  // The multiplication divides by R once more: a/R x R^2 / R = a.
  BN_MontMul(&back, &red, &ctx.rSquared, &ctx);  // red x R mod N = a mod N
  BigNum am;
  BN_Mod(&am, &a, &n);
  EXPECT_EQ(toText(back), toText(am));
}
