// Conversions between the tests' byte vectors and BinStr.  Header-only: only
// the test programs that link base include it.
#pragma once
#include <string>

#include "base/BinStr.h"
#include "testutil.h"

namespace zdtest {

inline BinStr bin(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }
inline BinStr binHex(const std::string& h) { return bin(hex(h)); }
inline Bytes bytesOf(const BinStr& s) { return Bytes(s.data(), s.data() + s.getLength()); }
inline std::string hexOf(const BinStr& s) { return toHex(s.data(), static_cast<size_t>(s.getLength())); }

}  // namespace zdtest
