// The DES CBC-MAC of FIPS 113 (ANSI X9.9): the last block of a DES-CBC
// encryption of the data under a zero IV, the final partial block padded
// with zero bytes.  Staged so that data may arrive in pieces of any length.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/des.h"

namespace zd {

struct DesMacContext {
  int32_t count;         // bytes held in partial, 0..7 between calls
  uint8_t partial[8];    // the start of the block not yet processed
  uint32_t chaining[2];  // the chaining block, in DES block-word form
  DesKeySchedule schedule;
};

// Returns DES_SetKey's result: kCipherOk, or kCipherWeakKey after which the
// context must not be used.
int DESMAC_Init(DesMacContext* ctx, const uint8_t key[8]);
void DESMAC_Update(DesMacContext* ctx, const uint8_t* data, size_t len);
// Writes the MAC of everything added so far; the context is unchanged, so
// more data may follow.
void DESMAC_Final(const DesMacContext* ctx, uint8_t mac[8]);

}  // namespace zd
