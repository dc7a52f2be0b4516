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
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using apitest::failedWith;
using zdtest::Bin;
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

// A context decodes a recipient's keys once: enveloping for and opening as
// the same holder again takes the public and the private key kept from the
// first round (openssl still opens the message), and another holder's keys
// are decoded as their own.
TEST(EnvelopingExports, RecipientsKeysAreDecodedOncePerContext) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  ASSERT_EQ(TAVO_API_SetOption(c.p, 0x21), 0);
  auto decoded = [&] { return c.p->pKeyMemo ? c.p->pKeyMemo->decoded() : 0; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Bin msg, out;
    ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, kSeed, msg), 0) << c.err();
    Bytes content;
    ASSERT_EQ(opensslDecrypt(msg.bytes(), f.recipient, &content), 0);
    EXPECT_EQ(content, kContent);
    ASSERT_EQ(openEnveloped(c, f.recipient, msg.bytes(), out), 0) << c.err();
    EXPECT_EQ(out.bytes(), kContent);
    EXPECT_EQ(decoded(), 2);
  }
  Bin other, out;
  ASSERT_EQ(makeEnveloped(c, f.noKeyUsage, kContent, kSeed, other), 0) << c.err();
  EXPECT_EQ(openEnveloped(c, f.recipient, other.bytes(), out), 1507);
  ASSERT_EQ(openEnveloped(c, f.noKeyUsage, other.bytes(), out), 0) << c.err();
  EXPECT_EQ(out.bytes(), kContent);
  EXPECT_EQ(decoded(), 4);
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

#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedData.h"

namespace {

// A SEED message for the recipient under a fixed content key and IV (the
// encrypted key still differs per call), so that a changed octet has the
// same effect every run.  The content fills one block but for its padding.
const Bytes kShort = zdtest::bytes("short");
const Bytes kFixedKey = zdtest::hex("000102030405060708090a0b0c0d0e0f");
const Bytes kFixedIv = zdtest::hex("f0e0d0c0b0a090807060504030201000");

Bytes fixedMessage(int alg, const Bytes& key, const Bytes& iv, const Bytes& content = kShort) {
  PEnvelopedData ed;
  ed.choiceRecipientIdentifier(PEnvelopedData::kIssuerAndSerialNumber);
  ed.setSymmetricAlgorithm(alg, 4);
  ed.setKeyAndIV(BinStr(key.data(), static_cast<int>(key.size())), BinStr(iv.data(), static_cast<int>(iv.size())));
  ed.setContent(BinStr(content.data(), static_cast<int>(content.size())));
  const Bytes& cert = fixture().recipient.cert;
  EXPECT_EQ(ed.addRecipientByCert(BinStr(cert.data(), static_cast<int>(cert.size()))), 0) << ed.getErrorMessage().c_str();
  BinStr der;
  EXPECT_EQ(ed.makeEnvelopedData(der), 0) << ed.getErrorMessage().c_str();
  return Bytes(der.data(), der.data() + der.getLength());
}

Bytes encode(REnvelopedData& ed) {
  const BinStr& der = ed.toASN1Object();
  EXPECT_EQ(ed.getStatus(), 0) << ed.getErrorMessage().c_str();
  return Bytes(der.data(), der.data() + der.getLength());
}

REnvelopedData decode(const Bytes& der) {
  REnvelopedData ed;
  EXPECT_EQ(ed.fromASN1Object(BinStr(der.data(), static_cast<int>(der.size()))), 0);
  return ed;
}

// The message with its content-encryption algorithm replaced.
Bytes withContentAlgorithm(const Bytes& der, const char* oid, const Bytes& params) {
  REnvelopedData ed = decode(der);
  RAlgorithmIdentifier alg;
  alg.setAlgorithm(oid, true);
  if (!params.empty()) alg.setParameters(BinStr(params.data(), static_cast<int>(params.size())));
  EXPECT_EQ(ed.getEncryptedContentInfo().setContentEncryptionAlgorithm(alg), 0);
  return encode(ed);
}

// The message with its only RecipientInfo's keyEncryptionAlgorithm replaced.
Bytes withKeyAlgorithm(const Bytes& der, const char* oid, const Bytes& params) {
  REnvelopedData ed = decode(der);
  RKeyTransRecipientInfo ktri(BinStr(ed.getRecipientInfos().getRecipientInfo(0)));
  RAlgorithmIdentifier alg;
  alg.setAlgorithm(oid, true);
  if (!params.empty()) alg.setParameters(BinStr(params.data(), static_cast<int>(params.size())));
  EXPECT_EQ(ktri.setKeyEncryptionAlgorithm(alg), 0);
  RRecipientInfo info;
  EXPECT_EQ(info.setKeyTransRecipientInfo(ktri), 0);
  RRecipientInfos infos;
  EXPECT_EQ(infos.addRecipientInfo(info), 0);
  EXPECT_EQ(ed.setRecipientInfos(infos), 0);
  return encode(ed);
}

// The message with the RecipientInfos of another.
Bytes withRecipientsOf(const Bytes& der, const Bytes& other, bool none = false) {
  REnvelopedData ed = decode(der);
  REnvelopedData from = decode(other);
  RRecipientInfos empty;
  EXPECT_EQ(ed.setRecipientInfos(none ? empty : from.getRecipientInfos()), 0);
  return encode(ed);
}

// The offset of the first occurrence of part in der.
size_t offsetOf(const Bytes& der, const Bytes& part) {
  const auto at = std::search(der.begin(), der.end(), part.begin(), part.end());
  EXPECT_NE(at, der.end());
  return static_cast<size_t>(at - der.begin());
}

Bytes flipped(Bytes der, size_t at) {
  der[at] ^= 0x01;
  return der;
}

// Bad input of the processing export, one table: each case a code, a text,
// no content and no key in the context.
TEST(EnvelopingExports, BadInputGivesCodeAndNothingElse) {
  const cmstest::Fixture& f = fixture();
  const Bytes good = fixedMessage(17, kFixedKey, kFixedIv);
  // Find the parts: the IV follows 04 10, the ciphertext (one block) is the
  // [0] at the end, the encrypted key is 256 octets after 04 82 01 00.
  const size_t ivAt = offsetOf(good, kFixedIv);
  const size_t keyAt = offsetOf(good, zdtest::hex("04820100")) + 4;
  ASSERT_EQ(good[good.size() - 18], 0x80);
  const size_t ctAt = good.size() - 16;
  const Bytes rc2Recipients = fixedMessage(23, zdtest::hex("0102030405"), zdtest::hex("0001020304050607"));
  const Bytes octets8 = zdtest::tlv(0x04, Bytes(8, 0x11));
  const Bytes sha256Oaep = zdtest::tlv(0x30, zdtest::tlv(0xa0, zdtest::tlv(0x30, zdtest::hex("0609608648016503040201"))));
  const Bytes byOpensslSha256Oaep =
      opensslEncrypt("-seed", {&f.recipient}, "-keyopt rsa_padding_mode:oaep -keyopt rsa_oaep_md:sha256");
  const struct {
    const char* what;
    Bytes msg;
    int code;
    const char* text;
  } kCases[] = {
      {"a changed octet in the encrypted key", flipped(good, keyAt + 100), 1814, "키쌍이 맞는지 확인하세요."},
      {"a changed octet in the IV (the padding)", flipped(good, ivAt + 15), 1807, "데이터를 복호화하는데 실패하였습니다."},
      {"a changed octet in the last block (padding)", flipped(good, ctAt + 15), 1807,
       "데이터를 복호화하는데 실패하였습니다."},
      {"a changed octet in the first block", flipped(good, ctAt), 1807, "데이터를 복호화하는데 실패하였습니다."},
      {"an IV of 8 octets for SEED", withContentAlgorithm(good, "1 2 410 200004 1 4", octets8), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"SEED without an IV", withContentAlgorithm(good, "1 2 410 200004 1 4", {}), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"a 5-octet content key for SEED", withRecipientsOf(good, rc2Recipients), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"an unknown content-encryption OID", withContentAlgorithm(good, "1 2 3 4 5", zdtest::tlv(0x04, kFixedIv)), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"an unknown key-transport OID", withKeyAlgorithm(good, "1 2 840 113549 1 1 5", zdtest::hex("0500")), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"OAEP with SHA-256 (ours)", withKeyAlgorithm(good, "1 2 840 113549 1 1 7", sha256Oaep), 1502,
       "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"OAEP with SHA-256 (openssl)", byOpensslSha256Oaep, 1502, "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"an empty recipient list", withRecipientsOf(good, good, true), 1502, "잘못된 암호 메시지(EnvelopedData)입니다."},
      {"a ContentInfo of another type",
       zdtest::tlv(0x30, zdtest::cat({zdtest::hex("06092a864886f70d010702"), zdtest::tlv(0xa0, good)})), 1513,
       "암호 메시지(EnvelopedData)가 아닙니다."},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    Ctx c;
    Bin out;
    EXPECT_TRUE(failedWith(c, openEnveloped(c, f.recipient, k.msg, out), k.code, "TAVO_CMS_ProcessEnvelopedData", k.text));
    EXPECT_EQ(out.b.pData, nullptr);
    EXPECT_EQ(c.p->pSessionKey, nullptr);
  }
  // The untouched message opens, and so does a wrapped one.
  {
    Ctx c;
    Bin out;
    ASSERT_EQ(openEnveloped(c, f.recipient, good, out), 0) << c.err();
    EXPECT_EQ(out.bytes(), kShort);
    ASSERT_EQ(openEnveloped(c, f.recipient, wrapped(good), out), 0) << c.err();
    EXPECT_EQ(out.bytes(), kShort);
  }
  // Cut short at every length: a code, never content.
  for (size_t n = 1; n < good.size(); ++n) {
    Ctx c;
    Bin out;
    const int rc = openEnveloped(c, f.recipient, Bytes(good.begin(), good.begin() + static_cast<long>(n)), out);
    EXPECT_TRUE(rc == 1502 || rc == 1513) << n << ": " << rc << " " << c.err();
    EXPECT_EQ(out.b.pData, nullptr);
    EXPECT_EQ(c.p->pSessionKey, nullptr);
  }
}

// Bad input of the making exports.
TEST(EnvelopingExports, RefusedRecipientsAndAlgorithms) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin out;
  // An unknown algorithm is refused before any certificate is looked at.
  Bin garbage(zdtest::bytes("not a certificate")), data(kContent);
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeEnvelopedData(c.p, garbage.p(), data.p(), 96, out.p()), 1800,
                         "TAVO_CMS_MakeEnvelopedData", "지원되지 않는 대칭키 알고리즘입니다."));
  EXPECT_TRUE(failedWith(c, makeEnveloped(c, f.signer1, kContent, kSeed, out), 1511, "TAVO_CMS_MakeEnvelopedData",
                         "암호화용 인증서가 아닙니다."));
  // The same certificate at position 2 of a list.
  Bytes list;
  for (const Party* p : {&f.recipient, &f.noSign, &f.signer1}) list.insert(list.end(), p->cert.begin(), p->cert.end());
  Bin certs(zdtest::tlv(0x30, list));
  const char* multi = "TAVO_CMS_MakeEnvelopedDataWithMultiRecipients";
  const int rc = TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, certs.p(), data.p(), kSeed, out.p());
  EXPECT_TRUE(failedWith(c, rc, 1206, multi, "수신자의 인증서 목록 중 2 번째 인증서 오류 : "));
  EXPECT_NE(c.err().find(zdtest::cp949("암호화용 인증서가 아닙니다.")), std::string::npos) << c.err();
  Bin empty(zdtest::hex("3000")), notList(zdtest::bytes("xyz"));
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, empty.p(), data.p(), kSeed, out.p()),
                         1503, multi, "암호 메시지(EnvelopedData)를 구성하는데 실패하였습니다."));
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, notList.p(), data.p(), kSeed, out.p()),
                         1247, multi, "인증서 목록이 아닙니다."));
  // A signer certificate without digitalSignature is refused before
  // anything is built.
  EXPECT_TRUE(failedWith(c, makeSignedAndEnveloped(c, f.noSign, f.recipient, kContent, kSeed, out), 1510,
                         "TAVO_CMS_MakeSignedAndEnvData", "서명용 인증서가 아닙니다."));
  EXPECT_TRUE(failedWith(c, makeSignedAndEnveloped(c, f.signer1, f.signer2, kContent, kSeed, out), 1511,
                         "TAVO_CMS_MakeSignedAndEnvData", "암호화용 인증서가 아닙니다."));
  EXPECT_EQ(out.b.pData, nullptr);
  EXPECT_EQ(c.p->pSessionKey, nullptr);
  // Processing with another person's certificate, and with the right
  // certificate and another key.
  Bin msg;
  ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, kSeed, msg), 0);
  Bin cert(f.recipient.cert), otherKey(f.noSign.pkcs8), m(msg.bytes());
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), otherKey.p(), m.p(), out.p()), 1814,
                         "TAVO_CMS_ProcessEnvelopedData", "키쌍이 맞는지 확인하세요."));
  Bin badKey(zdtest::bytes("not a key"));
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), badKey.p(), m.p(), out.p()), 1305,
                         "TAVO_CMS_ProcessEnvelopedData", "복호화된 개인키가 아닙니다."));
  // The EncryptedData processor on an EnvelopedData, bare and wrapped.
  Bin key(kFixedKey);
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessEncryptedData(c.p, key.p(), m.p(), out.p()), 1515,
                         "TAVO_CMS_ProcessEncryptedData", "암호화된 메시지(EncryptedData)가 아닙니다."));
  Bin wrappedMsg(wrapped(msg.bytes()));
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessEncryptedData(c.p, key.p(), wrappedMsg.p(), out.p()), 1515,
                         "TAVO_CMS_ProcessEncryptedData", "암호화된 메시지(EncryptedData)가 아닙니다."));
  EXPECT_EQ(out.b.pData, nullptr);
}

// NEAT through the export: the IV written and the session IV are 16 zero
// octets, and the message opens again.
TEST(EnvelopingExports, NeatRoundTripWithZeroIv) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin msg, out;
  ASSERT_EQ(makeEnveloped(c, f.recipient, kContent, kNeat, msg), 0) << c.err();
  EXPECT_NE(offsetOf(msg.bytes(), zdtest::cat({zdtest::hex("0410"), Bytes(16, 0)})), msg.bytes().size());
  Ctx reader;
  ASSERT_EQ(openEnveloped(reader, f.recipient, msg.bytes(), out), 0) << reader.err();
  EXPECT_EQ(out.bytes(), kContent);
  EXPECT_EQ(reader.p->nSessionAlg, 18);
  // And EncryptedData under the NEAT session key.
  Bin data(kContent), enc, plain;
  ASSERT_EQ(TAVO_CMS_MakeEncryptedData(reader.p, data.p(), enc.p()), 0) << reader.err();
  Bin key(sessionKey(reader));
  Ctx other;
  ASSERT_EQ(TAVO_CMS_ProcessEncryptedData(other.p, key.p(), enc.p(), plain.p()), 0) << other.err();
  EXPECT_EQ(plain.bytes(), kContent);
}

// The argument tests of every enveloping export, in parameter order, with
// the texts naming the parameter; outputs stay unwritten.
TEST(EnvelopingExports, FrameOfEveryExport) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin cert(f.recipient.cert), key(f.recipient.pkcs8), data(kContent), empty, out;
  TAVO_BINSTR zeroLength{cert.b.pData, 0};
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {"TAVO_CMS_MakeEnvelopedData", [&] { return TAVO_CMS_MakeEnvelopedData(c.p, nullptr, data.p(), 16, out.p()); },
       "수신자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeEnvelopedData", [&] { return TAVO_CMS_MakeEnvelopedData(c.p, &zeroLength, data.p(), 16, out.p()); },
       "수신자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeEnvelopedData", [&] { return TAVO_CMS_MakeEnvelopedData(c.p, cert.p(), empty.p(), 16, out.p()); },
       "암호화할 데이터(pTBEData)를 지정해 주세요."},
      {"TAVO_CMS_MakeEnvelopedData", [&] { return TAVO_CMS_MakeEnvelopedData(c.p, cert.p(), data.p(), 16, nullptr); },
       "pEnvelopedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_MakeEnvelopedDataWithMultiRecipients",
       [&] { return TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, empty.p(), data.p(), 16, out.p()); },
       "수신자 인증서 목록(pCerts)을 지정해 주세요."},
      {"TAVO_CMS_MakeEnvelopedDataWithMultiRecipients",
       [&] { return TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, cert.p(), nullptr, 16, out.p()); },
       "암호화할 데이터(pTBEData)를 지정해 주세요."},
      {"TAVO_CMS_MakeEnvelopedDataWithMultiRecipients",
       [&] { return TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(c.p, cert.p(), data.p(), 16, nullptr); },
       "pEnvelopedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessEnvelopedData",
       [&] { return TAVO_CMS_ProcessEnvelopedData(c.p, empty.p(), key.p(), data.p(), out.p()); },
       "인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_ProcessEnvelopedData",
       [&] { return TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), nullptr, data.p(), out.p()); },
       "개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CMS_ProcessEnvelopedData",
       [&] { return TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), key.p(), &zeroLength, out.p()); },
       "암호 메시지(pEnvelopedData)를 지정해 주세요."},
      {"TAVO_CMS_ProcessEnvelopedData",
       [&] { return TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), key.p(), data.p(), nullptr); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [&] { return TAVO_CMS_MakeSignedAndEnvData(c.p, nullptr, key.p(), cert.p(), data.p(), 16, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [&] { return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), empty.p(), cert.p(), data.p(), 16, out.p()); },
       "서명자의 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [&] { return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), nullptr, data.p(), 16, out.p()); },
       "수신자의 인증서(pRecCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [&] { return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), cert.p(), empty.p(), 16, out.p()); },
       "서명 및 암호화할 데이터(pData)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [&] { return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), cert.p(), data.p(), 16, nullptr); },
       "pSignedAndEnvlopedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedAndEnvData",
       [&] { return TAVO_CMS_ProcessSignedAndEnvData(c.p, nullptr, key.p(), data.p(), out.p(), out.p()); },
       "수신자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_ProcessSignedAndEnvData",
       [&] { return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), empty.p(), data.p(), out.p(), out.p()); },
       "수신자의 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CMS_ProcessSignedAndEnvData",
       [&] { return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), key.p(), empty.p(), out.p(), out.p()); },
       "서명 및 암호 메시지(pSignedAndEnvlopedData)를 지정해 주세요."},
      {"TAVO_CMS_ProcessSignedAndEnvData",
       [&] { return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), key.p(), data.p(), nullptr, out.p()); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedAndEnvData",
       [&] { return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), key.p(), data.p(), out.p(), nullptr); },
       "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_CMS_MakeEncryptedData", [&] { return TAVO_CMS_MakeEncryptedData(c.p, empty.p(), out.p()); },
       "암호화할 데이터(pTBEData)를 지정해 주세요."},
      {"TAVO_CMS_MakeEncryptedData", [&] { return TAVO_CMS_MakeEncryptedData(c.p, data.p(), nullptr); },
       "pEncryptedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessEncryptedData", [&] { return TAVO_CMS_ProcessEncryptedData(c.p, empty.p(), data.p(), out.p()); },
       "대칭키(pKey)를 지정해 주세요."},
      {"TAVO_CMS_ProcessEncryptedData", [&] { return TAVO_CMS_ProcessEncryptedData(c.p, key.p(), nullptr, out.p()); },
       "암호화된 메시지(pEncryptedData)를 지정해 주세요."},
      {"TAVO_CMS_ProcessEncryptedData", [&] { return TAVO_CMS_ProcessEncryptedData(c.p, key.p(), data.p(), nullptr); },
       "pData의 포인터가 NULL입니다."},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  EXPECT_EQ(out.b.pData, nullptr);
  EXPECT_EQ(c.p->pSessionKey, nullptr);
}

}  // namespace
