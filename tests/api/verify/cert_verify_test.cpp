// TAVO_CERT_Verify and its neighbours through the C header: trusted roots,
// the verification environment, CA certificates from the directory and the
// cache (with the uncached retry), path validation results, and revocation
// by CRL from the directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "api/ApiContext.h"
#include "api/verify/Validation.h"
#include "common/testutil.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;
using zdtest::cp949;

namespace {

using zdtest::Bin;

class CertVerifyTest : public zdtest::LdapPki {
 protected:
  void SetUp() override {
    work_ = zdtest::scratchDir() + "/verify" + std::to_string(counter_++);
    mkdir(work_.c_str(), 0700);
    ASSERT_EQ(TAVO_API_Init(&ctx_, work_.c_str()), 0);
    conf_ = work_ + "/settings.ini";
    writeSettings(conf_);
  }
  void TearDown() override { TAVO_API_Finish(&ctx_); }
  void trustRoot() {
    Bin root(pki_->root);
    ASSERT_EQ(TAVO_CERT_AddTrustedCert(ctx_, &root.b), 0);
  }
  int verify(const Bytes& cert, int type = 1) {
    Bin c(cert);
    return TAVO_CERT_Verify(ctx_, &c.b, type, nullptr, conf_.c_str(), 0, nullptr, nullptr);
  }
  std::string err() const {
    char buf[8192];
    return TAVO_API_GetErrInfo(ctx_, sizeof buf, buf) == 0 ? std::string(buf) : std::string();
  }

  TAVO_CTX* ctx_ = nullptr;
  std::string work_, conf_;
  static int counter_;
};
int CertVerifyTest::counter_ = 0;

}  // namespace

TEST_F(CertVerifyTest, PathAndCrlFromTheDirectory) {
  trustRoot();
  // End entity by CRL, CA certificates by ARL.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 1, 0x4 | 0x2, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 0) << err();
  EXPECT_EQ(verify(pki_->revoked), 1215);
  const std::string text = err();
  EXPECT_EQ(text.rfind("[TAVO_CERT_Verify] " + cp949("검증하고자 하는 인증서의 폐지 여부 확인 - 폐지된 인증서가 있습니다. (폐지 일자 : "), 0), 0u) << text;
  EXPECT_NE(text.find(cp949(", 폐지 사유 : keyCompromise)")), std::string::npos) << text;
  EXPECT_EQ(verify(pki_->held), 1214);
  // The CA bundle went to the cache; a second run finds it there.
  ASSERT_TRUE(zdtest::fileExists(work_ + "/cache/CaPubs/cn=Sub CA,o=Test,c=KR.cpb"));
  EXPECT_EQ(verify(pki_->signer), 0);
  // Mode 1: no OCSP responder is known, so the CRL decides.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 1, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 0) << err();
  EXPECT_EQ(verify(pki_->revoked), 1215);
  // No revocation check at all; only the CA certificates.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 16, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->revoked), 0);
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 2, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->revoked), 0);
  // Refused modes.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 8, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 1007);
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 2, 16, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 1007);
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 9, 16, 1, nullptr, nullptr), 0);
  EXPECT_NE(verify(pki_->signer), 1007);
}

TEST_F(CertVerifyTest, TrustTimeAndPathFailures) {
  // No trusted root at all.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 1, 16, 1, nullptr, nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 1225);
  trustRoot();
  EXPECT_EQ(verify(pki_->signer), 0) << err();
  // A verification time after the end entity expired.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 0, 1, "20991231000000Z", nullptr), 0);
  EXPECT_EQ(verify(pki_->signer), 1234) << err();
  EXPECT_EQ(err().rfind("[TAVO_CERT_Verify] " + cp949("인증서 경로 검증 시, 유효기간 검증을 실패하였습니다."), 0), 0u) << err();
  EXPECT_NE(err().find(cp949("<인증서 정보 : 일련번호 = ")), std::string::npos);
  EXPECT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 0, 1, "2099-13-45", nullptr), 1242);
  // The encryption certificate validated as a signing certificate.
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 0, 0, 1, "", nullptr), 0);
  ctx_->tVerifyTime = 0;
  EXPECT_EQ(verify(pki_->encrypter, 1), 1235) << err();
  EXPECT_EQ(verify(pki_->encrypter, 2), 0) << err();
  // Arguments.
  Bin c(pki_->signer);
  EXPECT_EQ(TAVO_CERT_Verify(ctx_, &c.b, 1, nullptr, "", 0, nullptr, nullptr), 1006);
  EXPECT_EQ(TAVO_CERT_Verify(ctx_, &c.b, 1, nullptr, conf_.c_str(), 1, nullptr, nullptr), 1006);
  EXPECT_EQ(err(), "[TAVO_CERT_Verify] " + cp949("OCSP 요청자의 인증서(pMyCert)를 지정하세요."));
  EXPECT_EQ(TAVO_CERT_Verify(nullptr, &c.b, 1, nullptr, conf_.c_str(), 0, nullptr, nullptr), 1001);
  EXPECT_EQ(TAVO_CERT_AddTrustedCert(ctx_, nullptr), 1006);
  Bin junk(zdtest::hex("3003020101"));
  EXPECT_EQ(TAVO_CERT_AddTrustedCert(ctx_, &junk.b), 1245);
}

TEST_F(CertVerifyTest, StaleCachedBundleRunsAgainUncached) {
  trustRoot();
  ASSERT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 1, 16, 1, nullptr, nullptr), 0);
  // A cached bundle that holds only an unrelated certificate builds no path.
  const std::string file = work_ + "/cache/CaPubs/cn=Sub CA,o=Test,c=KR.cpb";
  zdtest::run("mkdir -p " + zdtest::shellQuote(work_ + "/cache/CaPubs"));
  zdtest::writeFile(file, zdtest::tlv(0x30, pki_->encrypter));
  EXPECT_EQ(verify(pki_->signer), 0) << err();
  // The second run replaced it by the directory's.
  EXPECT_NE(zdtest::readFile(file), zdtest::tlv(0x30, pki_->encrypter));
  // Without a directory to ask, a stale bundle fails with 1224.
  zdtest::writeFile(file, zdtest::tlv(0x30, pki_->encrypter));
  zdtest::writeFile(conf_, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 0\n"));
  EXPECT_EQ(verify(pki_->signer), 2011) << err();
}

TEST_F(CertVerifyTest, CallerBundleAndCheckStatByCrl) {
  trustRoot();
  Bin bundle(zdtest::tlv(0x30, zdtest::cat({pki_->root, pki_->sub})));
  ASSERT_EQ(TAVO_API_SetCaPubs(ctx_, &bundle.b), 0);
  char when[20] = "java";
  int reason = 99;
  Bin revoked(pki_->revoked);
  ASSERT_EQ(TAVO_CERT_CheckStatByCRL(ctx_, &revoked.b, when, &reason), 0) << err();
  EXPECT_EQ(reason, 1);
  EXPECT_EQ(std::strlen(when), 15u);
  EXPECT_EQ(when[0], '2');
  EXPECT_EQ(when[14], 'Z');
  char shown[20] = {0};
  reason = 99;
  ASSERT_EQ(TAVO_CERT_CheckStatByCRL(ctx_, &revoked.b, shown, &reason), 0);
  EXPECT_EQ(std::strlen(shown), 19u);  // YYYY-MM-DD hh:mm:ss
  EXPECT_EQ(shown[4], '-');
  Bin good(pki_->signer);
  reason = 99;
  ASSERT_EQ(TAVO_CERT_CheckStatByCRL(ctx_, &good.b, shown, &reason), 0);
  EXPECT_EQ(reason, -1);
  Bin held(pki_->held);
  ASSERT_EQ(TAVO_CERT_CheckStatByCRL(ctx_, &held.b, shown, &reason), 0);
  EXPECT_EQ(reason, 6);
  // A certificate without distribution points.
  Bin enc(pki_->encrypter);
  EXPECT_EQ(TAVO_CERT_CheckStatByCRL(ctx_, &enc.b, shown, &reason), 1200);
  // The OCSP exports of this module refuse.
  EXPECT_EQ(TAVO_OCSP_MakeOCSPReq(ctx_, 1, 2, 3, 4, 5), 1007);
  EXPECT_EQ(err(), "[TAVO_OCSP_MakeOCSPReq] " + cp949("윈도우 클라이언트 모듈에서는 인증서 상태검증을 지원하지 않습니다."));
  EXPECT_EQ(TAVO_CERT_CheckStatByOCSP(nullptr), 1001);
}

TEST(FormatRevocationTime, RawAndShown) {
  char out[20];
  FormatRevocationTime(true, BinStr("991231235959Z"), out);
  EXPECT_STREQ(out, "19991231235959Z");
  FormatRevocationTime(true, BinStr("491231235959Z"), out);
  EXPECT_STREQ(out, "20491231235959Z");
  FormatRevocationTime(true, BinStr("20510101000000Z"), out);
  EXPECT_STREQ(out, "20510101000000Z");
  setenv("TZ", "UTC", 1);
  FormatRevocationTime(false, BinStr("20510101000000Z"), out);
  EXPECT_EQ(std::strlen(out), 19u);
}
