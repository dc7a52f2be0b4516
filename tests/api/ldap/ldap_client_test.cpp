// The directory client and the TAVO_LDAP_ exports against a real OpenLDAP
// server started on loopback with a small PKI made by openssl: CA
// certificates, signing and encryption certificates, a CRL and an ARL.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "common/peer.h"
#include "common/slapd.h"
#include "common/testutil.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "tests/api/api_ctx.h"
#include "tests/api/ldap/ldap_fixture.h"

using zdtest::Bytes;
using zdtest::cp949;

namespace {

using zdtest::LdapPki;

// LdapPki keeps the server and the certificates in static members, so slapd and openssl run once
// for the whole suite and its tests share the result.
class LdapTest : public LdapPki {};

}  // namespace

TEST(ServiceUrl, Forms) {
  Ctx c;
  struct Case {
    const char* url;
    int kind;
    int rc;
    const char* host;
    int port;
    // An LDAP path loses its leading slash and everything from the "?", leaving the bare DN; an
    // HTTP path keeps both, as in "/a/b?x=1".
    const char* path;
  };
  const Case cases[] = {
      {"ldap://dir.example:1389/cn=CA,o=Test,c=KR?cACertificate", kServiceLdap, 0, "dir.example", 1389,
       "cn=CA,o=Test,c=KR"},
      {"LDAP://dir.example/cn=CA", kServiceLdap, 0, "dir.example", 389, "cn=CA"},
      {"ldap://dir.example", kServiceLdap, 0, "dir.example", 389, ""},
      {"http://ocsp.example/a/b?x=1", kServiceHttp, 0, "ocsp.example", 80, "/a/b?x=1"},
      {"Http://ocsp.example:8080", kServiceHttp, 0, "ocsp.example", 8080, ""},
      {"http://ocsp.example/", kServiceLdap, 2001, nullptr, 0, nullptr},
      {"ldap://dir/", kServiceHttp, 2001, nullptr, 0, nullptr},
      {"ftp://x/", kServiceHttp, 2001, nullptr, 0, nullptr},
      {"dir.example/cn=CA", kServiceLdap, 2000, nullptr, 0, nullptr},
  };
  for (const auto& k : cases) {
    BinStr host, path;
    int port = -1;
    EXPECT_EQ(ParseServiceURL(c.p, "f", k.url, k.kind, host, port, path), k.rc) << k.url;
    // Refused rows hold a null host and path, which must not reach the string comparisons.
    if (k.rc == 0) {
      EXPECT_STREQ(host.c_str(), k.host) << k.url;
      EXPECT_EQ(port, k.port) << k.url;
      EXPECT_EQ(std::string(path.c_str(), path.getLength()), k.path) << k.url;
    }
  }
  BinStr h, p;
  int port;
  EXPECT_EQ(ParseServiceURL(c.p, "f", "http://x/", kServiceLdap, h, port, p), 2001);
  EXPECT_EQ(c.err(), "[f] " + cp949("해당 서비스에 대해서 HTTP 프로토콜은 지원하지 않습니다."));
  // Characters special to an LDAP filter become a backslash and two hex digits: "*" is 0x2a and
  // turns into "\2a". In the next check the explicit length 3 keeps the zero byte inside the
  // value, so it comes out as "\00" instead of ending the text.
  EXPECT_STREQ(LdapFilterValue(BinStr("a*(b)\\", 6)).c_str(), "a\\2a\\28b\\29\\5c");
  EXPECT_EQ(std::string(LdapFilterValue(BinStr("x\0y", 3)).c_str()), "x\\00y");
}

TEST_F(LdapTest, ValuesByUrlAndType) {
  Ctx c;
  Bytes v;
  ASSERT_EQ(fetch(c.p, 1, "cn=Root CA,o=Test,c=KR", &v), 0) << c.err();
  EXPECT_EQ(v, pki_->root);
  // The entry holds the encryption certificate in userCertificate and the signing one in
  // signCertificate, so types 2 and 3 must give different values for the same DN.
  ASSERT_EQ(fetch(c.p, 2, "cn=Both,o=Test,c=KR", &v), 0) << c.err();
  EXPECT_EQ(v, pki_->signer);
  ASSERT_EQ(fetch(c.p, 3, "cn=Both,o=Test,c=KR", &v), 0) << c.err();
  EXPECT_EQ(v, pki_->encrypter);
  // Only an encryption certificate: no signing certificate to be had.
  EXPECT_EQ(fetch(c.p, 2, "cn=EncOnly,o=Test,c=KR", &v), 2002);
  ASSERT_EQ(fetch(c.p, 5, "cn=Root CA,o=Test,c=KR", &v), 0);
  EXPECT_EQ(v, pki_->arl);
  ASSERT_EQ(fetch(c.p, 6, "cn=Sub CA,o=Test,c=KR", &v), 0);
  EXPECT_EQ(v, pki_->crl);
  // "NULL" values are passed over.
  ASSERT_EQ(fetch(c.p, 8, "cn=Lists,o=Test,c=KR", &v), 0);
  // The entry is loaded with two values, the text "NULL" and these five bytes, a DER SEQUENCE
  // holding INTEGER 7.
  EXPECT_EQ(v, zdtest::hex("3003020107"));
  EXPECT_EQ(fetch(c.p, 4, "cn=Both,o=Test,c=KR", &v), 2003);
  EXPECT_EQ(fetch(c.p, 99, "cn=Both,o=Test,c=KR", &v), 2003);
  // An entry that does not exist, an attribute it lacks.
  EXPECT_EQ(fetch(c.p, 1, "cn=Nobody,o=Test,c=KR", &v), 2007);
  EXPECT_NE(c.err().find("<ldaplib> errcode=0x20"), std::string::npos) << c.err();  // noSuchObject
  EXPECT_EQ(fetch(c.p, 7, "cn=Sub CA,o=Test,c=KR", &v), 2009);
  // A name with an RFC 4514 special is escaped into the directory's form.
  TAVO_BINSTR b{};
  // The C++ literal yields "\," in the DN, which keeps the comma inside the cn value; bare, it
  // would end the RDN after "Hong". The fixture stores the same entry with the comma written as
  // "\2C".
  EXPECT_EQ(TAVO_LDAP_GetAnyDataByURL(c.p, "cn", (ldap_->url() + "/cn=Hong\\, Gildong,o=Test,c=KR").c_str(), &b), 0)
      << c.err();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.pData), b.nDataLen), "Hong, Gildong");
  TAVO_BINSTR_Delete(&b);
  EXPECT_EQ(TAVO_LDAP_GetAnyDataByURL(c.p, "", "ldap://x/", &b), 1006);
  EXPECT_EQ(TAVO_LDAP_GetDataByURL(c.p, 1, "", &b), 1006);
  EXPECT_EQ(TAVO_LDAP_GetDataByURL(c.p, 1, "http://127.0.0.1/", &b), 2001);
  EXPECT_EQ(TAVO_LDAP_GetDataByURL(nullptr, 1, "ldap://x/", &b), 1001);
}

TEST_F(LdapTest, ByNameWithoutInjection) {
  Ctx c;
  TAVO_BINSTR b{};
  ASSERT_EQ(TAVO_LDAP_GetDataByCN(c.p, "127.0.0.1", ldap_->port(), "Root CA,o=Test,c=KR", 1, nullptr, &b), 0)
      << c.err();
  EXPECT_EQ(Bytes(b.pData, b.pData + b.nDataLen), pki_->root);
  // The search by name finds the entry, and no more.
  char dn[256] = {0};
  // 2002 instead of 2008 shows that the name matched an entry; 2008 is what the unmatched names
  // below get.
  EXPECT_EQ(TAVO_LDAP_GetDataByCN(c.p, "127.0.0.1", ldap_->port(), "Both", 2, dn, &b), 2002);
  // A filter value is only ever a value: "*" or a parenthesis find nothing.
  for (const char* injected : {"*", "Both)(cn=*", "*)(objectclass=*"}) {
    EXPECT_EQ(TAVO_LDAP_GetDataByCN(c.p, "127.0.0.1", ldap_->port(), injected, 2, dn, &b), 2008) << injected;
  }
  EXPECT_EQ(TAVO_LDAP_GetDataByCN(c.p, "", ldap_->port(), "x", 1, nullptr, &b), 1006);
  EXPECT_EQ(c.err(), "[TAVO_LDAP_GetDataByCN] " + cp949("LDAP 디렉토리 IP(pszIP)를 지정해 주세요."));
  EXPECT_EQ(TAVO_LDAP_GetDataByCN(c.p, "127.0.0.1", 0, "x", 1, nullptr, &b), 1006);
  TAVO_BINSTR_Delete(&b);
}

TEST_F(LdapTest, CrlOfACertificate) {
  Ctx c;
  TAVO_BINSTR cert{}, crl{};
  TAVO_BINSTR_SetData(pki_->signer.data(), static_cast<int>(pki_->signer.size()), &cert);
  ASSERT_EQ(TAVO_LDAP_GetCRLByCert(c.p, &cert, &crl), 0) << c.err();
  EXPECT_EQ(Bytes(crl.pData, crl.pData + crl.nDataLen), pki_->crl);
  // No distribution point.
  TAVO_BINSTR_SetData(pki_->encrypter.data(), static_cast<int>(pki_->encrypter.size()), &cert);
  EXPECT_EQ(TAVO_LDAP_GetCRLByCert(c.p, &cert, &crl), 1207);
  EXPECT_EQ(c.err(), "[TAVO_LDAP_GetCRLByCert] " + cp949("인증서의 확장필드인 CRL 배포지점 정보가 없습니다."));
  // A bare directory name with no URL after it has no directory to ask.
  TAVO_BINSTR_SetData(pki_->bothCrlPoints.data(), static_cast<int>(pki_->bothCrlPoints.size()), &cert);
  EXPECT_EQ(TAVO_LDAP_GetCRLByCert(c.p, &cert, &crl), 2010);
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&crl);
}

TEST_F(LdapTest, BareDirectoryNameTakesTheNextPointsServer) {
  Ctx c;
  // Points: the Sub CA's name, then a URL of the directory (its own path
  // names nothing that exists).
  const std::string ext = zdtest::crlPoints(
      {zdtest::tlv(0xa4, zdtest::subjectOf(pki_->sub)),
       zdtest::uriName("ldap://127.0.0.1:" + std::to_string(ldap_->port()) + "/cn=Missing,o=Test,c=KR")});
  Bytes cert =
      zdtest::makeCert(pki_->dir, "twopoints", "/C=KR/O=Test/CN=Two", "keyUsage=digitalSignature\n" + ext, "sub");
  TAVO_BINSTR in{}, out{};
  TAVO_BINSTR_SetData(cert.data(), static_cast<int>(cert.size()), &in);
  ASSERT_EQ(TAVO_LDAP_GetCRLByCert(c.p, &in, &out), 0) << c.err();
  EXPECT_EQ(Bytes(out.pData, out.pData + out.nDataLen), pki_->crl);
  TAVO_BINSTR_Delete(&in);
  TAVO_BINSTR_Delete(&out);
}

TEST_F(LdapTest, CertificatePathFromTheDirectory) {
  Ctx c;
  const std::string conf = zdtest::scratchDir() + "/path.ini";
  const std::string url = ldap_->url();
  // The settings link each issuer's DN to a directory. The signer was issued by the Sub CA and the
  // Sub CA by the Root CA, so the climb needs both sections, and LDAP_INFO_COUNT has to match
  // their number.
  zdtest::writeFile(conf, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = 2\n"
                                        "[LDAP_INFO1]\nDN = cn=Sub CA,o=Test,c=KR\nURL = " +
                                        url +
                                        "\n"
                                        "[LDAP_INFO2]\nDN = cn=Root CA,o=Test,c=KR\nURL = " +
                                        url + "\n"));
  TAVO_BINSTR cert{}, path{};
  TAVO_BINSTR_SetData(pki_->signer.data(), static_cast<int>(pki_->signer.size()), &cert);
  ASSERT_EQ(TAVO_LDAP_GetCertPath(c.p, &cert, conf.c_str(), &path), 0) << c.err();
  // Root first, then the Sub CA.
  Bytes expected = zdtest::cat({pki_->root, pki_->sub});
  Bytes got(path.pData, path.pData + path.nDataLen);
  // The result carries bytes ahead of the two certificates, so only its tail is compared. This has
  // to be an ASSERT: with a shorter result, got.end() - expected.size() would point before the
  // start of the vector.
  ASSERT_GT(got.size(), expected.size());
  EXPECT_EQ(Bytes(got.end() - expected.size(), got.end()), expected);
  // An issuer the settings do not know.
  const std::string other = zdtest::scratchDir() + "/other.ini";
  zdtest::writeFile(other, zdtest::bytes("[VALIDATOIN_OPTION]\nLDAP_INFO_COUNT = "
                                         "1\n[LDAP_INFO1]\nDN = cn=X,c=KR\nURL = " +
                                         url + "\n"));
  EXPECT_EQ(TAVO_LDAP_GetCertPath(c.p, &cert, other.c_str(), &path), 2011);
  EXPECT_EQ(TAVO_LDAP_GetCertPath(c.p, &cert, (zdtest::scratchDir() + "/none.ini").c_str(), &path), 1226);
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&path);
}

// A server that accepts and never answers is bounded by the settings'
// time-out; a stopped server is a bind failure.
TEST(LdapUnreachable, HungAndStoppedServers) {
  zdtest::PeerProcess hung({"python3", ZD_SOURCE_DIR "/tests/api/net/http_peer.py"});
  const std::string port = hung.readLine();
  ASSERT_FALSE(port.empty());
  const std::string conf = zdtest::scratchDir() + "/timeout.ini";
  zdtest::writeFile(conf, zdtest::bytes("[LDAP]\nLDAP_TIME_OUT = 1\n"));
  Ctx c;
  ASSERT_EQ(TAVO_API_SetConfFile(c.p, conf.c_str()), 0);
  TAVO_BINSTR b{};
  // The steady clock is not moved by changes of the system time. With LDAP_TIME_OUT = 1, the limit
  // of 5 seconds leaves room for a slow machine yet still catches a call that ignores the setting.
  auto start = std::chrono::steady_clock::now();
  int rc = TAVO_LDAP_GetDataByURL(c.p, 1, ("ldap://127.0.0.1:" + port + "/cn=x").c_str(), &b);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(rc, 2005);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_NE(c.err().find("<ldaplib> errcode="), std::string::npos) << c.err();

  zdtest::Slapd gone("c=KR", {});
  ASSERT_TRUE(gone.running());
  // Starting a server and stopping it gives a port that has just lost its listener; the number is
  // read before the stop.
  const int gonePort = gone.port();
  gone.stop();
  EXPECT_EQ(TAVO_LDAP_GetDataByURL(c.p, 1, ("ldap://127.0.0.1:" + std::to_string(gonePort) + "/c=KR").c_str(), &b),
            2005);
  // 0xffffffff is -1 in 32 bits, OpenLDAP's LDAP_SERVER_DOWN, printed as unsigned hex.
  EXPECT_NE(c.err().find(cp949("LDAP 함수 ldap_simple_bind_s 실패") + " <ldaplib> errcode=0xffffffff"),
            std::string::npos)
      << c.err();
}
