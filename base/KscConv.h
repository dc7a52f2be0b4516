// Korean text conversion between CP949 (the system's own text), UCS-2 in
// little-endian byte order and UTF-8.
//
// Towards Unicode, CP949 codes 0x8141..0xC8FE are covered (the extended
// Hangul block, the KS X 1001 symbol and Hangul rows); towards CP949 only
// ASCII and the 11172 Hangul syllables are, everything else becomes "?".
// All functions return 0 on success.  The BinStr forms replace the output
// only on success; an empty input gives an empty output.
#pragma once
#include <cstdint>

#include "base/BinStr.h"

// CP949 -> UCS-2LE.  2: a code outside the table (or a lead byte without
// trail byte); 3: no memory.  Undefined codes inside the table give U+0000.
int KscToUcs2(const BinStr& cp949, BinStr& ucs2le);
// Over buffers: *outLen is the capacity on entry and the bytes written on
// return.  1: capacity below 1; 2: a code outside the table; 3: capacity
// exceeded.
int KscToUcs2Buffer(const uint8_t* in, int len, uint8_t* out, int* outLen);

// UCS-2LE -> CP949.  3: no memory.  A last byte without partner becomes "?".
int Ucs2ToKsc(const BinStr& ucs2le, BinStr& cp949);
// 1: capacity below 1; 2 or 3: capacity exceeded (before a unit, or inside a
// two-byte code).
int Ucs2ToKscBuffer(const uint8_t* in, int len, uint8_t* out, int* outLen);

// The length of the longest prefix of the CP949 text in[0..len) that holds
// at most limit bytes and ends between two characters: a byte of 0x80 or
// above leads a two-byte code, so a cut never separates it from its trail.
int KscCutLength(const uint8_t* in, int len, int limit);

// Exchanges the bytes of every 16-bit unit in place.  1 when len is odd
// (nothing changed); len below 1 does nothing.
int SwapUcs2Bytes(uint8_t* buf, int len);

// UCS-2LE -> UTF-8 (one to three bytes per unit).  1: odd length, utf8 left
// empty; 3: no memory.
int Ucs2ToUtf8(const BinStr& ucs2le, BinStr& utf8);
// UTF-8 -> UCS-2LE keeping ASCII and Hangul syllables; every other byte
// becomes one "?".  0, or 3 when out of memory.
int Utf8ToUcs2(const BinStr& utf8, BinStr& ucs2le);

// CP949 -> UTF-8 and back through UCS-2.  1: the first step failed; 2: the
// second.
int KscToUtf8(const BinStr& cp949, BinStr& utf8);
int Utf8ToKsc(const BinStr& utf8, BinStr& cp949);
