// Length octets of a BER TLV, read through the bounded reader.  Shared by
// the value decoder, the component index of constructed values and the
// flattening of constructed strings.
#pragma once
#include <cstdint>

#include "base/ByteReader.h"

namespace zd::ber {

enum class LengthForm { Short, Long, Indefinite };
enum class LengthFault { None, Missing, OctetsRunPast, TooManyOctets };

struct Length {
  LengthForm form = LengthForm::Short;
  uint64_t value = 0;
};

// Long forms carry at most 4 octets: longer ones (and the reserved 0xFF)
// are refused, so a length always fits 32 bits.
inline LengthFault readLength(ByteReader& in, Length& out) {
  uint8_t first = 0;
  if (!in.readByte(first)) return LengthFault::Missing;
  if (first < 0x80) {
    out = {LengthForm::Short, first};
    return LengthFault::None;
  }
  if (first == 0x80) {
    out = {LengthForm::Indefinite, 0};
    return LengthFault::None;
  }
  unsigned count = first & 0x7Fu;
  if (count > 4) return LengthFault::TooManyOctets;
  if (count > in.remaining()) return LengthFault::OctetsRunPast;
  uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t b = 0;
    in.readByte(b);
    value = (value << 8) | b;
  }
  out = {LengthForm::Long, value};
  return LengthFault::None;
}

}  // namespace zd::ber
