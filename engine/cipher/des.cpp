/*
 * Runs DES and triple DES on 8-byte blocks, using lookup tables worked out at compile time. A key
 * is first expanded into sixteen pairs of subkey words; a block is then split into two big-endian
 * halves, permuted, passed through the rounds and permuted back. Triple DES chains three passes of
 * rounds between a single pair of permutations. The ECB, CBC, CFB and OFB functions supply this
 * block step to shared mode templates through two small adapter types. A schedule must be filled
 * before a block or mode function reads it.
 */
#include "engine/cipher/des.h"

#include <cstring>

#include "engine/cipher/modes.h"
#include "engine/cipher/words.h"
#include "platform/platform.h"

namespace zd {
namespace {

using cipher::load32be;
using cipher::rotl32;
using cipher::rotr32;
using cipher::store32be;

// The FIPS 46-3 tables, bit positions counted from 1 at the most
// significant bit as the standard counts them.
constexpr uint8_t kSBox[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11,
     9, 5, 3, 8, 4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5,
     11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10,
     6, 9, 11, 5, 0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2,
     11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12,
     11, 15, 1, 13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4,
     15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1,
     10, 14, 9, 10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9,
     4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10,
     3, 9, 8, 6, 4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6,
     15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14,
     0, 11, 3, 8, 9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10,
     11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12,
     2, 15, 8, 6, 1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7,
     9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11,
     0, 14, 9, 2, 7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13,
     15, 12, 9, 0, 3, 5, 6, 11},
};
// Entry i names the input bit that becomes output bit i + 1, so the first output bit comes from
// input bit 16.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// The first 28 entries fill C and the last 28 fill D. No multiple of 8 appears, which is how the
// parity bits drop out of the schedule.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries stay within 1..28 and the rest within 29..56, so S-boxes 1 to 4 take their
// key bits from C alone and 5 to 8 from D alone.
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The rotations accumulate from round to round and add up to 28, a full turn of each 28-bit half.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// One round's two subkey words from the 56-bit C||D register: Permuted
// Choice 2, then groups 6,4,2,0 and 7,5,3,1 in bytes 0..3 of the two words
// (matching the round's lookups), the first word stored rotated so that the
// round can XOR before it rotates.  Returned as k0 | k1 << 32.
constexpr uint64_t roundWords(uint64_t cd) {
  uint64_t sub = 0;
  // Position p counted from 1 at the top of 56 bits sits at shift 56 - p, so the first entry, 14,
  // reads bit 42. The first bit selected ends up as bit 47 of sub.
  for (int i = 0; i < 48; ++i) sub = (sub << 1) | ((cd >> (56 - kPC2[i])) & 1);
  uint32_t g[8] = {};
  for (int j = 0; j < 8; ++j) g[j] = static_cast<uint32_t>(sub >> (42 - 6 * j)) & 63;
  // The round computes rotr32(r ^ k0, 4), which equals rotr32(r, 4) ^ rotr32(k0, 4). Rotating left
  // by 4 here therefore puts the groups back on byte boundaries at lookup time.
  uint32_t k0 = rotl32(g[6] | g[4] << 8 | g[2] << 16 | g[0] << 24, 4);
  uint32_t k1 = g[7] | g[5] << 8 | g[3] << 16 | g[1] << 24;
  return k0 | static_cast<uint64_t>(k1) << 32;
}

// roundWords is a pure bit selection, so it splits into the OR of eight
// tables, each indexed by one 7-bit field of C||D.
struct Pc2Tables {
  uint64_t t[8][128];
};
constexpr Pc2Tables makePc2() {
  Pc2Tables p{};
  // Field 0 is bits 55..49 of C||D and field 7 is bits 6..0. The shift 49 - 7 * f must match the
  // one in DES_ScheduleKey, or the lookups would select the wrong key bits.
  for (int f = 0; f < 8; ++f)
    for (uint64_t v = 0; v < 128; ++v) p.t[f][v] = roundWords(v << (49 - 7 * f));
  return p;
}
constexpr Pc2Tables kPc2 = makePc2();

// Round tables: S-box j followed by P, for a 6-bit index whose top bit is
// the first bit of the expanded group.  The halves are kept rotated left by
// one bit during the rounds, so the entries are too.
struct SpTables {
  uint32_t t[8][64];
};
constexpr SpTables makeSp() {
  SpTables sp{};
  for (int j = 0; j < 8; ++j)
    for (int x = 0; x < 64; ++x) {
      // The outer two bits of the index choose the row and the middle four the column. For x = 27
      // (binary 011011) the row is 1 and the column 13, where the first S-box holds 5.
      int row = ((x >> 4) & 2) | (x & 1), col = (x >> 1) & 15;
      // S-box 0 fills the top four bits and S-box 7 the lowest four, so the eight contributions
      // never overlap. The 5 from the example above becomes 0x50000000.
      uint32_t s = static_cast<uint32_t>(kSBox[j][row * 16 + col]) << (28 - 4 * j);
      uint32_t p = 0;
      // Applying P per S-box is possible because P only moves bits. In the example, bits 2 and 4
      // move to positions 17 and 31, giving 0x00008002, and the rotation below stores 0x00010004.
      for (int i = 0; i < 32; ++i) p |= ((s >> (32 - kP[i])) & 1u) << (31 - i);
      sp.t[j][x] = rotl32(p, 1);
    }
  return sp;
}
constexpr SpTables kSp = makeSp();

// The initial permutation on the two big-endian halves, by exchanges of
// masked bit groups; it leaves both halves rotated left by one bit.
inline void initialPermutation(uint32_t& l, uint32_t& r) {
  uint32_t w;
  // The masked difference w is XORed into both halves, which swaps the two groups without a
  // temporary copy. With l = 0xa0 and r = 0x05, w is 0x0f, leaving l = 0x50 and r = 0x0a.
  w = ((l >> 4) ^ r) & 0x0f0f0f0fu; r ^= w; l ^= w << 4;
  w = ((l >> 16) ^ r) & 0x0000ffffu; r ^= w; l ^= w << 16;
  w = ((r >> 2) ^ l) & 0x33333333u; l ^= w; r ^= w << 2;
  w = ((r >> 8) ^ l) & 0x00ff00ffu; l ^= w; r ^= w << 8;
  // Rotating r first lines up its even bits with the odd bits of l, so one mask can swap them in
  // place. Rotating l afterwards brings both halves to the same one-bit offset, which the round's
  // group positions and kSp rely on.
  r = rotl32(r, 1);
  w = (l ^ r) & 0xaaaaaaaau; l ^= w; r ^= w;
  l = rotl32(l, 1);
}
inline void finalPermutation(uint32_t& l, uint32_t& r) {
  // The same exchanges in reverse order (each one undoes itself).
  uint32_t w;
  // The rotations must be undone in step with the exchanges: l before the 0xaaaaaaaa swap and r
  // after it.
  l = rotr32(l, 1);
  w = (l ^ r) & 0xaaaaaaaau; l ^= w; r ^= w;
  r = rotr32(r, 1);
  w = ((r >> 8) ^ l) & 0x00ff00ffu; l ^= w; r ^= w << 8;
  w = ((r >> 2) ^ l) & 0x33333333u; l ^= w; r ^= w << 2;
  w = ((l >> 16) ^ r) & 0x0000ffffu; r ^= w; l ^= w << 16;
  w = ((l >> 4) ^ r) & 0x0f0f0f0fu; r ^= w; l ^= w << 4;
}

// One round: the expansion is implicit in the subkey layout (each byte of
// the two XOR results carries one 6-bit group in its low bits).
ZD_ROUND_INLINE void round(const uint32_t* k, uint32_t& l, uint32_t r) {
  // Because r is already rotated left by one, a further right rotation by 4 places expansion
  // groups 6, 4, 2 and 0 in the low six bits of bytes 0 to 3. The plain r already has groups 7, 5,
  // 3 and 1 there.
  uint32_t t = rotr32(r ^ k[0], 4);
  // The mask discards the top two bits of each byte, which belong to neighbouring groups. Only l
  // changes, so r is still intact for the second set of lookups.
  l ^= kSp.t[6][t & 63] ^ kSp.t[4][(t >> 8) & 63] ^ kSp.t[2][(t >> 16) & 63] ^ kSp.t[0][(t >> 24) & 63];
  t = r ^ k[1];
  l ^= kSp.t[7][t & 63] ^ kSp.t[5][(t >> 8) & 63] ^ kSp.t[3][(t >> 16) & 63] ^ kSp.t[1][(t >> 24) & 63];
}

// Sixteen rounds; on return l and r are exchanged (the pre-output block).
template <bool Decrypt>
inline void rounds(const DesKeySchedule* ks, uint32_t& l, uint32_t& r) {
  const uint32_t* k = ks->k;
#pragma GCC unroll 8
  // Each pass does two rounds with the halves' roles exchanged in the second call, which avoids a
  // swap after every round. Encryption uses subkeys 0,1 up to 14,15; decryption uses 15,14 down to
  // 1,0.
  for (int i = 0; i < 8; ++i) {
    int a = Decrypt ? 15 - 2 * i : 2 * i, b = Decrypt ? a - 1 : a + 1;
    round(k + 2 * a, l, r);
    round(k + 2 * b, r, l);
  }
  // After an even number of rounds l and r hold the true left and right halves, while the final
  // permutation expects the right half first.
  uint32_t t = l;
  l = r;
  r = t;
}

template <bool Decrypt>
inline void desBlock(const DesKeySchedule* ks, uint32_t& l, uint32_t& r) {
  initialPermutation(l, r);
  rounds<Decrypt>(ks, l, r);
  finalPermutation(l, r);
}

// The final permutation of one pass and the initial permutation of the next would cancel, so both
// are left out between passes. The exchange at the end of rounds must stay, since it puts the
// halves in the order the next pass starts from. The middle pass runs in the opposite direction,
// so if its key equals that of a neighbouring pass, the two cancel and single DES remains.
template <bool Decrypt>
inline void des3Block(const Des3KeySchedule* ks, uint32_t& l, uint32_t& r) {
  initialPermutation(l, r);
  rounds<Decrypt>(&ks->k[Decrypt ? 2 : 0], l, r);
  rounds<!Decrypt>(&ks->k[1], l, r);
  rounds<Decrypt>(&ks->k[Decrypt ? 0 : 2], l, r);
  finalPermutation(l, r);
}

// The two block-word forms: the public functions take little-endian words,
// the rounds work on big-endian halves.
template <class F>
inline void onWords(uint32_t block[2], F f) {
  // Bytes 01 02 03 04 arrive as the word 0x04030201 and become the half 0x01020304, in which the
  // standard's bit 1 is the most significant bit.
  uint32_t l = __builtin_bswap32(block[0]), r = __builtin_bswap32(block[1]);
  f(l, r);
  block[0] = __builtin_bswap32(l);
  block[1] = __builtin_bswap32(r);
}
template <class F>
inline void onBytes(const uint8_t* in, uint8_t* out, F f) {
  // Both halves are read before anything is stored, so in and out may be the same buffer.
  uint32_t l = load32be(in), r = load32be(in + 4);
  f(l, r);
  store32be(out, l);
  store32be(out + 4, r);
}

// Gives the mode templates a schedule type, a block size and the two block directions, all
// resolved at compile time with no object to create. Des3Cipher offers the same members, so either
// can be plugged in.
struct DesCipher {
  using Schedule = DesKeySchedule;
  static constexpr size_t kBlock = 8;
  static void encrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    onBytes(in, out, [ks](uint32_t& l, uint32_t& r) { desBlock<false>(ks, l, r); });
  }
  static void decrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    onBytes(in, out, [ks](uint32_t& l, uint32_t& r) { desBlock<true>(ks, l, r); });
  }
};
struct Des3Cipher {
  using Schedule = Des3KeySchedule;
  static constexpr size_t kBlock = 8;
  static void encrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    onBytes(in, out, [ks](uint32_t& l, uint32_t& r) { des3Block<false>(ks, l, r); });
  }
  static void decrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    onBytes(in, out, [ks](uint32_t& l, uint32_t& r) { des3Block<true>(ks, l, r); });
  }
};

// FIPS 74 weak keys, then the semi-weak pairs, in odd-parity form.
constexpr uint8_t kWeakKeys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, {0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe, 0xfe},
    {0xe0, 0xe0, 0xe0, 0xe0, 0xf1, 0xf1, 0xf1, 0xf1}, {0x1f, 0x1f, 0x1f, 0x1f, 0x0e, 0x0e, 0x0e, 0x0e},
    {0x01, 0xfe, 0x01, 0xfe, 0x01, 0xfe, 0x01, 0xfe}, {0xfe, 0x01, 0xfe, 0x01, 0xfe, 0x01, 0xfe, 0x01},
    {0x1f, 0xe0, 0x1f, 0xe0, 0x0e, 0xf1, 0x0e, 0xf1}, {0xe0, 0x1f, 0xe0, 0x1f, 0xf1, 0x0e, 0xf1, 0x0e},
    {0x01, 0xe0, 0x01, 0xe0, 0x01, 0xf1, 0x01, 0xf1}, {0xe0, 0x01, 0xe0, 0x01, 0xf1, 0x01, 0xf1, 0x01},
    {0x1f, 0xfe, 0x1f, 0xfe, 0x0e, 0xfe, 0x0e, 0xfe}, {0xfe, 0x1f, 0xfe, 0x1f, 0xfe, 0x0e, 0xfe, 0x0e},
    {0x01, 0x1f, 0x01, 0x1f, 0x01, 0x0e, 0x01, 0x0e}, {0x1f, 0x01, 0x1f, 0x01, 0x0e, 0x01, 0x0e, 0x01},
    {0xe0, 0xfe, 0xe0, 0xfe, 0xf1, 0xfe, 0xf1, 0xfe}, {0xfe, 0xe0, 0xfe, 0xe0, 0xfe, 0xf1, 0xfe, 0xf1},
};

}  // namespace

int DES_IsWeakKey(const uint8_t key[8]) {
  // The schedule never sees the parity bits, so neither does the test:
  // 00..00 schedules exactly like 01..01.
  for (const auto& w : kWeakKeys) {
    // Differences from all eight bytes gather in diff, which stays 0 only when the upper seven
    // bits of every byte match the table entry.
    int diff = 0;
    for (int i = 0; i < 8; ++i) diff |= (key[i] ^ w[i]) & 0xfe;
    if (diff == 0) return 1;
  }
  return 0;
}

void DES_ScheduleKey(DesKeySchedule* ks, const uint8_t key[8]) {
  // Loading big-endian makes the first key byte the most significant, so position p of kPC1 sits
  // at shift 64 - p.
  uint64_t k = (static_cast<uint64_t>(load32be(key)) << 32) | load32be(key + 4);
  uint64_t c = 0, d = 0;  // the 28-bit halves of Permuted Choice 1
  for (int i = 0; i < 28; ++i) {
    c = (c << 1) | ((k >> (64 - kPC1[i])) & 1);
    d = (d << 1) | ((k >> (64 - kPC1[28 + i])) & 1);
  }
  for (int r = 0; r < 16; ++r) {
    const int s = kShifts[r];
    // The mask removes the bits shifted above bit 27, after the right shift has brought them back
    // in at the bottom. Each half turns separately; no bit crosses between C and D.
    c = ((c << s) | (c >> (28 - s))) & 0x0fffffffu;
    d = ((d << s) | (d >> (28 - s))) & 0x0fffffffu;
    const uint64_t cd = (c << 28) | d;
    uint64_t w = 0;
    // Eight lookups replace the 48 single-bit selections of roundWords and give the same result.
    for (int f = 0; f < 8; ++f) w |= kPc2.t[f][(cd >> (49 - 7 * f)) & 127];
    ks->k[2 * r] = static_cast<uint32_t>(w);
    ks->k[2 * r + 1] = static_cast<uint32_t>(w >> 32);
  }
  secureWipe(&k, sizeof k);
  secureWipe(&c, sizeof c);
  secureWipe(&d, sizeof d);
}

int DES_SetKey(DesKeySchedule* ks, const uint8_t key[8]) {
  if (DES_IsWeakKey(key)) return kCipherWeakKey;
  DES_ScheduleKey(ks, key);
  return kCipherOk;
}

void DES_EncryptBlock(const DesKeySchedule* ks, uint32_t block[2]) {
  onWords(block, [ks](uint32_t& l, uint32_t& r) { desBlock<false>(ks, l, r); });
}
void DES_DecryptBlock(const DesKeySchedule* ks, uint32_t block[2]) {
  onWords(block, [ks](uint32_t& l, uint32_t& r) { desBlock<true>(ks, l, r); });
}
// The words are used directly as halves, with no byte swap. They must carry the one-bit left
// rotation that initialPermutation leaves, because the round tables are built for it.
void DES_EncryptRounds(const DesKeySchedule* ks, uint32_t block[2]) { rounds<false>(ks, block[0], block[1]); }
void DES_DecryptRounds(const DesKeySchedule* ks, uint32_t block[2]) { rounds<true>(ks, block[0], block[1]); }

int DES3_SetKey(Des3KeySchedule* ks, const uint8_t key[24]) {
  // Stops at the first weak or semi-weak part, leaving schedules already written for earlier parts
  // in place. A failed call can therefore leave a mix of new and old keys in ks.
  for (int i = 0; i < 3; ++i)
    if (int rc = DES_SetKey(&ks->k[i], key + 8 * i); rc != kCipherOk) return rc;
  return kCipherOk;
}
void DES3_EncryptBlock(const Des3KeySchedule* ks, uint32_t block[2]) {
  onWords(block, [ks](uint32_t& l, uint32_t& r) { des3Block<false>(ks, l, r); });
}
void DES3_DecryptBlock(const Des3KeySchedule* ks, uint32_t block[2]) {
  onWords(block, [ks](uint32_t& l, uint32_t& r) { des3Block<true>(ks, l, r); });
}

using modes::Feedback;

int DES_EncryptECB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbEncrypt<DesCipher>(ks, out, in, len);
}
int DES_DecryptECB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbDecrypt<DesCipher>(ks, out, in, len);
}
int DES_EncryptCBC(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcEncrypt<DesCipher>(ks, out, in, len, iv);
}
int DES_DecryptCBC(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcDecrypt<DesCipher>(ks, out, in, len, iv);
}
// CfbEncrypt and CfbDecrypt are separate because the cipher text fed back is the output in one
// direction and the input in the other. The size n goes to the template unchanged.
int DES_EncryptCFB64(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int n) {
  return modes::feedback<DesCipher, Feedback::CfbEncrypt>(ks, out, in, len, iv, n);
}
int DES_DecryptCFB64(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int n) {
  return modes::feedback<DesCipher, Feedback::CfbDecrypt>(ks, out, in, len, iv, n);
}
// One function serves both directions, since XORing the same key stream a second time restores the
// data.
int DES_CryptOFB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8], int n) {
  return modes::feedback<DesCipher, Feedback::Ofb>(ks, out, in, len, iv, n);
}

// The triple DES modes differ from the single DES ones only in the adapter and schedule type; the
// IV is still 8 bytes because the block size is the same.
int DES3_EncryptECB(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbEncrypt<Des3Cipher>(ks, out, in, len);
}
int DES3_DecryptECB(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbDecrypt<Des3Cipher>(ks, out, in, len);
}
int DES3_EncryptCBC(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcEncrypt<Des3Cipher>(ks, out, in, len, iv);
}
int DES3_DecryptCBC(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcDecrypt<Des3Cipher>(ks, out, in, len, iv);
}
int DES3_EncryptCFB64(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                      int n) {
  return modes::feedback<Des3Cipher, Feedback::CfbEncrypt>(ks, out, in, len, iv, n);
}
int DES3_DecryptCFB64(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                      int n) {
  return modes::feedback<Des3Cipher, Feedback::CfbDecrypt>(ks, out, in, len, iv, n);
}

}  // namespace zd
