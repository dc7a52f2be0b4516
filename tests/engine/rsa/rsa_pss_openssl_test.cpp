// RSASSA-PSS through the engine against `openssl dgst -sigopt
// rsa_padding_mode:pss`, with the salt as long as the digest.
#include <gtest/gtest.h>

#include "common/rsakeys.h"
#include "common/testutil.h"
#include "engine/core/zeft.h"

using zdtest::Bytes;

namespace {

// Signs with the engine and verifies with the openssl tool, then the other way round, for SHA-1
// and SHA-256 at several key sizes. Files in the scratch directory carry the data and signatures
// between the two. Both sides must use the same digest and salt length: the engine takes them from
// the algorithm number, openssl from its options.
TEST(RsaPssOpenssl, BothWays) {
  struct Case {
    int number, bits;
    const char* digest;
    int salt;
  } cases[] = {{131401, 1024, "sha1", 20}, {131402, 2048, "sha1", 20}, {131502, 2048, "sha256", 32},
               {131502, 4096, "sha256", 32}};
  const Bytes data(777, 0x42);
  const std::string dataPath = zdtest::scratchFile("pss.data", data);
  for (const Case& c : cases) {
    const auto& key = zdtest::rsaTestKey(c.bits);
    const std::string opts = std::string(" -") + c.digest + " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:" +
                             std::to_string(c.salt) + " ";
    Bytes sig(1024);
    int len = 1024;
    ASSERT_EQ(ZEFT_SignData(key.privateDer.data(), static_cast<int>(key.privateDer.size()), c.number, sig.data(), &len,
                            data.data(), static_cast<int>(data.size())),
              0);
    sig.resize(len);
    EXPECT_EQ(len, c.bits / 8);
    // Number and size together keep the files apart, as 131502 runs with two key sizes.
    const std::string sigPath = zdtest::scratchFile("pss" + std::to_string(c.number) + "_" + std::to_string(c.bits), sig);
    EXPECT_NE(zdtest::openssl("dgst" + opts + "-verify " + key.pubPath + " -signature " + sigPath + " " + dataPath)
                  .find("Verified OK"),
              std::string::npos);
    // The salt is random, so the two signatures differ and each is verified by the other side
    // instead of being compared.
    zdtest::openssl("dgst" + opts + "-sign " + key.pemPath + " -out " + sigPath + ".openssl " + dataPath);
    const Bytes theirs = zdtest::readFile(sigPath + ".openssl");
    EXPECT_EQ(ZEFT_VerifyData(key.publicDer.data(), static_cast<int>(key.publicDer.size()), c.number, theirs.data(),
                              static_cast<int>(theirs.size()), data.data(), static_cast<int>(data.size())),
              0);
    Bytes bad = theirs;
    // One flipped bit in the last octet must give 3116 instead of 0.
    bad.back() ^= 1;
    EXPECT_EQ(ZEFT_VerifyData(key.publicDer.data(), static_cast<int>(key.publicDer.size()), c.number, bad.data(),
                              static_cast<int>(bad.size()), data.data(), static_cast<int>(data.size())),
              3116);
  }
}

}  // namespace
