// Random generator bindings.
#include "engine/core/zeft_binding.h"
#include "engine/rand/rand.h"

namespace {

// The SHA-1 pool generator mixes what out holds into each block, so a
// caller's seed is laid into out first.
int poolBytes(unsigned char* out, int len, const unsigned char* seed, int seedLen) {
  if (seed && seedLen > 0) {
    for (int i = 0; i < len; ++i) out[i] = seed[i % seedLen];
  }
  return RandPoolBytes(out, len) ? 0 : 1;
}

int x917Bytes(unsigned char* out, int len, const unsigned char*, int) {
  return RandX917Bytes(out, len) ? 0 : 1;
}

}  // namespace

int ZEFT_SelectRandom(ZeftContext* ctx, int alg) {
  ZEFT_ResetBinding(ctx);
  switch (alg) {
    case 3400: ctx->randomBytes = x917Bytes; break;
    case 3420: ctx->randomBytes = poolBytes; break;
    default: return ZEFT_SetResult(ctx, ZEFT_INVALID_ALGORITHM);
  }
  ctx->algorithm = alg;
  return 0;
}
