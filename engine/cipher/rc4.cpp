/*
 * Turns a key into a 256-entry permutation, then steps that permutation to produce a keystream
 * that is XORed into the data. RC4_SetKey must run first. RC4_Crypt then swaps entries as it goes
 * and saves both indices at the end, so a message cut at any point gives the same output as one
 * call.
 */
#include "engine/cipher/rc4.h"

#include <cstring>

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
    // The key repeats to cover all 256 steps: a 5-byte key is read 0, 1, 2, 3, 4, 0 and so on.
    if (++p == keyLen) p = 0;
  }
  secureWipe(&j, sizeof j);
  return kCipherOk;
}

void RC4_Crypt(Rc4State* st, uint8_t* out, const uint8_t* in, size_t len) {
  uint32_t* S = st->S;
  // 8-bit indices wrap by themselves, and keep a damaged state in bounds.
  uint8_t i = static_cast<uint8_t>(st->i), j = static_cast<uint8_t>(st->j);
  auto step = [&]() -> uint32_t {
    ++i;
    uint32_t a = S[i];
    j = static_cast<uint8_t>(j + a);
    uint32_t b = S[j];
    S[i] = b;
    S[j] = a;
    return S[static_cast<uint8_t>(a + b)] & 0xff;
  };
  size_t n = 0;
  // Eight keystream bytes at a time, XORed as one word.
  for (; n + 8 <= len; n += 8) {
    uint64_t ks = 0;
#pragma GCC unroll 8
    // The first keystream byte lands in the lowest bits, which is the first byte in memory on a
    // little-endian host.
    for (int k = 0; k < 8; ++k) ks |= static_cast<uint64_t>(step()) << (8 * k);
    uint64_t x;
    std::memcpy(&x, in + n, 8);
    x ^= ks;
    std::memcpy(out + n, &x, 8);
  }
  for (; n < len; ++n) out[n] = static_cast<uint8_t>(in[n] ^ step());
  st->i = i;
  st->j = j;
}

}  // namespace zd
