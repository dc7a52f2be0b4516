// The validation-server client and the identity-verification exports
// against a validation server started here (ziz_server.py, which signs its
// answers with openssl and decrypts the B1 number with openssl) and slapd
// publishing the server's signing and key-management certificates.  The
// certificates are made by openssl; identity data in a certificate by
// `openssl asn1parse -genconf` and `openssl dgst`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "common/peer.h"
#include "common/slapd.h"
#include "process/common/cert_der.h"
#include "process/common/identify_data.h"
#include "tests/api/api_ctx.h"
#include "tests/api/ldap/ldap_fixture.h"

namespace {

using zdtest::Bytes;
using zdtest::cp949;

const char* const kIdn = "8001011234567";
const Bytes kRandom = zdtest::hex("00 5a 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 01 02 03");  // leading 00

using zdtest::Bin;

// The lines of a data file that are not comments.
std::vector<std::string> dataLines(const std::string& path) {
  const Bytes all = zdtest::readFile(path);
  std::vector<std::string> out;
  std::string line;
  for (const uint8_t ch : all) {
    if (ch != '\n') {
      line += static_cast<char>(ch);
      continue;
    }
    if (!line.empty() && line[0] != '#') out.push_back(line);
    line.clear();
  }
  return out;
}

std::string b64(const Bytes& d) {
  const std::string f = zdtest::scratchDir() + "/b64.in";
  zdtest::writeFile(f, d);
  std::string out;
  zdtest::run("openssl base64 -A -in " + zdtest::shellQuote(f), &out);
  return out;
}

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

class ZizTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    using zdtest::makeCert;
    dir_ = zdtest::scratchDir() + "/ziz";
    work_ = zdtest::scratchDir() + "/work";
    zdtest::run("mkdir -p " + zdtest::shellQuote(dir_) + " " + zdtest::shellQuote(work_));
    const std::string ca = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign";
    root_ = makeCert(dir_, "root", "/C=KR/O=Test/CN=ZIZ Root", ca, "");
    sign_ = makeCert(dir_, "sign", "/C=KR/O=Test/CN=ZIZ Sign", "keyUsage=critical,digitalSignature,nonRepudiation", "root");
    km_ = makeCert(dir_, "km", "/C=KR/O=Test/CN=ZIZ KM", "keyUsage=critical,keyEncipherment", "root");
    other_ = makeCert(dir_, "other", "/C=KR/O=Test/CN=ZIZ Other", "keyUsage=critical,digitalSignature", "root");
    otherKm_ = makeCert(dir_, "otherkm", "/C=KR/O=Test/CN=ZIZ Other KM", "keyUsage=critical,keyEncipherment", "root");
    stranger_ = makeCert(dir_, "stranger", "/C=KR/O=Test/CN=Stranger", "keyUsage=critical,digitalSignature", "");
    requester_ = makeCert(dir_, "requester", "/C=KR/O=Test/CN=Requester", "keyUsage=critical,digitalSignature", "root");
    target_ = makeCert(dir_, "target", "/C=KR/O=Test/CN=Target", "keyUsage=critical,digitalSignature", "root");
    vidCert_ = zdtest::opensslCert(
        zdtest::identifyDataExt("1.3.14.3.2.26", zdtest::opensslVid(kIdn, kRandom, "sha1")));
    plainCert_ = zdtest::opensslCert("subjectAltName=email:a@b.kr\n");

    ldap_ = new zdtest::Slapd("c=KR", {ZD_SOURCE_DIR "/tests/vectors/ldap/zadadod-test.schema"});
    ASSERT_TRUE(ldap_->running());
    std::string out;
    ASSERT_TRUE(ldap_->add("dn: c=KR\nobjectClass: country\nc: KR\n\n"
                           "dn: o=Test,c=KR\nobjectClass: organization\no: Test\n\n"
                           "dn: cn=ZIZ Server,o=Test,c=KR\nobjectClass: applicationProcess\nobjectClass: zdTestPki\n"
                           "cn: ZIZ Server\n" +
                               zdtest::ldifBinary("signCertificate;binary", sign_) +
                               zdtest::ldifBinary("userCertificate;binary", km_) + "\n",
                           &out))
        << out;
    server_ = new zdtest::PeerProcess({"python3", ZD_SOURCE_DIR "/tests/api/ziz/ziz_server.py", dir_});
    port_ = std::atoi(server_->readLine().c_str());
    ASSERT_GT(port_, 0);
    writeSettings(conf(), "");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete ldap_;
    server_ = nullptr;
    ldap_ = nullptr;
  }

  static std::string conf() { return dir_ + "/ziz.conf"; }
  static std::string certUrl() { return ldap_->url() + "/cn=ZIZ Server,o=Test,c=KR"; }
  // The [ZIZ] section with a TIME_OUT of 5 seconds; `drop` leaves out one key.
  static void writeSettings(const std::string& path, const std::string& drop, int timeOut = 5) {
    std::string text = "[ZIZ]\n";
    if (drop != "IP") text += "IP = 127.0.0.1\n";
    if (drop != "PORT") text += "PORT = " + std::to_string(port_) + "\n";
    if (drop != "SVR_KM_CERT_URL") text += "SVR_KM_CERT_URL = " + certUrl() + "\n";
    text += "TIME_OUT = " + std::to_string(timeOut) + "\n";
    zdtest::writeFile(path, zdtest::bytes(text));
  }
  static void mode(const std::string& m) { zdtest::writeFile(dir_ + "/mode", zdtest::bytes(m + "\n")); }
  static std::string cacheFile(const char* name) { return work_ + "/cache/ZIZ/" + name; }

  // A context trusting the test root, with it as the CA certificates.
  static std::unique_ptr<Ctx> context() {
    auto c = std::make_unique<Ctx>(work_);
    Bin root(root_), caPubs(zdtest::tlv(0x30, root_));
    EXPECT_EQ(TAVO_CERT_AddTrustedCert(c->p, root.p()), 0) << c->err();
    EXPECT_EQ(TAVO_API_SetCaPubs(c->p, caPubs.p()), 0) << c->err();
    return c;
  }

  static int verifyA1(Ctx& c, const Bytes& cert = target_, const std::string& confPath = conf()) {
    Bin t(cert), me(requester_);
    return TAVO_CERT_VerifyByZIZ(c.p, confPath.c_str(), t.p(), me.p());
  }
  static int verifyB1(Ctx& c, const Bytes& cert, const Bytes& random, const char* idn = kIdn) {
    Bin t(cert), r(random), me(requester_);
    return TAVO_VID_VerifyByZIZ(c.p, conf().c_str(), t.p(), random.empty() ? nullptr : r.p(), idn, me.p());
  }
  static std::string received() { return str(zdtest::readFile(dir_ + "/request.bin")); }

  static std::string dir_, work_;
  static Bytes root_, sign_, km_, other_, otherKm_, stranger_, requester_, target_, vidCert_, plainCert_;
  static zdtest::Slapd* ldap_;
  static zdtest::PeerProcess* server_;
  static int port_;
};

std::string ZizTest::dir_, ZizTest::work_;
Bytes ZizTest::root_, ZizTest::sign_, ZizTest::km_, ZizTest::other_, ZizTest::otherKm_, ZizTest::stranger_,
    ZizTest::requester_, ZizTest::target_, ZizTest::vidCert_, ZizTest::plainCert_;
zdtest::Slapd* ZizTest::ldap_ = nullptr;
zdtest::PeerProcess* ZizTest::server_ = nullptr;
int ZizTest::port_ = 0;

// The head and the request the server received, line by line against the
// template: A1 and B1, the B1 number decrypted by the server.
TEST_F(ZizTest, RequestsAsTheServerReceivedThem) {
  auto c = context();
  mode("ok 0");
  const time_t before = std::time(nullptr);
  ASSERT_EQ(verifyA1(*c), 0) << c->err();
  const std::string got = received();
  const size_t split = got.find("\n\n");
  ASSERT_NE(split, std::string::npos);
  const std::string body = got.substr(split + 2);
  const std::string head = got.substr(0, split + 2);
  EXPECT_EQ(head, "POST /ZIZReq HTTP/1.0\nContent-Type: application/ZIZ-query\nUser-Agent: ZIRIvudaz/1.0\n"
                  "Host: 127.0.0.1\nPort: " + std::to_string(port_) + "\nContent-Length: " +
                      std::to_string(body.size()) + "\nConnection: Close\nPragma: no-cache\n\n");
  // The date and nonce are the request's own: the date is local now, the
  // nonce 20 bytes in Base64.
  const size_t d = body.find("<GenerateDate>") + 14;
  const std::string date = body.substr(d, 14);
  char now[16];
  struct tm local;
  bool dateOk = false;
  for (time_t t = before; t <= std::time(nullptr); ++t) {
    localtime_r(&t, &local);
    std::strftime(now, sizeof now, "%Y%m%d%H%M%S", &local);
    dateOk = dateOk || date == now;
  }
  EXPECT_TRUE(dateOk) << date;
  const size_t n = body.find("<Nonce>") + 7;
  const std::string nonce = body.substr(n, body.find("</Nonce>") - n);
  EXPECT_EQ(nonce.size(), 28u);
  const std::string a1 = "<?xml version=\"1.0\"?>\n<!DOCTYPE ZIZ SYSTEM \"./config/ziz.dtd\">\n<ZIZ>\n"
                         "<MessageHeader Header=\"Request\">\n<HeaderInfo>\n<GenerateDate>" + date +
                         "</GenerateDate>\n<Nonce>" + nonce + "</Nonce>\n<RequestCert>" + b64(requester_) +
                         "</RequestCert>\n</HeaderInfo>\n</MessageHeader>\n";
  EXPECT_EQ(body, a1 + "<MessageType Type=\"A1\">\n<RequestInfo>\n<Destination>" + b64(target_) +
                      "</Destination>\n</RequestInfo>\n</MessageType>\n</ZIZ>");

  // B1 (no random value given): the number goes encrypted, and only so.
  ASSERT_EQ(verifyB1(*c, vidCert_, {}), 0) << c->err();
  const std::string b1 = received();
  const std::string b1Body = b1.substr(b1.find("\n\n") + 2);
  EXPECT_EQ(str(zdtest::readFile(dir_ + "/person.bin")), kIdn);
  EXPECT_EQ(b1.find(kIdn), std::string::npos);
  const size_t cv = b1Body.find("<CipherValue>") + 13;
  const std::string cipher = b1Body.substr(cv, b1Body.find("</CipherValue>") - cv);
  const std::string ns = "http://www.w3.org/2001/04/xmlenc#";
  const std::string b1Date = b1Body.substr(b1Body.find("<GenerateDate>") + 14, 14);
  const size_t bn = b1Body.find("<Nonce>") + 7;
  const std::string b1Nonce = b1Body.substr(bn, b1Body.find("</Nonce>") - bn);
  std::string expected = a1;
  expected.replace(expected.find(date), 14, b1Date);
  expected.replace(expected.find(nonce), nonce.size(), b1Nonce);
  EXPECT_EQ(b1Body, expected + "<MessageType Type=\"B1\">\n<RequestInfo>\n<Destination>" + b64(vidCert_) +
                        "</Destination>\n<PersonInfo>\n<EncryptedData Type = \"" + ns + "Element xmlns=\"" + ns +
                        "\">\n<EncryptedMethod Algorithm = \"" + ns + "#rsa-1_5\"/>\n<CipherData>\n<CipherValue>" +
                        cipher + "</CipherValue>\n</CipherData>\n</EncryptedData>\n</EncryptedMethod Algorithm>\n"
                        "</PersonInfo>\n</RequestInfo>\n</MessageType>\n</ZIZ>");
  EXPECT_EQ(b64(zdtest::readFile(dir_ + "/cipher.bin")), cipher);
}

// Every row of the result-code table gives its code and text, with the
// server's code and description after "<ziz>".
TEST_F(ZizTest, EveryServerResultCode) {
  struct Row {
    int respCode, result;
    std::string text;
  };
  std::vector<Row> rows;
  for (const auto& line : dataLines(zdtest::vectorsDir() + "/api/ziz_result_codes.tsv")) {
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    rows.push_back({std::stoi(line.substr(0, t1)), std::stoi(line.substr(t1 + 1, t2 - t1 - 1)), line.substr(t2 + 1)});
  }
  ASSERT_EQ(rows.size(), 28u);
  auto c = context();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.respCode);
    const std::string desc = "server says " + std::to_string(r.respCode);
    mode("ok " + std::to_string(r.respCode) + " " + desc);
    EXPECT_EQ(verifyA1(*c), r.result);
    EXPECT_EQ(c->err(), "[TAVO_CERT_VerifyByZIZ] " + cp949(r.text) + " <ziz> respcode=" +
                            std::to_string(r.respCode) + ",respdesc=" + desc);
  }
  // The B1 answer goes through the same table, under its own name.
  mode("ok 20004 not the holder");
  EXPECT_EQ(verifyB1(*c, vidCert_, {}), 1700);
  EXPECT_EQ(c->err(), "[TAVO_VID_VerifyByZIZ] " + cp949("주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다.") +
                          " <ziz> respcode=20004,respdesc=not the holder");
  EXPECT_EQ(c->err().find(kIdn), std::string::npos);
  mode("ok 0");
  EXPECT_EQ(verifyA1(*c), 0) << c->err();
}

// Answers that must not be believed, each refused with its code and the
// reason in its text.
TEST_F(ZizTest, AttacksAreRefused) {
  const std::string malformed = "잘못된 통합검증서버의 응답 메시지 입니다. (";
  const struct {
    const char* mode;
    int code;
    std::string text;
  } rows[] = {
      {"othersigner 0", 2117, "통합검증 서버의 서명용 인증서를 선뢰할 수 없습니다."},
      {"baddigest 0", 2103, malformed + "응답 메시지가 변조되었음)"},
      {"tamper 0", 2103, malformed + "응답 메시지가 변조되었음)"},
      {"badsig 0", 2103, malformed + "응답 메시지의 서명값 검증 실패)"},
      // RespCode 0 and the right nonce outside, the signed element says
      // otherwise: the signed element is believed.
      {"outside 10001 revoked", 1215, "폐지된 인증서 입니다. <ziz> respcode=10001,respdesc=revoked"},
      {"outsidenonce 0", 2103, malformed + "요청 메시지에 대한 응답 메시지가 아님)"},
      {"endfirst 10001", 2103, malformed + "응답 코드(RespCode)를 가지고 오는데 실패)"},
      {"nonce 0", 2103, malformed + "요청 메시지에 대한 응답 메시지가 아님)"},
      {"type 0", 2103, malformed + "인증서 검증 결과 메시지가 아님)"},
      {"unsigned 0", 2103, malformed + "해쉬값(DigestValue)을 가지고 오는데 실패)"},
      {"huge 0", 2102, "통합검증서버에서 응답 메시지를 받는데 실패하였습니다. (Content-Length"},
  };
  auto c = context();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    mode(r.mode);
    EXPECT_EQ(verifyA1(*c), r.code) << c->err();
    const std::string head = "[TAVO_CERT_VerifyByZIZ] " + cp949(r.text);
    EXPECT_EQ(c->err().compare(0, head.size(), head), 0) << c->err();
  }
  // B1 answered with A1.
  mode("type 0");
  EXPECT_EQ(verifyB1(*c, vidCert_, {}), 2103);
  EXPECT_NE(c->err().find(cp949("본인확인 결과 메시지가 아님")), std::string::npos) << c->err();
  EXPECT_EQ(c->err().find(kIdn), std::string::npos);

  // A server that never answers: TIME_OUT bounds the wait.
  const std::string slow = dir_ + "/slow.conf";
  writeSettings(slow, "", 1);
  mode("silent 0");
  auto d = context();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(verifyA1(*d, target_, slow), 1008);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(d->err().rfind("[TAVO_CERT_VerifyByZIZ] " + cp949("통합검증서버의 응답메시지 수신 실패("), 0), 0u) << d->err();

  // A signing certificate that does not lead to a trusted root is not
  // relied on, even when the directory publishes it: a context trusting
  // another root.
  mode("ok 0");
  Ctx e(work_);
  Bin stranger(stranger_);
  ASSERT_EQ(TAVO_CERT_AddTrustedCert(e.p, stranger.p()), 0);
  EXPECT_EQ(verifyA1(e), 2117);
  EXPECT_EQ(verifyB1(e, vidCert_, {}), 1245);
  EXPECT_EQ(e.err().rfind("[TAVO_VID_VerifyByZIZ] " + cp949("잘못된 통합검증서버 인증서입니다."), 0), 0u) << e.err();
}

// The settings: each missing key of [ZIZ] and an unreadable file; a server
// that does not listen.
TEST_F(ZizTest, Settings) {
  auto c = context();
  for (const auto& k : {std::pair<const char*, int>{"IP", 2112}, {"PORT", 2113}, {"SVR_KM_CERT_URL", 2114}}) {
    const std::string path = dir_ + "/missing.conf";
    writeSettings(path, k.first);
    EXPECT_EQ(verifyA1(*c, target_, path), k.second) << k.first;
  }
  EXPECT_EQ(c->err(), "[TAVO_CERT_VerifyByZIZ] " + cp949("환경파일에 통합검증서버의 인증서가 게시되어있는 위치를 지정하세요."));
  EXPECT_EQ(verifyA1(*c, target_, dir_ + "/none.conf"), 1226);
  const std::string closed = dir_ + "/closed.conf";
  zdtest::writeFile(closed, zdtest::bytes("[ZIZ]\nIP = 127.0.0.1\nPORT = " + std::to_string(zdtest::freePort()) +
                                          "\nSVR_KM_CERT_URL = " + certUrl() + "\n"));
  EXPECT_EQ(verifyA1(*c, target_, closed), 2100);
  EXPECT_EQ(c->err().rfind("[TAVO_CERT_VerifyByZIZ] " + cp949("통합검증서버(IP : 127.0.0.1, Port : "), 0), 0u) << c->err();
}

// The server's certificates: fetched and cached, read from the cache while
// valid, fetched again when the cached one differs from the signer or has
// expired.
TEST_F(ZizTest, ServerCertificatesAndTheirCache) {
  zdtest::run("rm -rf " + zdtest::shellQuote(work_ + "/cache/ZIZ"));
  auto c = context();
  mode("ok 0");
  ASSERT_EQ(verifyA1(*c), 0) << c->err();
  EXPECT_EQ(zdtest::readFile(cacheFile("ZIZ_SignCert.der")), sign_);
  ASSERT_EQ(verifyB1(*c, vidCert_, {}), 0) << c->err();
  EXPECT_EQ(zdtest::readFile(cacheFile("ZIZ_KmCert.der")), km_);
  EXPECT_EQ(str(zdtest::readFile(cacheFile("ZIZ_KmCert.der"))).find(kIdn), std::string::npos);

  // A cached signing certificate other than the signer's: fetched again,
  // and the cache healed.
  zdtest::writeFile(cacheFile("ZIZ_SignCert.der"), other_);
  ASSERT_EQ(verifyA1(*c), 0) << c->err();
  EXPECT_EQ(zdtest::readFile(cacheFile("ZIZ_SignCert.der")), sign_);

  // A cached key-management certificate is used while valid: the server
  // cannot decrypt what went to another key...
  zdtest::writeFile(cacheFile("ZIZ_KmCert.der"), otherKm_);
  EXPECT_EQ(verifyB1(*c, vidCert_, {}), 2102);
  EXPECT_EQ(c->err().find(kIdn), std::string::npos);
  // ...and fetched again once past its notAfter (the clock moved on 40
  // days; the path of the fetched one is judged by the real clock).
  zd::api::setNowForTests(std::time(nullptr) + 40 * 86400);
  const int late = verifyB1(*c, vidCert_, {});
  zd::api::setNowForTests(0);
  EXPECT_EQ(late, 0) << c->err();
  EXPECT_EQ(zdtest::readFile(cacheFile("ZIZ_KmCert.der")), km_);
  EXPECT_EQ(str(zdtest::readFile(dir_ + "/person.bin")), kIdn);

  // Without the directory (settings naming one that does not listen) the
  // cache serves.
  const std::string away = dir_ + "/away.conf";
  zdtest::writeFile(away, zdtest::bytes("[ZIZ]\nIP = 127.0.0.1\nPORT = " + std::to_string(port_) +
                                        "\nSVR_KM_CERT_URL = ldap://127.0.0.1:" + std::to_string(zdtest::freePort()) +
                                        "/cn=ZIZ Server,o=Test,c=KR\n"));
  EXPECT_EQ(verifyA1(*c, target_, away), 0) << c->err();
  zdtest::run("rm -rf " + zdtest::shellQuote(work_ + "/cache/ZIZ"));
  EXPECT_EQ(verifyA1(*c, target_, away), 2116);
  EXPECT_EQ(c->err().rfind("[TAVO_CERT_VerifyByZIZ] " + cp949("통합검증서버의 서명용 인증서 획득(ldap://127.0.0.1:"), 0), 0u)
      << c->err();
  EXPECT_NE(c->err().find("?signcertificate) - "), std::string::npos) << c->err();
  Bin vid(vidCert_), me(requester_);
  EXPECT_EQ(TAVO_VID_VerifyByZIZ(c->p, away.c_str(), vid.p(), nullptr, kIdn, me.p()), 2115);
  EXPECT_EQ(c->err().find(kIdn), std::string::npos);
}

// The local VID check first: with R and the right number the server is not
// asked (no settings are read); a certificate without identity data goes
// to the server.
TEST_F(ZizTest, VidVerifyByZizChecksLocallyFirst) {
  auto c = context();
  Bin cert(vidCert_), random(kRandom), me(requester_);
  EXPECT_EQ(TAVO_VID_VerifyByZIZ(c->p, (dir_ + "/none.conf").c_str(), cert.p(), random.p(), kIdn, me.p()), 0)
      << c->err();
  EXPECT_EQ(TAVO_VID_VerifyByZIZ(c->p, (dir_ + "/none.conf").c_str(), cert.p(), random.p(), "8001011234568", me.p()),
            1700);
  EXPECT_EQ(c->err(), "[TAVO_VID_VerifyByZIZ] " + cp949("주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다."));
  Bin notCert(zdtest::hex("30 03 02 01 00"));
  EXPECT_EQ(TAVO_VID_VerifyByZIZ(c->p, conf().c_str(), notCert.p(), random.p(), kIdn, me.p()), 1245);
  mode("ok 0");
  std::remove((dir_ + "/person.bin").c_str());
  EXPECT_EQ(verifyB1(*c, plainCert_, kRandom), 0) << c->err();
  EXPECT_EQ(str(zdtest::readFile(dir_ + "/person.bin")), kIdn);
}

}  // namespace
