// TAVO_BINSTR, the binary buffer of the C interface, and Base64 between two
// of them.
#include <cstdlib>
#include <cstring>

#include "api/ApiContext.h"
#include "base/Base64.h"
#include "platform/platform.h"

using namespace zd::api;

namespace {

// The two Base64 exports differ only in direction and in their texts.
struct Base64Step {
  const char* fn;
  const char* noInput;
  const char* noOutput;
  int (*codec)(const BinStr&, BinStr&);
  int failCode;
  const char* failText;
  const char* outName;
};

int base64Step(TAVO_CTX* ctx, const Base64Step& s, const TAVO_BINSTR* in, TAVO_BINSTR* out) {
  if (isEmpty(in)) return badArg(ctx, s.fn, s.noInput);
  if (!out) return badArg(ctx, s.fn, s.noOutput);
  BinStr result;
  if (s.codec(fromBin(in), result) != 0) return fail(ctx, s.failCode, s.fn, s.failText);
  return setOut(ctx, s.fn, s.outName, result, out);
}

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_BINSTR_Create(TAVO_BINSTR* p) {
  if (!p) return 1006;
  p->pData = nullptr;
  p->nDataLen = 0;
  return 0;
}

ZD_EXPORT int TAVO_BINSTR_Delete(TAVO_BINSTR* p) {
  if (!p) return 1006;
  if (p->pData) {
    // Buffers carry keys and plaintext as often as certificates.
    if (p->nDataLen > 0) zd::secureWipe(p->pData, static_cast<size_t>(p->nDataLen));
    std::free(p->pData);
  }
  p->pData = nullptr;
  p->nDataLen = 0;
  return 0;
}

ZD_EXPORT int TAVO_BINSTR_SetData(const unsigned char* pData, int nDataLen, TAVO_BINSTR* p) {
  if (!pData || !p || nDataLen < 1) return 1006;
  // Take the copy first: the bytes may be the record's own.
  auto* buf = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(nDataLen) + 1, 1));
  if (buf) std::memcpy(buf, pData, static_cast<size_t>(nDataLen));
  TAVO_BINSTR_Delete(p);
  if (!buf) return 1003;
  p->pData = buf;
  p->nDataLen = nDataLen;
  return 0;
}

ZD_EXPORT int TAVO_BASE64_Encode(TAVO_CTX* ctx, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData) {
  TAVO_ENTER(ctx);
  return base64Step(ctx, {"TAVO_BASE64_Encode", "인코딩할 데이터를 지정해 주세요.", "pEncData의 포인터가 NULL입니다.",
                          base64Encode, 1900, "BASE64 인코딩 실패", "encData"},
                    pData, pEncData);
}

ZD_EXPORT int TAVO_BASE64_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData) {
  TAVO_ENTER(ctx);
  return base64Step(ctx, {"TAVO_BASE64_Decode", "디코딩할 데이터를 지정해 주세요.", "pData의 포인터가 NULL입니다.",
                          base64Decode, 1901, "BASE64 디코딩 실패", "data"},
                    pEncData, pData);
}

}  // extern "C"
