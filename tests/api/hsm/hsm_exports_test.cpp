// The token exports against SoftHSM2, loaded by path as an application
// loads it, with OpenSC's pkcs11-tool as the independent reader and writer:
// key pairs it made are found, read and used to sign here (the messages
// verify under `openssl cms -verify` and our own processor), PIN changes
// and deletions are seen by it, and the frame answers every export without
// a context, a session object or a module.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/zadadod_ed.h"
#include "softhsm_fixture.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdtest::Bin;
using hsmtest::p11;
using hsmtest::p11Login;
using hsmtest::Session;
using zdtest::Bytes;
using zdtest::cp949;
using zdtest::shellQuote;

const Bytes kKeyId = zdtest::hex("0a 0b 0c 0d");
const Bytes kContent = zdtest::bytes("Signed on the token.\r\n");

// A key pair made on the token by pkcs11-tool with its certificate (issued
// by the CMS fixture's CA over the token's public key, signing key usage)
// and, when random is not empty, a VID random data object: the objects an
// application's other tools leave on a token.
Bytes toolMadePair(const Bytes& id, const Bytes& random) {
  const auto& fx = cmstest::fixture();
  const std::string base = hsmtest::dir() + "/tool-" + zdtest::toHex(id);
  const std::string idHex = zdtest::toHex(id);
  std::string out;
  EXPECT_EQ(p11Login("--keypairgen --key-type rsa:2048 --id " + idHex + " --label tool-key", &out), 0) << out;
  EXPECT_EQ(p11("--read-object --type pubkey --id " + idHex + " -o " + shellQuote(base + ".pub.der"), &out), 0) << out;
  zdtest::openssl("pkey -pubin -inform DER -in " + shellQuote(base + ".pub.der") + " -out " + shellQuote(base + ".pub.pem"));
  zdtest::openssl("x509 -new -subj " + shellQuote("/C=KR/O=zadadod_ed test/CN=token signer") + " -force_pubkey " +
                  shellQuote(base + ".pub.pem") + " -CA " + shellQuote(fx.ca.certPem) + " -CAkey " +
                  shellQuote(fx.ca.keyPem) + " -set_serial 77 -extfile " + shellQuote(fx.dir + "/ext.cnf") +
                  " -extensions signer -days 30 -sha256 -outform DER -out " + shellQuote(base + ".der"));
  EXPECT_EQ(p11Login("--write-object " + shellQuote(base + ".der") + " --type cert --id " + idHex + " --label tool-cert",
                     &out),
            0)
      << out;
  if (!random.empty()) {
    zdtest::writeFile(base + ".rand", random);
    EXPECT_EQ(p11Login("--write-object " + shellQuote(base + ".rand") + " --type data --private --label R4VID=" + idHex,
                       &out),
              0)
        << out;
  }
  return zdtest::readFile(base + ".der");
}

// The objects pkcs11-tool lists on the token.
std::string objects() {
  std::string out;
  EXPECT_EQ(p11Login("--list-objects", &out), 0) << out;
  return out;
}

// One TLV of DER at pos: its header and contents lengths.
struct Tlv {
  size_t header = 0, length = 0;
  size_t end(size_t pos) const { return pos + header + length; }
};

Tlv tlvAt(const Bytes& der, size_t pos) {
  Tlv t;
  const uint8_t first = der.at(pos + 1);
  if (first < 0x80) {
    t.header = 2;
    t.length = first;
  } else {
    const size_t n = first & 0x7f;
    t.header = 2 + n;
    for (size_t i = 0; i < n; ++i) t.length = (t.length << 8) | der.at(pos + 2 + i);
  }
  return t;
}

Bytes slice(const Bytes& der, size_t from, size_t to) { return Bytes(der.begin() + from, der.begin() + to); }

// The same message with its content taken out: ContentInfo { oid, [0]
// SignedData { version, algorithms, { oid }, rest } }.
Bytes detached(const Bytes& contentInfo) {
  const Tlv ci = tlvAt(contentInfo, 0);
  const size_t oidPos = ci.header;
  const size_t explicitPos = tlvAt(contentInfo, oidPos).end(oidPos);
  const size_t sdPos = explicitPos + tlvAt(contentInfo, explicitPos).header;
  const size_t versionPos = sdPos + tlvAt(contentInfo, sdPos).header;
  const size_t algsPos = tlvAt(contentInfo, versionPos).end(versionPos);
  const size_t encapPos = tlvAt(contentInfo, algsPos).end(algsPos);
  const Tlv encap = tlvAt(contentInfo, encapPos);
  const size_t innerOidPos = encapPos + encap.header;
  const Bytes innerOid = slice(contentInfo, innerOidPos, tlvAt(contentInfo, innerOidPos).end(innerOidPos));
  const size_t sdEnd = tlvAt(contentInfo, sdPos).end(sdPos);
  const Bytes signedData = zdtest::tlv(0x30, zdtest::cat({slice(contentInfo, versionPos, encapPos), zdtest::tlv(0x30, innerOid),
                                                          slice(contentInfo, encap.end(encapPos), sdEnd)}));
  return zdtest::tlv(0x30, zdtest::cat({slice(contentInfo, oidPos, explicitPos), zdtest::tlv(0xa0, signedData)}));
}

// `openssl cms -verify` against the fixture's CA; content: the detached
// content's file, or empty for an embedded message.
bool opensslVerifies(const Bytes& message, const std::string& content = "") {
  const std::string in = cmstest::file("token-signed.der", message);
  std::string out;
  const std::string detachedArg = content.empty() ? "" : " -content " + shellQuote(content);
  return zdtest::run("openssl cms -verify -inform DER -in " + shellQuote(in) + " -CAfile " +
                         shellQuote(cmstest::fixture().ca.certPem) + detachedArg + " -out /dev/null 2>&1",
                     &out) == 0;
}

class HsmToken : public ::testing::Test {
 protected:
  void SetUp() override { hsmtest::freshTokens(); }
};

TEST_F(HsmToken, SlotsTokenInfoLoginAndPinChange) {
  Ctx ctx;
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, hsmtest::kModule), 0) << ctx.err();
  unsigned long slots[5];
  int count = 0;
  ASSERT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &count), 0) << ctx.err();
  // The initialised token and SoftHSM's free slot.
  ASSERT_EQ(count, 2);
  TAVO_HSM_TOKENINFO info{};
  ASSERT_EQ(TAVO_HSM_GetTokenInfo(ctx.p, slots[0], &info), 0) << ctx.err();
  EXPECT_EQ(std::string(info.szLabel), std::string(hsmtest::kLabel) + std::string(32 - 8, ' '));
  EXPECT_EQ(std::string(info.szModel), "SoftHSM v2      ");
  EXPECT_GT(info.ulTotalPublicMemory, 0u);
  EXPECT_EQ(TAVO_HSM_GetTokenInfo(ctx.p, 4242, &info), 8028);
  EXPECT_NE(ctx.err().find("(CKR_SLOT_ID_INVALID[0x3])"), std::string::npos) << ctx.err();

  ASSERT_EQ(TAVO_HSM_OpenSession(ctx.p, slots[0], 0), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, "0000"), 8025);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_Login] PIN 번호가 틀렸습니다."));
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, hsmtest::kPin, "4321"), 8024);
  ASSERT_EQ(TAVO_HSM_Login(ctx.p, hsmtest::kPin), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, "0000", "4321"), 8025);
  ASSERT_EQ(TAVO_HSM_ChangePIN(ctx.p, hsmtest::kPin, "4321"), 0) << ctx.err();
  // The old PIN is refused by pkcs11-tool too, the new one taken.
  std::string out;
  EXPECT_NE(p11Login("--list-objects", &out, hsmtest::kPin), 0);
  EXPECT_NE(out.find("CKR_PIN_INCORRECT"), std::string::npos) << out;
  EXPECT_EQ(p11Login("--list-objects", &out, "4321"), 0) << out;
  int certs = -1;
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &certs), 0);
  EXPECT_EQ(certs, 0);
  ASSERT_EQ(TAVO_HSM_Logout(ctx.p), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, "4321", hsmtest::kPin), 8024);
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, hsmtest::kPin), 8025);
  ASSERT_EQ(TAVO_HSM_Login(ctx.p, "4321"), 0);
  // Closing logs out first.
  ASSERT_EQ(TAVO_HSM_CloseSession(ctx.p), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &certs), 8021);
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
}

TEST(HsmTokens, SixSlotsAreMoreThanFive) {
  hsmtest::freshTokens(5);  // and SoftHSM's free slot
  Ctx ctx;
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, hsmtest::kModule), 0);
  unsigned long slots[5];
  int count = 0;
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &count), 8001);
  EXPECT_EQ(ctx.err(), "[TAVO_HSM_GetSlotList] slot(6) is more than 5.");
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0);
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
}

TEST_F(HsmToken, PairsMadeByPkcs11ToolAreFoundReadUsedAndDeleted) {
  const Bytes random = zdtest::hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13");
  const Bytes cert = toolMadePair(kKeyId, random);
  Session s;
  int count = 0;
  ASSERT_EQ(TAVO_HSM_GetCertCnt(s.ctx, &count), 0) << s.err();
  ASSERT_EQ(count, 1);
  int kind = 0;
  Bin dn, id;
  ASSERT_EQ(TAVO_HSM_GetCertInfo(s.ctx, 0, &kind, dn.p(), id.p()), 0) << s.err();
  EXPECT_EQ(kind, 1);
  const Bytes dnText = dn.bytes();
  EXPECT_EQ(std::string(dnText.begin(), dnText.end()), "cn=token signer,o=zadadod_ed test,c=KR");
  EXPECT_EQ(id.bytes(), kKeyId);
  EXPECT_EQ(TAVO_HSM_GetCertInfo(s.ctx, 1, &kind, dn.p(), id.p()), 8019);

  Bin keyId(kKeyId);
  Bin read;
  ASSERT_EQ(TAVO_HSM_ReadCert(s.ctx, keyId.p(), read.p()), 0) << s.err();
  EXPECT_EQ(read.bytes(), cert);
  // The random is read by length: its leading zero stays.
  Bin gotRandom;
  ASSERT_EQ(TAVO_HSM_ReadRandomForVID(s.ctx, keyId.p(), gotRandom.p()), 0) << s.err();
  EXPECT_EQ(gotRandom.bytes(), random);

  // Signed on the token: openssl and our processor verify it, embedded and
  // with the content taken out.
  Bin data(kContent);
  Bin signedData;
  ASSERT_EQ(TAVO_HSM_SignData(s.ctx, keyId.p(), data.p(), signedData.p()), 0) << s.err();
  EXPECT_TRUE(opensslVerifies(signedData.bytes()));
  const std::string contentFile = cmstest::file("token-content.txt", kContent);
  const Bytes bare = detached(signedData.bytes());
  EXPECT_TRUE(opensslVerifies(bare, contentFile));
  {
    Ctx verifier;
    Bin sd(signedData.bytes()), content, signer;
    char when[15];
    ASSERT_EQ(TAVO_CMS_ProcessSignedData(verifier.p, sd.p(), content.p(), signer.p(), when), 0) << verifier.err();
    EXPECT_EQ(content.bytes(), kContent);
    EXPECT_EQ(signer.bytes(), cert);
    Bin sdBare(bare), given(kContent), signer2;
    ASSERT_EQ(TAVO_CMS_ProcessSignedData(verifier.p, sdBare.p(), given.p(), signer2.p(), when), 0) << verifier.err();
    EXPECT_EQ(signer2.bytes(), cert);
  }
  // Hashes an RSA key on the token cannot sign with; a key id not there.
  for (int hash : {TAVO_HASH_HAS160, TAVO_HASH_MD5}) {
    ASSERT_EQ(TAVO_API_SetHashAlgo(s.ctx, hash), 0);
    Bin out;
    EXPECT_EQ(TAVO_HSM_SignData(s.ctx, keyId.p(), data.p(), out.p()), 1803) << hash;
    EXPECT_EQ(out.b.pData, nullptr);
  }
  ASSERT_EQ(TAVO_API_SetHashAlgo(s.ctx, TAVO_HASH_SHA1), 0);
  Bin sha1Signed;
  ASSERT_EQ(TAVO_HSM_SignData(s.ctx, keyId.p(), data.p(), sha1Signed.p()), 0) << s.err();
  EXPECT_TRUE(opensslVerifies(sha1Signed.bytes()));
  Bin otherId(zdtest::hex("ff ee")), out;
  EXPECT_EQ(TAVO_HSM_SignData(s.ctx, otherId.p(), data.p(), out.p()), 8019);
  EXPECT_EQ(TAVO_HSM_ReadCert(s.ctx, otherId.p(), out.p()), 8019);
  EXPECT_EQ(s.err(), cp949("[TAVO_HSM_ReadCert] 획득하고자 하는 certificate 객체가 토큰에 없습니다."));
  EXPECT_EQ(TAVO_HSM_ReadRandomForVID(s.ctx, otherId.p(), out.p()), 8019);

  // Deleted: gone for pkcs11-tool too; nothing left to delete is no success.
  ASSERT_EQ(TAVO_HSM_DeleteCertAndPriKey(s.ctx, keyId.p()), 0) << s.err();
  const std::string left = objects();
  EXPECT_EQ(left.find("Object"), std::string::npos) << left;
  EXPECT_EQ(TAVO_HSM_DeleteCertAndPriKey(s.ctx, keyId.p()), 8019);
}

// SoftHSM2 offers CKM_DES3_CBC for encryption and wrapping but not for
// unwrapping, so a pair written here stops at the private key's unwrap;
// what was written before (the public key) is taken back.
TEST_F(HsmToken, WriteCertAndPriKeyStopsAtTheUnwrapSoftHsmRefuses) {
  const auto& fx = cmstest::fixture();
  Session s;
  Bin cert(fx.signer1.cert), key(fx.signer1.pkcs8), otherKey(fx.signer2.pkcs8);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, cert.p(), otherKey.p()), 1303);
  // Either value with an octet after it is no certificate or key of the pair.
  Bin certAndMore(zdtest::cat({fx.signer1.cert, zdtest::hex("00")}));
  Bin keyAndMore(zdtest::cat({fx.signer1.pkcs8, zdtest::hex("00")}));
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, certAndMore.p(), key.p()), 1303);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, cert.p(), keyAndMore.p()), 1303);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, cert.p(), key.p()), 8017);
  EXPECT_EQ(s.err(), cp949("[TAVO_HSM_WriteCertAndPriKey] fnc=C_UnwrapKey, err=개인키를 저장하는데 실패하였습니다.") +
                         " (CKR_MECHANISM_INVALID[0x70])");
  Bin kmCert(fx.noSign.cert), kmKey(fx.noSign.pkcs8);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, kmCert.p(), kmKey.p()), 8017);
  const std::string left = objects();
  EXPECT_EQ(left.find("Object"), std::string::npos) << left;

  // A key id already on the token: 8020, nothing written.
  std::string out;
  const std::string certFile = cmstest::file("signer1.der", fx.signer1.cert);
  const std::string sha1 = zdtest::openssl("x509 -inform DER -in " + shellQuote(certFile) +
                                           " -noout -pubkey | openssl pkey -pubin -outform DER | openssl asn1parse "
                                           "-inform DER -strparse 19 -noout -out /dev/stdout | openssl sha1 -r | cut -c1-40");
  ASSERT_EQ(p11Login("--write-object " + shellQuote(certFile) + " --type cert --id " + sha1.substr(0, 40), &out), 0) << out;
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(s.ctx, cert.p(), key.p()), 8020);
  EXPECT_EQ(s.err(), cp949("[TAVO_HSM_WriteCertAndPriKey] 이미 존재하는 KeyID입니다."));
  const std::string after = objects();
  EXPECT_EQ(after.find("Public Key Object"), std::string::npos) << after;
}

// Two contexts on the one module: one closing leaves the other's session
// (the module is finalised only with its last user).  The login belongs to
// the application on the token, not to one session, so only the second
// logs in.
TEST_F(HsmToken, OneContextClosingLeavesAnothersSession) {
  toolMadePair(kKeyId, {});
  auto first = std::make_unique<Session>(false);
  Session second;
  first.reset();
  int count = 0;
  EXPECT_EQ(TAVO_HSM_GetCertCnt(second.ctx, &count), 0) << second.err();
  EXPECT_EQ(count, 1);
  Bin keyId(kKeyId), data(kContent), out;
  EXPECT_EQ(TAVO_HSM_SignData(second.ctx, keyId.p(), data.p(), out.p()), 0) << second.err();
}

// Every export without a context, without a session object and, after a
// slot list on no module, without a module.
TEST(HsmFrame, WithoutContextSessionOrModule) {
  Bin id(kKeyId), data(kContent), out, dn;
  unsigned long slots[5];
  int n = 0;
  TAVO_HSM_TOKENINFO info{};
  EXPECT_EQ(TAVO_HSM_GetSlotList(nullptr, slots, &n), 1001);
  EXPECT_EQ(TAVO_HSM_GetTokenInfo(nullptr, 0, &info), 1001);
  EXPECT_EQ(TAVO_HSM_OpenSession(nullptr, 0, 0), 1001);
  EXPECT_EQ(TAVO_HSM_Login(nullptr, "1"), 1001);
  EXPECT_EQ(TAVO_HSM_Logout(nullptr), 1001);
  EXPECT_EQ(TAVO_HSM_CloseSession(nullptr), 1001);
  EXPECT_EQ(TAVO_HSM_ChangePIN(nullptr, "1", "2"), 1001);
  EXPECT_EQ(TAVO_HSM_GetCertCnt(nullptr, &n), 1001);
  EXPECT_EQ(TAVO_HSM_GetCertInfo(nullptr, 0, &n, dn.p(), out.p()), 1001);
  EXPECT_EQ(TAVO_HSM_ReadCert(nullptr, id.p(), out.p()), 1001);
  EXPECT_EQ(TAVO_HSM_ReadRandomForVID(nullptr, id.p(), out.p()), 1001);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(nullptr, data.p(), data.p()), 1001);
  EXPECT_EQ(TAVO_HSM_DeleteCertAndPriKey(nullptr, id.p()), 1001);
  EXPECT_EQ(TAVO_HSM_SignData(nullptr, id.p(), data.p(), out.p()), 1001);

  Ctx ctx;
  // No session object.
  EXPECT_EQ(TAVO_HSM_GetTokenInfo(ctx.p, 0, &info), 8027);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_GetTokenInfo] 세션이 닫혀있습니다."));
  EXPECT_EQ(TAVO_HSM_OpenSession(ctx.p, 0, 0), 8027);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_OpenSession] 슬롯 정보를 먼저 획득해야 합니다."));
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, "1"), 8021);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_Login] 세션이 닫혀있습니다."));
  EXPECT_EQ(TAVO_HSM_Logout(ctx.p), 0);
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0);
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, "1", "2"), 8021);
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &n), 8021);
  EXPECT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &n, dn.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_ReadCert(ctx.p, id.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_ReadRandomForVID(ctx.p, id.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, data.p(), data.p()), 8021);
  EXPECT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, id.p()), 8021);
  EXPECT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), data.p(), out.p()), 8021);
  // Arguments come first.
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, ""), 1006);
  EXPECT_EQ(ctx.err(), "[TAVO_HSM_Login] Input user's PIN (pszUserPIN).");
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, nullptr, "2"), 1006);
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, "1", ""), 1006);
  EXPECT_EQ(TAVO_HSM_ReadCert(ctx.p, nullptr, out.p()), 1006);
  EXPECT_EQ(TAVO_HSM_ReadCert(ctx.p, id.p(), nullptr), 1006);
  EXPECT_EQ(TAVO_HSM_ReadRandomForVID(ctx.p, id.p(), nullptr), 1006);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, nullptr, data.p()), 1006);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, data.p(), nullptr), 1006);
  EXPECT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, nullptr), 1006);
  EXPECT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), nullptr, out.p()), 1006);
  EXPECT_EQ(ctx.err(), "[TAVO_HSM_SignData] Input data for signing.");
  EXPECT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), data.p(), nullptr), 1006);
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx.p, nullptr, &n), 1006);
  EXPECT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &n, nullptr, out.p()), 1006);

  // No module: the refused slot list leaves no session object, so every
  // call answers as before it.
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &n), 1406);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_GetSlotList] 우선 동적 라이브러리를 로드하세요."));
  EXPECT_EQ(TAVO_HSM_GetTokenInfo(ctx.p, 0, &info), 8027);
  EXPECT_EQ(TAVO_HSM_OpenSession(ctx.p, 0, 0), 8027);
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, "1"), 8021);
  EXPECT_EQ(TAVO_HSM_Logout(ctx.p), 0);
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &n), 8021);
  EXPECT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &n, dn.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_ReadCert(ctx.p, id.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_ChangePIN(ctx.p, "1", "2"), 8021);
  EXPECT_EQ(TAVO_HSM_ReadRandomForVID(ctx.p, id.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, data.p(), data.p()), 8021);
  EXPECT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, id.p()), 8021);
  EXPECT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), data.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0);
  // A module without the token's functions.
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, "libz.so.1"), 0);
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &n), 1410);
  EXPECT_NE(ctx.err().find(cp949("함수 C_GetSlotList()의 포인터 획득 실패")), std::string::npos) << ctx.err();
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, "1"), 8021);
}

// A slot list refused for want of a module, then the module: the calls
// answer that no session is open, and a slot list without OpenSession
// sends the module no session handle.
TEST_F(HsmToken, NoSessionBeforeOpenSession) {
  Ctx ctx;
  unsigned long slots[5];
  int n = 0;
  ASSERT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &n), 1406);
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, hsmtest::kModule), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &n), 8021) << ctx.err();
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, hsmtest::kPin), 8021) << ctx.err();
  ASSERT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &n), 0) << ctx.err();
  Bin id(kKeyId), out, dn;
  int kind = 0;
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &n), 8021) << ctx.err();
  EXPECT_EQ(ctx.err(), cp949("[TAVO_HSM_GetCertCnt] 세션이 닫혀있습니다."));
  EXPECT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &kind, dn.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_ReadCert(ctx.p, id.p(), out.p()), 8021);
  EXPECT_EQ(TAVO_HSM_Login(ctx.p, hsmtest::kPin), 8021) << ctx.err();
  ASSERT_EQ(TAVO_HSM_OpenSession(ctx.p, slots[0], 0), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &n), 0) << ctx.err();
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0) << ctx.err();
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
}

}  // namespace
