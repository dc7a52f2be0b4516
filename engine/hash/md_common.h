// The block buffering, bit counting and padding shared by the four digests;
// each digest supplies its compression over whole 64-octet blocks.
#pragma once
#include <cstring>

#include "engine/hash/hash.h"
#include "platform/platform.h"

namespace zd::hash {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t load32le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // x86-64 is little-endian
}
inline uint32_t load32be(const uint8_t* p) { return __builtin_bswap32(load32le(p)); }
inline void store32le(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store32be(uint8_t* p, uint32_t v) { store32le(p, __builtin_bswap32(v)); }

using Compress = void (*)(uint32_t* state, const uint8_t* data, size_t blocks);

template <class Ctx>
void update(Ctx* c, const uint8_t* data, size_t len, Compress compress) {
  if (len == 0) return;
  size_t have = (c->countLow >> 3) & 63;
  uint32_t low = c->countLow + static_cast<uint32_t>(len << 3);
  if (low < c->countLow) ++c->countHigh;
  c->countLow = low;
  c->countHigh += static_cast<uint32_t>(static_cast<uint64_t>(len) >> 29);
  if (have) {
    size_t take = 64 - have;
    if (len < take) {
      std::memcpy(c->block + have, data, len);
      return;
    }
    std::memcpy(c->block + have, data, take);
    compress(c->state, c->block, 1);
    data += take;
    len -= take;
  }
  if (len >= 64) {
    compress(c->state, data, len / 64);
    data += len & ~static_cast<size_t>(63);
    len &= 63;
  }
  if (len) std::memcpy(c->block, data, len);
}

// Pads with 0x80, zeros to 56 mod 64 and the 64-bit bit count, then writes
// `words` state words in the digest's byte order and wipes the context.
template <class Ctx>
void finish(Ctx* c, uint8_t* out, int words, bool bigEndian, Compress compress) {
  size_t have = (c->countLow >> 3) & 63;
  c->block[have++] = 0x80;
  if (have > 56) {
    std::memset(c->block + have, 0, 64 - have);
    compress(c->state, c->block, 1);
    have = 0;
  }
  std::memset(c->block + have, 0, 56 - have);
  if (bigEndian) {
    store32be(c->block + 56, c->countHigh);
    store32be(c->block + 60, c->countLow);
  } else {
    store32le(c->block + 56, c->countLow);
    store32le(c->block + 60, c->countHigh);
  }
  compress(c->state, c->block, 1);
  for (int i = 0; i < words; ++i) {
    if (bigEndian) store32be(out + 4 * i, c->state[i]);
    else store32le(out + 4 * i, c->state[i]);
  }
  zd::secureWipe(c, sizeof(*c));
}

// Init, Update and Final on a context of its own.
template <class Ctx>
void oneShot(uint8_t* out, const uint8_t* data, size_t len, void (*init)(Ctx*),
             void (*upd)(Ctx*, const uint8_t*, size_t), void (*fin)(Ctx*, uint8_t*)) {
  Ctx c;
  init(&c);
  upd(&c, data, len);
  fin(&c, out);
}

}  // namespace zd::hash
