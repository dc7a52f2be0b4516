// RC2 (RFC 2268): the 64-bit block cipher with a variable key length and a
// separate effective key length, over a caller-owned expanded key, with its
// ECB, CBC and CFB modes.
//
// Blocks handed to the block functions are two 32-bit words (bytes 0..3 and
// 4..7, least significant byte first), i.e. the four little-endian 16-bit
// words R0..R3 of the RFC.  The mode functions take plain bytes, run
// schedule, out, in, len, iv, feedback size, return kCipherOk or a refusal
// from engine/cipher/result.h and leave the chaining value in the IV.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/result.h"

namespace zd {

// K[0..63] of the RFC; as bytes it is the expansion buffer L[0..127].
struct Rc2KeySchedule {
  uint16_t k[64];
};
static_assert(sizeof(Rc2KeySchedule) == 128, "blob size");

// Uses the first 128 bytes of a longer key; effective bits of 0 or less, or
// above 1024, are taken as 1024.  kCipherBadKey (schedule untouched) for an
// empty key, which the expansion cannot start from.
int RC2_SetKey(Rc2KeySchedule* ks, const uint8_t* key, size_t keyLen, int effectiveBits);
void RC2_EncryptBlock(const Rc2KeySchedule* ks, uint32_t block[2]);
void RC2_DecryptBlock(const Rc2KeySchedule* ks, uint32_t block[2]);

int RC2_EncryptECB(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int RC2_DecryptECB(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int RC2_EncryptCBC(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int RC2_DecryptCBC(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int RC2_EncryptCFB64(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int feedbackBytes);
int RC2_DecryptCFB64(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int feedbackBytes);

}  // namespace zd
