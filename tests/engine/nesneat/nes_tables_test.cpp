// The NES constants checked against the algebra they claim, with naive field
// arithmetic of the test's own rather than the tables themselves.
#include <gtest/gtest.h>

#include <vector>

#include "engine/cipher/nes_tables.h"
#include "nesneat_testutil.h"

namespace {

using nesneattest::gmul;

using Matrix = std::vector<std::vector<uint8_t>>;

// Tries all nonzero bytes; 0 has no inverse and gives 0.
uint8_t ginv(uint8_t a) {
    for (int b = 1; b < 256; ++b)
        if (gmul(a, uint8_t(b)) == 1) return uint8_t(b);
    return 0;
}

Matrix circulant(const std::vector<uint8_t>& row) {
    const size_t n = row.size();
    Matrix m(n, std::vector<uint8_t>(n));
    // Each row is the one above rotated right by one, so m[1][0] is the last element of row.
    // Adding n keeps the unsigned index from going below zero.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) m[i][j] = row[(j + n - i) % n];
    return m;
}

// Gaussian elimination on a copy, since the rows are overwritten. Clearing below the pivots is
// enough to tell whether one is missing.
bool nonsingular(Matrix m) {
    const size_t n = m.size();
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        while (p < n && m[p][c] == 0) ++p;
        // No nonzero entry is left in this column at or below the diagonal, so the matrix is
        // singular.
        if (p == n) return false;
        std::swap(m[c], m[p]);
        const uint8_t iv = ginv(m[c][c]);
        for (size_t r = c + 1; r < n; ++r) {
            const uint8_t f = gmul(m[r][c], iv);
            // Subtraction in this field is XOR. The factor f was taken beforehand because the
            // first step, k = c, clears the entry it came from.
            for (size_t k = c; k < n; ++k) m[r][k] ^= gmul(f, m[c][k]);
        }
    }
    return true;
}

// Every square submatrix nonsingular: a change in k bytes of a column
// changes at least n - k + 1 bytes of its image.
bool isMds(const Matrix& m) {
    const unsigned n = unsigned(m.size());
    // rows and cols are bit masks of the chosen rows and columns. For n = 8 there are 255 * 255
    // pairs, of which the 12869 with equally many bits are square and get tested.
    for (unsigned rows = 1; rows < (1u << n); ++rows)
        for (unsigned cols = 1; cols < (1u << n); ++cols) {
            if (__builtin_popcount(rows) != __builtin_popcount(cols)) continue;
            Matrix s;
            for (unsigned i = 0; i < n; ++i) {
                if (!(rows >> i & 1)) continue;
                s.emplace_back();
                for (unsigned j = 0; j < n; ++j)
                    if (cols >> j & 1) s.back().push_back(m[i][j]);
            }
            if (!nonsingular(s)) return false;
        }
    return true;
}

// Byte 0 is the top one, so row 0 of a column sits in bits 24 to 31.
uint8_t byteOf(uint32_t w, int i) { return uint8_t(w >> (24 - 8 * i)); }

// The inverse matrices as the tables hold them: column j of row i is byte i
// of InvMix[j][1]; the lower rows of the 8x8 one follow from circularity.
Matrix inverseA() {
    std::vector<uint8_t> row;
    for (int j = 0; j < 4; ++j) row.push_back(byteOf(zd::NesInvMixTabA[j][1], 0));
    return circulant(row);
}
Matrix inverseB() {
    std::vector<uint8_t> row;
    for (int j = 0; j < 8; ++j) row.push_back(byteOf(zd::NesInvMixTabB[j][1], 0));
    return circulant(row);
}
Matrix matrixA() { return circulant({std::begin(zd::NesRowA), std::end(zd::NesRowA)}); }
Matrix matrixB() { return circulant({std::begin(zd::NesRowB), std::end(zd::NesRowB)}); }

TEST(NesTables, FieldPolynomialIsIrreducibleOfDegree8) {
    // The division below starts at bit 8, so it depends on this.
    ASSERT_EQ(zd::NesFieldPoly >> 8, 1);
    // No polynomial of degree 1..4 divides it.
    for (unsigned d = 2; d < 32; ++d) {
        unsigned r = zd::NesFieldPoly;
        const int dd = 31 - __builtin_clz(d);
        // Long division: d is lined up under each leading bit in turn and XORed away, leaving the
        // remainder in r.
        for (int s = 8 - dd; s >= 0; --s)
            if (r >> (s + dd) & 1) r ^= d << s;
        EXPECT_NE(r, 0u) << "divisible by " << d;
    }
}

TEST(NesTables, SBoxIsAPermutationWithoutFixedPointsAndInverseUndoesIt) {
    bool seen[256] = {};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = zd::NesSBox[x];
        EXPECT_FALSE(seen[s]) << "value " << int(s) << " twice";
        // 256 inputs without a repeated output must reach all 256 values.
        seen[s] = true;
        EXPECT_EQ(zd::NesInvSBox[s], x);
        EXPECT_NE(s, x);
        EXPECT_NE(s, x ^ 0xFF);
    }
}

TEST(NesTables, SBoxResistsDifferentialAndLinearAttacks) {
    int worst = 0;
    // A difference of 0 is left out, as it would count 256 for output difference 0. The counts are
    // even, because x and x ^ dx give the same pair.
    for (int dx = 1; dx < 256; ++dx) {
        int count[256] = {};
        for (int x = 0; x < 256; ++x) ++count[zd::NesSBox[x] ^ zd::NesSBox[x ^ dx]];
        for (int c : count) worst = std::max(worst, c);
    }
    EXPECT_EQ(worst, 4);
    int bias = 0;  // largest |#{x : a.x = b.S(x)} - 128|
    // b = 0 is left out because with a = 0 it agrees for all 256 inputs and would hide the real
    // maximum.
    for (int a = 0; a < 256; ++a)
        for (int b = 1; b < 256; ++b) {
            int agree = 0;
            for (int x = 0; x < 256; ++x)
                agree += !(__builtin_popcount((a & x) ^ (b & zd::NesSBox[x])) & 1);
            bias = std::max(bias, std::abs(agree - 128));
        }
    // So the largest bias is 16: the best linear approximation holds for 112 or 144 inputs of 256,
    // not the ideal 128.
    EXPECT_EQ(128 - bias, 112);  // nonlinearity
}

TEST(NesTables, MatricesTimesTheirInversesAreTheIdentityAndAllAreMds) {
    const struct {
        Matrix m, inv;
    } cases[] = {{matrixA(), inverseA()}, {matrixB(), inverseB()}};
    for (const auto& c : cases) {
        const size_t n = c.m.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                uint8_t v = 0;
                // Row i of the matrix times column j of the inverse, with XOR as the sum.
                for (size_t k = 0; k < n; ++k) v ^= gmul(c.m[i][k], c.inv[k][j]);
                EXPECT_EQ(v, i == j ? 1 : 0) << n << "x" << n << " at " << i << "," << j;
            }
        EXPECT_TRUE(isMds(c.m)) << n << "x" << n;
        EXPECT_TRUE(isMds(c.inv)) << n << "x" << n << " inverse";
    }
}

// Entry [j][x] of every lookup table is column j of its matrix (upper four
// rows) times the S-boxed, inverse-S-boxed or plain byte x.
TEST(NesTables, EveryLookupEntryIsItsMatrixColumnTimesItsByte) {
    const Matrix ma = matrixA(), mb = matrixB(), ia = inverseA(), ib = inverseB();
    const uint8_t* none = nullptr;
    const struct {
        const char* name;
        // Points at the first entry, so tables of four and eight columns can both be walked flat
        // as 256 * j + x.
        const uint32_t* table;
        int columns;
        const Matrix* m;
        const uint8_t* sbox;
    } cases[] = {
        {"NesEncTabA", &zd::NesEncTabA[0][0], 4, &ma, zd::NesSBox},
        {"NesEncTabB", &zd::NesEncTabB[0][0], 8, &mb, zd::NesSBox},
        {"NesDecTabA", &zd::NesDecTabA[0][0], 4, &ia, zd::NesInvSBox},
        {"NesDecTabB", &zd::NesDecTabB[0][0], 8, &ib, zd::NesInvSBox},
        {"NesInvMixTabA", &zd::NesInvMixTabA[0][0], 4, &ia, none},
        {"NesInvMixTabB", &zd::NesInvMixTabB[0][0], 8, &ib, none},
    };
    for (const auto& c : cases) {
        int wrong = 0;
        for (int j = 0; j < c.columns; ++j)
            for (int x = 0; x < 256; ++x) {
                const uint8_t v = c.sbox ? c.sbox[x] : uint8_t(x);
                // A 32-bit entry holds four rows. For the 8x8 matrices the lower four need no
                // table: m[i + 4][j] equals m[i][(j + 4) % 8], so m[4][0] is m[0][4].
                for (int i = 0; i < 4; ++i)
                    wrong += byteOf(c.table[256 * j + x], i) != gmul((*c.m)[i][j], v);
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

}  // namespace
