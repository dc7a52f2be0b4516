/*
 * Computes a DES CBC-MAC over data supplied in pieces. Init sets the key and clears the state,
 * Update chains each full block and keeps the remainder, and Final pads that remainder with zeros
 * and writes the result.
 */
#include "engine/cipher/des_mac.h"

#include <cstring>

#include "engine/cipher/words.h"
#include "platform/platform.h"

namespace zd {
namespace {

void chain(const DesKeySchedule* ks, uint32_t c[2], const uint8_t* block) {
  // Little-endian loads match the word form DES_EncryptBlock takes.
  c[0] ^= cipher::load32le(block);
  c[1] ^= cipher::load32le(block + 4);
  DES_EncryptBlock(ks, c);
}

}  // namespace

int DESMAC_Init(DesMacContext* ctx, const uint8_t key[8]) {
  int rc = DES_SetKey(&ctx->schedule, key);
  if (rc != kCipherOk) return rc;
  ctx->chaining[0] = ctx->chaining[1] = 0;
  ctx->count = 0;
  std::memset(ctx->partial, 0, sizeof ctx->partial);
  return kCipherOk;
}

void DESMAC_Update(DesMacContext* ctx, const uint8_t* data, size_t len) {
  if (len == 0) return;  // an empty piece may come without a buffer
  if (ctx->count != 0) {
    size_t need = 8 - static_cast<size_t>(ctx->count);
    // With 5 bytes held, 2 more only fill the buffer to 7, while 3 complete a block.
    if (len < need) {
      std::memcpy(ctx->partial + ctx->count, data, len);
      ctx->count += static_cast<int32_t>(len);
      return;
    }
    std::memcpy(ctx->partial + ctx->count, data, need);
    chain(&ctx->schedule, ctx->chaining, ctx->partial);
    ctx->count = 0;
    data += need;
    len -= need;
  }
  for (; len >= 8; data += 8, len -= 8) chain(&ctx->schedule, ctx->chaining, data);
  // At most 7 bytes remain, so count stays below 8 between calls.
  std::memcpy(ctx->partial, data, len);
  ctx->count = static_cast<int32_t>(len);
}

void DESMAC_Final(const DesMacContext* ctx, uint8_t mac[8]) {
  // Working on a copy leaves the context unchanged, so Update may continue afterwards.
  uint32_t c[2] = {ctx->chaining[0], ctx->chaining[1]};
  if (ctx->count != 0) {
    uint8_t last[8] = {};
    std::memcpy(last, ctx->partial, static_cast<size_t>(ctx->count));
    chain(&ctx->schedule, c, last);
    secureWipe(last, sizeof last);
  }
  cipher::store32le(mac, c[0]);
  cipher::store32le(mac + 4, c[1]);
}

}  // namespace zd
