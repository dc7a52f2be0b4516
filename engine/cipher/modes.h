// The block-cipher modes, written once over a block function.
//
// A cipher is described to the modes by a small traits type:
//
//   struct X {
//     using Schedule = ...;                 // the key schedule type
//     static constexpr size_t kBlock = b;   // block size in bytes
//     static void encrypt(const Schedule*, const uint8_t* in, uint8_t* out);
//     static void decrypt(const Schedule*, const uint8_t* in, uint8_t* out);
//   };
//
// in and out of the block functions may be the same 16 or 8 bytes.  Every
// mode reads a block (or feedback unit) completely before it writes the
// matching output, so `out` may equal `in`.  The caller's IV carries the
// chaining value or shift register from one call to the next.
//
// Results: kCipherOk, or kCipherBadLength for a decryption given a trailing
// partial block and kCipherBadFeedback for a feedback size outside 1..b;
// a refused call writes neither `out` nor the IV.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/cipher/result.h"
#include "platform/platform.h"

namespace zd::modes {

template <size_t B>
inline void xorBytes(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  for (size_t k = 0; k < B; ++k) dst[k] = a[k] ^ b[k];
}

// ECB encryption.  A trailing partial block is completed with zero bytes and
// written whole, so `out` needs room for len rounded up to the block.
template <class C>
int ecbEncrypt(const typename C::Schedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  constexpr size_t B = C::kBlock;
  size_t whole = len - len % B;
  for (size_t i = 0; i < whole; i += B) C::encrypt(ks, in + i, out + i);
  if (size_t r = len % B) {
    uint8_t t[B] = {};
    std::memcpy(t, in + whole, r);
    C::encrypt(ks, t, out + whole);
    secureWipe(t, B);
  }
  return kCipherOk;
}

template <class C>
int ecbDecrypt(const typename C::Schedule* ks, uint8_t* out, const uint8_t* in, size_t len) {
  constexpr size_t B = C::kBlock;
  if (len % B) return kCipherBadLength;
  for (size_t i = 0; i < len; i += B) C::decrypt(ks, in + i, out + i);
  return kCipherOk;
}

// CBC encryption; a trailing partial block is zero-completed as in ECB and
// becomes the new IV like any other block.
template <class C>
int cbcEncrypt(const typename C::Schedule* ks, uint8_t* out, const uint8_t* in, size_t len,
               uint8_t* iv) {
  constexpr size_t B = C::kBlock;
  if (len == 0) return kCipherOk;
  uint8_t x[B];
  std::memcpy(x, iv, B);
  size_t whole = len - len % B;
  for (size_t i = 0; i < whole; i += B) {
    xorBytes<B>(x, x, in + i);
    C::encrypt(ks, x, x);
    std::memcpy(out + i, x, B);
  }
  if (size_t r = len % B) {
    for (size_t k = 0; k < r; ++k) x[k] ^= in[whole + k];
    C::encrypt(ks, x, x);
    std::memcpy(out + whole, x, B);
  }
  std::memcpy(iv, x, B);
  return kCipherOk;
}

template <class C>
int cbcDecrypt(const typename C::Schedule* ks, uint8_t* out, const uint8_t* in, size_t len,
               uint8_t* iv) {
  constexpr size_t B = C::kBlock;
  if (len % B) return kCipherBadLength;
  if (len == 0) return kCipherOk;
  uint8_t x[B], c[B], p[B];
  std::memcpy(x, iv, B);
  for (size_t i = 0; i < len; i += B) {
    std::memcpy(c, in + i, B);  // kept before out (possibly in) is written
    C::decrypt(ks, c, p);
    xorBytes<B>(out + i, p, x);
    std::memcpy(x, c, B);
  }
  std::memcpy(iv, x, B);
  secureWipe(p, B);
  return kCipherOk;
}

// CFB and OFB with n-byte feedback (1 <= n <= b).  Only whole n-byte steps
// run; the last len mod n bytes are neither read nor written.
enum class Feedback { CfbEncrypt, CfbDecrypt, Ofb };

template <class C, Feedback F>
int feedback(const typename C::Schedule* ks, uint8_t* out, const uint8_t* in, size_t len,
             uint8_t* iv, int n) {
  constexpr size_t B = C::kBlock;
  if (n < 1 || static_cast<size_t>(n) > B) return kCipherBadFeedback;
  size_t steps = len / static_cast<size_t>(n);
  if (steps == 0) return kCipherOk;
  uint8_t reg[B], o[B];
  std::memcpy(reg, iv, B);
  if (static_cast<size_t>(n) == B) {
    for (size_t s = 0; s < steps; ++s, in += B, out += B) {
      C::encrypt(ks, reg, o);
      if (F == Feedback::Ofb) {
        xorBytes<B>(out, in, o);
        std::memcpy(reg, o, B);
      } else if (F == Feedback::CfbEncrypt) {
        xorBytes<B>(reg, in, o);
        std::memcpy(out, reg, B);
      } else {
        std::memcpy(reg, in, B);
        xorBytes<B>(out, reg, o);
      }
    }
  } else {
    const size_t keep = B - static_cast<size_t>(n);
    for (size_t s = 0; s < steps; ++s, in += n, out += n) {
      C::encrypt(ks, reg, o);
      std::memmove(reg, reg + n, keep);
      for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        uint8_t ib = in[k], ob = static_cast<uint8_t>(ib ^ o[k]);
        out[k] = ob;
        reg[keep + k] = F == Feedback::Ofb ? o[k] : F == Feedback::CfbEncrypt ? ob : ib;
      }
    }
  }
  std::memcpy(iv, reg, B);
  secureWipe(o, B);
  return kCipherOk;
}

}  // namespace zd::modes
