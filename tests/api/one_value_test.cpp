// An input that holds one DER value holds nothing after it.  Every export
// that takes a certificate, key, message, PFX or challenge in memory takes
// the input as it was made, and refuses it with one octet or two appended
// with the code it gives a value that does not decode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using cmstest::fixture;
using zdtest::Bin;
using zdtest::Bytes;

// The message behind each signature, envelope and ciphertext below. Rows that sign or encrypt
// inside their call start from these same octets.
const Bytes kContent = zdtest::bytes("one value, nothing after it");
// 24 octets, used twice: set on the context to make the encrypted message, and passed as an
// argument by the row that decrypts it. Both uses must keep the same value.
const Bytes kKey = zdtest::hex("0102030405060708090a0b0c0d0e0f101112131415161718");
const Bytes kIv = zdtest::hex("a0a1a2a3a4a5a6a7");

// An export over one input; the others are the fixture's good values.
using Call = std::function<int(Ctx&, Bin&)>;

// One export with one input under test. The call must return 0 for good and code for good with a
// tail, so everything else it passes has to be valid.
struct Row {
  const char* name;
  Bytes good;
  int code;  // for the input with octets after it
  // Runs after rows() has returned, so it may not refer to locals there: it builds its other
  // inputs anew from the fixture and the constants, or captures them by value.
  Call call;
};

// Takes out by reference: the export in the argument list has filled it before the body copies the
// bytes, whatever order the arguments are evaluated in. A failed export is only recorded here; an
// empty result then stops the test at its size check.
Bytes made(const char* what, int rc, Bin& out) {
  EXPECT_EQ(rc, 0) << what;
  return out.bytes();
}

// Makes each good input with the library itself, then the table of calls. Making them leaves state
// on the context, and the test runs the rows on that same context, so the order of the steps here
// matters.
std::vector<Row> rows(Ctx& c) {
  const cmstest::Fixture& f = fixture();
  Bin cert(f.signer1.cert), key(f.signer1.pkcs8), rcpt(f.recipient.cert), content(kContent);
  Bin signedData, enveloped, sae, encrypted, pfx, challenge;
  Bytes sd = made("signed", TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), content.p(), nullptr, signedData.p()),
                  signedData);
  Bytes ed = made("enveloped", TAVO_CMS_MakeEnvelopedData(c.p, rcpt.p(), content.p(), 32, enveloped.p()), enveloped);
  Bytes se = made("signed and enveloped",
                  TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), rcpt.p(), content.p(), 32, sae.p()), sae);
  Bin k(kKey), iv(kIv);
  // MakeEncryptedData has no key parameter, so the key and IV have to be on the context before it
  // is called.
  EXPECT_EQ(TAVO_CRYPT_SetKeyAndIV(c.p, 32, k.p(), iv.p()), 0);
  Bytes en = made("encrypted", TAVO_CMS_MakeEncryptedData(c.p, content.p(), encrypted.p()), encrypted);
  Bytes px = made("pfx", TAVO_PFX_Export(c.p, "pfx password", cert.p(), key.p(), nullptr, nullptr, pfx.p()), pfx);
  Bin encKey;
  // The password has to be the one the TAVO_PRIKEY_Decrypt row passes, or its good input would
  // fail for another reason than its length.
  Bytes epki = made("encrypted key", TAVO_PRIKEY_Encrypt(c.p, 48, "secret", key.p(), encKey.p()), encKey);
  Bytes ch = made("challenge", TAVO_SIGEA_MakeChallenge(c.p, challenge.p()), challenge);

  // The list starts out empty, so certList is what AddCert makes of a single certificate.
  Bin one(f.signer1.cert), list;
  Bytes certList = made("list", TAVO_CERT_AddCert(c.p, one.p(), list.p()), list);
  std::vector<Row> r;
  r.push_back({"TAVO_CERT_Load", f.signer1.cert, 1245, [](Ctx& c, Bin& in) { return TAVO_CERT_Load(c.p, in.p()); }});
  r.push_back({"TAVO_CERT_GetRemainDays", f.signer1.cert, 1245, [](Ctx& c, Bin& in) {
                 int days = 0;
                 return TAVO_CERT_GetRemainDays(c.p, in.p(), &days);
               }});
  // Just the return code is tested; the number in n is not looked at.
  r.push_back({"TAVO_CERT_GetCertCount", certList, 1247, [](Ctx& c, Bin& in) {
                 int n = 0;
                 return TAVO_CERT_GetCertCount(c.p, in.p(), &n);
               }});
  // The good input leaves the fixture's CA trusted on the shared context for the rows that follow.
  r.push_back({"TAVO_CERT_AddTrustedCert", f.ca.cert, 1245,
               [](Ctx& c, Bin& in) { return TAVO_CERT_AddTrustedCert(c.p, in.p()); }});
  // Either argument of CheckKeyPair gives 1303 when it has a tail, so each gets a row in which the
  // other one is good.
  r.push_back({"TAVO_PRIKEY_CheckKeyPair(pCert)", f.signer1.cert, 1303, [](Ctx& c, Bin& in) {
                 Bin key(fixture().signer1.pkcs8);
                 return TAVO_PRIKEY_CheckKeyPair(c.p, in.p(), key.p());
               }});
  r.push_back({"TAVO_PRIKEY_CheckKeyPair(pPriKey)", f.signer1.pkcs8, 1303, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().signer1.cert);
                 return TAVO_PRIKEY_CheckKeyPair(c.p, cert.p(), in.p());
               }});
  r.push_back({"TAVO_PRIKEY_GetKeyInfo", f.signer1.pkcs8, 1300, [](Ctx& c, Bin& in) {
                 char alg[64], len[64];
                 return TAVO_PRIKEY_GetKeyInfo(c.p, in.p(), alg, len);
               }});
  r.push_back({"TAVO_PRIKEY_Decrypt", epki, 1306, [](Ctx& c, Bin& in) {
                 Bin out;
                 return TAVO_PRIKEY_Decrypt(c.p, "secret", in.p(), out.p());
               }});
  r.push_back({"TAVO_VID_GetRandomFromPriKey", f.signer1.pkcs8, 1305, [](Ctx& c, Bin& in) {
                 Bin out;
                 const int rc = TAVO_VID_GetRandomFromPriKey(c.p, in.p(), out.p());
                 // This cannot hide an accepted tail: a longer input that came back with 1702
                 // would turn into 0 here and fail against the expected 1305.
                 return rc == 1702 ? 0 : rc;  // the fixture's key holds no random value
               }});
  r.push_back({"TAVO_CRYPT_Sign(pPriKey)", f.signer1.pkcs8, 1305, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().signer1.cert), data(kContent), sig;
                 return TAVO_CRYPT_Sign(c.p, cert.p(), in.p(), 1, data.p(), sig.p());
               }});
  r.push_back({"TAVO_CMS_ProcessSignedData", sd, 1500, [](Ctx& c, Bin& in) {
                 Bin data, signer;
                 return TAVO_CMS_ProcessSignedData(c.p, in.p(), data.p(), signer.p(), nullptr);
               }});
  r.push_back({"TAVO_CMS_ProcessSignedData2", sd, 1500, [](Ctx& c, Bin& in) {
                 Bin data;
                 int signers = 0;
                 return TAVO_CMS_ProcessSignedData2(c.p, in.p(), data.p(), &signers);
               }});
  r.push_back({"TAVO_CMS_ProcessEnvelopedData", ed, 1502, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().recipient.cert), key(fixture().recipient.pkcs8), data;
                 return TAVO_CMS_ProcessEnvelopedData(c.p, cert.p(), key.p(), in.p(), data.p());
               }});
  r.push_back({"TAVO_CMS_ProcessSignedAndEnvData", se, 1514, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().recipient.cert), key(fixture().recipient.pkcs8), data, signer;
                 return TAVO_CMS_ProcessSignedAndEnvData(c.p, cert.p(), key.p(), in.p(), data.p(), signer.p());
               }});
  // The key is an argument here, unlike in the making of the message, and no IV is passed.
  r.push_back({"TAVO_CMS_ProcessEncryptedData", en, 1516, [](Ctx& c, Bin& in) {
                 Bin key(kKey), data;
                 return TAVO_CMS_ProcessEncryptedData(c.p, key.p(), in.p(), data.p());
               }});
  r.push_back({"TAVO_PFX_Import", px, 2201, [](Ctx& c, Bin& in) {
                 Bin cert, key, kmCert, kmKey;
                 return TAVO_PFX_Import(c.p, "pfx password", in.p(), cert.p(), key.p(), kmCert.p(), kmKey.p());
               }});
  r.push_back({"TAVO_SIGEA_MakeResponse", ch, 4000, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8), out;
                 return TAVO_SIGEA_MakeResponse(c.p, in.p(), cert.p(), key.p(), out.p());
               }});
  // The signature is made by the good certificate and key on each call, so the certificate handed
  // to Verify is the one thing that varies. The inner check keeps a failed signing from passing as
  // a refusal.
  r.push_back({"TAVO_CRYPT_Verify(pCert)", f.signer1.cert, 1810, [](Ctx& c, Bin& in) {
                 Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8), data(kContent), sig;
                 EXPECT_EQ(TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), 1, data.p(), sig.p()), 0);
                 return TAVO_CRYPT_Verify(c.p, in.p(), 1, data.p(), sig.p());
               }});
  r.push_back({"TAVO_CRYPT_AsymEncrypt(pKey)", f.recipient.cert, 1806, [](Ctx& c, Bin& in) {
                 Bin data(kContent), out;
                 return TAVO_CRYPT_AsymEncrypt(c.p, 2, in.p(), data.p(), out.p());
               }});
  // The public-key twins take the certificate's SubjectPublicKeyInfo.
  Bin spki;
  char spkiAlg[50];
  // GetSubjectPubKeyInfo takes no certificate and works on the one loaded in the context, so the
  // recipient's must be loaded just before it. The key is copied into pub, so later loads by the
  // rows do not change it.
  EXPECT_EQ(TAVO_CERT_Load(c.p, rcpt.p()), 0);
  const Bytes pub = made("public key", TAVO_CERT_GetSubjectPubKeyInfo(c.p, spkiAlg, spki.p()), spki);
  r.push_back({"TAVO_PUBKEY_GetKeyInfo", pub, 1818, [](Ctx& c, Bin& in) {
                 char alg[64], len[64];
                 return TAVO_PUBKEY_GetKeyInfo(c.p, in.p(), alg, len);
               }});
  r.push_back({"TAVO_CRYPT_AsymEncrypt2(pKey)", pub, 1806, [](Ctx& c, Bin& in) {
                 Bin data(kContent), out;
                 return TAVO_CRYPT_AsymEncrypt2(c.p, 2, in.p(), data.p(), out.p());
               }});
  // The reverse direction: the private key encrypts and the public key under test decrypts. It
  // must be the recipient's private key, as pub comes from the recipient's certificate.
  r.push_back({"TAVO_CRYPT_AsymDecrypt2(pKey)", pub, 1807, [](Ctx& c, Bin& in) {
                 Bin key(fixture().recipient.pkcs8), data(kContent), enc, out;
                 EXPECT_EQ(TAVO_CRYPT_AsymEncrypt(c.p, 1, key.p(), data.p(), enc.p()), 0);
                 return TAVO_CRYPT_AsymDecrypt2(c.p, 2, in.p(), enc.p(), out.p());
               }});
  // Sign2 gets no certificate, just the recipient's private key, the partner of pub.
  r.push_back({"TAVO_CRYPT_Verify2(pCert)", pub, 1810, [](Ctx& c, Bin& in) {
                 Bin key(fixture().recipient.pkcs8), data(kContent), sig;
                 EXPECT_EQ(TAVO_CRYPT_Sign2(c.p, nullptr, key.p(), 1, data.p(), sig.p()), 0);
                 return TAVO_CRYPT_Verify2(c.p, in.p(), 1, data.p(), sig.p());
               }});
  // The CA list is read where a path is built from it.
  const std::string conf = cmstest::file("one_value.ini", zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 0\n"));
  // Tag 0x30 wraps the CA certificate in a DER SEQUENCE, a list of one. The tail therefore lands
  // after the list and not inside it.
  r.push_back({"TAVO_API_SetCaPubs", zdtest::tlv(0x30, f.ca.cert), 1224, [conf](Ctx& c, Bin& in) {
                 Bin root(fixture().ca.cert), ee(fixture().signer1.cert);
                 // The row runs three times on one context, and the AddTrustedCert row has already
                 // added this root, so adding a certificate again has to return 0.
                 EXPECT_EQ(TAVO_CERT_AddTrustedCert(c.p, root.p()), 0);
                 EXPECT_EQ(TAVO_CERT_SetVerifyEnv(c.p, 1, 0x10, 0, nullptr, nullptr), 0);
                 int rc = TAVO_API_SetCaPubs(c.p, in.p());
                 // Taking the list may succeed even with a tail, so the path is built as well: the
                 // code expected can come from either call, and Verify runs just when SetCaPubs
                 // returned 0.
                 if (rc == 0) rc = TAVO_CERT_Verify(c.p, ee.p(), 0, nullptr, conf.c_str(), 0, nullptr, nullptr);
                 // Done on success and failure alike, so that the next run does not start with
                 // this run's list.
                 TAVO_API_FreeCaPubs(c.p);
                 return rc;
               }});
  Bin response;
  {
    Bin ch2(ch);
    EXPECT_EQ(TAVO_SIGEA_MakeResponse(c.p, ch2.p(), cert.p(), key.p(), response.p()), 0);
  }
  const Bytes rsp = response.bytes();
  // The response answers one particular challenge, so that challenge is captured by value and
  // given again. A tail on the response gives 4002, one on the challenge 4000.
  r.push_back({"TAVO_SIGEA_VerifyResponse(pResponse)", rsp, 4002, [ch](Ctx& c, Bin& in) {
                 Bin challenge(ch), out;
                 return TAVO_SIGEA_VerifyResponse(c.p, in.p(), challenge.p(), out.p());
               }});
  r.push_back({"TAVO_SIGEA_VerifyResponse(pChallenge)", ch, 4000, [rsp](Ctx& c, Bin& in) {
                 Bin resp(rsp), out;
                 return TAVO_SIGEA_VerifyResponse(c.p, resp.p(), in.p(), out.p());
               }});
  return r;
}

}  // namespace

TEST(OneValue, OctetsAfterAnInputAreRefused) {
  Ctx c;
  // The vector returned by rows() lives until the loop ends, so the reference to each row stays
  // valid.
  for (Row& row : rows(c)) {
    SCOPED_TRACE(row.name);
    // An input that could not be made is empty and stops the whole test here, before a refusal of
    // it could count as a pass.
    ASSERT_GT(row.good.size(), 2u);
    Bin good(row.good);
    // The good input goes first: without its 0, the refusals below could have a cause other than
    // the tail.
    EXPECT_EQ(row.call(c, good), 0) << c.err();
    for (const Bytes& tail : {zdtest::hex("00"), zdtest::hex("00 01")}) {
      // A fresh copy for each tail, so the second is not appended to the first: a good value of
      // 300 octets is tried at 301 and at 302.
      Bytes longer = row.good;
      longer.insert(longer.end(), tail.begin(), tail.end());
      Bin in(longer);
      EXPECT_EQ(row.call(c, in), row.code) << zdtest::toHex(tail) << ": " << c.err();
    }
  }
}
