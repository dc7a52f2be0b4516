// Branch-free selection for code that handles secrets: masks instead of
// comparisons, and table reads that touch every entry whole, so that neither
// the branches taken nor the addresses read depend on a secret value.
#pragma once
#include <cstdint>

#include "engine/bn/montword.h"

namespace zd::bn {

// All ones when a == b, else zero.
inline uint64_t ctEqualMask(uint64_t a, uint64_t b) {
  const uint64_t d = a ^ b;
  uint64_t m = ((d | (0 - d)) >> 63) - 1;
  // The empty statement hides the mask's origin, so the compiler cannot turn
  // the selections below back into a comparison and a branch.
  __asm__("" : "+r"(m));
  return m;
}

// out = entry idx of a table of `entries` entries of `words` words, `stride`
// words apart; every word of every entry is read.
inline void ctTableRead(uint64_t* out, const uint64_t* table, int entries, int stride, int words, uint64_t idx) {
  for (int i = 0; i < words; ++i) out[i] = 0;
  for (int j = 0; j < entries; ++j) {
    const uint64_t hit = ctEqualMask(static_cast<uint64_t>(j), idx);
    const uint64_t* e = table + static_cast<size_t>(j) * static_cast<size_t>(stride);
    for (int i = 0; i < words; ++i) out[i] |= e[i] & hit;
    trace(TraceEvent::kRead, j);
  }
}

}  // namespace zd::bn
