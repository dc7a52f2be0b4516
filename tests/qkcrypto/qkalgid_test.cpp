// The translation of the system's algorithm, mode and padding numbers, and
// the getters that name them, checked by the openssl command line.
#include <gtest/gtest.h>

#include <type_traits>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKCrypto.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKSign.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;
using zdtest::hexOf;

namespace {

// The two numberings have names of their own in the signatures.
static_assert(std::is_same_v<decltype(&QKCrypto::toZeftAlgId), ZeftAlgId (*)(QKAlgID)>);
static_assert(std::is_same_v<decltype(&QKCrypto::algId_SHA256), QKAlgID (*)()>);
static_assert(std::is_same_v<decltype(&QKSign::SignData), int (QKSign::*)(QKAlgID, const BinStr&, const BinStr&, BinStr&)>);

// The translation knows 53 numbers and refuses every other one; which
// algorithm each getter's number runs is proven below by openssl.
TEST(QKAlgId, TheNumbersTheTranslationKnows) {
  int count = 0;
  for (int id = -5; id < 200; ++id) count += QKCrypto::toZeftAlgId(id) != -1;
  EXPECT_EQ(count, 53);
  for (int id : {52, 1, 43, 64, 67, 69, 78}) EXPECT_EQ(QKCrypto::toZeftAlgId(id), -1) << id;
}

TEST(QKAlgId, ModesAndPaddings) {
  const int modes[][2] = {{0, -1}, {1, 7}, {2, 6}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, -1}};
  for (const auto& m : modes) EXPECT_EQ(QKCrypto::toZeftMode(m[0]), m[1]) << m[0];
  const int paddings[][2] = {{-1, -1}, {0, 0}, {1, 3}, {2, 8}, {3, 10}, {4, 10}, {5, -1}};
  for (const auto& p : paddings) EXPECT_EQ(QKCrypto::toZeftPadding(p[0]), p[1]) << p[0];
  for (int p = -1; p <= 5; ++p) EXPECT_EQ(QKCrypto::toNeatPadding(p), p >= 0 && p <= 4 ? p : -1) << p;
}

// Callers use the getters instead of literals, so a getter must name the
// algorithm it says: its number, handed to the provider, gives what the
// algorithm of that name in openssl gives.  The getters of algorithms
// openssl does not have (HAS-160, NEAT, NES, RC2 with a 256-bit key,
// KCDSA, the curves' signature numbers, the random generator) are proven
// by their standards' vectors in the providers' own tests.
TEST(QKAlgIdOpenssl, GettersRunTheAlgorithmOfTheirName) {
  const Bytes data = zdtest::bytes("thirty-seven bytes of data to be run.");
  ASSERT_EQ(data.size(), 37u);
  const std::string in = zdtest::scratchDir() + "/alg.in";
  zdtest::writeFile(in, data);
  const std::string out = zdtest::scratchDir() + "/alg.out";
  auto firstWord = [](const std::string& text) { return text.substr(0, text.find(' ')); };

  const std::pair<QKAlgID (*)(), const char*> digests[] = {
      {QKCrypto::algId_MD5, "md5"}, {QKCrypto::algId_SHA1, "sha1"}, {QKCrypto::algId_SHA256, "sha256"}};
  for (const auto& [get, name] : digests) {
    QKHash hash;
    BinStr digest;
    ASSERT_EQ(hash.DigestData(get(), bin(data), digest), 0) << name;
    EXPECT_EQ(hexOf(digest), firstWord(zdtest::openssl(std::string("dgst -r -") + name + " " + in))) << name;
  }

  const Bytes macKey = zdtest::hex("000102030405060708090a0b0c0d0e0f10111213");
  const std::pair<QKAlgID (*)(), const char*> macs[] = {{QKCrypto::algId_HMAC_SHA1, "sha1"},
                                                         {QKCrypto::algId_HMAC_SHA256, "sha256"}};
  for (const auto& [get, name] : macs) {
    QKMac mac;
    BinStr tag;
    ASSERT_EQ(mac.GenerateMAC(get(), bin(macKey), bin(data), tag), 0) << name;
    EXPECT_EQ(hexOf(tag), firstWord(zdtest::openssl(std::string("dgst -r -") + name + " -mac HMAC -macopt hexkey:" +
                                                    zdtest::toHex(macKey) + " " + in)))
        << name;
  }

  // In CBC with PKCS#5 padding (openssl's own padding), and in ECB without
  // padding over whole blocks; RC4 runs under the ECB number.
  struct Cipher {
    QKAlgID (*get)();
    const char* cbc;
    const char* ecb;
    int keyLength, block;
  };
  const Cipher ciphers[] = {
      {QKCrypto::algId_DES, "des-cbc", "des-ecb", 8, 8},
      {QKCrypto::algId_DES_EDE2, "des-ede-cbc", "des-ede", 16, 8},
      {QKCrypto::algId_3DES, "des-ede3-cbc", "des-ede3", 24, 8},
      {QKCrypto::algId_SEED, "seed-cbc", "seed-ecb", 16, 16},
      {QKCrypto::algId_ARIA, "aria-128-cbc", "aria-128-ecb", 16, 16},
      {QKCrypto::algId_RC2_40, "rc2-40-cbc", nullptr, 5, 8},
      {QKCrypto::algId_RC2_64, "rc2-64-cbc", nullptr, 8, 8},
      {QKCrypto::algId_RC2_128, "rc2-cbc", "rc2-ecb", 16, 8},
      {QKCrypto::algId_RC4, nullptr, "rc4", 16, 1},
  };
  const std::string legacy = " -provider legacy -provider default";
  for (const Cipher& c : ciphers) {
    Bytes key(static_cast<size_t>(c.keyLength)), iv(static_cast<size_t>(c.block));
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x11 * i + 3);
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<uint8_t>(0xa0 + i);
    const std::string k = " -K " + zdtest::toHex(key);
    QKEncrypt enc;
    BinStr cipherText;
    if (c.cbc) {
      ASSERT_EQ(enc.EncryptData(c.get(), QKCrypto::mode_CBC(), bin(key), bin(iv), bin(data), cipherText,
                                QKCrypto::padding_PKCS5()),
                0)
          << c.cbc;
      zdtest::openssl(std::string("enc -") + c.cbc + k + " -iv " + zdtest::toHex(iv) + " -in " + in + " -out " + out +
                      legacy);
      EXPECT_EQ(bytesOf(cipherText), zdtest::readFile(out)) << c.cbc;
    }
    if (c.ecb) {
      const Bytes whole(data.begin(), data.begin() + 32);
      const std::string wholeIn = zdtest::scratchDir() + "/alg32.in";
      zdtest::writeFile(wholeIn, whole);
      ASSERT_EQ(enc.EncryptData(c.get(), QKCrypto::mode_ECB(), bin(key), BinStr(), bin(whole), cipherText,
                                QKCrypto::padding_NONE()),
                0)
          << c.ecb;
      zdtest::openssl(std::string("enc -") + c.ecb + k + " -nopad -in " + wholeIn + " -out " + out + legacy);
      EXPECT_EQ(bytesOf(cipherText), zdtest::readFile(out)) << c.ecb;
    }
  }
}

}  // namespace
