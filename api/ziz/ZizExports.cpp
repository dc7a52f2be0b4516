// TAVO_CERT_VerifyByZIZ: the validation server's verdict on a certificate.
#include "api/ziz/ZizClient.h"
#include "platform/platform.h"

using namespace zd::api;

extern "C" {

ZD_EXPORT int TAVO_CERT_VerifyByZIZ(TAVO_CTX* ctx, const char* pszConfFilePath, TAVO_BINSTR* pCert,
                                    TAVO_BINSTR* pMyCert) {
  const char* fn = "TAVO_CERT_VerifyByZIZ";
  TAVO_ENTER(ctx);
  // The null test must come before the dereference; a null path and an empty one get the same
  // answer.
  if (!pszConfFilePath || !*pszConfFilePath) return badArg(ctx, fn, "환경파일 위치(pszConfFilePath)를 지정하세요.");
  // Checks run in parameter order, so with both certificates empty only pCert is reported.
  if (isEmpty(pCert)) return badArg(ctx, fn, "검증할 인증서(pCert)를 지정하세요.");
  if (isEmpty(pMyCert)) return badArg(ctx, fn, "검증 요청자의 인증서(pMyCert)를 지정하세요.");
  return zizAsk(ctx, fn, pszConfFilePath, BinStr(), fromBin(pCert), fromBin(pMyCert));
}

}  // extern "C"
