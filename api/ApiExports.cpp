// The TAVO_API_ family: the context's life, its settings and its error text.
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/ApiContext.h"
#include "api/CheckMemo.h"
#include "base/KscConv.h"
#include "platform/platform.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/crl/CrlMemo.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/ASN1Pkix/path/PathMemo.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKProcess/cert/PCertUtil.h"

using namespace zd::api;

namespace {

constexpr char kVersion[] = "V1.5.0.0";

constexpr bool sameText(const char* a, const char* b) { return *a == *b && (*a == 0 || sameText(a + 1, b + 1)); }
// One version: the text callers read is the project's, whose number
// pkg-config and the soname carry.
static_assert(sameText(kVersion, "V" ZD_PROJECT_VERSION ".0"), "the version text and the project's version differ");
constexpr char kModuleName[] = "zadadod_ed";

void wipeAndDelete(BinStr*& p) {
  delete p;  // a BinStr wipes its bytes when it lets them go
  p = nullptr;
}

// One group of the option word: when the new word carries a bit of the
// group, the group takes the lower of the bits it carries.
unsigned mergeGroup(unsigned options, unsigned next, unsigned low, unsigned high) {
  if ((next & (low | high)) == 0) return options;
  return (options & ~(low | high)) | ((next & low) ? low : high);
}

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_API_Init(TAVO_CTX** ppCtx, const char* pszWorkDir) {
  if (!ppCtx) return 1006;
  if (*ppCtx) return 1000;
  auto* ctx = static_cast<TAVO_CTX*>(std::calloc(1, sizeof(TAVO_CTX)));
  if (!ctx) return 1003;
  if (!pszWorkDir) {
    std::free(ctx);
    return 1002;
  }
  size_t n = std::strlen(pszWorkDir);
  if (n > 0 && (pszWorkDir[n - 1] == '/' || pszWorkDir[n - 1] == '\\')) --n;
  ctx->pszWorkDir = heapCopy(pszWorkDir, n);
  if (!ctx->pszWorkDir) {
    std::free(ctx);
    return 1003;
  }
  ctx->nOptions = TAVO_OPT_RSA_OAEP | TAVO_OPT_PADDING;
  ctx->nValidationRange = 1;
  ctx->nRevocationCheck = 1;
  ctx->bUseCache = 1;
  *ppCtx = ctx;
  return 0;
}

ZD_EXPORT int TAVO_API_Finish(TAVO_CTX** ppCtx) {
  if (!ppCtx || !*ppCtx) return 0;
  TAVO_CTX* ctx = *ppCtx;
  std::free(ctx->pszWorkDir);
  ClearApiError(ctx);
  delete ctx->pLoadedCert;
  delete ctx->pSignedData;
  delete ctx->pPathMemo;
  delete ctx->pCrlMemo;
  // The kept private keys (and the bytes of those checked against their
  // certificates) and the MAC key's state are wiped as they go.
  delete ctx->pKeyMemo;
  delete ctx->pCheckMemo;
  delete ctx->pMac;
  wipeAndDelete(ctx->pTrustedCerts);
  wipeAndDelete(ctx->pSessionKey);
  wipeAndDelete(ctx->pSessionIv);
  wipeAndDelete(ctx->pMsgImprint);
  wipeAndDelete(ctx->pPolicy);
  wipeAndDelete(ctx->pNonce);
  wipeAndDelete(ctx->pSignerInfos);
  wipeAndDelete(ctx->pCaPubs);
  wipeAndDelete(ctx->pTsaVerdict);
  std::free(ctx->pszOCSPURL);
  std::free(ctx->pszConfFilePath);
  // The PKCS#11 session and a loaded module are the caller's to end.
  std::memset(ctx, 0, sizeof *ctx);
  std::free(ctx);
  *ppCtx = nullptr;
  return 0;
}

ZD_EXPORT int TAVO_API_GetErrInfo(TAVO_CTX* ctx, int nBufLen, char* pszErrInfo) {
  if (!ctx) return 1001;
  if (!pszErrInfo) return 1006;
  if (!ctx->pszErrMsg) return 1005;
  if (nBufLen < 1) return 1004;  // no byte may be written
  const size_t len = std::strlen(ctx->pszErrMsg);
  if (len + 1 <= static_cast<size_t>(nBufLen)) {
    std::memcpy(pszErrInfo, ctx->pszErrMsg, len + 1);
    return 0;
  }
  // Cut between characters: half a two-byte code makes the whole text
  // unreadable to a converter.
  const int keep = KscCutLength(reinterpret_cast<const uint8_t*>(ctx->pszErrMsg), static_cast<int>(len), nBufLen - 1);
  std::memset(pszErrInfo, 0, static_cast<size_t>(nBufLen));
  std::memcpy(pszErrInfo, ctx->pszErrMsg, static_cast<size_t>(keep));
  return 1004;
}

ZD_EXPORT int TAVO_API_GetVersion(TAVO_CTX* ctx, int nBufLen, char* pszVersion) {
  static const char* fn = "TAVO_API_GetVersion";
  TAVO_ENTER(ctx);
  if (!pszVersion) return badArg(ctx, fn, "pszVersion의 포인터가 NULL입니다.");
  return copyOut(ctx, fn, "pszVersion", kVersion, static_cast<int>(sizeof kVersion - 1), nBufLen, pszVersion);
}

ZD_EXPORT int TAVO_API_GetInfo(TAVO_CTX* ctx, int nBufLen, char* pszAPIInfo) {
  static const char* fn = "TAVO_API_GetInfo";
  TAVO_ENTER(ctx);
  if (!pszAPIInfo) return badArg(ctx, fn, "pszAPIInfo의 포인터가 NULL입니다.");
  BinStr info = ksc("[API 명] : ");
  info += kModuleName;
  info += "\r\n";
  info += ksc("[API 버전] : ");
  info += kVersion;
  info += "\r\n";
  return copyOut(ctx, fn, "pszAPIInfo", info, nBufLen, pszAPIInfo);
}

ZD_EXPORT int TAVO_API_SetOption(TAVO_CTX* ctx, int nOption) {
  TAVO_ENTER(ctx);
  const unsigned next = static_cast<unsigned>(nOption);
  unsigned o = ctx->nOptions;
  o = mergeGroup(o, next, TAVO_OPT_RSA_PKCS1, TAVO_OPT_RSA_OAEP);
  o = mergeGroup(o, next, TAVO_OPT_NO_PADDING, TAVO_OPT_PADDING);
  // The CMS group also takes the CA-certificate bit: a choice of form
  // clears it, and the bit itself is added after the choice.
  if (next & (TAVO_OPT_CMS_BARE | TAVO_OPT_CMS_CONTENTINFO)) {
    o &= ~(TAVO_OPT_CMS_BARE | TAVO_OPT_CMS_CONTENTINFO | TAVO_OPT_WITH_CA_CERTS);
    o |= (next & TAVO_OPT_CMS_BARE) ? TAVO_OPT_CMS_BARE : TAVO_OPT_CMS_CONTENTINFO;
  }
  if (next & TAVO_OPT_WITH_CA_CERTS) o |= TAVO_OPT_WITH_CA_CERTS;
  ctx->nOptions = o;
  return 0;
}

ZD_EXPORT int TAVO_API_SetConfFile(TAVO_CTX* ctx, const char* pszConfFilePath) {
  static const char* fn = "TAVO_API_SetConfFile";
  TAVO_ENTER(ctx);
  if (!pszConfFilePath || !*pszConfFilePath) {
    return badArg(ctx, fn, "환경파일 위치(pszConfFilePath)를 지정하세요.");
  }
  char* copy = heapCopy(pszConfFilePath);
  if (!copy) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pszConfFilePath");
  std::free(ctx->pszConfFilePath);
  ctx->pszConfFilePath = copy;
  return 0;
}

ZD_EXPORT int TAVO_API_SetCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs) {
  static const char* fn = "TAVO_API_SetCaPubs";
  TAVO_ENTER(ctx);
  if (isEmpty(pCaPubs)) return badArg(ctx, fn, "인증기관 인증서 목록(pCaPubs)를 지정하세요.");
  if (!ctx->pCaPubs) {
    ctx->pCaPubs = new (std::nothrow) BinStr();
    if (!ctx->pCaPubs) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pCaPubs");
  }
  if (ctx->pCaPubs->setData(pCaPubs->pData, pCaPubs->nDataLen) != 0) {
    return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pCaPubs");
  }
  return 0;
}

ZD_EXPORT int TAVO_API_FreeCaPubs(TAVO_CTX* ctx) {
  TAVO_ENTER(ctx);
  wipeAndDelete(ctx->pCaPubs);
  return 0;
}

ZD_EXPORT int TAVO_API_Str2Time(TAVO_CTX* ctx, const char* pszTime, time_t* pTime) {
  static const char* fn = "TAVO_API_Str2Time";
  TAVO_ENTER(ctx);
  if (!pszTime || !*pszTime) return badArg(ctx, fn, "시간 정보(pszTime)를 입력하세요.");
  if (!pTime) return nullPointer(ctx, fn, "pTime");
  return ConvertStrToTime(ctx, fn, pszTime, pTime, false, true);
}

ZD_EXPORT int TAVO_API_SetHashAlgo(TAVO_CTX* ctx, int nHashAlg) {
  static const char* fn = "TAVO_API_SetHashAlgo";
  TAVO_ENTER(ctx);
  // API hash numbers to the provider's: SHA-1, MD5, HAS-160, SHA-256.
  static const int kQkHash[] = {0, 5, 3, 9, 6};
  if (nHashAlg < TAVO_HASH_SHA1 || nHashAlg > TAVO_HASH_SHA256) {
    return fail(ctx, 1803, fn, "지원되지 않는 HASH 알고리즘입니다.");
  }
  ctx->nHashAlg = kQkHash[nHashAlg];
  return 0;
}

}  // extern "C"
