// KCDSA (TTAS.KO-12.0001), the Korean certificate-based signature over a
// prime field, in its two forms (the witness W hashed in |p| octets, or
// without leading zero octets), with parameter and key generation and the
// engine's DER blobs of keys and signatures.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

struct KcdsaKey {
  BigNum x;  // private key
  BigNum y;  // public key, g^(x^-1 mod q) mod p
  BigNum p;
  BigNum q;
  BigNum g;
};

// hashKind: 1 SHA-1, 2 SHA-256, anything else HAS-160.
int KCDSA_HashLength(int hashKind);

// r (hLen octets as a number) and s for h = Hash(z || M); 1, or -1 when the
// random pool fails or the key cannot sign (q below 2, x not below q).
int KCDSA_Sign(const KcdsaKey* key, int hashKind, BigNum* r, BigNum* s, const uint8_t* h, int hLen);
// 1 valid, -1 invalid.
int KCDSA_Verify(const KcdsaKey* key, int hashKind, const uint8_t* h, int hLen, const BigNum* r, const BigNum* s);
// The trimmed form: W hashed without leading zero octets; signing draws until
// W fills |p| octets, so its signatures verify in both forms.  SHA-1 for
// hashKind 1, HAS-160 otherwise.
int KCDSA_SignTrimmed(const KcdsaKey* key, int hashKind, BigNum* r, BigNum* s, const uint8_t* h, int hLen);
int KCDSA_VerifyTrimmed(const KcdsaKey* key, int hashKind, const uint8_t* h, int hLen, const BigNum* r,
                        const BigNum* s);

// z of the message hash: y's octets right-aligned in 64 octets, or the last 64.
void KCDSA_PublicKeyPrefix(const KcdsaKey* key, uint8_t z[64]);

// Seed expansion: out (nbits + 7) / 8 octets of HAS-160(seed || i) blocks.
int KCDSA_PRG(uint8_t* out, int nbits, const uint8_t* seed, int seedLen);
// Domain parameters: p of at most pbits bits, q of qbits, p = 2 J q + 1.
// 1, or -1 when the random pool fails or the sizes are unusable.
int KCDSA_GenerateParams(BigNum* seed, BigNum* p, BigNum* q, BigNum* j, uint32_t* count, BigNum* g, int pbits,
                         int qbits);
int KCDSA_GenerateKey(KcdsaKey* key, int pbits, int qbits);
// 1; -1 p or q not prime; -2 g not below p or g^q != 1; -3 (p - 1) / 2q not
// a prime integer; -4 the random pool fails.
int KCDSA_GenerateKeyFromParams(KcdsaKey* key);

// DER blobs (private SEQUENCE {p, q, g, x, y}; public SEQUENCE {p, q, g, y}
// or one INTEGER y; parameters SEQUENCE {p, q, g}; signature SEQUENCE
// {r BIT STRING, s INTEGER}).  Decoders: 1, or -1 for a malformed blob; a
// key or parameter blob is read up to the end of its own SEQUENCE (or
// INTEGER) and octets after it are ignored, while a signature must end where
// len ends.  Encoders: the length (only the length when out is null).
int KCDSA_DecodePrivateKey(KcdsaKey* key, const uint8_t* der, int len);
int KCDSA_DecodePublicKey(KcdsaKey* key, const uint8_t* der, int len);
int KCDSA_DecodeParams(KcdsaKey* key, const uint8_t* der, int len);
int KCDSA_EncodePrivateKey(const KcdsaKey* key, uint8_t* out);
int KCDSA_EncodePublicKey(const KcdsaKey* key, uint8_t* out);
int KCDSA_PrivateKeyLength(const KcdsaKey* key);
int KCDSA_PublicKeyLength(const KcdsaKey* key);
// parts: {r octets, s octets} with their lengths in octets; bits: {r bits, s bits}.
int KCDSA_EncodeSignature(const uint8_t* const parts[2], const int partLens[2], const int bits[2], uint8_t* out);
int KCDSA_DecodeSignature(BigNum* rs[2], int unused, const uint8_t* der, int len);
// r octet length carried by the last decoded signature's BIT STRING is not
// kept: verification compares r as a number.
