// Arithmetic in GF(2^m), polynomial basis, over the engine's BigNum: bit i of
// a number is the coefficient of x^i.  One generic reduction serves every
// reduction polynomial f; nothing is specialised to a trinomial or pentanomial.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

// The four field operations of a binary curve record; all return 1.  The
// output may be the same record as an input.
int GF2M_Reduce(BigNum* out, const BigNum* a, const BigNum* f);
int GF2M_Mul(BigNum* out, const BigNum* a, const BigNum* b, const BigNum* f);
int GF2M_Sqr(BigNum* out, const BigNum* a, const BigNum* f);
// a^-1 mod f, or 0 when a has no inverse (a = 0 in particular).
int GF2M_Inverse(BigNum* out, const BigNum* a, const BigNum* f);

// Unreduced products in GF(2)[x]; out must be neither a nor b.
void GF2M_PolyMul(BigNum* out, const BigNum* a, const BigNum* b);
void GF2M_PolySqr(BigNum* out, const BigNum* a);
// q = a div f, r = a mod f; q must not be a (either may be null).
void GF2M_PolyDivide(BigNum* q, BigNum* r, const BigNum* a, const BigNum* f);

// Carry-less limb rows: out[i] = low word of a[i]*w with the carries chained;
// the accumulating form XORs each word into out[i].  Both return the carry.
uint32_t GF2M_MulWordRow(uint32_t* out, const uint32_t* a, int n, uint32_t w);
uint32_t GF2M_MulWordRowAdd(uint32_t* out, const uint32_t* a, int n, uint32_t w);
// out[2i], out[2i+1] = a[i] with a zero bit inserted above every bit.
void GF2M_SpreadBits(uint32_t* out, const uint32_t* a, int n);
