// The validation exports: trusted roots, the verification environment,
// TAVO_CERT_Verify with its uncached retry, the check of one certificate
// against its CRL, and the standalone OCSP exports (not offered here).
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/trust/CaCertificates.h"
#include "api/verify/Revocation.h"
#include "api/verify/Validation.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/QKProcess/cert/PCertUtil.h"
#include "src/QKProcess/cert/PCertificates.h"

using namespace zd::api;

namespace {

// The context is entered first, so that the refusal is recorded there like other failures.
int notOffered(TAVO_CTX* ctx, const char* fn) {
  TAVO_ENTER(ctx);
  return fail(ctx, 1007, fn, "윈도우 클라이언트 모듈에서는 인증서 상태검증을 지원하지 않습니다.");
}

// Makes at most two runs. The second happens only after kRetryUncached and starts with the
// responder output and the context cleared, so nothing of the first run shows in its result.
int verifyWithRetry(TAVO_CTX* ctx, const BinStr& cert, int type, const char* policies, int sign, const BinStr& myCert,
                    const BinStr& myKey, BinStr* ocspCert) {
  int r = VerifyCertInternal(ctx, false, cert, type, policies, sign, myCert, myKey, ocspCert);
  if (r == kRetryUncached) {
    if (ocspCert) ocspCert->clear();
    ClearApiError(ctx);
    r = VerifyCertInternal(ctx, true, cert, type, policies, sign, myCert, myKey, ocspCert);
  }
  return r;
}

}  // namespace

extern "C" {

// The stored list is decoded, extended and encoded again as a whole, and replaced only at the end,
// so a certificate that is refused leaves the roots already stored unchanged.
ZD_EXPORT int TAVO_CERT_AddTrustedCert(TAVO_CTX* ctx, TAVO_BINSTR* pTrustedCert) {
  static const char* fn = "TAVO_CERT_AddTrustedCert";
  TAVO_ENTER(ctx);
  if (isEmpty(pTrustedCert)) return badArg(ctx, fn, "신뢰하는 최상위 인증기관 인증서(pTrustedCert)를 지정하세요.");
  PCertificates list;
  if (!ctx->pTrustedCerts) {
    // The nothrow form gives null when memory runs out, so the failure becomes code 1003 instead
    // of an exception leaving a C export.
    ctx->pTrustedCerts = new (std::nothrow) BinStr();
    if (!ctx->pTrustedCerts) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pTrustedCerts");
  } else if (list.setCerts(*ctx->pTrustedCerts) != 0) {
    return failLib(ctx, 1204, fn, "인증서 목록 처리 중 실패하였습니다.", list.getErrorMessage().c_str());
  }
  const BinStr cert = fromBin(pTrustedCert);
  PCertUtil parsed;
  int rc = parsed.parseCertificate(cert);
  if (rc == 4107) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", parsed.getErrorMessage().c_str());
  BinStr der;
  if (list.addCert(cert) != 0 || list.getCerts(der) != 0) {
    return failLib(ctx, 1204, fn, "인증서 목록 처리 중 실패하였습니다.", list.getErrorMessage().c_str());
  }
  *ctx->pTrustedCerts = der;
  return 0;
}

// Zero for nValidationRange or nRevocationCheck, and a null or empty time or URL, keep what the
// context already holds. bUseCache has no such value and is stored on each successful call.
ZD_EXPORT int TAVO_CERT_SetVerifyEnv(TAVO_CTX* ctx, int nValidationRange, int nRevocationCheck, uint8_t bUseCache,
                                     const char* pszVerifyTime, const char* pszOCSPURL) {
  static const char* fn = "TAVO_CERT_SetVerifyEnv";
  TAVO_ENTER(ctx);
  time_t t = ctx->tVerifyTime;
  if (pszVerifyTime && *pszVerifyTime) {
    int rc = ConvertStrToTime(ctx, fn, pszVerifyTime, &t, false, true);
    if (rc != 0) return rc;
  }
  char* url = nullptr;
  if (pszOCSPURL && *pszOCSPURL) {
    url = heapCopy(pszOCSPURL);
    if (!url) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pszOCSPURL");
  }
  // Nothing changes unless every argument was taken.
  if (nValidationRange != 0) ctx->nValidationRange = nValidationRange;
  if (nRevocationCheck != 0) ctx->nRevocationCheck = nRevocationCheck;
  ctx->bUseCache = bUseCache;
  ctx->tVerifyTime = t;
  if (url) {
    std::free(ctx->pszOCSPURL);
    ctx->pszOCSPURL = url;
  }
  return 0;
}

ZD_EXPORT int TAVO_CERT_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nCertType, const char* pszInitialPolicies,
                               const char* pszConfFilePath, int bSignOcspRequest, TAVO_BINSTR* pMyCert,
                               TAVO_BINSTR* pMyPriKey) {
  static const char* fn = "TAVO_CERT_Verify";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "검증할 인증서(pCert)를 지정해 주세요.");
  if (!pszConfFilePath || !*pszConfFilePath) return badArg(ctx, fn, "환경 파일 위치(pszConfFilePath)를 지정해 주세요.");
  const bool sign = (bSignOcspRequest & 0xff) == 1;
  if (sign && isEmpty(pMyCert)) return badArg(ctx, fn, "OCSP 요청자의 인증서(pMyCert)를 지정하세요.");
  if (sign && isEmpty(pMyPriKey)) return badArg(ctx, fn, "OCSP 요청자의 개인키(pMyPriKey)를 지정하세요.");
  if (!ctx->pszConfFilePath || std::strcmp(ctx->pszConfFilePath, pszConfFilePath) != 0) {
    // The new path is copied before the old one is freed, so a failed allocation leaves the
    // context with a usable path.
    char* copy = heapCopy(pszConfFilePath);
    if (!copy) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pszConfFilePath");
    std::free(ctx->pszConfFilePath);
    ctx->pszConfFilePath = copy;
  }
  // Without signing, the requester's certificate and key are ignored even when given.
  const BinStr myCert = sign ? fromBin(pMyCert) : BinStr();
  const BinStr myKey = sign ? fromBin(pMyPriKey) : BinStr();
  BinStr ocspCert;
  int r = verifyWithRetry(ctx, fromBin(pCert), nCertType, pszInitialPolicies, bSignOcspRequest, myCert, myKey,
                          &ocspCert);
  // These codes go on to the check of the responder below; other failures are returned at once
  // with the text already in the context.
  if (r != 0 && r != 1214 && r != 1215 && r != 1222) return r;
  const int remembered = r;
  // Kept aside because verifying the responder uses the same context and would replace the text.
  BinStr rememberedText(ctx->pszErrMsg ? ctx->pszErrMsg : "");
  // The responder that said so must itself be valid.
  if (!ocspCert.isEmpty()) {
    ClearApiError(ctx);
    // Type 3 keeps this from asking a second responder about the first. No policies are passed, so
    // those of the profile apply, and the null output means that no further responder certificate
    // is collected.
    int o = verifyWithRetry(ctx, ocspCert, 3, nullptr, 0, BinStr(), BinStr(), nullptr);
    // A responder that fails verification replaces the remembered status, even one of revoked,
    // with its own failure.
    if (o != 0) return ctx->nErrCode ? ctx->nErrCode : o;
  }
  if (remembered != 0) {
    SetApiError(ctx, remembered, kPlain, nullptr, rememberedText.c_str(), nullptr, 0, nullptr);
    return remembered;
  }
  ClearApiError(ctx);
  return 0;
}

// Returns 0 for a revoked or held certificate as well as for one that is not listed: the caller
// tells them apart by the time written to pszRevokedTime. The reason stays -1 when the CRL entry
// names none.
ZD_EXPORT int TAVO_CERT_CheckStatByCRL(TAVO_CTX* ctx, TAVO_BINSTR* pCert, char* pszRevokedTime, int* pnRevokedReason) {
  static const char* fn = "TAVO_CERT_CheckStatByCRL";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "상태를 확인할 인증서(pCert)를 지정해 주세요.");
  if (!pszRevokedTime) return nullPointer(ctx, fn, "pszRevokedTime");
  if (!pnRevokedReason) return nullPointer(ctx, fn, "pnRevokedReason");
  *pnRevokedReason = -1;
  const BinStr cert = fromBin(pCert);
  BinStr caPubs;
  int rc = GetCaPubsForCert(ctx, fn, 1, cert, false, caPubs, nullptr);
  if (rc != 0) return rc;
  PRFC3280_PathValidation path;
  path.setMemo(apiPathMemo(ctx));
  if (path.composeCertPath(cert, caPubs) != 0) {
    return failLib(ctx, 1224, fn, "인증서 경로 구성을 실패하였습니다.", path.getErrorMessage().c_str());
  }
  const int n = path.getCertCount();
  // The path is composed only to find the issuer and is not validated here. In a path of three the
  // issuer is index 1; a path of one certificate is its own issuer.
  const BinStr issuer = path.getCert(n > 1 ? n - 2 : n - 1).m_bsCert;
  PCertUtil parsed;
  BinStr dps;
  if (parsed.parseCertificate(cert) == 0) dps = parsed.getCRLDistributionPoints();
  // A certificate without distribution points is refused with the same code as one that does not
  // parse.
  if (dps.isEmpty() || parsed.getStatus() != 0) {
    return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", parsed.getErrorMessage().c_str());
  }
  // pszRevokedTime is read before it is written: a buffer that starts with java asks for the raw
  // form. The caller must therefore initialise it, and give it the 20 bytes FormatRevocationTime
  // fills.
  const bool raw = std::strncmp(pszRevokedTime, "java", 4) == 0;
  if (raw) std::memset(pszRevokedTime, 0, 4);
  BinStr revTime;
  rc = CheckRevocationByCRL(ctx, false, dps, issuer, cert, revTime, pnRevokedReason);
  if (rc == 0) return 0;
  if (rc == 1214 || rc == 1215) {
    FormatRevocationTime(raw, revTime, pszRevokedTime);
    ClearApiError(ctx);
    return 0;
  }
  // Records the lower step's text again under this export's name, with its code unchanged.
  BinStr inner(ctx->pszErrMsg ? ctx->pszErrMsg : "");
  SetApiError(ctx, rc, kPlain, fn, inner.c_str(), nullptr, 0, nullptr);
  return rc;
}

// The variable arguments are not read in these exports; only the context is used.
ZD_EXPORT int TAVO_CERT_CheckStatByOCSP(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_CERT_CheckStatByOCSP"); }
ZD_EXPORT int TAVO_OCSP_ProcessResMsg(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_ProcessResMsg"); }
ZD_EXPORT int TAVO_OCSP_MakeOCSPReq2(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_MakeOCSPReq"); }
ZD_EXPORT int TAVO_OCSP_MakeOCSPReq(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_MakeOCSPReq"); }
ZD_EXPORT int TAVO_OCSP_SendAndRecv(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_SendAndRecv"); }
ZD_EXPORT int TAVO_OCSP_VerifyResMsg(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_VerifyResMsg"); }
ZD_EXPORT int TAVO_OCSP_GetCertStatus(TAVO_CTX* ctx, ...) { return notOffered(ctx, "TAVO_OCSP_GetCertStatus"); }

}  // extern "C"
