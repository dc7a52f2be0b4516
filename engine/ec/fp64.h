// Arithmetic modulo an odd prime of at most 320 bits in Montgomery form over
// 64-bit words: the working representation of the prime-curve scalar
// multiplications, which convert from and to BigNum at their ends.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

struct Fp64 {
  static constexpr int kMax = 5;
  int n;              // words of p
  uint64_t p[kMax];
  uint64_t pinv;      // -p^-1 mod 2^64
  uint64_t r2[kMax];  // 2^(128 n) mod p
  uint64_t one[kMax]; // 2^(64 n) mod p: 1 in Montgomery form
};

using Fe = uint64_t[Fp64::kMax];

// false when p is even or wider than kMax words.
bool Fp64_Init(Fp64* f, const BigNum* p);
void Fp64_Mul(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b);
void Fp64_Add(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b);
void Fp64_Sub(const Fp64* f, uint64_t* r, const uint64_t* a, const uint64_t* b);
bool Fp64_IsZero(const Fp64* f, const uint64_t* a);
// BigNum (reduced) to Montgomery form and back.
void Fp64_From(const Fp64* f, uint64_t* r, const BigNum* a);
void Fp64_To(const Fp64* f, BigNum* r, const uint64_t* a);

// a^-1 for a prime modulus (a^(p - 2)), in Montgomery form; 0 for 0.
void Fp64_Inv(const Fp64* f, uint64_t* r, const uint64_t* a);
// r = a^-1 mod m for a prime m, through the word arithmetic (BN_ModInverse
// when m does not suit it).  1, or -1 when a is 0 mod m.
int EC_ModInversePrime(BigNum* r, const BigNum* a, const BigNum* m);
