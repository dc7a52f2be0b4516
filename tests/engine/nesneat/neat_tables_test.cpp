// The NEAT constants and word arithmetic checked against their definitions.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/cipher/neat.h"
#include "engine/cipher/neat_tables.h"

namespace {

using zd::NeatSelector;

// Product modulo 65537 with 0 standing for 2^16, the slow way.
uint16_t naiveMul(uint32_t a, uint32_t b) {
    // The product is taken in 64 bits because 65536 * 65536 is 2^32, which wraps to 0 in 32. For a
    // = b = 0 the remainder is 1, since 65536 is -1 modulo 65537.
    const uint64_t p = uint64_t(a ? a : 65536) * (b ? b : 65536) % 65537;
    return uint16_t(p == 65536 ? 0 : p);
}

TEST(NeatTables, SelectorConditionsHoldForEveryIndex) {
    std::set<std::vector<int>> columns;
    for (int z = 0; z < 128; ++z) {
        int s[8];
        for (int t = 0; t < 8; ++t) {
            s[t] = NeatSelector[t][z];
            ASSERT_LE(s[t], 3) << "Sel" << t << "[" << z << "]";
        }
        // What decryption relies on: the words an exchange step reads are
        // never the ones it writes.
        EXPECT_TRUE(s[4] != s[2] && s[4] != s[3] && s[5] != s[2] && s[5] != s[3]) << z;
        EXPECT_TRUE(s[6] != s[0] && s[6] != s[1] && s[7] != s[0] && s[7] != s[1]) << z;
        // Equal targets would put both XORs of a half-step on one word, and equal sources would
        // use one word twice.
        EXPECT_NE(s[0], s[1]) << z;
        EXPECT_NE(s[2], s[3]) << z;
        EXPECT_NE(s[4], s[5]) << z;
        columns.insert({s, s + 8});
    }
    EXPECT_EQ(columns.size(), 128u) << "selector columns repeat";
}

// Run with the tables alone, the exchange step of every index undoes itself.
TEST(NeatTables, ExchangeStepOfEveryIndexIsAnInvolution) {
    std::mt19937 rng(5);
    for (int z = 0; z < 128; ++z) {
        uint16_t l[4], r[4];
        for (int i = 0; i < 4; ++i) l[i] = uint16_t(rng()), r[i] = uint16_t(rng());
        const uint16_t l0[4] = {l[0], l[1], l[2], l[3]}, r0[4] = {r[0], r[1], r[2], r[3]};
        // The second pass XORs the same values in again: the r words read are not those the r
        // writes change, and the l words read are not those the l writes change, so both sides
        // return to their start.
        for (int pass = 0; pass < 2; ++pass) {
            l[NeatSelector[0][z]] ^= r[NeatSelector[2][z]];
            l[NeatSelector[1][z]] ^= r[NeatSelector[3][z]];
            r[NeatSelector[4][z]] ^= l[NeatSelector[6][z]];
            r[NeatSelector[5][z]] ^= l[NeatSelector[7][z]];
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(l[i], l0[i]) << z;
            EXPECT_EQ(r[i], r0[i]) << z;
        }
    }
}

TEST(NeatTables, ScheduleConstantsAreRealMultipliers) {
    // Multiplying by 1 leaves a word as it is, and multiplying by 0 merely negates it modulo
    // 65537.
    for (uint16_t c : zd::NeatScheduleConst) {
        EXPECT_NE(c, 0);  // 0 is -1
        EXPECT_NE(c, 1);
    }
}

TEST(NeatMul, AgreesWithTheNaiveProductForEveryWord) {
    const uint16_t others[] = {0, 1, 2, 0x8000, 0xFFFF, 0x243F, 0x1234, 0xFFFE};
    int wrong = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap before reaching 65536 and the
    // loop would not end.
    for (uint32_t a = 0; a < 65536; ++a)
        for (uint16_t b : others) wrong += zd::NeatMul(uint16_t(a), b) != naiveMul(a, b);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(zd::NeatMul(0, 0), 1);
    EXPECT_EQ(zd::NeatMul(0, 1), 0);
}

TEST(NeatMul, InverseOfEveryWord) {
    int wrong = 0;
    for (uint32_t x = 0; x < 65536; ++x) wrong += naiveMul(x, zd::NeatMulInverse(uint16_t(x))) != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(zd::NeatMulInverse(0), 0);
    EXPECT_EQ(zd::NeatMulInverse(1), 1);
    // 2 * 32769 is 65538, which is 1 modulo 65537. For the next line, 65535 is -2 and -2 * 32768
    // is -65536, again 1.
    EXPECT_EQ(zd::NeatMulInverse(2), 32769);
    EXPECT_EQ(zd::NeatMulInverse(65535), 32768);
}

}  // namespace
