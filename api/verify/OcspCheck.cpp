// Revocation by OCSP: an RFC 2560 request for one certificate with an
// 8-byte nonce, posted over HTTP/1.0, and the answer checked (responder,
// times, nonce) and read for that certificate.
#include <string>

#include "api/net/ServiceUrl.h"
#include "api/net/HttpExchange.h"
#include "base/Format.h"
#include "api/verify/Revocation.h"
#include "src/QKCrypto/QKRandom.h"
#include "src/QKProcess/ocsp/POCSPReq.h"
#include "src/QKProcess/ocsp/POCSPResProcess.h"

using namespace zd::api;

namespace {

// Object identifier of SHA-1, written as space-separated arcs. MakeOcspRequest names it as the
// hash when it builds the certificate ID from the issuer.
constexpr char kSha1[] = "1 3 14 3 2 26";
// Identifier of the basic OCSP response type, which the request lists as acceptable.
constexpr char kBasicResponse[] = "1 3 6 1 5 5 7 48 1 1";

// The reason piece of the OCSP route's text; nothing for 7 and above 10.
const char* ocspReasonPiece(int reason) {
  // Indexed by the CRL reason code. The words carry the closing parenthesis because
  // CheckRevocationByOCSP has already opened it: reason 1 turns the text into "(폐지 사유 :
  // keyCompromise)". Slot 6 is blank since that caller reports a suspension before it asks for a
  // piece.
  static const char* const kPieces[] = {"unspecified)",         "keyCompromise)",       "cACompromise)",
                                        "affiliationChanged)",  "superseded)",          "cessationOfOperation)",
                                        "",                     "",                     "removeFromCRL)",
                                        "privilegeWithdrawn)",  "aACompromise)"};
  return reason >= 0 && reason <= 10 ? kPieces[reason] : "";
}

// Maps the response status of RFC 2560 to text. Status 0 means success and does not reach this
// function, as the caller asks only for other values. Status 4 is unused in the standard and falls
// to the default.
const char* refusalText(int status) {
  switch (status) {
    case 1: return "잘못된 요청 메시지 형식 - malformedRequest";
    case 2: return "OCSP 서버 내부 에러 - internalError";
    case 3: return "다음에 다시 요청 요망 - tryLater";
    case 5: return "요청메시지에 서명 요망 - sigRequired";
    case 6: return "인가된 사용자가 아님 - unauthorized";
    default: return "알수없음 - Unknown status";
  }
}

}  // namespace

// Builds the encoded request and hands back the two values needed to judge the answer: the nonce
// and, if certIdOut is given, the certificate ID. Both must come from the same call as the request
// that is sent, or ProcessOcspResponse cannot match the response to it.
int MakeOcspRequest(TAVO_CTX* ctx, const BinStr& cert, const BinStr& issuer, int bSignOcspRequest, const BinStr& myCert,
                    const BinStr& myPriKey, BinStr& nonceOut, BinStr& requestOut, BinStr* certIdOut) {
  static const char* kBuild = "OCSP 요청 메시지를 구성하는데 실패하였습니다.";
  POCSPReq req;
  // Only the low byte of the flag counts, and only the value 1 asks for signing: 0x101 gives a
  // signed request, 2 an unsigned one.
  const bool signedReq = (bSignOcspRequest & 0xff) == 1;
  if (signedReq) {
    int rc = req.setRequestorCert(myCert);
    if (rc == 4107) return fail(ctx, 1245, nullptr, "설정한 OCSP 요청자의 인증서가 인증서가 아닙니다.");
    if (rc != 0) return failLib(ctx, 1219, nullptr, kBuild, req.getErrorMessage().c_str());
  }
  // With an issuer at hand the target is added from both certificates and SHA-1; without one, the
  // certificate alone has to do.
  int rc = issuer.isEmpty() ? req.addTargetCertByCert(cert) : req.addTargetCertByCert(issuer, cert, kSha1);
  if (rc != 0) return failLib(ctx, 1219, nullptr, kBuild, req.getErrorMessage().c_str());
  if (certIdOut) *certIdOut = req.getCertID(0);
  QKRandom random;
  if (random.GenerateRandom(13, 8, nonceOut) != 0) {
    return failLib(ctx, 1815, nullptr, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
  }
  // The nonce and response type go in before the request is built below, because a signature
  // covers the request's extensions and nothing can be added afterwards.
  if (req.setNonce(nonceOut) != 0 || req.addAcceptableResponseType(kBasicResponse) != 0) {
    return failLib(ctx, 1219, nullptr, kBuild, req.getErrorMessage().c_str());
  }
  if (signedReq) {
    rc = req.makeSigOcspReq(myPriKey, myCert, BinStr(), requestOut, 0);
    // A key that cannot be decoded gets its own code, 1305, so the caller can tell a bad key
    // setting from other build failures, which end as 1219.
    if (rc == POCSPReq::kKeyUndecodable) return fail(ctx, 1305, nullptr, "설정한 OCSP 요청자의 개인키 정보가 개인키가 아닙니다.");
  } else {
    rc = req.makeOcspReq(requestOut, false);
  }
  if (rc != 0) return failLib(ctx, 1219, nullptr, kBuild, req.getErrorMessage().c_str());
  return 0;
}

namespace {

// Pairs an error code with a message for connecting, sending and receiving. The format arguments
// are positional: the connect text takes host, port and detail in that order, the other two take
// the detail alone.
const HttpFailures kOcspFailures = {
    "OCSP 서버",
    1216,
    "OCSP 서버(IP : %s, Port : %d)에 접속하는데 실패하였습니다. (%s)",
    1217,
    "OCSP 요청 메시지 전송을 실패하였습니다. (%s)",
    1218,
    "OCSP 응답 메시지를 받는데 실패하였습니다. (%s)",
};

}  // namespace

int SendOcspRequest(TAVO_CTX* ctx, const char* funcName, const BinStr& url, const BinStr& request, BinStr& responseOut) {
  BinStr host, path;
  int port = 0;
  int rc = ParseServiceURL(ctx, funcName, url.c_str(), kServiceHttp, host, port, path);
  if (rc != 0) return rc;
  BinStr target;
  // The request target must start with a slash. An empty path becomes "/", "ocsp" becomes "/ocsp",
  // and "/ocsp" stays as it is. Emptiness is tested first so that the first byte is not read from
  // an empty path.
  if (path.isEmpty() || path.data()[0] != '/') target = "/";
  target += path;
  const HttpRequest http = {target.c_str(),
                            "\r\n",
                            {{"Content-Type", "application/ocsp-request"},
                             {"Content-Length", zd::format("%d", request.getLength())}},
                            request};
  return HttpExchange(ctx, nullptr, host.c_str(), port, 0, http, kOcspFailures, responseOut);
}

// Returns 0 for a good certificate and for a revoked one alike; the difference is that revTimeOut
// is filled only when revoked. The caller must therefore pass it in empty. reasonOut is written at
// once and may not be null, while responderCertOut may be.
int ProcessOcspResponse(TAVO_CTX* ctx, const BinStr& response, const BinStr& nonce, BinStr& revTimeOut, int* reasonOut,
                        BinStr* responderCertOut, const BinStr& issuer, const BinStr& certId) {
  *reasonOut = -1;
  POCSPResProcess res;
  // The issuer and the check time are set before parsing because parseOcspResponse does its checks
  // with them. A zero tVerifyTime leaves the parser's own default time in place.
  if (!issuer.isEmpty()) res.setIssuerCert(issuer);
  if (ctx->tVerifyTime) res.setCheckTime(ctx->tVerifyTime);
  int rc = res.parseOcspResponse(response);
  if (rc == POCSPResProcess::kResponderCertRequired) return fail(ctx, 1241, nullptr, "OCSP 서버 인증서가 없습니다.");
  if (rc != 0) return failLib(ctx, 1220, nullptr, "잘못된 OCSP 응답 메시지 입니다.", res.getErrorMessage().c_str());
  // This test precedes the nonce check because a refusal has no response body and so no nonce; in
  // the other order it would be reported as a mismatch, 1612, instead of with its reason.
  if (res.getResponseStatus() != 0) {
    return failf(ctx, 1221, nullptr, "OCSP요청이 다음 사유로 거절 되었습니다. (사유 : %s)",
                 zd::api::ksc(refusalText(res.getResponseStatus())).c_str());
  }
  // An empty expected nonce turns the comparison off; otherwise a response without a nonce fails
  // too.
  if (!nonce.isEmpty() && res.getNonce() != nonce) {
    return fail(ctx, 1612, nullptr, "요청메시지에 대한 응답 메시지가 아닙니다.");
  }
  // Handed over before the single answer is looked up, so the caller may hold the responder's
  // certificate even when 1220 or 1222 follows.
  if (responderCertOut) *responderCertOut = res.getResponderCert();
  if (res.getSingleResponseCount() == 0) {
    return fail(ctx, 1220, nullptr, "OCSP 응답메시지에서 폐지 여부 확인 요청에 대한 정보를 확인할 수 없습니다.");
  }
  // The answer for the certificate asked about, not merely the first one.
  const int i = res.findSingleResult(certId);
  const OCSPSingleResult* single = i >= 0 ? res.getSingleResult(i) : nullptr;
  if (!single) return fail(ctx, 1220, nullptr, "OCSP 응답메시지에서 폐지 여부 확인 요청에 대한 정보를 확인할 수 없습니다.");
  // certStatus is a string with three uses: "X" for no answer about this certificate, "0" for
  // good, and otherwise the revocation time itself, which is copied out below.
  if (single->certStatus == "X") {
    return fail(ctx, 1222, nullptr, "OCSP 서버에서 해당 인증서에 대한 폐지 여부 확인 서비스를 지원하지 않습니다.");
  }
  if (single->certStatus == "0") return 0;
  revTimeOut = single->certStatus;
  *reasonOut = single->revocationReason;
  return 0;
}

// Runs build, send and evaluate in turn, each only if the one before returned 0. A revoked
// certificate ends in an error code, 1214 for suspended and 1215 otherwise. revTimeOut and
// reasonOut are optional and are written only in the revoked case, so the caller should preset
// them.
int CheckRevocationByOCSP(TAVO_CTX* ctx, const BinStr& url, const BinStr& cert, const BinStr& issuer,
                          int bSignOcspRequest, const BinStr& myCert, const BinStr& myPriKey, BinStr* responderCertOut,
                          BinStr* revTimeOut, int* reasonOut) {
  BinStr nonce, certId, request, response, revTime;
  int rc = MakeOcspRequest(ctx, cert, issuer, bSignOcspRequest, myCert, myPriKey, nonce, request, &certId);
  if (rc == 0) rc = SendOcspRequest(ctx, nullptr, url, request, response);
  int reason = -1;
  if (rc == 0) rc = ProcessOcspResponse(ctx, response, nonce, revTime, &reason, responderCertOut, issuer, certId);
  // The code recorded in the context wins over the returned one, which serves when nothing was
  // recorded.
  if (rc != 0) return ctx->nErrCode ? ctx->nErrCode : rc;
  if (revTime.isEmpty()) return 0;
  // Revoked without a reason reads as unspecified.
  if (reason < 0) reason = 0;
  if (revTimeOut) *revTimeOut = revTime;
  if (reasonOut) *reasonOut = reason;
  // Reason 6 is certificateHold, a suspension that can be lifted, so it has a code of its own. The
  // outputs are already set by this point.
  if (reason == 6) return fail(ctx, 1214, nullptr, "효력정지된 인증서입니다.");
  BinStr text = ksc("폐지된 인증서입니다. (폐지 사유 : ");
  text += ocspReasonPiece(reason);
  SetApiError(ctx, 1215, kPlain, nullptr, text.c_str(), nullptr, 0, nullptr);
  return 1215;
}
