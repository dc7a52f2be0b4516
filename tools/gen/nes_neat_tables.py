#!/usr/bin/env python3
"""Derives every constant of the NES and NEAT block ciphers and writes the
two headers the library compiles:

    engine/cipher/nes_tables.h    S-box, its inverse and the six lookup tables
    engine/cipher/neat_tables.h   the selector tables and the schedule constants

These values are part of every NES or NEAT ciphertext and of every NEAT key
the system hands out, so they are derived here by fixed rules and never typed
by hand; a test runs this program and compares its output with the committed
headers.  The rules and the reasons for them are in engine/cipher/NES_NEAT.md.

    python3 tools/gen/nes_neat_tables.py            rewrite the headers in the tree
    python3 tools/gen/nes_neat_tables.py --out DIR  write them into DIR instead
"""
import argparse
import itertools
import os
import sys

# ---------------------------------------------------------------- GF(2^8)


def poly_mod(a, m):
    """Remainder of the GF(2)[x] polynomial a modulo m (both as bit masks)."""
    dm = m.bit_length()
    while a.bit_length() >= dm:
        a ^= m << (a.bit_length() - dm)
    return a


def is_irreducible(p):
    deg = p.bit_length() - 1
    # A reducible polynomial has a factor of degree at most deg/2.
    for d in range(2, 1 << (deg // 2 + 1)):
        if poly_mod(p, d) == 0:
            return False
    return True


class Field:
    def __init__(self, poly):
        self.poly = poly
        self.exp = [0] * 510
        self.log = [0] * 256
        x = 1
        for i in range(255):
            self.exp[i] = x
            self.log[x] = i
            x = self.mul_slow(x, 2)
        assert x == 1
        for i in range(255, 510):
            self.exp[i] = self.exp[i - 255]

    def mul_slow(self, a, b):
        r = 0
        while b:
            if b & 1:
                r ^= a
            b >>= 1
            a <<= 1
            if a & 0x100:
                a ^= self.poly
        return r

    def mul(self, a, b):
        if a == 0 or b == 0:
            return 0
        return self.exp[self.log[a] + self.log[b]]

    def inv(self, a):
        return 0 if a == 0 else self.exp[(255 - self.log[a]) % 255]


def smallest_primitive_polynomial():
    """x^8 + ... + 1, irreducible, with x generating the multiplicative group."""
    for p in range(0x101, 0x200, 2):
        if not is_irreducible(p):
            continue
        f = Field.__new__(Field)
        f.poly = p

        def power(e):
            r, b = 1, 2
            while e:
                if e & 1:
                    r = f.mul_slow(r, b)
                b = f.mul_slow(b, b)
                e >>= 1
            return r
        if power(255) == 1 and all(power(255 // q) != 1 for q in (3, 5, 17)):
            return p
    raise AssertionError("no primitive polynomial")


# ---------------------------------------------------------------- S-box


def rotl8(x, n):
    return ((x << n) | (x >> (8 - n))) & 0xFF


def affine(y):
    # Each output bit is the XOR of five input bits; five taps (an odd count)
    # make the map invertible over GF(2).
    return y ^ rotl8(y, 1) ^ rotl8(y, 2) ^ rotl8(y, 3) ^ rotl8(y, 4)


def make_sbox(field):
    base = [affine(field.inv(x)) for x in range(256)]
    for c in range(256):
        s = [b ^ c for b in base]
        if all(s[x] != x and s[x] != x ^ 0xFF for x in range(256)):
            return s, c
    raise AssertionError("no constant avoids fixed points")


def differential_uniformity(s):
    worst = 0
    for dx in range(1, 256):
        count = [0] * 256
        for x in range(256):
            count[s[x] ^ s[x ^ dx]] += 1
        worst = max(worst, max(count))
    return worst


def walsh(f):
    """Walsh-Hadamard transform of the +-1 form of a Boolean function."""
    w = [1 - 2 * v for v in f]
    h = 1
    while h < 256:
        for i in range(0, 256, 2 * h):
            for j in range(i, i + h):
                a, b = w[j], w[j + h]
                w[j], w[j + h] = a + b, a - b
        h *= 2
    return w


def nonlinearity(s):
    best = 256
    for mask in range(1, 256):
        f = [bin(s[x] & mask).count("1") & 1 for x in range(256)]
        best = min(best, 128 - max(abs(v) for v in walsh(f)) // 2)
    return best


def algebraic_degree(s):
    deg = 0
    for bit in range(8):
        anf = [(s[x] >> bit) & 1 for x in range(256)]
        h = 1
        while h < 256:
            for i in range(256):
                if i & h:
                    anf[i] ^= anf[i ^ h]
            h *= 2
        deg = max(deg, max(bin(m).count("1") for m in range(256) if anf[m]))
    return deg


# ---------------------------------------------------------------- matrices


def circulant(row):
    n = len(row)
    return [[row[(j - i) % n] for j in range(n)] for i in range(n)]


def nonsingular(field, m):
    m = [r[:] for r in m]
    n = len(m)
    for c in range(n):
        p = next((r for r in range(c, n) if m[r][c]), None)
        if p is None:
            return False
        m[c], m[p] = m[p], m[c]
        iv = field.inv(m[c][c])
        for r in range(c + 1, n):
            if m[r][c]:
                f = field.mul(m[r][c], iv)
                m[r] = [m[r][k] ^ field.mul(f, m[c][k]) for k in range(n)]
    return True


def first_mds_circulant(field, n):
    """Lexicographically smallest first row (entries 1..255 compared as
    integers) whose n x n circulant matrix is MDS: every square submatrix is
    nonsingular.  A circulant is unchanged by shifting rows and columns
    together, so only submatrices that use row 0 need checking; each is
    checked as soon as the row entries it uses are fixed."""
    checks = [[] for _ in range(n)]
    for k in range(1, n + 1):
        for rows in itertools.combinations(range(n), k):
            if rows[0] != 0:
                continue
            for cols in itertools.combinations(range(n), k):
                last = max((c - r) % n for r in rows for c in cols)
                checks[last].append((rows, cols))
    row = [0] * n

    def fits(d):
        return all(nonsingular(field, [[row[(c - r) % n] for c in cols] for r in rows])
                   for rows, cols in checks[d])

    def extend(d):
        for v in range(1, 256):
            row[d] = v
            if fits(d) and (d == n - 1 or extend(d + 1)):
                return True
        return False
    assert extend(0)
    return row


def is_mds(field, m):
    n = len(m)
    for k in range(1, n + 1):
        for rows in itertools.combinations(range(n), k):
            for cols in itertools.combinations(range(n), k):
                if not nonsingular(field, [[m[r][c] for c in cols] for r in rows]):
                    return False
    return True


def inverse(field, m):
    n = len(m)
    a = [m[i][:] + [1 if i == j else 0 for j in range(n)] for i in range(n)]
    for c in range(n):
        p = next(r for r in range(c, n) if a[r][c])
        a[c], a[p] = a[p], a[c]
        iv = field.inv(a[c][c])
        a[c] = [field.mul(iv, v) for v in a[c]]
        for r in range(n):
            if r != c and a[r][c]:
                f = a[r][c]
                a[r] = [a[r][k] ^ field.mul(f, a[c][k]) for k in range(2 * n)]
    return [r[n:] for r in a]


# ---------------------------------------------------------------- pi


def pi_hex_fraction_words(count):
    """The first `count` 16-bit words of the hexadecimal fraction of pi
    (0x243F, 0x6A88, ...), by Machin's formula in integer arithmetic."""
    bits = 16 * count + 64

    def arctan_inv(x):
        one = 1 << bits
        term = one // x
        total, k, x2 = term, 1, x * x
        while term:
            term //= x2
            k += 2
            total += -term // k if (k // 2) % 2 else term // k
        return total
    pi = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    frac = (pi >> 64) & ((1 << (16 * count)) - 1)
    words = [(frac >> (16 * (count - 1 - i))) & 0xFFFF for i in range(count)]
    assert words[:8] == [0x243F, 0x6A88, 0x85A3, 0x08D3, 0x1319, 0x8A2E, 0x0370, 0x7344]
    return words


class WordStream:
    def __init__(self, words):
        self.words = words
        self.pos = 0

    def next(self):
        w = self.words[self.pos]
        self.pos += 1
        return w

    def below(self, n):
        """Uniform integer in [0, n) by rejection, so no value is favoured."""
        limit = 65536 - 65536 % n
        while True:
            w = self.next()
            if w < limit:
                return w % n


# ---------------------------------------------------------------- NEAT


def selector_candidates():
    """Every (Sel0..Sel7) column the cipher allows, in lexicographic order:
    Sel0 != Sel1; Sel2..Sel5 a permutation of 0..3 (so {Sel2,Sel3} and
    {Sel4,Sel5} are disjoint); Sel6 and Sel7 (equal or not) outside
    {Sel0,Sel1}."""
    out = []
    for s0, s1 in itertools.permutations(range(4), 2):
        rest = [v for v in range(4) if v not in (s0, s1)]
        for p in itertools.permutations(range(4)):
            for s6 in rest:
                for s7 in rest:
                    out.append((s0, s1) + p + (s6, s7))
    return sorted(out)


def make_neat(stream):
    consts = [stream.next() for _ in range(4)]
    cand = selector_candidates()
    assert len(cand) == 1152
    # The first 128 places of a Fisher-Yates shuffle driven by pi: 128
    # different columns, each drawn uniformly from those allowed.
    for z in range(128):
        j = z + stream.below(len(cand) - z)
        cand[z], cand[j] = cand[j], cand[z]
    sel = [[cand[z][t] for z in range(128)] for t in range(8)]
    return consts, sel


def check_neat(consts, sel):
    for z in range(128):
        s = [sel[t][z] for t in range(8)]
        assert all(0 <= v <= 3 for v in s)
        assert not {s[4], s[5]} & {s[2], s[3]}
        assert not {s[6], s[7]} & {s[0], s[1]}
        assert s[0] != s[1] and s[2] != s[3] and s[4] != s[5]
    assert len({tuple(sel[t][z] for t in range(8)) for z in range(128)}) == 128
    assert all(c not in (0, 1) for c in consts)


# ---------------------------------------------------------------- output


def word(bytes4):
    return (bytes4[0] << 24) | (bytes4[1] << 16) | (bytes4[2] << 8) | bytes4[3]


def column_table(field, m, values, columns):
    """Entry [j][x]: the word whose byte i is m[i][j] * values[x], i = 0..3."""
    return [[word([field.mul(m[i][j], values[x]) for i in range(4)]) for x in range(256)]
            for j in range(columns)]


def c_array(name, ctype, dims, flat, per_line, fmt):
    shape = "".join("[%d]" % d for d in dims)
    lines = ["inline constexpr %s %s%s = {" % (ctype, name, shape)]

    def emit(values, indent):
        for i in range(0, len(values), per_line):
            lines.append(indent + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    if len(dims) == 1:
        emit(flat, "    ")
    else:
        inner = len(flat) // dims[0]
        for r in range(dims[0]):
            lines.append("    {")
            emit(flat[r * inner:(r + 1) * inner], "        ")
            lines.append("    },")
    lines.append("};")
    return "\n".join(lines)


HEADER = """// Generated by tools/gen/nes_neat_tables.py: do not edit.  The values are
// part of every message and key written with this cipher; the rules that
// produce them are in engine/cipher/NES_NEAT.md.
#pragma once
#include <cstdint>

namespace zd {
"""


def nes_header(poly, sconst, sbox, inv_sbox, row_a, row_b, tables):
    chunks = [HEADER]
    chunks.append("// GF(2^8) modulus x^8+x^4+x^3+x^2+1 as a bit mask, the affine constant of\n"
                 "// the S-box, and the first rows of the circulant matrices MA and MB.")
    chunks.append("inline constexpr uint16_t NesFieldPoly = 0x%03X;" % poly)
    chunks.append("inline constexpr uint8_t NesAffineConst = 0x%02X;" % sconst)
    chunks.append(c_array("NesRowA", "uint8_t", [4], row_a, 8, "0x%02X"))
    chunks.append(c_array("NesRowB", "uint8_t", [8], row_b, 8, "0x%02X"))
    chunks.append("")
    chunks.append(c_array("NesSBox", "uint8_t", [256], sbox, 16, "0x%02X"))
    chunks.append(c_array("NesInvSBox", "uint8_t", [256], inv_sbox, 16, "0x%02X"))
    for name, t in tables:
        flat = [v for col in t for v in col]
        chunks.append("")
        chunks.append(c_array(name, "uint32_t", [len(t), 256], flat, 8, "0x%08X"))
    chunks.append("\n}  // namespace zd\n")
    return "\n".join(chunks)


def neat_header(consts, sel):
    chunks = [HEADER]
    chunks.append("// Multiplicative keys C0..C3 of the key schedule's left and right functions.")
    chunks.append(c_array("NeatScheduleConst", "uint16_t", [4], consts, 8, "0x%04X"))
    chunks.append("")
    chunks.append("// Sel0..Sel7: word indices of the exchange step, by selector index z.")
    chunks.append(c_array("NeatSelector", "uint16_t", [8, 128],
                         [v for t in sel for v in t], 16, "%d"))
    chunks.append("\n}  // namespace zd\n")
    return "\n".join(chunks)


def build():
    poly = smallest_primitive_polynomial()
    field = Field(poly)

    sbox, sconst = make_sbox(field)
    assert sorted(sbox) == list(range(256))
    inv_sbox = [0] * 256
    for x, y in enumerate(sbox):
        inv_sbox[y] = x
    assert differential_uniformity(sbox) == 4
    assert nonlinearity(sbox) == 112
    assert algebraic_degree(sbox) == 7

    row_a = first_mds_circulant(field, 4)
    row_b = first_mds_circulant(field, 8)
    ma, mb = circulant(row_a), circulant(row_b)
    assert is_mds(field, ma)
    ma_inv, mb_inv = inverse(field, ma), inverse(field, mb)
    # The inverse of a circulant is circulant: its rows 4..7 are the shifted
    # rows 0..3, which the layer-B tables rely on.
    assert ma_inv == circulant(ma_inv[0]) and mb_inv == circulant(mb_inv[0])

    ident = list(range(256))
    tables = [
        ("NesEncTabA", column_table(field, ma, sbox, 4)),
        ("NesEncTabB", column_table(field, mb, sbox, 8)),
        ("NesDecTabA", column_table(field, ma_inv, inv_sbox, 4)),
        ("NesDecTabB", column_table(field, mb_inv, inv_sbox, 8)),
        ("NesInvMixTabA", column_table(field, ma_inv, ident, 4)),
        ("NesInvMixTabB", column_table(field, mb_inv, ident, 8)),
    ]

    stream = WordStream(pi_hex_fraction_words(400))
    consts, sel = make_neat(stream)
    check_neat(consts, sel)

    return {
        "nes_tables.h": nes_header(poly, sconst, sbox, inv_sbox, row_a, row_b, tables),
        "neat_tables.h": neat_header(consts, sel),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", help="directory to write into (default: engine/cipher of this tree)")
    args = ap.parse_args()
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                   "engine", "cipher")
    os.makedirs(out, exist_ok=True)
    for name, text in build().items():
        with open(os.path.join(out, name), "w", newline="\n") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
