// RC4 (the stream cipher published as ARCFOUR) over a caller-owned state.
// One function serves both directions; the state is written back after
// every call, so a stream can be processed in pieces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/result.h"

namespace zd {

// The two indices and the permutation, one value per 32-bit word.  1032 bytes.
struct Rc4State {
  uint32_t i;
  uint32_t j;
  uint32_t S[256];
};
static_assert(sizeof(Rc4State) == 1032, "blob size");

// kCipherOk, or kCipherBadKey (state untouched) for an empty key.
int RC4_SetKey(Rc4State* st, const uint8_t* key, size_t keyLen);
// out = in XOR keystream; out may equal in.
void RC4_Crypt(Rc4State* st, uint8_t* out, const uint8_t* in, size_t len);

}  // namespace zd
