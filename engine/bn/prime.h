// Probable primes: Miller-Rabin with round counts by size, and random
// prime generation behind a small-prime sieve.
#pragma once
#include <array>

#include "engine/bn/bignum.h"

constexpr int SMALL_PRIME_COUNT = 2047;
// The odd primes 3 .. 17863, ascending.
extern const std::array<uint32_t, SMALL_PRIME_COUNT> SmallPrimeTable;

// Rounds used when 0 is given: 4 from 1000 bits, 6 from 640, 8 from 512,
// 17 from 256, 27 from 101, else 40.
int BN_PrimeRounds(int bits);
// 1 when n passes the rounds (0: by size), 0 when composite or when no
// random bases could be drawn.
int BN_IsProbablePrime(const BigNum* n, int rounds);
int BN_IsPrime(const BigNum* n);
// A random odd number of exactly `bits` bits (bits >= 2) with its two top
// bits set; from 64 bits on it is moved up until neither it nor it minus one
// has a factor in the table (other than 2 for the latter).  1, or 0 without
// random octets.
int BN_PrimeCandidate(BigNum* c, int bits);
int BN_GeneratePrime(BigNum* p, int bits);
