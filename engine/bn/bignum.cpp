/*
 * Does sign-and-magnitude arithmetic on fixed-size records of 32-bit limbs, from octet conversion
 * and comparison up to division, gcd and lcm. Signed sums choose between adding and subtracting
 * magnitudes; products are built from the word-row routines, and lcm runs through product, gcd and
 * division. Zero may have a limb count of 0 or 1, with limb 0 cleared so that both forms read
 * alike. Where a result may share a record with an operand, either the loop direction protects
 * unread limbs or the work goes through a scratch record registered for wiping. No state is kept
 * between calls.
 */
#include "engine/bn/bignum.h"

#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace {

// Significant bits of every octet value; the top limb's length is read from
// its highest non-zero octet rather than found by a bit loop.
struct ByteBits {
  uint8_t v[256];
  constexpr ByteBits() : v() {
    // Halving a value drops one significant bit, so each entry builds on an earlier one: v[5] =
    // v[2] + 1 = v[1] + 2 = 3.
    for (int i = 1; i < 256; ++i) v[i] = static_cast<uint8_t>(v[i >> 1] + 1);
  }
};
constexpr ByteBits kByteBits;

inline void trim(BigNum* a) {
  while (a->used > 0 && a->limb[a->used - 1] == 0) --a->used;
  // Limb 0 is cleared even with no limbs in use, because countOf makes copies and comparisons read
  // one limb of a zero.
  if (a->used == 0) a->limb[0] = 0;
}

inline int countOf(const BigNum* a) { return a->used == 0 ? 1 : a->used; }

inline uint32_t limbAt(const BigNum* a, int i) { return i < a->used ? a->limb[i] : 0; }

// Magnitude comparison on normalised values: -1, 0, +1.
int cmpMag(const BigNum* a, const BigNum* b) {
  // Leading zero limbs are skipped here as well, so a zero with a count of 1 compares equal to one
  // with a count of 0.
  int na = a->used, nb = b->used;
  while (na > 0 && a->limb[na - 1] == 0) --na;
  while (nb > 0 && b->limb[nb - 1] == 0) --nb;
  if (na != nb) return na > nb ? 1 : -1;
  for (int i = na - 1; i >= 0; --i)
    if (a->limb[i] != b->limb[i]) return a->limb[i] > b->limb[i] ? 1 : -1;
  return 0;
}

// r = |a| + |b| for any operand order; alias-safe because limb i of the
// result is written only after limb i of both operands was read.
uint32_t addMag(BigNum* r, const BigNum* a, const BigNum* b) {
  // Only the pointers are swapped, so that a is the longer operand and its upper limbs need
  // nothing but the carry.
  if (a->used < b->used) { const BigNum* t = a; a = b; b = t; }
  int na = a->used, nb = b->used;
  uint64_t carry = 0;
  int i = 0;
  for (; i < nb; ++i) {
    carry += static_cast<uint64_t>(a->limb[i]) + b->limb[i];
    r->limb[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  for (; i < na; ++i) {
    carry += a->limb[i];
    r->limb[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  r->used = na;
  // A carry out of the top limb becomes a new limb of value 1 if the record has room. It is
  // returned in either case, so a caller sees 1 even when the sum already contains it.
  if (carry && na < BN_LIMBS) r->limb[r->used++] = 1;
  if (r->used == 0) r->limb[0] = 0;
  return static_cast<uint32_t>(carry);
}

// r = |a| - |b| for |a| >= |b|.
void subMag(BigNum* r, const BigNum* a, const BigNum* b) {
  // A b with more limbs than a can only have zeros there, given |a| >= |b|, so the count is cut to
  // that of a.
  int na = a->used, nb = b->used < a->used ? b->used : a->used;
  uint64_t borrow = 0;
  int i = 0;
  for (; i < nb; ++i) {
    uint64_t t = static_cast<uint64_t>(a->limb[i]) - b->limb[i] - borrow;
    r->limb[i] = static_cast<uint32_t>(t);
    // The 64-bit difference wraps below zero, which sets its top bit: 0 - 1 gives all ones, so
    // limb 0xFFFFFFFF is stored and 1 is borrowed from the next limb.
    borrow = (t >> 63) & 1;
  }
  for (; i < na; ++i) {
    uint64_t t = static_cast<uint64_t>(a->limb[i]) - borrow;
    r->limb[i] = static_cast<uint32_t>(t);
    borrow = (t >> 63) & 1;
  }
  r->used = na;
  trim(r);
}

// r = (sa, |a|) + (sb, |b|).  With different signs the larger magnitude
// gives the sign and equal magnitudes give +0.
void addSigned(BigNum* r, const BigNum* a, uint32_t sa, const BigNum* b, uint32_t sb) {
  if (sa == sb) {
    addMag(r, a, b);
    r->sign = sa;
    return;
  }
  int c = cmpMag(a, b);
  if (c >= 0) {
    subMag(r, a, b);
    // Equal magnitudes of opposite sign give a plain zero. For 5 + (-8) the other branch computes
    // 8 - 5 and takes the sign of b, giving -3.
    r->sign = c == 0 ? 0 : sa;
  } else {
    subMag(r, b, a);
    r->sign = sb;
  }
}

}  // namespace

void BN_Zero(BigNum* r) {
  r->sign = 0;
  r->used = 0;
  r->limb[0] = 0;
}

void BN_SetWord(BigNum* r, uint32_t w) {
  r->sign = 0;
  r->limb[0] = w;
  r->used = w ? 1 : 0;
}

bool BN_IsZero(const BigNum* a) {
  for (int i = 0; i < a->used; ++i)
    if (a->limb[i]) return false;
  return true;
}

bool BN_IsOne(const BigNum* a) {
  // Relies on a normalised value: a 1 followed by zero limbs still counted in used is not
  // recognised.
  return a->sign == 0 && a->used == 1 && a->limb[0] == 1;
}

int BN_Copy(BigNum* dst, const BigNum* src) {
  if (dst != src) {
    dst->sign = src->sign;
    dst->used = src->used;
    // Only the limbs in use are copied, and at least one; limbs of dst above its new count keep
    // their old contents and must not be read.
    std::memcpy(dst->limb, src->limb, sizeof(uint32_t) * static_cast<size_t>(countOf(src)));
  }
  return dst->used;
}

void BN_CopyPair(BigNumPair* dst, const BigNumPair* src) {
  BN_Copy(&dst->x, &src->x);
  BN_Copy(&dst->y, &src->y);
}

int BN_EqualMagnitude(const BigNum* a, const BigNum* b) {
  int na = countOf(a), nb = countOf(b);
  if (na != nb) return 0;
  // A zero with count 0 is matched against limb 0 of the other side, so it equals a zero stored
  // with count 1.
  if (a->used == 0 || b->used == 0) return limbAt(a, 0) == limbAt(b, 0) && na == 1;
  return std::memcmp(a->limb, b->limb, sizeof(uint32_t) * static_cast<size_t>(na)) == 0;
}

int BN_Equal(const BigNum* a, const BigNum* b) {
  return a->sign == b->sign && BN_EqualMagnitude(a, b);
}

int BN_CompareMagnitude(const BigNum* a, const BigNum* b) {
  int na = countOf(a), nb = countOf(b);
  // With normalised operands more limbs mean a larger magnitude. The result is then the difference
  // of the counts, for instance 3 for 5 limbs against 2, so callers may test only its sign.
  if (na != nb) return na - nb;
  for (int i = na - 1; i >= 0; --i) {
    uint32_t x = limbAt(a, i), y = limbAt(b, i);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

int BN_Compare(const BigNum* a, const BigNum* b) {
  if (a->sign != b->sign) return a->sign ? -1 : 1;
  int c = BN_CompareMagnitude(a, b);
  // Reduced to -1, 0 or +1 first; for two negative numbers the order is then reversed, since the
  // larger magnitude is the smaller value.
  c = c > 0 ? 1 : (c < 0 ? -1 : 0);
  return a->sign ? -c : c;
}

// Needs a normalised value, because a zero top limb yields 0. Two limbs with a top limb of 0x12345
// give 32 + 16 + v[1] = 49 bits.
int BN_BitLength(const BigNum* a) {
  if (a->used <= 0) return 0;
  uint32_t top = a->limb[a->used - 1];
  if (top == 0) return 0;
  int bits = 32 * (a->used - 1);
  if (top >> 24) return bits + 24 + kByteBits.v[top >> 24];
  if (top >> 16) return bits + 16 + kByteBits.v[top >> 16];
  if (top >> 8) return bits + 8 + kByteBits.v[top >> 8];
  return bits + kByteBits.v[top];
}

int BN_TestBit(const BigNum* a, int i) {
  if (i < 0 || i / 32 >= a->used) return 0;
  return (a->limb[i / 32] >> (i % 32)) & 1;
}

// Keeps the low n bits. For n = 40 that is limb 0 and the low 8 bits of limb 1. Returns 0 and
// leaves the value alone when n is negative or no smaller than 32 times the limb count.
int BN_MaskBits(BigNum* a, int n) {
  if (n < 0 || n / 32 >= a->used) return 0;
  int w = n / 32, b = n % 32;
  if (b == 0) {
    a->used = w;
  } else {
    a->used = w + 1;
    a->limb[w] &= (1u << b) - 1;
  }
  trim(a);
  return 1;
}

// Writes the shortest big-endian form without its sign; zero writes nothing and returns 0. The
// caller must provide room for the whole bit length rounded up to octets.
int BN_ToBytes(uint8_t* out, const BigNum* a) {
  int n = (BN_BitLength(a) + 7) / 8;
  for (int j = 0; j < n; ++j) out[n - 1 - j] = static_cast<uint8_t>(a->limb[j / 4] >> (8 * (j % 4)));
  return n;
}

int BN_ToBytesFixed(uint8_t* out, const BigNum* a, int len) {
  int n = (BN_BitLength(a) + 7) / 8;
  if (n > len || len < 0) return 0;
  // The padding goes in front, as the string is big-endian: the value 0x1234 with len 4 becomes 00
  // 00 12 34.
  std::memset(out, 0, static_cast<size_t>(len - n));
  BN_ToBytes(out + (len - n), a);
  return len;
}

int BN_FromBytes(BigNum* a, const uint8_t* in, int len) {
  BN_Zero(a);
  // An empty string is accepted as zero, while a negative length is refused; a is already zero in
  // both cases.
  if (len <= 0) return len == 0;
  // Leading zero octets carry no value; only the rest must fit the record.
  while (len > 0 && *in == 0) { ++in; --len; }
  if (len > BN_MAX_BYTES) return 0;
  if (len == 0) return 1;
  // Rounds up to whole limbs, so 5 octets need 2; these are cleared first because the octets are
  // merged in with OR.
  int n = (len - 1) / 4 + 1;
  for (int j = 0; j < n; ++j) a->limb[j] = 0;
  for (int j = 0; j < len; ++j)
    a->limb[j / 4] |= static_cast<uint32_t>(in[len - 1 - j]) << (8 * (j % 4));
  a->used = n;
  trim(a);
  return 1;
}

void BN_Xor(BigNum* r, const BigNum* a, const BigNum* b) {
  int n = a->used > b->used ? a->used : b->used;
  // limbAt supplies zeros above the shorter operand, and both limbs are read before the write, so
  // r may be either operand.
  for (int i = 0; i < n; ++i) r->limb[i] = limbAt(a, i) ^ limbAt(b, i);
  r->sign = 0;
  r->used = n;
  while (r->used > 1 && r->limb[r->used - 1] == 0) --r->used;
  if (n == 0) r->limb[0] = 0;
}

uint32_t BN_AddMagnitude(BigNum* r, const BigNum* a, const BigNum* b) {
  return addMag(r, a, b);
}

void BN_Add(BigNum* r, const BigNum* a, const BigNum* b) { addSigned(r, a, a->sign, b, b->sign); }

void BN_AddWord(BigNum* r, const BigNum* a, uint32_t w) {
  int n = a->used;
  // The word enters as the initial carry, so a zero with no limbs needs no special case: the loop
  // is skipped and w becomes limb 0.
  uint64_t carry = w;
  for (int i = 0; i < n; ++i) {
    carry += a->limb[i];
    r->limb[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  r->used = n;
  if (carry && n < BN_LIMBS) r->limb[r->used++] = static_cast<uint32_t>(carry);
  r->sign = a->sign;
  trim(r);
}

void BN_SubMagnitude(BigNum* r, const BigNum* a, const BigNum* b) { subMag(r, a, b); }

void BN_Sub(BigNum* r, const BigNum* a, const BigNum* b) { addSigned(r, a, a->sign, b, b->sign ^ 1u); }

// Subtracts w from the magnitude and keeps the sign, so |a| must be at least w. The whole word
// serves as the first borrow; after limb 0 the borrow is only 0 or 1.
void BN_SubWord(BigNum* r, const BigNum* a, uint32_t w) {
  int n = a->used;
  uint64_t borrow = w;
  for (int i = 0; i < n; ++i) {
    uint64_t t = static_cast<uint64_t>(a->limb[i]) - borrow;
    r->limb[i] = static_cast<uint32_t>(t);
    borrow = (t >> 63) & 1;
  }
  r->used = n;
  r->sign = a->sign;
  trim(r);
}

int BN_ShiftLeft1(BigNum* r, const BigNum* a) { return BN_ShiftLeft(r, a, 1); }

void BN_ShiftRight1(BigNum* r, const BigNum* a) { BN_ShiftRight(r, a, 1); }

int BN_ShiftLeft(BigNum* r, const BigNum* a, int n) {
  if (n < 0) return 0;
  int na = a->used;
  while (na > 0 && a->limb[na - 1] == 0) --na;
  uint32_t sign = a->sign;
  if (na == 0) {
    BN_Zero(r);
    r->sign = sign;
    return 1;
  }
  int w = n / 32, b = n % 32;
  int top = na + w;  // index of a possible extra limb
  // These are the bits pushed out of the top limb. A shift by whole limbs has none, and it is
  // tested separately because shifting a 32-bit value by 32 is undefined.
  uint32_t extra = b ? a->limb[na - 1] >> (32 - b) : 0;
  // Checked before any limb is written, so a refused shift leaves r as it was.
  if (top + (extra ? 1 : 0) > BN_LIMBS) return 0;
  // From the top down, so that r may be a.
  if (b == 0) {
    for (int i = na - 1; i >= 0; --i) r->limb[i + w] = a->limb[i];
  } else {
    // For n = 33, w is 1 and b is 1: each limb moves up one place and takes in the top bit of the
    // limb below it.
    for (int i = na - 1; i > 0; --i) r->limb[i + w] = (a->limb[i] << b) | (a->limb[i - 1] >> (32 - b));
    r->limb[w] = a->limb[0] << b;
  }
  // The vacated low limbs are cleared last, since with r equal to a they held operand limbs until
  // the move was done.
  for (int i = 0; i < w; ++i) r->limb[i] = 0;
  r->used = top;
  if (extra) r->limb[r->used++] = extra;
  r->sign = sign;
  return 1;
}

void BN_ShiftRight(BigNum* r, const BigNum* a, int n) {
  uint32_t sign = a->sign;
  if (n < 0) n = 0;
  int w = n / 32, b = n % 32;
  if (w >= a->used) {
    BN_Zero(r);
    // A value shifted out completely is a zero with a count of 1, so callers should test it with
    // BN_IsZero and not by its limb count.
    r->used = 1;
    return;
  }
  int m = a->used - w;
  // From the bottom up: limb i is written after limbs i+w and i+w+1 were read.
  if (b == 0) {
    for (int i = 0; i < m; ++i) r->limb[i] = a->limb[i + w];
  } else {
    for (int i = 0; i < m - 1; ++i) r->limb[i] = (a->limb[i + w] >> b) | (a->limb[i + w + 1] << (32 - b));
    r->limb[m - 1] = a->limb[a->used - 1] >> b;
  }
  r->used = m;
  r->sign = sign;
  trim(r);
}

uint32_t BN_ModWord(const BigNum* a, uint32_t w) {
  if (w == 0) return 0;
  uint64_t rem = 0;
  // The remainder stays below w, so joined with the next limb it fits 64 bits. The sign is
  // ignored.
  for (int i = a->used - 1; i >= 0; --i) rem = ((rem << 32) | a->limb[i]) % w;
  return static_cast<uint32_t>(rem);
}

uint32_t BN_MulWords(uint32_t* r, const uint32_t* a, int n, uint32_t w) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    // Cannot overflow: the largest product, (2^32 - 1)^2, plus a carry below 2^32 is still under
    // 2^64.
    carry += static_cast<uint64_t>(a[i]) * w;
    r[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  return static_cast<uint32_t>(carry);
}

uint32_t BN_MulAddWords(uint32_t* r, const uint32_t* a, int n, uint32_t w) {
  uint64_t carry = 0;
  for (int i = 0; i < n; ++i) {
    // The largest product plus an old limb and a carry of 2^32 - 1 each is exactly 2^64 - 1, so
    // the sum just fits.
    carry += static_cast<uint64_t>(a[i]) * w + r[i];
    r[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  return static_cast<uint32_t>(carry);
}

// Writes 2n limbs, one independent square per pair, without carrying between pairs. r must not
// overlap a, because limb 1 of r is written before a[1] is read.
void BN_SquareWords(uint32_t* r, const uint32_t* a, int n) {
  for (int i = 0; i < n; ++i) {
    uint64_t s = static_cast<uint64_t>(a[i]) * a[i];
    r[2 * i] = static_cast<uint32_t>(s);
    r[2 * i + 1] = static_cast<uint32_t>(s >> 32);
  }
}

uint32_t BN_DivWords(uint32_t high, uint32_t low, uint32_t d) {
  // A zero divisor gives all ones instead of a trap. Otherwise the quotient fits 32 bits only when
  // high < d; larger ones lose their upper bits.
  if (d == 0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(((static_cast<uint64_t>(high) << 32) | low) / d);
}

int BN_Mul(BigNum* r, const BigNum* a, const BigNum* b) {
  int na = a->used, nb = b->used;
  while (na > 0 && a->limb[na - 1] == 0) --na;
  while (nb > 0 && b->limb[nb - 1] == 0) --nb;
  uint32_t sign = a->sign ^ b->sign;
  if (na == 0 || nb == 0) {
    BN_Zero(r);
    r->sign = sign;
    return 1;
  }
  // The limit is on the sum of the limb counts, since na + nb limbs are written before the top one
  // is trimmed.
  if (na + nb > BN_LIMBS) return 0;
  if (r == a || r == b) {
    // The rows write into r while both operands are still needed, so an aliased result is built in
    // a scratch record and copied.
    BigNum t;
    zd::ScopedWipe wipe;
    wipe.add(&t, BN_ScratchBytes(na + nb));
    if (!BN_Mul(&t, a, b)) return 0;
    BN_Copy(r, &t);
    return 1;
  }
  // The first row sets limbs 0 to na, and each later row adds onto set limbs and sets one new top
  // limb. So r needs no clearing beforehand.
  r->limb[na] = BN_MulWords(r->limb, a->limb, na, b->limb[0]);
  for (int j = 1; j < nb; ++j) r->limb[j + na] = BN_MulAddWords(r->limb + j, a->limb, na, b->limb[j]);
  r->used = na + nb;
  r->sign = sign;
  trim(r);
  return 1;
}

int BN_Square(BigNum* r, const BigNum* a) {
  int n = a->used;
  while (n > 0 && a->limb[n - 1] == 0) --n;
  if (n == 0) {
    BN_Zero(r);
    return 1;
  }
  if (2 * n > BN_LIMBS) return 0;
  if (r == a) {
    BigNum t;
    zd::ScopedWipe wipe;
    wipe.add(&t, BN_ScratchBytes(2 * n));
    BN_Square(&t, a);
    BN_Copy(r, &t);
    return 1;
  }
  uint32_t* rl = r->limb;
  const uint32_t* al = a->limb;
  // The cross products fill only limbs 1 to 2n - 2; the two ends are cleared because the doubling
  // and diagonal passes read them too.
  rl[0] = 0;
  rl[2 * n - 1] = 0;
  // Cross products a[i] x a[j], i < j, once each ...
  if (n > 1) {
    rl[n] = BN_MulWords(rl + 1, al + 1, n - 1, al[0]);
    for (int i = 1; i < n - 1; ++i) rl[n + i] = BN_MulAddWords(rl + 2 * i + 1, al + i + 1, n - 1 - i, al[i]);
  }
  // ... doubled ...
  uint32_t carry = 0;
  for (int i = 0; i < 2 * n; ++i) {
    uint32_t v = rl[i];
    rl[i] = (v << 1) | carry;
    carry = v >> 31;
  }
  // ... plus the squares on the diagonal.
  uint64_t c = 0;
  // For limbs 3 and 2 the cross product 6 was doubled to 12 in limb 1; the squares 9 and 4 now go
  // to limbs 0 and 2, which gives 9, 12, 4.
  for (int i = 0; i < n; ++i) {
    uint64_t s = static_cast<uint64_t>(al[i]) * al[i];
    c += static_cast<uint64_t>(rl[2 * i]) + static_cast<uint32_t>(s);
    rl[2 * i] = static_cast<uint32_t>(c);
    c >>= 32;
    c += static_cast<uint64_t>(rl[2 * i + 1]) + static_cast<uint32_t>(s >> 32);
    rl[2 * i + 1] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  r->used = 2 * n;
  r->sign = 0;
  trim(r);
  return 1;
}

int BN_Div(BigNum* q, BigNum* r, const BigNum* a, const BigNum* d) {
  int nd = d->used, na = a->used;
  while (nd > 0 && d->limb[nd - 1] == 0) --nd;
  while (na > 0 && a->limb[na - 1] == 0) --na;
  if (nd == 0) return 0;
  // The shifted dividend below takes one limb more than a, so the size is bounded before anything
  // is written.
  if (na > BN_LIMBS - 2) return 0;
  // Signs are taken now because q or r may be the same record as a or d.
  uint32_t qsign = a->sign ^ d->sign, asign = a->sign;
  if (cmpMag(a, d) < 0) {
    // The remainder is copied before q is cleared, since q may be a.
    if (r) BN_Copy(r, a);
    if (q) {
      BN_Zero(q);
      q->used = 1;
    }
    return 1;
  }
  // The quotient, the normalised divisor and the running remainder of a
  // division by a secret prime are secrets themselves.
  BigNum quo;
  zd::ScopedWipe wipe;
  wipe.add(&quo, BN_ScratchBytes(na + 1));
  quo.sign = 0;
  if (nd == 1) {
    // One-limb divisor: a plain run of 64/32 divisions from the top.
    uint32_t dv = d->limb[0];
    uint64_t rem = 0;
    for (int i = na - 1; i >= 0; --i) {
      uint64_t cur = (rem << 32) | a->limb[i];
      quo.limb[i] = static_cast<uint32_t>(cur / dv);
      // The remainder is below the divisor, so each quotient digit fits one limb.
      rem = cur % dv;
    }
    quo.used = na;
    trim(&quo);
    if (r) {
      BN_SetWord(r, static_cast<uint32_t>(rem));
      // Division truncates towards zero and the remainder takes the dividend's sign: -7 divided by
      // 2 gives -3 and -1.
      r->sign = rem ? asign : 0;
    }
  } else {
    // Long division with the divisor normalised so its top bit is set
    // (Knuth's algorithm D).
    int s = 0;
    uint32_t top = d->limb[nd - 1];
    // A top limb of 5 is shifted by s = 29 to 0xA0000000. Dividend and divisor are scaled alike,
    // so the quotient is unchanged and only the remainder must be shifted back.
    while (!(top & 0x80000000u)) { top <<= 1; ++s; }
    BigNum v, u;
    zd::ScopedWipe wipeWork;
    wipeWork.add(&v, BN_ScratchBytes(nd));
    wipeWork.add(&u, BN_ScratchBytes(na + 1));
    for (int i = nd - 1; i > 0; --i) v.limb[i] = s ? (d->limb[i] << s) | (d->limb[i - 1] >> (32 - s)) : d->limb[i];
    v.limb[0] = d->limb[0] << s;
    // The bits pushed out of the dividend land in an extra top limb. The tests on s avoid an
    // undefined shift by 32 when the divisor is already normalised.
    u.limb[na] = s ? a->limb[na - 1] >> (32 - s) : 0;
    for (int i = na - 1; i > 0; --i) u.limb[i] = s ? (a->limb[i] << s) | (a->limb[i - 1] >> (32 - s)) : a->limb[i];
    u.limb[0] = a->limb[0] << s;
    const uint32_t* vl = v.limb;
    uint32_t* ul = u.limb;
    uint64_t d0 = vl[nd - 1], d1 = vl[nd - 2];
    int m = na - nd;
    for (int j = m; j >= 0; --j) {
      uint64_t num = (static_cast<uint64_t>(ul[j + nd]) << 32) | ul[j + nd - 1];
      uint64_t qhat = num / d0, rhat = num % d0;
      // Checking against the second divisor limb leaves the estimate at most one too large. Once
      // rhat exceeds 32 bits the test cannot succeed any more, and rhat << 32 would overflow, so
      // the loop stops.
      while (qhat > 0xFFFFFFFFull || qhat * d1 > ((rhat << 32) | ul[j + nd - 2])) {
        --qhat;
        rhat += d0;
        if (rhat > 0xFFFFFFFFull) break;
      }
      // u[j .. j+nd] -= qhat x v
      uint64_t mulc = 0;
      int64_t borrow = 0;
      for (int i = 0; i < nd; ++i) {
        uint64_t p = qhat * vl[i] + mulc;
        mulc = p >> 32;
        int64_t t = static_cast<int64_t>(ul[i + j]) - static_cast<int64_t>(p & 0xFFFFFFFFull) + borrow;
        ul[i + j] = static_cast<uint32_t>(t);
        // The arithmetic shift gives 0 or -1, which is why the borrow is added to the next limb.
        borrow = t >> 32;
      }
      int64_t t = static_cast<int64_t>(ul[j + nd]) - static_cast<int64_t>(mulc) + borrow;
      ul[j + nd] = static_cast<uint32_t>(t);
      if (t < 0) {
        // The estimate was one too large: add the divisor back.
        --qhat;
        uint64_t c = 0;
        for (int i = 0; i < nd; ++i) {
          c += static_cast<uint64_t>(ul[i + j]) + vl[i];
          ul[i + j] = static_cast<uint32_t>(c);
          c >>= 32;
        }
        // This carry cancels the borrow that made the top limb negative.
        ul[j + nd] += static_cast<uint32_t>(c);
      }
      quo.limb[j] = static_cast<uint32_t>(qhat);
    }
    quo.used = m + 1;
    trim(&quo);
    if (r) {
      // The remainder is left in the low nd limbs of u. Undoing the shift by s is possible now
      // even if r is d, because the work used the copy in v.
      for (int i = 0; i < nd; ++i) r->limb[i] = s ? (ul[i] >> s) | (ul[i + 1] << (32 - s)) : ul[i];
      r->used = nd;
      trim(r);
      r->sign = r->used ? asign : 0;
    }
  }
  if (q) {
    // The quotient is stored last, after all reads of a and d.
    BN_Copy(q, &quo);
    q->sign = quo.used ? qsign : 0;
    if (q->used == 0) q->used = 1;
  }
  return 1;
}

void BN_Gcd(BigNum* r, const BigNum* a, const BigNum* b) {
  BigNum x, y, t;
  // Covers the larger operand, which bounds every value held in the three scratch records.
  const int limbs = (a->used > b->used ? a->used : b->used) + 1;
  zd::ScopedWipe wipe;
  for (BigNum* v : {&x, &y, &t}) wipe.add(v, BN_ScratchBytes(limbs));
  if (cmpMag(a, b) >= 0) {
    BN_Copy(&x, a);
    BN_Copy(&y, b);
  } else {
    BN_Copy(&x, b);
    BN_Copy(&y, a);
  }
  x.sign = y.sign = 0;
  trim(&x);
  trim(&y);
  // Common factors of two first, then the binary method on odd values.
  int k = 0;
  // gcd(12, 18) starts as x = 18, y = 12 and becomes 9 and 6 with k = 1. The zero test keeps an
  // even x from being halved without end beside y = 0.
  while (!BN_IsZero(&y) && !BN_IsOdd(&x) && !BN_IsOdd(&y)) {
    BN_ShiftRight(&x, &x, 1);
    BN_ShiftRight(&y, &y, 1);
    ++k;
  }
  while (!BN_IsZero(&y)) {
    bool xo = BN_IsOdd(&x), yo = BN_IsOdd(&y);
    // The difference of two odd numbers is even, and halving it loses no common factor, as the gcd
    // is odd by now. From 9 and 6, y becomes 3, then x becomes 3 and then 0.
    if (xo && yo) {
      subMag(&x, &x, &y);
      BN_ShiftRight(&x, &x, 1);
    } else if (xo) {
      BN_ShiftRight(&y, &y, 1);
    } else {
      BN_ShiftRight(&x, &x, 1);
    }
    // Restores x >= y, which the subtraction needs; it also moves a zero into y, which ends the
    // loop with the odd part in x.
    if (cmpMag(&y, &x) > 0) {
      BN_Copy(&t, &x);
      BN_Copy(&x, &y);
      BN_Copy(&y, &t);
    }
  }
  // Puts back the common twos: 3 shifted by 1 gives 6. The gcd of non-zero inputs exceeds neither
  // of them, so the shift fits.
  BN_ShiftLeft(r, &x, k);
  r->sign = 0;
}

int BN_Lcm(BigNum* r, const BigNum* a, const BigNum* b) {
  BigNum p, g;
  zd::ScopedWipe wipe;
  wipe.add(&p, BN_ScratchBytes(a->used + b->used));
  wipe.add(&g, BN_ScratchBytes(a->used > b->used ? a->used + 1 : b->used + 1));
  // The full product is formed before dividing, so it has to satisfy the size limits of BN_Mul and
  // BN_Div even where the result would be smaller. For 4 and 6 it is 24, divided by 2.
  if (!BN_Mul(&p, a, b)) return 0;
  BN_Gcd(&g, a, b);
  // The gcd is zero only when both inputs are, and then the result is set to zero instead of
  // dividing by zero.
  if (BN_IsZero(&g)) {
    BN_Zero(r);
    return 1;
  }
  return BN_Div(r, nullptr, &p, &g);
}
