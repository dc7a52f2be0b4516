// Miller-Rabin judged by `openssl prime`, the classic liars rejected, and
// generated primes of RSA sizes accepted by openssl.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "bn_support.h"
#include "common/testutil.h"
#include "engine/bn/modarith.h"
#include "engine/bn/prime.h"

using namespace bntest;

namespace {

// openssl's verdict on each hexadecimal number, in one call.
std::vector<bool> opensslVerdicts(const std::vector<std::string>& hexNumbers) {
  // Verdicts are matched to numbers by position, one output line for one argument. A line counts
  // as prime unless it contains "is not prime".
  std::string args = "prime -hex";
  for (const auto& h : hexNumbers) args += " " + h;
  std::istringstream out(zdtest::openssl(args));
  std::vector<bool> v;
  std::string line;
  while (std::getline(out, line)) v.push_back(line.find("is not prime") == std::string::npos);
  return v;
}

std::string hexOf(uint64_t v) {
  std::ostringstream s;
  s << std::hex << v;
  return s.str();
}

}  // namespace

TEST(Primes, VerdictsAgreeWithOpenssl) {
  std::mt19937_64 rng(1763);
  std::vector<std::string> nums;
  for (int i = 0; i < 150; ++i) {
    std::string t = randomText(rng, 2 + static_cast<int>(rng() % (i < 100 ? 64 : 700)));
    const std::string digits = "0123456789abcdef";
    // Makes the number odd by setting the low bit of its last digit: '6' becomes '7', 'b' stays.
    t.back() = digits[digits.find(t.back()) | 1];
    nums.push_back(t);
  }
  // Products of two primes near each other and prime powers fool weak tests.
  for (const char* t : {"4c5e4d1f", "25", "3", "5", "7", "9", "f", "1"}) nums.push_back(t);
  std::vector<bool> want = opensslVerdicts(nums);
  ASSERT_EQ(want.size(), nums.size());
  int primes = 0;
  for (size_t i = 0; i < nums.size(); ++i) {
    BigNum n = fromText(nums[i]);
    EXPECT_EQ(BN_IsPrime(&n) == 1, want[i]) << nums[i];
    primes += want[i];
  }
  // Guards against a run with hardly any primes to accept. The fixed list can supply five at most,
  // so the random numbers must contribute.
  EXPECT_GT(primes, 10);
}

TEST(Primes, LiarsAndSmallValuesAreJudgedRight) {
  // 17863 is the small-prime table's last entry, so a number that a table prime divides may still
  // be prime itself. 561 = 3 * 11 * 17 is a Carmichael number, which passes Fermat's test for
  // bases coprime to it. The last two cases are the largest primes below 2^32 and 2^64.
  struct { uint64_t n; bool prime; } cases[] = {
      {0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {17863, true},
      {17863ull * 17851ull, false}, {3215031751ull, false},  // strong pseudoprime to bases 2, 3, 5, 7
      {561, false}, {1105, false}, {1729, false}, {2465, false}, {41041, false}, {825265, false},
      {321197185, false}, {5394826801ull, false}, {232250619601ull, false}, {9746347772161ull, false},
      {4294967291ull, true}, {18446744073709551557ull, true},
  };
  for (const auto& c : cases) {
    BigNum n = fromText(hexOf(c.n));
    EXPECT_EQ(BN_IsPrime(&n), c.prime ? 1 : 0) << c.n;
  }
  EXPECT_EQ(SmallPrimeTable[0], 3u);
  EXPECT_EQ(SmallPrimeTable[SMALL_PRIME_COUNT - 1], 17863u);
  // The sizes straddle the steps in the round count: 640 bits still take 6 rounds, 639 already
  // take 8.
  const int bits[] = {1000, 999, 640, 639, 512, 511, 256, 255, 101, 100};
  const int rounds[] = {4, 6, 6, 8, 8, 17, 17, 27, 27, 40};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BN_PrimeRounds(bits[i]), rounds[i]) << bits[i];
}

TEST(Primes, GeneratedPrimesPassOpenssl) {
  std::vector<std::string> nums;
  for (int bits : {512, 1024, 100, 48}) {
    BigNum p;
    ASSERT_EQ(BN_GeneratePrime(&p, bits), 1);
    EXPECT_EQ(BN_BitLength(&p), bits);
    // With both top bits set a prime is at least 0.75 * 2^bits, so the product of two such primes
    // of equal size is above 0.56 * 2^(2 * bits) and has its full length.
    EXPECT_EQ(BN_TestBit(&p, bits - 2), 1);
    if (bits >= 64) {
      for (uint32_t q : SmallPrimeTable) {
        uint32_t r = BN_ModWord(&p, q);
        ASSERT_NE(r, 0u) << q;
        // A remainder of 1 would mean that q divides p - 1, so this keeps the table's odd primes
        // out of p - 1 as well as out of p.
        ASSERT_NE(r, 1u) << q;
      }
    }
    nums.push_back(toText(p));
  }
  for (bool v : opensslVerdicts(nums)) EXPECT_TRUE(v);
}
