// What every fuzz target asks of a decoder: whatever it accepts it writes
// back, and what it writes reads again and writes the same octets.
#pragma once
#include "base/BinStr.h"

namespace zdfuzz {

inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

// The value in v, decoded from some input, written, read into a fresh T and
// written again: both writings are equal.  A value that cannot be written
// (its status says so) is left alone.
template <class T>
void rewritesItself(T& v) {
  BinStr der = v.toASN1Object();
  if (v.getStatus() != 0) return;
  T again;
  require(again.fromASN1Object(der) == 0);
  require(again.toASN1Object() == der);
}

template <class T>
void roundTrip(const BinStr& in) {
  T v;
  if (v.fromASN1Object(in) == 0) rewritesItself(v);
}

}  // namespace zdfuzz
