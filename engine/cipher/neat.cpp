/*
 * Implements a block cipher on eight 16-bit words, its key schedule, and a padded CBC layer on
 * top. The schedule holds 64 encryption words followed by 64 decryption words derived from them,
 * so one block routine serves both directions, starting at offset 0 or 64. The CBC functions check
 * the selector words and the output capacity before they write, then work in place in the output
 * buffer and pass the last ciphertext block back through the iv.
 */
#include "engine/cipher/neat.h"

#include <cstring>

#include "engine/cipher/neat_tables.h"
#include "platform/platform.h"

namespace zd {
namespace {

// Callers pass a full 16-bit value as the count, hence the reduction mod 16. For n = 0 the second
// mask makes both shifts 0, and x | x is x.
inline uint16_t rotl(uint16_t x, unsigned n) {
    n &= 15;
    return uint16_t((x << n) | (uint32_t(x) >> ((16 - n) & 15)));
}

inline uint16_t rotr(uint16_t x, unsigned n) {
    n &= 15;
    return uint16_t((uint32_t(x) >> n) | (x << ((16 - n) & 15)));
}

// Left and right half functions; each undoes the other under inverse keys.
inline void leftF(uint16_t* x, uint16_t k0, uint16_t k1) {
    // The result keeps p and q recoverable, as x[1] - x[3] and x[2] - x[0]; rightF needs them both
    // as rotation counts and to regain a and b.
    const uint16_t a = x[0] ^ x[1], b = x[2] ^ x[3];
    const uint16_t p = NeatMul(a, k0), q = NeatMul(b, k1);
    const uint16_t y0 = rotl(uint16_t(x[0] + b), p);
    const uint16_t y3 = rotl(uint16_t(x[3] + a), q);
    x[0] = y0;
    x[1] = uint16_t(p + y3);
    x[2] = uint16_t(q + y0);
    x[3] = y3;
}

inline void rightF(uint16_t* x, uint16_t k2, uint16_t k3) {
    // On leftF's output e is p and f is q. With k2 and k3 inverse to k0 and k1, g is the old x[0]
    // ^ x[1] and h the old x[2] ^ x[3], so all four words come back.
    const uint16_t e = uint16_t(x[1] - x[3]), f = uint16_t(x[2] - x[0]);
    const uint16_t g = NeatMul(e, k2), h = NeatMul(f, k3);
    const uint16_t y7 = uint16_t(rotr(x[3], f) - g);
    const uint16_t y4 = uint16_t(rotr(x[0], e) - h);
    x[0] = y4;
    x[1] = g ^ y4;
    x[2] = h ^ y7;
    x[3] = y7;
}

// The exchange step XORs words of one half into the other, chosen by the
// selector column z.  The tables make it an involution; decryption runs it
// with the halves' roles exchanged.  z is masked so that no schedule, however
// damaged, can index past the tables.
inline void exchange(uint16_t* a, uint16_t* b, uint16_t z) {
    z &= 127;
    a[NeatSelector[0][z]] ^= b[NeatSelector[2][z]];
    a[NeatSelector[1][z]] ^= b[NeatSelector[3][z]];
    b[NeatSelector[4][z]] ^= a[NeatSelector[6][z]];
    b[NeatSelector[5][z]] ^= a[NeatSelector[7][z]];
}

template <bool Decrypt>
inline void round(uint16_t* x, const uint16_t* k) {
    leftF(x, k[0], k[1]);
    rightF(x + 4, k[2], k[3]);
    if (Decrypt)
        exchange(x + 4, x, k[4]);
    else
        exchange(x, x + 4, k[4]);
}

template <bool Decrypt>
void cryptBlock(uint8_t b[16], const uint16_t* k) {
    uint16_t x[8];
    for (int i = 0; i < 8; ++i) x[i] = uint16_t((b[2 * i] << 8) | b[2 * i + 1]);
    round<Decrypt>(x, k);
    round<Decrypt>(x, k + 5);
    round<Decrypt>(x, k + 10);
    round<Decrypt>(x, k + 15);
    round<Decrypt>(x, k + 20);
    round<Decrypt>(x, k + 25);
    round<Decrypt>(x, k + 30);
    round<Decrypt>(x, k + 35);
    round<Decrypt>(x, k + 40);
    round<Decrypt>(x, k + 45);
    round<Decrypt>(x, k + 50);
    round<Decrypt>(x, k + 55);
    // The output transformation has no exchange. With the swap below, decryption's first leftF
    // receives the words this rightF produced and undoes them under the inverses of k[62] and
    // k[63].
    leftF(x, k[60], k[61]);
    rightF(x + 4, k[62], k[63]);
    // The halves change places on output.
    for (int i = 0; i < 8; ++i) {
        const uint16_t v = x[(i + 4) % 8];
        b[2 * i] = uint8_t(v >> 8);
        b[2 * i + 1] = uint8_t(v);
    }
    secureWipe(x, sizeof x);
}

// A schedule from outside (a provider key) must keep its selector indices in
// range before it is used.
bool selectorsInRange(const NeatSubkeys* s, int base) {
    for (int r = 0; r < 12; ++r)
        if (s->k[base + 5 * r + 4] > 127) return false;
    return true;
}

inline void xorBlock(uint8_t* d, const uint8_t* s) {
    for (int i = 0; i < 16; ++i) d[i] ^= s[i];
}

}  // namespace

uint16_t NeatMul(uint16_t a, uint16_t b) {
    const uint32_t p = uint32_t(a) * b;
    // 2^16 is -1 modulo 65537, so a = 0 gives 65537 - b, which is 1 - b in 16 bits; two zeros give
    // 1.
    if (p == 0) return uint16_t(1 - a - b);  // an operand is 0, standing for 2^16
    // p is hi * 2^16 + lo, hence lo - hi modulo 65537; a negative difference gains 65537, which is
    // 1 in 16 bits. For 2 * 32768, hi = 1 and lo = 0 give 0, the code for 2^16.
    const uint32_t lo = p & 0xFFFF, hi = p >> 16;
    return uint16_t(lo - hi + (lo < hi));
}

uint16_t NeatMulInverse(uint16_t x) {
    if (x <= 1) return x;
    // Extended Euclid on (65537, x), tracking only the coefficient of x.
    int32_t r0 = 65537, r1 = x, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const int32_t q = r0 / r1;
        int32_t t = r0 - q * r1;
        r0 = r1, r1 = t;
        t = t0 - q * t1;
        t0 = t1, t1 = t;
    }
    // For x = 2 the loop ends with t0 = -32768, which becomes 32769; 2 * 32769 = 65538 is 1 modulo
    // 65537.
    if (t0 < 0) t0 += 65537;
    return uint16_t(t0);
}

void QK_NeatKeySchedule(NeatSubkeys* schedule, const uint8_t key[16]) {
    uint16_t* z = schedule->k;
    uint16_t s[8];
    for (int i = 0; i < 8; ++i) s[i] = uint16_t((key[2 * i] << 8) | key[2 * i + 1]);
    // s carries over from pass to pass, so later subkeys build on earlier ones. Six passes yield
    // ten words each and the seventh only words 60..63, stopping short of the decryption part.
    for (int t = 0; t < 7; ++t) {
        leftF(s, NeatScheduleConst[0], NeatScheduleConst[1]);
        rightF(s + 4, NeatScheduleConst[2], NeatScheduleConst[3]);
        s[0] ^= s[4];
        s[1] ^= s[5];
        s[6] ^= s[2];
        s[7] ^= s[3];
        uint16_t* o = z + 10 * t;
        o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = s[3];
        if (t == 6) break;
        o[4] = (s[0] ^ s[3]) & 127;
        o[5] = s[4], o[6] = s[5], o[7] = s[6], o[8] = s[7];
        o[9] = (s[4] ^ s[7]) & 127;
    }
    // Decryption round i undoes encryption group 12 - i: inverse keys, the
    // left and right pairs exchanged, selectors in reverse round order.
    uint16_t* w = z + 64;
    for (int i = 0; i <= 12; ++i) {
        const int g = 12 - i;
        w[5 * i] = NeatMulInverse(z[5 * g + 2]);
        w[5 * i + 1] = NeatMulInverse(z[5 * g + 3]);
        w[5 * i + 2] = NeatMulInverse(z[5 * g]);
        w[5 * i + 3] = NeatMulInverse(z[5 * g + 1]);
    }
    // Selectors are copied without inversion because the exchange undoes itself: w[4] is z[59] and
    // w[59] is z[4].
    for (int j = 0; j < 12; ++j) w[5 * j + 4] = z[59 - 5 * j];
    secureWipe(s, sizeof s);
}

void NeatEncryptBlock(uint8_t block[16], const NeatSubkeys* schedule) {
    cryptBlock<false>(block, schedule->k);
}

void NeatDecryptBlock(uint8_t block[16], const NeatSubkeys* schedule) {
    cryptBlock<true>(block, schedule->k + 64);
}

int QK_EncryptNeatCBC(const NeatSubkeys* schedule, uint8_t* iv, int ivLen, const uint8_t* in,
                      int inLen, uint8_t* out, int* outLen, unsigned int padType) {
    if (schedule == nullptr || !selectorsInRange(schedule, 0)) return NeatCbcNoSchedule;
    if (ivLen != 16) return NeatCbcBadIv;
    if (padType > 4) return NeatCbcPadType;
    if (inLen < 0) return NeatCbcLength;
    // Input that already fills its blocks gains a whole block of padding: inLen 20 gives pad 12
    // and n 32, inLen 32 gives pad 16 and n 48.
    const int pad = 16 - inLen % 16;
    int64_t n = inLen;  // may exceed INT_MAX with padding
    if (padType == 0) {
        if (inLen % 16 != 0) return NeatCbcLength;
    } else {
        n += pad;
    }
    if (*outLen < n) return NeatCbcLength;

    if (inLen > 0) std::memmove(out, in, size_t(inLen));
    if (padType != 0) {
        const int v = padType == 1 ? 0 : padType == 2 ? pad : pad - 1;
        std::memset(out + inLen, v, size_t(pad));
    }
    *outLen = int(n);
    // chain points at the previous ciphertext block inside out, so the iv is replaced only once,
    // after the loop.
    const uint8_t* chain = iv;
    for (int64_t off = 0; off < n; off += 16) {
        xorBlock(out + off, chain);
        NeatEncryptBlock(out + off, schedule);
        chain = out + off;
    }
    if (n > 0) std::memcpy(iv, chain, 16);
    return NeatCbcOk;
}

int QK_DecryptNeatCBC(const NeatSubkeys* schedule, uint8_t* iv, int ivLen, const uint8_t* in,
                      int inLen, uint8_t* out, int* outLen, unsigned int padType) {
    if (schedule == nullptr || !selectorsInRange(schedule, 64)) return NeatCbcNoSchedule;
    if (ivLen != 16) return NeatCbcBadIv;
    if (padType > 4) return NeatCbcPadType;
    if (inLen < 0 || *outLen < inLen) return NeatCbcLength;

    if (inLen > 0) std::memmove(out, in, size_t(inLen));
    uint8_t chain[16], cipher[16];
    std::memcpy(chain, iv, 16);
    const int blocks = inLen / 16;
    for (int b = 0; b < blocks; ++b) {
        uint8_t* p = out + 16 * b;
        // Decrypting in place destroys the ciphertext that the next block must be XORed with, so
        // it is saved first.
        std::memcpy(cipher, p, 16);
        NeatDecryptBlock(p, schedule);
        xorBlock(p, chain);
        std::memcpy(chain, cipher, 16);
    }
    std::memcpy(iv, chain, 16);

    // The iv and out have already changed when a padding result is returned. Type 1 zeros are not
    // removed; *outLen counts them.
    if (padType == 0) {
        if (inLen % 16 != 0) return NeatCbcPartBlock;
        *outLen = inLen;
    } else if (padType == 1) {
        *outLen = inLen;
    } else {
        if (inLen == 0) {
            *outLen = 0;
            return NeatCbcPadLength;
        }
        *outLen = inLen;
        // Type 2 pads with pad, types 3 and 4 with pad - 1.
        const int last = out[inLen - 1];
        // For types 3 and 4 a last byte of 11 means twelve bytes of 11, and 255 wraps to count 0,
        // which is refused below.
        const int count = padType == 2 ? last : (last + 1) & 0xFF;
        const int value = padType == 2 ? count : count - 1;
        if (count == 0 || count > 16 || count > inLen) return NeatCbcPadLength;
        for (int i = inLen - count; i < inLen; ++i)
            if (out[i] != value) return NeatCbcPadValue;
        *outLen = inLen - count;
    }
    return inLen % 16;
}

}  // namespace zd
