// The engine's random numbers: one process-wide pool of 1023 octets stirred
// with SHA-1, fed at every draw with the machine's state and with fresh
// entropy of the operating system, and the FIPS 186-2 style generators
// built on it.  One process-wide lock serialises the pool.
//
// Functions returning int give 1 for success and 0 when no random octets
// could be produced (no operating-system entropy, bad arguments); a failed
// draw never hands out predictable values.
#pragma once
#include <cstdint>

#include "engine/hash/hash.h"

constexpr int RAND_POOL_SIZE = 1023;
// Octets of operating-system entropy mixed into every block of every draw.
constexpr int RAND_OS_OCTETS = 32;

// len random octets; the previous contents of out are mixed in, so callers
// may preload a seed there.
int RandPoolBytes(unsigned char* out, int len);
int RandBytes(unsigned char* out, int len);
void RandAddSeed(const void* data, int len);
// Absorbs the machine's state and fresh OS entropy into a running SHA-1.
int RandGatherEntropy(Sha1Context* ctx);


// The DES-based generator (ANSI X9.17 style).  Its two DES keys and its
// state V and R come from the operating system at the first use, and every
// call mixes in fresh OS entropy and re-keys it, so no fixed value or clock
// reading decides its output.
int RandX917Seed();
int RandX917Bytes(unsigned char* out, int len);

// The pool lock (a std::mutex; draws never go on without it).
void RandLockCreate();
void RandLockAcquire();
void RandLockRelease();
void RandLockClose();
