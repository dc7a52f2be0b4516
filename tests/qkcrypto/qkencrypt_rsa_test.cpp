// RSA encryption numbers of QKEncrypt both ways with `openssl pkeyutl`.
#include <gtest/gtest.h>

#include "common/rsakeys.h"
#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKEncrypt.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;

namespace {


struct RsaCase {
  int algId;
  int bits;
  const char* pkeyopt;  // "" for PKCS#1 v1.5
  int maxMessage;
};

const RsaCase kCases[] = {
    {36, 512, "", 53},
    {37, 1024, "", 117},
    {38, 2048, "", 245},
    {38, 4096, "", 501},  // the 2048-bit number carries a 4096-bit key
    {40, 1024, "-pkeyopt rsa_padding_mode:oaep", 86},
    {41, 2048, "-pkeyopt rsa_padding_mode:oaep", 214},
    {41, 4096, "-pkeyopt rsa_padding_mode:oaep", 470},
};

class QKEncryptRsa : public ::testing::TestWithParam<RsaCase> {};

TEST_P(QKEncryptRsa, BothWaysWithOpenssl) {
  const RsaCase& c = GetParam();
  const auto& key = zdtest::rsaTestKey(c.bits);
  const std::string tag = std::to_string(c.algId) + "_" + std::to_string(c.bits);
  for (int len : {0, 1, c.maxMessage}) {
    Bytes msg(len);
    for (int i = 0; i < len; ++i) msg[i] = static_cast<uint8_t>(i + 1);
    QKEncrypt q;
    BinStr ct, pt;
    // API mode 2: the public key; mode 1: the private key.
    ASSERT_EQ(q.EncryptData(c.algId, 2, bin(key.publicDer), BinStr(), bin(msg), ct, 0), 0) << q.getErrorMsg().c_str();
    EXPECT_EQ(ct.getLength(), c.bits / 8);
    const std::string ctPath = zdtest::scratchFile("rsa_ct" + tag, bytesOf(ct));
    zdtest::openssl("pkeyutl -decrypt -inkey " + key.pemPath + " " + c.pkeyopt + " -in " + ctPath + " -out " + ctPath +
                    ".pt");
    EXPECT_EQ(zdtest::readFile(ctPath + ".pt"), msg) << len;

    const std::string msgPath = zdtest::scratchFile("rsa_msg" + tag, msg);
    zdtest::openssl("pkeyutl -encrypt -pubin -inkey " + key.pubPath + " " + c.pkeyopt + " -in " + msgPath + " -out " +
                    msgPath + ".ct");
    ASSERT_EQ(q.DecryptData(c.algId, 1, bin(key.privateDer), BinStr(), bin(zdtest::readFile(msgPath + ".ct")), pt, 0), 0)
        << q.getErrorMsg().c_str();
    EXPECT_EQ(bytesOf(pt), msg) << len;

    // Staged: everything waits for Final.
    QKEncrypt s;
    BinStr out;
    ASSERT_EQ(s.Init(c.algId, 1, bin(key.privateDer), BinStr()), 0);
    ASSERT_EQ(s.DecryptData_Update(ct, &out), 0);
    EXPECT_EQ(out.getLength(), 0);
    ASSERT_EQ(s.DecryptData_Final(&out, 0), 0) << s.getErrorMsg().c_str();
    EXPECT_EQ(bytesOf(out), msg);
  }
  // One octet more than the scheme carries is refused.
  QKEncrypt q;
  BinStr ct;
  EXPECT_EQ(q.EncryptData(c.algId, 2, bin(key.publicDer), BinStr(), bin(Bytes(c.maxMessage + 1, 1)), ct, 0), 16);
  // A changed ciphertext does not decrypt.
  ASSERT_EQ(q.EncryptData(c.algId, 2, bin(key.publicDer), BinStr(), BinStr("secret"), ct, 0), 0);
  ct.setAt(5, static_cast<unsigned char>(ct.data()[5] ^ 0x40));
  BinStr pt;
  EXPECT_EQ(q.DecryptData(c.algId, 1, bin(key.privateDer), BinStr(), ct, pt, 0), 9);
}

INSTANTIATE_TEST_SUITE_P(Openssl, QKEncryptRsa, ::testing::ValuesIn(kCases), [](const auto& info) {
  return "alg" + std::to_string(info.param.algId) + "_" + std::to_string(info.param.bits);
});

// An RSA ciphertext is one modulus long: an empty one is no ciphertext under
// any number or key, one-shot or staged.
TEST(QKEncryptRsaEmpty, EmptyCiphertextIsRefused) {
  const auto& key = zdtest::rsaTestKey(2048);
  for (int algId : {36, 37, 38, 40, 41}) {
    for (int mode : {1, 2}) {
      const BinStr k = bin(mode == 1 ? key.privateDer : key.publicDer);
      QKEncrypt q;
      BinStr pt("unchanged");
      EXPECT_EQ(q.DecryptData(algId, mode, k, BinStr(), BinStr(), pt, 0), 9) << algId << "/" << mode;
      EXPECT_TRUE(pt == "unchanged");
      QKEncrypt s;
      BinStr out;
      ASSERT_EQ(s.Init(algId, mode, k, BinStr()), 0);
      ASSERT_EQ(s.DecryptData_Update(BinStr(), &out), 0);
      EXPECT_EQ(s.DecryptData_Final(&out, 0), 1) << algId << "/" << mode;
    }
  }
}

}  // namespace
