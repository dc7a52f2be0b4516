// QKSign with RSA PKCS#1 v1.5: openssl checks every signature number, and the
// provider's codes and error trail on failure.
#include <gtest/gtest.h>

#include <regex>

#include "common/rsakeys.h"
#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKSign.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::bytesOf;

namespace {


struct SignCase {
  int algId;
  const char* digest;  // the openssl digest option
  int bits;
};

// Every RSA signature number with a key of its own size, and the larger keys
// under the 2048-bit numbers.
const SignCase kCases[] = {
    {53, "md5", 1024},    {54, "md5", 2048},    {55, "sha1", 512},    {56, "sha1", 1024},   {57, "sha1", 2048},
    {58, "sha256", 1024}, {59, "sha256", 2048}, {54, "md5", 3072},    {57, "sha1", 3072},   {59, "sha256", 3072},
    {54, "md5", 4096},    {57, "sha1", 4096},   {59, "sha256", 4096},
};

class QKSignOpenssl : public ::testing::TestWithParam<SignCase> {};

TEST_P(QKSignOpenssl, SignatureEqualsOpensslAndVerifiesBothWays) {
  const SignCase& c = GetParam();
  const auto& key = zdtest::rsaTestKey(c.bits);
  Bytes data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + c.bits);
  const std::string dataPath = zdtest::scratchFile("data" + std::to_string(c.algId) + "_" + std::to_string(c.bits), data);

  QKSign s;
  BinStr sig;
  ASSERT_EQ(s.SignData(c.algId, bin(key.privateDer), bin(data), sig), 0) << s.getErrorMsg().c_str();
  const std::string ours = zdtest::scratchFile("sig" + std::to_string(c.algId) + "_" + std::to_string(c.bits), bytesOf(sig));
  const std::string theirs = ours + ".openssl";
  zdtest::openssl(std::string("dgst -") + c.digest + " -sign " + key.pemPath + " -out " + theirs + " " + dataPath);
  EXPECT_EQ(bytesOf(sig), zdtest::readFile(theirs));
  EXPECT_NE(zdtest::openssl(std::string("dgst -") + c.digest + " -verify " + key.pubPath + " -signature " + ours +
                            " " + dataPath)
                .find("Verified OK"),
            std::string::npos);
  EXPECT_EQ(s.VerifyData(c.algId, bin(key.publicDer), bin(data), sig), 0) << s.getErrorMsg().c_str();

  // Staged, chunk by chunk, gives the same (deterministic) signature.
  QKSign st;
  ASSERT_EQ(st.SignData_Init(c.algId, bin(key.privateDer)), 0) << st.getErrorMsg().c_str();
  for (size_t off = 0; off < data.size(); off += 1000) {
    ASSERT_EQ(st.SignData_Update(BinStr(data.data() + off, 1000)), 0);
  }
  BinStr staged;
  ASSERT_EQ(st.SignData_Final(staged), 0) << st.getErrorMsg().c_str();
  EXPECT_TRUE(staged == sig);
  ASSERT_EQ(st.VerifyData_Init(c.algId, bin(key.publicDer)), 0);
  ASSERT_EQ(st.VerifyData_Update(bin(data)), 0);
  EXPECT_EQ(st.VerifyData_Final(sig), 0) << st.getErrorMsg().c_str();

  // One changed octet anywhere is a failed verification.
  BinStr bad(sig);
  unsigned char b0 = 0;
  bad.getAt(sig.getLength() / 2, &b0);
  bad.setAt(sig.getLength() / 2, static_cast<unsigned char>(b0 ^ 0x01));
  EXPECT_EQ(s.VerifyData(c.algId, bin(key.publicDer), bin(data), bad), 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("Final stage; Verification of signature or MAC failed.(3116)"),
            std::string::npos)
      << s.getErrorMsg().c_str();

  // Keys decoded once sign the same signature and verify as the blobs do,
  // with the same codes; a public key is no signing key.
  QKKey priv, pub;
  ASSERT_EQ(priv.Load(c.algId, bin(key.privateDer), true), 0) << priv.getErrorMsg().c_str();
  ASSERT_EQ(pub.Load(c.algId, bin(key.publicDer), false), 0) << pub.getErrorMsg().c_str();
  for (int i = 0; i < 2; ++i) {
    BinStr kept;
    ASSERT_EQ(s.SignWithKey(priv, bin(data), kept), 0) << s.getErrorMsg().c_str();
    EXPECT_TRUE(kept == sig);
    EXPECT_EQ(s.VerifyWithKey(pub, bin(data), sig), 0) << s.getErrorMsg().c_str();
  }
  EXPECT_EQ(s.VerifyWithKey(pub, bin(data), bad), 15);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(3116)"), std::string::npos) << s.getErrorMsg().c_str();
  BinStr none;
  EXPECT_EQ(s.SignWithKey(pub, bin(data), none), 11);
  EXPECT_NE(std::string(s.getErrorMsg().c_str()).find("(1107)"), std::string::npos) << s.getErrorMsg().c_str();
  QKKey wrong;
  EXPECT_EQ(wrong.Load(c.algId, bin(key.publicDer), true), 2);
}

INSTANTIATE_TEST_SUITE_P(Rsa, QKSignOpenssl, ::testing::ValuesIn(kCases), [](const auto& info) {
  return "alg" + std::to_string(info.param.algId) + "_" + std::to_string(info.param.bits);
});

// "[QKSign.cpp:<line>]QKSign::<method>-<var>(<code>)" and the message after a comma.
void expectTrail(QKSign& s, const std::string& method, const std::string& var, int code, const std::string& message) {
  std::string expected = "\\[QKSign\\.cpp:[0-9]+\\]QKSign::" + method + "-" + std::regex_replace(var, std::regex(R"([()\[\].])"), R"(\$&)") + "\\(" +
                         std::to_string(code) + "\\)";
  if (!message.empty()) expected += "," + std::regex_replace(message, std::regex(R"([()\[\].;])"), R"(\$&)");
  EXPECT_TRUE(std::regex_match(s.getErrorMsg().c_str(), std::regex(expected))) << s.getErrorMsg().c_str();
}

TEST(QKSignErrors, CodesAndTrail) {
  const auto& key = zdtest::rsaTestKey(1024);
  const BinStr data("abc");
  BinStr sig;
  QKSign s;
  EXPECT_EQ(s.SignData(52, bin(key.privateDer), data, sig), 1);
  expectTrail(s, "SignData", "The AlgID(52) does not supported.", 1, "");
  EXPECT_EQ(s.VerifyData(78, bin(key.publicDer), data, sig), 1);
  expectTrail(s, "VerifyData", "The AlgID(78) does not supported.", 1, "");

  const Bytes cut(key.privateDer.begin(), key.privateDer.end() - 10);
  EXPECT_EQ(s.SignData(56, bin(cut), data, sig), 11);
  expectTrail(s, "SignData", "ZEFT_SignData", 11, "Init stage; Invalid key value.(1107)");

  // A 1024-bit key under a 2048-bit number: refused for signing as it is for verifying.
  EXPECT_EQ(s.SignData(59, bin(key.privateDer), data, sig), 11);
  expectTrail(s, "SignData", "ZEFT_SignData", 11, "Init stage; Invalid key value.(1107)");
  EXPECT_EQ(s.VerifyData(59, bin(key.publicDer), data, sig), 15);

  EXPECT_EQ(s.SignData_Update(data), 1);
  expectTrail(s, "SignData_Update", "m_pZEFTCtx", 1, "At first, You must init(SignData_Init).");
  EXPECT_EQ(s.SignData_Final(sig), 1);
  expectTrail(s, "SignData_Final", "m_pZEFTCtx", 1, "At first, You must init(SignData_Init).");
  EXPECT_EQ(s.VerifyData_Final(sig), 1);
  expectTrail(s, "VerifyData_Final", "m_pZEFTCtx", 1, "At first, You must init(VerifyData_Init).");

  EXPECT_EQ(s.SignData_Init(52, bin(key.privateDer)), 2);
  EXPECT_EQ(s.SignData_Update(data), 1);  // the failed Init left no operation
  EXPECT_EQ(s.SignData_Init(56, bin(cut)), 3);
  expectTrail(s, "SignData_Init", "ZEFT_SignDataInit", 3, " Invalid key value.(107)");

  ASSERT_EQ(s.SignData_Init(56, bin(key.privateDer)), 0);
  ASSERT_EQ(s.SignData_Update(data), 0);
  ASSERT_EQ(s.SignData_Final(sig), 0);
  EXPECT_EQ(s.SignData_Final(sig), 1);  // a second Final after a successful one

  // A signature value of n or more is refused, never reduced.
  QKSign v;
  const Bytes& pub = key.publicDer;
  const Bytes n(pub.begin() + 8, pub.begin() + 8 + 128);  // 30 81 89 02 81 81 00 <n>
  EXPECT_EQ(v.VerifyData(56, bin(pub), data, bin(n)), 15);
  Bytes all(128, 0xff);
  EXPECT_EQ(v.VerifyData(56, bin(pub), data, bin(all)), 15);
}

// A QKSign given the same key bytes again keeps the key decoded; whatever
// comes after (a key that differs in one octet, a cut one, another number,
// a bad signature) gives the code, trail and signature a new object gives,
// on its first call and on a second with the same bytes.
TEST(QKSignKeptKey, AnyOtherInputGivesWhatANewObjectGives) {
  const auto& key = zdtest::rsaTestKey(2048);
  const BinStr data("kept between calls");
  auto changed = [](const Bytes& der, size_t at) {
    Bytes b = der;
    b[at] ^= 0x40;
    return b;
  };
  const Bytes& priv = key.privateDer;
  const Bytes& pub = key.publicDer;
  struct Input {
    const char* what;
    int algId;
    Bytes key;
  };
  const Input signing[] = {
      {"the key", 59, priv},
      {"another number", 57, priv},
      {"a changed length octet", 59, changed(priv, 1)},
      {"a changed modulus octet", 59, changed(priv, 40)},
      {"a changed prime octet", 59, changed(priv, priv.size() / 2)},
      {"a changed last octet", 59, changed(priv, priv.size() - 1)},
      {"a cut key", 59, Bytes(priv.begin(), priv.end() - 1)},
      {"no key", 59, Bytes()},
      {"an unknown number", 52, priv},
      {"the key again", 59, priv},
  };
  QKSign kept;
  BinStr first;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kept.SignData(59, bin(priv), data, first), 0) << kept.getErrorMsg().c_str();
  for (const Input& in : signing) {
    QKSign fresh;
    BinStr want, got;
    const int code = fresh.SignData(in.algId, bin(in.key), data, want);
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(kept.SignData(in.algId, bin(in.key), data, got), code) << in.what << ", call " << call;
      if (code == 0) {
        EXPECT_TRUE(got == want) << in.what << ", call " << call;
      } else {
        EXPECT_STREQ(kept.getErrorMsg().c_str(), fresh.getErrorMsg().c_str()) << in.what << ", call " << call;
      }
    }
  }
  BinStr again;
  ASSERT_EQ(kept.SignData(59, bin(priv), data, again), 0);
  EXPECT_TRUE(again == first);

  BinStr bad(first);
  unsigned char b0 = 0;
  bad.getAt(10, &b0);
  bad.setAt(10, static_cast<unsigned char>(b0 ^ 1));
  struct Check {
    const char* what;
    int algId;
    Bytes key;
    BinStr sig;
  };
  const Check verifying[] = {
      {"the key", 59, pub, first},
      {"a bad signature", 59, pub, bad},
      {"another number", 57, pub, first},
      {"a changed modulus octet", 59, changed(pub, 20), first},
      {"a changed exponent octet", 59, changed(pub, pub.size() - 1), first},
      {"a cut key", 59, Bytes(pub.begin(), pub.end() - 1), first},
      {"the private key", 59, priv, first},
      {"the key again", 59, pub, first},
  };
  for (int i = 0; i < 2; ++i) ASSERT_EQ(kept.VerifyData(59, bin(pub), data, first), 0);
  for (const Check& in : verifying) {
    QKSign fresh;
    const int code = fresh.VerifyData(in.algId, bin(in.key), data, in.sig);
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(kept.VerifyData(in.algId, bin(in.key), data, in.sig), code) << in.what << ", call " << call;
      if (code != 0) {
        EXPECT_STREQ(kept.getErrorMsg().c_str(), fresh.getErrorMsg().c_str()) << in.what << ", call " << call;
      }
    }
  }
}

// Anyone who can have the key holder run the raw private operation over 32
// chosen octets must not get a signature out of it: the recovered block has
// to hold the DigestInfo of the hash the number names.  The raw public
// operation still recovers the bare digest for the callers that want it.
TEST(QKSignForgery, BareDigestBlockIsNoSignature) {
  struct Row {
    int signAlg, hashAlg, encAlg, bits;
    const char* digest;
  } rows[] = {{59, 6, 38, 2048, "sha256"}, {57, 5, 38, 2048, "sha1"}, {56, 5, 37, 1024, "sha1"},
              {53, 3, 37, 1024, "md5"}};
  const BinStr data("pay the bearer");
  for (const Row& r : rows) {
    const auto& key = zdtest::rsaTestKey(r.bits);
    QKHash h;
    BinStr digest, forged, recovered;
    ASSERT_EQ(h.DigestData(r.hashAlg, data, digest), 0);
    QKEncrypt e;
    ASSERT_EQ(e.EncryptData(r.encAlg, 1, bin(key.privateDer), BinStr(), digest, forged, 0), 0) << e.getErrorMsg().c_str();
    QKSign s;
    EXPECT_EQ(s.VerifyData(r.signAlg, bin(key.publicDer), data, forged), 15) << r.signAlg;
    ASSERT_EQ(s.VerifyData_Init(r.signAlg, bin(key.publicDer)), 0);
    ASSERT_EQ(s.VerifyData_Update(data), 0);
    EXPECT_EQ(s.VerifyData_Final(forged), 2) << r.signAlg;

    const std::string tag = std::to_string(r.signAlg);
    const std::string dataPath = zdtest::scratchFile("forge_data" + tag, bytesOf(data));
    const std::string sigPath = zdtest::scratchFile("forge_sig" + tag, bytesOf(forged));
    std::string out;
    EXPECT_NE(zdtest::run("openssl dgst -" + std::string(r.digest) + " -verify " + key.pubPath + " -signature " +
                              sigPath + " " + dataPath + " 2>&1",
                          &out),
              0)
        << out;

    ASSERT_EQ(e.DecryptData(r.encAlg, 2, bin(key.publicDer), BinStr(), forged, recovered, 0), 0);
    EXPECT_TRUE(recovered == digest);
  }
}

}  // namespace
