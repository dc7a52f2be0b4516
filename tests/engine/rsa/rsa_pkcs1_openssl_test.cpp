// RSASSA-PKCS1-v1_5 with SHA-256 through the engine against `openssl
// pkeyutl`, both ways, at the four usual key sizes: the blinded private
// operation and the public one with the key's kept constants.
#include <gtest/gtest.h>

#include "common/rsakeys.h"
#include "common/testutil.h"
#include "engine/core/zeft.h"
#include "engine/hash/hash.h"

using zdtest::Bytes;

namespace {

constexpr int kRsaSha256 = 121501;  // the smallest size; larger keys work under it

TEST(RsaPkcs1Openssl, BothWaysAtEverySize) {
  const Bytes data(1000, 0x5a);
  Bytes digest(SHA256_DIGEST_LEN);
  Sha256Context h;
  SHA256_Init(&h);
  SHA256_Update(&h, data.data(), data.size());
  SHA256_Final(&h, digest.data());
  const std::string digestPath = zdtest::scratchFile("pkcs1.sha256", digest);
  for (int bits : {1024, 2048, 3072, 4096}) {
    SCOPED_TRACE(std::to_string(bits) + "-bit key");
    const auto& key = zdtest::rsaTestKey(bits);
    const std::string opts = " -pkeyopt digest:sha256 -in " + digestPath + " ";
    Bytes sig(1024);
    int len = 1024;
    ASSERT_EQ(ZEFT_SignData(key.privateDer.data(), static_cast<int>(key.privateDer.size()), kRsaSha256, sig.data(),
                            &len, data.data(), static_cast<int>(data.size())),
              0);
    sig.resize(len);
    EXPECT_EQ(len, bits / 8);
    const std::string sigPath = zdtest::scratchFile("pkcs1_" + std::to_string(bits), sig);
    EXPECT_NE(zdtest::openssl("pkeyutl -verify -pubin -inkey " + key.pubPath + " -sigfile " + sigPath + opts)
                  .find("Signature Verified Successfully"),
              std::string::npos);
    // The v1.5 signature is deterministic: openssl's must be the same octets.
    zdtest::openssl("pkeyutl -sign -inkey " + key.pemPath + " -out " + sigPath + ".openssl" + opts);
    const Bytes theirs = zdtest::readFile(sigPath + ".openssl");
    EXPECT_EQ(theirs, sig);
    EXPECT_EQ(ZEFT_VerifyData(key.publicDer.data(), static_cast<int>(key.publicDer.size()), kRsaSha256, theirs.data(),
                              static_cast<int>(theirs.size()), data.data(), static_cast<int>(data.size())),
              0);
    Bytes bad = theirs;
    bad[bad.size() / 2] ^= 0x10;
    EXPECT_EQ(ZEFT_VerifyData(key.publicDer.data(), static_cast<int>(key.publicDer.size()), kRsaSha256, bad.data(),
                              static_cast<int>(bad.size()), data.data(), static_cast<int>(data.size())),
              3116);
  }
}

}  // namespace
