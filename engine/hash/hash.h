// Message digests of the engine: MD5 (RFC 1321), SHA-1 and SHA-256
// (FIPS 180-4) and HAS-160 (TTAS.KO-12.0011).
//
// Each has a context record and Init/Update/Final/Transform; the bit count
// is kept in two 32-bit words, low word first.  Final writes the digest and
// wipes the context, which must be initialised again before reuse.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int MD5_DIGEST_LEN = 16;
constexpr int SHA1_DIGEST_LEN = 20;
constexpr int SHA256_DIGEST_LEN = 32;
constexpr int HAS160_DIGEST_LEN = 20;
constexpr int HASH_BLOCK_LEN = 64;

struct Md5Context {
  uint32_t countLow, countHigh;
  uint32_t state[4];
  uint8_t block[64];
};

struct Sha1Context {
  uint32_t countLow, countHigh;
  uint8_t block[64];
  uint32_t state[5];
};

struct Sha256Context {
  uint32_t countLow, countHigh;
  uint8_t block[64];
  uint32_t state[8];
};

struct Has160Context {
  uint32_t countLow, countHigh;
  uint32_t state[5];
  uint8_t block[64];
};

void MD5_Init(Md5Context* ctx);
void MD5_Update(Md5Context* ctx, const uint8_t* data, size_t len);
void MD5_Final(Md5Context* ctx, uint8_t out[MD5_DIGEST_LEN]);
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

void SHA1_Init(Sha1Context* ctx);
void SHA1_Update(Sha1Context* ctx, const uint8_t* data, size_t len);
void SHA1_Final(Sha1Context* ctx, uint8_t out[SHA1_DIGEST_LEN]);
void SHA1_Transform(uint32_t state[5], const uint8_t block[64]);
void SHA1_Digest(uint8_t out[SHA1_DIGEST_LEN], const uint8_t* data, size_t len);
// FIPS 186-2 G: one compression of the 64-octet block from the initial
// value, without padding or length; out gets the state big-endian.
void SHA1_G(uint8_t out[SHA1_DIGEST_LEN], const uint8_t block[64]);

void SHA256_Init(Sha256Context* ctx);
void SHA256_Update(Sha256Context* ctx, const uint8_t* data, size_t len);
void SHA256_Final(Sha256Context* ctx, uint8_t out[SHA256_DIGEST_LEN]);
void SHA256_Transform(uint32_t state[8], const uint8_t block[64]);
void SHA256_Digest(uint8_t out[SHA256_DIGEST_LEN], const uint8_t* data, size_t len);

void HAS160_Init(Has160Context* ctx);
void HAS160_Update(Has160Context* ctx, const uint8_t* data, size_t len);
void HAS160_Final(Has160Context* ctx, uint8_t out[HAS160_DIGEST_LEN]);
void HAS160_Transform(uint32_t state[5], const uint8_t block[64]);
void HAS160_Digest(uint8_t out[HAS160_DIGEST_LEN], const uint8_t* data, size_t len);
