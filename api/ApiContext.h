// The API context behind TAVO_CTX and the frame every export follows:
// context check, clearing of the previous error, argument checks, error
// recording and the copies into caller buffers.  Only api/ knows this type.
//
// Messages given to the frame are UTF-8 literals in the source; the frame
// stores them as CP949, the text of the C interface.  Inner texts (error
// trails of the class library, texts of other libraries) are stored as they
// come.
#pragma once
#include <cstdint>
#include <ctime>
#include <initializer_list>

#include "api/zadadod_ed.h"
#include "base/BinStr.h"

class PObject;
class PCertUtil;
class PathMemo;
class CrlMemo;
class KeyMemo;
class CheckMemo;
class QKMac;

struct TAVO_CTX {
  char* pszWorkDir;
  char* pszErrMsg;
  int nErrCode;
  int nSessionAlg;   // QKAlgID of the session key
  int nSessionMode;  // API mode number of the session key
  unsigned int nOptions;
  int nZizTimeOut;
  int nHsmTokenKind;
  void* pCryptoki;     // PKCS#11 session; ended by the caller, not by Finish
  PCertUtil* pLoadedCert;  // the certificate of the inspection exports
  void* hDynLib;       // loaded module; unloaded by the caller, not by Finish
  PObject* pSignedData;  // PSignedData kept between the two signing steps
  BinStr* pTrustedCerts;
  BinStr* pSessionKey;
  BinStr* pSessionIv;
  BinStr* pMsgImprint;
  BinStr* pPolicy;
  BinStr* pNonce;
  BinStr* pSignerInfos;
  int nValidationRange;
  int nRevocationCheck;
  time_t tVerifyTime;  // 0: now
  char* pszOCSPURL;
  uint8_t bUseCache;
  char* pszConfFilePath;
  BinStr* pCaPubs;
  int nTsaTimeOut;
  int nLdapTimeOut;
  int nHashAlg;  // QKAlgID, 0: from the certificate
  int nLoadedCertStatus;  // parse result of pLoadedCert (its getters need it)
  PathMemo* pPathMemo;  // what path building keeps between validations; see apiPathMemo
  CrlMemo* pCrlMemo;    // what CRL checking keeps between validations; see apiCrlMemo
  // The last time-stamping authority found trusted: the span of time in
  // which its path is valid and the bytes that verdict came from.
  BinStr* pTsaVerdict;
  KeyMemo* pKeyMemo;  // the keys the signature exports decoded; see apiKeyMemo
  CheckMemo* pCheckMemo;  // the certificate checks that passed; see apiCheckMemo
  QKMac* pMac;        // the MAC exports' provider, with the last key's keyed state
};

namespace zd::api {

// Kinds of SetApiError: what the inner text comes from.
enum ErrKind { kPlain = 0, kClassLib = 1, kLdapLib = 2, kModule = 3, kValidationServer = 4 };

// A UTF-8 text of the source as CP949.
BinStr ksc(const char* utf8);

}  // namespace zd::api

void ClearApiError(TAVO_CTX* ctx);
// Stores code, and with a message the formatted text (see the kinds above).
// message is CP949 here; the frame helpers below convert their UTF-8 texts.
void SetApiError(TAVO_CTX* ctx, int code, int kind, const char* funcName, const char* message,
                 const char* libFunc, int libCode, const char* libMessage);

// Reads a time text ("YYYY-MM-DD hh:mm:ss", YYYYMMDDhhmmss[Z] or, with
// shortYear, YYMMDDhhmmss) as local time or UTC.  0 or 1242.
int ConvertStrToTime(TAVO_CTX* ctx, const char* funcName, const char* text, time_t* out, bool shortYear,
                     bool local);
int apiSetSessionKey(TAVO_CTX* ctx, const char* funcName, int alg, int mode, const BinStr& key, const BinStr& iv);
// The signing hash: the context's, or the one of the certificate's own
// signature algorithm.  0, 1200 or 1803.
int apiGetSignHashAlg(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, int* pHashAlg);
// Whether the certificate's keyUsage allows usage 1 (signing:
// digitalSignature) or 2 (encryption: keyEncipherment or keyAgreement); a
// certificate without keyUsage allows both.  0, 1200, 1245, 1510 or 1511.
int apiCheckCertUsage(TAVO_CTX* ctx, const char* funcName, int usage, const BinStr& cert);
// Whether the private key belongs to the signer's certificate, before a
// signature nobody could verify is made (a comparison where the key
// carries its public part).  0; 1245 cert is no certificate; 1814 a
// stranger's key, stored with the class trail.  A key that does not decode
// passes, for the signing step to report in its own terms.
int apiCheckKeyPair(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, const BinStr& priKey);
// The outputs of a file export, refused (1006, the text naming the output)
// where one names the same file as an input or another output: checked
// before anything is written, since the later write would take the place
// of the earlier file.  Null entries are passed over.
int apiDistinctOutputs(TAVO_CTX* ctx, const char* funcName, std::initializer_list<const char*> inputs,
                       std::initializer_list<const char*> outputs);
// The context's path-building memo, made on first use; null without memory
// (building then keeps nothing).
PathMemo* apiPathMemo(TAVO_CTX* ctx);
// The context's CRL memo (decoded CRLs and the issuers that vouched for
// them), made on first use; null without memory (nothing is kept then).
CrlMemo* apiCrlMemo(TAVO_CTX* ctx);
// The context's key memo (the keys the signature exports decoded, private
// ones among them, wiped by TAVO_API_Finish), made on first use; null
// without memory (nothing is kept then).
KeyMemo* apiKeyMemo(TAVO_CTX* ctx);
// The context's memo of passed certificate checks (null when out of memory:
// then every call checks anew), made on first use.
CheckMemo* apiCheckMemo(TAVO_CTX* ctx);
// The MAC provider the context keeps, so that MACs under the key of the
// last call start from its keyed state; null without memory.
QKMac* apiMac(TAVO_CTX* ctx);

namespace zd::api {

// Each returns the code it stored, so a failing step reads
//   return fail(ctx, 1900, fn, "BASE64 인코딩 실패");
int fail(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Message);
// With parameters: the UTF-8 format is converted first, then filled.
int failf(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Format, ...)
    __attribute__((format(printf, 4, 5)));
// A failure of the class library: its error trail goes with the message.
int failLib(TAVO_CTX* ctx, int code, const char* funcName, const char* utf8Message, const char* trail);
// A bad argument (1006) with the export's text naming the parameter.
inline int badArg(TAVO_CTX* ctx, const char* funcName, const char* utf8Message) {
  return fail(ctx, 1006, funcName, utf8Message);
}
// "<name>의 포인터가 NULL입니다."
int nullPointer(TAVO_CTX* ctx, const char* funcName, const char* paramName);

// Copies a text result of len bytes into the caller's buffer (size n): 1004
// naming the parameter and the size needed when len + 1 does not fit, and
// nothing written; otherwise len + 1 bytes (the result and a zero).
int copyOut(TAVO_CTX* ctx, const char* funcName, const char* paramName, const char* text, int len, int n,
            char* buf);
inline int copyOut(TAVO_CTX* ctx, const char* funcName, const char* paramName, const BinStr& text, int n,
                   char* buf) {
  return copyOut(ctx, funcName, paramName, text.c_str(), text.getLength(), n, buf);
}
// A text into a caller's array of a fixed, documented size: at most size - 1
// bytes of it and a zero after them (a longer text is cut); nothing where
// there is no array.
void copyCut(char* out, int size, const char* text, int len);
inline void copyCut(char* out, int size, const BinStr& text) { copyCut(out, size, text.c_str(), text.getLength()); }
// A malloc'd zero-terminated copy of the first n bytes of s, for the strings
// the context owns; null without memory.
char* heapCopy(const char* s, size_t n);
char* heapCopy(const char* s);

// A binary result into a TAVO_BINSTR through TAVO_BINSTR_SetData; a failure
// is stored as "TAVO_BINSTR_SetData : <outName>".
int setOut(TAVO_CTX* ctx, const char* funcName, const char* outName, const BinStr& value, TAVO_BINSTR* out);
// The same for a result about to go: a buffer that is its own alone becomes
// the caller's as it stands, without a copy.
int setOut(TAVO_CTX* ctx, const char* funcName, const char* outName, BinStr&& value, TAVO_BINSTR* out);
// The same for a result that may be empty: an empty one leaves the
// caller's record empty (TAVO_BINSTR_SetData takes no empty data).
int setOutOrEmpty(TAVO_CTX* ctx, const char* funcName, const char* outName, const BinStr& value, TAVO_BINSTR* out);

// The current time of the exports (seconds since 1970 UTC).  A test build
// may fix it; 0 gives the clock back.
time_t now();
#ifdef ZD_TEST_HOOKS
void setNowForTests(time_t t);
#endif

// A caller's TAVO_BINSTR as a byte string (null or empty give an empty one).
BinStr fromBin(const TAVO_BINSTR* p);
// The same bytes viewed where they lie, for an input read only during the
// call: whatever keeps a part of it past the call has copied that part.
BinStr viewBin(const TAVO_BINSTR* p);
inline bool isEmpty(const TAVO_BINSTR* p) { return !p || !p->pData || p->nDataLen <= 0; }

// The bits of an unsigned big-endian integer (a modulus, a prime): leading
// zero octets and bits do not count; 0 for zero.
int magnitudeBits(const BinStr& octets);

}  // namespace zd::api

// The first two steps of every export that takes a context.
#define TAVO_ENTER(ctx)     \
  do {                      \
    if (!(ctx)) return 1001; \
    ClearApiError(ctx);     \
  } while (0)
