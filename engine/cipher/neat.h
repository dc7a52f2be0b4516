// NEAT: the system's own 128-bit block cipher over 16-bit words (128-bit key,
// twelve rounds and an output transformation), and its CBC functions with
// padding.  Plain functions over caller memory; they allocate nothing.
#pragma once
#include <cstdint>

namespace zd {

// Entries 0..63 encrypt, 64..127 decrypt; every fifth entry (5r + 4) is a
// selector index 0..127.  As a provider key these are 256 bytes in host order.
struct NeatSubkeys {
    uint16_t k[128];
};

constexpr int NeatBlockBytes = 16;
constexpr int NeatKeyBytes = 16;

void QK_NeatKeySchedule(NeatSubkeys* schedule, const uint8_t key[16]);
void NeatEncryptBlock(uint8_t block[16], const NeatSubkeys* schedule);
void NeatDecryptBlock(uint8_t block[16], const NeatSubkeys* schedule);

// Multiplication modulo 65537 with the word 0 standing for 2^16, and its
// inverse (0 and 1 map to themselves).
uint16_t NeatMul(uint16_t a, uint16_t b);
uint16_t NeatMulInverse(uint16_t x);

// Padding types: 0 none, 1 zeros, 2 PKCS#5, 3 and 4 SSL (pad - 1).
// Results of the CBC functions; decryption of a length that is not a
// multiple of 16 with types 1..4 returns inLen % 16.
enum : int {
    NeatCbcOk = 0,
    NeatCbcNoSchedule = 100,  // null, or a selector index outside 0..127
    NeatCbcBadIv = 101,       // ivLen is not 16
    NeatCbcLength = 102,      // output too small, negative length, type 0 part block
    NeatCbcPartBlock = 103,   // decryption, type 0, inLen not a multiple of 16
    NeatCbcPadLength = 104,   // padding length outside 1..16 or beyond the input
    NeatCbcPadValue = 105,    // a padding byte has the wrong value
    NeatCbcPadType = 106,     // padding type above 4
};

// *outLen is the capacity of out on entry and the result length on success.
// iv (16 bytes) holds the last ciphertext block afterwards.
int QK_EncryptNeatCBC(const NeatSubkeys* schedule, uint8_t* iv, int ivLen, const uint8_t* in,
                      int inLen, uint8_t* out, int* outLen, unsigned int padType);
int QK_DecryptNeatCBC(const NeatSubkeys* schedule, uint8_t* iv, int ivLen, const uint8_t* in,
                      int inLen, uint8_t* out, int* outLen, unsigned int padType);

}  // namespace zd
