// Secret scalars of the signature algorithms: nonces and private keys,
// uniform in [1, n - 1], drawn from the engine's random pool.
#pragma once
#include "engine/bn/bignum.h"

// r uniform in [1, n - 1] (n >= 2), by rejection: draws of BitLength(n) bits
// outside the range are thrown away, so no value is favoured.  1, or 0 when
// the pool gives no random octets.
int RandScalarBelow(BigNum* r, const BigNum* n);

#ifdef ZD_TEST_HOOKS
// Known-answer tests replace the draw with a fixed nonce.  Affects only the
// calling thread; the source is called with the range n and must return a
// value in [1, n - 1].  Null restores the pool.
using ScalarSource = void (*)(BigNum* r, const BigNum* n, void* arg);
void RandScalarSetTestSource(ScalarSource source, void* arg);
#endif
