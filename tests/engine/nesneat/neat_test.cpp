// NEAT block cipher, subkey schedule and CBC with its five padding types.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/cipher/neat.h"
#include "nesneat_testutil.h"

namespace {

using nesneattest::randomBytes;

using zdtest::Bytes;

// The 16 key bytes come from a generator seeded here, so the same seed gives the same schedule and
// a test can name its key by a number.
zd::NeatSubkeys scheduleFor(uint32_t seed) {
    std::mt19937 rng(seed);
    zd::NeatSubkeys s;
    zd::QK_NeatKeySchedule(&s, randomBytes(rng, 16).data());
    return s;
}

TEST(NeatBlock, DecryptionInvertsEncryptionForRandomKeysAndBlocks) {
    std::mt19937 rng(11);
    for (int k = 0; k < 100; ++k) {
        const zd::NeatSubkeys s = scheduleFor(uint32_t(k));
        for (int b = 0; b < 4; ++b) {
            const Bytes orig = randomBytes(rng, 16);
            Bytes blk = orig;
            zd::NeatEncryptBlock(blk.data(), &s);
            // A cipher that did nothing would pass the round trip below, so the block must also
            // have changed.
            EXPECT_NE(blk, orig);
            zd::NeatDecryptBlock(blk.data(), &s);
            EXPECT_EQ(blk, orig) << "key " << k;
        }
    }
}

TEST(NeatSchedule, SelectorsInRangeAndDecryptionKeysMirrorEncryption) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        const zd::NeatSubkeys s = scheduleFor(seed);
        // Entries 0 to 63 serve encryption and those from 64 on decryption. Both halves hold
        // twelve groups of four multiplier words and a selector index at 5 * r + 4, then four last
        // words at 60 to 63.
        const uint16_t* z = s.k;
        const uint16_t* w = s.k + 64;
        for (int r = 0; r < 12; ++r) {
            EXPECT_LT(z[5 * r + 4], 128) << r;
            EXPECT_LT(w[5 * r + 4], 128) << r;
            // Decryption takes the selectors in reverse: for r = 0 it uses z[59], the index of
            // round 11, and for r = 11 it uses z[4].
            EXPECT_EQ(w[5 * r + 4], z[59 - 5 * r]) << r;
        }
        // Thirteen groups, the last being the four words after the twelfth selector. Group i of
        // one half holds the inverses of group 12 - i of the other with its word pairs swapped:
        // for i = 0, w[0] inverts z[62] and w[2] inverts z[60].
        for (int i = 0; i <= 12; ++i) {
            const int g = 12 - i;
            EXPECT_EQ(zd::NeatMul(w[5 * i], z[5 * g + 2]), 1) << i;
            EXPECT_EQ(zd::NeatMul(w[5 * i + 1], z[5 * g + 3]), 1) << i;
            EXPECT_EQ(zd::NeatMul(w[5 * i + 2], z[5 * g]), 1) << i;
            EXPECT_EQ(zd::NeatMul(w[5 * i + 3], z[5 * g + 1]), 1) << i;
        }
        // The same relation at absolute positions: w[0] against z[62], and w[4] against z[59].
        EXPECT_EQ(s.k[64], zd::NeatMulInverse(s.k[62]));
        EXPECT_EQ(s.k[68], s.k[59]);
    }
}

// A selector index with high bits set (a damaged provider key) is masked in
// the block routines, never used to index past the tables.
TEST(NeatBlock, OutOfRangeSelectorIsMasked) {
    const zd::NeatSubkeys good = scheduleFor(9);
    zd::NeatSubkeys bad = good;
    // Setting bits 7 to 15 leaves the low seven alone, so masking restores the index: 5 becomes
    // 0xFF85, and 0xFF85 & 127 is 5. Encryption reads this half, so the other stays as it was.
    for (int r = 0; r < 12; ++r) bad.k[5 * r + 4] |= 0xFF80;
    Bytes a(16, 0x42), b(16, 0x42);
    zd::NeatEncryptBlock(a.data(), &good);
    zd::NeatEncryptBlock(b.data(), &bad);
    EXPECT_EQ(a, b);
}

// --- CBC -------------------------------------------------------------------

struct Cbc {
    // Key and IV are fixed, so ciphertexts made by different calls can be compared directly.
    zd::NeatSubkeys s = scheduleFor(21);
    Bytes iv = zdtest::hex("000102030405060708090a0b0c0d0e0f");
    // Working copy of iv that the calls update. Since iv itself stays put, each helper call starts
    // a fresh chain unless the test assigns iv.
    Bytes lastIv;
    int outLen = 0;

    // A negative capacity means the real buffer size. The buffer has room for the longest padding,
    // 16 bytes, and is filled with 0x5C; on failure it keeps its full size so that a test can see
    // whether anything was written.
    int encrypt(const Bytes& in, Bytes& out, unsigned type, int capacity = -1) {
        lastIv = iv;
        out.assign(in.size() + 16, 0x5C);
        outLen = capacity < 0 ? int(out.size()) : capacity;
        const int rc = zd::QK_EncryptNeatCBC(&s, lastIv.data(), 16, in.data(), int(in.size()),
                                             out.data(), &outLen, type);
        if (rc == 0) out.resize(size_t(outLen));
        return rc;
    }
    int decrypt(const Bytes& in, Bytes& out, unsigned type) {
        lastIv = iv;
        out.assign(in.size(), 0x5C);
        outLen = int(in.size());
        const int rc = zd::QK_DecryptNeatCBC(&s, lastIv.data(), 16, in.data(), int(in.size()),
                                             out.data(), &outLen, type);
        // Resized after errors too, because the tests check which bytes a refused padding leaves
        // behind.
        out.resize(size_t(outLen));
        return rc;
    }
    // CBC without padding: the ciphertext of a plaintext whose tail a test chooses.
    Bytes raw(const Bytes& plain) {
        // The plaintext must be whole blocks, as type 0 refuses others with 102. EXPECT is used
        // because a gtest ASSERT cannot return from a function with a result.
        Bytes out;
        EXPECT_EQ(encrypt(plain, out, 0), 0);
        return out;
    }
};

TEST(NeatCbc, EveryLengthAndPaddingTypeRoundTrips) {
    Cbc c;
    std::mt19937 rng(22);
    for (int n = 0; n <= 40; ++n) {
        const Bytes msg = randomBytes(rng, size_t(n));
        // A full block is added when the message already ends on a boundary: 16 for n = 16, but 1
        // for n = 15.
        const int pad = 16 - n % 16;
        Bytes ct3;
        for (unsigned type = 0; type <= 4; ++type) {
            SCOPED_TRACE("length " + std::to_string(n) + " type " + std::to_string(type));
            Bytes ct, back;
            // Without padding a part block cannot be encrypted, and the refusal must leave the IV
            // alone.
            if (type == 0 && n % 16 != 0) {
                EXPECT_EQ(c.encrypt(msg, ct, type), 102);
                EXPECT_EQ(c.lastIv, c.iv);
                continue;
            }
            ASSERT_EQ(c.encrypt(msg, ct, type), 0);
            Bytes plain = msg;
            if (type != 0) {
                // For n = 13 the three added bytes are 00 00 00 with type 1, 03 03 03 with type 2,
                // and 02 02 02 with types 3 and 4.
                plain.insert(plain.end(), size_t(pad), uint8_t(type == 1 ? 0 : type == 2 ? pad : pad - 1));
            }
            ASSERT_EQ(ct.size(), plain.size());
            const Bytes encIv = c.lastIv;
            // The next IV is the last ciphertext block; an empty type 0 message has none, so the
            // IV stays.
            EXPECT_EQ(encIv, ct.empty() ? c.iv : Bytes(ct.end() - 16, ct.end()));
            // Type 0 decryption keeps the padding, so it shows what was added.
            ASSERT_EQ(c.decrypt(ct, back, 0), 0);
            EXPECT_EQ(back, plain);
            EXPECT_EQ(c.lastIv, encIv);
            ASSERT_EQ(c.decrypt(ct, back, type), 0);
            EXPECT_EQ(back, type == 1 ? plain : msg);  // zero padding is not removed
            // Kept for the next pass of the loop: types 3 and 4 must encrypt alike.
            if (type == 3) ct3 = ct;
            if (type == 4) {
                EXPECT_EQ(ct, ct3);
            }
        }
    }
}

TEST(NeatCbc, ArgumentErrorsWriteNothing) {
    Cbc c;
    const Bytes msg(17, 0x11), untouched(17 + 16, 0x5C);
    const zd::NeatSubkeys* none = nullptr;
    // One byte longer than an IV, so that the case with ivLen 17 stays inside the array.
    uint8_t iv[17] = {};
    uint8_t out[64];
    const struct {
        const zd::NeatSubkeys* s;
        int ivLen, inLen, capacity;
        unsigned type;
        int encRc, decRc;
    } cases[] = {
        {none, 16, 16, 64, 2, 100, 100},   {&c.s, 15, 16, 64, 2, 101, 101},
        {&c.s, 17, 16, 64, 2, 101, 101},   {&c.s, 16, 17, 64, 0, 102, 103},
        {&c.s, 16, -16, 64, 0, 102, 102},  {&c.s, 16, 16, 15, 1, 102, 102},
        {&c.s, 16, 16, 64, 5, 106, 106},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.encRc) + "/" + std::to_string(k.decRc));
        std::memset(out, 0x5C, sizeof out);
        std::memset(iv, 0, sizeof iv);
        int len = k.capacity;
        EXPECT_EQ(zd::QK_EncryptNeatCBC(k.s, iv, k.ivLen, msg.data(), k.inLen, out, &len, k.type),
                  k.encRc);
        EXPECT_EQ(len, k.capacity);
        EXPECT_EQ(Bytes(out, out + 33), untouched);
        EXPECT_EQ(Bytes(iv, iv + 17), Bytes(17, 0));
        len = k.capacity;
        const int rc = zd::QK_DecryptNeatCBC(k.s, iv, k.ivLen, msg.data(), k.inLen, out, &len, k.type);
        EXPECT_EQ(rc, k.decRc);
        EXPECT_EQ(len, k.capacity);
        // Code 103, for a part block with type 0, comes after the whole blocks have been
        // decrypted, so the output has changed.
        if (rc != 103) {
            EXPECT_EQ(Bytes(out, out + 33), untouched);
        }
    }
    // Capacity of exactly inLen + pad is enough.
    Bytes ct;
    // 17 bytes take 15 of padding, 32 in all; a capacity of 31 is refused before anything is
    // written.
    EXPECT_EQ(c.encrypt(msg, ct, 2, 32), 0);
    EXPECT_EQ(c.encrypt(msg, ct, 2, 31), 102);
    EXPECT_EQ(ct, untouched);
}

// A caller-supplied schedule whose selector index is out of range is refused.
TEST(NeatCbc, ScheduleWithOutOfRangeSelectorIsRefused) {
    Cbc c;
    const Bytes msg(32, 0x33);
    // The first and last selector positions of both halves.
    for (int entry : {4, 59, 64 + 4, 64 + 59}) {
        SCOPED_TRACE(entry);
        Cbc bad;
        // 128 is the smallest value outside the 0 to 127 range.
        bad.s.k[entry] = 128;
        Bytes out;
        const bool enc = entry < 64;
        EXPECT_EQ(enc ? bad.encrypt(msg, out, 2) : bad.decrypt(msg, out, 2), 100);
        EXPECT_EQ(bad.lastIv, bad.iv);
        // The other direction does not read that half of the schedule.
        EXPECT_EQ(enc ? bad.decrypt(msg, out, 0) : bad.encrypt(msg, out, 0), 0);
    }
}

TEST(NeatCbc, DamagedPaddingAndPartBlocks) {
    Cbc c;
    auto tail = [](std::initializer_list<uint8_t> end, uint8_t fill = 0x41) {
        Bytes b(32, fill);
        std::copy(end.begin(), end.end(), b.end() - end.size());
        return b;
    };
    // Code 104 means an impossible count, 105 padding bytes that disagree. Type 2 reads the last
    // byte as the count, so 0x11 claims 17 and fails; types 3 and 4 add one, so 0x0F removes 16
    // and 0x10 fails. In 04 03 03 the count is 3 but the first of the three differs.
    const struct {
        Bytes plain;
        unsigned type;
        int rc, len;
    } cases[] = {
        {tail({}, 0x10), 2, 0, 16},     {tail({0x00}), 2, 104, 32},
        {tail({0x11}), 2, 104, 32},     {tail({0x80}), 2, 104, 32},
        {tail({0x04, 0x03, 0x03}), 2, 105, 32}, {tail({0x00}), 3, 0, 31},
        {tail({}, 0x0F), 3, 0, 16},     {tail({0x10}), 3, 104, 32},
        {tail({0xFF}), 4, 104, 32},     {tail({0x03, 0x02, 0x02}), 3, 105, 32},
        {tail({0x02, 0x02, 0x02}), 4, 0, 29},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(zdtest::toHex(Bytes(k.plain.end() - 3, k.plain.end())) + " type " +
                     std::to_string(k.type));
        const Bytes ct = c.raw(k.plain);
        Bytes out;
        EXPECT_EQ(c.decrypt(ct, out, k.type), k.rc);
        EXPECT_EQ(out, Bytes(k.plain.begin(), k.plain.begin() + k.len));
        // The IV moves on even when the padding is refused.
        EXPECT_EQ(c.lastIv, Bytes(ct.end() - 16, ct.end()));
    }

    // 20 bytes: one block is decrypted, the raw trailing bytes stay; with a
    // trailing byte that is acceptable padding the result is 20 % 16.
    Bytes ct = c.raw(Bytes(16, 0x01));
    ct.insert(ct.end(), {0x09, 0x09, 0x02, 0x02});
    Bytes out;
    EXPECT_EQ(c.decrypt(ct, out, 2), 4);
    // The last raw byte, 0x02, takes two bytes off the 20.
    EXPECT_EQ(out.size(), 18u);
    EXPECT_EQ(out, Bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                          0x01, 0x01, 0x01, 0x01, 0x09, 0x09}));
    EXPECT_EQ(c.lastIv, Bytes(ct.begin(), ct.begin() + 16));
    // The last byte claims five bytes of padding in an input of three.
    EXPECT_EQ(c.decrypt(zdtest::hex("010205"), out, 2), 104);
    EXPECT_EQ(c.lastIv, c.iv) << "no whole block, no change";
    EXPECT_EQ(c.decrypt(Bytes(), out, 2), 104);
    EXPECT_EQ(c.outLen, 0);
    // Type 0 with 17 bytes decrypts the block, keeps the last byte raw and
    // leaves *outLen as it was.
    ct = c.raw(Bytes(16, 0x07));
    ct.push_back(0xAB);
    c.lastIv = c.iv;
    Bytes buf(17, 0);
    // A value unlike any length in this call, so that a write to it would show.
    int len = 99;
    EXPECT_EQ(zd::QK_DecryptNeatCBC(&c.s, c.lastIv.data(), 16, ct.data(), 17, buf.data(), &len, 0), 103);
    EXPECT_EQ(len, 99);
    EXPECT_EQ(c.lastIv, Bytes(ct.begin(), ct.begin() + 16)) << "the last whole block";
    Bytes want(16, 0x07);
    want.push_back(0xAB);
    EXPECT_EQ(buf, want);
}

TEST(NeatCbc, ConsecutiveCallsContinueOneChain) {
    Cbc c;
    std::mt19937 rng(23);
    const Bytes msg = randomBytes(rng, 53);
    Bytes whole, first, last;
    ASSERT_EQ(c.encrypt(msg, whole, 2), 0);
    // Type 0 keeps padding out of the middle of the stream. The remaining 21 bytes get 11 of
    // padding, so both ways give 64 bytes.
    ASSERT_EQ(c.encrypt(Bytes(msg.begin(), msg.begin() + 32), first, 0), 0);
    c.iv = c.lastIv;
    ASSERT_EQ(c.encrypt(Bytes(msg.begin() + 32, msg.end()), last, 2), 0);
    first.insert(first.end(), last.begin(), last.end());
    EXPECT_EQ(first, whole);
    // In-place decryption.
    c.iv = zdtest::hex("000102030405060708090a0b0c0d0e0f");
    Bytes buf = whole;
    int len = int(buf.size());
    Bytes iv = c.iv;
    // Each ciphertext block is needed to decrypt the one after it, so it has to be kept before the
    // plaintext overwrites it. len goes in by value as 64 and comes back through the pointer as
    // 53.
    ASSERT_EQ(zd::QK_DecryptNeatCBC(&c.s, iv.data(), 16, buf.data(), len, buf.data(), &len, 2), 0);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), msg);
}

}  // namespace
