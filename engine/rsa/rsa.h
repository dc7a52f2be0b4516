// RSA: the key record and its PKCS#1 blobs, the primitives (private by the
// Chinese remainder theorem over two to four primes), key generation, and
// the schemes PKCS#1 v1.5 (encryption and signature), OAEP and PSS.
//
// Keys of up to 4096 bits work in every operation.  Every function returns a
// non-negative value (1, or a length) on success and a small negative
// number on failure; the engine's RSA binding turns failures into its own
// result codes.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"
#include "engine/bn/modarith.h"

constexpr int RSA_MAX_BITS = 4096;
constexpr int RSA_MAX_BYTES = RSA_MAX_BITS / 8;

// The blinding pair a private key keeps from one operation to the next
// (RSA_PrivateBlinded): A = r^e and Ai = r^(-1) mod n for a secret random r,
// in Montgomery form (times R = 2^(64 k) mod n for the k 64-bit words of n,
// little-endian words), both squared after each use and drawn afresh after
// RSA_BLINDING_USES uses.  All zero, as the decoders and key generation leave it, means none
// is drawn yet.  An operation uses the pair only while it holds `busy`; one
// that finds it taken blinds with a pair of its own, so a key shared by two
// threads never hands both the same pair.
constexpr int RSA_BLINDING_USES = 32;
struct RsaBlinding {
  uint32_t busy;
  int32_t usesLeft;  // 0: draw before the next use
  uint64_t keyTag;   // the n and e the pair was drawn for
  uint64_t a[RSA_MAX_BITS / 64];
  uint64_t ai[RSA_MAX_BITS / 64];
};

struct RsaKey {
  BigNum n, e, d, p, q, dP, dQ, qInv;
  int32_t primeCount;  // 2, 3 or 4
  // Entry 0 for the third prime, entry 1 for the fourth (PKCS#1 v2.1 A.1.2):
  // r_i, d_i = d mod (r_i - 1), t_i = (r_1 ... r_(i-1))^(-1) mod r_i.
  BigNum otherPrime[2];
  BigNum otherExponent[2];
  BigNum otherCoefficient[2];
  // n's Montgomery constants (RSA_PrepareKey); where they are missing or
  // belong to another modulus, each operation makes its own.
  MontPublic mont;
  // A cache beside the key's value, which the const operations update.
  mutable RsaBlinding blinding;
};

// Keeps n's Montgomery constants with the key, for the public operations
// and the blinding.  The decoders and key generation do it; a key whose n
// is set by other means works without, only slower.
void RSA_PrepareKey(RsaKey* key);

// k, the modulus length in octets.
int RSA_ModulusLength(const RsaKey* key);

// ---- Blobs (DER; every read bounded by len) ----
int RSA_DecodePrivateKey(RsaKey* key, const uint8_t* der, int len);  // 1 or -1
int RSA_DecodePublicKey(RsaKey* key, const uint8_t* der, int len);   // 1 or -1
// The DER length written; with out null only the length.  -1 without memory.
int RSA_EncodePrivateKey(const RsaKey* key, uint8_t* out);
int RSA_EncodePublicKey(const RsaKey* key, uint8_t* out);
int RSA_PrivateKeyLength(const RsaKey* key);  // the two-prime form
int RSA_PublicKeyLength(const RsaKey* key);
// The public exponent for key generation: 65537 for no input, else exactly a
// DER INTEGER of 1 to 4 content octets.  1, or -1.
int RSA_ParseExponent(uint32_t* e, const uint8_t* der, int len);

// ---- Primitives ----
// c = m^e mod n; -1 unless 0 <= m < n.
int RSA_Public(BigNum* c, const BigNum* m, const RsaKey* key);
// m = c^d mod n, by the CRT when the key carries it, checked by
// re-encryption before it is returned; -1 unless 0 <= c < n or when the
// check fails.
int RSA_Private(BigNum* m, const BigNum* c, const RsaKey* key);
// The same, blinded: c A goes in and its result is multiplied by Ai, for the
// key's kept pair (drawn from a 160-bit random r where it has none or used
// it up) or, while another operation holds that, for a fresh pair.
// Neither the inversion nor the products depend on r or on the key in the
// steps they take; which of them run depends on the count of uses only.
int RSA_PrivateBlinded(BigNum* m, const BigNum* c, const RsaKey* key);
// RSADP by the CRT over primeCount primes (no range check, no re-check).
int RSA_PrivateCRT(BigNum* m, const BigNum* c, const RsaKey* key);

// ---- Key generation ----
// -1 for a size outside 512..4096 or an exponent that cannot work (even, < 3).
int RSA_GenerateKey(RsaKey* key, int bits, uint32_t e);
int RSA_GenerateMultiPrimeKey(RsaKey* key, int bits, uint32_t e, int primes);

// ---- PKCS#1 v1.5 ----
// out holds k octets; results k, or -1.
int RSA_EncryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len);
int RSA_PrivateEncryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len);
// out holds k - 11 octets; the message length, or -1.
int RSA_PublicDecryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len);
int RSA_DecryptPKCS1(const RsaKey* key, uint8_t* out, const uint8_t* in, int len);
// T is the DER DigestInfo.  *sigLen holds the capacity on entry.
int RSA_SignPKCS1(const RsaKey* key, uint8_t* sig, int* sigLen, const uint8_t* t, int tLen);
int RSA_VerifyPKCS1(const RsaKey* key, const uint8_t* t, int tLen, const uint8_t* sig, int sigLen);

// ---- OAEP, MGF1, PSS (hashKind 2 SHA-256, any other SHA-1) ----
int RSA_MGF1(int hashKind, uint8_t* out, int outLen, const uint8_t* seed, int seedLen);
int RSA_EncryptOAEP(const RsaKey* key, int hashKind, uint8_t* out, const uint8_t* m, int mLen, const uint8_t* label,
                    int labelLen);
int RSA_DecryptOAEP(const RsaKey* key, int hashKind, uint8_t* out, const uint8_t* c, int cLen, const uint8_t* label,
                    int labelLen);
int RSA_SignPSS(const RsaKey* key, int hashKind, uint8_t* sig, int* sigLen, const uint8_t* mHash, int hLen,
                int sLen);
int RSA_VerifyPSS(const RsaKey* key, int hashKind, const uint8_t* mHash, int hLen, const uint8_t* sig, int sigLen,
                  int sLen);
