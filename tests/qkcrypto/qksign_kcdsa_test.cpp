// QKSign with KCDSA: the KISA known answer through the engine (z || M hashed
// by the binding), every KCDSA number one-shot and staged, the two forms of
// KCDSA-1024/SHA-1, and the provider's codes for bad signatures.
#include <gtest/gtest.h>


#include "common/kcdsakeys.h"
#include "common/binstr.h"
#include "common/testutil.h"
#include "engine/kcdsa/kcdsa.h"
#include "engine/core/zeft.h"
#include "src/QKCrypto/QKSign.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;

namespace {


zdtest::KcdsaBlobs blobsOf(const std::string& file) {
  return zdtest::kcdsaBlobs(zdtest::kcdsaKey(zdtest::readKcdsaFile(file)));
}

TEST(QKSignKcdsa, KisaKnownAnswerThroughTheEngine) {
  auto v = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  zdtest::KcdsaBlobs k = blobsOf("kcdsa1024_has160_kisa.txt");
  const std::string& m = v["M"];
  Bytes data(m.begin(), m.end());
  QKSign s;
  BinStr sig;
  int rc;
  {
    zdtest::FixedNonce nonce(v["K"]);
    rc = s.SignData(70, bin(k.priv), bin(data), sig);
  }
  ASSERT_EQ(rc, 0) << s.getErrorMsg().c_str();
  // SEQUENCE { BIT STRING (0 unused) R, INTEGER S }
  Bytes want = zdtest::hex("302d 0315 00" + v["R"] + " 0214" + v["S"]);
  EXPECT_EQ(zdtest::toHex(bytesOf(sig)), zdtest::toHex(want));
  EXPECT_EQ(s.VerifyData(70, bin(k.pub), bin(data), bin(want)), 0) << s.getErrorMsg().c_str();
}

struct KcCase {
  int algId;
  const char* file;
};

class QKSignKc : public ::testing::TestWithParam<KcCase> {};

TEST_P(QKSignKc, OneShotAndStaged) {
  const KcCase& c = GetParam();
  zdtest::KcdsaBlobs k = blobsOf(c.file);
  Bytes data(2500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + c.algId);
  QKSign s;
  BinStr sig;
  ASSERT_EQ(s.SignData(c.algId, bin(k.priv), bin(data), sig), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bin(k.pub), bin(data), sig), 0) << s.getErrorMsg().c_str();

  QKSign st;
  ASSERT_EQ(st.SignData_Init(c.algId, bin(k.priv)), 0) << st.getErrorMsg().c_str();
  for (size_t off = 0; off < data.size(); off += 500) ASSERT_EQ(st.SignData_Update(BinStr(data.data() + off, 500)), 0);
  BinStr staged;
  ASSERT_EQ(st.SignData_Final(staged), 0) << st.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bin(k.pub), bin(data), staged), 0) << s.getErrorMsg().c_str();
  ASSERT_EQ(st.VerifyData_Init(c.algId, bin(k.pub)), 0);
  ASSERT_EQ(st.VerifyData_Update(bin(data)), 0);
  EXPECT_EQ(st.VerifyData_Final(sig), 0) << st.getErrorMsg().c_str();

  // A corrupted signature: 14 for KCDSA-1024/SHA-1 (both forms tried), else 15.
  Bytes bad = bytesOf(sig);
  bad[6] ^= 0x40;
  EXPECT_EQ(s.VerifyData(c.algId, bin(k.pub), bin(data), bin(bad)), c.algId == 65 ? 14 : 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3116)"), std::string::npos) << s.getErrorMsg().c_str();
  Bytes cut(bad.begin(), bad.end() - 1);
  EXPECT_NE(s.VerifyData(c.algId, bin(k.pub), bin(data), bin(cut)), 0);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3115)"), std::string::npos) << s.getErrorMsg().c_str();
  Bytes shortKey(k.pub.begin(), k.pub.end() - 3);
  EXPECT_NE(s.VerifyData(c.algId, bin(shortKey), bin(data), sig), 0);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(1107)"), std::string::npos) << s.getErrorMsg().c_str();

  // Keys decoded once: their signatures verify with the blob, the blob's
  // with them, and the corrupted one fails with the same code.
  QKKey priv, pub;
  ASSERT_EQ(priv.Load(c.algId, bin(k.priv), true), 0) << priv.getErrorMsg().c_str();
  ASSERT_EQ(pub.Load(c.algId, bin(k.pub), false), 0) << pub.getErrorMsg().c_str();
  BinStr kept;
  ASSERT_EQ(s.SignWithKey(priv, bin(data), kept), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bin(k.pub), bin(data), kept), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyWithKey(pub, bin(data), sig), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyWithKey(pub, bin(data), bin(bad)), c.algId == 65 ? 14 : 15);
}

INSTANTIATE_TEST_SUITE_P(Kcdsa, QKSignKc,
                         ::testing::Values(KcCase{65, "kcdsa1024_has160_kisa.txt"}, KcCase{70, "kcdsa1024_has160_kisa.txt"},
                                           KcCase{66, "kcdsa2048_key.txt"}, KcCase{68, "kcdsa2048_key.txt"},
                                           KcCase{71, "kcdsa2048_key.txt"}),
                         [](const auto& info) { return "alg" + std::to_string(info.param.algId); });

TEST(QKSignKcdsa, FirstFormWithLeadingZeroWitnessVerifiesOneShot) {
  zdtest::KcdsaBlobs k = blobsOf("kcdsa1024_has160_kisa.txt");
  Bytes data = {'w'};
  QKSign st;
  BinStr sig;
  {
    zdtest::FixedNonce nonce("1ff");  // g^k mod p has a leading zero octet
    ASSERT_EQ(st.SignData_Init(65, bin(k.priv)), 0);
    ASSERT_EQ(st.SignData_Update(bin(data)), 0);
    ASSERT_EQ(st.SignData_Final(sig), 0);
  }
  QKSign s;
  EXPECT_EQ(s.VerifyData(65, bin(k.pub), bin(data), sig), 0) << s.getErrorMsg().c_str();
  // the trimmed form alone (no QKAlgID of its own) refuses it
  EXPECT_NE(ZEFT_VerifyData(k.pub.data(), static_cast<int>(k.pub.size()), 141403, sig.data(), sig.getLength(),
                            data.data(), 1),
            0);
  EXPECT_EQ(s.SignData(52, bin(k.priv), bin(data), sig), 1);
}

}  // namespace
