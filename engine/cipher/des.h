// DES (FIPS 46-3) and three-key triple DES in the encrypt-decrypt-encrypt
// form (NIST SP 800-67), over caller-owned key schedules, with their ECB,
// CBC, CFB and (DES only) OFB modes.
//
// Blocks handed to the block functions are two 32-bit words: word 0 holds
// bytes 0..3 and word 1 bytes 4..7, least significant byte first, so on
// this little-endian target a block is simply its 8 bytes in order.  The
// mode functions take plain bytes.  Arguments run: schedule, out, in, len,
// iv, feedback size; every mode function returns kCipherOk or a refusal
// from engine/cipher/result.h and leaves the chaining value in the IV.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/cipher/result.h"

namespace zd {

// Sixteen 48-bit round subkeys, round i in words 2i and 2i+1.  128 bytes.
struct DesKeySchedule {
  uint32_t k[32];
};
// K1, K2, K3 in that order.  384 bytes.
struct Des3KeySchedule {
  DesKeySchedule k[3];
};
static_assert(sizeof(DesKeySchedule) == 128 && sizeof(Des3KeySchedule) == 384, "blob sizes");

// 1 when the key is one of the four weak or twelve semi-weak keys of
// FIPS 74; parity bits (the low bit of each byte) are ignored.
int DES_IsWeakKey(const uint8_t key[8]);
// kCipherOk after writing the schedule; kCipherWeakKey (schedule untouched)
// for a weak or semi-weak key.
int DES_SetKey(DesKeySchedule* ks, const uint8_t key[8]);
// The schedule without the weak-key test, for callers that must accept any
// key (known-answer tables use the weak key 01..01).
void DES_ScheduleKey(DesKeySchedule* ks, const uint8_t key[8]);

void DES_EncryptBlock(const DesKeySchedule* ks, uint32_t block[2]);
void DES_DecryptBlock(const DesKeySchedule* ks, uint32_t block[2]);
// The sixteen rounds alone, on a block in the form the initial permutation
// leaves it (word 0 the left half, word 1 the right); the halves come back
// exchanged, ready for the next rounds or the final permutation.
void DES_EncryptRounds(const DesKeySchedule* ks, uint32_t block[2]);
void DES_DecryptRounds(const DesKeySchedule* ks, uint32_t block[2]);

// K1 = bytes 0..7, K2 = 8..15, K3 = 16..23; two-key triple DES passes K3 = K1.
// Returns the first refusal of DES_SetKey (later schedules not written).
int DES3_SetKey(Des3KeySchedule* ks, const uint8_t key[24]);
void DES3_EncryptBlock(const Des3KeySchedule* ks, uint32_t block[2]);  // E_K3(D_K2(E_K1(x)))
void DES3_DecryptBlock(const Des3KeySchedule* ks, uint32_t block[2]);  // D_K1(E_K2(D_K3(x)))

int DES_EncryptECB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int DES_DecryptECB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int DES_EncryptCBC(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int DES_DecryptCBC(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int DES_EncryptCFB64(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int feedbackBytes);
int DES_DecryptCFB64(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                     int feedbackBytes);
int DES_CryptOFB(const DesKeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                 int feedbackBytes);

int DES3_EncryptECB(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int DES3_DecryptECB(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len);
int DES3_EncryptCBC(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int DES3_DecryptCBC(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8]);
int DES3_EncryptCFB64(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                      int feedbackBytes);
int DES3_DecryptCFB64(const Des3KeySchedule* ks, uint8_t* out, const uint8_t* in, size_t len, uint8_t iv[8],
                      int feedbackBytes);

}  // namespace zd
