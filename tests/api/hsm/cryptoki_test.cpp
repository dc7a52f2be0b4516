// The session object's single writes, which the pair write runs in turn,
// checked by pkcs11-tool: what SoftHSM2 takes (public key, certificate, VID
// random, with their labels, ids and flags) and the steps it refuses (the
// unwrap of the private key, the vendor KCDSA key type).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "api/hsm/Cryptoki.h"
#include "common/binstr.h"
#include "platform/module.h"
#include "softhsm_fixture.h"
#include "src/QKProcess/cert/PCertUtil.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using hsmtest::p11Login;
using zdtest::bin;
using zdtest::Bytes;
using zdtest::bytesOf;
using zdtest::shellQuote;

// A logged-in session of the object on the token, ended when it goes.
class CryptokiSession : public ::testing::Test {
 protected:
  void SetUp() override {
    hsmtest::freshTokens();
    module_ = zd::loadModule(hsmtest::kModule, nullptr);
    ASSERT_NE(module_, nullptr);
    c_ = std::make_unique<Cryptoki>(module_);
    pkcs11::CK_SLOT_ID slots[Cryptoki::kMaxSlots];
    int count = 0;
    ASSERT_EQ(c_->getSlotList(slots, &count), 0) << c_->getErrMsg().c_str();
    pkcs11::CK_SLOT_ID slot = 0;
    for (int i = 0; i < count; ++i) {
      TAVO_HSM_TOKENINFO info{};
      if (c_->getTokenInfo(slots[i], &info) == 0 && std::strncmp(info.szLabel, "zd-token ", 9) == 0) slot = slots[i];
    }
    ASSERT_EQ(c_->openSession(slot), 0) << c_->getErrMsg().c_str();
    ASSERT_EQ(c_->login(hsmtest::kPin), 0) << c_->getErrMsg().c_str();
  }
  void TearDown() override {
    if (c_) {
      EXPECT_EQ(c_->closeSession(), 0) << c_->getErrMsg().c_str();
    }
    c_.reset();
    if (module_) zd::unloadModule(module_, nullptr);
  }
  std::string err() const { return c_->getErrMsg().c_str(); }

  // The parts of a certificate the writes take.
  struct Parts {
    BinStr oid, parameters, publicKey, subject;
  };
  static Parts partsOf(const Bytes& cert) {
    PCertUtil util;
    EXPECT_EQ(util.parseCertificate(bin(cert)), 0);
    Parts p;
    util.getSubjectPublicKeyAlgorithm(&p.oid, &p.parameters);
    p.publicKey = util.getSubjectPublicKey();
    p.subject = util.getSubject();
    return p;
  }

  void* module_ = nullptr;
  std::unique_ptr<Cryptoki> c_;
};

std::string listed() {
  std::string out;
  EXPECT_EQ(p11Login("--list-objects", &out), 0) << out;
  return out;
}

// The block of pkcs11-tool's listing (a heading line and its indented
// lines) that names label.
std::string objectWith(const std::string& listing, const std::string& label) {
  std::string block;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\n', pos);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(pos, end - pos + 1);
    if (!line.empty() && line[0] != ' ') {
      if (block.find(label) != std::string::npos) return block;
      block.clear();
    }
    block += line;
    pos = end + 1;
  }
  return block.find(label) != std::string::npos ? block : "";
}

TEST_F(CryptokiSession, SingleWritesAsPkcs11ToolReadsThem) {
  const auto& fx = cmstest::fixture();
  const Parts p = partsOf(fx.signer1.cert);
  const Bytes id = zdtest::hex("01 02 a3");
  const Bytes random = zdtest::hex("00 99 88 77 66 55 44 33 22 11");
  c_->setKeyId(bin(id));
  ASSERT_EQ(c_->writePublicKey(Cryptoki::kSigning, p.oid, p.parameters, p.publicKey, p.subject), 0) << err();
  ASSERT_EQ(c_->writeCertificate(Cryptoki::kSigning, p.subject, bin(fx.signer1.cert)), 0) << err();
  ASSERT_EQ(c_->writeRandom(bin(random)), 0) << err();

  const std::string all = listed();
  const std::string pub = objectWith(all, "SIGN_PUB_KEY=0102a3");
  EXPECT_NE(pub.find("Public Key Object; RSA 2048 bits"), std::string::npos) << all;
  EXPECT_NE(pub.find("ID:         0102a3"), std::string::npos) << pub;
  EXPECT_NE(pub.find("Usage:      verify\n"), std::string::npos) << pub;  // signing: no encrypt or wrap
  const std::string cert = objectWith(all, "SIGN_CERT=0102a3");
  EXPECT_NE(cert.find("Certificate Object; type = X.509 cert"), std::string::npos) << all;
  EXPECT_NE(cert.find("subject:    DN: C=KR, O=zadadod_ed test, CN=signer1"), std::string::npos) << cert;
  EXPECT_NE(cert.find("ID:         0102a3"), std::string::npos) << cert;
  const std::string data = objectWith(all, "R4VID=0102a3");
  EXPECT_NE(data.find("application:    'Licensed PKI Application'"), std::string::npos) << all;
  EXPECT_NE(data.find("flags:           modifiable private"), std::string::npos) << data;

  // The values read back by the other tool.
  const std::string base = hsmtest::dir() + "/single";
  std::string out;
  ASSERT_EQ(p11Login("--read-object --type cert --id 0102a3 -o " + shellQuote(base + ".cert"), &out), 0) << out;
  EXPECT_EQ(zdtest::readFile(base + ".cert"), fx.signer1.cert);
  ASSERT_EQ(p11Login("--read-object --type pubkey --id 0102a3 -o " + shellQuote(base + ".pub"), &out), 0) << out;
  zdtest::openssl("x509 -in " + shellQuote(fx.signer1.certPem) + " -noout -pubkey -out " + shellQuote(base + ".spki.pem"));
  zdtest::openssl("pkey -pubin -in " + shellQuote(base + ".spki.pem") + " -outform DER -out " + shellQuote(base + ".spki"));
  EXPECT_EQ(zdtest::readFile(base + ".pub"), zdtest::readFile(base + ".spki"));
  ASSERT_EQ(p11Login("--read-object --type data --label R4VID=0102a3 -o " + shellQuote(base + ".rand"), &out), 0) << out;
  EXPECT_EQ(zdtest::readFile(base + ".rand"), random);
  BinStr back;
  ASSERT_EQ(c_->readRandom(bin(id), back), 0) << err();
  EXPECT_EQ(bytesOf(back), random);

  // Written again, each replaces its older object.
  ASSERT_EQ(c_->writeCertificate(Cryptoki::kSigning, p.subject, bin(fx.signer1.cert)), 0) << err();
  int count = 0;
  ASSERT_EQ(c_->getCertCount(&count), 0);
  EXPECT_EQ(count, 1);

  // A key-management pair's public key: encrypt and wrap, no verify.
  const Parts km = partsOf(fx.noSign.cert);
  c_->setKeyId(bin(zdtest::hex("0b")));
  ASSERT_EQ(c_->writePublicKey(Cryptoki::kKeyManagement, km.oid, km.parameters, km.publicKey, km.subject), 0) << err();
  const std::string kmPub = objectWith(listed(), "KM_PUB_KEY=0b");
  EXPECT_NE(kmPub.find("Usage:      encrypt, wrap\n"), std::string::npos) << kmPub;

  // Deleted by key id: every part, the random too; the key id alone whose
  // certificate is all there is goes as well.
  ASSERT_EQ(c_->deleteCertAndPriKey(bin(id)), 0) << err();
  ASSERT_EQ(c_->deleteCertAndPriKey(bin(zdtest::hex("0b"))), 0) << err();
  c_->setKeyId(bin(zdtest::hex("0c")));
  ASSERT_EQ(c_->writeCertificate(Cryptoki::kSigning, p.subject, bin(fx.signer1.cert)), 0) << err();
  ASSERT_EQ(c_->deleteCertAndPriKey(bin(zdtest::hex("0c"))), 0) << err();
  const std::string left = listed();
  EXPECT_EQ(left.find("Object"), std::string::npos) << left;
  EXPECT_EQ(c_->deleteCertAndPriKey(bin(id)), 8019);
}

// The steps SoftHSM2 refuses: C_UnwrapKey with CKM_DES3_CBC, and objects of
// the vendor-defined KCDSA key type.  Before the unwrap the temporary key
// was made and the key encrypted under it; the refusal names the mechanism.
TEST_F(CryptokiSession, StepsSoftHsmRefuses) {
  const auto& fx = cmstest::fixture();
  const Parts p = partsOf(fx.signer1.cert);
  c_->setKeyId(bin(zdtest::hex("0d")));
  EXPECT_EQ(c_->writePrivateKey(Cryptoki::kSigning, p.subject, bin(fx.signer1.pkcs8)), 8017);
  EXPECT_EQ(err(), "fnc=C_UnwrapKey, err=" + zdtest::cp949("개인키를 저장하는데 실패하였습니다.") +
                       " (CKR_MECHANISM_INVALID[0x70])");
  // A key that is no PrivateKeyInfo is found out after the encryption.
  EXPECT_EQ(c_->writePrivateKey(Cryptoki::kSigning, p.subject, bin(zdtest::hex("30 03 02 01 00"))), 1300);

  const Bytes params = zdtest::tlv(0x30, zdtest::cat({zdtest::tlv(2, {0x17}), zdtest::tlv(2, {0x0b}), zdtest::tlv(2, {0x02})}));
  EXPECT_EQ(c_->writePublicKey(Cryptoki::kSigning, "1 2 410 200004 1 21", bin(params), bin(zdtest::tlv(2, {0x05})),
                               p.subject),
            8018);
  EXPECT_NE(err().find("public key"), std::string::npos) << err();
  EXPECT_EQ(c_->writePublicKey(Cryptoki::kSigning, "1 2 840 10045 2 1", p.parameters, p.publicKey, p.subject), 1821);
  EXPECT_EQ(c_->writePublicKey(Cryptoki::kSigning, p.oid, p.parameters, bin(zdtest::hex("04 01 00")), p.subject), 1818);
  BinStr none;
  pkcs11::CK_OBJECT_HANDLE h = 0;
  EXPECT_EQ(c_->findObject(7, none, &h), 8012);
  EXPECT_EQ(err(), "unknown object type.");
  // Without a key id nothing is written.
  Cryptoki fresh(module_);
  EXPECT_EQ(fresh.writeCertificate(Cryptoki::kSigning, p.subject, bin(fx.signer1.cert)), 1412);
  EXPECT_EQ(fresh.writeRandom(bin(zdtest::hex("01"))), 1422);
  const std::string left = listed();
  EXPECT_EQ(left.find("Object"), std::string::npos) << left;
}

}  // namespace
