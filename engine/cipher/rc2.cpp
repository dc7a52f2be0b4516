/*
 * Expands a key into 64 16-bit words and runs the RC2 block function with them in either
 * direction. A block travels as two 32-bit words, is split into four 16-bit registers for sixteen
 * mixing and two mashing rounds, and is joined again. A small traits struct offers the byte form
 * of this to the shared mode templates, which decide chaining, partial blocks and IV updates.
 * RC2_SetKey must succeed before a schedule is used; the other functions only read it.
 */
#include "engine/cipher/rc2.h"

#include "engine/cipher/modes.h"
#include "engine/cipher/words.h"

namespace zd {
namespace {

// PITABLE of RFC 2268.
constexpr uint8_t kPi[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad};

// v may carry sums above 16 bits. The mask keeps those bits from being shifted down into the
// result, and the cast drops what the left shift pushes out.
inline uint16_t rol16(uint32_t v, int n) { return static_cast<uint16_t>((v << n) | ((v & 0xffff) >> (16 - n))); }
inline uint16_t ror16(uint32_t v, int n) { return static_cast<uint16_t>(((v & 0xffff) >> n) | (v << (16 - n))); }

// r[0..3] are kept in 32-bit variables; only their low 16 bits matter.
inline void encryptWords(const uint16_t* K, uint32_t& r0, uint32_t& r1, uint32_t& r2, uint32_t& r3) {
  // Each register gains a key word and a bitwise choice: where r3 has a 1 bit r2 is taken,
  // elsewhere r1. The lines must stay in order, since each uses registers the previous ones have
  // just updated.
  auto mix = [&](int j) {
    r0 = rol16(r0 + K[j] + (r3 & r2) + (~r3 & r1), 1);
    r1 = rol16(r1 + K[j + 1] + (r0 & r3) + (~r0 & r2), 2);
    r2 = rol16(r2 + K[j + 2] + (r1 & r0) + (~r1 & r3), 3);
    r3 = rol16(r3 + K[j + 3] + (r2 & r1) + (~r2 & r0), 5);
  };
  // The low six bits of the neighbouring register pick one of the 64 key words, so the index
  // cannot leave the schedule.
  auto mash = [&] {
    r0 = (r0 + K[r3 & 63]) & 0xffff;
    r1 = (r1 + K[r0 & 63]) & 0xffff;
    r2 = (r2 + K[r1 & 63]) & 0xffff;
    r3 = (r3 + K[r2 & 63]) & 0xffff;
  };
#pragma GCC unroll 5
  // Five, six and five mixing rounds use four key words each, 64 in all, with a mash between the
  // groups.
  for (int i = 0; i < 5; ++i) mix(4 * i);
  mash();
#pragma GCC unroll 6
  for (int i = 5; i < 11; ++i) mix(4 * i);
  mash();
#pragma GCC unroll 5
  for (int i = 11; i < 16; ++i) mix(4 * i);
}

inline void decryptWords(const uint16_t* K, uint32_t& r0, uint32_t& r1, uint32_t& r2, uint32_t& r3) {
  // Undoes mix from its last line to its first: r3 was computed from the final r0, r1 and r2, so
  // it must be restored while they still hold those values.
  auto rmix = [&](int j) {
    r3 = (ror16(r3, 5) - K[j + 3] - (r2 & r1) - (~r2 & r0)) & 0xffff;
    r2 = (ror16(r2, 3) - K[j + 2] - (r1 & r0) - (~r1 & r3)) & 0xffff;
    r1 = (ror16(r1, 2) - K[j + 1] - (r0 & r3) - (~r0 & r2)) & 0xffff;
    r0 = (ror16(r0, 1) - K[j] - (r3 & r2) - (~r3 & r1)) & 0xffff;
  };
  auto rmash = [&] {
    r3 = (r3 - K[r2 & 63]) & 0xffff;
    r2 = (r2 - K[r1 & 63]) & 0xffff;
    r1 = (r1 - K[r0 & 63]) & 0xffff;
    r0 = (r0 - K[r3 & 63]) & 0xffff;
  };
#pragma GCC unroll 5
  // The rounds run backwards, from key words 60..63 down to 0..3, with the same five, six, five
  // grouping.
  for (int i = 15; i >= 11; --i) rmix(4 * i);
  rmash();
#pragma GCC unroll 6
  for (int i = 10; i >= 5; --i) rmix(4 * i);
  rmash();
#pragma GCC unroll 5
  for (int i = 4; i >= 0; --i) rmix(4 * i);
}

template <bool Decrypt>
inline void rc2Words(const Rc2KeySchedule* ks, uint32_t& w0, uint32_t& w1) {
  // The low half of each word is the earlier register: w0 = 0x04030201 gives r0 = 0x0201 and r1 =
  // 0x0403.
  uint32_t r0 = w0 & 0xffff, r1 = w0 >> 16, r2 = w1 & 0xffff, r3 = w1 >> 16;
  if (Decrypt)
    decryptWords(ks->k, r0, r1, r2, r3);
  else
    encryptWords(ks->k, r0, r1, r2, r3);
  w0 = (r0 & 0xffff) | (r1 & 0xffff) << 16;
  w1 = (r2 & 0xffff) | (r3 & 0xffff) << 16;
}

template <bool Decrypt>
inline void rc2Bytes(const Rc2KeySchedule* ks, const uint8_t* in, uint8_t* out) {
  // Both words are read before either is written, so in and out may be the same block.
  uint32_t w0 = cipher::load32le(in), w1 = cipher::load32le(in + 4);
  rc2Words<Decrypt>(ks, w0, w1);
  cipher::store32le(out, w0);
  cipher::store32le(out + 4, w1);
}

struct Rc2Cipher {
  using Schedule = Rc2KeySchedule;
  static constexpr size_t kBlock = 8;
  static void encrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) { rc2Bytes<false>(ks, in, out); }
  static void decrypt(const Schedule* ks, const uint8_t* in, uint8_t* out) { rc2Bytes<true>(ks, in, out); }
};

}  // namespace

int RC2_SetKey(Rc2KeySchedule* ks, const uint8_t* key, size_t keyLen, int effectiveBits) {
  if (keyLen == 0) return kCipherBadKey;
  // Key bytes beyond 128 are ignored, and an effective size outside 1..1024 bits is taken as 1024.
  const size_t T = keyLen > 128 ? 128 : keyLen;
  const int T1 = effectiveBits <= 0 || effectiveBits > 1024 ? 1024 : effectiveBits;
  // The expansion runs in the schedule's own 128 bytes (unsigned char may
  // alias the 16-bit words).
  uint8_t* L = reinterpret_cast<uint8_t*>(ks->k);
  for (size_t i = 0; i < T; ++i) L[i] = key[i];
  for (size_t i = T; i < 128; ++i) L[i] = kPi[(L[i - 1] + L[i - T]) & 0xff];
  const int T8 = (T1 + 7) / 8;
  // TM keeps only the bits of the top partial byte that count. For 63 effective bits T8 is 8 and
  // TM is 127; for 64 bits TM is 255.
  const unsigned TM = 255u >> (8 * T8 - T1);
  L[128 - T8] = kPi[L[128 - T8] & TM];
  // Working downwards, each byte depends only on the T8 bytes above it, so the whole schedule is
  // determined by T1 bits of key material. At 1024 bits T8 is 128 and the loop does not run.
  for (int i = 127 - T8; i >= 0; --i) L[i] = kPi[L[i + 1] ^ L[i + T8]];
  // K[i] = L[2i] + 256 L[2i+1]: already so on this little-endian target,
  // but written out so the layout never depends on it.
  for (int i = 63; i >= 0; --i) ks->k[i] = static_cast<uint16_t>(L[2 * i] | L[2 * i + 1] << 8);
  return kCipherOk;
}

void RC2_EncryptBlock(const Rc2KeySchedule* ks, uint32_t block[2]) { rc2Words<false>(ks, block[0], block[1]); }
void RC2_DecryptBlock(const Rc2KeySchedule* ks, uint32_t block[2]) { rc2Words<true>(ks, block[0], block[1]); }

using modes::Feedback;

// For len 20 this writes 24 bytes, while RC2_DecryptECB refuses 20 with kCipherBadLength.
int RC2_EncryptECB(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbEncrypt<Rc2Cipher>(ks, out, in, len);
}
int RC2_DecryptECB(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  return modes::ecbDecrypt<Rc2Cipher>(ks, out, in, len);
}
int RC2_EncryptCBC(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcEncrypt<Rc2Cipher>(ks, out, in, len, iv);
}
int RC2_DecryptCBC(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]) {
  return modes::cbcDecrypt<Rc2Cipher>(ks, out, in, len, iv);
}
// n is the feedback size in bytes, 1..8. With len 20 and n 8 two steps run and the last 4 bytes
// stay untouched.
int RC2_EncryptCFB64(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int n) {
  return modes::feedback<Rc2Cipher, Feedback::CfbEncrypt>(ks, out, in, len, iv, n);
}
// The block function still runs in its encrypting direction here; only the byte fed back differs,
// being the input instead of the output.
int RC2_DecryptCFB64(const Rc2KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int n) {
  return modes::feedback<Rc2Cipher, Feedback::CfbDecrypt>(ks, out, in, len, iv, n);
}

}  // namespace zd
