// The CMS enveloping exports through the C header, with the openssl command
// line as the oracle both ways: what we encrypt `openssl cms -decrypt` opens
// (one and three recipients, PKCS#1 v1.5 and OAEP, bare and in a
// ContentInfo), what `openssl cms -encrypt` makes we open, EncryptedData
// both ways under the session key, ARIA and NEAT checked by a second path
// (the key recovered with `openssl pkeyutl`, the content deciphered apart),
// bad input and the frame of every export.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/zadadod_ed.h"
#include "cms_fixture.h"
#include "tests/api/api_ctx.h"

namespace {

using cmstest::Bin;
using cmstest::failedWith;
using cmstest::file;
using cmstest::fixture;
using cmstest::Party;
using zdtest::Bytes;
using zdtest::shellQuote;

const Bytes kContent = zdtest::bytes("Enveloped content, two blocks and a bit.\r\n");
const Bytes kEnvelopedOid = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 07 03");
const std::string kProviders = " -provider legacy -provider default";

enum : int { kDes = 16, kTripleDes = 32, kSeed = 48, kNeat = 64, kAria = 80 };

// openssl reads enveloped messages only inside a ContentInfo.
Bytes wrapped(const Bytes& der) {
  const size_t at = der[1] & 0x80 ? 2 + (der[1] & 0x7f) : 2;
  if (std::equal(kEnvelopedOid.begin(), kEnvelopedOid.end(), der.begin() + static_cast<long>(at))) return der;
  return zdtest::tlv(0x30, zdtest::cat({kEnvelopedOid, zdtest::tlv(0xa0, der)}));
}

int makeEnveloped(Ctx& c, const Party& to, const Bytes& content, int nSymAlg, Bin& out) {
  Bin cert(to.cert), data(content);
  return TAVO_CMS_MakeEnvelopedData(c.p, cert.p(), data.p(), nSymAlg, out.p());
}

int openEnveloped(Ctx& c, const Party& me, const Bytes& msg, Bin& out) {
  Bin cert(me.cert), key(me.pkcs8), m(msg);
  return TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), key.p(), m.p(), out.p());
}

// `openssl cms -decrypt` of msg as the holder of me; the exit status, with
// the content in *content.
int opensslDecrypt(const Bytes& msg, const Party& me, Bytes* content) {
  const std::string in = file("enveloped.der", wrapped(msg));
  const std::string out = fixture().dir + "/decrypted.bin";
  std::remove(out.c_str());
  std::string log;
  const int rc = zdtest::run("openssl cms -decrypt -binary -inform DER -in " + shellQuote(in) + " -recip " +
                                 shellQuote(me.certPem) + " -inkey " + shellQuote(me.keyPem) + " -out " +
                                 shellQuote(out) + kProviders + " 2>&1",
                             &log);
  if (rc != 0) ADD_FAILURE() << log;
  if (rc == 0) *content = zdtest::readFile(out);
  return rc;
}

// `openssl cms -encrypt` of content for the recipients with extra arguments
// (each: after every -recip).
Bytes opensslEncrypt(const std::string& args, const std::vector<const Party*>& to, const std::string& each = "",
                     const Bytes& content = kContent) {
  const std::string in = file("plain.bin", content);
  const std::string out = fixture().dir + "/openssl-enveloped.der";
  std::string recips;
  for (const Party* p : to) recips += " -recip " + shellQuote(p->certPem) + " " + each;
  zdtest::openssl("cms -encrypt -binary -outform DER -in " + shellQuote(in) + " -out " + shellQuote(out) + " " + args +
                  recips + kProviders);
  return zdtest::readFile(out);
}

// The [0] content of a ContentInfo.
Bytes innerOf(const Bytes& contentInfo) {
  size_t p = 1;
  auto skipLength = [&] {
    const uint8_t n = contentInfo[p++];
    if (n & 0x80) p += n & 0x7f;
  };
  skipLength();
  p += 1 + 1 + contentInfo[p + 1];  // the OBJECT IDENTIFIER
  ++p;                              // A0
  skipLength();
  return Bytes(contentInfo.begin() + static_cast<long>(p), contentInfo.end());
}

Bytes sessionKey(const Ctx& c) { return c.p->pSessionKey ? Bytes(c.p->pSessionKey->data(), c.p->pSessionKey->data() + c.p->pSessionKey->getLength()) : Bytes(); }

// Ours to openssl: every cipher openssl has, both key transports, bare and
// in a ContentInfo; the key left in the context is the message's.
TEST(EnvelopingExports, OpensslOpensWhatWeEncrypt) {
  const cmstest::Fixture& f = fixture();
  const struct {
    int nSymAlg;
    unsigned options;
    int keyLength;
  } kCases[] = {
      {kDes, 0x21, 8}, {kTripleDes, 0x21, 24}, {kSeed, 0x21, 16}, {kTripleDes, 0x22, 24}, {kSeed, 0x222, 16},
      {kDes, 0x221, 8}, {kSeed, 0x22, 16},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.nSymAlg) + " options " + std::to_string(k.options));
    Ctx c;
    ASSERT_EQ(TAVO_API_SetOption(c.p, static_cast<int>(k.options)), 0);
    Bin msg;
    ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, k.nSymAlg, msg), 0) << c.err();
    const Bytes der = msg.bytes();
    EXPECT_EQ(wrapped(der) == der, (k.options & 0x200) != 0);
    Bytes content;
    ASSERT_EQ(opensslDecrypt(der, f.recipient, &content), 0);
    EXPECT_EQ(content, kContent);
    EXPECT_EQ(sessionKey(c).size(), static_cast<size_t>(k.keyLength));
    EXPECT_EQ(c.p->nSessionMode, 4);
  }
}

// One message for three certificates: each holder opens it with openssl
// and through the export, and all share the one content key.
TEST(EnvelopingExports, ThreeRecipientsEachOpen) {
  const cmstest::Fixture& f = fixture();
  const Party* to[] = {&f.recipient, &f.noSign, &f.noKeyUsage};
  Bytes list;
  for (const Party* p : to) list.insert(list.end(), p->cert.begin(), p->cert.end());
  Ctx c;
  Bin certs(zdtest::tlv(0x30, list)), data(kContent), msg;
  ASSERT_EQ(TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, certs.p(), data.p(), kSeed, msg.p()), 0) << c.err();
  const Bytes key = sessionKey(c);
  for (const Party* p : to) {
    Bytes content;
    ASSERT_EQ(opensslDecrypt(msg.bytes(), *p, &content), 0);
    EXPECT_EQ(content, kContent);
    Ctx reader;
    Bin out;
    ASSERT_EQ(openEnveloped(reader, *p, msg.bytes(), out), 0) << reader.err();
    EXPECT_EQ(out.bytes(), kContent);
    EXPECT_EQ(sessionKey(reader), key);
  }
  // Someone else is not among them.
  Ctx other;
  Bin out;
  EXPECT_TRUE(failedWith(other, openEnveloped(other, f.signer1, msg.bytes(), out), 1507,
                         "TAVO_CMS_ProcessEnvelopedData", "해당 인증서로는 데이터를 풀 수 없습니다."));
  EXPECT_EQ(out.b.pData, nullptr);
}

// openssl to ours: the same ciphers and more (RC2, ARIA of RFC 5794), both
// transports, recipients named by issuer and serial and by key identifier,
// one and three recipients.
TEST(EnvelopingExports, WeOpenWhatOpensslEncrypts) {
  const cmstest::Fixture& f = fixture();
  const struct {
    const char* args;
    const char* each;
    int alg;
    int keyLength;
  } kCases[] = {
      {"-des", "", 14, 8},
      {"-des3", "", 16, 24},
      {"-seed", "", 17, 16},
      {"-rc2-40-cbc", "", 23, 5},
      {"-rc2-64-cbc", "", 24, 8},
      {"-rc2", "", 25, 16},
      {"-aria128", "", 20, 16},
      {"-des3", "-keyopt rsa_padding_mode:oaep", 16, 24},
      {"-seed -keyid", "", 17, 16},
      {"-aria128 -keyid", "-keyopt rsa_padding_mode:oaep", 20, 16},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.args);
    for (bool three : {false, true}) {
      std::vector<const Party*> to = {&f.recipient};
      if (three) to = {&f.noSign, &f.noKeyUsage, &f.recipient};
      const Bytes msg = opensslEncrypt(k.args, to, k.each);
      for (const Party* p : to) {
        Ctx c;
        Bin out;
        ASSERT_EQ(openEnveloped(c, *p, msg, out), 0) << c.err();
        EXPECT_EQ(out.bytes(), kContent);
        EXPECT_EQ(c.p->nSessionAlg, k.alg);
        EXPECT_EQ(sessionKey(c).size(), static_cast<size_t>(k.keyLength));
      }
    }
  }
}

// The second path for a cipher openssl cannot name in a message (our ARIA
// identifier) or lacks (NEAT): the content key recovered by `openssl
// pkeyutl -decrypt`, the content deciphered by `openssl enc` (ARIA) or
// compared with the context's key and IV (NEAT, whose IV is all zero).
TEST(EnvelopingExports, AriaAndNeatCheckedApart) {
  const cmstest::Fixture& f = fixture();
  for (int nSymAlg : {kAria, kNeat}) {
    SCOPED_TRACE(nSymAlg);
    Ctx c;
    ASSERT_EQ(TAVO_API_SetOption(c.p, 0x21), 0);
    Bin msg;
    ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, nSymAlg, msg), 0) << c.err();
    const std::string path = file("second.der", msg.bytes());
    // The message's parts by offset: openssl asn1parse finds the
    // encryptedKey (the fourth component of the KeyTransRecipientInfo) and
    // the [0] ciphertext.
    std::string listing = zdtest::openssl("asn1parse -inform DER -in " + shellQuote(path));
    auto offsetOf = [&](const std::string& mark, int nth) {
      size_t at = 0;
      for (int i = 0; i <= nth; ++i) at = listing.find(mark, at + 1);
      const size_t lineStart = listing.rfind('\n', at) + 1;
      return std::stoi(listing.substr(lineStart, listing.find(':', lineStart) - lineStart));
    };
    const int keyAt = offsetOf("OCTET STRING", 0);
    const int ivAt = offsetOf("OCTET STRING", 1);
    const int ctAt = offsetOf("cont [ 0 ]", 0);
    // The contents octets of the value at an offset.
    const Bytes der = msg.bytes();
    auto contents = [&](int at) {
      size_t p = static_cast<size_t>(at) + 1;
      size_t n = der[p++];
      if (n & 0x80) {
        const size_t k = n & 0x7f;
        n = 0;
        for (size_t i = 0; i < k; ++i) n = (n << 8) | der[p++];
      }
      return Bytes(der.begin() + static_cast<long>(p), der.begin() + static_cast<long>(p + n));
    };
    const std::string keyFile = file("cek.enc", contents(keyAt));
    const std::string cekFile = fixture().dir + "/cek.bin";
    zdtest::openssl("pkeyutl -decrypt -inkey " + shellQuote(f.recipient.keyPem) + " -in " + shellQuote(keyFile) +
                    " -out " + shellQuote(cekFile));
    const Bytes cek = zdtest::readFile(cekFile);
    EXPECT_EQ(cek, sessionKey(c));
    const Bytes iv = contents(ivAt);
    ASSERT_EQ(iv.size(), 16u);
    if (nSymAlg == kNeat) {
      EXPECT_EQ(iv, Bytes(16, 0));
      EXPECT_EQ(Bytes(c.p->pSessionIv->data(), c.p->pSessionIv->data() + 16), Bytes(16, 0));
      continue;
    }
    const std::string ctFile = file("content.enc", contents(ctAt));
    const std::string ptFile = fixture().dir + "/content.dec";
    zdtest::openssl("enc -d -aria-128-cbc -K " + zdtest::toHex(cek) + " -iv " + zdtest::toHex(iv) + " -in " +
                    shellQuote(ctFile) + " -out " + shellQuote(ptFile));
    EXPECT_EQ(zdtest::readFile(ptFile), kContent);
  }
}

// EncryptedData both ways under a key both sides hold: ours under the key
// an enveloping export left in the context, opened by openssl with that
// key; openssl's opened here, bare and in a ContentInfo.
TEST(EnvelopingExports, EncryptedDataBothWays) {
  const cmstest::Fixture& f = fixture();
  for (int nSymAlg : {kDes, kTripleDes, kSeed}) {
    SCOPED_TRACE(nSymAlg);
    Ctx c;
    Bin env;
    ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, nSymAlg, env), 0) << c.err();
    const Bytes key = sessionKey(c);
    Bin data(kContent), enc;
    ASSERT_EQ(TAVO_CMS_MakeEncryptedData(c.p, data.p(), enc.p()), 0) << c.err();
    EXPECT_EQ(sessionKey(c), key);
    const std::string in = file("encrypted.der", enc.bytes());
    const std::string out = fixture().dir + "/encrypted.dec";
    zdtest::openssl("cms -EncryptedData_decrypt -binary -inform DER -in " + shellQuote(in) + " -secretkey " +
                    zdtest::toHex(key) + " -out " + shellQuote(out) + kProviders);
    EXPECT_EQ(zdtest::readFile(out), kContent);
  }
  const struct {
    const char* cipher;
    const char* key;
    int alg;
  } kTheirs[] = {
      {"-des3", "000102030405060708090a0b0c0d0e0f1011121314151617", 16},
      {"-seed", "00112233445566778899aabbccddeeff", 17},
      {"-aria128", "00112233445566778899aabbccddeeff", 20},
      {"-rc2", "00112233445566778899aabbccddeeff", 25},
  };
  for (const auto& k : kTheirs) {
    SCOPED_TRACE(k.cipher);
    const std::string in = file("plain.bin", kContent);
    const std::string out = fixture().dir + "/openssl-encrypted.der";
    zdtest::openssl("cms -EncryptedData_encrypt -binary -outform DER -in " + shellQuote(in) + " " + k.cipher +
                    " -secretkey " + k.key + " -out " + shellQuote(out) + kProviders);
    const Bytes msg = zdtest::readFile(out);
    const Bytes bare = innerOf(msg);
    for (const Bytes& m : {msg, bare}) {
      Ctx c;
      Bin keyBin(zdtest::hex(k.key)), msgBin(m), plain;
      ASSERT_EQ(TAVO_CMS_ProcessEncryptedData(c.p, keyBin.p(), msgBin.p(), plain.p()), 0) << c.err();
      EXPECT_EQ(plain.bytes(), kContent);
      EXPECT_EQ(c.p->nSessionAlg, k.alg);
      EXPECT_EQ(sessionKey(c), zdtest::hex(k.key));
    }
  }
  // No key in a fresh context.
  Ctx fresh;
  Bin data(kContent), enc;
  EXPECT_TRUE(failedWith(fresh, TAVO_CMS_MakeEncryptedData(fresh.p, data.p(), enc.p()), 1805,
                         "TAVO_CMS_MakeEncryptedData", "대칭키 알고리즘의 Key와 IV가 설정되지 않았습니다."));
  EXPECT_EQ(enc.b.pData, nullptr);
}

}  // namespace

namespace {

// The libcrypto oracle for SignedAndEnvelopedData (tests/oracle).
const char* const kOracle = ZD_PKCS7_SAE_ORACLE;

int makeSignedAndEnveloped(Ctx& c, const Party& signer, const Party& to, const Bytes& content, int nSymAlg, Bin& out) {
  Bin cert(signer.cert), key(signer.pkcs8), rec(to.cert), data(content);
  return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), rec.p(), data.p(), nSymAlg, out.p());
}

int openSignedAndEnveloped(Ctx& c, const Party& me, const Bytes& msg, Bin& content, Bin& signer) {
  Bin cert(me.cert), key(me.pkcs8), m(msg);
  return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), key.p(), m.p(), content.p(), signer.p());
}

const Bytes kSaeOid = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 07 04");

// Ours read by libcrypto, bare and in a ContentInfo; the oracle's read by
// ours with the signer's certificate handed back.
TEST(SignedAndEnvelopedExports, BothWaysWithLibcrypto) {
  const cmstest::Fixture& f = fixture();
  for (int nSymAlg : {kDes, kTripleDes, kSeed}) {
    for (int options : {0x20, 0x220}) {
      SCOPED_TRACE(std::to_string(nSymAlg) + " options " + std::to_string(options));
      Ctx c;
      ASSERT_EQ(TAVO_API_SetOption(c.p, options), 0);
      Bin msg;
      ASSERT_EQ(makeSignedAndEnveloped(c, f.signer1, f.recipient, kContent, nSymAlg, msg), 0) << c.err();
      Bytes der = msg.bytes();
      const bool wrappedHere =
          std::search(der.begin(), der.begin() + 16, kSaeOid.begin(), kSaeOid.end()) != der.begin() + 16;
      EXPECT_EQ(wrappedHere, options == 0x220);
      if (!wrappedHere) der = zdtest::tlv(0x30, zdtest::cat({kSaeOid, zdtest::tlv(0xa0, der)}));
      const std::string out = fixture().dir + "/sae.out";
      std::string log;
      ASSERT_EQ(zdtest::run(std::string(kOracle) + " open " + shellQuote(file("sae.der", der)) + " " +
                                shellQuote(f.recipient.certPem) + " " + shellQuote(f.recipient.keyPem) + " " +
                                shellQuote(out) + " 2>&1",
                            &log),
                0)
          << log;
      EXPECT_EQ(zdtest::readFile(out), kContent);
    }
  }
  for (const char* cipher : {"des-ede3-cbc", "seed-cbc", "des-cbc"}) {
    SCOPED_TRACE(cipher);
    const std::string out = fixture().dir + "/oracle-sae.der";
    zdtest::run("rm -f " + shellQuote(out));
    std::string log;
    ASSERT_EQ(zdtest::run(std::string(kOracle) + " make " + shellQuote(file("plain.bin", kContent)) + " " +
                              shellQuote(f.signer2.certPem) + " " + shellQuote(f.signer2.keyPem) + " " +
                              shellQuote(f.recipient.certPem) + " " + shellQuote(f.recipient.keyPem) + " " + cipher +
                              " " + shellQuote(out) + " 2>&1",
                          &log),
              0)
        << log;
    Ctx c;
    Bin content, signer;
    ASSERT_EQ(openSignedAndEnveloped(c, f.recipient, zdtest::readFile(out), content, signer), 0) << c.err();
    EXPECT_EQ(content.bytes(), kContent);
    EXPECT_EQ(signer.bytes(), f.signer2.cert);
  }
}

// A changed octet in the encrypted digest or in the ciphertext: 1504, and
// the content is never handed out.
TEST(SignedAndEnvelopedExports, TamperedMessageGivesNoContent) {
  const cmstest::Fixture& f = fixture();
  Ctx maker;
  Bin msg;
  ASSERT_EQ(makeSignedAndEnveloped(maker, f.signer1, f.recipient, kContent, kSeed, msg), 0) << maker.err();
  const Bytes der = msg.bytes();
  // The message ends with the encrypted digest; the ciphertext is found by
  // its octets, recovered through openssl asn1parse.
  std::string listing = zdtest::openssl("asn1parse -inform DER -in " + shellQuote(file("sae.der", der)));
  const size_t mark = listing.find("cont [ 0 ]");
  ASSERT_NE(mark, std::string::npos);
  const size_t lineStart = listing.rfind('\n', mark) + 1;
  const size_t ctAt = static_cast<size_t>(std::stoi(listing.substr(lineStart)));
  const size_t ctLength = static_cast<size_t>(std::stoi(listing.substr(listing.find(" l=", lineStart) + 3)));
  ASSERT_EQ(ctLength, 48u);
  const struct {
    const char* what;
    size_t at;
  } kCases[] = {
      {"encrypted digest, first block", der.size() - 200},
      {"encrypted digest, last block", der.size() - 3},
      {"ciphertext, first block", ctAt + 2 + 3},
      {"ciphertext, last block (padding)", ctAt + 2 + ctLength - 1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    Bytes bad = der;
    bad[k.at] ^= 0x01;
    Ctx c;
    Bin content, signer;
    const int rc = openSignedAndEnveloped(c, f.recipient, bad, content, signer);
    EXPECT_EQ(rc, 1504) << c.err();
    EXPECT_EQ(content.b.pData, nullptr);
    EXPECT_EQ(signer.b.pData, nullptr);
    EXPECT_EQ(c.p->pSessionKey, nullptr);
  }
}

}  // namespace
