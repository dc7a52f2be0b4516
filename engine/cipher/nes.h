// NES: the system's own 256-bit block cipher (256-bit key, thirteen round
// keys), and its CBC functions with padding.  Plain functions over caller
// memory; they allocate nothing and keep no state.
#pragma once
#include <cstdint>

namespace zd {

// Encryption area (words 0..111) then decryption area (words 112..223); each
// holds thirteen round keys of eight words, the last eight words stay zero.
struct NesRoundKeys {
    uint32_t w[224];
};

constexpr int NesBlockBytes = 32;
constexpr int NesKeyBytes = 32;

void NesKeySetup(NesRoundKeys* roundKeys, const uint8_t key[32]);
// Fills words 0..103 of both areas; keyWords is overwritten as it goes.  The
// size arguments are always 32, 448 and 448 and are not consulted.
void NesKeySchedule(uint32_t keyWords[8], int keyBytes, uint32_t* encArea, int encBytes,
                    uint32_t* decArea, int decBytes);
// One block of eight big-endian words, in place.  blockBytes is always 32.
void NesEncryptBlock(uint32_t state[8], unsigned int blockBytes, const uint32_t* encArea);
void NesDecryptBlock(uint32_t state[8], unsigned int blockBytes, const uint32_t* decArea);

// CBC over whole blocks (encryption zero-fills a trailing part block); out may
// be in.  iv holds the last ciphertext block afterwards.
void NesCBCEncrypt(const NesRoundKeys* roundKeys, uint8_t* out, const uint8_t* in,
                   unsigned int len, uint8_t iv[32]);
void NesCBCDecrypt(const NesRoundKeys* roundKeys, uint8_t* out, const uint8_t* in, int len,
                   uint8_t iv[32]);

// Padding: pad = 32 - inLen % 32 bytes of value pad, or pad - 1 when
// sslPadding is 1.  Results: 0 ok, 1 bad argument, 2 output too small
// (encryption) or padding length outside 1..32 (decryption), 3 a padding byte
// differs.  *outLen is the capacity of out on entry to encryption; decryption
// needs room for inLen bytes.
int EncryptNesCBC(const uint8_t* key, int keyLen, uint8_t* iv, int ivLen, const uint8_t* in,
                  int inLen, uint8_t* out, int* outLen, int sslPadding);
int DecryptNesCBC(const uint8_t* key, int keyLen, uint8_t* iv, int ivLen, const uint8_t* in,
                  int inLen, uint8_t* out, int* outLen, int sslPadding);

}  // namespace zd
