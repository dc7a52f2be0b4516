// The five selectors: engine number -> binding.
#include "engine/core/zeft_binding.h"

namespace {

// Pairs an engine number with its hash. Lookup is by number, so the order of the rows does not
// matter, but each number should appear once because the first match wins.
struct HashOf {
  int alg;
  int hashKind;
};

// The hash that each number implies: the hashes themselves, and the hash of
// every OAEP, signature and HMAC number.
constexpr HashOf kHashOf[] = {
    {1200, ZEFT_HASH_MD5},      {121201, ZEFT_HASH_MD5},    {121202, ZEFT_HASH_MD5},

    {1400, ZEFT_HASH_SHA1},     {13101, ZEFT_HASH_SHA1},    {13102, ZEFT_HASH_SHA1},
    {121400, ZEFT_HASH_SHA1},   {121401, ZEFT_HASH_SHA1},   {121402, ZEFT_HASH_SHA1},
    {131401, ZEFT_HASH_SHA1},   {131402, ZEFT_HASH_SHA1},   {141401, ZEFT_HASH_SHA1},
    {141402, ZEFT_HASH_SHA1},   {141403, ZEFT_HASH_SHA1},   {171401, ZEFT_HASH_SHA1},
    {171402, ZEFT_HASH_SHA1},   {171404, ZEFT_HASH_SHA1},

    {1500, ZEFT_HASH_SHA256},   {13202, ZEFT_HASH_SHA256},  {121501, ZEFT_HASH_SHA256},
    {121502, ZEFT_HASH_SHA256}, {131502, ZEFT_HASH_SHA256}, {141502, ZEFT_HASH_SHA256},
    {171410, ZEFT_HASH_SHA256}, {171411, ZEFT_HASH_SHA256}, {171412, ZEFT_HASH_SHA256},

    {1800, ZEFT_HASH_HAS160},   {141801, ZEFT_HASH_HAS160}, {141802, ZEFT_HASH_HAS160},
};

// The first binder that does not answer ZEFT_NOT_MINE decides. With the MAC list, 31400 stops at
// ZEFT_BindHmac, while a number it does not know goes on to ZEFT_BindDesMac. The algorithm is
// recorded only after a successful binding.
int runBinders(ZeftContext* ctx, ZeftBinderList list, int alg, int mode) {
  for (int i = 0; i < list.count; ++i) {
    const int r = list.binders[i](ctx, alg, mode);
    if (r == ZEFT_NOT_MINE) continue;
    if (r != 0) return ZEFT_SetResult(ctx, r);
    ctx->algorithm = alg;
    return 0;
  }
  return ZEFT_SetResult(ctx, ZEFT_INVALID_ALGORITHM);
}

}  // namespace

// Returns -1 for a number without a hash; zero cannot signal that, since it is a valid kind.
int ZEFT_HashKindOf(int alg) {
  for (const HashOf& h : kHashOf)
    if (h.alg == alg) return h.hashKind;
  return -1;
}

int ZEFT_SelectHash(ZeftContext* ctx, int alg) {
  const int kind = ZEFT_HashKindOf(alg);
  if (kind < 0 || ZEFT_BindHash(ctx, kind)) return ZEFT_SetResult(ctx, ZEFT_INVALID_ALGORITHM);
  ctx->hashKind = kind;
  return 0;
}

int ZEFT_SelectCipher(ZeftContext* ctx, int alg, int mode) {
  ZEFT_ResetBinding(ctx);
  // A digest context has no key area to load a key into.
  if (!ctx->keyArea) return ZEFT_SetResult(ctx, ZEFT_MEMORY_ERROR);
  // Only a starting value: a binder may set another kind, and the stages branch on what it left.
  ctx->kind = ZEFT_KIND_SYMMETRIC;
  return runBinders(ctx, ZEFT_CipherBinders(), alg, mode);
}

int ZEFT_SelectSignature(ZeftContext* ctx, int alg) {
  ZEFT_ResetBinding(ctx);
  if (!ctx->keyArea || !ctx->curve) return ZEFT_SetResult(ctx, ZEFT_MEMORY_ERROR);
  // The hash is bound before the binders run, so a binder finds digestLen and the hash slots
  // filled and can replace them.
  if (ZEFT_SelectHash(ctx, alg)) return 1;
  ctx->kind = ZEFT_KIND_PUBLIC_KEY;
  return runBinders(ctx, ZEFT_SignatureBinders(), alg, 0);
}

// Does not ask for the large areas, since HMAC keeps its pads and keyed states in the record
// itself.
int ZEFT_SelectMAC(ZeftContext* ctx, int alg) {
  ZEFT_ResetBinding(ctx);
  return runBinders(ctx, ZEFT_MacBinders(), alg, 0);
}
