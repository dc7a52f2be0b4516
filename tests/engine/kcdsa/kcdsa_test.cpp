// KCDSA: the KISA known answer, both forms of the witness hash, the hash and
// size variants, range checks, the seed expansion and parameter checks.
#include <gtest/gtest.h>

#include <map>

#include "common/kcdsakeys.h"
#include "common/testutil.h"
#include "engine/bn/modarith.h"
#include "engine/hash/hash.h"
#include "engine/kcdsa/kcdsa.h"

using zdtest::Bytes;

namespace {

// Signs and verifies with KCDSA keys read from vector files or generated on the spot, always over
// a hash of a key-derived prefix followed by the message. The known-answer test fixes the nonce so
// that r and s can be compared with the file, and other tests change one input at a time and
// expect refusal. The last two tests cover the seed expansion and the distinct return codes of the
// parameter checks.
std::string hexOf(const BigNum* a, int width) {
  Bytes b(static_cast<size_t>(width));
  // The fixed width keeps leading zero octets, so the text can be compared with the full-length
  // hex in the files.
  BN_ToBytesFixed(b.data(), a, width);
  return zdtest::toHex(b);
}

// h = Hash(z || M)
Bytes messageHash(const KcdsaKey& key, int hashKind, const std::string& msg) {
  // The 64-octet prefix z is derived from the key, so the same message hashes differently under
  // another key.
  uint8_t z[64];
  KCDSA_PublicKeyPrefix(&key, z);
  Bytes in(z, z + 64);
  in.insert(in.end(), msg.begin(), msg.end());
  Bytes h(static_cast<size_t>(KCDSA_HashLength(hashKind)));
  // Kind 1 is SHA-1 and 2 is SHA-256; any other value, 3 in these tests, is hashed with HAS-160.
  if (hashKind == 1)
    SHA1_Digest(h.data(), in.data(), in.size());
  else if (hashKind == 2)
    SHA256_Digest(h.data(), in.data(), in.size());
  else
    HAS160_Digest(h.data(), in.data(), in.size());
  return h;
}

using zdtest::FixedNonce;

TEST(Kcdsa, KisaKnownAnswer) {
  auto v = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  KcdsaKey key = zdtest::kcdsaKey(v);
  // y = g^(x^-1 mod q) mod p
  BigNum xi, y;
  ASSERT_EQ(BN_ModInverse(&xi, &key.x, &key.q), 1);
  BN_ModExp(&y, &key.g, &xi, &key.p);
  EXPECT_TRUE(BN_EqualMagnitude(&y, &key.y));

  Bytes h = messageHash(key, 3, v["M"]);
  EXPECT_EQ(zdtest::toHex(h), v["H"]);
  BigNum r, s, wantR, wantS;
  zdtest::bnFromHex(&wantR, v["R"]);
  zdtest::bnFromHex(&wantS, v["S"]);
  {
    // The inner block limits the nonce object's lifetime to the one signing call.
    FixedNonce nonce(v["K"]);
    ASSERT_EQ(KCDSA_Sign(&key, 3, &r, &s, h.data(), 20), 1);
  }
  EXPECT_EQ(hexOf(&r, 20), v["R"]);
  EXPECT_EQ(hexOf(&s, 20), v["S"]);
  EXPECT_EQ(KCDSA_Verify(&key, 3, h.data(), 20, &wantR, &wantS), 1);
  EXPECT_EQ(KCDSA_VerifyTrimmed(&key, 3, h.data(), 20, &wantR, &wantS), 1);

  // s = 0, s = q and s + q are refused; so is a changed message or r
  BigNum zero, t;
  BN_SetWord(&zero, 0);
  EXPECT_EQ(KCDSA_Verify(&key, 3, h.data(), 20, &wantR, &zero), -1);
  EXPECT_EQ(KCDSA_Verify(&key, 3, h.data(), 20, &wantR, &key.q), -1);
  BN_Add(&t, &wantS, &key.q);
  // s + q is congruent to s mod q and would satisfy the verification equation, so only the range
  // check can refuse it. In the same way s = q stands for 0.
  EXPECT_EQ(KCDSA_Verify(&key, 3, h.data(), 20, &wantR, &t), -1);
  Bytes h2 = messageHash(key, 3, v["M"] + ".");
  EXPECT_EQ(KCDSA_Verify(&key, 3, h2.data(), 20, &wantR, &wantS), -1);
  BN_Copy(&t, &wantR);
  t.limb[0] ^= 0x100;
  EXPECT_EQ(KCDSA_Verify(&key, 3, h.data(), 20, &t, &wantS), -1);
}

// The two forms hash the witness g^k mod p with or without its leading zero octets, so they differ
// only when it has some. The chosen nonce forces that case, and the signature then passes just the
// full-width check.
TEST(Kcdsa, LeadingZeroWitnessSeparatesTheForms) {
  auto v = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  KcdsaKey key = zdtest::kcdsaKey(v);
  Bytes h = messageHash(key, 1, "witness");
  BigNum r, s;
  {
    FixedNonce nonce("1ff");  // g^k mod p has a leading zero octet
    ASSERT_EQ(KCDSA_Sign(&key, 1, &r, &s, h.data(), 20), 1);
  }
  EXPECT_EQ(KCDSA_Verify(&key, 1, h.data(), 20, &r, &s), 1);
  EXPECT_EQ(KCDSA_VerifyTrimmed(&key, 1, h.data(), 20, &r, &s), -1);
  for (int i = 0; i < 3; ++i) {
    // These signatures must pass both checks, which calls for a witness without a leading zero
    // octet, where the two forms coincide.
    ASSERT_EQ(KCDSA_SignTrimmed(&key, 1, &r, &s, h.data(), 20), 1);
    EXPECT_EQ(KCDSA_Verify(&key, 1, h.data(), 20, &r, &s), 1);
    EXPECT_EQ(KCDSA_VerifyTrimmed(&key, 1, h.data(), 20, &r, &s), 1);
  }
}

TEST(Kcdsa, HashAndSizeVariants) {
  auto small = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  auto big = zdtest::readKcdsaFile("kcdsa2048_key.txt");
  struct Case {
    std::map<std::string, std::string>* key;
    int hashKind;
  } cases[] = {{&small, 1}, {&small, 3}, {&big, 1}, {&big, 2}, {&big, 3}};
  for (auto& cs : cases) {
    KcdsaKey key = zdtest::kcdsaKey(*cs.key);
    SCOPED_TRACE(std::to_string(BN_BitLength(&key.p)) + "/" + std::to_string(cs.hashKind));
    const int hLen = KCDSA_HashLength(cs.hashKind);
    Bytes h = messageHash(key, cs.hashKind, "variant");
    BigNum r, s;
    ASSERT_EQ(KCDSA_Sign(&key, cs.hashKind, &r, &s, h.data(), hLen), 1);
    // r is no longer than the hash: 20 octets allow at most 160 bits.
    EXPECT_LE(BN_BitLength(&r), 8 * hLen);
    EXPECT_EQ(KCDSA_Verify(&key, cs.hashKind, h.data(), hLen, &r, &s), 1);
    Bytes h2 = messageHash(key, cs.hashKind, "variant!");
    EXPECT_EQ(KCDSA_Verify(&key, cs.hashKind, h2.data(), hLen, &r, &s), -1);
    BN_AddWord(&s, &s, 1);
    EXPECT_EQ(KCDSA_Verify(&key, cs.hashKind, h.data(), hLen, &r, &s), -1);
  }
}

TEST(Kcdsa, SeedExpansion) {
  const uint8_t seed[3] = {1, 2, 3};
  uint8_t v0in[4] = {1, 2, 3, 0}, v0[20];
  HAS160_Digest(v0, v0in, 4);
  uint8_t out[108];
  // 128 bits are 16 octets, fewer than one 20-octet hash, and the low end is kept: the output is
  // v0 without its first 4 octets.
  ASSERT_EQ(KCDSA_PRG(out, 128, seed, 3), 16);
  EXPECT_EQ(zdtest::toHex(out, 16), zdtest::toHex(v0 + 4, 16));
  ASSERT_EQ(KCDSA_PRG(out, 860, seed, 3), 108);
  // 860 = 107 * 8 + 4, so the first of the 108 octets may use only its low 4 bits and stays below
  // 16.
  EXPECT_LT(out[0], 16);
  // The output is filled from its end: the block for counter 0 takes the last 20 octets, from
  // offset 88.
  EXPECT_EQ(zdtest::toHex(out + 88, 20), zdtest::toHex(v0, 20));
}

TEST(Kcdsa, GeneratedParametersAndTheirChecks) {
  KcdsaKey key;
  ASSERT_EQ(KCDSA_GenerateKey(&key, 512, 128), 1);
  // p may come out shorter than asked, while q must have exactly 128 bits.
  EXPECT_LE(BN_BitLength(&key.p), 512);
  EXPECT_EQ(BN_BitLength(&key.q), 128);
  Bytes h = messageHash(key, 1, "generated");
  BigNum r, s;
  ASSERT_EQ(KCDSA_Sign(&key, 1, &r, &s, h.data(), 20), 1);
  EXPECT_EQ(KCDSA_Verify(&key, 1, h.data(), 20, &r, &s), 1);

  // the 2048-bit set passes the checks; broken ones are refused by reason
  auto big = zdtest::readKcdsaFile("kcdsa2048_key.txt");
  KcdsaKey k2 = zdtest::kcdsaKey(big);
  EXPECT_EQ(KCDSA_GenerateKeyFromParams(&k2), 1);
  KcdsaKey bad = zdtest::kcdsaKey(big);
  BN_AddWord(&bad.q, &bad.q, 2);  // q no longer prime
  EXPECT_EQ(KCDSA_GenerateKeyFromParams(&bad), -1);
  // Each case starts from a fresh copy, so the earlier change cannot decide the result.
  bad = zdtest::kcdsaKey(big);
  BN_AddWord(&bad.g, &bad.g, 1);  // g^q != 1
  EXPECT_EQ(KCDSA_GenerateKeyFromParams(&bad), -2);
  // p - 1 not divisible by 2q: q of the 1024-bit set with the 2048-bit p
  auto smallV = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  KcdsaKey mixed = zdtest::kcdsaKey(big);
  zdtest::bnFromHex(&mixed.q, smallV["q"]);
  // 1 to any power is 1, so the g^q test passes whatever q is, and the borrowed q is itself prime;
  // that leaves the divisibility check to give -3.
  BN_SetWord(&mixed.g, 1);
  EXPECT_EQ(KCDSA_GenerateKeyFromParams(&mixed), -3);
}

}  // namespace
