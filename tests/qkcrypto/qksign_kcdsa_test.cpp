// QKSign with KCDSA: the KISA known answer through the engine (z || M hashed
// by the binding), every KCDSA number one-shot and staged, the two forms of
// KCDSA-1024/SHA-1, and the provider's codes for bad signatures.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "common/testutil.h"
#include "engine/ec/scalar_random.h"
#include "engine/kcdsa/kcdsa.h"
#include "engine/core/zeft.h"
#include "src/QKCrypto/QKSign.h"

using zdtest::Bytes;

namespace {

BinStr bs(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }
Bytes bytesOf(const BinStr& s) { return Bytes(s.data(), s.data() + s.getLength()); }

std::map<std::string, std::string> readKeyFile(const std::string& name) {
  std::ifstream in(zdtest::vectorsDir() + "/kcdsa/" + name);
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find(" = ");
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    v[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return v;
}

void bn(BigNum* r, const std::string& h) {
  Bytes b = zdtest::hex(h.size() % 2 ? "0" + h : h);
  BN_FromBytes(r, b.data(), static_cast<int>(b.size()));
}

struct Blobs {
  Bytes priv, pub;
};

Blobs blobsOf(const std::string& file) {
  auto v = readKeyFile(file);
  KcdsaKey k;
  bn(&k.p, v["p"]);
  bn(&k.q, v["q"]);
  bn(&k.g, v["g"]);
  bn(&k.x, v["x"]);
  bn(&k.y, v["y"]);
  Blobs b;
  b.priv.resize(static_cast<size_t>(KCDSA_EncodePrivateKey(&k, nullptr)));
  KCDSA_EncodePrivateKey(&k, b.priv.data());
  b.pub.resize(static_cast<size_t>(KCDSA_EncodePublicKey(&k, nullptr)));
  KCDSA_EncodePublicKey(&k, b.pub.data());
  return b;
}

void fixedNonce(BigNum* r, const BigNum*, void* arg) { BN_Copy(r, static_cast<const BigNum*>(arg)); }

TEST(QKSignKcdsa, KisaKnownAnswerThroughTheEngine) {
  auto v = readKeyFile("kcdsa1024_has160_kisa.txt");
  Blobs k = blobsOf("kcdsa1024_has160_kisa.txt");
  const std::string& m = v["M"];
  Bytes data(m.begin(), m.end());
  BigNum nonce;
  bn(&nonce, v["K"]);
  RandScalarSetTestSource(fixedNonce, &nonce);
  QKSign s;
  BinStr sig;
  const int rc = s.SignData(70, bs(k.priv), bs(data), sig);
  RandScalarSetTestSource(nullptr, nullptr);
  ASSERT_EQ(rc, 0) << s.getErrorMsg().c_str();
  // SEQUENCE { BIT STRING (0 unused) R, INTEGER S }
  Bytes want = zdtest::hex("302d 0315 00" + v["R"] + " 0214" + v["S"]);
  EXPECT_EQ(zdtest::toHex(bytesOf(sig)), zdtest::toHex(want));
  EXPECT_EQ(s.VerifyData(70, bs(k.pub), bs(data), bs(want)), 0) << s.getErrorMsg().c_str();
}

struct KcCase {
  int algId;
  const char* file;
};

class QKSignKc : public ::testing::TestWithParam<KcCase> {};

TEST_P(QKSignKc, OneShotAndStaged) {
  const KcCase& c = GetParam();
  Blobs k = blobsOf(c.file);
  Bytes data(2500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + c.algId);
  QKSign s;
  BinStr sig;
  ASSERT_EQ(s.SignData(c.algId, bs(k.priv), bs(data), sig), 0) << s.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bs(k.pub), bs(data), sig), 0) << s.getErrorMsg().c_str();

  QKSign st;
  ASSERT_EQ(st.SignData_Init(c.algId, bs(k.priv)), 0) << st.getErrorMsg().c_str();
  for (size_t off = 0; off < data.size(); off += 500) ASSERT_EQ(st.SignData_Update(BinStr(data.data() + off, 500)), 0);
  BinStr staged;
  ASSERT_EQ(st.SignData_Final(staged), 0) << st.getErrorMsg().c_str();
  EXPECT_EQ(s.VerifyData(c.algId, bs(k.pub), bs(data), staged), 0) << s.getErrorMsg().c_str();
  ASSERT_EQ(st.VerifyData_Init(c.algId, bs(k.pub)), 0);
  ASSERT_EQ(st.VerifyData_Update(bs(data)), 0);
  EXPECT_EQ(st.VerifyData_Final(sig), 0) << st.getErrorMsg().c_str();

  // A corrupted signature: 14 for KCDSA-1024/SHA-1 (both forms tried), else 15.
  Bytes bad = bytesOf(sig);
  bad[6] ^= 0x40;
  EXPECT_EQ(s.VerifyData(c.algId, bs(k.pub), bs(data), bs(bad)), c.algId == 65 ? 14 : 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3116)"), std::string::npos) << s.getErrorMsg().c_str();
  Bytes cut(bad.begin(), bad.end() - 1);
  EXPECT_NE(s.VerifyData(c.algId, bs(k.pub), bs(data), bs(cut)), 0);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3115)"), std::string::npos) << s.getErrorMsg().c_str();
  Bytes shortKey(k.pub.begin(), k.pub.end() - 3);
  EXPECT_NE(s.VerifyData(c.algId, bs(shortKey), bs(data), sig), 0);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(1107)"), std::string::npos) << s.getErrorMsg().c_str();
}

INSTANTIATE_TEST_SUITE_P(Kcdsa, QKSignKc,
                         ::testing::Values(KcCase{65, "kcdsa1024_has160_kisa.txt"}, KcCase{70, "kcdsa1024_has160_kisa.txt"},
                                           KcCase{66, "kcdsa2048_key.txt"}, KcCase{68, "kcdsa2048_key.txt"},
                                           KcCase{71, "kcdsa2048_key.txt"}),
                         [](const auto& info) { return "alg" + std::to_string(info.param.algId); });

TEST(QKSignKcdsa, FirstFormWithLeadingZeroWitnessVerifiesOneShot) {
  Blobs k = blobsOf("kcdsa1024_has160_kisa.txt");
  Bytes data = {'w'};
  BigNum nonce;
  bn(&nonce, "1ff");  // g^k mod p has a leading zero octet
  RandScalarSetTestSource(fixedNonce, &nonce);
  QKSign st;
  ASSERT_EQ(st.SignData_Init(65, bs(k.priv)), 0);
  ASSERT_EQ(st.SignData_Update(bs(data)), 0);
  BinStr sig;
  const int rc = st.SignData_Final(sig);
  RandScalarSetTestSource(nullptr, nullptr);
  ASSERT_EQ(rc, 0);
  QKSign s;
  EXPECT_EQ(s.VerifyData(65, bs(k.pub), bs(data), sig), 0) << s.getErrorMsg().c_str();
  // the trimmed form alone (no QKAlgID of its own) refuses it
  EXPECT_NE(ZEFT_VerifyData(k.pub.data(), static_cast<int>(k.pub.size()), 141403, sig.data(), sig.getLength(),
                            data.data(), 1),
            0);
  EXPECT_EQ(s.SignData(52, bs(k.priv), bs(data), sig), 1);
}

}  // namespace
