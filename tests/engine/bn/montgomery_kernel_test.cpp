// The Montgomery exponentiation under each of its product kernels (52-bit
// vector limbs, 64-bit words with mulx/adcx/adox, portable 64-bit words)
// against the division-based method, over moduli of every limb count the
// kernels treat differently: one limb to 8192 bits, odd limb counts, top
// limbs full or short, all-ones moduli and bases next to the modulus.
#include <gtest/gtest.h>

#include <random>

#include "bn_support.h"
#include "engine/bn/modarith.h"
#include "engine/bn/montifma.h"
#include "engine/bn/montword.h"

using namespace bntest;

namespace {

struct Kernel {
  const char* name;
  bool ifma;
  bool adx;
};

void PrintTo(const Kernel& k, std::ostream* os) { *os << k.name; }

class MontgomeryKernels : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    bool ifma = zd::bn::setIfmaKernel(GetParam().ifma), adx = zd::bn::setAdxKernel(GetParam().adx);
    if (ifma != GetParam().ifma || adx != GetParam().adx) GTEST_SKIP() << "the processor lacks this kernel";
  }
  void TearDown() override {
    zd::bn::setIfmaKernel(true);
    zd::bn::setAdxKernel(true);
  }
};

std::string hexOnes(int bits) { return std::string(static_cast<size_t>(bits / 4), 'f'); }

std::vector<int> limbCounts() {
  std::vector<int> v;
  for (int l = 1; l <= 40; ++l) v.push_back(l);
  for (int l = 41; l <= 256; l += 9) v.push_back(l);
  for (int l : {64, 65, 128, 256}) v.push_back(l);
  return v;
}

}  // namespace

TEST_P(MontgomeryKernels, AgreeWithTheDivisionMethod) {
  std::mt19937_64 rng(0x6d6f6e74);
  for (int limbs : limbCounts()) {
    const int bits = 32 * limbs;
    // Top limb full, top limb short, and all ones.
    for (int variant = 0; variant < 3; ++variant) {
      std::string mt = variant == 2 ? hexOnes(bits) : randomText(rng, variant == 0 ? bits : bits - 1 - static_cast<int>(rng() % 31));
      if (mt == "1" || mt == "0") mt = "3";
      const std::string digits = "0123456789abcdef";
      mt.back() = digits[digits.find(mt.back()) | 1];
      BigNum m = fromText(mt), one = fromText("1");
      BigNum mMinus1;
      BN_Sub(&mMinus1, &m, &one);

      MontContext ctx;
      ASSERT_EQ(BN_MontInit(&ctx, &m), 1);
      BigNum r2 = fromText("1"), want;
      ASSERT_EQ(BN_ShiftLeft(&r2, &r2, 2 * ctx.bits), 1);
      BN_Mod(&want, &r2, &m);
      EXPECT_EQ(toText(ctx.rSquared), toText(want)) << "R^2 for " << mt;

      // A short exponent for every size; full ones where the window is widest.
      const bool full = limbs == 16 || limbs == 32 || limbs == 33;
      const std::string e = randomText(rng, full ? bits : 1 + static_cast<int>(rng() % 80));
      const BigNum bases[] = {fromText(randomText(rng, 1 + static_cast<int>(rng() % bits))), mMinus1,
                              fromText(randomText(rng, bits + 40))};
      for (const BigNum& a : bases) {
        BigNum ours, plain, ex = fromText(e);
        ASSERT_EQ(BN_ModExpReduce(&ours, &a, &ex, &m), 1);
        ASSERT_EQ(BN_ModExpPlain(&plain, &a, &ex, &m), 1);
        ASSERT_EQ(toText(ours), toText(plain)) << toText(a) << " ^ " << e << " mod " << mt;
        EXPECT_TRUE(normalised(ours));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, MontgomeryKernels,
                         ::testing::Values(Kernel{"VectorLimbs", true, true}, Kernel{"MulxWords", false, true},
                                           Kernel{"PortableWords", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });
