// The blinding pair a private key keeps between operations: every result
// equals the unblinded one over uses that cross the redraws, the pair stays
// a pair (A Ai^e = 1 mod n) and moves on each use, and a pair that is held
// by another operation, belongs to other numbers or took part in a failure
// is never used.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/rsakeys.h"
#include "engine/bn/modarith.h"
#include "engine/rsa/rsa.h"

namespace {

void decode(RsaKey* key, int bits) {
  const auto& t = zdtest::rsaTestKey(bits);
  ASSERT_EQ(RSA_DecodePrivateKey(key, t.privateDer.data(), static_cast<int>(t.privateDer.size())), 1);
}

// A kept value (64-bit words in Montgomery form) as the number it stands for.
BigNum valueOf(const uint64_t* words, const RsaKey& key) {
  const int k = (key.n.used + 1) / 2;
  BigNum v, r, rInv, out, one;
  BN_Zero(&v);
  for (int i = 0; i < k; ++i) {
    v.limb[2 * i] = static_cast<uint32_t>(words[i]);
    v.limb[2 * i + 1] = static_cast<uint32_t>(words[i] >> 32);
  }
  v.used = 2 * k;
  while (v.used > 0 && v.limb[v.used - 1] == 0) --v.used;
  BN_SetWord(&one, 1);
  EXPECT_EQ(BN_ShiftLeft(&r, &one, 64 * k), 1);
  EXPECT_EQ(BN_Mod(&r, &r, &key.n), 1);
  EXPECT_EQ(BN_ModInverse(&rInv, &r, &key.n), 1);
  EXPECT_EQ(BN_ModMul(&out, &v, &rInv, &key.n), 1);
  return out;
}

// A Ai^e mod n, 1 for a sound pair.
bool soundPair(const RsaKey& key) {
  BigNum a = valueOf(key.blinding.a, key), ai = valueOf(key.blinding.ai, key), t, one;
  EXPECT_EQ(BN_ModExp(&t, &ai, &key.e, &key.n), 1);
  EXPECT_EQ(BN_ModMul(&one, &t, &a, &key.n), 1);
  return BN_IsOne(&one);
}

// The message of use i, below n.
void messageOf(BigNum* c, const RsaKey& key, int i) {
  BN_Copy(c, &key.n);
  BN_ShiftRight(c, c, 3 + i % 7);
  BN_AddWord(c, c, static_cast<uint32_t>(i));
}

class RsaBlindedResults : public ::testing::TestWithParam<int> {};

TEST_P(RsaBlindedResults, ResultsMatchTheUnblindedOnesAcrossRedraws) {
  static RsaKey key;
  decode(&key, GetParam());
  EXPECT_EQ(key.blinding.usesLeft, 0) << "a key just decoded has no pair";
  BigNum c, want, got;
  for (int i = 0; i < 2 * RSA_BLINDING_USES + 3; ++i) {
    messageOf(&c, key, i);
    ASSERT_EQ(RSA_Private(&want, &c, &key), 1);
    ASSERT_EQ(RSA_PrivateBlinded(&got, &c, &key), 1) << "use " << i;
    ASSERT_TRUE(BN_Equal(&got, &want)) << "use " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(KeySizes, RsaBlindedResults, ::testing::Values(1024, 2048, 4096));

TEST(RsaBlindingPair, MovesOnEachUseAndIsDrawnAfreshWhenUsedUp) {
  static RsaKey key;
  decode(&key, 1024);
  BigNum c, m;
  messageOf(&c, key, 0);
  BigNum before, now, square;
  for (int i = 0; i < RSA_BLINDING_USES + 2; ++i) {
    ASSERT_EQ(RSA_PrivateBlinded(&m, &c, &key), 1);
    if (i == RSA_BLINDING_USES - 1) {
      // Used up: nothing is kept until the next draw.
      EXPECT_EQ(key.blinding.usesLeft, 0);
      continue;
    }
    EXPECT_EQ(key.blinding.usesLeft, RSA_BLINDING_USES - 1 - i % RSA_BLINDING_USES) << "use " << i;
    ASSERT_TRUE(soundPair(key)) << "use " << i;
    now = valueOf(key.blinding.a, key);
    if (i > 0 && i != RSA_BLINDING_USES) {
      ASSERT_EQ(BN_ModMul(&square, &before, &before, &key.n), 1);
      EXPECT_TRUE(BN_Equal(&now, &square)) << "use " << i << ": the square of the last pair";
    }
    if (i == RSA_BLINDING_USES) {
      ASSERT_EQ(BN_ModMul(&square, &before, &before, &key.n), 1);
      EXPECT_FALSE(BN_Equal(&now, &square)) << "a fresh draw";
    }
    EXPECT_FALSE(BN_Equal(&now, &before)) << "use " << i;
    before = now;
  }
}

TEST(RsaBlindingPair, HeldOtherOrFailedPairsAreNotUsed) {
  static RsaKey key, other;
  decode(&key, 1024);
  decode(&other, 1024);
  BigNum c, want, got;
  messageOf(&c, key, 5);
  ASSERT_EQ(RSA_Private(&want, &c, &key), 1);
  ASSERT_EQ(RSA_PrivateBlinded(&got, &c, &key), 1);
  const RsaBlinding kept = key.blinding;

  // Held by another operation: a pair of its own, the kept one untouched.
  key.blinding.busy = 1;
  ASSERT_EQ(RSA_PrivateBlinded(&got, &c, &key), 1);
  EXPECT_TRUE(BN_Equal(&got, &want));
  EXPECT_EQ(key.blinding.busy, 1u);
  key.blinding.busy = 0;
  EXPECT_EQ(std::memcmp(&key.blinding, &kept, sizeof kept), 0);

  // Another key's pair (one of the same size) is replaced by a draw.
  other.blinding = kept;
  BigNum otherWant;
  messageOf(&c, other, 5);
  ASSERT_EQ(RSA_Private(&otherWant, &c, &other), 1);
  ASSERT_EQ(RSA_PrivateBlinded(&got, &c, &other), 1);
  EXPECT_TRUE(BN_Equal(&got, &otherWant));
  EXPECT_NE(std::memcmp(other.blinding.a, kept.a, sizeof kept.a), 0);
  EXPECT_TRUE(soundPair(other));

  // A failed CRT half: the operation fails and the pair is dropped.
  BN_AddWord(&key.dP, &key.dP, 2);
  messageOf(&c, key, 5);
  EXPECT_EQ(RSA_PrivateBlinded(&got, &c, &key), -1);
  EXPECT_EQ(key.blinding.usesLeft, 0);
  const RsaBlinding none{};
  EXPECT_EQ(std::memcmp(key.blinding.a, none.a, sizeof none.a), 0);

  // Decoding anew starts without a pair.
  decode(&other, 1024);
  EXPECT_EQ(other.blinding.usesLeft, 0);
}

// One key under several threads: each operation blinds with the kept pair
// or, while another holds it, with one of its own, and every result is right.
TEST(RsaBlindingPair, OneKeyUnderSeveralThreads) {
  static RsaKey key;
  decode(&key, 1024);
  constexpr int kThreads = 4, kUses = 2 * RSA_BLINDING_USES;
  std::vector<BigNum> messages(kUses), wants(kUses);
  for (int i = 0; i < kUses; ++i) {
    messageOf(&messages[i], key, i);
    ASSERT_EQ(RSA_Private(&wants[i], &messages[i], &key), 1);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      BigNum got;
      for (int i = 0; i < kUses; ++i) {
        const int at = (i + t * 7) % kUses;
        if (RSA_PrivateBlinded(&got, &messages[at], &key) != 1 || !BN_Equal(&got, &wants[at])) ++wrong;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(key.blinding.busy, 0u);
  EXPECT_TRUE(key.blinding.usesLeft == 0 || soundPair(key));
}

}  // namespace
