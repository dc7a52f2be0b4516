// Revocation by CRL: lists from the directory (and then from the cache),
// validated against their issuer and the verification time, with the
// reasons named in the texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "api/ApiContext.h"
#include "api/trust/Cache.h"
#include "api/verify/Revocation.h"
#include "common/testutil.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;
using zdtest::cp949;

namespace {

BinStr bin(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }

class CrlRevocationTest : public zdtest::LdapPki {
 protected:
  void SetUp() override {
    work_ = zdtest::scratchDir() + "/work" + std::to_string(counter_++);
    mkdir(work_.c_str(), 0700);
    ASSERT_EQ(TAVO_API_Init(&ctx_, work_.c_str()), 0);
  }
  void TearDown() override { TAVO_API_Finish(&ctx_); }
  // The certificate's distribution points and its check by CRL.
  int check(const Bytes& cert, std::string* revTime, int* reason) {
    PCertUtil2 util;
    EXPECT_EQ(util.setCertificate(bin(cert)), 0);
    const BinStr points = util.getExtensionValue("2 5 29 31");
    BinStr t;
    int rc = CheckRevocationByCRL(ctx_, false, points, bin(pki_->sub), bin(cert), t, reason);
    if (revTime) *revTime = std::string(t.c_str(), t.getLength());
    return rc;
  }
  std::string err() const { return ctx_->pszErrMsg ? ctx_->pszErrMsg : ""; }

  TAVO_CTX* ctx_ = nullptr;
  std::string work_;
  static int counter_;
};
int CrlRevocationTest::counter_ = 0;

}  // namespace

TEST_F(CrlRevocationTest, ListedAndNotListed) {
  std::string when;
  int reason = -1;
  EXPECT_EQ(check(pki_->signer, &when, &reason), 0) << err();
  EXPECT_TRUE(when.empty());
  reason = -1;
  EXPECT_EQ(check(pki_->revoked, &when, &reason), 1215) << err();
  EXPECT_EQ(reason, 1);
  EXPECT_EQ(when.size(), 13u);  // the entry's UTCTime text
  EXPECT_EQ(err(), cp949("폐지된 인증서가 있습니다. (폐지 일자 : " + when + ", 폐지 사유 : keyCompromise)"));
  reason = -1;
  EXPECT_EQ(check(pki_->held, &when, &reason), 1214);
  EXPECT_EQ(reason, 6);
  EXPECT_EQ(err(), cp949("효력정지된 인증서입니다."));
  // Listed without a reason: unspecified, never "not listed".
  reason = -1;
  EXPECT_EQ(check(pki_->noReason, &when, &reason), 1215);
  EXPECT_EQ(reason, 0);
  EXPECT_NE(err().find("unspecified"), std::string::npos) << err();
}

TEST_F(CrlRevocationTest, CacheThenDirectoryAgain) {
  int reason = -1;
  ASSERT_EQ(check(pki_->signer, nullptr, &reason), 0) << err();
  // The fetched list went into the cache under the point's directory name.
  const std::string file = work_ + "/cache/CRL/cn=Sub CA,o=Test,c=KR.crl";
  EXPECT_EQ(zdtest::readFile(file), pki_->crl);
  // A damaged cached list is replaced by the directory's.
  zdtest::writeFile(file, zdtest::bytes("damaged"));
  reason = -1;
  EXPECT_EQ(check(pki_->revoked, nullptr, &reason), 1215);
  EXPECT_EQ(zdtest::readFile(file), pki_->crl);
  // Without the cache nothing is written.
  ctx_->bUseCache = 0;
  zdtest::run("rm -rf " + zdtest::shellQuote(work_ + "/cache"));
  EXPECT_EQ(check(pki_->signer, nullptr, &reason), 0);
  struct stat st;
  EXPECT_NE(stat((work_ + "/cache").c_str(), &st), 0);
}

TEST_F(CrlRevocationTest, TimesAndBadLists) {
  int reason = -1;
  BinStr t;
  // The list's nextUpdate is five days on: ten days on it is stale, even
  // for a certificate it does not list.
  ctx_->tVerifyTime = zd::api::now() + 10 * 86400;
  EXPECT_EQ(CheckCertInCRL(ctx_, bin(pki_->crl), bin(pki_->signer), bin(pki_->sub), t, &reason), 1212);
  ctx_->tVerifyTime = zd::api::now() - 86400;
  EXPECT_EQ(CheckCertInCRL(ctx_, bin(pki_->crl), bin(pki_->signer), bin(pki_->sub), t, &reason), 1213);
  ctx_->tVerifyTime = 0;
  EXPECT_EQ(CheckCertInCRL(ctx_, bin(pki_->crl), bin(pki_->signer), bin(pki_->sub), t, &reason), 0);
  // Not a CRL; a CRL checked against the wrong issuer.
  EXPECT_EQ(CheckCertInCRL(ctx_, BinStr("\x30\x00", 2), bin(pki_->signer), bin(pki_->sub), t, &reason), 1209);
  EXPECT_EQ(CheckCertInCRL(ctx_, bin(pki_->crl), bin(pki_->signer), bin(pki_->root), t, &reason), 1211);
  EXPECT_STREQ(CrlReasonName(9), "privilegeWithdreawn");
  EXPECT_STREQ(CrlReasonName(6), "");
  EXPECT_STREQ(CrlReasonName(11), "");
}
