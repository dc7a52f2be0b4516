// The key-sharing exports: a secret split into shares of which a chosen
// number rebuilds it (threshold sharing over GF(2^8) by QKShare), and the
// secret rebuilt from such shares.
#include <new>

#include "api/ApiContext.h"
#include "platform/platform.h"
#include "src/QKCrypto/QKShare.h"

using namespace zd::api;

namespace {

// The provider finds at most this many distinct share abscissae.
constexpr int kMaxShares = 64;

}  // namespace

ZD_EXPORT int TAVO_KEY_Share(TAVO_CTX* ctx, TAVO_BINSTR* pKey, int nShareCnt, int nRequireCnt,
                             TAVO_BINSTR* pSharedKey) {
  const char* fn = "TAVO_KEY_Share";
  TAVO_ENTER(ctx);
  if (isEmpty(pKey)) return badArg(ctx, fn, "분할할 키(pKey)를 지정하세요.");
  // Counts the provider cannot serve are refused here, before anything is
  // sized by them.
  if (nShareCnt < 1 || nShareCnt > kMaxShares) return badArg(ctx, fn, "총 분할할 키의 갯수(nShareCnt)를 지정하세요.");
  if (nRequireCnt < 1 || nRequireCnt > nShareCnt) {
    return badArg(ctx, fn, "키 복구 시 필요한 갯수(nRequireCnt)를 지정하세요.");
  }
  if (!pSharedKey) return nullPointer(ctx, fn, "pSharedKey");
  BinStr* shares = new (std::nothrow) BinStr[nShareCnt];
  if (!shares) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pOutKey");
  int rc = 0;
  QKShare share;
  if (share.Encode(fromBin(pKey), shares, nShareCnt, nRequireCnt) != 0) {
    rc = failLib(ctx, 4100, fn, "키를 분할하는데 실패하였습니다.", share.getErrorMsg().c_str());
  }
  for (int i = 0; rc == 0 && i < nShareCnt; ++i) {
    rc = setOut(ctx, fn, "pSharedKey", shares[i], &pSharedKey[i]);
    if (rc != 0) {
      // Nothing half given: the shares copied before go again.
      for (int j = 0; j < i; ++j) TAVO_BINSTR_Delete(&pSharedKey[j]);
    }
  }
  delete[] shares;
  return rc;
}

ZD_EXPORT int TAVO_KEY_Unite(TAVO_CTX* ctx, TAVO_BINSTR* pSharedKey, int nSharedCnt, TAVO_BINSTR* pKey) {
  const char* fn = "TAVO_KEY_Unite";
  TAVO_ENTER(ctx);
  if (nSharedCnt < 1 || nSharedCnt > kMaxShares) return badArg(ctx, fn, "키 갯수(nSharedCnt)를 지정하세요.");
  if (!pSharedKey) return badArg(ctx, fn, "분할된 키(pKey)를 지정하세요.");
  for (int i = 0; i < nSharedCnt; ++i) {
    if (isEmpty(&pSharedKey[i])) return badArg(ctx, fn, "분할된 키(pKey)를 지정하세요.");
  }
  if (!pKey) return nullPointer(ctx, fn, "pKey");
  BinStr* shares = new (std::nothrow) BinStr[nSharedCnt];
  if (!shares) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pInKey");
  for (int i = 0; i < nSharedCnt; ++i) shares[i] = fromBin(&pSharedKey[i]);
  QKShare share;
  BinStr secret;
  int rc = 0;
  if (share.Decode(shares, nSharedCnt, secret) != 0) {
    rc = failLib(ctx, 4101, fn, "분할된 키를 통합하는데 실패하였습니다.", share.getErrorMsg().c_str());
  } else {
    rc = setOut(ctx, fn, "pKey", secret, pKey);
  }
  delete[] shares;
  return rc;
}
