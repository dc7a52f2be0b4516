// Fixed-capacity multi-precision integers of the engine.
//
// A BigNum lives on the stack or inside other records and is never
// allocated.  Magnitudes are little-endian vectors of 32-bit limbs; numbers
// cross the engine boundary only as big-endian octet strings.
//
// Capacity: BN_LIMBS limbs.  This is enough for the products and Montgomery
// intermediates of moduli up to BN_MAX_MODULUS_LIMBS limbs (8192 bits), so
// 4096-bit RSA and its CRT halves stay well inside.  Operations that can
// grow a value (BN_FromBytes, BN_Mul, BN_Square, BN_ShiftLeft, BN_Div,
// BN_Lcm) refuse a result beyond the record with 0 instead of writing past
// it; every other operation cannot exceed its inputs' size.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int BN_LIMBS = 520;
constexpr int BN_MAX_BYTES = BN_LIMBS * 4;
// The largest modulus the modular layer accepts: its products, the two extra
// limbs of the division and the 2n+1 limbs of the Montgomery reduction fit.
constexpr int BN_MAX_MODULUS_LIMBS = 256;

struct BigNum {
  uint32_t sign;             // 0 non-negative, 1 negative
  uint32_t limb[BN_LIMBS];   // magnitude, least significant limb first
  int32_t used;              // limbs in use; 0, or limb[used-1] != 0 when normalised
};

// Octets of a scratch number's sign and first `limbs` limbs: what a
// zd::ScopedWipe must clear after a routine whose values fit that many limbs.
inline std::size_t BN_ScratchBytes(int limbs) {
  return sizeof(uint32_t) * (static_cast<std::size_t>(limbs < 0 ? 0 : limbs > BN_LIMBS ? BN_LIMBS : limbs) + 1);
}

struct BigNumPair {
  BigNum x;
  BigNum y;
};

// Small helpers (not limited to the table of operations below).
void BN_Zero(BigNum* r);                       // sign 0, used 0, limb[0] 0
void BN_SetWord(BigNum* r, uint32_t w);        // non-negative one-limb value
bool BN_IsZero(const BigNum* a);
bool BN_IsOne(const BigNum* a);                // one limb of value 1, sign 0
inline bool BN_IsOdd(const BigNum* a) { return a->used > 0 && (a->limb[0] & 1u); }

int BN_Copy(BigNum* dst, const BigNum* src);
void BN_CopyPair(BigNumPair* dst, const BigNumPair* src);

// Comparisons treat a count of 0 like a count of 1 (both are zero).
int BN_EqualMagnitude(const BigNum* a, const BigNum* b);
int BN_Equal(const BigNum* a, const BigNum* b);
int BN_CompareMagnitude(const BigNum* a, const BigNum* b);  // test the sign only
int BN_Compare(const BigNum* a, const BigNum* b);           // -1, 0, +1

int BN_BitLength(const BigNum* a);
int BN_TestBit(const BigNum* a, int i);
int BN_MaskBits(BigNum* a, int n);

int BN_ToBytes(uint8_t* out, const BigNum* a);
int BN_ToBytesFixed(uint8_t* out, const BigNum* a, int len);  // len, or 0 when |a| does not fit
int BN_FromBytes(BigNum* a, const uint8_t* in, int len);       // 1, or 0 beyond capacity (a = 0)

void BN_Xor(BigNum* r, const BigNum* a, const BigNum* b);
uint32_t BN_AddMagnitude(BigNum* r, const BigNum* a, const BigNum* b);
void BN_Add(BigNum* r, const BigNum* a, const BigNum* b);
void BN_AddWord(BigNum* r, const BigNum* a, uint32_t w);
void BN_SubMagnitude(BigNum* r, const BigNum* a, const BigNum* b);
void BN_Sub(BigNum* r, const BigNum* a, const BigNum* b);
void BN_SubWord(BigNum* r, const BigNum* a, uint32_t w);

int BN_ShiftLeft1(BigNum* r, const BigNum* a);
void BN_ShiftRight1(BigNum* r, const BigNum* a);
int BN_ShiftLeft(BigNum* r, const BigNum* a, int n);
void BN_ShiftRight(BigNum* r, const BigNum* a, int n);

uint32_t BN_ModWord(const BigNum* a, uint32_t w);

uint32_t BN_MulWords(uint32_t* r, const uint32_t* a, int n, uint32_t w);
uint32_t BN_MulAddWords(uint32_t* r, const uint32_t* a, int n, uint32_t w);
void BN_SquareWords(uint32_t* r, const uint32_t* a, int n);
uint32_t BN_DivWords(uint32_t high, uint32_t low, uint32_t d);

int BN_Mul(BigNum* r, const BigNum* a, const BigNum* b);
int BN_Square(BigNum* r, const BigNum* a);
// Truncating division; q and r may be null or the same record as a or d.
// 1, or 0 for a zero divisor or a dividend beyond BN_LIMBS - 2 limbs.
int BN_Div(BigNum* q, BigNum* r, const BigNum* a, const BigNum* d);
void BN_Gcd(BigNum* r, const BigNum* a, const BigNum* b);
int BN_Lcm(BigNum* r, const BigNum* a, const BigNum* b);
