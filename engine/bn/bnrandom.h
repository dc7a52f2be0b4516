// Random big numbers, drawn from the engine's random pool: numbers of a
// given shape, numbers below a bound, and the FIPS 186-2 style generator
// whose state is a 160-bit number.  Like the pool, each function gives 1
// for success and 0 when no random octets could be produced or the
// arguments are out of range.
#pragma once
#include "engine/bn/bignum.h"

// A random number of exactly `bits` bits (top bit set); top != 0 sets the
// two top bits, bottom != 0 makes it odd.
int RandBigNum(BigNum* r, int bits, int top, int bottom);
// count numbers in [1, q - 1] for q >= 2.
int RandBelowN(BigNum r[], int count, const BigNum* q);
int RandFips186Bytes(unsigned char* out, int len);
