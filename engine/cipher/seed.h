// SEED (RFC 4269): the Korean 128-bit block cipher with a 128-bit key, over
// caller-owned round keys, with its ECB, CBC and CFB modes.
//
// Blocks are 16 plain bytes; the block functions do their own byte order.
// Arguments of the modes run: round keys, out, in, len, iv, feedback size;
// they return kCipherOk or a refusal from engine/cipher/result.h and leave
// the chaining value in the IV.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/result.h"

namespace zd {

// Sixteen round-key pairs, round i (1..16) in words 2(i-1) and 2(i-1)+1.
struct SeedRoundKeys {
  uint32_t k[32];
};
static_assert(sizeof(SeedRoundKeys) == 128, "blob size");

void SEED_KeySchedule(SeedRoundKeys* rk, const uint8_t key[16]);
void SEED_EncryptBlock(const SeedRoundKeys* rk, uint8_t block[16]);
void SEED_DecryptBlock(const SeedRoundKeys* rk, uint8_t block[16]);

int SEED_EncryptECB(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len);
int SEED_DecryptECB(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len);
int SEED_EncryptCBC(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]);
int SEED_DecryptCBC(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]);
// CFB with feedbackBytes per step (the engine passes 8: 64-bit feedback).
int SEED_EncryptCFB64(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16],
                      int feedbackBytes);
int SEED_DecryptCFB64(const SeedRoundKeys* rk, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16],
                      int feedbackBytes);

}  // namespace zd
