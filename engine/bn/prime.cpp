#include "engine/bn/prime.h"

#include <array>

#include "engine/bn/bnrandom.h"
#include "engine/bn/modarith.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kLargestSmallPrime = 17863;
constexpr int kSieveBits = 64;

constexpr std::array<uint32_t, SMALL_PRIME_COUNT> sieve() {
  std::array<bool, kLargestSmallPrime + 1> composite{};
  std::array<uint32_t, SMALL_PRIME_COUNT> primes{};
  int n = 0;
  for (uint32_t i = 3; i <= kLargestSmallPrime && n < SMALL_PRIME_COUNT; i += 2) {
    if (composite[i]) continue;
    primes[static_cast<size_t>(n++)] = i;
    for (uint32_t k = i * i; k <= kLargestSmallPrime; k += 2 * i) composite[k] = true;
  }
  return primes;
}

constexpr std::array<uint32_t, SMALL_PRIME_COUNT> kTable = sieve();
static_assert(kTable[SMALL_PRIME_COUNT - 1] == kLargestSmallPrime, "the table ends at the 2048th prime");

}  // namespace

const std::array<uint32_t, SMALL_PRIME_COUNT> SmallPrimeTable = kTable;

int BN_PrimeRounds(int bits) {
  if (bits >= 1000) return 4;
  if (bits >= 640) return 6;
  if (bits >= 512) return 8;
  if (bits >= 256) return 17;
  if (bits >= 101) return 27;
  return 40;
}

int BN_IsProbablePrime(const BigNum* n, int rounds) {
  BigNum two;
  BN_SetWord(&two, 2);
  if (n->sign || BN_CompareMagnitude(n, &two) < 0) return 0;
  if (BN_CompareMagnitude(n, &two) == 0) return 1;
  if (!BN_IsOdd(n)) return 0;
  int bits = BN_BitLength(n);
  if (rounds <= 0) rounds = BN_PrimeRounds(bits);
  // n - 1 = 2^s x m with m odd.
  BigNum nm1, m, a, y;
  BN_SubWord(&nm1, n, 1);
  int s = 0;
  while (!BN_TestBit(&nm1, s)) ++s;
  BN_ShiftRight(&m, &nm1, s);
  for (int round = 0; round < rounds; ++round) {
    if (bits == 2) {
      BN_SetWord(&a, 1);  // n = 3
    } else if (!RandBigNum(&a, bits - 1, 0, 0)) {
      return 0;
    }
    // The candidate may become a private prime: its bits steer no window.
    if (!BN_ModExpSecret(&y, &a, &m, n, bits)) return 0;
    if (BN_IsOne(&y) || BN_Equal(&y, &nm1)) continue;
    bool reached = false;
    for (int j = 1; j < s && !reached; ++j) {
      BN_ModSquare(&y, &y, n);
      if (BN_IsOne(&y)) return 0;
      reached = BN_Equal(&y, &nm1) != 0;
    }
    if (!reached) return 0;
  }
  return 1;
}

int BN_IsPrime(const BigNum* n) { return BN_IsProbablePrime(n, 0); }

int BN_PrimeCandidate(BigNum* c, int bits) {
  if (bits < 2 || !RandBigNum(c, bits, 1, 1)) return 0;
  // Below 64 bits the table would sieve out every candidate of the size.
  if (bits < kSieveBits) return 1;
  uint32_t res[SMALL_PRIME_COUNT];
  for (int i = 0; i < SMALL_PRIME_COUNT; ++i) res[i] = BN_ModWord(c, SmallPrimeTable[i]);
  // Step by two until no table prime divides the candidate or the candidate
  // minus one; the residues of the first draw serve for every step.
  uint32_t delta = 0;
  for (int i = 0; i < SMALL_PRIME_COUNT; ++i) {
    uint32_t p = SmallPrimeTable[i];
    uint32_t r = static_cast<uint32_t>((static_cast<uint64_t>(res[i]) + delta) % p);
    if (r <= 1) {
      delta += 2;
      i = -1;
    }
  }
  BN_AddWord(c, c, delta);
  return 1;
}

int BN_GeneratePrime(BigNum* p, int bits) {
  for (;;) {
    if (!BN_PrimeCandidate(p, bits)) return 0;
    if (BN_IsPrime(p)) return 1;
  }
}
