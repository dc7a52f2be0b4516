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
      // And the exponents of public keys, odd and short, and their neighbours.
      for (const std::string& x : {e, std::string("1"), std::string("2"), std::string("3"), std::string("10001"),
                                   std::string("3ffff")}) {
        for (const BigNum& a : bases) {
          BigNum ours, plain, ex = fromText(x);
          ASSERT_EQ(BN_ModExpReduce(&ours, &a, &ex, &m), 1);
          ASSERT_EQ(BN_ModExpPlain(&plain, &a, &ex, &m), 1);
          ASSERT_EQ(toText(ours), toText(plain)) << toText(a) << " ^ " << x << " mod " << mt;
          EXPECT_TRUE(normalised(ours));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, MontgomeryKernels,
                         ::testing::Values(Kernel{"VectorLimbs", true, true}, Kernel{"MulxWords", false, true},
                                           Kernel{"PortableWords", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A number of 52-bit limbs as a BigNum.
BigNum fromLimbs52(const uint64_t* l, int count) {
  BigNum r = fromText("0");
  for (int j = count - 1; j >= 0; --j) {
    BigNum low, high;
    BN_ShiftLeft(&r, &r, 52);
    BN_SetWord(&low, static_cast<uint32_t>(l[j]));
    BN_SetWord(&high, static_cast<uint32_t>(l[j] >> 32));
    BN_ShiftLeft(&high, &high, 32);
    BN_Add(&r, &r, &low);
    BN_Add(&r, &r, &high);
  }
  return r;
}

}  // namespace

// The vector kernel's products themselves, one and two at a time, over limbs
// that are mostly all ones: its sums then meet lanes of exactly 2^52 - 1 when
// they carry at the end, which random operands almost never do.  Each result
// r must hold r R = a b mod N, stay below 2N in limbs below 2^52, and be
// zero above its limbs.
TEST(VectorKernel, ProductsCarryThroughLanesOfAllOnes) {
  if (!zd::bn::setIfmaKernel(true)) GTEST_SKIP() << "the processor lacks this kernel";
  using zd::bn::IfmaContext;
  using zd::bn::IfmaNum;
  std::mt19937_64 rng(0x616d6d);
  const uint64_t ones = (static_cast<uint64_t>(1) << 52) - 1;
  for (int L : {3, 4, 8, 11, 12, 19, 20, 24, 30, 40, 60, 79, 80}) {
    for (int round = 0; round < 40; ++round) {
      IfmaContext c{};
      c.L = L;
      c.V = (L + 7) / 8;
      for (int j = 0; j < L; ++j) c.n[j] = round % 4 == 0 || rng() % 3 ? ones : rng() & ones;
      c.n[L - 1] &= ones >> 3;  // R > 4N
      c.n[0] |= 1;
      uint64_t inv = 1;
      for (int k = 0; k < 6; ++k) inv *= 2 - c.n[0] * inv;
      c.n0 = (0 - inv) & ones;
      IfmaNum a{}, b{}, r{}, r1{}, r2{}, rb{};
      for (int j = 0; j + 1 < L; ++j) {
        a.l[j] = rng() % 4 ? ones : rng() & ones;
        b.l[j] = round % 5 == 0 ? (j == 0) : rng() % 2 ? ones : rng() & ones;
      }
      zd::bn::ifmaMul(&r, &a, &b, &c);
      zd::bn::ifmaMul(&rb, &b, &a, &c);
      zd::bn::ifmaMul2(&r1, &a, &b, &c, &r2, &b, &a, &c);
      for (int j = 0; j < 8 * c.V; ++j) {
        ASSERT_EQ(r1.l[j], r.l[j]) << "L " << L << " limb " << j;
        ASSERT_EQ(r2.l[j], rb.l[j]) << "L " << L << " limb " << j;
        ASSERT_LE(r.l[j], ones);
        if (j >= L) {
          ASSERT_EQ(r.l[j], 0u);
        }
      }
      const BigNum n = fromLimbs52(c.n, L), x = fromLimbs52(r.l, L), an = fromLimbs52(a.l, L),
                   bn = fromLimbs52(b.l, L);
      BigNum ab, xr, diff, rem, twice;
      BN_Mul(&ab, &an, &bn);
      BN_ShiftLeft(&xr, &x, 52 * L);
      BN_Sub(&diff, &xr, &ab);
      BN_Mod(&rem, &diff, &n);
      ASSERT_TRUE(BN_IsZero(&rem)) << "L " << L << " round " << round;
      BN_ShiftLeft1(&twice, &n);
      ASSERT_LT(BN_Compare(&x, &twice), 0);
    }
  }
}

namespace {

using Words = std::vector<uint64_t>;

// Operands below N = n (k words): zero, one, N - 1, every word all ones
// under a top word one below N's, and random ones.
std::vector<Words> operandsBelow(const Words& n, std::mt19937_64& rng) {
  const size_t k = n.size();
  Words zero(k, 0), one(k, 0), nMinus1 = n, ones(k, ~uint64_t{0});
  one[0] = 1;
  nMinus1[0] -= 1;  // N is odd
  ones[k - 1] = n[k - 1] - 1;
  std::vector<Words> out = {zero, one, nMinus1, ones};
  for (int i = 0; i < 3; ++i) {
    Words r(k);
    for (auto& w : r) w = rng();
    r[k - 1] %= n[k - 1];
    out.push_back(r);
  }
  return out;
}

}  // namespace

// The mulx/adx kernel's products and squares at the widths that have code
// of their own, one at a time and two at once, against the portable
// kernel's words: moduli with the top bit set, with a short top word and
// of all ones, and the operands where carries run furthest.
TEST(MulxWords, FixedWidthsMatchThePortableKernel) {
  if (!zd::bn::setAdxKernel(true)) GTEST_SKIP() << "the processor lacks this kernel";
  using namespace zd::bn;
  std::mt19937_64 rng(0x66697864);
  for (int k : {8, 16, 24, 32, 48, 64}) {
    // Kinds: top bit set, short top word, all ones, low words 1 and 0 (the
    // inverse's second word all ones).
    for (int kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE("width " + std::to_string(k) + ", modulus kind " + std::to_string(kind));
      Words n(static_cast<size_t>(k)), n2(static_cast<size_t>(k));
      for (int j = 0; j < k; ++j) {
        n[j] = kind == 2 ? ~uint64_t{0} : rng();
        n2[j] = rng();
      }
      if (kind == 0) n[k - 1] |= uint64_t{1} << 63;
      if (kind == 1) n[k - 1] = (n[k - 1] >> 40) | 2;
      n2[k - 1] |= uint64_t{1} << 63;
      if (kind == 3) {
        n[0] = 1;
        n[1] = 0;
        n[k - 1] |= uint64_t{1} << 63;
      }
      n[0] |= 1;
      n2[0] |= 1;
      BigNum bn, bn2;
      fromWords(&bn, n.data(), k);
      fromWords(&bn2, n2.data(), k);
      MontWords m, mTwo;
      montInit(&m, &bn);
      montInit(&mTwo, &bn2);
      ASSERT_EQ(m.k, k);
      typedef unsigned __int128 u128;
      const u128 low = (static_cast<u128>(n[1]) << 64) | n[0], neg = (static_cast<u128>(m.n0High) << 64) | m.n0;
      ASSERT_EQ(static_cast<u128>(low * neg + 1), u128{0}) << "-N^(-1) mod 2^128";
      const std::vector<Words> xs = operandsBelow(n, rng), ys = operandsBelow(n2, rng);
      auto product = [&](bool adx, const Words& a, const Words& b) {
        setAdxKernel(adx);
        Words r(static_cast<size_t>(k));
        if (&a == &b) montSqr(r.data(), a.data(), &m);
        else montMul(r.data(), a.data(), b.data(), &m);
        return r;
      };
      for (size_t i = 0; i < xs.size(); ++i) {
        for (size_t j = 0; j < xs.size(); ++j) {
          const Words want = product(false, xs[i], xs[j]);
          ASSERT_EQ(product(true, xs[i], xs[j]), want) << "operands " << i << ", " << j;
          // Two at once, the second with another modulus, into the operands.
          Words p1 = xs[i], p2 = ys[j];
          if (i == j) montSqr2(p1.data(), p1.data(), &m, p2.data(), p2.data(), &mTwo);
          else montMul2(p1.data(), p1.data(), xs[j].data(), &m, p2.data(), p2.data(), ys[i].data(), &mTwo);
          Words want2(static_cast<size_t>(k));
          if (i == j) montSqr(want2.data(), ys[j].data(), &mTwo);
          else montMul(want2.data(), ys[j].data(), ys[i].data(), &mTwo);
          ASSERT_EQ(p1, want) << "first of two, operands " << i << ", " << j;
          ASSERT_EQ(p2, want2) << "second of two, operands " << j << ", " << i;
        }
      }
    }
  }
  setAdxKernel(true);
}
