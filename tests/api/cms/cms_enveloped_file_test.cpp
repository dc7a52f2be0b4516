// The file-streamed EnvelopedData exports over real files: content of every
// size around the 8192-byte chunk encrypted for the fixture's recipient with
// every content cipher, embedded and as a separate ciphertext, opened by
// `openssl cms -decrypt` (for the ciphers openssl has) and by ourselves;
// openssl's own files read where their layout is the streamed one; and one
// table of faults, each leaving no output behind and the input as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "cms_fixture.h"
#include "file_streams.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using zdtest::Bin;
using apitest::failedWith;
using cmstest::fixture;
using cmstest::freshDir;
using cmstest::sameFile;
using cmstest::sizeOf;
using cmstest::tlvEnd;
using cmstest::writeContent;
using zdtest::Bytes;
using zdtest::cat;
using zdtest::hex;
using zdtest::shellQuote;
using zdtest::tlv;

const Bytes kEnvelopedDataOid = hex("06 09 2a 86 48 86 f7 0d 01 07 03");

struct Cipher {
  const char* name;
  int nSymAlg;
  uint64_t block;
  bool openssl;  // openssl opens it (NEAT it has not; ARIA it knows by
                 // another identifier than the one written here)
};
const Cipher kCiphers[] = {
    {"DES", 16, 8, true}, {"triple DES", 32, 8, true}, {"SEED", 48, 16, true},
    {"NEAT", 64, 16, false}, {"ARIA", 80, 16, false},
};
const char* const kProviders = " -provider legacy -provider default";

int encryptFile(Ctx& c, int nSymAlg, const std::string& content, const std::string& env,
                const std::string& ciphertext = "") {
  Bin cert(fixture().recipient.cert);
  return ciphertext.empty()
             ? TAVO_CMS_MakeEnvelopedData_File(c.p, cert.p(), content.c_str(), nSymAlg, env.c_str())
             : TAVO_CMS_MakeEnvelopedData_NoContent_File(c.p, cert.p(), content.c_str(), nSymAlg, env.c_str(),
                                                         ciphertext.c_str());
}

int decryptFile(Ctx& c, const std::string& env, const std::string& data, const std::string& ciphertext = "",
                const cmstest::Party* who = nullptr, const Bytes* key = nullptr) {
  const cmstest::Party& p = who ? *who : fixture().recipient;
  Bin cert(p.cert), priKey(key ? *key : p.pkcs8);
  return ciphertext.empty() ? TAVO_CMS_ProcessEnvelopedData_File(c.p, cert.p(), priKey.p(), env.c_str(), data.c_str())
                            : TAVO_CMS_ProcessEnvelopedData_NoContent_File(c.p, cert.p(), priKey.p(), env.c_str(),
                                                                           ciphertext.c_str(), data.c_str());
}

// `openssl cms -decrypt` of a message file (bare or in a ContentInfo) into out.
int opensslDecrypt(const std::string& msg, const std::string& out) {
  const Bytes head = zdtest::readFile(msg);
  size_t body = 0;
  tlvEnd(head, 0, &body);
  const std::string in = head[body] == 0x06 ? msg : cmstest::inContentInfo(msg, kEnvelopedDataOid);
  std::string log;
  const int rc = zdtest::run("openssl cms -decrypt -binary -inform DER -in " + shellQuote(in) + " -recip " +
                                 shellQuote(fixture().recipient.certPem) + " -inkey " +
                                 shellQuote(fixture().recipient.keyPem) + kProviders + " -out " + shellQuote(out) +
                                 " 2>&1",
                             &log);
  if (rc != 0) ADD_FAILURE() << log;
  return rc;
}

// A separate-ciphertext message made whole: the ciphertext put into its
// EncryptedContentInfo as encryptedContent [0].
Bytes joined(const Bytes& env, const Bytes& ciphertext) {
  size_t body = 0, eciBody = 0;
  tlvEnd(env, 0, &body);
  const size_t recipientsEnd = tlvEnd(env, tlvEnd(env, body));
  const size_t eciEnd = tlvEnd(env, recipientsEnd, &eciBody);
  return tlv(0x30, cat({Bytes(env.begin() + static_cast<long>(body), env.begin() + static_cast<long>(recipientsEnd)),
                        tlv(0x30, cat({Bytes(env.begin() + static_cast<long>(eciBody),
                                             env.begin() + static_cast<long>(eciEnd)),
                                       tlv(0x80, ciphertext)}))}));
}

TEST(CmsEnvelopedFiles, EveryCipherAndSizeOpensUnderOpensslAndHere) {
  const uint64_t kSizes[] = {0, 1, 16, 8191, 8192, 8193, 3 * 8192 + 5};
  for (const Cipher& k : kCiphers) {
    for (uint64_t size : kSizes) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(size));
      const std::string d = freshDir("env-" + std::to_string(k.nSymAlg) + "-" + std::to_string(size));
      const std::string content = d + "/content.bin", env = d + "/env.p7", sep = d + "/sep.p7", ct = d + "/sep.ct";
      writeContent(content, size);
      Ctx c;
      ASSERT_EQ(encryptFile(c, k.nSymAlg, content, env), 0) << c.err();
      ASSERT_EQ(encryptFile(c, k.nSymAlg, content, sep, ct), 0) << c.err();
      // P = S + B - S mod B, the ciphertext ends the file after 80 and P's length.
      const uint64_t p = size + k.block - size % k.block;
      EXPECT_EQ(sizeOf(ct), p);
      const Bytes msg = zdtest::readFile(env);
      const Bytes row7 = zdtest::tlvHeader(0x80, p);
      ASSERT_GT(msg.size(), p + row7.size());
      EXPECT_EQ(Bytes(msg.end() - static_cast<long>(p + row7.size()), msg.end() - static_cast<long>(p)), row7);

      if (k.openssl) {
        EXPECT_EQ(opensslDecrypt(env, d + "/openssl.out"), 0);
        EXPECT_TRUE(sameFile(d + "/openssl.out", content));
        zdtest::writeFile(d + "/joined.p7", joined(zdtest::readFile(sep), zdtest::readFile(ct)));
        EXPECT_EQ(opensslDecrypt(d + "/joined.p7", d + "/openssl-joined.out"), 0);
        EXPECT_TRUE(sameFile(d + "/openssl-joined.out", content));
      }
      Ctx r;
      ASSERT_EQ(decryptFile(r, env, d + "/data.bin"), 0) << r.err();
      EXPECT_TRUE(sameFile(d + "/data.bin", content));
      ASSERT_EQ(decryptFile(r, sep, d + "/data-sep.bin", ct), 0) << r.err();
      EXPECT_TRUE(sameFile(d + "/data-sep.bin", content));
      // The in-memory export opens the embedded file alike.
      if (size > 0) {
        Bin m(msg), cert(fixture().recipient.cert), key(fixture().recipient.pkcs8), data;
        ASSERT_EQ(TAVO_CMS_ProcessEnvelopedData(r.p, cert.p(), key.p(), m.p(), data.p()), 0) << r.err();
        EXPECT_EQ(data.bytes(), zdtest::readFile(content));
      }
      zdtest::run("rm -rf " + shellQuote(d));
    }
  }
}

// A large file, the key kept as session key on both sides, and the
// ContentInfo option.
TEST(CmsEnvelopedFiles, LargeFileSessionKeyAndContentInfoOption) {
  const std::string d = freshDir("env-large");
  const std::string content = d + "/content.bin", env = d + "/env.p7", sep = d + "/sep.p7", ct = d + "/sep.ct";
  writeContent(content, 100u << 20);
  Ctx c, r;
  ASSERT_EQ(TAVO_API_SetOption(c.p, 0x222), 0);
  ASSERT_EQ(encryptFile(c, 48, content, env), 0) << c.err();
  std::ifstream f(env, std::ios::binary);
  Bytes first(32);
  f.read(reinterpret_cast<char*>(first.data()), 32);
  size_t body = 0;
  tlvEnd(first, 0, &body);
  EXPECT_TRUE(std::equal(kEnvelopedDataOid.begin(), kEnvelopedDataOid.end(), first.begin() + static_cast<long>(body)));
  EXPECT_EQ(opensslDecrypt(env, d + "/openssl.out"), 0);
  EXPECT_TRUE(sameFile(d + "/openssl.out", content));
  ASSERT_EQ(decryptFile(r, env, d + "/data.bin"), 0) << r.err();
  EXPECT_TRUE(sameFile(d + "/data.bin", content));

  // Both contexts now hold the file's key and IV: the same text encrypts
  // to the same EncryptedData on either side.
  Bin text(zdtest::bytes("under the file's key")), sealedHere, sealedThere;
  ASSERT_EQ(TAVO_CMS_MakeEncryptedData(c.p, text.p(), sealedHere.p()), 0) << c.err();
  ASSERT_EQ(TAVO_CMS_MakeEncryptedData(r.p, text.p(), sealedThere.p()), 0) << r.err();
  EXPECT_EQ(sealedHere.bytes(), sealedThere.bytes());

  // The separate form: the EnvelopedData in a ContentInfo, the ciphertext alone.
  ASSERT_EQ(encryptFile(c, 48, content, sep, ct), 0) << c.err();
  const Bytes sepMsg = zdtest::readFile(sep);
  tlvEnd(sepMsg, 0, &body);
  EXPECT_TRUE(std::equal(kEnvelopedDataOid.begin(), kEnvelopedDataOid.end(), sepMsg.begin() + static_cast<long>(body)));
  EXPECT_EQ(sizeOf(ct), (100u << 20) + 16);
  ASSERT_EQ(decryptFile(r, sep, d + "/data-sep.bin", ct), 0) << r.err();
  EXPECT_TRUE(sameFile(d + "/data-sep.bin", content));
  zdtest::run("rm -rf " + shellQuote(d));
}

// openssl's messages: definite lengths are read (the ContentInfo around
// them too), indefinite ones refused; a cipher we do not have fails on the
// algorithm, and the recipient's checks hold.
TEST(CmsEnvelopedFiles, OpensslFilesAndWrongRecipients) {
  const std::string d = freshDir("env-openssl");
  const std::string content = d + "/content.bin";
  writeContent(content, 70000);
  auto opensslEncrypt = [&](const std::string& args, const std::string& out) {
    zdtest::openssl("cms -encrypt -binary -outform DER -in " + shellQuote(content) + " -out " + shellQuote(out) + " " +
                    args + kProviders + " " + shellQuote(fixture().recipient.certPem));
    return out;
  };
  const char* fn = "TAVO_CMS_ProcessEnvelopedData_File";
  Ctx c;
  const std::string data = d + "/data.bin";
  for (const char* cipher : {"-aria-128-cbc", "-des3", "-seed-cbc", "-des-cbc"}) {
    SCOPED_TRACE(cipher);
    ASSERT_EQ(decryptFile(c, opensslEncrypt(cipher, d + "/openssl.p7"), data), 0) << c.err();
    EXPECT_TRUE(sameFile(data, content));
    std::remove(data.c_str());
  }
  EXPECT_TRUE(failedWith(c, decryptFile(c, opensslEncrypt("-aria-128-cbc -stream", d + "/streamed.p7"), data), 1502,
                         fn, "잘못된 암호 메시지 입니다. (길이 필드가 DER 형식이 아님)"));
  EXPECT_TRUE(failedWith(c, decryptFile(c, opensslEncrypt("-aes-256-cbc", d + "/aes.p7"), data), 1502, fn,
                         "잘못된 암호 메시지(EnvelopedData)입니다."));
  EXPECT_FALSE(zdtest::fileExists(data));

  // Ours for the recipient: another certificate is no recipient, the right
  // one with another key does not open the content key.
  const std::string env = d + "/env.p7";
  ASSERT_EQ(encryptFile(c, 48, content, env), 0) << c.err();
  EXPECT_TRUE(failedWith(c, decryptFile(c, env, data, "", &fixture().signer1), 1507, fn,
                         "해당 인증서로는 데이터를 풀 수 없습니다."));
  EXPECT_TRUE(failedWith(c, decryptFile(c, env, data, "", nullptr, &fixture().signer1.pkcs8), 1814, fn,
                         "키쌍이 맞는지 확인하세요."));
  // A ContentInfo of another type.
  const Bytes signedOid = hex("06 09 2a 86 48 86 f7 0d 01 07 02");
  const Bytes bare = zdtest::readFile(env);
  zdtest::writeFile(d + "/other.p7", tlv(0x30, cat({signedOid, tlv(0xa0, bare)})));
  EXPECT_TRUE(failedWith(c, decryptFile(c, d + "/other.p7", data), 1513, fn, "암호 메시지(EnvelopedData)가 아닙니다."));
  EXPECT_FALSE(zdtest::fileExists(data));
}

TEST(CmsEnvelopedFiles, EveryFaultLeavesNoOutputAndTheInputAsItWas) {
  const std::string d = freshDir("env-faults");
  const std::string good = d + "/good";
  zdtest::run("mkdir -p " + shellQuote(good));
  const std::string content = good + "/content.bin", message = good + "/message.p7";
  const uint64_t size = 3 * 8192 + 5, p = size + 16 - size % 16;
  writeContent(content, size);
  {
    Ctx c;
    ASSERT_EQ(encryptFile(c, 48, content, message), 0) << c.err();
  }
  const Bytes msg = zdtest::readFile(message);
  const size_t h = msg.size() - p;
  auto changed = [&](size_t at, uint8_t bits) {
    Bytes m = msg;
    m[at] = static_cast<uint8_t>(m[at] ^ bits);
    return m;
  };
  const char* const kSizes = "잘못된 암호 메시지 입니다. (메시지의 길이가 파일의 크기와 다름)";
  const char* const kCipherLength = "잘못된 암호 메시지 입니다. (암호 메시지를 처리하고 남은 cipherText의 길이(";
  enum Op { kDecrypt, kEncrypt, kEncryptSeparate };
  using cmstest::fullDisk;
  using cmstest::tinyDisk;
  std::vector<cmstest::FaultRow> rows = {
      {"cut in the header", kDecrypt, Bytes(msg.begin(), msg.begin() + 40), "out", nullptr, 1502, kSizes},
      {"cut in the ciphertext", kDecrypt, Bytes(msg.begin(), msg.begin() + static_cast<long>(h) + 100), "out",
       nullptr, 1502, kCipherLength},
      {"one octet more at the end", kDecrypt, cat({msg, hex("00")}), "out", nullptr, 1502, kCipherLength},
      {"outer length one more", kDecrypt, changed(3, 1), "out", nullptr, 1502, kSizes},
      // The padding octets of the last block, flipped through the block before.
      {"padding changed", kDecrypt, changed(msg.size() - 17, 0x80), "out", nullptr, 1807,
       "데이터를 복호화하는데 실패하였습니다."},
      {"full disk, separate ciphertext", kEncryptSeparate, zdtest::readFile(content), "out", fullDisk, 1403, "\""},
      {"full disk, separate message", kEncryptSeparate, Bytes(10, 'c'), "out", tinyDisk, 1403, "\""},
  };
  for (auto& f : cmstest::fileSystemFaults(kDecrypt, msg, kEncrypt, zdtest::readFile(content))) rows.push_back(f);
  cmstest::FileExports exports;
  exports.names = {"TAVO_CMS_ProcessEnvelopedData_File", "TAVO_CMS_MakeEnvelopedData_File",
                   "TAVO_CMS_MakeEnvelopedData_NoContent_File"};
  exports.call = [](TAVO_CTX* ctx, int op, const std::string& in, const std::string& out) {
    Bin cert(fixture().recipient.cert), key(fixture().recipient.pkcs8);
    switch (op) {
      case kDecrypt: return TAVO_CMS_ProcessEnvelopedData_File(ctx, cert.p(), key.p(), in.c_str(), out.c_str());
      case kEncrypt: return TAVO_CMS_MakeEnvelopedData_File(ctx, cert.p(), in.c_str(), 48, out.c_str());
      default:
        return TAVO_CMS_MakeEnvelopedData_NoContent_File(ctx, cert.p(), in.c_str(), 48, out.c_str(),
                                                         (out + ".ct").c_str());
    }
  };
  exports.goodInput = [&](int op) { return op == kDecrypt ? message : content; };
  exports.outputs = [](int op) {
    return op == kEncryptSeparate ? std::vector<std::string>{"output", "output.ct"} : std::vector<std::string>{"output"};
  };
  cmstest::checkFaults(d, rows, exports);
}

}  // namespace
