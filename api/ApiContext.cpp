/*
 * Carries the outcome of an export into the context and the caller's buffers. The failure helpers
 * convert their UTF-8 text, hand it to SetApiError, which replaces the context's heap string, and
 * return the code so that a caller can pass it straight on. Text results are copied within the
 * caller's buffer size, while binary ones become heap buffers that the caller's record owns. The
 * certificate checks ask the context's CheckMemo first and keep only what succeeded, so a failure
 * is worked out and worded again on each call. Memos and the MAC provider are created on first use
 * and may be null, which callers must allow for.
 */
#include "api/ApiContext.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/CheckMemo.h"
#include "base/DateTime.h"
#include "base/ErrorTrail.h"
#include "base/Format.h"
#include "base/KscConv.h"
#include "platform/file.h"
#include "src/ASN1Pkix/crl/CrlMemo.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/ASN1Pkix/path/PathMemo.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PCryptUtil.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKProcess/cert/PCertUtil.h"

namespace zd::api {

// Null and empty both give an empty string. If the conversion fails, the UTF-8 bytes are used as
// they stand, so the caller still has a message to store.
BinStr ksc(const char* utf8) {
  BinStr out;
  if (!utf8 || !*utf8) return out;
  // Our own literals are ASCII and Hangul, which the conversion covers whole.
  if (Utf8ToKsc(BinStr(utf8), out) != 0) out = utf8;
  return out;
}

}  // namespace zd::api

void ClearApiError(TAVO_CTX* ctx) {
  ctx->nErrCode = 0;
  // The pointer must be nulled along with the free: the next clear or SetApiError frees it again,
  // and TAVO_API_GetErrInfo takes null to mean that there is no text.
  std::free(ctx->pszErrMsg);
  ctx->pszErrMsg = nullptr;
}

namespace {

const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

void SetApiError(TAVO_CTX* ctx, int code, int kind, const char* funcName, const char* message, const char* libFunc,
                 int libCode, const char* libMessage) {
  ctx->nErrCode = code;
  // Without a message only the code changes and a text already stored stays; exports that begin
  // with TAVO_ENTER have cleared it by then.
  if (!message) return;
  const char* lib = orEmpty(libMessage);
  // A null or empty name drops the "[name] " prefix: "F" with "x" gives "[F] x", no name gives
  // just "x".
  const bool named = funcName && *funcName;
  BinStr text;
  switch (kind) {
    case zd::api::kPlain:
      text = named ? zd::format("[%s] %s", funcName, message) : zd::format("%s", message);
      break;
    case zd::api::kClassLib:
      text = named ? zd::format("[%s] %s <radavude> %s", funcName, message, lib)
                   : zd::format("%s <radavude> %s", message, lib);
      break;
    case zd::api::kLdapLib:
      text = named ? zd::format("[%s] %s <ldaplib> errcode=0x%x,msg=%s", funcName, message, libCode, lib)
                   : zd::format("%s <ldaplib> errcode=0x%x,msg=%s", message, libCode, lib);
      break;
    case zd::api::kModule:
      text = named ? zd::format("[%s] %s <dynamiclib> fnc=%s,errcode=0x%x,msg=%s", funcName, message,
                                orEmpty(libFunc), libCode, lib)
                   : zd::format("%s <dynamiclib> fnc=%s,errcode=0x%x,msg=%s", message, orEmpty(libFunc), libCode, lib);
      break;
    case zd::api::kValidationServer:
      text = named ? zd::format("[%s] %s <ziz> respcode=%d,respdesc=%s", funcName, message, libCode, lib)
                   : zd::format("%s <ziz> respcode=%d,respdesc=%s", message, libCode, lib);
      break;
    default:
      break;  // an unknown kind stores an empty text
  }
  // The new text is complete before the old one is freed, so message and libMessage may point into
  // the string being replaced. When the copy cannot be allocated, the code stands with a null
  // text.
  std::free(ctx->pszErrMsg);
  ctx->pszErrMsg = zd::api::heapCopy(text.c_str(), static_cast<size_t>(text.getLength()));
}

namespace zd::api {

int fail(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Message) {
  SetApiError(ctx, code, kPlain, funcName, ksc(utf8Message).c_str(), nullptr, 0, nullptr);
  return code;
}

int failf(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Format, ...) {
  // Only the format is converted; string arguments go in byte for byte and must already suit a
  // CP949 text. Converting first cannot disturb the directives, since no CP949 trail byte equals
  // '%'.
  BinStr fmt = ksc(utf8Format);
  va_list ap;
  va_start(ap, utf8Format);
  BinStr message = zd::formatV(fmt.c_str(), ap);
  va_end(ap);
  SetApiError(ctx, code, kPlain, funcName, message.c_str(), nullptr, 0, nullptr);
  return code;
}

int failLib(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Message, const char* trail) {
  SetApiError(ctx, code, kClassLib, funcName, ksc(utf8Message).c_str(), nullptr, 0, trail);
  return code;
}

int nullPointer(TAVO_CTX* ctx, const char* funcName, const char* paramName) {
  return failf(ctx, 1006, funcName, "%s의 포인터가 NULL입니다.", paramName);
}

int copyOut(TAVO_CTX* ctx, const char* funcName, const char* paramName, const char* text, int len, int n,
            char* buf) {
  if (len < 0) len = 0;
  // Signed comparison: a buffer size below 1 never fits.
  if (static_cast<int64_t>(len) + 1 > static_cast<int64_t>(n) || !buf) {
    // The size reported counts the closing zero: an 8-byte text with n = 8 is refused, and the
    // message asks for 9.
    return failf(ctx, 1004, funcName, "%s에 할당된 메모리가 부족합니다. (필요한 메모리 크기 : %d)", paramName,
                 len + 1);
  }
  std::memset(buf, 0, static_cast<size_t>(len) + 1);
  if (len > 0) std::memcpy(buf, text, static_cast<size_t>(len));
  return 0;
}

void copyCut(char* out, int size, const char* text, int len) {
  if (!out || size < 1) return;
  // A negative length counts as empty, and one byte is held back for the zero: size 5 with len 9
  // copies 4 bytes and puts the zero at out[4]. Bytes after the zero are left alone.
  const int n = len < 0 ? 0 : len < size ? len : size - 1;
  if (n > 0) std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = '\0';
}

char* heapCopy(const char* s, size_t n) {
  // The memory comes from malloc because the context's strings are released with std::free; new[]
  // would not match.
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (!p) return nullptr;
  std::memcpy(p, s, n);
  p[n] = 0;
  return p;
}

char* heapCopy(const char* s) { return heapCopy(s, std::strlen(s)); }

int setOut(TAVO_CTX* ctx, const char* funcName, const char* outName, const BinStr& value, TAVO_BINSTR* out) {
  // TAVO_BINSTR_SetData refuses empty data with 1006 and then leaves out as it was, so results
  // that may be empty go through setOutOrEmpty. After 1003 the old content of out is already gone.
  int rc = TAVO_BINSTR_SetData(value.data(), value.getLength(), out);
  if (rc != 0) {
    BinStr msg = zd::format("TAVO_BINSTR_SetData : %s", outName);
    SetApiError(ctx, rc, kPlain, funcName, msg.c_str(), nullptr, 0, nullptr);
  }
  return rc;
}

int setOut(TAVO_CTX* ctx, const char* funcName, const char* outName, BinStr&& value, TAVO_BINSTR* out) {
  int n = 0;
  // A null from handOver means the buffer could not be given away, and the copying overload takes
  // over. That path also turns a null out into a stored 1006.
  unsigned char* p = out ? value.handOver(n) : nullptr;
  if (!p) return setOut(ctx, funcName, outName, static_cast<const BinStr&>(value), out);
  // The record's old buffer is wiped and freed before the new pointer goes in. The adopted buffer
  // will later meet std::free in the same function, so handOver has to yield malloc'd memory.
  TAVO_BINSTR_Delete(out);
  out->pData = p;
  out->nDataLen = n;
  return 0;
}

int setOutOrEmpty(TAVO_CTX* ctx, const char* funcName, const char* outName, const BinStr& value, TAVO_BINSTR* out) {
  if (value.isEmpty()) {
    // Clearing the record keeps a result of an earlier call from being taken for this one.
    TAVO_BINSTR_Delete(out);
    return 0;
  }
  return setOut(ctx, funcName, outName, value, out);
}

#ifdef ZD_TEST_HOOKS
namespace {
// Relaxed order is enough, as no other data is published along with this value.
std::atomic<time_t> g_fixedNow{0};
}

void setNowForTests(time_t t) { g_fixedNow.store(t, std::memory_order_relaxed); }
#endif

time_t now() {
#ifdef ZD_TEST_HOOKS
  time_t fixed = g_fixedNow.load(std::memory_order_relaxed);
  if (fixed) return fixed;
#endif
  DateTime dt;
  dt.setNowUTC();
  return dt.toTime();
}

BinStr fromBin(const TAVO_BINSTR* p) {
  if (isEmpty(p)) return BinStr();
  return BinStr(p->pData, p->nDataLen);
}

BinStr viewBin(const TAVO_BINSTR* p) {
  if (isEmpty(p)) return BinStr();
  return BinStr::viewOfForeign(p->pData, p->nDataLen);
}

int magnitudeBits(const BinStr& octets) {
  const unsigned char* p = octets.data();
  int n = octets.getLength();
  while (n > 0 && *p == 0) ++p, --n;
  if (n == 0) return 0;
  // Whole octets below the top one count 8 bits each, then the top one adds its own length: 00 01
  // 00 drops the leading zero, gives 8 for the last octet and 1 for the 01, so 9.
  int bits = 8 * (n - 1);
  for (unsigned v = *p; v != 0; v >>= 1) ++bits;
  return bits;
}

}  // namespace zd::api

namespace {

bool allDigits(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

}  // namespace

int ConvertStrToTime(TAVO_CTX* ctx, const char* funcName, const char* text, time_t* out, bool shortYear,
                     bool local) {
  using zd::api::fail;
  if (!text || !out) return fail(ctx, 1242, funcName, "시간 정보(pszTime)를 입력하세요.");
  // The cap keeps a very long text from being scanned to its end; 64 is already a length that both
  // branches below refuse.
  const size_t len = strnlen(text, 64);
  char joined[32] = {0};
  bool utc = !local;
  // One '-' or ':' is enough to choose the separated form. Only its length is checked here, and
  // the fields are left to DateTime::parse. At most 19 bytes go into the zeroed array, so the text
  // stays terminated.
  if (std::strpbrk(text, "-:") != nullptr) {
    if (len > 19) {
      return fail(ctx, 1242, funcName, "시간은 YYYY-MM-DD hh:mm:ss 형식으로 설정해야 한다.");
    }
    std::memcpy(joined, text, len);
  } else {
    const size_t yearLen = shortYear ? 2 : 4;
    const bool lengthOk = shortYear ? len == 12 : (len == 14 || len == 15);
    const bool zoneOk = len != 15 || text[14] == 'Z' || text[14] == 'z';
    // Every field must be digits: a letter would otherwise be read as a zero.
    if (!lengthOk || !zoneOk || !allDigits(text, yearLen + 10)) {
      return fail(ctx, 1242, funcName,
                  shortYear ? "시간이 YYMMDDhhmmss 형식이 아닙니다."
                            : "시간은 YYYYMMDDhhmmss(z(Z)) 형식으로 설정해야 한다.");
    }
    // A trailing Z overrides the caller's request for local time.
    if (len == 15) utc = true;
    char year[5] = {0};
    if (shortYear) {
      // Two-digit years split at 50, as in X.509's UTCTime: 49 becomes 2049 and 50 becomes 1950.
      int yy = (text[0] - '0') * 10 + (text[1] - '0');
      std::snprintf(year, sizeof year, "%s%.2s", yy < 50 ? "20" : "19", text);
    } else {
      std::memcpy(year, text, 4);
    }
    const char* f = text + yearLen;
    // Each "%.2s" takes two digits from its offset, bringing the compact form into the separated
    // one: 20240131235959 becomes "2024-01-31 23:59:59".
    std::snprintf(joined, sizeof joined, "%s-%.2s-%.2s %.2s:%.2s:%.2s", year, f, f + 2, f + 4, f + 6, f + 8);
  }
  DateTime dt;
  time_t t = dt.parse(joined);
  // Any result below 50, negative ones included, is refused as out of range.
  if (t < 50) {
    return fail(ctx, 1242, funcName,
                "1970년 이전 시간이나 2038년 1월 19일 03:14:07이후 시간은 지원하지 않습니다.");
  }
  // Nothing was written to *out before this point, so a refused text leaves the caller's value as
  // it was.
  if (utc) {
    dt.setTime(t, false);
  } else {
    dt.setTimeShifted(t, false);
  }
  *out = dt.toTime();
  return 0;
}

int apiSetSessionKey(TAVO_CTX* ctx, const char* funcName, int alg, int mode, const BinStr& key, const BinStr& iv) {
  // Both holders are secured before any setting changes, so running out of memory leaves the
  // previous algorithm, mode, key and IV together. A holder made before the failure stays with the
  // context for the next call.
  if (!ctx->pSessionKey) {
    ctx->pSessionKey = new (std::nothrow) BinStr();
    if (!ctx->pSessionKey) {
      return zd::api::failf(ctx, 1003, funcName, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pSessionKey");
    }
  }
  if (!ctx->pSessionIv) {
    ctx->pSessionIv = new (std::nothrow) BinStr();
    if (!ctx->pSessionIv) {
      return zd::api::failf(ctx, 1003, funcName, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pSessionIv");
    }
  }
  ctx->nSessionAlg = alg;
  ctx->nSessionMode = mode;
  *ctx->pSessionKey = key;
  *ctx->pSessionIv = iv;
  return 0;
}

int apiGetSignHashAlg(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, int* pHashAlg) {
  // A hash set on the context wins before the certificate is looked at, so cert is not even parsed
  // on this path.
  if (ctx->nHashAlg != 0) {
    *pHashAlg = ctx->nHashAlg;
    return 0;
  }
  CheckMemo* memo = apiCheckMemo(ctx);
  if (const int* kept = memo ? memo->find(CheckMemo::kSignHash, 0, cert, BinStr()) : nullptr) {
    *pHashAlg = *kept;
    return 0;
  }
  RCertificate record;
  if (record.fromASN1Object(cert) != 0) {
    return zd::api::failLib(ctx, 1200, funcName, "잘못된 인증서 입니다.", record.getErrorMessage().c_str());
  }
  RAlgorithmIdentifier& signAlg = record.getSignatureAlgorithm();
  // The getter returns a reference and can report failure only through the status, which must be
  // read before signAlg is used.
  if (record.getStatus() != 0) {
    return zd::api::failLib(ctx, 1200, funcName, "잘못된 인증서 입니다.", record.getErrorMessage().c_str());
  }
  PAlgorithmUtil algs;
  int hash = 0;
  if (algs.getHashAlgFromSignAlg(signAlg, hash) != 0) {
    return zd::api::failLib(ctx, 1803, funcName, "지원되지 않는 HASH 알고리즘입니다.", algs.getErrorMessage().c_str());
  }
  *pHashAlg = hash;
  if (memo) memo->keep(CheckMemo::kSignHash, 0, cert, BinStr(), hash);
  return 0;
}

namespace {

int checkCertUsage(TAVO_CTX* ctx, const char* funcName, int usage, const BinStr& cert) {
  PCertUtil inspector;
  if (inspector.parseCertificate(cert) != 0) return zd::api::fail(ctx, 1245, funcName, "인증서가 아닙니다.");
  unsigned int unused = 0;
  BinStr bits = inspector.get_KeyUsage_value(&unused);
  // Status 4096 passes for either usage. It has to be tested ahead of the general test below,
  // which would report it as 1200.
  if (inspector.getStatus() == 4096) return 0;
  if (inspector.getStatus() != 0) {
    return zd::api::failLib(ctx, 1200, funcName, "잘못된 인증서 입니다.", inspector.getErrorMessage().c_str());
  }
  // Key usage bits count from the high end of the first octet: 0x80 is digitalSignature, and 0x28
  // joins keyEncipherment (0x20) with keyAgreement (0x08), either of which will do. So 0xA0 passes
  // both usages, 0xC0 fails usage 2, and an empty bit string fails both.
  const unsigned first = bits.getLength() > 0 ? bits.data()[0] : 0;
  if (usage == 1 && !(first & 0x80)) return zd::api::fail(ctx, 1510, funcName, "서명용 인증서가 아닙니다.");
  if (usage == 2 && !(first & 0x28)) return zd::api::fail(ctx, 1511, funcName, "암호화용 인증서가 아닙니다.");
  return 0;
}

int checkKeyPair(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, const BinStr& priKey) {
  PCryptUtil pair;
  const int rc = pair.keyFitsCertificate(cert, priKey);
  if (rc == PCryptUtil::kNoCertificate) return zd::api::fail(ctx, 1245, funcName, "인증서가 아닙니다.");
  // Any outcome but the two refused ones returns 0, and memoCheck then keeps it as a pass.
  if (rc != PCryptUtil::kStranger) return 0;
  return zd::api::failLib(ctx, 1814, funcName, "키쌍이 맞는지 확인하세요.", pair.getErrorMessage().c_str());
}

// A check that passed on the same bytes before passes again without
// decoding them; one that passes now is kept.
template <class Check>
int memoCheck(TAVO_CTX* ctx, int kind, int arg, const BinStr& cert, const BinStr& key, Check check) {
  CheckMemo* memo = apiCheckMemo(ctx);
  // The pointer is the answer here, not the value behind it, which is kept as 0. Since arg is part
  // of the lookup, a pass for usage 1 does not answer for usage 2.
  if (memo && memo->find(kind, arg, cert, key)) return 0;
  const int rc = check();
  if (rc == 0 && memo) memo->keep(kind, arg, cert, key, 0);
  return rc;
}

}  // namespace

int apiCheckCertUsage(TAVO_CTX* ctx, const char* funcName, int usage, const BinStr& cert) {
  return memoCheck(ctx, CheckMemo::kUsage, usage, cert, BinStr(),
                   [&] { return checkCertUsage(ctx, funcName, usage, cert); });
}

int apiCheckKeyPair(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, const BinStr& priKey) {
  return memoCheck(ctx, CheckMemo::kKeyPair, 0, cert, priKey, [&] { return checkKeyPair(ctx, funcName, cert, priKey); });
}

int apiDistinctOutputs(TAVO_CTX* ctx, const char* funcName, std::initializer_list<const char*> inputs,
                       std::initializer_list<const char*> outputs) {
  const char* const kSameFile = "\"%s\" 위치의 파일이 다른 입력 또는 출력 파일과 같습니다.";
  for (auto out = outputs.begin(); out != outputs.end(); ++out) {
    if (!*out) continue;
    for (const char* in : inputs) {
      if (zd::sameFile(*out, in)) return zd::api::failf(ctx, 1006, funcName, kSameFile, *out);
    }
    // Looking only at earlier outputs compares each pair once: with A, B and C, B meets A, then C
    // meets A and B. An output is also never compared with itself.
    for (auto other = outputs.begin(); other != out; ++other) {
      if (zd::sameFile(*out, *other)) return zd::api::failf(ctx, 1006, funcName, kSameFile, *out);
    }
  }
  return 0;
}

namespace {

// What a context owns from its first use on (null when memory cannot be
// had); TAVO_API_Finish deletes it.
template <class T>
T* ownedOnFirstUse(T*& slot) {
  // The slot is a reference to the context's own field, which TAVO_API_Init zeroed, so the object
  // made here is found again by the next call. A failed allocation leaves it null and is tried
  // again next time.
  if (!slot) slot = new (std::nothrow) T;
  return slot;
}

}  // namespace

PathMemo* apiPathMemo(TAVO_CTX* ctx) { return ownedOnFirstUse(ctx->pPathMemo); }
CrlMemo* apiCrlMemo(TAVO_CTX* ctx) { return ownedOnFirstUse(ctx->pCrlMemo); }
KeyMemo* apiKeyMemo(TAVO_CTX* ctx) { return ownedOnFirstUse(ctx->pKeyMemo); }
CheckMemo* apiCheckMemo(TAVO_CTX* ctx) { return ownedOnFirstUse(ctx->pCheckMemo); }
QKMac* apiMac(TAVO_CTX* ctx) { return ownedOnFirstUse(ctx->pMac); }
