// Context life, result codes and their texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/zeft_binding.h"
#include "platform/platform.h"

namespace {

// The record and, for a full context, its two large areas behind it in the
// same block.
constexpr size_t kAreasAt = (sizeof(ZeftContext) + 15) / 16 * 16;
// Rounding the record size up to 16 fixes where the key area starts: a record of 1000 bytes would
// put it at 1008, with the curve area ZEFT_KEY_AREA bytes further on.
constexpr size_t kFullSize = kAreasAt + ZEFT_KEY_AREA + ZEFT_CURVE_AREA;

// Everything the record holds apart from its area pointers.
void wipeRecord(ZeftContext* ctx) {
  // The wipe stops short of keyArea and resumes at hashState, so the area pointers survive.
  // wipeAll still follows them after this call, and a context kept for later calls needs them
  // again.
  zd::secureWipe(ctx, offsetof(ZeftContext, keyArea));
  unsigned char* from = ctx->hashState;
  zd::secureWipe(from, sizeof(ZeftContext) - offsetof(ZeftContext, hashState));
}

void wipeAll(ZeftContext* ctx) {
  wipeRecord(ctx);
  // A digest context has no areas and keeps both pointers null.
  if (ctx->keyArea) zd::secureWipe(ctx->keyArea, ZEFT_KEY_AREA);
  if (ctx->curve) zd::secureWipe(ctx->curve, ZEFT_CURVE_AREA);
}

ZeftContext* newContext(bool full) {
  // One zeroed block holds everything, so a single free releases it. For a digest context both
  // area pointers stay null, which is how the cipher and signature selectors recognise that they
  // cannot use it.
  auto* block = static_cast<unsigned char*>(std::calloc(1, full ? kFullSize : sizeof(ZeftContext)));
  if (!block) return nullptr;
  auto* ctx = reinterpret_cast<ZeftContext*>(block);
  if (full) {
    ctx->keyArea = block + kAreasAt;
    ctx->curve = block + kAreasAt + ZEFT_KEY_AREA;
  }
  return ctx;
}

}  // namespace

static_assert(alignof(ZeftContext) <= 16 && ZEFT_KEY_AREA % 16 == 0, "the areas are 16-aligned");

ZeftContext* ZEFT_NewContext() { return newContext(true); }
ZeftContext* ZEFT_NewDigestContext() { return newContext(false); }

// Null is accepted, so OneShot and ThreadContext can call this whether or not their allocation
// succeeded.
void ZEFT_FreeContext(ZeftContext* ctx) {
  if (!ctx) return;
  // Keys, schedules, hash states and plaintext all live in the context.
  wipeAll(ctx);
  std::free(ctx);
}

// Declarations add up: the flags are or-ed and the larger size wins, so several steps of one
// binding can each declare their share. ZEFT_WipeUsed relies on the result, and a binding that
// writes more than it declares leaves that part unwiped.
void ZEFT_DeclareAreas(ZeftContext* ctx, unsigned areas, int keyAreaUsed, int curveAreaUsed) {
  ctx->usedAreas |= areas;
  if (keyAreaUsed > ctx->keyAreaUsed) ctx->keyAreaUsed = keyAreaUsed;
  if (curveAreaUsed > ctx->curveAreaUsed) ctx->curveAreaUsed = curveAreaUsed;
}

void ZEFT_WipeUsed(ZeftContext* ctx) {
  const unsigned used = ctx->usedAreas;
  // No flags means that nothing was declared, not that nothing was written, so the whole context
  // is wiped.
  if (used == 0) {
    wipeAll(ctx);
    return;
  }
  if ((used & ZEFT_AREA_KEY) && ctx->keyArea) zd::secureWipe(ctx->keyArea, static_cast<size_t>(ctx->keyAreaUsed));
  if ((used & ZEFT_AREA_CURVE) && ctx->curve) zd::secureWipe(ctx->curve, static_cast<size_t>(ctx->curveAreaUsed));
  if (used & ZEFT_AREA_HASH) zd::secureWipe(ctx->hashState, sizeof ctx->hashState);
  if (used & ZEFT_AREA_MAC) zd::secureWipe(ctx->macState, sizeof ctx->macState);
  if (used & ZEFT_AREA_PADS) {
    zd::secureWipe(ctx->macInnerPad, sizeof ctx->macInnerPad);
    zd::secureWipe(ctx->macOuterPad, sizeof ctx->macOuterPad);
  }
  // The digest room is the start of the same buffer, so a full buffer wipe already covers it.
  if (used & ZEFT_AREA_BUFFER) {
    zd::secureWipe(ctx->buffer, sizeof ctx->buffer);
  } else if (used & ZEFT_AREA_DIGEST) {
    zd::secureWipe(ctx->buffer, ZEFT_DIGEST_ROOM);
  }
  zd::secureWipe(ctx, offsetof(ZeftContext, keyArea));
  zd::secureWipe(&ctx->randomBytes, offsetof(ZeftContext, iv) - offsetof(ZeftContext, randomBytes));
  ctx->count = 0;
  ctx->result = 0;
}

// The constant 1 lets callers record a code and fail in one return statement. The code itself is
// read from ctx->result.
int ZEFT_SetResult(ZeftContext* ctx, int code) {
  if (ctx) ctx->result = code;
  return 1;
}

// Clears the binding but leaves the contents of the key, curve and hash areas alone, which keeps a
// selection cheap.
void ZEFT_ResetBinding(ZeftContext* ctx) {
  // Everything before the data areas, and the slots after them.
  std::memset(ctx, 0, offsetof(ZeftContext, keyArea));
  std::memset(&ctx->randomBytes, 0, offsetof(ZeftContext, iv) - offsetof(ZeftContext, randomBytes));
  ctx->result = 0;
}


const ZeftResultRow ZEFT_ResultTable[] = {
    {ZEFT_OK, "ZEFT_OK", "Successfully completed."},
    {ZEFT_FAIL, "ZEFT_FAIL", "Incompletely terminated."},
    {ZEFT_INVALID_DATA, "ZEFT_INVALID_DATA", "Invalid input or output data."},
    {ZEFT_MEMORY_ERROR, "ZEFT_MEMORY_ERROR", "Memory allocation failed."},
    {ZEFT_NOT_ENOUGH_BUFFER, "ZEFT_NOT_ENOUGH_BUFFER", "Output buffer is not enough."},
    {ZEFT_INVALID_MODE, "ZEFT_INVALID_MODE", "Invalid algorithm mode."},
    {ZEFT_INVALID_ALGORITHM, "ZEFT_INVALID_ALGORITHM", "Invalid algorithm identifier."},
    {ZEFT_INVALID_KEY_POINTER, "ZEFT_INVALID_KEY_POINTER", "Invalid key pointer."},
    {ZEFT_INVALID_KEY, "ZEFT_INVALID_KEY", "Invalid key value."},
    {ZEFT_INVALID_DATA_POINTER, "ZEFT_INVALID_DATA_POINTER", "Invalid input or output data pointer"},
    {ZEFT_INVALID_INIT_VECTOR, "ZEFT_INVALID_INIT_VECTOR", "Initial vector required."},
    {ZEFT_STAGED_OPERATION_FAILED, "ZEFT_STAGED_OPERATION_FAILED", "Staged operation failed."},
    {ZEFT_INVALID_FILE_POINTER, "ZEFT_INVALID_FILE_POINTER", "Invalid file pointer."},
    {ZEFT_INVALID_CLASS, "ZEFT_INVALID_CLASS", "Invalid class."},
    {ZEFT_ASN1_OPERATION_FAILED, "ZEFT_ASN1_OPERATION_FAILED", "ASN.1 parsing error."},
    {ZEFT_INVALID_ENCRYPTED_DATA, "ZEFT_INVALID_ENCRYPTED_DATA", "Invalid encrypted data."},
    {ZEFT_INVALID_SIGNATURE, "ZEFT_INVALID_SIGNATURE", "Invalid signature format."},
    {ZEFT_VERIFY_FAIL, "ZEFT_VERIFY_FAIL", "Verification of signature or MAC failed."},
    {0, nullptr, nullptr},
};

const char* ZEFT_GetErrorString(int code) {
  // One buffer per thread, so threads failing together keep their own texts.
  static thread_local char text[100];
  // Code 2007 splits into stage digit 2 and result 7, which is how the one-shot calls add a stage
  // to a result. The unsigned cast keeps the remainders non-negative for a negative code.
  const unsigned int u = static_cast<unsigned int>(code);
  const char* stage = "";
  switch ((u % 10000) / 1000) {
    case 1: stage = "Init stage;"; break;
    case 2: stage = "Update stage;"; break;
    case 3: stage = "Final stage;"; break;
    default: break;
  }
  text[0] = '\0';
  // The search ends at the row with the null text, not at a particular code, so that row must stay
  // last.
  for (const ZeftResultRow* row = ZEFT_ResultTable; row->text; ++row) {
    if (static_cast<unsigned int>(row->code) == u % 1000) {
      std::snprintf(text, sizeof text, "%s %s(%d)", stage, row->text, code);
      break;
    }
  }
  // A code without a row gives an empty string. The next call on the same thread overwrites the
  // text, so copy it if it must last.
  return text;
}
