// The WAP message exports: a SignedContent signed with the caller's
// certificate and key and its verification, and an EnvelopedData for one
// RSA recipient and its opening.  The enveloping exports leave the content
// key and IV in the context as the session key.
#include <cstring>
#include <ctime>

#include "api/ApiContext.h"
#include "platform/platform.h"
#include "src/ASN1/ASN1Time.h"
#include "src/QKCrypto/QKCrypto.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/wap/WSignedContent.h"
#include "src/QKProcess/wap/WWapEnvelopedData.h"

using namespace zd::api;

namespace {

// The OID of rsaEncryption, 1.2.840.113549.1.1.1, with its arcs separated by spaces. It is
// compared as text with what PCertUtil2 returns, so the separator matters.
constexpr char kRsaOid[] = "1 2 840 113549 1 1 1";
constexpr int kCbc = QKCrypto::mode_CBC();
const char* const kProcessName = "TAVO_WCMS_ProcessSignedContent";
const char* const kBadSignedContent = "잘못된 서명 메시지(SignedContent)입니다.";
const char* const kNoTbs = "원본 메시지를 획득하는데 실패하였습니다.";

// The signer-info types a received SignedContent may name; only the X.509
// certificate is taken.
const char* signerInfoTypeText(int type) {
  switch (type) {
    case WSignedContentProcess::kImplicit: return "서명자 정보 타입 implicit을 지원하지 않습니다.";
    case WSignedContentProcess::kShaKeyHash: return "서명자 정보 타입 sha_key_hash를 지원하지 않습니다.";
    case WSignedContentProcess::kWtlsCertificate: return "서명자 정보 타입 wtls_certificate을 지원하지 않습니다.";
    case WSignedContentProcess::kX968Certificate: return "서명자 정보 타입 x968_certificate을 지원하지 않습니다.";
    // Takes certificate_url and also a type number that has no case above.
    default: return "서명자 정보 타입 certificate_url을 지원하지 않습니다.";
  }
}

// Both processing exports: the verified content, the signer's
// certificate and the signing time (time value and local text; 0 and an
// empty text for a nonce).
int processSignedContent(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData, TAVO_BINSTR* pSignerCert,
                         char* pszSignTime, time_t* pSignTime) {
  // Both exports record their failures under this one name, so a text from ProcessSignedContent2
  // names TAVO_WCMS_ProcessSignedContent.
  const char* fn = kProcessName;
  if (isEmpty(pSignedData)) return badArg(ctx, fn, "서명 메시지(pSignedData)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");
  WSignedContentProcess process;
  if (process.parseSignedContent(fromBin(pSignedData)) != 0) {
    return failLib(ctx, 1519, fn, kBadSignedContent, process.getErrorMessage().c_str());
  }
  // This comes before getSignerInfo is used, because only with this type is the signer info a
  // certificate that can verify the signature.
  if (process.getSignerInfoType() != WSignedContentProcess::kX509Certificate) {
    return fail(ctx, 1523, fn, signerInfoTypeText(process.getSignerInfoType()));
  }
  // The signature is checked with the certificate the message itself carries. No path is built for
  // it here: it goes out in pSignerCert, and whether to rely on it is the caller's decision.
  const BinStr& cert = process.getSignerInfo();
  BinStr tbs;
  if (process.getTBSContent(tbs) != 0) return failLib(ctx, 1519, fn, kNoTbs, process.getErrorMessage().c_str());
  // Messages of older writers signed the attributes without their SETs.
  if (process.verifySignatureWithCert(cert, tbs, process.getSignature()) != 0) {
    // The second attempt overwrites tbs with the older layout and checks the same signature and
    // certificate again. Only when both layouts fail is 1810 returned.
    if (process.getTBSContent_Ver05(tbs) != 0) return failLib(ctx, 1519, fn, kNoTbs, process.getErrorMessage().c_str());
    if (process.verifySignatureWithCert(cert, tbs, process.getSignature()) != 0) {
      return failLib(ctx, 1810, fn, "서명값을 검증하는데 실패하였습니다.", process.getErrorMessage().c_str());
    }
  }
  // Stays 0 when the attribute is not a time, and that 0 is what leaves the text below empty.
  time_t t = 0;
  if (process.getAttributeType() == WSignedContentProcess::kTimeAttribute) {
    const BinStr digits(process.getAttribute());
    const int rc = ConvertStrToTime(ctx, fn, digits.c_str(), &t, true, false);
    if (rc != 0) return rc;
  }
  // The time outputs are optional and each export passes null for the one it lacks. They are
  // written before the certificate and content, so they may be set even when the call fails
  // afterwards.
  if (pSignTime) *pSignTime = t;
  if (pszSignTime) {
    pszSignTime[0] = '\0';
    if (t != 0) {
      struct tm lt = {};
      localtime_r(&t, &lt);
      // The 15 is fourteen digits and the terminating null, as in 20240131093000, so the caller's
      // buffer needs at least that much room.
      std::strftime(pszSignTime, 15, "%Y%m%d%H%M%S", &lt);
    }
  }
  // The content is handed out only after the certificate was, and the first failure is the code
  // returned.
  int rc = setOut(ctx, fn, "signerCert", cert, pSignerCert);
  if (rc == 0) rc = setOutOrEmpty(ctx, fn, "data", process.getContent(), pData);
  return rc;
}

// The API cipher numbers of the enveloping exports: 0 and the stored
// failure for the others.
int ceAlgorithmOf(TAVO_CTX* ctx, const char* fn, int nSymAlg, int* ce) {
  // Only 32, 48 and 64 set ce; on failure it is left alone, so callers must test the return before
  // using it. 16 is refused like unknown numbers, but with a text that names DES.
  switch (nSymAlg) {
    case 32: *ce = WWapEnvelopedData::kTripleDes; return 0;
    case 48: *ce = WWapEnvelopedData::kSeed; return 0;
    case 64: *ce = WWapEnvelopedData::kNeat; return 0;
    case 16: return fail(ctx, 1800, fn, "DES 알고리즘을 지원하지 않습니다.");
    default: return fail(ctx, 1800, fn, "지원되지 않는 대칭키 알고리즘입니다.");
  }
}

}  // namespace

ZD_EXPORT int TAVO_WCMS_MakeSignedContent(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                          TAVO_BINSTR* pTBSData, const char* pszSignTime,
                                          TAVO_BINSTR* pSignedContent) {
  const char* fn = "TAVO_WCMS_MakeSignedContent";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "서명자의 인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "서명자의 개인키(pPriKey)를 지정해 주세요.");
  if (isEmpty(pTBSData)) return badArg(ctx, fn, "서명할 데이터(pTBSData)를 지정해 주세요.");
  if (!pSignedContent) return nullPointer(ctx, fn, "pSignedContent");
  const BinStr cert = fromBin(pCert);
  // The certificate must be fit for signing and match the private key before a message is built,
  // since one signed with another key would not verify against the certificate placed in it.
  int rc = apiCheckCertUsage(ctx, fn, 1, cert);
  if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
  if (rc != 0) return rc;
  WSignedContent sc;
  rc = sc.setPrivateKey(fromBin(pPriKey));
  // The two specific codes are tested before the general one below, which would otherwise report
  // them as a bad key.
  if (rc == WSignedContent::kKeyUndecodable) {
    return failLib(ctx, 1305, fn, "복호화된 개인키가 아닙니다.", sc.getErrorMessage().c_str());
  }
  if (rc == WSignedContent::kUnknownSignatureAlgorithm) {
    return failLib(ctx, 1816, fn, "SignedContent에서 지원하지 않는 서명 알고리즘입니다.", sc.getErrorMessage().c_str());
  }
  if (rc != 0) return failLib(ctx, 1300, fn, "잘못된 개인키 입니다.", sc.getErrorMessage().c_str());
  sc.setSignerCertificate(cert);
  sc.setContentType(WSignedContent::kData);
  sc.setContent(fromBin(pTBSData));
  // Without a time from the caller, t stays 0 and goes to setAttributeGmtUtcTime as it is; the
  // range test below applies only to a time that was given.
  time_t t = 0;
  if (pszSignTime && *pszSignTime) {
    rc = ConvertStrToTime(ctx, fn, pszSignTime, &t, false, true);
    if (rc != 0) return rc;
    // The message holds its signing time as UTCTime: a time the caller
    // gives outside 1950-2049 is the caller's time text, not a failure to
    // build.
    if (!ASN1UTCTime::fitsUTCTime(t)) {
      return fail(ctx, 1242, fn, "SignedContent의 서명 시간은 1950년부터 2049년까지만 지원합니다.");
    }
  }
  static const char* const kMakeFailed = "서명 메시지(SignedContent)를 구성하는데 실패하였습니다.";
  if (sc.setAttributeGmtUtcTime(t) != 0) return failLib(ctx, 1520, fn, kMakeFailed, sc.getErrorMessage().c_str());
  BinStr message;
  if (sc.makeSignedContent(message) != 0) return failLib(ctx, 1520, fn, kMakeFailed, sc.getErrorMessage().c_str());
  return setOut(ctx, fn, "signedContent", message, pSignedContent);
}

// Gives the signing time as local text; TAVO_WCMS_ProcessSignedContent2 gives the same moment as a
// time value. The verification is shared, so a change to it affects both.
ZD_EXPORT int TAVO_WCMS_ProcessSignedContent(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                             TAVO_BINSTR* pSignerCert, char* pszSignTime) {
  TAVO_ENTER(ctx);
  return processSignedContent(ctx, pSignedData, pData, pSignerCert, pszSignTime, nullptr);
}

ZD_EXPORT int TAVO_WCMS_ProcessSignedContent2(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                              TAVO_BINSTR* pSignerCert, time_t* pSignTime) {
  TAVO_ENTER(ctx);
  return processSignedContent(ctx, pSignedData, pData, pSignerCert, nullptr, pSignTime);
}

ZD_EXPORT int TAVO_WCMS_MakeWapEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pRecCert, TAVO_BINSTR* pTBEData, int nSymAlg,
                                             TAVO_BINSTR* pWapEnvelopedData) {
  const char* fn = "TAVO_WCMS_MakeWapEnvelopedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pRecCert)) return badArg(ctx, fn, "수신자 인증서(pRecCert)를 지정해 주세요.");
  if (isEmpty(pTBEData)) return badArg(ctx, fn, "암호화할 데이터(pTBEData)를 지정해 주세요.");
  if (!pWapEnvelopedData) return nullPointer(ctx, fn, "pWapEnvelopedData");
  const BinStr cert = fromBin(pRecCert);
  // Usage 2 is key management: a certificate meant only for signing is refused before anything is
  // encrypted to it.
  int rc = apiCheckCertUsage(ctx, fn, 2, cert);
  if (rc != 0) return rc;
  WWapEnvelopedData env;
  env.setContent(fromBin(pTBEData));
  env.setRecipientCertificate(cert, WWapEnvelopedData::kKeyIdentifier);
  int ce = 0;
  // The cipher number is checked before the message is built, so an unsupported one costs no
  // encryption and leaves the context's session key as it was.
  rc = ceAlgorithmOf(ctx, fn, nSymAlg, &ce);
  if (rc != 0) return rc;
  env.setContentEncryptionAlgorithm(ce);
  PCertUtil2 certUtil;
  // The result is an OID text, and a failure shows only in getStatus, so the status is tested
  // before the comparison with kRsaOid.
  const BinStr keyAlg = certUtil.getPublicKeyAlgorithm(cert);
  if (certUtil.getStatus() != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", certUtil.getErrorMessage().c_str());
  if (keyAlg != kRsaOid) return fail(ctx, 1816, fn, "RSA 알고리즘에 대해서만 지원합니다.");
  const BinStr message = env.makeWapEnvelopedData();
  // makeWapEnvelopedData returns the message itself, so a failure shows only here and message must
  // not be used before this test.
  if (env.getStatus() != 0) {
    return failLib(ctx, 1522, fn, "암호 메시지(WapEnvelopedData)를 구성하는데 실패하였습니다.", env.getErrorMessage().c_str());
  }
  // The key and IV are those the message was just encrypted with, so they can be read only after
  // it is built. They are stored as the session key before the message goes out: if storing fails,
  // the caller gets no message.
  BinStr key, iv;
  env.getContentEncryptionKey(key, iv);
  rc = apiSetSessionKey(ctx, fn, zd::wap::contentCipher(ce)->qkAlg, kCbc, key, iv);
  if (rc != 0) return rc;
  return setOut(ctx, fn, "wapEnvData", message, pWapEnvelopedData);
}

ZD_EXPORT int TAVO_WCMS_ProcessWapEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                TAVO_BINSTR* pWapEnvelopedData, TAVO_BINSTR* pData) {
  const char* fn = "TAVO_WCMS_ProcessWapEnvelopedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키(pPriKey)를 지정해 주세요.");
  if (isEmpty(pWapEnvelopedData)) return badArg(ctx, fn, "암호 메시지(pWapEnvelopedData)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  WWapEnvelopedDataProcess process;
  // The certificate and key are set before parsing, because parsing already has to tell whether
  // this recipient can open the message.
  process.setRecipient(fromBin(pCert), fromBin(pPriKey));
  const int code = process.parseWapEnvelopedData(fromBin(pWapEnvelopedData));
  // A well-formed message meant for someone else gets 1507, apart from the 1521 of one that cannot
  // be read.
  if (code == WWapEnvelopedDataProcess::kNotRecipient) return fail(ctx, 1507, fn, "해당 인증서로는 데이터를 풀 수 없습니다.");
  if (code != 0) {
    return failLib(ctx, 1521, fn, "잘못된 암호 메시지(WapEnvelopedData)입니다.", process.getErrorMessage().c_str());
  }
  // The cipher is taken from the message, not from a parameter, so the session key left in the
  // context matches what the sender chose. Storing it comes before the content is handed out, and
  // a failure there leaves pData without the content.
  BinStr key, iv;
  process.getContentEncryptionKey(key, iv);
  const int rc = apiSetSessionKey(ctx, fn, zd::wap::contentCipher(process.getContentEncryptionAlgorithm())->qkAlg, kCbc,
                                  key, iv);
  if (rc != 0) return rc;
  return setOutOrEmpty(ctx, fn, "data", process.getContent(), pData);
}
