// Secret sharing takes its random octets from the pool in blocks, not one
// draw per octet (every draw gathers the machine's entropy afresh): the
// pool's draws are counted by this program's wrapper of RandBytes (linked
// with --wrap).  The x values and coefficients drawn so stay uniform, and a
// pool that cannot give octets fails the split.
#include <gtest/gtest.h>

#include <vector>

#include "engine/share/shamir.h"

namespace {

int gCalls = 0;
long long gOctets = 0;
int gFailAfter = -1;  // calls that still succeed; -1: no failure

}  // namespace

// RandBytes(unsigned char*, int), by its mangled name.
extern "C" int __real__Z9RandBytesPhi(unsigned char* out, int len);
extern "C" int __wrap__Z9RandBytesPhi(unsigned char* out, int len) {
  if (gFailAfter >= 0 && gCalls >= gFailAfter) return 0;
  ++gCalls;
  gOctets += len;
  return __real__Z9RandBytesPhi(out, len);
}

namespace {

using Bytes = std::vector<uint8_t>;

int split(const Bytes& secret, int n, int t, std::vector<Bytes>* shares) {
  std::vector<uint8_t> out(static_cast<size_t>(n) * (2 * secret.size() + 1) + 1);
  int total = 0, each = 0;
  gCalls = 0;
  gOctets = 0;
  const int rc =
      ZEFT_SecretShareEncode(out.data(), &total, &each, secret.data(), static_cast<int>(secret.size()), n, t);
  if (rc == 0 && shares) {
    shares->clear();
    for (int i = 0; i < n; ++i) shares->emplace_back(out.begin() + i * each, out.begin() + (i + 1) * each);
  }
  return rc;
}

// Pearson's statistic of counts against a uniform expectation.
double chiSquare(const std::vector<int>& counts) {
  long long total = 0;
  for (int c : counts) total += c;
  const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
  double x = 0;
  for (int c : counts) x += (c - expected) * (c - expected) / expected;
  return x;
}

TEST(ShareDraws, TheSecretIsSharedFromFewBlocksOfThePool) {
  const struct {
    int secret, n, t;
  } kCases[] = {{4096, 64, 64}, {4096, 64, 3}, {32, 5, 3}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.secret) + " octets, " + std::to_string(k.t) + " of " + std::to_string(k.n));
    const Bytes secret(static_cast<size_t>(k.secret), 0xA5);
    ASSERT_EQ(split(secret, k.n, k.t, nullptr), 0);
    // t - 1 coefficients and at most 46 octets for the 64 x values of one
    // secret octet; blocks of at most 4096 octets.
    const long long bound = static_cast<long long>(k.secret) * (k.t - 1 + 46) + 64;
    EXPECT_LE(gOctets, bound);
    EXPECT_LE(gCalls, bound / 4096 + 2);
  }
}

// One share's x at every position is uniform over the 64 odd values, and the
// coefficient of a 2-of-2 sharing of zero (y / x) over the 255 non-zero ones.
TEST(ShareDraws, XValuesAndCoefficientsStayUniform) {
  const Bytes zeros(40000, 0);
  std::vector<Bytes> shares;
  ASSERT_EQ(split(zeros, 64, 2, &shares), 0);
  std::vector<int> xCounts(64, 0), coefficientCounts(255, 0);
  for (size_t pos = 0; pos < zeros.size(); ++pos) {
    const uint8_t x = shares[7][2 * pos], y = shares[7][2 * pos + 1];
    ASSERT_EQ(x & 1, 1);
    ASSERT_LT(x, 128);
    ++xCounts[x >> 1];
    ASSERT_NE(y, 0);
    ++coefficientCounts[GF256_Div(y, x) - 1];
  }
  // 63 and 254 degrees of freedom: far beyond six standard deviations only
  // for a skewed draw.
  EXPECT_LT(chiSquare(xCounts), 63 + 6 * 11.3);
  EXPECT_LT(chiSquare(coefficientCounts), 254 + 6 * 22.6);
}

TEST(ShareDraws, APoolWithoutOctetsFailsTheSplit) {
  const Bytes secret(20000, 1);
  for (int after : {0, 1, 3}) {
    SCOPED_TRACE(after);
    gFailAfter = after;
    EXPECT_EQ(split(secret, 10, 4, nullptr), 1);
    gFailAfter = -1;
  }
}

}  // namespace
