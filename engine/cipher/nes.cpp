#include "engine/cipher/nes.h"

#include <cstring>

#include "engine/cipher/nes_tables.h"
#include "platform/platform.h"

namespace zd {
namespace {

using TabA = uint32_t[4][256];
using TabB = uint32_t[8][256];

// Byte K of a word, counted from the most significant byte.
template <int K>
inline uint32_t byteAt(uint32_t w) {
    return (w >> (24 - 8 * K)) & 0xFF;
}

inline uint32_t load32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store32(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

inline void loadBlock(uint32_t w[8], const uint8_t* p) {
    for (int i = 0; i < 8; ++i) w[i] = load32(p + 4 * i);
}

inline void storeBlock(uint8_t* p, const uint32_t w[8]) {
    for (int i = 0; i < 8; ++i) store32(p + 4 * i, w[i]);
}

// One column of a half through a layer-A table: the four words' bytes K go
// through S-box and MA (or their inverses) at once.
template <int K>
inline uint32_t column(const TabA& t, uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3) {
    return t[0][byteAt<K>(x0)] ^ t[1][byteAt<K>(x1)] ^ t[2][byteAt<K>(x2)] ^ t[3][byteAt<K>(x3)];
}

// The same without mixing: the bytes go through the S-box alone.
template <int K>
inline uint32_t column(const uint8_t* sb, uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3) {
    return (uint32_t(sb[byteAt<K>(x0)]) << 24) | (uint32_t(sb[byteAt<K>(x1)]) << 16) |
           (uint32_t(sb[byteAt<K>(x2)]) << 8) | sb[byteAt<K>(x3)];
}

// Bytes K of all eight words through MB; O = 4 yields the lower half of the
// product, since MB's rows 4..7 are its rows 0..3 shifted by four columns.
template <int K, int O>
inline uint32_t colB(const TabB& t, const uint32_t z[8]) {
    return t[O & 7][byteAt<K>(z[0])] ^ t[(1 + O) & 7][byteAt<K>(z[1])] ^
           t[(2 + O) & 7][byteAt<K>(z[2])] ^ t[(3 + O) & 7][byteAt<K>(z[3])] ^
           t[(4 + O) & 7][byteAt<K>(z[4])] ^ t[(5 + O) & 7][byteAt<K>(z[5])] ^
           t[(6 + O) & 7][byteAt<K>(z[6])] ^ t[(7 + O) & 7][byteAt<K>(z[7])];
}

// Layers A and F: each half is a 4x4 byte matrix (row j = word j); the layer
// puts its columns through the table and stores column k as word k,
// transposing the half.
template <class Table>
inline void halvesLayer(uint32_t w[8], const Table& t) {
    const uint32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
    const uint32_t w4 = w[4], w5 = w[5], w6 = w[6], w7 = w[7];
    w[0] = column<0>(t, w0, w2, w4, w6);
    w[1] = column<0>(t, w1, w3, w5, w7);
    w[2] = column<1>(t, w0, w2, w4, w6);
    w[3] = column<1>(t, w1, w3, w5, w7);
    w[4] = column<2>(t, w0, w2, w4, w6);
    w[5] = column<2>(t, w1, w3, w5, w7);
    w[6] = column<3>(t, w0, w2, w4, w6);
    w[7] = column<3>(t, w1, w3, w5, w7);
}

inline void layerA(uint32_t w[8], const TabA& t) { halvesLayer(w, t); }
inline void layerF(uint32_t w[8], const uint8_t* sbox) { halvesLayer(w, sbox); }

// The columns of both halves together form 8-byte columns mixed by MB.
inline void layerB(uint32_t w[8], const TabB& t) {
    const uint32_t z[8] = {w[0], w[2], w[4], w[6], w[1], w[3], w[5], w[7]};
    w[0] = colB<0, 0>(t, z);
    w[1] = colB<0, 4>(t, z);
    w[2] = colB<1, 0>(t, z);
    w[3] = colB<1, 4>(t, z);
    w[4] = colB<2, 0>(t, z);
    w[5] = colB<2, 4>(t, z);
    w[6] = colB<3, 0>(t, z);
    w[7] = colB<3, 4>(t, z);
}

inline void addKey(uint32_t w[8], const uint32_t* k) {
    w[0] ^= k[0];
    w[1] ^= k[1];
    w[2] ^= k[2];
    w[3] ^= k[3];
    w[4] ^= k[4];
    w[5] ^= k[5];
    w[6] ^= k[6];
    w[7] ^= k[7];
}

// One word taken as a column through a layer-A table (byte j to row j).
inline uint32_t wordThrough(const TabA& t, uint32_t w) {
    return t[0][byteAt<0>(w)] ^ t[1][byteAt<1>(w)] ^ t[2][byteAt<2>(w)] ^ t[3][byteAt<3>(w)];
}

}  // namespace

void NesKeySchedule(uint32_t k[8], int, uint32_t* enc, int, uint32_t* dec, int) {
    // Twenty-six steps, each changing one key word and giving four round-key
    // words; the word order visits the halves of the key alternately.
    for (int s = 0; s < 26; ++s) {
        const int g = s / 8, i = s % 8;
        const int a = i / 2 + 4 * ((i + g) % 2);
        k[a] = wordThrough(NesDecTabA, k[a]) ^ k[(a + 1) % 8];
        enc[4 * s] = k[a];
        enc[4 * s + 1] = k[a] ^ k[(a + 2) % 8];
        enc[4 * s + 2] = k[a] ^ k[(a + 3) % 8];
        enc[4 * s + 3] = k[a] ^ k[(a + 4) % 8];
    }
    // Decryption runs the inverse layers with the mixing applied before the
    // key addition, so its inner round keys are the encryption keys passed
    // through the inverse matrix of their round's layer.
    std::memcpy(dec, enc, 8 * sizeof(uint32_t));
    std::memcpy(dec + 96, enc + 96, 8 * sizeof(uint32_t));
    for (int r = 1; r <= 11; r += 2)
        for (int i = 0; i < 8; ++i) dec[8 * r + i] = wordThrough(NesInvMixTabA, enc[8 * r + i]);
    for (int r = 2; r <= 10; r += 2) {
        for (int p = 0; p < 4; ++p) {
            const uint32_t hi = enc[8 * r + 2 * p], lo = enc[8 * r + 2 * p + 1];
            const uint8_t u[8] = {uint8_t(hi >> 24), uint8_t(hi >> 16), uint8_t(hi >> 8), uint8_t(hi),
                                  uint8_t(lo >> 24), uint8_t(lo >> 16), uint8_t(lo >> 8), uint8_t(lo)};
            uint32_t a = 0, b = 0;
            for (int j = 0; j < 8; ++j) {
                a ^= NesInvMixTabB[j][u[j]];
                b ^= NesInvMixTabB[(j + 4) % 8][u[j]];
            }
            dec[8 * r + 2 * p] = a;
            dec[8 * r + 2 * p + 1] = b;
        }
    }
}

void NesKeySetup(NesRoundKeys* rk, const uint8_t key[32]) {
    std::memset(rk->w, 0, sizeof rk->w);
    uint32_t k[8];
    loadBlock(k, key);
    NesKeySchedule(k, 32, rk->w, 448, rk->w + 112, 448);
    secureWipe(k, sizeof k);
}

void NesEncryptBlock(uint32_t w[8], unsigned int, const uint32_t* k) {
    addKey(w, k);
    layerA(w, NesEncTabA), addKey(w, k + 8);
    layerB(w, NesEncTabB), addKey(w, k + 16);
    layerA(w, NesEncTabA), addKey(w, k + 24);
    layerB(w, NesEncTabB), addKey(w, k + 32);
    layerA(w, NesEncTabA), addKey(w, k + 40);
    layerB(w, NesEncTabB), addKey(w, k + 48);
    layerA(w, NesEncTabA), addKey(w, k + 56);
    layerB(w, NesEncTabB), addKey(w, k + 64);
    layerA(w, NesEncTabA), addKey(w, k + 72);
    layerB(w, NesEncTabB), addKey(w, k + 80);
    layerA(w, NesEncTabA), addKey(w, k + 88);
    layerF(w, NesSBox), addKey(w, k + 96);
}

void NesDecryptBlock(uint32_t w[8], unsigned int, const uint32_t* k) {
    addKey(w, k + 96);
    layerA(w, NesDecTabA), addKey(w, k + 88);
    layerB(w, NesDecTabB), addKey(w, k + 80);
    layerA(w, NesDecTabA), addKey(w, k + 72);
    layerB(w, NesDecTabB), addKey(w, k + 64);
    layerA(w, NesDecTabA), addKey(w, k + 56);
    layerB(w, NesDecTabB), addKey(w, k + 48);
    layerA(w, NesDecTabA), addKey(w, k + 40);
    layerB(w, NesDecTabB), addKey(w, k + 32);
    layerA(w, NesDecTabA), addKey(w, k + 24);
    layerB(w, NesDecTabB), addKey(w, k + 16);
    layerA(w, NesDecTabA), addKey(w, k + 8);
    layerF(w, NesInvSBox), addKey(w, k);
}

void NesCBCEncrypt(const NesRoundKeys* rk, uint8_t* out, const uint8_t* in, unsigned int len,
                   uint8_t iv[32]) {
    if (len == 0) return;
    uint32_t chain[8], w[8];
    loadBlock(chain, iv);
    for (unsigned int off = 0; off < len; off += 32) {
        if (len - off >= 32) {
            loadBlock(w, in + off);
        } else {
            // A trailing part block is zero-filled and written out whole.
            uint8_t last[32] = {};
            std::memcpy(last, in + off, len - off);
            loadBlock(w, last);
            secureWipe(last, sizeof last);
        }
        for (int i = 0; i < 8; ++i) w[i] ^= chain[i];
        NesEncryptBlock(w, 32, rk->w);
        storeBlock(out + off, w);
        std::memcpy(chain, w, sizeof chain);
    }
    storeBlock(iv, chain);
}

void NesCBCDecrypt(const NesRoundKeys* rk, uint8_t* out, const uint8_t* in, int len,
                   uint8_t iv[32]) {
    if (len < 0 || len % 32 != 0) return;
    uint32_t chain[8], w[8], c[8];
    loadBlock(chain, iv);
    for (int off = 0; off < len; off += 32) {
        loadBlock(c, in + off);  // read before out (maybe the same bytes) is written
        std::memcpy(w, c, sizeof w);
        NesDecryptBlock(w, 32, rk->w + 112);
        for (int i = 0; i < 8; ++i) w[i] ^= chain[i];
        storeBlock(out + off, w);
        std::memcpy(chain, c, sizeof chain);
    }
    storeBlock(iv, chain);
    secureWipe(w, sizeof w);
}

int EncryptNesCBC(const uint8_t* key, int keyLen, uint8_t* iv, int ivLen, const uint8_t* in,
                  int inLen, uint8_t* out, int* outLen, int sslPadding) {
    if (keyLen < 32 || ivLen < 32 || inLen < 0) return 1;
    const int pad = 32 - inLen % 32;
    const int64_t total = int64_t(inLen) + pad;  // may exceed INT_MAX
    if (*outLen < total) return 2;
    if (inLen > 0) std::memmove(out, in, size_t(inLen));
    std::memset(out + inLen, sslPadding == 1 ? pad - 1 : pad, size_t(pad));
    *outLen = int(total);
    NesRoundKeys rk;
    NesKeySetup(&rk, key);
    NesCBCEncrypt(&rk, out, out, unsigned(total), iv);
    secureWipe(&rk, sizeof rk);
    return 0;
}

int DecryptNesCBC(const uint8_t* key, int keyLen, uint8_t* iv, int ivLen, const uint8_t* in,
                  int inLen, uint8_t* out, int* outLen, int sslPadding) {
    if (keyLen < 32 || ivLen < 32) return 1;
    if (inLen < 0 || inLen % 32 != 0) return 1;
    if (inLen == 0) {
        *outLen = 0;
        return 2;
    }
    NesRoundKeys rk;
    NesKeySetup(&rk, key);
    NesCBCDecrypt(&rk, out, in, inLen, iv);
    secureWipe(&rk, sizeof rk);
    *outLen = inLen;
    const int v = out[inLen - 1];
    const int pad = sslPadding == 1 ? v + 1 : v;
    if (pad < 1 || pad > 32) return 2;
    for (int i = inLen - pad; i < inLen; ++i)
        if (out[i] != v) return 3;
    *outLen = inLen - pad;
    return 0;
}

}  // namespace zd
