// The time-stamping exports through the C header against a real authority:
// a small Python server (tsa_peer.py) that speaks the exchange as
// TAVO_TSP_SendAndRecv writes it and hands each query to
// `openssl ts -reply`, with modes for the answers openssl does not give.
// Requests are compared with `openssl ts -query`, signed requests checked
// by `openssl cms -verify`, tokens by `openssl ts -verify`, and the token
// fields with what `openssl ts -reply -text` prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/peer.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"
#include "tsp_exports_c.h"

namespace {

using cmstest::fixture;
using zdtest::Bin;
using zdtest::Bytes;
using apitest::failedWith;
using zdtest::openssl;
using zdtest::shellQuote;

const Bytes kDoc = zdtest::bytes("abc");
// HAS-160("abc"), TTAS.KO-12.0011 (tests/vectors/hash/HAS160.rsp).
const char* const kHas160Abc = "975e810488cf2a3d49838478124afce4b1c78804";

const char* const kTsaConfig = R"([tsa]
default_tsa = tsa_config
[tsa_config]
signer_digest = sha256
digests = sha1, sha256, md5
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.5
accuracy = secs:1, millisecs:500, microsecs:100
clock_precision_digits = 3
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha256
)";

// The authority: its configuration, a second time-stamping certificate
// that chains to no trusted root, and the server.
struct Authority {
  std::string dir, config, rogueKey, roguePem;
  zdtest::PeerProcess* peer = nullptr;
  int port = 0;

  Authority() {
    const cmstest::Fixture& f = fixture();
    dir = f.dir + "/tsp";
    zdtest::run("mkdir -p " + shellQuote(dir));
    config = dir + "/tsa.cnf";
    zdtest::writeFile(config, zdtest::bytes(std::string(kTsaConfig) + "serial = " + dir + "/serial.txt\n"));
    zdtest::writeFile(dir + "/serial.txt", zdtest::bytes("1F\n"));
    zdtest::writeFile(dir + "/rogue.cnf",
                      zdtest::bytes("[req]\ndistinguished_name = dn\n[dn]\n[tsa]\nkeyUsage = critical, digitalSignature\n"
                                    "extendedKeyUsage = critical, timeStamping\n"));
    rogueKey = dir + "/rogue.key";
    roguePem = dir + "/rogue.pem";
    openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + shellQuote(rogueKey) + " -out " + shellQuote(roguePem) +
            " -days 30 -subj /C=KR/O=Rogue/CN=rogue -config " + shellQuote(dir + "/rogue.cnf") + " -extensions tsa");
    peer = new zdtest::PeerProcess({"python3", ZD_SOURCE_DIR "/tests/api/tsp/tsa_peer.py", config, f.tsa.keyPem,
                                    f.tsa.certPem, dir, f.signer1.keyPem, f.signer1.certPem});
    port = std::atoi(peer->readLine().c_str());
  }
  ~Authority() { delete peer; }
  void mode(const std::string& m) const { zdtest::writeFile(dir + "/mode", zdtest::bytes(m)); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
};

// The authority of the test program: started before its first test and
// stopped by its pid after the last, failed or not.
class TspExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { authority_ = new Authority; }
  static void TearDownTestSuite() {
    delete authority_;
    authority_ = nullptr;
  }

 public:
  static Authority* authority_;
};

Authority* TspExports::authority_ = nullptr;

Authority& authority() { return *TspExports::authority_; }

std::string field(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(name + ": ([^\n]*)"))) return "";
  return m[1];
}

// The hex octets of an `openssl ts -text` block ("0000 - 1d 2f ...").
std::string dumpHex(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + ":");
  if (at == std::string::npos) return "";
  std::string out;
  std::istringstream lines(text.substr(at + name.size() + 2));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) break;
    std::string hexPart = line.substr(dash + 3, 48);
    for (char c : hexPart) {
      if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    }
  }
  return out;
}

// `openssl ts -query -in ... -text` with the nonce line replaced, so that
// requests with and without nonces compare.
std::string queryText(const Bytes& der, std::string* nonce = nullptr) {
  const std::string in = cmstest::file("query.tsq", der);
  std::string text = openssl("ts -query -in " + shellQuote(in) + " -text");
  if (nonce) *nonce = field(text, "Nonce");
  return std::regex_replace(text, std::regex("Nonce: [^\n]*"), "Nonce: -");
}

int makeReq(Ctx& c, const Bytes& msg, int hash, const char* policy, Bytes& out, bool sign = false) {
  const cmstest::Fixture& f = fixture();
  Bin m(msg), cert(f.signer1.cert), key(f.signer1.pkcs8), req;
  const int rc = TAVO_TSP_MakeReqMsg(c.p, m.p(), hash, policy, sign, cert.p(), key.p(), req.p());
  out = req.bytes();
  return rc;
}

// A context that trusts the fixture's CA.
void trustCa(Ctx& c) {
  Bin ca(fixture().ca.cert);
  ASSERT_EQ(TAVO_CERT_AddTrustedCert(c.p, ca.p()), 0) << c.err();
}

// Request, exchange and check against the authority in its current mode.
int stamp(Ctx& c, const Bytes& doc, int hash, const char* policy, Bin& token, Bin& tsaCert, int* status = nullptr,
          Bin* freeText = nullptr) {
  Bytes req;
  int rc = makeReq(c, doc, hash, policy, req);
  if (rc != 0) return rc;
  Bin r(req), res;
  rc = TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", authority().port, r.p(), res.p());
  if (rc != 0) return rc;
  return TAVO_TSP_VerifyResMsg2(c.p, res.p(), tsaCert.p(), token.p(), status, freeText ? freeText->p() : nullptr);
}

// A token made by `openssl ts -reply -token_out` for doc (signed by the
// fixture's authority, or by the rogue one).
Bytes opensslToken(const Bytes& doc, const std::string& hash, bool rogue = false) {
  const Authority& a = authority();
  const std::string data = cmstest::file("doc.bin", doc);
  openssl("ts -query -data " + shellQuote(data) + " -" + hash + " -cert -out " + shellQuote(a.path("t.tsq")));
  openssl("ts -reply -config " + shellQuote(a.config) + " -queryfile " + shellQuote(a.path("t.tsq")) + " -inkey " +
          shellQuote(rogue ? a.rogueKey : fixture().tsa.keyPem) + " -signer " +
          shellQuote(rogue ? a.roguePem : fixture().tsa.certPem) + " -token_out -out " + shellQuote(a.path("t.tst")) +
          " 2>/dev/null");
  return zdtest::readFile(a.path("t.tst"));
}

int opensslVerifyToken(const Bytes& token, const Bytes& doc) {
  const std::string t = cmstest::file("verify.tst", token);
  const std::string d = cmstest::file("verify.bin", doc);
  std::string log;
  const int rc = zdtest::run("openssl ts -verify -data " + shellQuote(d) + " -in " + shellQuote(t) + " -token_in -CAfile " +
                                 shellQuote(fixture().ca.certPem) + " -untrusted " + shellQuote(fixture().tsa.certPem) +
                                 " 2>&1",
                             &log);
  if (rc != 0) ADD_FAILURE() << log;
  return rc;
}

const struct {
  int number;
  const char* opensslName;  // null: openssl has no such digest
  const char* oidText;
} kHashes[] = {{1, "sha1", "1.3.14.3.2.26"},
               {2, "md5", "1.2.840.113549.2.5"},
               {3, nullptr, "1.2.410.200004.1.2"},
               {4, "sha256", "2.16.840.1.101.3.4.2.1"}};

}  // namespace

// Requests for each hash, with and without a policy, equal openssl's field
// by field (openssl's with -cert -no_nonce; ours carry a fresh nonce).
TEST_F(TspExports, RequestsEqualOpensslQueries) {
  const std::string data = cmstest::file("abc.txt", kDoc);
  std::vector<std::string> nonces;
  for (const auto& h : kHashes) {
    for (const char* policy : {static_cast<const char*>(nullptr), "1 2 3 4 1"}) {
      SCOPED_TRACE(std::string(h.oidText) + (policy ? " with policy" : ""));
      Ctx c;
      Bytes ours;
      ASSERT_EQ(makeReq(c, kDoc, h.number, policy, ours), 0) << c.err();
      std::string nonce;
      const std::string text = queryText(ours, &nonce);
      ASSERT_EQ(nonce.substr(0, 2), "0x");
      EXPECT_EQ(nonce.size(), 2u + 32u) << nonce;  // 16 octets, never a leading 00
      nonces.push_back(nonce);
      if (h.opensslName) {
        const std::string q = cmstest::fixture().dir + "/openssl.tsq";
        openssl("ts -query -data " + shellQuote(data) + " -" + h.opensslName + " -cert -no_nonce" +
                (policy ? " -tspolicy 1.2.3.4.1" : "") + " -out " + shellQuote(q));
        EXPECT_EQ(text, queryText(zdtest::readFile(q)));
      } else {
        // openssl names no HAS-160: the OID is read from the DER.
        const std::string parsed = openssl("asn1parse -inform DER -in " + shellQuote(cmstest::file("q.der", ours)));
        EXPECT_TRUE(parsed.find(":1.2.410.200004.1.2") != std::string::npos) << parsed;
        EXPECT_EQ(dumpHex(text, "Message data"), kHas160Abc);
        EXPECT_EQ(field(text, "Certificate required"), "yes");
      }
    }
  }
  // Every call draws its own nonce.
  for (size_t i = 0; i < nonces.size(); ++i) {
    for (size_t j = i + 1; j < nonces.size(); ++j) EXPECT_NE(nonces[i], nonces[j]);
  }
  Ctx c;
  Bytes out;
  EXPECT_TRUE(failedWith(c, makeReq(c, kDoc, 5, nullptr, out), 1803, "TAVO_TSP_MakeReqMsg", "지원되지 않는 HASH 알고리즘입니다."));
  EXPECT_EQ(makeReq(c, kDoc, 1, "not an oid", out), 1600);
  EXPECT_TRUE(out.empty());
}

// A signed request is a SignedData over the request that openssl verifies.
TEST_F(TspExports, SignedRequestVerifiesUnderOpenssl) {
  const cmstest::Fixture& f = fixture();
  for (int option : {0x22, 0x222}) {
    Ctx c;
    ASSERT_EQ(TAVO_API_SetOption(c.p, option), 0);
    Bytes signedReq;
    ASSERT_EQ(makeReq(c, kDoc, 4, "1 2 3 4 5", signedReq, true), 0) << c.err();
    // openssl reads SignedData only inside a ContentInfo.
    const Bytes oid = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 07 02");
    const bool wrapped = std::search(signedReq.begin(), signedReq.begin() + 16, oid.begin(), oid.end()) !=
                         signedReq.begin() + 16;
    EXPECT_EQ(wrapped, option == 0x222);
    const Bytes ci = wrapped ? signedReq : zdtest::tlv(0x30, zdtest::cat({oid, zdtest::tlv(0xa0, signedReq)}));
    const std::string in = cmstest::file("signed.tsq", ci), out = f.dir + "/signed.content";
    openssl("cms -verify -binary -inform DER -in " + shellQuote(in) + " -CAfile " + shellQuote(f.ca.certPem) +
            " -out " + shellQuote(out) + " 2>/dev/null");
    const std::string text = queryText(zdtest::readFile(out));
    EXPECT_EQ(field(text, "Hash Algorithm"), "sha256");
    EXPECT_TRUE(text.find("Policy OID: 1.2.3.4.5") != std::string::npos) << text;
    // The ESS signing-certificate attribute is among the signed ones.
    const std::string printed = openssl("cms -cmsout -print -inform DER -in " + shellQuote(in));
    EXPECT_TRUE(printed.find("id-smime-aa-signingCertificate") != std::string::npos) << printed;
  }
  // The requester's certificate must allow signing; the key must be one.
  Ctx c;
  Bin m(kDoc), noSign(f.noSign.cert), key(f.noSign.pkcs8), cert(f.signer1.cert), bad(zdtest::bytes("junk")), out;
  EXPECT_EQ(TAVO_TSP_MakeReqMsg(c.p, m.p(), 1, nullptr, true, noSign.p(), key.p(), out.p()), 1510);
  EXPECT_TRUE(failedWith(c, TAVO_TSP_MakeReqMsg(c.p, m.p(), 1, nullptr, true, cert.p(), bad.p(), out.p()), 1305,
                         "TAVO_TSP_MakeReqMsg", "복호화된 개인키가 아닙니다."));
}

// The whole road against the authority: the exchange as written on the
// wire, the checked response, a token openssl verifies, and the kept
// request forgotten after success.
TEST_F(TspExports, ExchangeWithTheAuthority) {
  Authority& a = authority();
  a.mode("normal");
  for (int hash : {1, 4}) {
    SCOPED_TRACE(hash);
    Ctx c;
    trustCa(c);
    Bytes req;
    // The policy as the caller writes it; the response's is compared as an
    // OID, not as text.
    ASSERT_EQ(makeReq(c, kDoc, hash, hash == 1 ? "1 2 3 4 5" : " 1 2 3 4 05", req), 0) << c.err();
    Bin r(req), res, token, tsaCert, freeText;
    ASSERT_EQ(TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", a.port, r.p(), res.p()), 0) << c.err();
    const std::string seen = a.peer->readLine();
    const std::string hexLen = std::to_string(2 * req.size());
    EXPECT_EQ(seen, "REQUEST POST /TSAReq HTTP/1.0|Content-Type: application/timestamp-query|User-Agent: TSAClient/1.0|"
                    "Host: 127.0.0.1|Content-Length: " + hexLen + "|Connection: Close|Pragma: no-cache|" + hexLen);
    int status = -1;
    ASSERT_EQ(TAVO_TSP_VerifyResMsg2(c.p, res.p(), tsaCert.p(), token.p(), &status, freeText.p()), 0) << c.err();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tsaCert.bytes(), fixture().tsa.cert);
    EXPECT_EQ(opensslVerifyToken(token.bytes(), kDoc), 0);
    EXPECT_EQ(TAVO_TSP_VerifyToken(c.p, token.p(), Bin(kDoc).p()), 0) << c.err();
    // The kept request was used up: the same answer again is refused.
    Bin again, againCert;
    EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyResMsg(c.p, res.p(), againCert.p(), again.p()), 1610,
                           "TAVO_TSP_VerifyResMsg", "TimeStamp 요청 정보를 확인할 수 없습니다."));
    EXPECT_EQ(again.b.pData, nullptr);
  }
}

// Each answer the authority should not have given is refused with its
// code, and no token comes out.
TEST_F(TspExports, WrongAnswersAreRefused) {
  Authority& a = authority();
  const struct {
    const char* mode;
    int code;
    const char* fn;
    const char* text;
    int status;  // of a refused response, else -1
  } kCases[] = {
      {"othernonce", 1612, "TAVO_TSP_VerifyResMsg2", "TimeStamp 요청에 대한 응답 메시지가 아닙니다.", 0},
      {"otherimprint", 1611, "TAVO_TSP_VerifyResMsg2", "TimeStamp를 요청했던 메시지와 TimeStamp 받은 메시지가 다릅니다.", 0},
      {"otherpolicy", 1613, "TAVO_TSP_VerifyResMsg2",
       "TimeStamp 응답메시지가 요청자가 허용하지 않는 인증서 정책으로 발급되었습니다.", 0},
      {"rejection", 1607, "TAVO_TSP_VerifyResMsg2",
       "TimeStamp 요청이 승인 되지 않았습니다. (사유 : Status = 2, FreeText = bad algorithm)", 2},
      {"waiting", 1607, "TAVO_TSP_VerifyResMsg2",
       "TimeStamp 요청이 승인 되지 않았습니다. (사유 : Status = 3, FreeText = try later)", 3},
      {"mods", 1607, "TAVO_TSP_VerifyResMsg2", "TimeStamp 요청이 승인 되지 않았습니다. (사유 : Status = 1, FreeText = )", 1},
      {"nousage", 1606, "TAVO_TSP_VerifyResMsg2", "잘못된 TimeStamp 토큰입니다.", 0},
      {"overlong", 1603, "TAVO_TSP_SendAndRecv", "TimeStamp 응답 메시지를 받는데 실패하였습니다.", -1},
      {"nothex", 1603, "TAVO_TSP_SendAndRecv", "TimeStamp 응답 메시지를 받는데 실패하였습니다.", -1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.mode);
    a.mode(k.mode);
    Ctx c;
    trustCa(c);
    Bin token, tsaCert, freeText;
    int status = -1;
    EXPECT_TRUE(failedWith(c, stamp(c, kDoc, 4, "1 2 3 4 5", token, tsaCert, &status, &freeText), k.code, k.fn, k.text));
    if (std::string(k.mode) == "nousage") {
      EXPECT_NE(c.err().find("extendedKeyUsage"), std::string::npos) << c.err();
    }
    EXPECT_EQ(token.b.pData, nullptr);
    EXPECT_EQ(tsaCert.b.pData, nullptr);
    if (k.status > 0) {
      EXPECT_EQ(status, k.status);
      EXPECT_EQ(freeText.bytes(), zdtest::bytes(k.status == 2 ? "bad algorithm" : k.status == 3 ? "try later" : ""));
    }
    // A failure leaves the request in place: the right answer still counts.
    if (k.status == 0) {
      a.mode("normal");
      Bytes req;
      ASSERT_EQ(makeReq(c, kDoc, 4, "1 2 3 4 5", req), 0);
      Bin r(req), res, good, goodCert;
      ASSERT_EQ(TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", a.port, r.p(), res.p()), 0) << c.err();
      EXPECT_EQ(TAVO_TSP_VerifyResMsg(c.p, res.p(), goodCert.p(), good.p()), 0) << c.err();
    }
  }
  // Without trusted roots no time-stamping authority is trusted.
  a.mode("normal");
  Ctx c;
  Bin token, tsaCert;
  EXPECT_TRUE(failedWith(c, stamp(c, kDoc, 1, nullptr, token, tsaCert), 1225, "TAVO_TSP_VerifyResMsg2",
                         "신뢰하는 최상위 인증기관 인증서를 지정하세요."));
  // Not a response at all.
  Bin junk(zdtest::bytes("junk")), out;
  EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyResMsg(c.p, junk.p(), out.p(), out.p()), 1604, "TAVO_TSP_VerifyResMsg",
                         "TSA 응답 메시지가 아닙니다."));
}

// TSA_TIME_OUT of the settings file bounds the wait on an authority that
// never answers; a settings file that cannot be read gives 1226; nothing
// listening gives 1601.
TEST_F(TspExports, SettingsAndTimeOut) {
  Authority& a = authority();
  a.mode("silent");
  const std::string conf = a.path("tsp.conf");
  zdtest::writeFile(conf, zdtest::bytes("[TSA]\nTSA_TIME_OUT = 1\n"));
  Ctx c;
  ASSERT_EQ(TAVO_API_SetConfFile(c.p, conf.c_str()), 0);
  Bytes req;
  ASSERT_EQ(makeReq(c, kDoc, 1, nullptr, req), 0);
  Bin r(req), res;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(failedWith(c, TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", a.port, r.p(), res.p()), 1008,
                         "TAVO_TSP_SendAndRecv", "TSA 서버의 응답메시지 수신 실패"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(res.b.pData, nullptr);
  a.mode("normal");

  Ctx missing;
  ASSERT_EQ(TAVO_API_SetConfFile(missing.p, a.path("no-such.conf").c_str()), 0);
  EXPECT_TRUE(failedWith(missing, TAVO_TSP_SendAndRecv(missing.p, "127.0.0.1", a.port, r.p(), res.p()), 1226,
                         "TAVO_TSP_SendAndRecv", "환경파일을 읽는데 실패하였습니다."));
  Ctx closed;
  EXPECT_TRUE(failedWith(closed, TAVO_TSP_SendAndRecv(closed.p, "127.0.0.1", zdtest::freePort(), r.p(), res.p()), 1601,
                         "TAVO_TSP_SendAndRecv", "TSA 서버(IP : 127.0.0.1, Port : "));
}

// openssl's tokens verify for their document and are refused for another
// document, another authority, a changed octet and no trusted root.
TEST_F(TspExports, VerifyTokenAgainstOpensslTokens) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  trustCa(c);
  for (const char* hash : {"sha1", "md5", "sha256"}) {
    SCOPED_TRACE(hash);
    const Bytes token = opensslToken(kDoc, hash);
    Bin t(token), doc(kDoc), cert;
    EXPECT_EQ(TAVO_TSP_VerifyToken(c.p, t.p(), doc.p()), 0) << c.err();
    ASSERT_EQ(TAVO_TSP_VerifyToken2(c.p, t.p(), doc.p(), cert.p()), 0) << c.err();
    EXPECT_EQ(cert.bytes(), f.tsa.cert);
    Bin other(zdtest::bytes("abd"));
    EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyToken(c.p, t.p(), other.p()), 1614, "TAVO_TSP_VerifyToken",
                           "해당 문서에 대한 시점확인 토큰이 아닙니다."));
  }
  const Bytes token = opensslToken(kDoc, "sha256");
  Bin doc(kDoc);
  // The context keeps the authority it found trusted, but only for the time
  // in which its path is valid: 60 days on, the certificates have expired.
  {
    Ctx later;
    trustCa(later);
    Bin t(token);
    ASSERT_EQ(TAVO_TSP_VerifyToken(later.p, t.p(), doc.p()), 0) << later.err();
    const time_t then = std::time(nullptr) + 60 * 86400;
    struct tm u = {};
    gmtime_r(&then, &u);
    char when[20];
    std::strftime(when, sizeof when, "%Y%m%d%H%M%SZ", &u);
    ASSERT_EQ(TAVO_CERT_SetVerifyEnv(later.p, 0, 0, 1, when, nullptr), 0) << later.err();
    EXPECT_TRUE(failedWith(later, TAVO_TSP_VerifyToken(later.p, t.p(), doc.p()), 1606, "TAVO_TSP_VerifyToken",
                           "잘못된 TimeStamp 토큰입니다."));
  }
  // Signed by a time-stamping certificate that chains to no trusted root.
  Bin rogue(opensslToken(kDoc, "sha256", true));
  EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyToken2(c.p, rogue.p(), doc.p(), nullptr), 1606, "TAVO_TSP_VerifyToken2",
                         "잘못된 TimeStamp 토큰입니다."));
  // A changed octet in the TSTInfo, and one in the signature.
  Bytes digest = zdtest::hex(openssl("dgst -sha256 -r " + shellQuote(cmstest::file("d.bin", kDoc))).substr(0, 64));
  for (const size_t at : {static_cast<size_t>(std::search(token.begin(), token.end(), digest.begin(), digest.end()) -
                                              token.begin()),
                          token.size() - 1}) {
    ASSERT_LT(at, token.size());
    Bytes changed = token;
    changed[at] ^= 0x01;
    Bin t(changed);
    const int rc = TAVO_TSP_VerifyToken(c.p, t.p(), doc.p());
    EXPECT_TRUE(rc == 1606) << at << ": " << rc << " " << c.err();
  }
  // Without trusted roots, and not a token at all.
  Ctx bare;
  Bin t(token), junk(zdtest::bytes("junk"));
  EXPECT_EQ(TAVO_TSP_VerifyToken(bare.p, t.p(), doc.p()), 1225);
  EXPECT_TRUE(failedWith(bare, TAVO_TSP_VerifyToken(bare.p, junk.p(), doc.p()), 1609, "TAVO_TSP_VerifyToken",
                         "TimeStamp 토큰이 아닙니다."));
}

// A token whose SignedData version, or whose SignerInfo's signature
// algorithm, was changed is no good token: the reader of signed messages
// judges both.
TEST_F(TspExports, ChangedVersionOrSignerAlgorithmIsRefused) {
  Ctx c;
  trustCa(c);
  const Bytes token = opensslToken(kDoc, "sha256");
  Bin doc(kDoc);
  {
    Bin t(token), cert;
    ASSERT_EQ(TAVO_TSP_VerifyToken2(c.p, t.p(), doc.p(), cert.p()), 0) << c.err();
  }
  size_t versionAt = 0;
  for (const zdtest::DerTlv& v : zdtest::derWalk(token)) {
    if (v.id == 0x02 && v.depth == 3) {
      versionAt = v.at + v.header;
      break;
    }
  }
  ASSERT_NE(versionAt, 0u);
  ASSERT_EQ(token[versionAt], 3);
  const Bytes rsaEncryption = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 01 01");
  auto last = std::find_end(token.begin(), token.end(), rsaEncryption.begin(), rsaEncryption.end());
  ASSERT_NE(last, token.end());
  const size_t algAt = static_cast<size_t>(last - token.begin()) + 7;
  const struct {
    size_t at;
    uint8_t to;
  } changes[] = {{versionAt, 0}, {versionAt, 2}, {versionAt, 6}, {algAt, 0x0e}, {algAt + 3, 0x63}};
  for (const auto& k : changes) {
    SCOPED_TRACE(std::to_string(k.at) + " to " + std::to_string(k.to));
    Bytes changed = token;
    changed[k.at] = k.to;
    Bin t(changed), cert;
    EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyToken2(c.p, t.p(), doc.p(), cert.p()), 1606, "TAVO_TSP_VerifyToken2",
                           "잘못된 TimeStamp 토큰입니다."));
  }
  // A token is one value: two octets after it make it none.
  Bin trailed(zdtest::cat({token, zdtest::hex("00 01")})), cert;
  EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyToken2(c.p, trailed.p(), doc.p(), cert.p()), 1609, "TAVO_TSP_VerifyToken2",
                         "TimeStamp 토큰이 아닙니다."));
  // So is a response: with an octet after it, it is not read at all.
  const Authority& a = authority();
  openssl("ts -query -data " + shellQuote(cmstest::file("doc.bin", kDoc)) + " -sha256 -cert -out " +
          shellQuote(a.path("r.tsq")));
  openssl("ts -reply -config " + shellQuote(a.config) + " -queryfile " + shellQuote(a.path("r.tsq")) + " -inkey " +
          shellQuote(fixture().tsa.keyPem) + " -signer " + shellQuote(fixture().tsa.certPem) + " -out " +
          shellQuote(a.path("r.tsr")) + " 2>/dev/null");
  const Bytes response = zdtest::readFile(a.path("r.tsr"));
  Bin whole(response), longer(zdtest::cat({response, zdtest::hex("00")})), tsaCert, tok, tsaCert2, tok2;
  // (Read whole, it is judged against the request, which this context did
  // not make.)
  EXPECT_EQ(TAVO_TSP_VerifyResMsg(c.p, whole.p(), tsaCert.p(), tok.p()), 1610) << c.err();
  EXPECT_TRUE(failedWith(c, TAVO_TSP_VerifyResMsg(c.p, longer.p(), tsaCert2.p(), tok2.p()), 1604,
                         "TAVO_TSP_VerifyResMsg", "TSA 응답 메시지가 아닙니다."));
}

// The fields of a token equal what `openssl ts -reply -token_in -text`
// prints; the buffers may be exactly as large as the longest text, and one
// byte less gets nothing.
TEST_F(TspExports, TokenFieldsEqualOpensslText) {
  const cmstest::Fixture& f = fixture();
  const Authority& a = authority();
  Bytes token;
  std::string text;
  // Draw tokens until one has a fraction (clock_precision_digits = 3).
  for (int i = 0; i < 20; ++i) {
    token = opensslToken(kDoc, "sha256");
    text = openssl("ts -reply -in " + shellQuote(a.path("t.tst")) + " -token_in -text");
    if (std::regex_search(field(text, "Time stamp"), std::regex(":[0-9][0-9]\\.[0-9]"))) break;
  }
  Ctx c;
  Bin t(token);
  char cn[512], dn[512], policy[512], hashAlg[512], hashValue[512], serial[512], genTime[512], nonce[512];
  ASSERT_EQ(TAVO_TSP_GetTokenInfo(c.p, t.p(), 512, cn, dn, policy, hashAlg, hashValue, serial, genTime, nonce), 0)
      << c.err();
  EXPECT_STREQ(cn, "tsa");
  EXPECT_STREQ(dn, "cn=tsa,o=zadadod_ed test,c=KR");
  const std::string policyField = field(text, "Policy OID");
  EXPECT_TRUE(policyField == "1.2.3.4.1" || policyField == "tsa_policy1") << policyField;
  EXPECT_STREQ(policy, "1 2 3 4 1");
  EXPECT_EQ(field(text, "Hash Algorithm"), "sha256");
  EXPECT_STREQ(hashAlg, "2 16 840 1 101 3 4 2 1");
  EXPECT_EQ(dumpHex(text, "Message data"), hashValue);
  std::string serialField = field(text, "Serial number").substr(2);
  for (char& ch : serialField) ch = static_cast<char>(std::tolower(ch));
  EXPECT_EQ(serialField.size() % 2 ? "0" + serialField : serialField, serial);
  std::string nonceField = field(text, "Nonce").substr(2);
  for (char& ch : nonceField) ch = static_cast<char>(std::tolower(ch));
  EXPECT_EQ(nonceField.size() % 2 ? "0" + nonceField : nonceField, nonce);
  EXPECT_EQ(field(text, "TSA"), "DirName:/C=KR/O=zadadod_ed test/CN=tsa");
  // "Time stamp: Dec 26 18:00:01.123 2026 GMT" -> local YYYYMMDDhhmmss.123
  const std::string when = field(text, "Time stamp");
  struct tm tm = {};
  const char* rest = strptime(when.c_str(), "%b %d %H:%M:%S", &tm);
  ASSERT_NE(rest, nullptr);
  std::string fraction;
  if (*rest == '.') {
    while (std::isdigit(static_cast<unsigned char>(*++rest))) fraction += *rest;
  }
  strptime(rest, " %Y", &tm);
  const time_t secs = timegm(&tm);
  struct tm lt = {};
  localtime_r(&secs, &lt);
  char want[64];
  std::strftime(want, sizeof want, "%Y%m%d%H%M%S", &lt);
  EXPECT_EQ(std::string(genTime), std::string(want) + (fraction.empty() ? "" : "." + fraction));

  Bin hv, sn, nc, cert;
  time_t gen = 0;
  int micros = -1;
  char policy2[32], alg2[32];
  ASSERT_EQ(TAVO_TSP_GetTokenInfo2(c.p, t.p(), 23, policy2, alg2, hv.p(), sn.p(), &gen, &micros, nc.p(), cert.p()), 0)
      << c.err();
  EXPECT_STREQ(policy2, "1 2 3 4 1");
  EXPECT_STREQ(alg2, "2 16 840 1 101 3 4 2 1");
  EXPECT_EQ(zdtest::toHex(hv.bytes()), hashValue);
  EXPECT_EQ(zdtest::toHex(sn.bytes()), serial);
  EXPECT_EQ(zdtest::toHex(nc.bytes()), nonce);
  EXPECT_EQ(gen, secs);
  int wantMicros = 0;
  if (!fraction.empty()) wantMicros = std::stoi((fraction + "000000").substr(0, 6));
  EXPECT_EQ(micros, wantMicros);
  EXPECT_EQ(cert.bytes(), f.tsa.cert);

  // Buffers of the exact size of the longest text, and one byte short.
  size_t longest = 0;
  for (const char* s : {cn, dn, policy, hashAlg, hashValue, serial, genTime, nonce}) longest = std::max(longest, strlen(s));
  char* bufs[8];
  std::vector<std::vector<char>> store(8, std::vector<char>(600, 0x7f));
  for (int i = 0; i < 8; ++i) bufs[i] = store[i].data();
  const int n = static_cast<int>(longest) + 1;
  ASSERT_EQ(TAVO_TSP_GetTokenInfo(c.p, t.p(), n, bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5], bufs[6], bufs[7]),
            0);
  EXPECT_STREQ(bufs[1], dn);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(store[i][static_cast<size_t>(n)], 0x7f) << i;
  std::vector<std::vector<char>> fresh(8, std::vector<char>(600, 0x7f));
  for (int i = 0; i < 8; ++i) bufs[i] = fresh[i].data();
  EXPECT_TRUE(failedWith(c, TAVO_TSP_GetTokenInfo(c.p, t.p(), n - 1, bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5],
                                                  bufs[6], bufs[7]),
                         1004, "TAVO_TSP_GetTokenInfo", "할당된 메모리의 크기가 작습니다."));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fresh[i][0], 0x7f) << i;
  EXPECT_EQ(TAVO_TSP_GetTokenInfo2(c.p, t.p(), 22, policy2, alg2, hv.p(), sn.p(), &gen, nullptr, nc.p(), cert.p()), 1004);
  EXPECT_EQ(TAVO_TSP_GetTokenInfo(c.p, t.p(), 0, cn, dn, policy, hashAlg, hashValue, serial, genTime, nonce), 1004);
}

// Every export: 1001 for a null context (called from C), and each argument
// test with its code and text.
TEST_F(TspExports, FrameOfEveryExport) {
  ASSERT_EQ(zdTspExportCount(), 8);
  for (int i = 0; i < zdTspExportCount(); ++i) EXPECT_EQ(zdTspNullContext(i), 1001) << zdTspExportName(i);

  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin data(kDoc), empty, cert(f.signer1.cert), key(f.signer1.pkcs8), out, out2, tok(zdtest::bytes("x"));
  char b[64];
  time_t t = 0;
  int n = 0;
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {"TAVO_TSP_MakeReqMsg", [&] { return TAVO_TSP_MakeReqMsg(c.p, empty.p(), 1, nullptr, false, nullptr, nullptr, out.p()); },
       "TimeStamp를 요청할 메시지(pMsg)를 지정해 주세요."},
      {"TAVO_TSP_MakeReqMsg", [&] { return TAVO_TSP_MakeReqMsg(c.p, data.p(), 1, nullptr, true, nullptr, key.p(), out.p()); },
       "요청자의 인증서를(pCert)를 지정해 주세요."},
      {"TAVO_TSP_MakeReqMsg", [&] { return TAVO_TSP_MakeReqMsg(c.p, data.p(), 1, nullptr, true, cert.p(), empty.p(), out.p()); },
       "요청자의 개인키를(pPriKey)를 지정해 주세요."},
      {"TAVO_TSP_MakeReqMsg", [&] { return TAVO_TSP_MakeReqMsg(c.p, data.p(), 1, nullptr, false, nullptr, nullptr, nullptr); },
       "pReqMsg의 포인터가 NULL입니다."},
      {"TAVO_TSP_SendAndRecv", [&] { return TAVO_TSP_SendAndRecv(c.p, "", 80, data.p(), out.p()); },
       "TSA 서버의 IP를 지정하세요."},
      {"TAVO_TSP_SendAndRecv", [&] { return TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", 0, data.p(), out.p()); },
       "TSA 서버의 Port를 지정하세요."},
      {"TAVO_TSP_SendAndRecv", [&] { return TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", 70000, data.p(), out.p()); },
       "TSA 서버의 Port를 지정하세요."},
      {"TAVO_TSP_SendAndRecv", [&] { return TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", 80, empty.p(), out.p()); },
       "TSA 요청 메시지(pReqMsg)를 지정해 주세요."},
      {"TAVO_TSP_SendAndRecv", [&] { return TAVO_TSP_SendAndRecv(c.p, "127.0.0.1", 80, data.p(), nullptr); },
       "pResMsg의 포인터가 NULL입니다."},
      {"TAVO_TSP_VerifyResMsg2", [&] { return TAVO_TSP_VerifyResMsg2(c.p, empty.p(), out.p(), out2.p(), &n, out.p()); },
       "TSA 응답 메시지(pResMsg)를 지정해 주세요."},
      {"TAVO_TSP_VerifyResMsg2", [&] { return TAVO_TSP_VerifyResMsg2(c.p, data.p(), nullptr, out2.p(), &n, out.p()); },
       "pTSACert의 포인터가 NULL입니다."},
      {"TAVO_TSP_VerifyResMsg2", [&] { return TAVO_TSP_VerifyResMsg2(c.p, data.p(), out.p(), nullptr, &n, out.p()); },
       "pToken의 포인터가 NULL입니다."},
      {"TAVO_TSP_VerifyResMsg", [&] { return TAVO_TSP_VerifyResMsg(c.p, nullptr, out.p(), out2.p()); },
       "TSA 응답 메시지(pResMsg)를 지정해 주세요."},
      {"TAVO_TSP_VerifyToken2", [&] { return TAVO_TSP_VerifyToken2(c.p, empty.p(), data.p(), nullptr); },
       "TimeStamp 토큰(pToken)을 지정해 주세요."},
      {"TAVO_TSP_VerifyToken2", [&] { return TAVO_TSP_VerifyToken2(c.p, tok.p(), empty.p(), nullptr); },
       "TimeStamp를 요청했던 메시지(pDoc)를 지정해 주세요."},
      {"TAVO_TSP_VerifyToken", [&] { return TAVO_TSP_VerifyToken(c.p, tok.p(), nullptr); },
       "TimeStamp를 요청했던 메시지(pDoc)를 지정해 주세요."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, empty.p(), 64, b, b, b, b, b, b, b, b); },
       "TimeStamp 토큰(pToken)을 지정해 주세요."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, nullptr, b, b, b, b, b, b, b); },
       "pszCN에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, nullptr, b, b, b, b, b, b); },
       "pszDN에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, nullptr, b, b, b, b, b); },
       "pszPolicy에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, b, nullptr, b, b, b, b); },
       "pszHashAlg에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, b, b, nullptr, b, b, b); },
       "pszHashValue에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, b, b, b, nullptr, b, b); },
       "pszSerialNum에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, b, b, b, b, nullptr, b); },
       "pszGenTime에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo", [&] { return TAVO_TSP_GetTokenInfo(c.p, tok.p(), 64, b, b, b, b, b, b, b, nullptr); },
       "pszNonce에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, nullptr, 64, b, b, out.p(), out.p(), &t, &n, out.p(), out.p()); },
       "TimeStamp 토큰(pToken)을 지정해 주세요."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, nullptr, b, out.p(), out.p(), &t, &n, out.p(), out.p()); },
       "pszPolicy에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, nullptr, out.p(), out.p(), &t, &n, out.p(), out.p()); },
       "pszHashAlg에 메모리 할당이 되어있지 않습니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, b, nullptr, out.p(), &t, &n, out.p(), out.p()); },
       "pHashValue의 포인터가 NULL입니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, b, out.p(), nullptr, &t, &n, out.p(), out.p()); },
       "pSerialNum의 포인터가 NULL입니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, b, out.p(), out.p(), nullptr, &n, out.p(), out.p()); },
       "pGenTime의 포인터가 NULL입니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, b, out.p(), out.p(), &t, &n, nullptr, out.p()); },
       "pNonce의 포인터가 NULL입니다."},
      {"TAVO_TSP_GetTokenInfo",
       [&] { return TAVO_TSP_GetTokenInfo2(c.p, tok.p(), 64, b, b, out.p(), out.p(), &t, &n, out.p(), nullptr); },
       "pTSACert의 포인터가 NULL입니다."},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  EXPECT_EQ(out.b.pData, nullptr);
  EXPECT_EQ(out2.b.pData, nullptr);
}
