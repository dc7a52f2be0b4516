// Montgomery products with the AVX-512 integer fused multiply-add
// (vpmadd52luq / vpmadd52huq): numbers in 52-bit limbs, eight to a vector.
//
// The products are "almost" Montgomery products: with R = 2^(52 L) and
// R > 4N, inputs below 2N give a result below 2N, so the exponentiation runs
// without a subtraction per product and reduces once at the end.
#pragma once
#include <cstdint>

#include "engine/bn/montword.h"

namespace zd::bn {

constexpr int kIfmaMaxVectors = 10;  // moduli up to 4096 bits
constexpr int kIfmaMaxLimbs = 8 * kIfmaMaxVectors;

struct IfmaContext {
  int L;                       // 52-bit limbs of a number
  int V;                       // vectors of eight limbs
  uint64_t n[kIfmaMaxLimbs];   // N, zero above limb L - 1
  uint64_t n0;                 // -N^(-1) mod 2^52
  uint64_t rr[kIfmaMaxLimbs];  // R^2 mod N
};

struct IfmaNum {
  uint64_t l[kIfmaMaxLimbs];
};

// Whether the kernel is in use; a test build's tests and benchmarks switch
// it off (or back on where the processor and the system support it).
bool ifmaKernel();
#ifdef ZD_TEST_HOOKS
bool setIfmaKernel(bool on);
#endif

// False (nothing filled) when the kernel is off or N is out of its range;
// secret: N may be a secret prime (no division by it).
// rr, when given, is R^2 mod N in L 52-bit limbs (kept from an earlier call);
// rrWords, when given, the 64-bit words' R^2 mod N (k words), from which
// the kernel's is derived by a few masked doublings or halvings.
bool ifmaInit(IfmaContext* c, const MontWords* m, bool secret = false, const uint64_t* rr = nullptr,
              const uint64_t* rrWords = nullptr);
// x R mod N (below 2N) for x of k words below N, and back: r, k words, fully
// reduced.
void ifmaIn(IfmaNum* r, const uint64_t* x, const IfmaContext* c, const MontWords* m);
void ifmaOut(uint64_t* r, const IfmaNum* a, const IfmaContext* c, const MontWords* m);
// The one of the Montgomery form, R mod N (below 2N).
void ifmaOne(IfmaNum* r, const IfmaContext* c);
// r1 = a1 b1 / R1 mod N1 and r2 = a2 b2 / R2 mod N2 at once, faster than one
// after the other when both moduli have the same limb count.
void ifmaMul2(IfmaNum* r1, const IfmaNum* a1, const IfmaNum* b1, const IfmaContext* c1, IfmaNum* r2,
              const IfmaNum* a2, const IfmaNum* b2, const IfmaContext* c2);
// out = table[idx] of `entries` numbers, every vector of every entry read
// and the one wanted picked by a mask (no address depends on idx).
void ifmaTableRead(IfmaNum* out, const IfmaNum* table, int entries, uint64_t idx, const IfmaContext* c);
// Wipes the stack below the caller's frame as deep as the kernels went on
// this thread since the last call (at most kBurnMax bytes): what an
// unoptimised build leaves of a product's vectors.  For the end of an
// exponentiation by a secret.
constexpr size_t kBurnMax = 512 * 1024;
void ifmaBurnStack();
// r = a b / R mod N, below 2N for a, b below 2N; r may alias a or b.
void ifmaMul(IfmaNum* r, const IfmaNum* a, const IfmaNum* b, const IfmaContext* c);

}  // namespace zd::bn
