// Helpers for the ASN.1 tests: hex in and out of BinStr, and error texts
// with their "[file:line]" site markers removed, so tables can name the
// rest of a trail exactly.
#pragma once
#include <string>

#include "common/binstr.h"

namespace asn1test {

inline BinStr bin(const std::string& hexText) { return zdtest::binHex(hexText); }
using zdtest::hexOf;

// "[a.cpp:12]X::m-v(1),[b.cpp:3]Y::n-w(2),text" -> "X::m-v(1),Y::n-w(2),text"
inline std::string withoutSites(const BinStr& text) {
  std::string s(text.c_str(), static_cast<size_t>(text.getLength())), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '[') {
      size_t close = s.find(']', i);
      size_t colon = s.find(':', i);
      if (close != std::string::npos && colon < close && s.find_first_not_of("0123456789", colon + 1) == close) {
        i = close;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace asn1test
