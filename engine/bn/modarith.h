// Modular arithmetic over BigNum: reduction, modular products, inversion,
// Montgomery multiplication and sliding-window exponentiation.
//
// Moduli are positive and at most BN_MAX_MODULUS_LIMBS limbs; the functions
// that return int report 0 for a zero, negative or oversized modulus and
// leave their result untouched then.
#pragma once
#include "engine/bn/bignum.h"

struct MontContext {
  int32_t bits;         // 32 x modulus.used: R = 2^bits
  BigNum rSquared;      // R^2 mod N
  BigNum wordInverse;   // -N^(-1) mod 2^32 as a one-limb number
  BigNum modulus;       // N
  uint32_t negInverse;  // -N^(-1) mod 2^32
};

int BN_Mod(BigNum* r, const BigNum* a, const BigNum* m);
int BN_ModSub(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
int BN_ModMul(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
int BN_ModSquare(BigNum* r, const BigNum* a, const BigNum* m);
int BN_ModMulP224(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* p);
int BN_ModSquareP224(BigNum* r, const BigNum* a, const BigNum* p);
// 1 with r = a^(-1) mod m; -1 with r = 0 when gcd(a, m) != 1; -1 with r
// untouched when a or m is negative (or m is zero).
int BN_ModInverse(BigNum* r, const BigNum* a, const BigNum* m);
// r = e^(-1) mod m for a public word e and a secret modulus m (p - 1, q - 1,
// lambda of an RSA key), in a schedule fixed by m's length: d = (1 + k m)/e
// with k = -m^(-1) mod e, the word inverse taken by a fixed number of
// masked binary steps.  1, or -1 with r = 0 when gcd(e, m) != 1 (or e is
// even or below 3, or m not positive).  Each step is a trace event
// (montword.h), for the schedule tests.
int BN_InverseOfWordModSecret(BigNum* r, uint32_t e, const BigNum* m);
// r = a^(-1) mod m for an odd m and 0 <= a < 2^(32 x m.used), where a (and
// m) may be secret: a fixed count of batches of divsteps (BN_InverseSteps of
// m's limb count, 62 to a batch), every batch on every limb, each one a
// trace event (kMul).  1, or -1 with r = 0 when gcd(a, m) != 1; -1 with r
// untouched for an even, negative or oversized m or an a beyond m's limbs.
int BN_ModInverseSecret(BigNum* r, const BigNum* a, const BigNum* m);
// The divsteps that take any a below 2^(32 x limbs) to the gcd.
int BN_InverseSteps(int modulusLimbs);
// The same for a secret odd a of fewer 64-bit words than m (RSA's blinding
// value), much faster: y = m^(-1) mod a is found modulo the short a, and
// a^(-1) = m - (m y - 1) / a by an exact division from the bottom word.
// The steps depend on the word counts of a and m only.  1, or -1 with r = 0
// when gcd(a, m) != 1; -1 with r untouched for an even or negative a, one
// not shorter than m, or an oversized m.
int BN_ModInverseShortSecret(BigNum* r, const BigNum* a, const BigNum* m);

// Montgomery form for an odd modulus N (any bit length).
int BN_MontInit(MontContext* ctx, const BigNum* n);
void BN_MontReduce(BigNum* r, const BigNum* a, const MontContext* ctx);  // 0 <= a < N x R
void BN_MontMul(BigNum* r, const BigNum* a, const BigNum* b, const MontContext* ctx);

// r = a^e mod m for e >= 0 and 0 <= a < 2^(32 x m.used); r may be a.
int BN_ModExp(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m);
// The same for a base of any size (reduced first).
int BN_ModExpReduce(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m);
int BN_ModExpMont(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, MontContext* ctx);

// The Montgomery constants of a public odd modulus, made once and kept with
// a key so that each of its operations skips the set-up: N's words (which
// tell whether the constants still belong to the modulus an operation is
// given) and R^2 mod N for the kernel that was in use (kind 1 the 64-bit
// words, 2 the vector kernel).
constexpr int BN_MONT_WORDS = BN_MAX_MODULUS_LIMBS / 2 + 1;
struct MontPublic {
  int32_t kind;  // 0: nothing kept
  int32_t k;     // 64-bit words of N
  uint64_t n[BN_MONT_WORDS];
  uint64_t rr[BN_MONT_WORDS];
};
// Fills pm for n, or empties it for an even, negative or oversized n.
void BN_MontPublicInit(MontPublic* pm, const BigNum* n);
// r = a^e mod m for a public m and e (BN_ModExp), with pm's constants where
// they belong to m and the kernel in use; pm may be null or empty.
int BN_ModExpPublic(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, const MontPublic* pm);
// r = a b mod m for 0 <= a, b < m and an odd public m by two Montgomery
// products (no division, so the values of a and b do not steer it), with
// pm's constants where they fit.  0 for an even or invalid m or an operand
// out of range.
int BN_ModMulPublic(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m, const MontPublic* pm);
int BN_ModExpPlain(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m);

// r = a^e mod m for a secret exponent e of at most expBits bits (a public
// bound, such as the bit length of the group order) and an odd m.  The
// schedule depends on expBits and the size of m only: fixed windows, every
// window's table entry read with masks, no branch or address on e's bits;
// m is not divided by either (publicModulus: m is public, such as KCDSA's p,
// and the set-up may divide by it, which is faster).  0 for an even or
// invalid modulus, a negative e or one longer than expBits.
int BN_ModExpSecret(BigNum* r, const BigNum* a, const BigNum* e, const BigNum* m, int expBits,
                    bool publicModulus = false);
// Two of them at once (RSA's CRT halves): the results of two calls, one
// fixed-window schedule for both, with the products of both interleaved
// where the vector kernel takes both moduli at one size (the word kernel
// runs the two products of each step one after the other).  1, or 0 when
// either call would give 0.
int BN_ModExpSecretPair(BigNum* r1, const BigNum* a1, const BigNum* e1, const BigNum* m1, int bits1, BigNum* r2,
                        const BigNum* a2, const BigNum* e2, const BigNum* m2, int bits2);
// a b mod m and a - b mod m for non-negative a, b of any size and an odd m
// that may be a secret prime: Montgomery reductions instead of divisions, so
// the schedule depends on the lengths only.  0 for a negative operand or an
// even or invalid modulus.
int BN_ModMulSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
int BN_ModSubSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m);
// (a - b) c mod m, as the two above with one set-up (RSA's recombination).
int BN_ModSubMulSecret(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* c, const BigNum* m);
// The fixed window width for an exponent bound.
int BN_SecretWindowBits(int expBits);

// Window width of the sliding-window exponentiation for an exponent size.
int BN_WindowBits(int exponentBits);
