// NES block cipher, key schedule and CBC with padding.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/cipher/nes.h"
#include "engine/cipher/nes_tables.h"
#include "nesneat_testutil.h"

namespace {

using nesneattest::gmul;
using nesneattest::randomBytes;

using zdtest::Bytes;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// n bytes (a word, or a pair of words) times the n x n circulant inverse
// matrix whose first row the InvMix table's column heads give.
std::vector<uint8_t> timesInverse(const std::vector<uint8_t>& v) {
    const size_t n = v.size();
    std::vector<uint8_t> row(n), out(n);
    for (size_t j = 0; j < n; ++j)
        row[j] = uint8_t((n == 4 ? zd::NesInvMixTabA[j][1] : zd::NesInvMixTabB[j][1]) >> 24);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) out[i] ^= gmul(row[(j + n - i) % n], v[j]);
    return out;
}

std::vector<uint8_t> bytesOf(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (24 - 8 * i)));
    return b;
}

TEST(NesBlock, DecryptionInvertsEncryptionForRandomKeysAndBlocks) {
    std::mt19937 rng(101);
    for (int k = 0; k < 100; ++k) {
        zd::NesRoundKeys rk;
        zd::NesKeySetup(&rk, randomBytes(rng, 32).data());
        for (int b = 0; b < 4; ++b) {
            uint32_t w[8], orig[8];
            for (auto& v : w) v = uint32_t(rng());
            std::memcpy(orig, w, sizeof w);
            zd::NesEncryptBlock(w, 32, rk.w);
            EXPECT_NE(std::memcmp(w, orig, sizeof w), 0);
            zd::NesDecryptBlock(w, 32, rk.w + 112);
            EXPECT_EQ(std::memcmp(w, orig, sizeof w), 0) << "key " << k;
        }
    }
}

TEST(NesKeySchedule, AreasKeysAndDerivedWords) {
    std::mt19937 rng(7);
    const Bytes key = randomBytes(rng, 32);
    zd::NesRoundKeys rk;
    std::memset(&rk, 0xAA, sizeof rk);
    zd::NesKeySetup(&rk, key.data());
    const uint32_t* enc = rk.w;
    const uint32_t* dec = rk.w + 112;
    for (int i = 104; i < 112; ++i) {
        EXPECT_EQ(enc[i], 0u) << i;
        EXPECT_EQ(dec[i], 0u) << i;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dec[i], enc[i]) << "DK0 = K0";
        EXPECT_EQ(dec[96 + i], enc[96 + i]) << "DK12 = K12";
    }
    // K0[0] = F(k0) ^ k1 with F(w) = inverse matrix times the inverse-S-boxed
    // bytes of w; K0[3] adds k4 as read from the key.
    std::vector<uint8_t> inv(4);
    for (int i = 0; i < 4; ++i) inv[i] = zd::NesInvSBox[key[i]];
    const uint32_t f = be32(timesInverse(inv).data());
    EXPECT_EQ(enc[0], f ^ be32(&key[4]));
    EXPECT_EQ(enc[3], enc[0] ^ be32(&key[16]));
    // Inner decryption keys: odd rounds word by word through MA^-1, even
    // rounds word pair by word pair through MB^-1.
    EXPECT_EQ(bytesOf({dec[8 + 5]}), timesInverse(bytesOf({enc[8 + 5]})));
    EXPECT_EQ(bytesOf({dec[16 + 2], dec[16 + 3]}), timesInverse(bytesOf({enc[16 + 2], enc[16 + 3]})));
}

// --- CBC -------------------------------------------------------------------

struct Cbc {
    Bytes key, iv;
    explicit Cbc(uint32_t seed) {
        std::mt19937 rng(seed);
        key = randomBytes(rng, 32);
        iv = randomBytes(rng, 32);
    }
    int encrypt(const Bytes& in, Bytes& out, int ssl, int capacity = -1) {
        Bytes v = iv;
        out.assign(in.size() + 32, 0x5C);
        int len = capacity < 0 ? int(out.size()) : capacity;
        const int rc = zd::EncryptNesCBC(key.data(), 32, v.data(), 32, in.data(), int(in.size()),
                                         out.data(), &len, ssl);
        if (rc == 0) out.resize(size_t(len)), lastIv = v;
        return rc;
    }
    int decrypt(const Bytes& in, Bytes& out, int ssl) {
        Bytes v = iv;
        out.assign(in.size() + 1, 0x5C);
        int len = -7;
        const int rc = zd::DecryptNesCBC(key.data(), 32, v.data(), 32, in.data(), int(in.size()),
                                         out.data(), &len, ssl);
        outLen = len;
        out.resize(size_t(std::max(len, 0)));
        lastIv = v;
        return rc;
    }
    // Ciphertext of raw blocks, so that a test can choose the plaintext's tail.
    Bytes raw(const Bytes& plain) {
        zd::NesRoundKeys rk;
        zd::NesKeySetup(&rk, key.data());
        Bytes v = iv, out(plain.size());
        zd::NesCBCEncrypt(&rk, out.data(), plain.data(), unsigned(plain.size()), v.data());
        return out;
    }
    Bytes lastIv;
    int outLen = 0;
};

TEST(NesCbc, EveryLengthPadsAndRoundTripsInBothPaddings) {
    Cbc c(1);
    std::mt19937 rng(2);
    for (int n = 0; n <= 40; ++n) {
        const Bytes msg = randomBytes(rng, size_t(n));
        const int pad = 32 - n % 32;
        Bytes ct0;
        for (int ssl : {0, 1, 2}) {
            SCOPED_TRACE("length " + std::to_string(n) + " ssl " + std::to_string(ssl));
            Bytes ct, back;
            ASSERT_EQ(c.encrypt(msg, ct, ssl), 0);
            ASSERT_EQ(ct.size(), size_t(n + pad));
            const Bytes encIv = c.lastIv;
            EXPECT_EQ(encIv, Bytes(ct.end() - 32, ct.end()));
            // The padded plaintext, through a decryption that keeps it.
            Bytes plain = msg;
            plain.insert(plain.end(), size_t(pad), uint8_t(ssl == 1 ? pad - 1 : pad));
            EXPECT_EQ(ct, c.raw(plain));
            ASSERT_EQ(c.decrypt(ct, back, ssl), 0);
            EXPECT_EQ(back, msg);
            EXPECT_EQ(c.lastIv, encIv);
            if (ssl == 0) ct0 = ct;
            if (ssl == 2) {
                EXPECT_EQ(ct, ct0) << "any value but 1 pads like 0";
            }
        }
    }
}

TEST(NesCbc, ArgumentAndCapacityErrorsWriteNothing) {
    Cbc c(3);
    const Bytes msg(31, 0x11);
    const Bytes untouched(msg.size() + 32, 0x5C);
    Bytes out;
    // Exactly inLen + pad is room enough, one byte less is not.
    EXPECT_EQ(c.encrypt(msg, out, 0, 32), 0);
    EXPECT_EQ(c.encrypt(msg, out, 0, 31), 2);
    EXPECT_EQ(out, untouched);

    uint8_t iv[32] = {};
    uint8_t buf[64] = {};
    int len = 64;
    const struct {
        int keyLen, ivLen, inLen, encRc, decRc;
    } cases[] = {
        {31, 32, 32, 1, 1}, {32, 31, 32, 1, 1}, {32, 32, -32, 1, 1},
        {32, 32, 33, 0, 1},  // decryption wants whole blocks
    };
    const Bytes zeroIv(32, 0), fresh(64, 0xA5);
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.keyLen) + "/" + std::to_string(k.ivLen) + "/" +
                     std::to_string(k.inLen));
        std::memset(iv, 0, sizeof iv);
        len = 64 + 32;
        uint8_t big[96] = {};
        EXPECT_EQ(zd::EncryptNesCBC(c.key.data(), k.keyLen, iv, k.ivLen, buf, k.inLen, big, &len, 0),
                  k.encRc);
        if (k.encRc == 1) {
            EXPECT_EQ(len, 96);
            EXPECT_EQ(Bytes(big, big + 96), Bytes(96, 0));
            EXPECT_EQ(Bytes(iv, iv + 32), zeroIv);
        }
        std::memset(iv, 0, sizeof iv);
        std::memset(buf, 0xA5, sizeof buf);
        len = 5;
        EXPECT_EQ(zd::DecryptNesCBC(c.key.data(), k.keyLen, iv, k.ivLen, big, k.inLen, buf, &len, 0),
                  k.decRc);
        if (k.decRc == 1) {
            EXPECT_EQ(len, 5);
            EXPECT_EQ(Bytes(buf, buf + 64), fresh);
            EXPECT_EQ(Bytes(iv, iv + 32), zeroIv);
        }
        std::memset(buf, 0, sizeof buf);
    }
    // Too small an output area leaves the capacity as it was.
    len = 31;
    uint8_t small[32];
    EXPECT_EQ(zd::EncryptNesCBC(c.key.data(), 32, iv, 32, buf, 1, small, &len, 0), 2);
    EXPECT_EQ(len, 31);
    // An empty ciphertext has no padding byte; neither out nor the IV change.
    std::memset(iv, 0, sizeof iv);
    std::memset(buf, 0xA5, sizeof buf);
    len = 5;
    EXPECT_EQ(zd::DecryptNesCBC(c.key.data(), 32, iv, 32, buf, 0, buf, &len, 0), 2);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(Bytes(buf, buf + 64), fresh);
    EXPECT_EQ(Bytes(iv, iv + 32), zeroIv);
    // The chaining loops do nothing for an empty input (encryption) or a
    // part block (decryption): not even the IV is rewritten.
    zd::NesRoundKeys rk;
    zd::NesKeySetup(&rk, c.key.data());
    Bytes v = c.iv, part(64, 0xA5);
    zd::NesCBCEncrypt(&rk, part.data(), buf, 0, v.data());
    EXPECT_EQ(v, c.iv);
    zd::NesCBCDecrypt(&rk, part.data(), buf, 33, v.data());
    EXPECT_EQ(v, c.iv);
    EXPECT_EQ(part, fresh);
}

TEST(NesCbc, DamagedPaddingIsReportedAndLeavesTheDecryptedBytes) {
    Cbc c(4);
    auto tail = [](std::initializer_list<uint8_t> end, uint8_t fill = 0x41) {
        Bytes b(64, fill);
        std::copy(end.begin(), end.end(), b.end() - end.size());
        return b;
    };
    const struct {
        Bytes plain;
        int ssl, rc, len;
    } cases[] = {
        {tail({0x00}), 0, 2, 64},     // PKCS#5 pad of 0
        {tail({0x00}), 1, 0, 63},     // SSL: 0 means one byte
        {tail({0x80}), 0, 2, 64},     // beyond a block
        {tail({0x80}), 1, 2, 64},
        {tail({}, 0x20), 0, 0, 32},   // a whole block of 32s
        {tail({}, 0x20), 1, 2, 64},   // read as SSL: pad 33
        {tail({0x04, 0x03, 0x03}), 0, 3, 64},
        {tail({0x07, 0x02, 0x02}), 1, 3, 64},
        {tail({0x02, 0x02, 0x02}), 1, 0, 61},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(zdtest::toHex(Bytes(k.plain.end() - 3, k.plain.end())) + " ssl " +
                     std::to_string(k.ssl));
        const Bytes ct = c.raw(k.plain);
        Bytes out;
        EXPECT_EQ(c.decrypt(ct, out, k.ssl), k.rc);
        EXPECT_EQ(c.outLen, k.len);
        EXPECT_EQ(out, Bytes(k.plain.begin(), k.plain.begin() + k.len));
        EXPECT_EQ(c.lastIv, Bytes(ct.end() - 32, ct.end()));
    }
}

TEST(NesCbc, OnlyTheFirst32KeyAndIvBytesCountAndTheChainCarriesOver) {
    Cbc c(5);
    const Bytes msg(70, 0x3C);
    Bytes ct, out(msg.size() + 32);
    ASSERT_EQ(c.encrypt(msg, ct, 0), 0);

    Bytes longKey = c.key, longIv = c.iv;
    longKey.resize(40, 0xEE);
    longIv.resize(40, 0xEE);
    int len = int(out.size());
    ASSERT_EQ(zd::EncryptNesCBC(longKey.data(), 40, longIv.data(), 40, msg.data(), int(msg.size()),
                                out.data(), &len, 0),
              0);
    out.resize(size_t(len));
    EXPECT_EQ(out, ct);
    EXPECT_EQ(Bytes(longIv.begin(), longIv.begin() + 32), Bytes(ct.end() - 32, ct.end()));
    EXPECT_EQ(Bytes(longIv.begin() + 32, longIv.end()), Bytes(8, 0xEE));

    // Two calls over whole blocks continue one chain through the IV, and a
    // trailing part block is zero-filled and written out whole.
    zd::NesRoundKeys rk;
    zd::NesKeySetup(&rk, c.key.data());
    Bytes plain(96);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i < 70 ? 0x3C : 0);
    Bytes iv = c.iv, whole(96), parts(96);
    zd::NesCBCEncrypt(&rk, whole.data(), plain.data(), 96, iv.data());
    iv = c.iv;
    zd::NesCBCEncrypt(&rk, parts.data(), plain.data(), 64, iv.data());
    zd::NesCBCEncrypt(&rk, parts.data() + 64, plain.data() + 64, 6, iv.data());
    EXPECT_EQ(parts, whole);
    EXPECT_EQ(iv, Bytes(whole.end() - 32, whole.end()));

    // In-place decryption.
    Bytes buf = whole;
    iv = c.iv;
    zd::NesCBCDecrypt(&rk, buf.data(), buf.data(), 96, iv.data());
    EXPECT_EQ(buf, plain);
}

}  // namespace
