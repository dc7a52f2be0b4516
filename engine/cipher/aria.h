// ARIA (RFC 5794): the Korean 128-bit block cipher with 128-, 192- and
// 256-bit keys, over a caller-owned schedule, with its ECB and CBC modes.
//
// Note the block functions take (schedule, in, out); the modes follow the
// common order schedule, out, in, len, iv.  Every buffer may be the same for
// input and output, CBC decryption included.  The modes return kCipherOk or
// kCipherBadLength (decryption of a trailing partial block) and leave the
// chaining value in the IV.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/result.h"

namespace zd {

// Encryption keys ek1.. (4 words each) from word 0, decryption keys from
// word 68, the key length in bits in word 136.  548 bytes.
struct AriaKeySchedule {
  uint32_t w[137];
};
static_assert(sizeof(AriaKeySchedule) == 548, "blob size");

// Returns the round count R (12, 14 or 16), or kCipherBadKey for a key
// length other than 128, 192 or 256 bits (schedule then untouched).
int ARIA_KeySetup(AriaKeySchedule* ks, const uint8_t* key, int keyBits);
void ARIA_EncryptBlock(const AriaKeySchedule* ks, const uint8_t in[16], uint8_t out[16]);
void ARIA_DecryptBlock(const AriaKeySchedule* ks, const uint8_t in[16], uint8_t out[16]);

int ARIA_EncryptECB(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int ARIA_DecryptECB(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int ARIA_EncryptCBC(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]);
int ARIA_DecryptCBC(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]);

}  // namespace zd
