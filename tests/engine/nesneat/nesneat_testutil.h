// Helpers shared by the NES and NEAT tests.
#pragma once
#include <cstdint>
#include <random>

#include "common/testutil.h"
#include "engine/cipher/nes_tables.h"

namespace nesneattest {

inline zdtest::Bytes randomBytes(std::mt19937& rng, size_t n) {
    zdtest::Bytes b(n);
    for (auto& v : b) v = uint8_t(rng());
    return b;
}

// Multiplication in NES's field, bit by bit: independent of the tables.
inline uint8_t gmul(uint8_t a, uint8_t b) {
    unsigned r = 0, x = a;
    for (; b; b >>= 1, x <<= 1) {
        if (x & 0x100) x ^= zd::NesFieldPoly;
        if (b & 1) r ^= x;
    }
    return uint8_t(r);
}

}  // namespace nesneattest
