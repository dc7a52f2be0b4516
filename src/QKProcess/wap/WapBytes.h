// Big-endian length prefixes of the WAP message formats, written and read
// through the bounds-safe reader.
#pragma once
#include <cstdint>

#include "base/BinStr.h"
#include "base/ByteReader.h"

namespace zd::wap {

inline void putU16(BinStr& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}

// The value after its u8 or u16 length; false (nothing written) when the
// value is longer than the prefix can say.
inline bool putU8Block(BinStr& out, const BinStr& value) {
  if (value.getLength() > 0xFF) return false;
  out += static_cast<char>(value.getLength());
  out += value;
  return true;
}
inline bool putU16Block(BinStr& out, const BinStr& value) {
  if (value.getLength() > 0xFFFF) return false;
  putU16(out, static_cast<uint16_t>(value.getLength()));
  out += value;
  return true;
}

inline bool readU16(ByteReader& in, uint16_t& v) {
  uint8_t hi = 0, lo = 0;
  if (!in.peek(hi) || !in.peek(lo, 1)) return false;
  in.skip(2);
  v = static_cast<uint16_t>((hi << 8) | lo);
  return true;
}

// The value after a u8 length; false (nothing consumed of the value) when
// the prefix or the value is cut.
inline bool readU8Block(ByteReader& in, ByteReader& value) {
  uint8_t n = 0;
  return in.readByte(n) && in.split(n, value);
}

}  // namespace zd::wap
