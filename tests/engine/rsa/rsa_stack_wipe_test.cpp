// After a private operation no copy of a prime is left in the stack the
// operation used: the region is painted first, the operation runs over it,
// and the region is then searched for the primes in every form the
// big-number code holds them: 32- and 64-bit little-endian words, the same
// shifted as a normalised divisor, the 52-bit limbs of the vector kernel
// and big-endian octets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/kcdsakeys.h"
#include "engine/bn/kernels.h"
#include "engine/kcdsa/kcdsa.h"
#include "engine/rsa/rsa.h"

namespace {

constexpr size_t kRegion = 384 * 1024;

// Fills the stack below the caller's frame with a pattern.
__attribute__((noinline, no_sanitize_address)) void paint() {
  uint8_t area[kRegion];
  volatile uint8_t* p = area;
  for (size_t i = 0; i < kRegion; ++i) p[i] = 0xA5;
}

// The octets of the stack below `top`, kRegion of them.
__attribute__((noinline, no_sanitize_address)) std::vector<uint8_t> snapshot(const uint8_t* top) {
  std::vector<uint8_t> out(kRegion);
  const volatile uint8_t* p = top - kRegion;
  for (size_t i = 0; i < kRegion; ++i) out[i] = p[i];
  return out;
}

// Runs op over a painted stack below this frame (so that nothing of the
// caller's frame is searched) and returns what op left there.
__attribute__((noinline, no_sanitize_address)) std::vector<uint8_t> leftBehind(const std::function<void()>& op) {
  uint8_t top = 0;
  paint();
  op();
  return snapshot(&top);
}

// The forms of the middle 128 bits of v that the search looks for.
std::vector<std::vector<uint8_t>> formsOf(const BigNum& v) {
  std::vector<std::vector<uint8_t>> forms;
  const int n = v.used;
  auto le = [](const uint32_t* w, int count) {
    std::vector<uint8_t> b;
    for (int i = 0; i < count; ++i)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(w[i] >> (8 * k)));
    return b;
  };
  const int mid = n / 2 - 2;
  forms.push_back(le(v.limb + mid, 4));
  // Normalised divisors: shifted left so that the top bit of the top word is set.
  const int s32 = __builtin_clz(v.limb[n - 1]), s64 = (n % 2 ? 32 : 0) + s32;
  for (int s : {s32, s64 % 64}) {
    if (s == 0 || s >= 32) continue;
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = (v.limb[mid + i] << s) | (v.limb[mid + i - 1] >> (32 - s));
    forms.push_back(le(w, 4));
  }
  if (s64 >= 32) forms.push_back(le(v.limb + mid - 1, 4));
  // 52-bit limbs, two of them.
  std::vector<uint64_t> words((n + 1) / 2 + 2, 0);
  for (int i = 0; i < n; ++i) words[i / 2] |= static_cast<uint64_t>(v.limb[i]) << (32 * (i % 2));
  auto limb52 = [&](int j) {
    const int bit = 52 * j, word = bit / 64, shift = bit % 64;
    uint64_t x = words[word] >> shift;
    if (shift > 12) x |= words[word + 1] << (64 - shift);
    return x & ((uint64_t{1} << 52) - 1);
  };
  std::vector<uint8_t> f52;
  const int mid52 = 32 * n / 52 / 2;
  for (int j = mid52; j < mid52 + 2; ++j)
    for (int k = 0; k < 8; ++k) f52.push_back(static_cast<uint8_t>(limb52(j) >> (8 * k)));
  forms.push_back(f52);
  // Big-endian octets.
  std::vector<uint8_t> be = le(v.limb + mid, 4);
  std::reverse(be.begin(), be.end());
  forms.push_back(be);
  return forms;
}

// Where a form of a secret shows in the region, or an empty text.
std::string findIn(const std::vector<uint8_t>& region, const BigNum& v, const char* name) {
  const auto forms = formsOf(v);
  for (size_t i = 0; i < forms.size(); ++i) {
    auto it = std::search(region.begin(), region.end(), forms[i].begin(), forms[i].end());
    if (it != region.end())
      return std::string(name) + " (form " + std::to_string(i) + ") at depth " + std::to_string(region.end() - it);
  }
  return "";
}

class StackWipe : public bntest::KernelTest {};

TEST_P(StackWipe, RsaPrivateOperationLeavesNoPrime) {
  static RsaKey key;
  static bool made = false;
  if (!made) {
    ASSERT_EQ(RSA_GenerateKey(&key, 1024, 65537), 1);
    made = true;
  }
  BigNum c, m;
  BN_Copy(&c, &key.n);
  BN_ShiftRight(&c, &c, 5);
  int ok = 0;
  const std::vector<uint8_t> region = leftBehind([&] { ok = RSA_PrivateBlinded(&m, &c, &key); });
  ASSERT_EQ(ok, 1);
  size_t used = 0;
  while (used < region.size() && region[used] == 0xA5) ++used;
  EXPECT_LT(used, region.size()) << "the operation did not reach the painted region";
  EXPECT_EQ(findIn(region, key.p, "p"), "");
  EXPECT_EQ(findIn(region, key.q, "q"), "");
  EXPECT_EQ(findIn(region, key.dP, "dP"), "");
}

TEST_P(StackWipe, KcdsaSigningLeavesNoPrivateKey) {
  KcdsaKey key = zdtest::kcdsaKey(zdtest::readKcdsaFile("kcdsa2048_key.txt"));
  uint8_t h[32] = {14};
  BigNum r, s;
  int ok = 0;
  const std::vector<uint8_t> region = leftBehind([&] { ok = KCDSA_Sign(&key, 2, &r, &s, h, 32); });
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(findIn(region, key.x, "x"), "");
}

INSTANTIATE_TEST_SUITE_P(Kernels, StackWipe, bntest::allKernels(), bntest::kernelName);

}  // namespace
