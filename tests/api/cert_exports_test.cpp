// The certificate inspection exports, called from C (cert_exports_c.c)
// through the public header, over the CA bundle, PKITS and the odd
// certificates of python3-cryptography-vectors: every getter's text equals
// what the inspector and the renderers give, and the frame's codes hold.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "api/ApiContext.h"
#include "base/DateTime.h"
#include "cert_exports_c.h"
#include "common/corpus.h"
#include "tests/api/api_ctx.h"
#include "src/QKProcess/cert/PCertUtil.h"
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"
#include "src/QKProcess/render/PAuthorityInfoAccess.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"
#include "src/QKProcess/render/PPolicyUtil.h"
#include "src/QKProcess/render/PSubAltNameUtil.h"

using zdtest::cp949;

namespace {


// The length comes from the BinStr and not from a search for the ending zero, so a zero inside the
// value is kept and shows up as a difference.
std::string str(const BinStr& b) { return std::string(b.c_str(), static_cast<size_t>(b.getLength())); }

std::string hexOf(const BinStr& b) { return zdtest::toHex(b.data(), static_cast<size_t>(b.getLength())); }

// What the inspector gives for getter `name` (code 1202 for an absent
// extension, 1200 for another failure).
template <typename R>
std::pair<int, std::string> render(PCertUtil& c, const BinStr& value, int (R::*f)(const BinStr&, BinStr&)) {
  // The status belongs to the inspector's latest getter call, so the caller must fetch value just
  // before this and call no other getter in between. A renderer only runs on a value that was read
  // without failure.
  if (c.getStatus() == 4096) return {1202, ""};
  if (c.getStatus() != 0) return {1200, ""};
  R r;
  BinStr text;
  if ((r.*f)(value, text) != 0) return {1200, ""};
  return {0, str(text)};
}

// Builds the code and text an export should give by asking the inspector directly, without the C
// interface. Binary values become lower-level hex text, extensions with a structure go through
// their renderer, and the rest is taken as it stands. Thirteen of the twenty getter names have a
// branch; the others yield -1.
std::pair<int, std::string> expected(PCertUtil& c, const std::string& name) {
  // The argument is evaluated before the body runs, so getStatus() here already tells how the
  // getter in the call went.
  auto plain = [&](const BinStr& v) -> std::pair<int, std::string> {
    if (c.getStatus() == 4096) return {1202, ""};
    return {c.getStatus() ? 1200 : 0, str(v)};
  };
  if (name == "GetSubjectName") return plain(c.getSubjectDN());
  if (name == "GetIssuerName") return plain(c.getIssuerDN());
  if (name == "GetPubKeyAlg") return plain(c.getSubjectPublicKeyAlgorithm(nullptr, nullptr));
  // The signature and the public key are mandatory parts of a certificate, so there is no absent
  // case here: a nonzero status is 1200, never 1202.
  if (name == "GetSignature") {
    BinStr v = c.getCertSignatureValue();
    return {c.getStatus() ? 1200 : 0, hexOf(v)};
  }
  if (name == "GetPubKey") {
    BinStr v = c.getSubjectPublicKey();
    return {c.getStatus() ? 1200 : 0, hexOf(v)};
  }
  // plain() settles the code, including 1202 when the extension is absent; only a value that was
  // read has its text replaced by hex.
  if (name == "GetSubKeyID") {
    BinStr v = c.get_SubjectKeyIdentifier_value();
    auto r = plain(v);
    if (r.first == 0) r.second = hexOf(v);
    return r;
  }
  if (name == "GetSignatureAlgorithm") {
    // The text to compare is the one written to display; the status is read after the call, as for
    // the other getters.
    BinStr display;
    c.getCertSignatureAlgorithmValue(display);
    return {c.getStatus() ? 1200 : 0, str(display)};
  }
  if (name == "GetExtKeyUsage") {
    BinStr v = c.getExtendedKeyUsage();
    return render(c, v, &PExtKeyUsageUtil::parseExtKeyUsage);
  }
  if (name == "GetSubjectAltName") {
    BinStr v = c.getSubjectAltNames();
    return render(c, v, &PSubAltNameUtil::parseSubjectAlternativeName);
  }
  if (name == "GetAuthKeyID") {
    BinStr v = c.getAuthorityKeyIdentifier();
    return render(c, v, &PAuthKeyIdentUtil::parseAuthorityKeyIdentifer);
  }
  if (name == "GetCRLDP") {
    BinStr v = c.getCRLDistributionPoints();
    return render(c, v, &PCRLDistPointsUtil::parseCRLDistributionPoint);
  }
  if (name == "GetAIA") {
    BinStr v = c.getAuthorityInformationAccess();
    return render(c, v, &PAuthorityInfoAccess::parseAuthorityInfoAccess);
  }
  // Policies do not fit render(): the parser takes only the value, and the text comes from a
  // second call, getMessage(), which can fail on its own. Hence the status of p is checked once
  // more after it.
  if (name == "GetCertPolicy") {
    BinStr v = c.getCertPolicy();
    if (c.getStatus() == 4096) return {1202, ""};
    PPolicyUtil p;
    if (c.getStatus() != 0 || p.parseCertificatePolicies(v) != 0) return {1200, ""};
    BinStr text = p.getMessage();
    return {p.getStatus() ? 1200 : 0, str(text)};
  }
  return {-1, ""};  // checked by the tables below instead
}

}  // namespace

// Parses the same DER twice, once with an inspector of the test's own and once through the C
// helpers, and compares the outcomes getter by getter. Context and inspector are new for each
// certificate, so a failed parse cannot colour the next one.
TEST(CertExports, EveryGetterOverTheCorpus) {
  int certs = 0, compared = 0;
  for (const char* group : {"bundle", "vectors/PKITS_data", "vectors/custom"}) {
    for (const auto& cert : zdtest::corpusCertificates(group)) {
      Ctx ctx;
      PCertUtil inspector;
      const int parsed = inspector.parseCertificate(BinStr(cert.der.data(), static_cast<int>(cert.der.size())));
      const int loaded = zdCertLoad(ctx.p, cert.der.data(), static_cast<int>(cert.der.size()));
      // The export folds the parser's codes into two: 4107 becomes 1245, the code for data that is
      // no certificate, and other failures become 1200.
      EXPECT_EQ(loaded, parsed == 0 ? 0 : parsed == 4107 ? 1245 : 1200) << cert.source;
      ++certs;
      for (int i = 0; i < zdCertGetterCount(); ++i) {
        const std::string name = zdCertGetterName(i);
        char buf[65536];
        int rc = zdCertText(ctx.p, i, buf, sizeof buf);
        // After a failed load the getters answer 1200, not the 1201 of a context that never loaded
        // anything, and there is no inspector value to compare with.
        if (parsed != 0) {
          EXPECT_EQ(rc, 1200) << cert.source << " " << name;
          continue;
        }
        auto want = expected(inspector, name);
        if (want.first < 0) continue;
        EXPECT_EQ(rc, want.first) << cert.source << " " << name << " " << ctx.err();
        if (rc == 0) {
          EXPECT_EQ(std::string(buf), want.second) << cert.source << " " << name;
        }
        ++compared;
      }
    }
  }
  // These floors keep the test from passing on an empty or shrunken corpus. With 13 compared
  // getters for each parsed certificate, more than 5000 comparisons need at least 385 certificates
  // that parse.
  EXPECT_GT(certs, 500);
  EXPECT_GT(compared, 5000);
}

// A certificate of our own whose every field the test knows.
class CertExportsKnown : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so each has a newly made key and certificate; the tests
  // may rely on the fields set here but not on key, signature or dates.
  void SetUp() override {
    dir_ = zdtest::scratchDir();
    const std::string cfg = dir_ + "/c.cnf";
    // The expected texts below follow from these lines. keyUsage names signing uses only, which
    // the usage test needs, and extended key usage and AIA are left out so that their getters find
    // nothing.
    const std::string text =
        "[req]\ndistinguished_name=dn\n[dn]\n[ext]\n"
        "keyUsage=critical,digitalSignature,nonRepudiation\n"
        "basicConstraints=critical,CA:TRUE,pathlen:3\n"
        "certificatePolicies=1.2.410.200004.5.1.1.5,1.3.6.1.4.1.99\n"
        "subjectKeyIdentifier=hash\n";
    zdtest::writeFile(cfg, zdtest::bytes(text));
    // The serial has its top bit set on purpose, to tell the two serial getters apart. The key is
    // written unencrypted because a later test signs a second certificate with it.
    zdtest::openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + dir_ + "/k.pem -config " + cfg +
                    " -extensions ext -subj \"/C=KR/O=Zadadod/CN=Hong Gildong\" -set_serial 0x0080ff -days 30"
                    " -outform DER -out " + dir_ + "/c.der");
    der_ = zdtest::readFile(dir_ + "/c.der");
  }
  std::string dir_;
  zdtest::Bytes der_;
};

// The order of the steps matters, as one context goes through every state: nothing loaded (1201),
// loaded, load failed (1200) and unloaded (1201 again).
TEST_F(CertExportsKnown, FieldsNumbersAndCodes) {
  Ctx c;
  char buf[4096];
  // Before any load every getter gives 1201.
  for (int i = 0; i < zdCertGetterCount(); ++i) EXPECT_EQ(zdCertText(c.p, i, buf, sizeof buf), 1201) << i;
  int version = 0;
  EXPECT_EQ(TAVO_CERT_GetVersion(c.p, &version), 1201);
  time_t t;
  EXPECT_EQ(TAVO_CERT_GetNotAfter(c.p, &t), 1201);
  // The stored text names TAVO_CERT_GetValidity although the call was TAVO_CERT_GetNotAfter, so a
  // failure of this getter cannot be told by its own name.
  EXPECT_EQ(c.err(), "[TAVO_CERT_GetValidity] " + cp949("인증서가 로드되어있지 않습니다."));

  ASSERT_EQ(zdCertLoad(c.p, der_.data(), static_cast<int>(der_.size())), 0);
  // Null output buffers: 1006 naming the parameter.
  EXPECT_EQ(zdCertNullBuffer(c.p, 0), 1006);
  EXPECT_EQ(c.err(), "[TAVO_CERT_GetUID] " + cp949("pszUID의 포인터가 NULL입니다."));
  EXPECT_EQ(TAVO_CERT_GetVersion(c.p, &version), 0);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(TAVO_CERT_GetUID(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "Hong Gildong");  // the value of the first RDN shown (the text starts at CN)
  EXPECT_EQ(TAVO_CERT_GetSerialNum(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "80ff");
  TAVO_BINSTR serial{};
  EXPECT_EQ(TAVO_CERT_GetSerialNum2(c.p, &serial), 0);
  // A DER INTEGER is signed, so 0x80ff is stored as 00 80 ff to stay positive. This getter gives
  // those octets as they are, while the text getter above drops the leading zero.
  EXPECT_EQ(zdtest::toHex(serial.pData, static_cast<size_t>(serial.nDataLen)), "0080ff");
  TAVO_BINSTR_Delete(&serial);
  EXPECT_EQ(TAVO_CERT_GetKeyUsage(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "digitalSignature, nonRepudiation");
  // The buffer fits exactly, or nothing is written.
  const int need = static_cast<int>(std::strlen("digitalSignature, nonRepudiation")) + 1;
  // 16 characters, a separator of 2 and 14 more make 32, and the ending zero makes 33: that length
  // succeeds and 32 is refused.
  EXPECT_EQ(TAVO_CERT_GetKeyUsage(c.p, need, buf), 0);
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(TAVO_CERT_GetKeyUsage(c.p, need - 1, buf), 1004);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(c.err(), "[TAVO_CERT_GetKeyUsage] " +
                         cp949("pszKeyUsage에 할당된 메모리가 부족합니다. (필요한 메모리 크기 : 33)"));
  EXPECT_EQ(TAVO_CERT_GetBasicConstraints(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "CA : TRUE, PathLenConstraint : 3");
  EXPECT_EQ(TAVO_CERT_GetCertPolicyID(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "1 2 410 200004 5 1 1 5, 1 3 6 1 4 1 99");  // the library's OID text
  EXPECT_EQ(TAVO_CERT_GetPubKeyLen(c.p, sizeof buf, buf), 0);
  EXPECT_STREQ(buf, "2048 Bits");
  // Absent extensions: 1202 with the field's own text.
  EXPECT_EQ(TAVO_CERT_GetExtKeyUsage(c.p, sizeof buf, buf), 1202);
  EXPECT_EQ(c.err(), "[TAVO_CERT_GetExtKeyUsage] " + cp949("확장 키 용도 필드가 없습니다."));
  EXPECT_EQ(TAVO_CERT_GetAIA(c.p, sizeof buf, buf), 1202);
  char alg[50];
  TAVO_BINSTR spki{};
  EXPECT_EQ(TAVO_CERT_GetSubjectPubKeyInfo(c.p, alg, &spki), 0);
  std::string pub;
  // openssl writes the public key as a DER SubjectPublicKeyInfo, the same structure the export
  // returns; tr removes the line breaks xxd adds, so the hex compares directly.
  zdtest::run("openssl x509 -inform DER -in " + dir_ + "/c.der -noout -pubkey | openssl pkey -pubin -outform DER | xxd -p | tr -d '\\n'", &pub);
  EXPECT_EQ(zdtest::toHex(spki.pData, static_cast<size_t>(spki.nDataLen)), pub);
  TAVO_BINSTR_Delete(&spki);

  // Local-time validity text against openssl's dates.
  time_t from = 0, to = 0;
  ASSERT_EQ(TAVO_CERT_GetNotBefore(c.p, &from), 0);
  ASSERT_EQ(TAVO_CERT_GetNotAfter(c.p, &to), 0);
  EXPECT_EQ(to - from, 30 * 86400);
  std::string endDate;
  zdtest::run("date -u -d \"$(openssl x509 -inform DER -in " + dir_ + "/c.der -noout -enddate | cut -d= -f2)\" +%s",
              &endDate);
  // date ends its output with a line break, hence the one added to the number.
  EXPECT_EQ(std::to_string(to) + "\n", endDate);
  ASSERT_EQ(TAVO_CERT_GetValidity(c.p, sizeof buf, buf), 0);
  char a[32], b[32];
  struct tm tm;
  // The validity text is in local time, so the expected one is made in the process's own zone and
  // the check holds under any TZ.
  localtime_r(&from, &tm);
  strftime(a, sizeof a, "%Y-%m-%d %H:%M:%S", &tm);
  localtime_r(&to, &tm);
  strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  EXPECT_EQ(std::string(buf), std::string(a) + " ~ " + b);

  // A load that fails keeps the inspector in its failed state.
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  // The bytes are a well-formed SEQUENCE holding the INTEGER 1, so the refusal concerns the
  // content, not broken DER.
  EXPECT_EQ(zdCertLoad(c.p, junk, sizeof junk), 1245);
  EXPECT_EQ(c.err(), "[TAVO_CERT_Load] " + cp949("인증서가 아닙니다."));
  EXPECT_EQ(TAVO_CERT_GetSubjectName(c.p, sizeof buf, buf), 1200);
  EXPECT_EQ(TAVO_CERT_Unload(c.p), 0);
  EXPECT_EQ(TAVO_CERT_GetSubjectName(c.p, sizeof buf, buf), 1201);
  // With both arguments null the answer is 1001: the context is checked before the certificate.
  EXPECT_EQ(TAVO_CERT_Load(nullptr, nullptr), 1001);
  EXPECT_EQ(TAVO_CERT_Load(c.p, nullptr), 1006);
}

TEST_F(CertExportsKnown, RemainingDays) {
  Ctx c;
  TAVO_BINSTR cert{};
  TAVO_BINSTR_SetData(der_.data(), static_cast<int>(der_.size()), &cert);
  // The expiry is read through a second context, so c never has a certificate loaded:
  // GetRemainDays works from the certificate it is passed.
  Ctx probe;
  ASSERT_EQ(zdCertLoad(probe.p, der_.data(), static_cast<int>(der_.size())), 0);
  time_t notAfter = 0;
  ASSERT_EQ(TAVO_CERT_GetNotAfter(probe.p, &notAfter), 0);
  struct Case {
    time_t now;
    int threshold;
    int rc;
    int days;
  };
  // days carries the threshold in and the remaining days out. 1248 is given only when fewer days
  // remain than the threshold: 10 left against 30 warns, 10 against 10 does not. The instant
  // notAfter itself already counts as expired.
  const Case cases[] = {
      {notAfter - 1, 0, 0, 1},            // one second before expiry is one day
      {notAfter - 86400, 1, 0, 1},        // a whole day
      {notAfter - 86401, 2, 0, 2},        // rounded up
      {notAfter - 10 * 86400, 30, 1248, 10},
      {notAfter - 10 * 86400, 10, 0, 10},
      {notAfter, 0, 1203, -1},            // expired: not written
      {notAfter + 86400, 0, 1203, -1},
  };
  for (const auto& k : cases) {
    zd::api::setNowForTests(k.now);
    int days = k.threshold;
    EXPECT_EQ(TAVO_CERT_GetRemainDays(c.p, &cert, &days), k.rc) << k.now - notAfter;
    // A negative entry stands for "not written": the variable must still hold the threshold that
    // went in.
    EXPECT_EQ(days, k.days < 0 ? k.threshold : k.days) << k.now - notAfter;
  }
  zd::api::setNowForTests(notAfter - 10 * 86400);
  int days = 30;
  ASSERT_EQ(TAVO_CERT_GetRemainDays(c.p, &cert, &days), 1248);
  DateTime end;
  end.setTime(notAfter, true);
  char want[512];
  std::snprintf(want, sizeof want,
                "인증서 유효기간 만료일이 %d년 %d월 %d일입니다. 유효기간이 %d일이 남았으므로 만료일 이전에 갱신하도록 하십시오.",
                end.getYear(), end.getMonth(), end.getDay(), 10);
  EXPECT_EQ(c.err(), cp949(want));  // stored without the function's name
  zd::api::setNowForTests(0);
  // A negative threshold is refused like a null pointer.
  days = -1;
  EXPECT_EQ(TAVO_CERT_GetRemainDays(c.p, &cert, &days), 1006);
  EXPECT_EQ(TAVO_CERT_GetRemainDays(c.p, &cert, nullptr), 1006);
  TAVO_BINSTR_Delete(&cert);
}

TEST_F(CertExportsKnown, CertificateLists) {
  Ctx c;
  TAVO_BINSTR cert{}, list{}, one{};
  TAVO_BINSTR_SetData(der_.data(), static_cast<int>(der_.size()), &cert);
  // An empty record starts a new list, and adding the same certificate again appends it:
  // duplicates are kept, so the count becomes 2.
  ASSERT_EQ(TAVO_CERT_AddCert(c.p, &cert, &list), 0);
  ASSERT_EQ(TAVO_CERT_AddCert(c.p, &cert, &list), 0);
  int n = 0;
  EXPECT_EQ(TAVO_CERT_GetCertCount(c.p, &list, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(TAVO_CERT_GetCert(c.p, &list, 1, &one), 0);
  EXPECT_EQ(zdtest::Bytes(one.pData, one.pData + one.nDataLen), der_);
  // The index starts at 0, so 1 is the last of two. An index past the end has its own code, 1205,
  // while a negative one is a bad argument.
  EXPECT_EQ(TAVO_CERT_GetCert(c.p, &list, 2, &one), 1205);
  EXPECT_EQ(c.err(), "[TAVO_CERT_GetCert] " +
                         cp949("인증서 목록에는 2개의 인증서를 포함하고 있으므로 2번째(0-base) 인증서는 획득할 수 없습니다."));
  EXPECT_EQ(TAVO_CERT_GetCert(c.p, &list, -1, &one), 1006);
  // openssl reads the list as a SEQUENCE of two certificates.
  zdtest::writeFile(dir_ + "/list.der", zdtest::Bytes(list.pData, list.pData + list.nDataLen));
  std::string out = zdtest::openssl("asn1parse -inform DER -in " + dir_ + "/list.der");
  // A header of 4 octets is the tag, 0x82 and two length octets, the form for contents of 256 to
  // 65535 octets; it starts at offset 0 and depth 0, so one SEQUENCE encloses the list.
  EXPECT_NE(out.find("0:d=0  hl=4"), std::string::npos) << out;
  // A single certificate is no list; data that is no certificate is refused.
  EXPECT_EQ(TAVO_CERT_AddCert(c.p, &cert, &cert), 1247);
  const unsigned char junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  TAVO_BINSTR bad{};
  TAVO_BINSTR_SetData(junk, sizeof junk, &bad);
  EXPECT_EQ(TAVO_CERT_AddCert(c.p, &bad, &list), 1245);
  // The same bytes give 1245 as a certificate and 1247 as a list, so the code tells which argument
  // was wrong.
  EXPECT_EQ(TAVO_CERT_GetCertCount(c.p, &bad, &n), 1247);
  // A certificate followed by an octet is no certificate: the list is not
  // written.
  zdtest::Bytes trailed = der_;
  trailed.push_back(0x00);
  TAVO_BINSTR withZero{}, fresh{};
  TAVO_BINSTR_SetData(trailed.data(), static_cast<int>(trailed.size()), &withZero);
  EXPECT_EQ(TAVO_CERT_AddCert(c.p, &withZero, &fresh), 1245);
  EXPECT_EQ(fresh.pData, nullptr);
  for (TAVO_BINSTR* b : {&cert, &list, &one, &bad, &withZero, &fresh}) TAVO_BINSTR_Delete(b);
}

// A certificate is its own SEQUENCE: under a context or application tag,
// or primitive, it is no certificate.
TEST_F(CertExportsKnown, CertificateUnderAnotherIdentifierIsRefused) {
  Ctx c;
  TAVO_BINSTR cert{};
  TAVO_BINSTR_SetData(der_.data(), static_cast<int>(der_.size()), &cert);
  // The unchanged certificate must load first; otherwise the refusals below could have another
  // cause than the identifier.
  EXPECT_EQ(TAVO_CERT_Load(c.p, &cert), 0);
  TAVO_BINSTR_Delete(&cert);
  zdtest::Bytes primitive = der_;
  // 0x30 without the constructed bit 0x20 is 0x10: still the number of SEQUENCE, but marked
  // primitive.
  primitive[0] = 0x10;
  // 0xA5 is context class and 0x65 application class, both constructed with number 5.
  for (const zdtest::Bytes& bad : {zdtest::tlv(0xA5, der_), zdtest::tlv(0x65, der_), primitive}) {
    TAVO_BINSTR b{};
    TAVO_BINSTR_SetData(bad.data(), static_cast<int>(bad.size()), &b);
    EXPECT_NE(TAVO_CERT_Load(c.p, &b), 0) << zdtest::toHex(zdtest::Bytes(bad.begin(), bad.begin() + 2));
    TAVO_BINSTR_Delete(&b);
  }
}

// The 2048-bit class holds RSA moduli up to 4096 bits; the text names the
// key's own size.
TEST(CertExports, PublicKeyLengthNamesLargeRsaKeys) {
  const std::string dir = zdtest::scratchDir();
  const std::string cfg = dir + "/len.cnf";
  // The subject comes from -subj, so the name section can stay empty, but req still wants it to be
  // named.
  zdtest::writeFile(cfg, zdtest::bytes("[req]\ndistinguished_name=dn\n[dn]\n"));
  for (int bits : {2048, 3072, 4096}) {
    const std::string out = dir + "/rsa" + std::to_string(bits) + ".der";
    zdtest::openssl("req -x509 -newkey rsa:" + std::to_string(bits) + " -nodes -keyout " + dir + "/len.key -config " +
                    cfg + " -subj /CN=len -days 3 -outform DER -out " + out);
    const zdtest::Bytes der = zdtest::readFile(out);
    Ctx c;
    TAVO_BINSTR cert{};
    TAVO_BINSTR_SetData(der.data(), static_cast<int>(der.size()), &cert);
    ASSERT_EQ(TAVO_CERT_Load(c.p, &cert), 0);
    char buf[64];
    ASSERT_EQ(TAVO_CERT_GetPubKeyLen(c.p, sizeof buf, buf), 0);
    // The number must be that of the key, so the 3072-bit key gives "3072 Bits" and not the 2048
    // of its class.
    EXPECT_EQ(std::string(buf), std::to_string(bits) + " Bits");
    TAVO_BINSTR_Delete(&cert);
  }
}

// The shared helpers of the signing and enveloping exports.
TEST_F(CertExportsKnown, SigningHashAndCertificateUsage) {
  Ctx c;
  const BinStr cert(der_.data(), static_cast<int>(der_.size()));
  int hash = 0;
  // No hash is set in this context yet, so the answer comes from the certificate's signature
  // algorithm. Once SetHashAlgo has been called, the context's choice wins over the certificate.
  ASSERT_EQ(apiGetSignHashAlg(c.p, "f", cert, &hash), 0);
  EXPECT_EQ(hash, 6);  // sha256WithRSAEncryption
  ASSERT_EQ(TAVO_API_SetHashAlgo(c.p, TAVO_HASH_MD5), 0);
  ASSERT_EQ(apiGetSignHashAlg(c.p, "f", cert, &hash), 0);
  EXPECT_EQ(hash, 3);
  Ctx d;
  // Needs a context without a set hash, so that the certificate has to be read. The explicit
  // length keeps the zero octet of the empty SEQUENCE.
  EXPECT_EQ(apiGetSignHashAlg(d.p, "f", BinStr("\x30\x00", 2), &hash), 1200);

  EXPECT_EQ(apiCheckCertUsage(c.p, "f", 1, cert), 0);
  // The certificate has signing uses only: use 1 passes and use 2, encryption, is refused. Use 3
  // passes with the same certificate, so it does not demand encryption.
  EXPECT_EQ(apiCheckCertUsage(c.p, "f", 2, cert), 1511);
  EXPECT_EQ(c.err(), "[f] " + cp949("암호화용 인증서가 아닙니다."));
  EXPECT_EQ(apiCheckCertUsage(c.p, "f", 3, cert), 0);
  EXPECT_EQ(apiCheckCertUsage(c.p, "f", 1, BinStr("\x30\x03\x02\x01\x01", 5)), 1245);
  // A certificate without keyUsage allows every use.
  const std::string cfg = dir_ + "/plain.cnf";
  zdtest::writeFile(cfg, zdtest::bytes("[req]\ndistinguished_name=dn\n[dn]\n[ext]\nsubjectKeyIdentifier=hash\n"));
  // Signs with the key left by SetUp, so no new key is made; the extension section has no
  // keyUsage, and use 2, refused above, now passes.
  zdtest::openssl("req -x509 -key " + dir_ + "/k.pem -config " + cfg + " -extensions ext -subj /CN=plain -days 3 -outform DER -out " +
                  dir_ + "/plain.der");
  zdtest::Bytes plain = zdtest::readFile(dir_ + "/plain.der");
  EXPECT_EQ(apiCheckCertUsage(c.p, "f", 2, BinStr(plain.data(), static_cast<int>(plain.size()))), 0);
}
