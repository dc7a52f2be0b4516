// The token exports over a PKCS#11 module that records what it is given
// (tests/modules/pkcs11_recorder.c), for what SoftHSM2 cannot show: the
// whole pair write with its unwrap, the private key's template (private,
// sensitive, never extractable), the zero padding before the wrap, the
// temporary key gone afterwards, KCDSA signing mechanisms and no slots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/zadadod_ed.h"
#include "common/binstr.h"
#include "platform/module.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdtest::Bin;
using zdtest::Bytes;

// The recorder's view; the loader hands back the module the context holds.
long record(const char* what) {
  void* module = zd::loadModule(ZD_P11_RECORDER, nullptr);
  auto fn = reinterpret_cast<long (*)(const char*)>(zd::moduleSymbol(module, "zdtest_p11_record", nullptr));
  const long value = fn ? fn(what) : -2;
  zd::unloadModule(module, nullptr);
  return value;
}

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZD_TEST_P11_KCDSA");
    unsetenv("ZD_TEST_P11_SLOTS");
  }
  void open() {
    ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_P11_RECORDER), 0) << ctx.err();
    unsigned long slots[5];
    int count = 0;
    ASSERT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &count), 0) << ctx.err();
    ASSERT_EQ(TAVO_HSM_OpenSession(ctx.p, slots[0], 0), 0) << ctx.err();
    ASSERT_EQ(TAVO_HSM_Login(ctx.p, "1234"), 0) << ctx.err();
  }
  void TearDown() override {
    EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0) << ctx.err();
    EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
    unsetenv("ZD_TEST_P11_LAX");
    unsetenv("ZD_TEST_P11_FIXED");
    unsetenv("ZD_TEST_P11_KCDSA");
    unsetenv("ZD_TEST_P11_SLOTS");
  }
  Ctx ctx;
};

Bytes withRandom(const Bytes& pkcs8, const Bytes& random) {
  BinStr key = zdtest::bin(pkcs8);
  PPrivateKey util;
  EXPECT_EQ(util.setRandomNumber(key, zdtest::bin(random)), 0);
  return zdtest::bytesOf(key);
}

size_t padded(size_t n) { return n + 8 - n % 8; }

// The key with a VID random whose length makes the PrivateKeyInfo a
// multiple of 8 bytes long, or not.
Bytes keyOfAlignment(const Bytes& pkcs8, bool aligned) {
  for (size_t n = 1; n < 32; ++n) {
    const Bytes key = withRandom(pkcs8, Bytes(n, 0x42));
    if ((key.size() % 8 == 0) == aligned) return key;
  }
  ADD_FAILURE() << "no length fits";
  return pkcs8;
}

TEST_F(Recorder, WholePairWriteWithItsTemplateAndPadding) {
  open();
  const auto& fx = cmstest::fixture();
  const Bytes random = zdtest::hex("00 10 20 30 40 50 60 70 80 90");
  struct Case {
    const cmstest::Party* party;
    Bytes key;
    long objects;
  };
  // A PrivateKeyInfo whose length is a multiple of 8 gets a whole block of
  // zeros; a key without random has no random object, nor has a
  // key-management pair.
  const Bytes aligned = keyOfAlignment(fx.signer1.pkcs8, true);
  const Bytes unaligned = keyOfAlignment(fx.signer2.pkcs8, false);
  for (const Case& c : {Case{&fx.signer1, aligned, 4}, Case{&fx.signer2, unaligned, 4},
                        Case{&fx.noSign, withRandom(fx.noSign.pkcs8, random), 3}}) {
    SCOPED_TRACE(c.key.size());
    Bin cert(c.party->cert), key(c.key);
    ASSERT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), 0) << ctx.err();
    EXPECT_EQ(record("objects"), c.objects);
    EXPECT_EQ(record("plain"), static_cast<long>(padded(c.key.size())));
    EXPECT_EQ(record("wrapped"), static_cast<long>(padded(c.key.size())));
    EXPECT_EQ(record("private"), 1);
    EXPECT_EQ(record("sensitive"), 1);
    EXPECT_EQ(record("extractable"), 0);
    EXPECT_EQ(record("tempAlive"), 0);
    EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), 8020);
    int kind = 0;
    Bin dn, id;
    ASSERT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &kind, dn.p(), id.p()), 0) << ctx.err();
    if (c.objects == 4) {
      Bin got;
      ASSERT_EQ(TAVO_HSM_ReadRandomForVID(ctx.p, id.p(), got.p()), 0) << ctx.err();
      EXPECT_FALSE(got.bytes().empty());
    }
    ASSERT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, id.p()), 0) << ctx.err();
    EXPECT_EQ(record("objects"), 0);
  }
  // A key without its VID random writes three objects.
  Bin cert(fx.signer1.cert), key(fx.signer1.pkcs8);
  ASSERT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), 0) << ctx.err();
  EXPECT_EQ(record("objects"), 3);
}

// A token that keeps the private key neither sensitive nor unextractable,
// whatever the template asked: the write sets both afterwards, and where
// the token refuses that too, nothing of the pair stays and the caller
// hears why.
TEST_F(Recorder, KeyLeftExtractableIsProtectedOrTakenBack) {
  open();
  const auto& fx = cmstest::fixture();
  struct Case {
    bool lax, fixed;
    int rc;
    long objects, setCalls;
  };
  for (const Case& c : {Case{false, false, 0, 3, 0}, Case{true, false, 0, 3, 1}, Case{true, true, 8017, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.lax) + std::to_string(c.fixed));
    if (c.lax) setenv("ZD_TEST_P11_LAX", "1", 1);
    if (c.fixed) setenv("ZD_TEST_P11_FIXED", "1", 1);
    const long setsBefore = record("setCalls");
    Bin cert(fx.signer1.cert), key(fx.signer1.pkcs8);
    EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), c.rc) << ctx.err();
    unsetenv("ZD_TEST_P11_LAX");
    unsetenv("ZD_TEST_P11_FIXED");
    EXPECT_EQ(record("objects"), c.objects);
    EXPECT_EQ(record("setCalls") - setsBefore, c.setCalls);
    EXPECT_EQ(record("tempAlive"), 0);
    if (c.rc != 0) {
      EXPECT_EQ(ctx.err(), zdtest::cp949("[TAVO_HSM_WriteCertAndPriKey] fnc=C_SetAttributeValue, err=개인키를 추출할 수 "
                                         "없게 저장하지 못하였습니다.") +
                               " (CKR_ATTRIBUTE_READ_ONLY[0x10])");
      continue;
    }
    EXPECT_EQ(record("keyKept"), 1);
    int kind = 0;
    Bin dn, id;
    ASSERT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &kind, dn.p(), id.p()), 0) << ctx.err();
    ASSERT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, id.p()), 0) << ctx.err();
  }
}

// KCDSA keys sign by the vendor mechanisms over the data itself; SHA-1 has
// none.
TEST_F(Recorder, KcdsaMechanisms) {
  setenv("ZD_TEST_P11_KCDSA", "1", 1);
  open();
  const auto& fx = cmstest::fixture();
  Bin cert(fx.signer1.cert), key(fx.signer1.pkcs8), data(zdtest::bytes("data"));
  ASSERT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), 0) << ctx.err();
  int kind = 0;
  Bin dn, id;
  ASSERT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &kind, dn.p(), id.p()), 0) << ctx.err();
  struct Case {
    int hash;
    long mechanism;
  };
  for (const Case c : {Case{TAVO_HASH_SHA256, 0x81000006L}, Case{TAVO_HASH_HAS160, 0x81000005L}}) {
    ASSERT_EQ(TAVO_API_SetHashAlgo(ctx.p, c.hash), 0);
    Bin out;
    TAVO_HSM_SignData(ctx.p, id.p(), data.p(), out.p());
    EXPECT_EQ(record("signMech"), c.mechanism);
    // The signed attributes themselves, not a DigestInfo of 35 or 51 bytes.
    EXPECT_GT(record("signLen"), 60);
  }
  ASSERT_EQ(TAVO_API_SetHashAlgo(ctx.p, TAVO_HASH_SHA1), 0);
  Bin out;
  EXPECT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), data.p(), out.p()), 1803);
}

TEST_F(Recorder, NoSlotIsNoToken) {
  setenv("ZD_TEST_P11_SLOTS", "0", 1);
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_P11_RECORDER), 0);
  unsigned long slots[5];
  int count = 0;
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &count), 1414);
  EXPECT_EQ(ctx.err(), "[TAVO_HSM_GetSlotList] Check the existance of Token.");
}

}  // namespace
