// Engine padding of symmetric encryption (Final stages).
#include <cstring>

#include "engine/core/zeft.h"
#include "engine/rand/rand.h"

int ZEFT_Pad(ZeftContext* ctx, int padding) {
  if (padding == 0) return 0;
  const int block = ctx->blockLen;
  if (block < 1) return 1;
  const int n = block - ctx->count % block;
  if (ctx->count + n > ZEFT_BUFFER_SIZE) return 1;
  unsigned char* p = ctx->buffer + ctx->count;
  switch (padding) {
    case 2:
      if (!RandBytes(p, n)) return 1;  // never pad with whatever the buffer held
      break;
    case 4:
      p[0] = 0x80;
      std::memset(p + 1, 0, n - 1);
      break;
    case 5: std::memset(p, 0x55, n); break;
    case 6: std::memset(p, 0xFF, n); break;
    case 8:
    case 9: std::memset(p, n, n); break;
    case 10:
    case 11: std::memset(p, n - 1, n); break;
    default: std::memset(p, 0, n); break;  // 3, and the types no caller uses
  }
  ctx->count += n;
  return 0;
}

namespace {
// 1 when the last n octets of p (of len) all equal v; runs over the whole
// window without early exit so the pad contents do not show in the timing.
int tailEquals(const unsigned char* p, int len, int n, unsigned char v, int window) {
  unsigned char diff = 0;
  for (int i = 1; i <= window && i <= len; ++i) {
    const unsigned char inTail = static_cast<unsigned char>(-(i <= n));
    diff |= static_cast<unsigned char>((p[len - i] ^ v) & inTail);
  }
  return diff == 0;
}
}  // namespace

int ZEFT_Unpad(unsigned char* out, int* outLen, int blockLen, int padding) {
  int len = *outLen;
  if (padding == 0) return 0;
  if (len < 1) return -1;
  const unsigned char d = out[len - 1];
  switch (padding) {
    case 8:
    case 9:
      if (d < 1 || d > blockLen || d > len) return -1;
      if (!tailEquals(out, len, d, d, blockLen)) return -2;
      std::memset(out + len - d, 0, d);
      *outLen = len - d;
      return d;
    case 10:
    case 11:
      if (d > blockLen - 1 || d + 1 > len) return -1;
      if (!tailEquals(out, len, d + 1, d, blockLen)) return -2;
      std::memset(out + len - d - 1, 0, d + 1);
      *outLen = len - d - 1;
      return d;
    case 4: {
      while (len > 0 && out[len - 1] == 0) --len;
      if (len < 1 || out[len - 1] != 0x80) return -1;
      out[--len] = 0;
      *outLen = len;
      return d;
    }
    default: return d;  // nothing is removed: zero padding stays in the plaintext
  }
}
