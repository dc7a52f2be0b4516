/*
 * Formats into a fixed stack buffer and returns the characters as a string; format only gathers
 * its arguments for formatV.
 */
#include "base/Format.h"

#include <cstdio>

namespace zd {

BinStr formatV(const char* fmt, va_list ap) {
  if (fmt == nullptr || fmt[0] == 0) return BinStr();
  char area[BinStr::kFormatMax];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int n = std::vsnprintf(area, sizeof area, fmt, ap);
#pragma GCC diagnostic pop
  // A formatting error gives an empty string.
  if (n < 0) n = 0;
  if (n > BinStr::kFormatMax - 1) n = BinStr::kFormatMax - 1;
  return BinStr(area, n);
}

BinStr format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  BinStr text = formatV(fmt, ap);
  va_end(ap);
  return text;
}

}  // namespace zd
