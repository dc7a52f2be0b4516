/*
 * Builds a request, sends it over HTTP and lets a result out of the answer only after a chain of
 * checks. zizAsk runs the four steps in order and stops at the first that fails: settings,
 * request, exchange, answer. The function name passed along as fn does more than label errors,
 * since it also selects the A1 or B1 message. The nonce text made with the request has to reach
 * zizProcessResponse, which ties the answer to it. Both the request and the answer steps get
 * server certificates through zizGetServerCert, which keeps one cache file for each of the two
 * kinds. Errors are recorded in the shared context, which also holds the timeout.
 */
#include "api/ziz/ZizClient.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "api/conf/ProfileFile.h"
#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "api/net/HttpExchange.h"
#include "api/trust/Cache.h"
#include "api/verify/Validation.h"
#include "base/Base64.h"
#include "base/DateTime.h"
#include "base/Format.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKRandom.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/list/PPlainText.h"

using namespace zd::api;

namespace {

// Each code is followed by the message for that failure, so the pairs must stay together and in
// this order.
const HttpFailures kZizFailures = {
    "통합검증서버",
    2100,
    "통합검증서버(IP : %s, Port : %d)에 접속하는데 실패하였습니다. (%s)",
    2101,
    "통합검증서버에 요청 메시지 전송을 실패하였습니다. (%s)",
    2102,
    "통합검증서버에서 응답 메시지를 받는데 실패하였습니다. (%s)",
};

// These names are compared with fn to choose the message type, so a caller that passes another
// spelling changes the request and not just the error text.
constexpr char kCertFn[] = "TAVO_CERT_VerifyByZIZ";
constexpr char kVidFn[] = "TAVO_VID_VerifyByZIZ";
constexpr int kRequestMax = 8192;
constexpr int kSha1 = QKCrypto::algId_SHA1();

// The XML Encryption namespace (2001/04) the B1 template names.
#define ZIZ_XENC "http://www.w3.org/2001/04/xmlenc#"

// Lines joined by a line feed, none after the last.  The B1 lines are
// sent byte for byte as the server expects them, although they are not
// well-formed XML.
constexpr char kRequestHead[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE ZIZ SYSTEM \"./config/ziz.dtd\">\n"
    "<ZIZ>\n"
    "<MessageHeader Header=\"Request\">\n"
    "<HeaderInfo>\n"
    "<GenerateDate>%s</GenerateDate>\n"
    "<Nonce>%s</Nonce>\n"
    "<RequestCert>%s</RequestCert>\n"
    "</HeaderInfo>\n"
    "</MessageHeader>\n";
// kRequestHead leaves the ZIZ element open and the body closes it, so the two are only complete
// when joined.
constexpr char kA1Body[] =
    "<MessageType Type=\"A1\">\n"
    "<RequestInfo>\n"
    "<Destination>%s</Destination>\n"
    "</RequestInfo>\n"
    "</MessageType>\n"
    "</ZIZ>";
// The two places take the certificate to be checked and then the encrypted number, in that order.
constexpr char kB1Body[] =
    "<MessageType Type=\"B1\">\n"
    "<RequestInfo>\n"
    "<Destination>%s</Destination>\n"
    "<PersonInfo>\n"
    "<EncryptedData Type = \"" ZIZ_XENC "Element xmlns=\"" ZIZ_XENC "\">\n"
    "<EncryptedMethod Algorithm = \"" ZIZ_XENC "#rsa-1_5\"/>\n"
    "<CipherData>\n"
    "<CipherValue>%s</CipherValue>\n"
    "</CipherData>\n"
    "</EncryptedData>\n"
    "</EncryptedMethod Algorithm>\n"
    "</PersonInfo>\n"
    "</RequestInfo>\n"
    "</MessageType>\n"
    "</ZIZ>";

// Pairs a code sent by the server with the code this API returns and a UTF-8 text, which goes
// through ksc before it is recorded.
struct RespCodeRow {
  int respCode;
  int result;
  const char* text;
};
// Several server codes may share one result, as 10001 and 20001 both give 1215, but a server code
// stands here only once. The lookup relies on that, because it does not stop at a match.
constexpr RespCodeRow kRespCodes[] = {
    {10001, 1215, "폐지된 인증서 입니다."},
    {20001, 1215, "폐지된 인증서 입니다."},
    {10002, 1222, "OCSP 서버에서 해당 인증서에 대한 폐지 여부 확인 서비스를 지원하지 않습니다."},
    {10003, 1203, "유효기간이 만료된 인증서 입니다."},
    {10004, 1233, "인증서 경로 검증 실패하였습니다."},
    {10006, 1233, "인증서 경로 검증 실패하였습니다."},
    {20002, 1233, "인증서 경로 검증 실패하였습니다."},
    {10005, 1238, "인증서 경로 검증 시, 인증서 정책 검증을 실패하였습니다."},
    {10007, 1243, "인증경로를 획득하는데 실패하였습니다."},
    {20006, 1243, "인증경로를 획득하는데 실패하였습니다."},
    {10008, 1251, "CRL 획득 실패"},
    {20003, 2104, "통합검증서버에서 본인인확인을 지원하지 않는 인증체계 인증서입니다."},
    {20004, 1700, "주민(사업자)등록번호에 대한 인증서 소유자가 아닙니다."},
    {20005, 2105, "통합검증서버의 내부 오류입니다."},
    {20007, 1807, "데이터를 복호화하는데 실패하였습니다."},
    {50001, 1200, "잘못된 검증 요청 인증서입니다."},
    {50002, 2106, "폐지된 요청자의 인증서입니다."},
    {50003, 2107, "요청자 인증서에 대한 신뢰성 여부 확인을 실패하였습니다."},
    {50011, 2107, "요청자 인증서에 대한 신뢰성 여부 확인을 실패하였습니다."},
    {50004, 2109, "통합검증서버의 서비스를 사용할 수 있는 권한이 없습니다."},
    {50005, 2110, "잘못된 요청 메시지 형식입니다."},
    {50007, 2110, "잘못된 요청 메시지 형식입니다."},
    {50008, 2110, "잘못된 요청 메시지 형식입니다."},
    {50009, 2110, "잘못된 요청 메시지 형식입니다."},
    {50010, 2110, "잘못된 요청 메시지 형식입니다."},
    {50006, 1200, "잘못된 요청자 인증서입니다."},
};
// Used for a nonzero code that the table does not list. Its own 0 is never compared, since a zero
// answer returns before the lookup.
constexpr RespCodeRow kUnknownRespCode = {0, 2111, "알 수 없는 통합검증서버의 응답 코드입니다."};

const char* ctxText(TAVO_CTX* ctx) { return ctx->pszErrMsg ? ctx->pszErrMsg : ""; }

// The template with each "%s" replaced, in order, by the next text.
BinStr fill(const char* tmpl, const BinStr* const* texts, int n) {
  // Inserted text is not scanned again, so a "%s" inside a value is copied as it is. Once n texts
  // are used up, further "%s" marks stay in the output.
  std::string out;
  int next = 0;
  for (const char* p = tmpl; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next < n) {
      out.append(texts[next]->c_str(), static_cast<size_t>(texts[next]->getLength()));
      ++next;
      // Steps onto the 's'; the loop's own increment then moves past it.
      ++p;
    } else {
      out += *p;
    }
  }
  return BinStr(out.data(), static_cast<int>(out.size()));
}

int base64(TAVO_CTX* ctx, const char* fn, const BinStr& in, BinStr& out) {
  if (base64Encode(in, out) != 0) return fail(ctx, 1900, fn, "BASE64 인코딩 실패");
  return 0;
}

int unbase64(TAVO_CTX* ctx, const char* fn, const BinStr& in, BinStr& out) {
  if (base64Decode(in, out) != 0) return fail(ctx, 1901, fn, "BASE64 디코딩 실패");
  return 0;
}

int malformed(TAVO_CTX* ctx, const char* fn, const char* utf8Detail) {
  // Faults in the content of an answer share the code 2103 and are told apart by the detail alone.
  return failf(ctx, 2103, fn, "잘못된 통합검증서버의 응답 메시지 입니다. (%s)", ksc(utf8Detail).c_str());
}

int find(const BinStr& text, const std::string& needle, int from) {
  const int n = static_cast<int>(needle.size());
  // The bound keeps the comparison inside the text: with 10 bytes and a needle of 5, the last
  // start tried is 5. A text shorter than the needle gives -1 without any comparison.
  for (int i = from; i + n <= text.getLength(); ++i) {
    if (std::memcmp(text.data() + i, needle.data(), static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

// An element outside the signed one: in the text after it, else before.
int outsideElement(const BinStr& response, int signedFrom, int signedTo, const char* tag, BinStr& out) {
  // Cutting the signed range out of the search keeps an element of the same name inside it from
  // being taken for the outer one. signedTo is the offset just past the signed element.
  const BinStr after(response.data() + signedTo, response.getLength() - signedTo);
  if (xmlGetElement(after, tag, 0, out) == 0) return 0;
  return xmlGetElement(BinStr(response.data(), signedFrom), tag, 0, out);
}

}  // namespace

int xmlGetElement(const BinStr& xml, const char* tag, int mode, BinStr& out) {
  // The tag must match exactly, so an element written with attributes is not found; MessageType
  // has its own function for that reason.
  const std::string start = std::string("<") + tag + ">";
  const std::string end = std::string("</") + tag + ">";
  const int s = find(xml, start, 0);
  if (s < 0) return 1;
  const int inner = s + static_cast<int>(start.size());
  const int e = find(xml, end, inner);
  if (e < 0) return 2;
  // For "<Nonce>AB</Nonce>" at offset 0, inner is 7 and e is 9. Mode 1 gives all 17 bytes, any
  // other mode the 2 bytes "AB".
  if (mode == 1) {
    out = BinStr(xml.data() + s, e + static_cast<int>(end.size()) - s);
  } else {
    out = BinStr(xml.data() + inner, e - inner);
  }
  return 0;
}

int xmlGetMessageType(const BinStr& xml, BinStr& out) {
  // The match needs exactly one space and a double quote. It is 18 bytes long, so for Type="A1"
  // the value starts at s + 18 and ends 2 bytes later at the closing quote.
  static const std::string kAttr = "MessageType Type=\"";
  const int s = find(xml, kAttr, 0);
  if (s < 0) return 1;
  const int from = s + static_cast<int>(kAttr.size());
  const int e = find(xml, "\"", from);
  if (e < 0) return 2;
  out = BinStr(xml.data() + from, e - from);
  return 0;
}

int zizReadSettings(TAVO_CTX* ctx, const char* fn, const char* confPath, ZizSettings& out) {
  ProfileFile conf;
  if (conf.setPath(confPath) != 0) return fail(ctx, 1226, fn, "환경파일을 읽는데 실패하였습니다.");
  char value[512];
  // A zero return counts as a missing entry. The fields of out are filled one after another, so
  // after a failure the earlier ones may already be set.
  if (conf.getString("ZIZ", "IP", value, sizeof value, "") == 0) {
    return fail(ctx, 2112, fn, "환경파일에 통합검증서버의 IP 정보를 지정하세요.");
  }
  out.host = value;
  out.port = conf.getInt("ZIZ", "PORT", 0);
  // Zero is the default passed to getInt, so a missing PORT and one set to 0 end in the same
  // error.
  if (out.port == 0) return fail(ctx, 2113, fn, "환경파일에 통합검증서버의 Port 정보를 지정하세요.");
  if (conf.getString("ZIZ", "SVR_KM_CERT_URL", value, sizeof value, "") == 0) {
    return fail(ctx, 2114, fn, "환경파일에 통합검증서버의 인증서가 게시되어있는 위치를 지정하세요.");
  }
  out.svrCertUrl = value;
  // A timeout already in the context wins over the file. The value read here stays in the context,
  // so later requests with the same context keep it even if they name another settings file.
  if (ctx->nZizTimeOut == 0) ctx->nZizTimeOut = conf.getInt("ZIZ", "TIME_OUT", 0);
  return 0;
}

int zizGetServerCert(TAVO_CTX* ctx, const char* fn, const char* svrCertUrl, int kind, bool bNoCache,
                     BinStr& certOut) {
  const bool signing = kind == 2;
  const char* attribute = signing ? "signcertificate" : "usercertificate";
  const BinStr file = zd::cache::path(ctx, "ZIZ", signing ? "ZIZ_SignCert" : "ZIZ_KmCert", ".der");
  // bNoCache skips only the reading; the certificate fetched below is still written to the cache
  // and replaces the old one.
  if (!bNoCache) {
    BinStr cached;
    time_t notAfter = 0;
    PCertUtil2 util;
    // An unreadable file, an unreadable notAfter or an expired certificate is no error here. Each
    // just leads on to the directory.
    if (zd::cache::read(file, cached) && util.getValidityNotAfter_value(cached, notAfter) == 0 &&
        notAfter > zd::api::now()) {
      certOut = cached;
      return 0;
    }
  }
  BinStr host, dn;
  int port = 0;
  int rc = ParseServiceURL(ctx, fn, svrCertUrl, kServiceLdap, host, port, dn);
  if (rc != 0) return rc;
  PPlainText values;
  rc = LdapGetAttribute(ctx, host.c_str(), port, dn.c_str(), attribute, values, nullptr);
  if (rc != 0) {
    // Takes the directory error's text out of the context before failf records a new error that
    // quotes it.
    const BinStr inner(ctxText(ctx));
    return failf(ctx, signing ? 2116 : 2115, fn,
                 signing ? "통합검증서버의 서명용 인증서 획득(%s?%s) - %s" : "통합검증서버 키분배용 인증서 획득(%s?%s) - %s",
                 svrCertUrl, attribute, inner.c_str());
  }
  // The attribute may hold several values, and the first that passes the usage check is taken, so
  // their order matters when more than one would fit.
  for (int i = 0; i < values.getCount(); ++i) {
    const BinStr candidate = values.get(i);
    if (apiCheckCertUsage(ctx, fn, signing ? 1 : 2, candidate) != 0) continue;
    // Values rejected earlier in the loop may have left an error in the context; clearing it keeps
    // a success from carrying one.
    ClearApiError(ctx);
    // certOut is set only after the certificate is stored, so a failed write ends the call with
    // 1412 and no certificate.
    if (!zd::cache::write(file, candidate)) {
      return fail(ctx, 1412, fn, "통합검증서버 인증서를 캐쉬에 저장하는데 실패하였습니다.");
    }
    certOut = candidate;
    return 0;
  }
  // Reached when the attribute held no values as well as when none passed the usage check.
  return failf(ctx, signing ? 2116 : 2115, fn,
               signing ? "통합검증서버의 서명용 인증서 획득 실패(%s?%s)" : "통합검증서버 키분배용 인증서 획득 실패(%s?%s)",
               svrCertUrl, attribute);
}

int zizMakeRequest(TAVO_CTX* ctx, const char* fn, const BinStr& personInfo, const char* svrCertUrl,
                   const BinStr& cert, const BinStr& myCert, BinStr& nonceOut, BinStr& requestOut) {
  // The type follows fn alone, not whether personInfo is empty: any name other than kVidFn
  // produces A1, and personInfo is then not used.
  const bool b1 = std::strcmp(fn, kVidFn) == 0;
  DateTime dt;
  dt.setNowLocal();
  const BinStr date = dt.format("%Y%m%d%H%M%S");
  QKRandom random;
  BinStr nonce;
  if (random.GenerateRandom(13, 20, nonce) != 0) {
    return failLib(ctx, 1815, fn, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
  }
  BinStr nonceText, certText, myCertText, cipherText;
  int rc = base64(ctx, fn, nonce, nonceText);
  if (rc == 0) rc = base64(ctx, fn, cert, certText);
  if (rc == 0) rc = base64(ctx, fn, myCert, myCertText);
  if (rc != 0) return rc;
  if (b1) {
    BinStr kmCert;
    // The cached certificate is acceptable here, so a B1 request reaches the directory only when
    // the cache has no current one.
    rc = zizGetServerCert(ctx, fn, svrCertUrl, 3, false, kmCert);
    if (rc != 0) return rc;
    // The number goes only to a key-management certificate that leads to
    // one of the caller's trusted roots.
    BinStr why;
    if (ValidatePathToTrustedRoot(ctx, nullptr, kmCert, 2, why) != 0) {
      return failLib(ctx, 1245, kVidFn, "잘못된 통합검증서버 인증서입니다.", why.c_str());
    }
    PPublicKey key;
    BinStr cipher;
    rc = key.encryptWithCert(kmCert, personInfo, cipher, 0);
    // This one code is reported as a bad server certificate, 1245, like a failed path check; other
    // encryption failures become 1806.
    if (rc == 4107) return fail(ctx, 1245, kVidFn, "잘못된 통합검증서버 인증서입니다.");
    if (rc != 0) return failLib(ctx, 1806, fn, "데이터를 암호화하는데 실패하였습니다.", key.getErrorMessage().c_str());
    rc = base64(ctx, fn, cipher, cipherText);
    if (rc != 0) return rc;
  }
  const char* body = b1 ? kB1Body : kA1Body;
  // The templates are counted with their "%s" marks, so the total is above the real length by 2
  // bytes for each mark: 8 for A1 and 10 for B1. An A1 message can therefore be at most 8184 bytes
  // long, not 8192. For A1 cipherText is empty and adds nothing.
  const int total = static_cast<int>(std::strlen(kRequestHead) + std::strlen(body)) + date.getLength() +
                    nonceText.getLength() + myCertText.getLength() + certText.getLength() + cipherText.getLength();
  if (total > kRequestMax) return fail(ctx, 1004, fn, "pszReqMsg에 할당된 메모리의 사이즈가 부족합니다.");
  // The order must follow the marks in the templates: RequestCert in the head takes the caller's
  // own certificate, while Destination in the body takes the one being asked about. Swapping them
  // would still give a well-filled message, but for the wrong certificate.
  const BinStr* head[] = {&date, &nonceText, &myCertText};
  const BinStr* rest[] = {&certText, &cipherText};
  requestOut = fill(kRequestHead, head, 3);
  requestOut += fill(body, rest, b1 ? 2 : 1);
  // The Base64 text is handed back, not the random bytes, because the answer's nonce is compared
  // as text.
  nonceOut = nonceText;
  return 0;
}

int zizSendRecv(TAVO_CTX* ctx, const char* fn, const char* host, int port, const BinStr& request,
                BinStr& responseOut) {
  // The validation server reads and writes bare line feeds.
  const HttpRequest http = {"/ZIZReq",
                            "\n",
                            {{"Content-Type", "application/ZIZ-query"},
                             {"User-Agent", "ZIRIvudaz/1.0"},
                             {"Host", host},
                             {"Port", zd::format("%d", port)},
                             {"Content-Length", zd::format("%d", request.getLength())},
                             {"Connection", "Close"},
                             {"Pragma", "no-cache"}},
                            request};
  // The timeout comes from the context, where zizReadSettings may have put it, so the settings
  // have to be read before the exchange for TIME_OUT to count.
  return HttpExchange(ctx, fn, host, port, ctx->nZizTimeOut, http, kZizFailures, responseOut);
}

int zizProcessResponse(TAVO_CTX* ctx, const char* fn, const BinStr& nonce, const char* svrCertUrl,
                       const BinStr& response) {
  // The signed element; everything the answer says is read from it alone,
  // and only once it is known to come unchanged from the server.
  BinStr signedPart;
  // Mode 1 keeps the tags, because the digest and the signature are both computed over the whole
  // element, byte for byte. Trimming or re-encoding it would make both checks fail.
  if (xmlGetElement(response, "ZIZ", 1, signedPart) != 0) return malformed(ctx, fn, "ZIZ를 가지고 오는데 실패");
  // Finds the same first start tag that xmlGetElement used, so it cannot be -1 here and from and
  // to enclose exactly signedPart.
  const int from = find(response, "<ZIZ>", 0);
  const int to = from + signedPart.getLength();
  QKHash hash;
  BinStr digest;
  if (hash.DigestData(kSha1, signedPart, digest) != 0) {
    return failLib(ctx, 1811, fn, "메시지 다이제스트를 생성하는데 실패하였습니다.", hash.getErrorMsg().c_str());
  }
  BinStr text, digestValue, signature, serverCert;
  if (outsideElement(response, from, to, "DigestValue", text) != 0) {
    return malformed(ctx, fn, "해쉬값(DigestValue)을 가지고 오는데 실패");
  }
  int rc = unbase64(ctx, fn, text, digestValue);
  if (rc != 0) return rc;
  // The digest value stands outside the signed element, so a match shows only that the two agree.
  // The signature check further down is what ties the element to the server's key.
  if (digestValue != digest) return malformed(ctx, fn, "응답 메시지가 변조되었음");
  if (outsideElement(response, from, to, "SignatureValue", text) != 0) {
    return malformed(ctx, fn, "서명값(SignatureValue)을 가지고 오는데 실패");
  }
  rc = unbase64(ctx, fn, text, signature);
  if (rc != 0) return rc;
  if (outsideElement(response, from, to, "X509Certificate", text) != 0) {
    return malformed(ctx, fn, "통합검증서버의 인증서(X509Certificate)를 가지고 오는데 실패");
  }
  rc = unbase64(ctx, fn, text, serverCert);
  if (rc != 0) return rc;

  // The signer must be the server's signing certificate as the directory
  // publishes it; a key change heals through one fresh fetch.
  BinStr published;
  rc = zizGetServerCert(ctx, fn, svrCertUrl, 2, false, published);
  if (rc != 0) return rc;
  // If the server changed its key while the cached certificate is still within its notAfter, the
  // first lookup returns the old one and differs. The second goes to the directory and overwrites
  // the cache file, so the next answer matches at the first try. A certificate that still differs
  // is refused with 2117.
  if (published != serverCert) {
    rc = zizGetServerCert(ctx, fn, svrCertUrl, 2, true, published);
    if (rc != 0) return rc;
    if (published != serverCert) return fail(ctx, 2117, fn, "통합검증 서버의 서명용 인증서를 선뢰할 수 없습니다.");
  }
  BinStr why;
  // Matching the directory is not enough by itself; the certificate must also lead to a trusted
  // root before its key is used.
  if (ValidatePathToTrustedRoot(ctx, nullptr, published, 1, why) != 0) {
    return failLib(ctx, 2117, fn, "통합검증 서버의 서명용 인증서를 선뢰할 수 없습니다.", why.c_str());
  }
  PPublicKey key;
  // serverCert equals published by now, so the key used is the one the directory gave, although
  // the certificate came with the answer.
  if (key.verifySignatureWithCert(serverCert, signedPart, signature, 0) != 0) {
    return malformed(ctx, fn, "응답 메시지의 서명값 검증 실패");
  }

  BinStr type;
  if (xmlGetMessageType(signedPart, type) != 0) return malformed(ctx, fn, "메시지 타입(MessageType)을 가지고 오는데 실패");
  const bool b1 = std::strcmp(fn, kVidFn) == 0;
  // The expected type is worked out from fn again, so this call needs the same name that
  // zizMakeRequest was given.
  if (!b1 && std::strcmp(fn, kCertFn) == 0 && type != "A1") return malformed(ctx, fn, "인증서 검증 결과 메시지가 아님");
  if (b1 && type != "B1") return malformed(ctx, fn, "본인확인 결과 메시지가 아님");
  BinStr answeredNonce;
  if (xmlGetElement(signedPart, "Nonce", 0, answeredNonce) != 0) return malformed(ctx, fn, "난수(Nonce)를 가지고 오는데 실패");
  // A correctly signed answer to another request is turned away here, since its nonce differs. The
  // server has to return the nonce text character for character.
  if (answeredNonce != nonce) return malformed(ctx, fn, "요청 메시지에 대한 응답 메시지가 아님");
  BinStr codeText, desc;
  if (xmlGetElement(signedPart, "RespCode", 0, codeText) != 0) {
    return malformed(ctx, fn, "응답 코드(RespCode)를 가지고 오는데 실패");
  }
  const int respCode = std::atoi(codeText.c_str());
  if (respCode == 0) return 0;
  // The description is required only for a nonzero code; a zero code has already returned without
  // it.
  if (xmlGetElement(signedPart, "RespDesc", 0, desc) != 0) {
    return malformed(ctx, fn, "응답 부가설명(RespDesc)을 가지고 오는데 실패");
  }
  // Starts from the fallback, so an unlisted code ends as 2111, while 20004, for example, ends as
  // 1700. The server's own code and description are recorded beside the result.
  const RespCodeRow* row = &kUnknownRespCode;
  for (const RespCodeRow& r : kRespCodes) {
    if (r.respCode == respCode) row = &r;
  }
  SetApiError(ctx, row->result, kValidationServer, fn, ksc(row->text).c_str(), nullptr, respCode, desc.c_str());
  return row->result;
}

int zizAsk(TAVO_CTX* ctx, const char* fn, const char* confPath, const BinStr& personInfo, const BinStr& cert,
           const BinStr& myCert) {
  ZizSettings settings;
  BinStr nonce, request, response;
  int rc = zizReadSettings(ctx, fn, confPath, settings);
  if (rc == 0) rc = zizMakeRequest(ctx, fn, personInfo, settings.svrCertUrl.c_str(), cert, myCert, nonce, request);
  if (rc == 0) rc = zizSendRecv(ctx, fn, settings.host.c_str(), settings.port, request, response);
  if (rc == 0) rc = zizProcessResponse(ctx, fn, nonce, settings.svrCertUrl.c_str(), response);
  // The code recorded in the context is preferred to the step's return value, which serves only
  // when nothing was recorded. Either way a failed step never comes back as 0.
  if (rc != 0) return ctx->nErrCode ? ctx->nErrCode : rc;
  return 0;
}
