// The identity-verification exports on keys and certificates whose
// identity data was made by the openssl command line: the random value as
// an attribute of a PrivateKeyInfo assembled by `openssl asn1parse
// -genconf`, the virtual ID by `openssl dgst` over the HashContent DER.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/zadadod_ed.h"
#include "process/common/cert_der.h"
#include "process/common/identify_data.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdtest::Bytes;
using zdtest::cp949;

const char* const kIdn = "1018112345";  // a business registration number
// Twenty octets that begin with two zeros: code that took the value for a C string or an integer
// would lose them.
const Bytes kRandom = zdtest::hex("00 00 c3 4f 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 10");

using zdtest::Bin;

// signer1's RSA key as a PrivateKeyInfo with the VID random attribute
// (1.2.410.200004.10.1.1.3, a BIT STRING), or without any attribute.
Bytes keyWithRandom(const Bytes& random) {
  // The key is exported as a bare RSAPrivateKey, then wrapped by a generated configuration. Each
  // call overwrites the same three files in the fixture's directory, which works because the
  // result is read back before returning.
  const cmstest::Fixture& f = cmstest::fixture();
  const std::string rsa = f.dir + "/vid-rsa.der", conf = f.dir + "/vid-key.cnf", out = f.dir + "/vid-key.der";
  zdtest::openssl("rsa -in " + zdtest::shellQuote(f.signer1.keyPem) + " -traditional -outform DER -out " +
                  zdtest::shellQuote(rsa));
  std::string text = "asn1=SEQUENCE:pki\n[pki]\nversion=INTEGER:0\nalg=SEQUENCE:alg\nkey=FORMAT:HEX,OCTETSTRING:" +
                     zdtest::toHex(zdtest::readFile(rsa)) + "\n";
  // This line has to come before [alg] starts, since it is a member of the [pki] section. The
  // sections it refers to follow later, which is why the same condition is tested twice.
  if (!random.empty()) text += "attrs=IMPLICIT:0,SET:attrs\n";
  text += "[alg]\noid=OID:rsaEncryption\nparams=NULL\n";
  if (!random.empty()) {
    // The nesting is attribute, type, then a SET of values holding one BIT STRING, the shape PKCS
    // #8 gives its attributes.
    text += "[attrs]\na=SEQUENCE:attr\n[attr]\ntype=OID:1.2.410.200004.10.1.1.3\nvalues=SET:values\n"
            "[values]\nr=FORMAT:HEX,BITSTRING:" + zdtest::toHex(random) + "\n";
  }
  zdtest::writeFile(conf, zdtest::bytes(text));
  zdtest::openssl("asn1parse -genconf " + zdtest::shellQuote(conf) + " -noout -out " + zdtest::shellQuote(out));
  return zdtest::readFile(out);
}

// Built on first use and kept, so openssl runs once however many checks use it. The OID names
// SHA-256 and has to agree with the digest passed to opensslVid, or the stored virtual ID would
// not match a recomputed one.
const Bytes& vidCert() {
  static const Bytes cert =
      zdtest::opensslCert(zdtest::identifyDataExt("2.16.840.1.101.3.4.2.1", zdtest::opensslVid(kIdn, kRandom, "sha256")));
  return cert;
}

TEST(VidExports, RandomFromTheKeyAndTheLocalCheck) {
  Ctx c;
  Bin key(keyWithRandom(kRandom)), random;
  // The value extracted here, not the constant, is handed to TAVO_VID_Verify below, so the two
  // exports are tested as a caller would chain them.
  ASSERT_EQ(TAVO_VID_GetRandomFromPriKey(c.p, key.p(), random.p()), 0) << c.err();
  EXPECT_EQ(random.bytes(), kRandom) << "by length, its leading 00 octets kept";

  Bin cert(vidCert());
  EXPECT_EQ(TAVO_VID_Verify(c.p, cert.p(), random.p(), kIdn), 0) << c.err();
  Bytes otherRandom = kRandom;
  // One bit of one octet changes, 0x22 to 0x23, while the length stays at twenty.
  otherRandom[5] ^= 1;
  // Nineteen octets that still start with one 00. As an integer the value is unchanged, so the
  // mismatch expected below shows that the length counts.
  const Bytes shorter(kRandom.begin() + 1, kRandom.end());
  // The first is a real certificate that lacks the identity extension; the second is well-formed
  // DER, a SEQUENCE holding the INTEGER 0, but no certificate. They separate 1701 from 1245.
  Bin plain(zdtest::opensslCert("subjectAltName=email:a@b.kr\n")), notCert(zdtest::hex("30 03 02 01 00"));
  // The first three rows share 1700 and its text: a wrong number and a wrong random value both end
  // as a virtual ID that differs, and the caller is not told which one was wrong.
  const struct {
    const char* name;
    TAVO_BINSTR* cert;
    Bytes random;
    const char* idn;
    int code;
    const char* text;
  } rows[] = {
      {"another number", cert.p(), kRandom, "1018112346", 1700, "주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다."},
      {"another random value", cert.p(), otherRandom, kIdn, 1700, "주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다."},
      {"the random value without its leading 00", cert.p(), shorter, kIdn, 1700,
       "주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다."},
      {"no identity data", plain.p(), kRandom, kIdn, 1701, "인증서 안에 본인확인 정보가 없습니다."},
      {"not a certificate", notCert.p(), kRandom, kIdn, 1245, "인증서가 아닙니다."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Bin rnd(r.random);
    EXPECT_EQ(TAVO_VID_Verify(c.p, r.cert, rnd.p(), r.idn), r.code);
    // The stored text starts with the name of the export that failed, so the prefix is checked
    // along with the message.
    EXPECT_EQ(c.err(), "[TAVO_VID_Verify] " + cp949(r.text));
  }

  // Keys without the attribute, encrypted, or no key at all.
  Bin bare(keyWithRandom({})), encrypted(cmstest::fixture().encryptedKey), junk(zdtest::hex("30 03 02 01 07"));
  // One output serves all three failing calls, so the null check at the end covers each of them.
  Bin out;
  // A readable key without the attribute has its own code, while an encrypted key and DER that is
  // no key share 1305.
  EXPECT_EQ(TAVO_VID_GetRandomFromPriKey(c.p, bare.p(), out.p()), 1702);
  EXPECT_EQ(c.err(), "[TAVO_VID_GetRandomFromPriKey] " + cp949("개인키에 랜덤정보가 없습니다."));
  EXPECT_EQ(TAVO_VID_GetRandomFromPriKey(c.p, encrypted.p(), out.p()), 1305);
  EXPECT_EQ(c.err(), "[TAVO_VID_GetRandomFromPriKey] " + cp949("복호화된 개인키가 아닙니다."));
  EXPECT_EQ(TAVO_VID_GetRandomFromPriKey(c.p, junk.p(), out.p()), 1305);
  EXPECT_EQ(out.b.pData, nullptr);
}

// Every export of the family (and TAVO_CERT_VerifyByZIZ): 1001 for a null
// context, each argument test with its text, in the order they are made.
TEST(VidExports, FrameOfEveryExport) {
  // An empty SEQUENCE is two octets long, enough to count as given in an argument test though it
  // is neither certificate nor key. The default Bin stands for an argument that is passed but
  // holds nothing, as opposed to a null pointer.
  Bin some(zdtest::hex("30 00")), empty, out;
  // Only the codes are compared here, because without a context there is nowhere to read an error
  // text from.
  EXPECT_EQ(TAVO_CERT_VerifyByZIZ(nullptr, "x", some.p(), some.p()), 1001);
  EXPECT_EQ(TAVO_VID_GetRandomFromPriKey(nullptr, some.p(), out.p()), 1001);
  EXPECT_EQ(TAVO_VID_Verify(nullptr, some.p(), some.p(), kIdn), 1001);
  EXPECT_EQ(TAVO_VID_VerifyByZIZ(nullptr, "x", some.p(), some.p(), kIdn, some.p()), 1001);
  Ctx c;
  // To show the order of the tests, the TAVO_VID_VerifyByZIZ rows start with everything missing
  // and supply one more argument each time: file path, then IDN, then pCert, and last pMyCert is
  // reported. Swapping two tests in the export would change the text of a row.
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } rows[] = {
      {"TAVO_CERT_VerifyByZIZ", [&] { return TAVO_CERT_VerifyByZIZ(c.p, "", some.p(), some.p()); },
       "환경파일 위치(pszConfFilePath)를 지정하세요."},
      {"TAVO_CERT_VerifyByZIZ", [&] { return TAVO_CERT_VerifyByZIZ(c.p, nullptr, some.p(), some.p()); },
       "환경파일 위치(pszConfFilePath)를 지정하세요."},
      {"TAVO_CERT_VerifyByZIZ", [&] { return TAVO_CERT_VerifyByZIZ(c.p, "x", empty.p(), some.p()); },
       "검증할 인증서(pCert)를 지정하세요."},
      {"TAVO_CERT_VerifyByZIZ", [&] { return TAVO_CERT_VerifyByZIZ(c.p, "x", some.p(), nullptr); },
       "검증 요청자의 인증서(pMyCert)를 지정하세요."},
      {"TAVO_VID_GetRandomFromPriKey", [&] { return TAVO_VID_GetRandomFromPriKey(c.p, empty.p(), out.p()); },
       "개인키를 지정해 주세요."},
      {"TAVO_VID_GetRandomFromPriKey", [&] { return TAVO_VID_GetRandomFromPriKey(c.p, some.p(), nullptr); },
       "pRandom의 포인터가 NULL입니다."},
      {"TAVO_VID_Verify", [&] { return TAVO_VID_Verify(c.p, nullptr, some.p(), kIdn); }, "인증서를 지정해 주세요."},
      {"TAVO_VID_Verify", [&] { return TAVO_VID_Verify(c.p, some.p(), empty.p(), kIdn); }, "랜덤값을 지정해 주세요."},
      {"TAVO_VID_Verify", [&] { return TAVO_VID_Verify(c.p, some.p(), some.p(), ""); },
       "주민(사업자)등록번호(IDN)를 지정해 주세요."},
      {"TAVO_VID_VerifyByZIZ", [&] { return TAVO_VID_VerifyByZIZ(c.p, "", empty.p(), nullptr, nullptr, nullptr); },
       "환경파일 위치(pszConfFilePath)를 지정하세요."},
      {"TAVO_VID_VerifyByZIZ", [&] { return TAVO_VID_VerifyByZIZ(c.p, "x", empty.p(), nullptr, nullptr, nullptr); },
       "주민(사업자)등록번호(IDN)를 지정해 주세요."},
      {"TAVO_VID_VerifyByZIZ", [&] { return TAVO_VID_VerifyByZIZ(c.p, "x", empty.p(), nullptr, kIdn, nullptr); },
       "본인확인 할 인증서(pCert)를 지정하세요."},
      {"TAVO_VID_VerifyByZIZ", [&] { return TAVO_VID_VerifyByZIZ(c.p, "x", some.p(), nullptr, kIdn, empty.p()); },
       "검증 요청자의 인증서(pMyCert)를 지정하세요."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // Every argument error has the same code, so the text is what identifies the argument. The
    // rows share one context, and each failure has to replace the text of the one before.
    EXPECT_EQ(r.call(), 1006);
    EXPECT_EQ(c.err(), "[" + std::string(r.fn) + "] " + cp949(r.text));
  }
  EXPECT_EQ(out.b.pData, nullptr);
}

// A request whose parts add up to more than 8192 characters is not sent.
TEST(VidExports, RequestOverTheLimit) {
  const std::string conf = cmstest::fixture().dir + "/ziz-limit.conf";
  // Nothing is expected to listen on port 1 of the loopback; a service there would change the 2100
  // expected at the end.
  zdtest::writeFile(conf, zdtest::bytes("[ZIZ]\nIP = 127.0.0.1\nPORT = 1\nSVR_KM_CERT_URL = ldap://127.0.0.1:1/c=KR\n"));
  Ctx c;
  // 6000 octets is itself below 8192: the limit applies to the assembled request, which this size
  // takes over it and 5000 does not.
  Bin big(Bytes(6000, 0x41)), me(zdtest::hex("30 00"));
  EXPECT_EQ(TAVO_CERT_VerifyByZIZ(c.p, conf.c_str(), big.p(), me.p()), 1004);
  EXPECT_EQ(c.err(), "[TAVO_CERT_VerifyByZIZ] " + cp949("pszReqMsg에 할당된 메모리의 사이즈가 부족합니다."));
  // Just below the limit it goes to the (closed) port.
  Bin fits(Bytes(5000, 0x41));
  // The change from 1004 to 2100 shows that the length test was passed and a connection tried. The
  // filler is no certificate, so its content was not what stopped the first call.
  EXPECT_EQ(TAVO_CERT_VerifyByZIZ(c.p, conf.c_str(), fits.p(), me.p()), 2100);
}

}  // namespace
