#include "engine/cipher/rc4.h"

#include "platform/platform.h"

namespace zd {

int RC4_SetKey(Rc4State* st, const uint8_t* key, size_t keyLen) {
  if (keyLen == 0) return kCipherBadKey;
  for (uint32_t k = 0; k < 256; ++k) st->S[k] = k;
  st->i = st->j = 0;
  uint32_t j = 0;
  size_t p = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    uint32_t t = st->S[k];
    j = (j + t + key[p]) & 0xff;
    st->S[k] = st->S[j];
    st->S[j] = t;
    if (++p == keyLen) p = 0;
  }
  secureWipe(&j, sizeof j);
  return kCipherOk;
}

void RC4_Crypt(Rc4State* st, uint8_t* out, const uint8_t* in, size_t len) {
  uint32_t* S = st->S;
  uint32_t i = st->i, j = st->j;
  auto step = [&]() -> uint8_t {
    i = (i + 1) & 0xff;
    uint32_t a = S[i];
    j = (j + a) & 0xff;
    uint32_t b = S[j];
    S[i] = b;
    S[j] = a;
    return static_cast<uint8_t>(S[(a + b) & 0xff]);
  };
  size_t n = 0;
  for (; n + 8 <= len; n += 8) {
    uint8_t ks[8];
    for (int k = 0; k < 8; ++k) ks[k] = step();
    for (int k = 0; k < 8; ++k) out[n + k] = in[n + k] ^ ks[k];
  }
  for (; n < len; ++n) out[n] = in[n] ^ step();
  st->i = i;
  st->j = j;
}

}  // namespace zd
