// Byte-order helpers for the cipher code.  Words are always assembled with
// memcpy and shifts, so the ciphers make no assumption about alignment.
#pragma once
#include <cstdint>
#include <cstring>

// The round functions must be inlined into their loops for the tables'
// state to stay in registers; the compiler's own judgement sometimes
// keeps them out of line.
#define ZD_ROUND_INLINE inline __attribute__((always_inline))

namespace zd::cipher {

// The library targets little-endian Linux; the LE loads are plain copies.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host expected");

inline uint32_t load32be(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
inline void store32be(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
inline uint32_t load32le(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32le(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

constexpr uint32_t rotl32(uint32_t v, unsigned n) { return (v << (n & 31)) | (v >> ((32 - n) & 31)); }
constexpr uint32_t rotr32(uint32_t v, unsigned n) { return (v >> (n & 31)) | (v << ((32 - n) & 31)); }

}  // namespace zd::cipher
