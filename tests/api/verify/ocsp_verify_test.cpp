// TAVO_CERT_Verify's OCSP route against openssl's responder on loopback
// (a delegated responder of the Sub CA), with the CRL as fallback when the
// responder cannot answer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "api/ApiContext.h"
#include "api/verify/Revocation.h"
#include "common/peer.h"
#include "common/testutil.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;
using zdtest::cp949;

namespace {

std::string q(const std::string& s) { return zdtest::shellQuote(s); }

// openssl prints the serial as "serial=" and hex digits, and cut keeps what follows the equals
// sign. The line end is stripped because the value becomes one field of a tab-separated index row,
// which a stray newline would break in two.
std::string serialOf(const std::string& pem) {
  std::string out;
  zdtest::run("openssl x509 -in " + q(pem) + " -noout -serial | cut -d= -f2", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

using zdtest::Bin;

// The PKI, the index and the responder process are shared by the suite, while each test gets its
// own context and work directory, so a CRL cached by one test cannot answer for another.
class OcspVerifyTest : public zdtest::LdapPki {
 protected:
  static void SetUpTestSuite() {
    // The base set-up comes first: it makes pki_, whose directory holds the keys and certificates
    // used below.
    LdapPki::SetUpTestSuite();
    const std::string& d = pki_->dir;
    zdtest::makeCert(d, "ocsp", "/C=KR/O=Test/CN=Responder",
                     "keyUsage=critical,digitalSignature\nextendedKeyUsage=OCSPSigning", "sub");
    // The responder's index: signer good, revoked for key compromise,
    // held; the encryption certificate is not in it (unknown).
    const std::string exp = "491231235959Z";
    // Each row has six tab-separated fields: status, expiry, revocation time with an optional
    // reason, serial, file name and subject. A V row leaves the third empty but keeps its tab,
    // hence the two tabs in a row.
    std::string index = "V\t" + exp + "\t\t" + serialOf(d + "/signer.pem") + "\tunknown\t/CN=Signer\n" +
                        "R\t" + exp + "\t240101000000Z,keyCompromise\t" + serialOf(d + "/revoked.pem") +
                        "\tunknown\t/CN=Revoked\n" + "R\t" + exp + "\t240101000000Z,certificateHold\t" +
                        serialOf(d + "/held.pem") + "\tunknown\t/CN=Held\n";
    zdtest::writeFile(d + "/ocsp-index.txt", zdtest::bytes(index));
    port_ = zdtest::freePort();
    responder_ = new zdtest::PeerProcess({"openssl", "ocsp", "-port", std::to_string(port_), "-index",
                                          d + "/ocsp-index.txt", "-CA", d + "/sub.pem", "-rsigner", d + "/ocsp.pem",
                                          "-rkey", d + "/ocsp.key", "-nmin", "10"});
    // openssl prints this line once it listens. A test that ran earlier could find the port
    // closed, fall back to the CRL and get that route's text instead.
    ASSERT_TRUE(responder_->waitForLine("ACCEPT"));
  }
  static void TearDownTestSuite() {
    // If set-up stopped before the responder was started the pointer is still null, and deleting
    // it does nothing.
    delete responder_;
    responder_ = nullptr;
    LdapPki::TearDownTestSuite();
  }
  void SetUp() override {
    // The counter is static because gtest builds a new fixture object for each test; a plain
    // member would give every test the same directory.
    work_ = zdtest::scratchDir() + "/ocspv" + std::to_string(counter_++);
    mkdir(work_.c_str(), 0700);
    ASSERT_EQ(TAVO_API_Init(&ctx_, work_.c_str()), 0);
    conf_ = work_ + "/settings.ini";
    writeSettings(conf_);
    Bin root(pki_->root);
    // The root is the anchor the chain through the Sub CA has to end at; it belongs to the
    // context, so each new one needs it again.
    ASSERT_EQ(TAVO_CERT_AddTrustedCert(ctx_, &root.b), 0);
  }
  void TearDown() override { TAVO_API_Finish(&ctx_); }
  // The environment is set anew on each call, so one test can go from one responder URL to another
  // on the same context. The null time leaves the validation time unset.
  int verify(const Bytes& cert, const std::string& ocspUrl) {
    EXPECT_EQ(TAVO_CERT_SetVerifyEnv(ctx_, 1, 1, 1, nullptr, ocspUrl.c_str()), 0);
    Bin c(cert);
    return TAVO_CERT_Verify(ctx_, &c.b, 1, nullptr, conf_.c_str(), 0, nullptr, nullptr);
  }
  std::string err() const {
    char buf[8192];
    // When the text cannot be fetched the result is an empty string, so the unfilled buffer is not
    // read.
    return TAVO_API_GetErrInfo(ctx_, sizeof buf, buf) == 0 ? std::string(buf) : std::string();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  TAVO_CTX* ctx_ = nullptr;
  std::string work_, conf_;
  static int counter_;
  static int port_;
  static zdtest::PeerProcess* responder_;
};
int OcspVerifyTest::counter_ = 0;
int OcspVerifyTest::port_ = 0;
zdtest::PeerProcess* OcspVerifyTest::responder_ = nullptr;

}  // namespace

TEST_F(OcspVerifyTest, GoodRevokedAndHeld) {
  EXPECT_EQ(verify(pki_->signer, url()), 0) << err();
  EXPECT_EQ(verify(pki_->revoked, url()), 1215) << err();
  // The text shows which route decided: the CRL's text for the same certificate has another
  // wording and also names the revocation date.
  EXPECT_EQ(err(), cp949("폐지된 인증서입니다. (폐지 사유 : keyCompromise)"));
  EXPECT_EQ(verify(pki_->held, url()), 1214) << err();
  // Here the CRL route gives the same text, so this line alone does not tell the two routes apart.
  EXPECT_EQ(err(), cp949("효력정지된 인증서입니다."));
  // The URL given first is used first.
  EXPECT_EQ(verify(pki_->revoked, "[UseThisURLFirst]" + url()), 1215);
}

TEST_F(OcspVerifyTest, UnreachableOrGarbageFallsBackToTheCrl) {
  // Nothing listens there: the CRL decides (the signer is not on it, the
  // revoked one is).
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(zdtest::freePort()) + "/";
  // A result of 0 means that the CRL was consulted and does not list the signer; the failed
  // connection itself is not reported as an error.
  EXPECT_EQ(verify(pki_->signer, nowhere), 0) << err();
  EXPECT_EQ(verify(pki_->revoked, nowhere), 1215);
  EXPECT_NE(err().find(cp949("폐지된 인증서가 있습니다.")), std::string::npos) << err();
  // A server that answers with something that is no OCSP response.
  zdtest::PeerProcess garbage({"python3", ZD_SOURCE_DIR "/tests/api/net/http_peer.py"});
  // The peer prints the port it took, and reading that line also waits until it has started.
  const std::string g = "http://127.0.0.1:" + garbage.readLine() + "/echo";
  EXPECT_EQ(verify(pki_->signer, g), 0) << err();
  EXPECT_EQ(verify(pki_->revoked, g), 1215);
}

// The nonce sent must come back: a response made (offline, by the same
// responder) for a request without nonce is refused.
TEST_F(OcspVerifyTest, AnswerWithoutTheNonceSent) {
  const std::string& d = pki_->dir;
  zdtest::openssl("ocsp -issuer " + q(d + "/sub.pem") + " -cert " + q(d + "/signer.pem") + " -no_nonce -reqout " +
                  q(d + "/nononce.req"));
  // The answer is genuine, signed by the right responder and good for the signer, so the missing
  // nonce is what sets it apart from an answer that would be accepted.
  zdtest::openssl("ocsp -index " + q(d + "/ocsp-index.txt") + " -CA " + q(d + "/sub.pem") + " -rsigner " +
                  q(d + "/ocsp.pem") + " -rkey " + q(d + "/ocsp.key") + " -reqin " + q(d + "/nononce.req") +
                  " -respout " + q(d + "/nononce.resp"));
  zdtest::PeerProcess fixed({"python3", ZD_SOURCE_DIR "/tests/api/net/http_peer.py", d + "/nononce.resp"});
  const std::string url = "http://127.0.0.1:" + fixed.readLine() + "/fixed";
  BinStr revTime;
  int reason = -1;
  const BinStr cert(pki_->signer.data(), static_cast<int>(pki_->signer.size()));
  const BinStr issuer(pki_->sub.data(), static_cast<int>(pki_->sub.size()));
  // Called directly because TAVO_CERT_Verify hides this code: it goes on to the CRL and returns 0,
  // as the last check shows.
  EXPECT_EQ(CheckRevocationByOCSP(ctx_, BinStr(url.c_str()), cert, issuer, 0, BinStr(), BinStr(), nullptr, &revTime,
                                  &reason),
            1612);
  EXPECT_EQ(err(), cp949("요청메시지에 대한 응답 메시지가 아닙니다."));
  // Through TAVO_CERT_Verify the CRL then decides.
  EXPECT_EQ(verify(pki_->signer, url), 0) << err();
}
