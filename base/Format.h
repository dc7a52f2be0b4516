// printf into a BinStr: request heads, names and the texts of errors alike.
#pragma once
#include <cstdarg>

#include "base/BinStr.h"

namespace zd {

// Outside data (OID text, time text, names) must be a %s argument, never
// fmt.  The text is cut at BinStr::kFormatMax - 1 characters (the head
// stays); empty for a null or empty fmt.
BinStr format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
BinStr formatV(const char* fmt, va_list ap);

}  // namespace zd
