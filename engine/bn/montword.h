// Montgomery arithmetic over 64-bit words, the work horse of the modular
// exponentiation: products and dedicated squares followed by a word-by-word
// reduction, over plain little-endian word vectors (R = 2^(64 k)).
//
// Two kernels compute the inner rows: a portable one with 128-bit products
// and, where the processor has BMI2 and ADX, one with two independent carry
// chains (mulx, adcx, adox).  Both give the same words.  The second has, for
// the RSA widths, products and squares whose rows, and the rows of the
// reduction after them, add into eight words held in registers, and squares
// that double as they add the diagonal.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

namespace zd::bn {

constexpr int kMaxWords = BN_MAX_MODULUS_LIMBS / 2 + 1;

struct MontWords {
  int k;                  // words of the modulus
  uint64_t n[kMaxWords];  // N, k words
  uint64_t n0;            // -N^(-1) mod 2^64
  uint64_t n0High;        // the word above: n0High:n0 = -N^(-1) mod 2^128
  uint64_t t[2 * kMaxWords];  // the products' scratch, wiped with the record
};

// Watches the schedule of the products (a test build): every Montgomery
// product and square of the word and vector kernels, and every table entry
// a masked read touches, is reported to the hook while one is set.  Not for
// concurrent use.  Without the test hooks a trace point is nothing.
enum class TraceEvent { kMul, kSqr, kRead };
#ifdef ZD_TEST_HOOKS
using TraceHook = void (*)(TraceEvent event, int index, void* arg);
void setTraceHook(TraceHook hook, void* arg);
void traceEvent(TraceEvent event, int index);
extern TraceHook gTraceHook;
inline void trace(TraceEvent event, int index = 0) {
  if (gTraceHook) traceEvent(event, index);
}
#else
inline void trace(TraceEvent, int = 0) {}
#endif

// Processor features: the system saves the register state of the XCR0
// bits given, and leaf 7 of cpuid reports the EBX bits given.
bool cpuSavesState(unsigned xcr0Bits);
bool cpuLeaf7Ebx(unsigned bits);

// Whether the BMI2/ADX kernel is in use; a test build's tests and
// benchmarks switch it off (or back on where the processor has it) to run
// the portable one.
bool adxKernel();
#ifdef ZD_TEST_HOOKS
bool setAdxKernel(bool on);
#endif

// Words of a non-negative BigNum into k words (zero-extended) and back.
void toWords(uint64_t* w, const BigNum* a, int k);
void fromWords(BigNum* r, const uint64_t* w, int k);

// Fills m for an odd N of at most BN_MAX_MODULUS_LIMBS limbs.
void montInit(MontWords* m, const BigNum* n);

// out = entry idx of a table of `entries` numbers of k words each (packed),
// every word of every entry read and the wanted one picked by masks.
void wordsTableRead(uint64_t* out, const uint64_t* table, int entries, int k, uint64_t idx);

// r = a b / R mod N and r = a^2 / R mod N for a, b < N; r may alias a or b.
void montMul(uint64_t* r, const uint64_t* a, const uint64_t* b, MontWords* m);
void montSqr(uint64_t* r, const uint64_t* a, MontWords* m);
// The same for two moduli at once (RSA's two primes): the results of two
// calls, made one after the other.
void montMul2(uint64_t* r1, const uint64_t* a1, const uint64_t* b1, MontWords* m1, uint64_t* r2,
              const uint64_t* a2, const uint64_t* b2, MontWords* m2);
void montSqr2(uint64_t* r1, const uint64_t* a1, MontWords* m1, uint64_t* r2, const uint64_t* a2, MontWords* m2);
// r = a / R mod N for a < N (out of the Montgomery form).
void montOut(uint64_t* r, const uint64_t* a, MontWords* m);

// r = t / R mod N for t of 2k words below N R.
void montRedc(uint64_t* r, const uint64_t* t, MontWords* m);

// rem = u mod v for u of nu words and v of nv words (nu >= nv, v's top word
// non-zero, nv <= kMaxWords, nu <= 2 kMaxWords); rem has nv words.
void modWords(uint64_t* rem, const uint64_t* u, int nu, const uint64_t* v, int nv);

// r = 2^e mod N in k words, for 0 <= e < 64 (2 k + 2) (R^2 mod N for
// e = 128 k), by a division; for a secret N the same in a schedule that
// depends on e and k only (and some squares slower).
void powerOfTwoMod(uint64_t* r, int exponent, const MontWords* m);
void powerOfTwoModSecret(uint64_t* r, int exponent, const MontWords* m);

// r = a mod N (k words) for a non-negative a of any length, rr = R^2 mod N:
// Montgomery reductions over a's words from the top, no division, so the
// schedule depends on the lengths only.
void reduceSecret(uint64_t* r, const BigNum* a, const uint64_t* rr, MontWords* m);

// x = x 2^s mod N for x < N, by |s| masked doublings (s > 0) or halvings
// (s < 0): the steps depend on s and k only.
void shiftMod(uint64_t* x, int s, const MontWords* m);

// r = t - N when t >= N, else t, for t (k words and the bit `extra` above
// them) below 2N; without a branch on the value.
void subtractIfAbove(uint64_t* r, const uint64_t* t, const MontWords* m, uint64_t extra = 0);

}  // namespace zd::bn
