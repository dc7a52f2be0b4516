// The exponentiation by secret exponents runs one schedule per modulus size
// and exponent bound: the products, squares and every masked table read are
// recorded through the kernels' trace hook and must be the same, event for
// event, for exponents of very different bit patterns, on each kernel, and
// through RSA's private operation and KCDSA signing.  The results agree with
// the sliding-window exponentiation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "common/kcdsakeys.h"
#include "engine/bn/bn_support.h"
#include "engine/bn/kernels.h"
#include "engine/bn/modarith.h"
#include "engine/bn/montword.h"
#include "engine/hash/hash.h"
#include "engine/rsa/rsa.h"

namespace {

using zd::bn::TraceEvent;
using Trace = std::vector<std::pair<int, int>>;

void record(TraceEvent ev, int index, void* arg) {
  static_cast<Trace*>(arg)->emplace_back(static_cast<int>(ev), index);
}

// The events of one call of fn.
template <class Fn>
Trace traced(Fn fn) {
  Trace t;
  zd::bn::setTraceHook(record, &t);
  fn();
  zd::bn::setTraceHook(nullptr, nullptr);
  return t;
}

int count(const Trace& t, TraceEvent ev) {
  int n = 0;
  for (auto& e : t) n += e.first == static_cast<int>(ev);
  return n;
}

class SecretExp : public bntest::KernelTest {};

BigNum randomOdd(std::mt19937_64& rng, int bits) {
  BigNum m = bntest::fromText(bntest::randomText(rng, bits));
  m.limb[0] |= 1;
  return m;
}

// Exponents of exactly `bits` bits unless noted: all ones, the top bit
// alone, alternating bits, random, and the short ones 0, 1 and 2.
std::vector<BigNum> patterns(std::mt19937_64& rng, int bits) {
  std::vector<BigNum> out;
  BigNum one, t;
  BN_SetWord(&one, 1);
  BN_ShiftLeft(&t, &one, bits);
  BN_SubWord(&t, &t, 1);
  out.push_back(t);
  BN_ShiftLeft(&t, &one, bits - 1);
  out.push_back(t);
  BN_Zero(&t);
  for (int i = bits - 1; i >= 0; i -= 2) {
    BN_ShiftLeft(&t, &t, 2);
    BN_AddWord(&t, &t, 2);
  }
  if (BN_BitLength(&t) > bits) BN_ShiftRight1(&t, &t);
  out.push_back(t);
  out.push_back(bntest::fromText(bntest::randomText(rng, bits)));
  for (uint32_t w : {0u, 1u, 2u}) {
    BN_SetWord(&t, w);
    out.push_back(t);
  }
  return out;
}

TEST_P(SecretExp, OneScheduleForEveryExponent) {
  std::mt19937_64 rng(14);
  // Moduli for the CRT halves and whole moduli of RSA, and KCDSA's p with
  // the bound of its q; odd sizes and word counts included.
  struct Size {
    int modBits, expBits;
  } sizes[] = {{512, 512}, {1024, 1024}, {1030, 1030}, {1060, 1060}, {1536, 1536}, {2048, 2048}, {2048, 256}, {3072, 3072}, {1000, 160}};
  for (const Size& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz.modBits) + "-bit modulus, " + std::to_string(sz.expBits) + "-bit bound");
    const BigNum m = randomOdd(rng, sz.modBits);
    const BigNum a = bntest::fromText(bntest::randomText(rng, sz.modBits - 1));
    Trace first;
    for (const BigNum& e : patterns(rng, sz.expBits)) {
      BigNum got, want;
      const Trace t = traced([&] { ASSERT_EQ(BN_ModExpSecret(&got, &a, &e, &m, sz.expBits), 1); });
      ASSERT_EQ(BN_ModExp(&want, &a, &e, &m), 1);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << bntest::toText(e);
      if (first.empty()) {
        first = t;
        // Each window reads every entry, in order, every time.
        const int w = BN_SecretWindowBits(sz.expBits), windows = (sz.expBits + w - 1) / w;
        EXPECT_EQ(count(t, TraceEvent::kRead), windows << w);
        // w squares a window after the first (and a few for the set-up).
        EXPECT_GE(count(t, TraceEvent::kSqr), (windows - 1) * w);
        int next = 0;
        for (auto& ev : t)
          if (ev.first == static_cast<int>(TraceEvent::kRead)) {
            EXPECT_EQ(ev.second, next);
            next = (next + 1) % (1 << w);
          }
      }
      EXPECT_TRUE(t == first) << "schedule differs for e = " << bntest::toText(e);
    }
  }
}

TEST_P(SecretExp, TwoAtOnceEqualTwoCalls) {
  std::mt19937_64 rng(2);
  // Equal sizes (interleaved on the vector kernel), and sizes that are not.
  const int sizes[][2] = {{1024, 1024}, {1536, 1536}, {1024, 1000}, {2048, 512}};
  for (auto& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz[0]) + " and " + std::to_string(sz[1]));
    const BigNum m1 = randomOdd(rng, sz[0]), m2 = randomOdd(rng, sz[1]);
    const BigNum a = bntest::fromText(bntest::randomText(rng, sz[0] + sz[1]));
    const BigNum e1 = bntest::fromText(bntest::randomText(rng, sz[0])), e2 = bntest::fromText(bntest::randomText(rng, sz[1] - 3));
    BigNum got1, got2, want1, want2;
    ASSERT_EQ(BN_ModExpSecretPair(&got1, &a, &e1, &m1, sz[0], &got2, &a, &e2, &m2, sz[1]), 1);
    ASSERT_EQ(BN_ModExp(&want1, &a, &e1, &m1), 1);
    ASSERT_EQ(BN_ModExp(&want2, &a, &e2, &m2), 1);
    EXPECT_EQ(bntest::toText(got1), bntest::toText(want1));
    EXPECT_EQ(bntest::toText(got2), bntest::toText(want2));
  }
}

// The pieces that replace divisions by a secret modulus: powers of two,
// reductions of operands of any length, products and differences.
TEST_P(SecretExp, ReductionsWithoutDivision) {
  std::mt19937_64 rng(3);
  for (int bits : {61, 64, 65, 521, 1024, 1537}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit modulus");
    const BigNum m = randomOdd(rng, bits);
    zd::bn::MontWords mw;
    zd::bn::montInit(&mw, &m);
    BigNum two, e, want, got;
    BN_SetWord(&two, 2);
    for (int ex : {0, 1, 63, 64, 128 * mw.k, 128 * mw.k + 5}) {
      uint64_t w[zd::bn::kMaxWords];
      zd::bn::powerOfTwoModSecret(w, ex, &mw);
      zd::bn::fromWords(&got, w, mw.k);
      BN_SetWord(&e, static_cast<uint32_t>(ex));
      ASSERT_EQ(BN_ModExp(&want, &two, &e, &m), 1);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << "2^" << ex;
      zd::bn::powerOfTwoMod(w, ex, &mw);
      zd::bn::fromWords(&got, w, mw.k);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << "2^" << ex << " by division";
      // Shifted by doublings and halvings to another power of two.
      for (int s : {1, 7, 96, -1, -96}) {
        if (ex + s < 0) continue;
        uint64_t x[zd::bn::kMaxWords];
        std::memcpy(x, w, sizeof x);
        zd::bn::shiftMod(x, s, &mw);
        zd::bn::fromWords(&got, x, mw.k);
        BigNum shifted;
        BN_SetWord(&e, static_cast<uint32_t>(ex + s));
        ASSERT_EQ(BN_ModExp(&shifted, &two, &e, &m), 1);
        EXPECT_EQ(bntest::toText(got), bntest::toText(shifted)) << "2^" << ex << " shifted by " << s;
      }
    }
    for (int abits : {0, bits - 1, bits, 2 * bits + 7, 5 * bits}) {
      const BigNum a = bntest::fromText(bntest::randomText(rng, abits));
      const BigNum b = bntest::fromText(bntest::randomText(rng, bits + 3));
      ASSERT_EQ(BN_ModMulSecret(&got, &a, &b, &m), 1);
      ASSERT_EQ(BN_ModMul(&want, &a, &b, &m), 1);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << "product, a of " << abits << " bits";
      ASSERT_EQ(BN_ModSubSecret(&got, &a, &b, &m), 1);
      ASSERT_EQ(BN_ModSub(&want, &a, &b, &m), 1);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << "difference, a of " << abits << " bits";
      const BigNum c = bntest::fromText(bntest::randomText(rng, 2 * bits));
      BigNum diff;
      ASSERT_EQ(BN_ModSubMulSecret(&got, &a, &b, &c, &m), 1);
      ASSERT_EQ(BN_ModSub(&diff, &a, &b, &m), 1);
      ASSERT_EQ(BN_ModMul(&want, &diff, &c, &m), 1);
      EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << "difference times c, a of " << abits << " bits";
    }
  }
}

TEST_P(SecretExp, RsaPrivateScheduleIsTheKeySizes) {
  // Two keys of one size: their private exponents differ in every pattern,
  // the events of the private operation (both CRT halves, and the check
  // with the public exponent) must not.
  static RsaKey keys[2];
  static bool made = false;
  if (!made) {
    for (RsaKey& k : keys) ASSERT_EQ(RSA_GenerateKey(&k, 1024, 65537), 1);
    made = true;
  }
  std::vector<Trace> traces;
  for (RsaKey& k : keys) {
    BigNum c, m, back;
    BN_Copy(&c, &k.n);
    BN_ShiftRight(&c, &c, 3);
    traces.push_back(traced([&] { ASSERT_EQ(RSA_Private(&m, &c, &k), 1); }));
    ASSERT_EQ(RSA_Public(&back, &m, &k), 1);
    EXPECT_TRUE(BN_Equal(&back, &c));
  }
  EXPECT_GT(count(traces[0], TraceEvent::kRead), 0);
  EXPECT_TRUE(traces[0] == traces[1]);
}

// The blinded operation draws its pair on the first use and after every
// RSA_BLINDING_USES uses, and squares it in between: every use of one kind
// gives the same events, whatever r and its squares are, and a draw runs
// the inversion in its fixed count of batches.
TEST_P(SecretExp, RsaBlindedScheduleIgnoresTheBlindingValue) {
  static RsaKey key;
  static bool made = false;
  if (!made) {
    ASSERT_EQ(RSA_GenerateKey(&key, 1024, 65537), 1);
    made = true;
  }
  std::memset(&key.blinding, 0, sizeof key.blinding);
  BigNum c, m, back;
  BN_Copy(&c, &key.n);
  BN_ShiftRight(&c, &c, 5);
  std::vector<Trace> uses;
  for (int i = 0; i <= RSA_BLINDING_USES + 1; ++i) {
    uses.push_back(traced([&] { ASSERT_EQ(RSA_PrivateBlinded(&m, &c, &key), 1); }));
    ASSERT_EQ(RSA_Public(&back, &m, &key), 1);
    EXPECT_TRUE(BN_Equal(&back, &c));
  }
  const Trace& draw = uses[0];
  const Trace& squared = uses[1];
  // The pair's last use squares nothing.
  for (int i = 2; i < RSA_BLINDING_USES - 1; ++i) EXPECT_TRUE(uses[i] == squared) << "use " << i;
  EXPECT_TRUE(uses[RSA_BLINDING_USES] == draw) << "the second draw";
  EXPECT_TRUE(uses[RSA_BLINDING_USES + 1] == squared);
  EXPECT_FALSE(draw == squared);
  Trace inverse;
  BigNum r, rInv;
  BN_SetWord(&r, 7);
  inverse = traced([&] { ASSERT_EQ(BN_ModInverseSecret(&rInv, &r, &key.n), 1); });
  EXPECT_EQ(count(inverse, TraceEvent::kMul), (BN_InverseSteps(key.n.used) + 61) / 62);
  EXPECT_GE(count(draw, TraceEvent::kMul), count(inverse, TraceEvent::kMul));
}

// A key's kept Montgomery constants serve only the modulus (and the kernel)
// they were made for: constants of another key, none, or ones made under
// another kernel all give the same results.
TEST_P(SecretExp, KeptConstantsServeOnlyTheirModulus) {
  static RsaKey a, b, k;
  static bool made = false;
  if (!made) {
    ASSERT_EQ(RSA_GenerateKey(&a, 1024, 65537), 1);
    ASSERT_EQ(RSA_GenerateKey(&b, 1024, 3), 1);
    made = true;
  }
  BigNum x, want, got, back;
  BN_Copy(&x, BN_Compare(&a.n, &b.n) < 0 ? &a.n : &b.n);
  BN_ShiftRight(&x, &x, 1);
  ASSERT_EQ(BN_ModExp(&want, &x, &b.e, &b.n), 1);
  k = b;
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant == 0 ? "another key's" : variant == 1 ? "none" : "made under this kernel");
    if (variant == 0) k.mont = a.mont;
    if (variant == 1) std::memset(&k.mont, 0, sizeof k.mont);
    if (variant == 2) RSA_PrepareKey(&k);
    ASSERT_EQ(RSA_Public(&got, &x, &k), 1);
    EXPECT_EQ(bntest::toText(got), bntest::toText(want));
    ASSERT_EQ(RSA_PrivateBlinded(&got, &x, &k), 1);
    ASSERT_EQ(RSA_Public(&back, &got, &b), 1);
    EXPECT_EQ(bntest::toText(back), bntest::toText(x));
  }
}

void fixedNonce(BigNum* r, const BigNum*, void* arg) { BN_Copy(r, static_cast<const BigNum*>(arg)); }

TEST_P(SecretExp, KcdsaSigningScheduleIgnoresTheNonce) {
  KcdsaKey key = zdtest::kcdsaKey(zdtest::readKcdsaFile("kcdsa2048_key.txt"));
  const int qbits = BN_BitLength(&key.q);
  std::vector<BigNum> nonces;
  BigNum one, t;
  BN_SetWord(&one, 1);
  nonces.push_back(one);
  BN_ShiftLeft(&t, &one, qbits - 1);
  nonces.push_back(t);
  BN_SubWord(&t, &key.q, 1);
  nonces.push_back(t);
  BN_ShiftLeft(&t, &one, qbits - 2);
  BN_SubWord(&t, &t, 1);
  nonces.push_back(t);
  uint8_t h[32] = {14};
  Trace first;
  for (const BigNum& k : nonces) {
    BigNum r, s;
    RandScalarSetTestSource(fixedNonce, const_cast<BigNum*>(&k));
    const Trace tr = traced([&] { ASSERT_EQ(KCDSA_Sign(&key, 2, &r, &s, h, 32), 1); });
    RandScalarSetTestSource(nullptr, nullptr);
    EXPECT_EQ(KCDSA_Verify(&key, 2, h, 32, &r, &s), 1);
    if (first.empty()) first = tr;
    EXPECT_GT(count(tr, TraceEvent::kRead), 0);
    EXPECT_TRUE(tr == first) << "schedule differs for K = " << bntest::toText(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SecretExp, bntest::allKernels(), bntest::kernelName);

// Key generation inverts the public exponent modulo secret moduli (p - 1,
// q - 1, lambda): one schedule for every modulus of a length, whatever its
// bits, and the inverse Euclid's algorithm gives; refused when e shares a
// factor with the modulus.
TEST(SecretInverse, OneScheduleForEveryModulusOfALength) {
  std::mt19937_64 rng(30);
  for (int bits : {512, 1024, 2048, 4096}) {
    for (uint32_t e : {3u, 65537u, 4294967291u}) {
      SCOPED_TRACE(std::to_string(bits) + "-bit moduli, e = " + std::to_string(e));
      Trace first;
      int inverted = 0;
      for (int i = 0; i < 8; ++i) {
        BigNum m = bntest::fromText(bntest::randomText(rng, bits));
        m.limb[0] &= ~1u;  // even, as p - 1 is
        if (BN_BitLength(&m) != bits) continue;
        BigNum ew, got, want;
        BN_SetWord(&ew, e);
        const Trace t = traced([&] { BN_InverseOfWordModSecret(&got, e, &m); });
        const int expected = BN_ModInverse(&want, &ew, &m);
        EXPECT_EQ(BN_InverseOfWordModSecret(&got, e, &m), expected);
        if (expected == 1) {
          EXPECT_EQ(bntest::toText(got), bntest::toText(want));
          ++inverted;
        }
        if (first.empty()) first = t;
        EXPECT_TRUE(t == first) << "schedule differs for m = " << bntest::toText(m);
      }
      EXPECT_GT(inverted, 0);
      EXPECT_GT(count(first, TraceEvent::kMul), 0);
      // A modulus that e divides has no inverse.
      BigNum multiple = bntest::fromText(bntest::randomText(rng, bits - 33)), m, r;
      BN_SetWord(&m, e);
      ASSERT_EQ(BN_Mul(&m, &m, &multiple), 1);
      EXPECT_EQ(BN_InverseOfWordModSecret(&r, e, &m), -1);
      EXPECT_TRUE(BN_IsZero(&r));
    }
  }
}

// The inverse of a secret value (RSA's blinding factor): Euclid's answer for
// moduli of many lengths and values of every shape, no inverse where the
// gcd is not 1, and one schedule per modulus length whatever the value.
TEST(SecretInverse, ValuesInvertInOneScheduleAModulusLength) {
  std::mt19937_64 rng(31);
  for (int bits : {61, 64, 65, 160, 1023, 1024, 2048, 3072, 4096, 8192}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit modulus");
    const BigNum m = randomOdd(rng, bits);
    std::vector<BigNum> values;
    BigNum t;
    for (uint32_t w : {1u, 2u, 3u}) {
      BN_SetWord(&t, w);
      values.push_back(t);
    }
    BN_SubWord(&t, &m, 1);
    values.push_back(t);
    BN_SubWord(&t, &m, 2);
    values.push_back(t);
    for (int abits : {160, bits / 2, bits - 1, bits})
      if (abits <= bits) values.push_back(bntest::fromText(bntest::randomText(rng, abits)));
    // Above m within its limbs: the inverse of its residue.
    BN_AddWord(&t, &m, 5);
    if (t.used == m.used) values.push_back(t);
    Trace first;
    for (const BigNum& a : values) {
      BigNum got, want;
      const Trace tr = traced([&] { BN_ModInverseSecret(&got, &a, &m); });
      const int expected = BN_ModInverse(&want, &a, &m);
      EXPECT_EQ(BN_ModInverseSecret(&got, &a, &m), expected) << bntest::toText(a);
      if (expected == 1) {
        EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << bntest::toText(a);
      }
      if (first.empty()) first = tr;
      EXPECT_TRUE(tr == first) << "schedule differs for a = " << bntest::toText(a);
    }
    EXPECT_EQ(count(first, TraceEvent::kMul), (BN_InverseSteps(m.used) + 61) / 62);
    // No inverse: zero, and values sharing a factor with m.
    BigNum r, three, multiple;
    BN_Zero(&t);
    EXPECT_EQ(BN_ModInverseSecret(&r, &t, &m), -1);
    EXPECT_TRUE(BN_IsZero(&r));
    BN_SetWord(&three, 3);
    BigNum m3 = bntest::fromText(bntest::randomText(rng, bits - 2));
    m3.limb[0] |= 1;
    ASSERT_EQ(BN_Mul(&multiple, &m3, &three), 1);
    BigNum a3 = bntest::fromText(bntest::randomText(rng, bits / 2));
    ASSERT_EQ(BN_Mul(&t, &a3, &three), 1);
    EXPECT_EQ(BN_ModInverseSecret(&r, &t, &multiple), -1);
    EXPECT_TRUE(BN_IsZero(&r));
  }
  // Through a short odd value's own modulus: 160-bit values (RSA's blinding)
  // against moduli of every usual length, odd and even, in one schedule
  // per pair of lengths; no inverse when the value shares a factor.
  for (int bits : {193, 512, 1024, 2047, 2048, 3072, 4096}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit modulus, short values");
    BigNum m = bntest::fromText(bntest::randomText(rng, bits));
    Trace first;
    for (int i = 0; i < 6; ++i) {
      BigNum a = i == 0 ? bntest::fromText("8000000000000000000000000000000000000001")
                 : i == 1 ? bntest::fromText("ffffffffffffffffffffffffffffffffffffffff")
                          : bntest::fromText(bntest::randomText(rng, 160));
      a.limb[0] |= 1;
      BigNum got, want;
      const int expected = BN_ModInverse(&want, &a, &m);
      const Trace tr = traced([&] { EXPECT_EQ(BN_ModInverseShortSecret(&got, &a, &m), expected); });
      if (expected == 1) {
        EXPECT_EQ(bntest::toText(got), bntest::toText(want)) << bntest::toText(a);
        if (first.empty()) first = tr;
        EXPECT_TRUE(tr == first) << "schedule differs for a = " << bntest::toText(a);
      }
    }
    BigNum a = bntest::fromText(bntest::randomText(rng, 150)), r, shared;
    a.limb[0] |= 1;
    ASSERT_EQ(BN_Mul(&shared, &a, &m), 1);
    if (shared.used <= BN_MAX_MODULUS_LIMBS) {
      EXPECT_EQ(BN_ModInverseShortSecret(&r, &a, &shared), -1);
      EXPECT_TRUE(BN_IsZero(&r));
    }
  }
  {
    // Refused: an even value, and one as long as the modulus.
    BigNum r, a, m;
    BN_SetWord(&a, 4);
    m = bntest::fromText(bntest::randomText(rng, 512));
    EXPECT_EQ(BN_ModInverseShortSecret(&r, &a, &m), -1);
    a = m;
    a.limb[0] |= 1;
    EXPECT_EQ(BN_ModInverseShortSecret(&r, &a, &m), -1);
  }
  // Refused: an even modulus and a value beyond the modulus's limbs.
  BigNum r, a, m;
  BN_SetWord(&m, 10);
  BN_SetWord(&a, 3);
  EXPECT_EQ(BN_ModInverseSecret(&r, &a, &m), -1);
  BN_SetWord(&m, 11);
  a = bntest::fromText("123456789abcdef01");
  EXPECT_EQ(BN_ModInverseSecret(&r, &a, &m), -1);
}

}  // namespace
