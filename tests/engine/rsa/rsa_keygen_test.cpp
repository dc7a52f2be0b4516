// Key generation: the keys pass `openssl rsa -check` and satisfy the
// relations of their CRT values; the engine's key-pair slot writes both blobs.
#include <gtest/gtest.h>

#include "common/testutil.h"
#include "engine/bn/modarith.h"
#include "engine/core/zeft.h"
#include "engine/rsa/rsa.h"

using zdtest::Bytes;

namespace {

void expectSound(const RsaKey& key, int bits, const std::string& name) {
  EXPECT_EQ(BN_BitLength(&key.n), bits);
  EXPECT_GT(BN_Compare(&key.p, &key.q), 0);
  Bytes der(RSA_EncodePrivateKey(&key, nullptr));
  ASSERT_EQ(RSA_EncodePrivateKey(&key, der.data()), static_cast<int>(der.size()));
  const std::string path = zdtest::scratchDir() + "/" + name + ".der";
  zdtest::writeFile(path, der);
  EXPECT_NE(zdtest::openssl("rsa -check -noout -inform DER -in " + path).find("RSA key ok"), std::string::npos);
  // Private and public operation are inverse.
  BigNum m, c, back;
  BN_SetWord(&m, 0xC0FFEE);
  ASSERT_EQ(RSA_Public(&c, &m, &key), 1);
  ASSERT_EQ(RSA_Private(&back, &c, &key), 1);
  EXPECT_TRUE(BN_Equal(&back, &m));
}

TEST(RsaKeyGeneration, TwoAndThreePrimes) {
  static RsaKey key;
  ASSERT_EQ(RSA_GenerateKey(&key, 1024, 65537), 1);
  EXPECT_EQ(key.primeCount, 2);
  expectSound(key, 1024, "gen1024");
  ASSERT_EQ(RSA_GenerateMultiPrimeKey(&key, 1536, 3, 3), 1);
  EXPECT_EQ(key.primeCount, 3);
  expectSound(key, 1536, "gen1536x3");
  // Sizes and exponents for which no key can be made are refused, not looped on.
  EXPECT_EQ(RSA_GenerateKey(&key, 1024, 65536), -1);
  EXPECT_EQ(RSA_GenerateKey(&key, 1024, 1), -1);
  EXPECT_EQ(RSA_GenerateKey(&key, 8192, 65537), -1);
}

TEST(RsaKeyGeneration, EngineKeyPairSlot) {
  ZeftContext* ctx = ZEFT_NewContext();
  ASSERT_EQ(ZEFT_SelectCipher(ctx, 12001, ZEFT_MODE_PUBLIC), 0);
  ASSERT_NE(ctx->generateKeyPair, nullptr);
  Bytes priv(2000), pub(400);
  int privLen = 10, pubLen = 400;
  const Bytes exponent = zdtest::hex("02 01 03");
  EXPECT_EQ(ctx->generateKeyPair(ctx, priv.data(), &privLen, pub.data(), &pubLen, exponent.data(), 3), 1);
  EXPECT_EQ(ctx->result, ZEFT_NOT_ENOUGH_BUFFER);
  privLen = 2000;
  ASSERT_EQ(ctx->generateKeyPair(ctx, priv.data(), &privLen, pub.data(), &pubLen, exponent.data(), 3), 0);
  ZEFT_FreeContext(ctx);
  priv.resize(privLen);
  pub.resize(pubLen);
  static RsaKey key;
  ASSERT_EQ(RSA_DecodePrivateKey(&key, priv.data(), privLen), 1);
  EXPECT_EQ(BN_BitLength(&key.n), 1024);
  EXPECT_TRUE(BN_IsOdd(&key.e) && key.e.used == 1 && key.e.limb[0] == 3);
  // The pair signs and verifies through the engine.
  const Bytes data(100, 0x33);
  Bytes sig(128);
  int sigLen = 128;
  ASSERT_EQ(ZEFT_SignData(priv.data(), privLen, 121501, sig.data(), &sigLen, data.data(), 100), 0);
  EXPECT_EQ(ZEFT_VerifyData(pub.data(), pubLen, 121501, sig.data(), sigLen, data.data(), 100), 0);
}

}  // namespace
