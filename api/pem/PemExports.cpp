// The PEM exports: DER put into PEM armour by API type, and the DER taken
// out of any armour (or of bare Base64 text).
#include "api/ApiContext.h"
#include "base/Base64.h"
#include "platform/platform.h"

using namespace zd::api;

ZD_EXPORT int TAVO_PEM_Encode(TAVO_CTX* ctx, int nType, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData) {
  const char* fn = "TAVO_PEM_Encode";
  TAVO_ENTER(ctx);
  if (isEmpty(pData)) return badArg(ctx, fn, "인코딩할 데이터(pData)를 지정해 주세요.");
  if (!pEncData) return nullPointer(ctx, fn, "pEncData");
  // API type -> armour: 0 the Base64 lines alone, 1 CERTIFICATE, 2 WTLS
  // CERTIFICATE, 3 X509 CRL, 4 and 5 PKCS7.
  static constexpr int kArmour[] = {0, PEM_CERTIFICATE, PEM_WTLS_CERTIFICATE, PEM_X509_CRL, PEM_PKCS7,
                                    PEM_PKCS7_SIGNED};
  if (nType < 0 || nType > 5) return fail(ctx, 2003, fn, "");
  BinStr pem;
  if (pemEncode(kArmour[nType], fromBin(pData), pem) != 0) {
    return fail(ctx, 4105, fn, "PEM 메시지로 인코딩하는데 실패하였습니다.");
  }
  return setOut(ctx, fn, "pEncData", pem, pEncData);
}

ZD_EXPORT int TAVO_PEM_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData) {
  const char* fn = "TAVO_PEM_Decode";
  TAVO_ENTER(ctx);
  if (isEmpty(pEncData)) return badArg(ctx, fn, "디코딩할 데이터(pEncData)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  BinStr der;
  if (pemDecode(fromBin(pEncData), der) != 0) return fail(ctx, 4106, fn, "PEM 메시지를 디코딩하는데 실패하였습니다.");
  return setOut(ctx, fn, "pData", der, pData);
}
