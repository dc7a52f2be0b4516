#include "engine/cipher/aria.h"

#include "engine/cipher/modes.h"
#include "engine/cipher/words.h"
#include "platform/platform.h"

namespace zd {
namespace {

using cipher::load32be;
using cipher::store32be;

// S2 of RFC 5794; S1 is the AES S-box, built below from its definition.
constexpr uint8_t kS2[256] = {
    0xe2, 0x4e, 0x54, 0xfc, 0x94, 0xc2, 0x4a, 0xcc, 0x62, 0x0d, 0x6a, 0x46, 0x3c, 0x4d, 0x8b, 0xd1,
    0x5e, 0xfa, 0x64, 0xcb, 0xb4, 0x97, 0xbe, 0x2b, 0xbc, 0x77, 0x2e, 0x03, 0xd3, 0x19, 0x59, 0xc1,
    0x1d, 0x06, 0x41, 0x6b, 0x55, 0xf0, 0x99, 0x69, 0xea, 0x9c, 0x18, 0xae, 0x63, 0xdf, 0xe7, 0xbb,
    0x00, 0x73, 0x66, 0xfb, 0x96, 0x4c, 0x85, 0xe4, 0x3a, 0x09, 0x45, 0xaa, 0x0f, 0xee, 0x10, 0xeb,
    0x2d, 0x7f, 0xf4, 0x29, 0xac, 0xcf, 0xad, 0x91, 0x8d, 0x78, 0xc8, 0x95, 0xf9, 0x2f, 0xce, 0xcd,
    0x08, 0x7a, 0x88, 0x38, 0x5c, 0x83, 0x2a, 0x28, 0x47, 0xdb, 0xb8, 0xc7, 0x93, 0xa4, 0x12, 0x53,
    0xff, 0x87, 0x0e, 0x31, 0x36, 0x21, 0x58, 0x48, 0x01, 0x8e, 0x37, 0x74, 0x32, 0xca, 0xe9, 0xb1,
    0xb7, 0xab, 0x0c, 0xd7, 0xc4, 0x56, 0x42, 0x26, 0x07, 0x98, 0x60, 0xd9, 0xb6, 0xb9, 0x11, 0x40,
    0xec, 0x20, 0x8c, 0xbd, 0xa0, 0xc9, 0x84, 0x04, 0x49, 0x23, 0xf1, 0x4f, 0x50, 0x1f, 0x13, 0xdc,
    0xd8, 0xc0, 0x9e, 0x57, 0xe3, 0xc3, 0x7b, 0x65, 0x3b, 0x02, 0x8f, 0x3e, 0xe8, 0x25, 0x92, 0xe5,
    0x15, 0xdd, 0xfd, 0x17, 0xa9, 0xbf, 0xd4, 0x9a, 0x7e, 0xc5, 0x39, 0x67, 0xfe, 0x76, 0x9d, 0x43,
    0xa7, 0xe1, 0xd0, 0xf5, 0x68, 0xf2, 0x1b, 0x34, 0x70, 0x05, 0xa3, 0x8a, 0xd5, 0x79, 0x86, 0xa8,
    0x30, 0xc6, 0x51, 0x4b, 0x1e, 0xa6, 0x27, 0xf6, 0x35, 0xd2, 0x6e, 0x24, 0x16, 0x82, 0x5f, 0xda,
    0xe6, 0x75, 0xa2, 0xef, 0x2c, 0xb2, 0x1c, 0x9f, 0x5d, 0x6f, 0x80, 0x0a, 0x72, 0x44, 0x9b, 0x6c,
    0x90, 0x0b, 0x5b, 0x33, 0x7d, 0x5a, 0x52, 0xf3, 0x61, 0xa1, 0xf7, 0xb0, 0xd6, 0x3f, 0x7c, 0x6d,
    0xed, 0x14, 0xe0, 0xa5, 0x3d, 0x22, 0xb3, 0xf8, 0x89, 0xde, 0x71, 0x1a, 0xaf, 0xba, 0xb5, 0x81};

// Key-schedule constants: the fractional part of 1/pi.
constexpr uint32_t kC[3][4] = {{0x517cc1b7, 0x27220a94, 0xfe13abe8, 0xfa9a6ee0},
                               {0x6db14acc, 0x9e21c820, 0xff28b1d5, 0xef5de2b0},
                               {0xdb92371d, 0x2126e970, 0x03249775, 0x04e8c90e}};

constexpr uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return r;
}
constexpr uint8_t rotl8(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

struct SBoxes {
  uint8_t s[4][256];  // S1, S2, S1 inverse, S2 inverse
};
constexpr SBoxes makeSBoxes() {
  SBoxes b{};
  for (int x = 0; x < 256; ++x) {
    uint8_t inv = 0;  // multiplicative inverse in GF(2^8), 0 for 0
    for (int y = 1; y < 256 && x; ++y)
      if (gmul(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) inv = static_cast<uint8_t>(y);
    uint8_t s1 = static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    b.s[0][x] = s1;
    b.s[1][x] = kS2[x];
  }
  for (int x = 0; x < 256; ++x) {
    b.s[2][b.s[0][x]] = static_cast<uint8_t>(x);
    b.s[3][b.s[1][x]] = static_cast<uint8_t>(x);
  }
  return b;
}
constexpr SBoxes kBox = makeSBoxes();

// Substitution fused with the first step of the diffusion layer (each byte
// of a word replaced by the XOR of the other three): entry [p][x] is the
// S-box output of byte position p spread over the other three positions.
// Odd rounds use S1, S2, S1^-1, S2^-1 on the four positions, even rounds
// S1^-1, S2^-1, S1, S2.
struct RoundTables {
  uint32_t odd[4][256], even[4][256];
};
constexpr RoundTables makeTables() {
  constexpr uint32_t spread[4] = {0x00010101, 0x01000101, 0x01010001, 0x01010100};
  constexpr int oddBox[4] = {0, 1, 2, 3}, evenBox[4] = {2, 3, 0, 1};
  RoundTables t{};
  for (int p = 0; p < 4; ++p)
    for (int x = 0; x < 256; ++x) {
      t.odd[p][x] = kBox.s[oddBox[p]][x] * spread[p];
      t.even[p][x] = kBox.s[evenBox[p]][x] * spread[p];
    }
  return t;
}
constexpr RoundTables kT = makeTables();

// The state as four big-endian words, kept in scalars: the compiler's
// vectoriser makes slower code of the table lookups when they sit in an array.
struct State {
  uint32_t w[4];
};

ZD_ROUND_INLINE uint32_t subWord(const uint32_t (&t)[4][256], uint32_t v) {
  return t[0][v >> 24] ^ t[1][(v >> 16) & 0xff] ^ t[2][(v >> 8) & 0xff] ^ t[3][v & 0xff];
}

// The rest of the diffusion layer: word mixing, byte moves within words,
// word mixing again.
ZD_ROUND_INLINE void mixWords(uint32_t& t0, uint32_t& t1, uint32_t& t2, uint32_t& t3) {
  t1 ^= t2; t2 ^= t3; t0 ^= t1; t3 ^= t1; t2 ^= t0; t1 ^= t2;
}
ZD_ROUND_INLINE void finishDiffusion(uint32_t& t0, uint32_t& t1, uint32_t& t2, uint32_t& t3) {
  mixWords(t0, t1, t2, t3);
  t1 = ((t1 << 8) & 0xff00ff00u) | ((t1 >> 8) & 0x00ff00ffu);
  t2 = cipher::rotr32(t2, 16);
  t3 = __builtin_bswap32(t3);
  mixWords(t0, t1, t2, t3);
}

// One full round: key addition, substitution layer, diffusion layer.
template <bool Odd>
ZD_ROUND_INLINE void round(uint32_t& t0, uint32_t& t1, uint32_t& t2, uint32_t& t3, const uint32_t* rk) {
  const auto& t = Odd ? kT.odd : kT.even;
  t0 = subWord(t, t0 ^ rk[0]);
  t1 = subWord(t, t1 ^ rk[1]);
  t2 = subWord(t, t2 ^ rk[2]);
  t3 = subWord(t, t3 ^ rk[3]);
  finishDiffusion(t0, t1, t2, t3);
}
template <bool Odd>
inline void round(State& s, const uint32_t* rk) {
  round<Odd>(s.w[0], s.w[1], s.w[2], s.w[3], rk);
}

// The diffusion layer alone (for the decryption keys).
inline void diffuse(State& s) {
  for (auto& v : s.w) {
    uint32_t b = v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24);
    v ^= (b & 0xff) * 0x01010101u;
  }
  finishDiffusion(s.w[0], s.w[1], s.w[2], s.w[3]);
}

ZD_ROUND_INLINE uint32_t lastSub(uint32_t v) {
  return static_cast<uint32_t>(kBox.s[2][v >> 24]) << 24 | static_cast<uint32_t>(kBox.s[3][(v >> 16) & 0xff]) << 16 |
         static_cast<uint32_t>(kBox.s[0][(v >> 8) & 0xff]) << 8 | kBox.s[1][v & 0xff];
}

void crypt(const uint32_t* rk, int rounds, const uint8_t* in, uint8_t* out) {
  uint32_t t0 = load32be(in), t1 = load32be(in + 4), t2 = load32be(in + 8), t3 = load32be(in + 12);
  // The extra rounds of the longer keys come first, so the last twelve are
  // the same code for every key length.
  for (int extra = rounds - 12; extra > 0; extra -= 2) {
    round<true>(t0, t1, t2, t3, rk);
    round<false>(t0, t1, t2, t3, rk + 4);
    rk += 8;
  }
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    round<true>(t0, t1, t2, t3, rk);
    round<false>(t0, t1, t2, t3, rk + 4);
    rk += 8;
  }
  round<true>(t0, t1, t2, t3, rk);
  // Last round: the even substitution layer between two key additions.
  store32be(out, lastSub(t0 ^ rk[4]) ^ rk[8]);
  store32be(out + 4, lastSub(t1 ^ rk[5]) ^ rk[9]);
  store32be(out + 8, lastSub(t2 ^ rk[6]) ^ rk[10]);
  store32be(out + 12, lastSub(t3 ^ rk[7]) ^ rk[11]);
}

// A schedule can come from a caller rather than from ARIA_KeySetup, so the
// key length word is read as one of the three sizes: anything else counts as
// 128 bits and can never take the rounds past the round keys.
inline int roundsOf(const AriaKeySchedule* ks) {
  const uint32_t bits = ks->w[136];
  return bits == 256 ? 16 : bits == 192 ? 14 : 12;
}

// 128-bit rotation right by n (0 < n < 128) of four big-endian words.
State rotr128(const State& x, int n) {
  State r{};
  int words = n / 32, bits = n % 32;
  for (int i = 0; i < 4; ++i) {
    uint32_t hi = x.w[(i - words + 4) % 4], lo = x.w[(i - words + 3) % 4];
    r.w[i] = bits ? (hi >> bits) | (lo << (32 - bits)) : hi;
  }
  return r;
}

struct AriaCipher {
  using Schedule = AriaKeySchedule;
  static constexpr size_t kBlock = 16;
  static void encrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) { crypt(ks->w, roundsOf(ks), in, out); }
  static void decrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) {
    crypt(ks->w + 68, roundsOf(ks), in, out);
  }
};

}  // namespace

int ARIA_KeySetup(AriaKeySchedule* ks, const uint8_t* key, int keyBits) {
  if (keyBits != 128 && keyBits != 192 && keyBits != 256) return kCipherBadKey;
  const int q = (keyBits - 128) / 64, R = (keyBits + 256) / 32;
  State w[4] = {};
  State kr{};
  for (int i = 0; i < 4; ++i) w[0].w[i] = load32be(key + 4 * i);
  for (int i = 0; i < (keyBits - 128) / 32; ++i) kr.w[i] = load32be(key + 16 + 4 * i);

  // W1 = FO(W0, CK1) ^ KR, W2 = FE(W1, CK2) ^ W0, W3 = FO(W2, CK3) ^ W1.
  for (int step = 0; step < 3; ++step) {
    State t = w[step];
    const uint32_t* ck = kC[(q + step) % 3];
    if (step % 2 == 0)
      round<true>(t, ck);
    else
      round<false>(t, ck);
    const State& x = step == 0 ? kr : w[step - 1];
    for (int i = 0; i < 4; ++i) w[step + 1].w[i] = t.w[i] ^ x.w[i];
    secureWipe(&t, sizeof t);
  }

  // ek(4g+m+1) = W(m) ^ (W(m+1) rotated), the rotation per group g being
  // right 19, right 31, left 61, left 31, left 19 (the last group has ek17 only).
  constexpr int kRot[5] = {19, 31, 128 - 61, 128 - 31, 128 - 19};
  for (int e = 0; e <= R; ++e) {
    int g = e / 4, m = e % 4;
    State r = rotr128(w[(m + 1) % 4], kRot[g]);
    for (int i = 0; i < 4; ++i) ks->w[4 * e + i] = w[m].w[i] ^ r.w[i];
    secureWipe(&r, sizeof r);
  }
  for (int e = 4 * (R + 1); e < 68; ++e) ks->w[e] = 0;

  // Decryption keys: dk1 = ek(R+1), dk(i) = A(ek(R+2-i)), dk(R+1) = ek1.
  uint32_t* dk = ks->w + 68;
  for (int i = 0; i < 68; ++i) dk[i] = 0;
  for (int i = 0; i <= R; ++i) {
    State s;
    for (int j = 0; j < 4; ++j) s.w[j] = ks->w[4 * (R - i) + j];
    if (i != 0 && i != R) diffuse(s);
    for (int j = 0; j < 4; ++j) dk[4 * i + j] = s.w[j];
    secureWipe(&s, sizeof s);
  }
  ks->w[136] = static_cast<uint32_t>(keyBits);
  secureWipe(w, sizeof w);
  secureWipe(&kr, sizeof kr);
  return R;
}

void ARIA_EncryptBlock(const AriaKeySchedule* ks, const uint8_t in[16], uint8_t out[16]) {
  AriaCipher::encrypt(ks, in, out);
}
void ARIA_DecryptBlock(const AriaKeySchedule* ks, const uint8_t in[16], uint8_t out[16]) {
  AriaCipher::decrypt(ks, in, out);
}

int ARIA_EncryptECB(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbEncrypt<AriaCipher>(ks, out, in, len);
}
int ARIA_DecryptECB(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbDecrypt<AriaCipher>(ks, out, in, len);
}
int ARIA_EncryptCBC(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]) {
  return modes::cbcEncrypt<AriaCipher>(ks, out, in, len, iv);
}
int ARIA_DecryptCBC(const AriaKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[16]) {
  return modes::cbcDecrypt<AriaCipher>(ks, out, in, len, iv);
}

}  // namespace zd
