// ECDSA (ANSI X9.62) over the engine's named curves, and the engine's DER
// forms of elliptic-curve keys and signatures.
#pragma once
#include <cstdint>

#include "engine/ec/ec.h"

// The elliptic-curve view of an engine context's key area.
struct EcKey {
  BigNum d;         // private scalar, 1 <= d < n
  EcPoint q;        // public point, decoded from encodedQ at each verification
  BigNum encodedQ;  // the SEC 1 octet string of Q read as a big-endian number
};

// The leftmost nbits bits of in, right-aligned; out may be in.
void ECDSA_TruncateDigest(const uint8_t* in, int inLen, uint8_t* out, int* outLen, int nbits);

// r, s for the digest; the nonce is uniform in [1, n - 1].  1, or -1 when
// the random pool fails.
int ECDSA_Sign(const EcCurve* c, const BigNum* d, BigNum* r, BigNum* s, const uint8_t* digest, int digestLen);
// 1 valid, -1 invalid (range, undecodable or off-curve key, mismatch).
int ECDSA_Verify(const EcCurve* c, EcKey* key, const uint8_t* digest, int digestLen, const BigNum* r,
                 const BigNum* s);

// SEQUENCE { INTEGER ... } of count values: the DER length (only the length
// when out is null), or -1 when a value does not fit.
int ECDSA_WriteSignature(const BigNum* const* values, int count, uint8_t* out);
// 1 read, -1 malformed (also when the SEQUENCE holds more or fewer INTEGERs).
int ECDSA_ReadSignature(BigNum* const* values, int count, const uint8_t* der, int len);

// Public key: one DER BIT STRING of the encoded point; private key: one DER
// OCTET STRING of d.  Readers: 1, or -1 when malformed or not ending where
// len ends.  Writers: the DER length (only the length when out is null).
int EC_ReadPublicKey(EcKey* key, const uint8_t* der, int len);
int EC_ReadPrivateKey(BigNum* d, const uint8_t* der, int len);
int EC_WritePublicKey(const EcKey* key, uint8_t* out);
int EC_WritePrivateKey(const BigNum* d, uint8_t* out);
int EC_PublicKeyDerLength(const EcKey* key);
int EC_PrivateKeyDerLength(const BigNum* d);

// d uniform in [1, n - 1], q = d G, encodedQ its encoding; 1, or -1 when
// the random pool fails.
int EC_GenerateKeyPair(const EcCurve* c, EcKey* key);
