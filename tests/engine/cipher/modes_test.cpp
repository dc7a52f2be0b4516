// The mode rules, checked once for every cipher through the cipher table:
// chaining through the caller's IV, in-place buffers, the refusals of bad
// lengths and feedback sizes, and the zero completion of a partial block.
#include <gtest/gtest.h>

#include "tests/engine/cipher/cipher_table.h"

using namespace cipher_test;
using zdtest::toHex;

namespace {

class ModeRules : public ::testing::TestWithParam<size_t> {
 protected:
  const BlockCipher& c = allBlockCiphers()[GetParam()];
  void SetUp() override { ASSERT_EQ(c.setKey(randomBytes(c.keyLen, 7).data()), 1); }
  // Feedback sizes worth trying: whole block, 8, and an odd unit.
  std::vector<int> units(Mode m) const {
    if (m == Mode::Ecb || m == Mode::Cbc) return {static_cast<int>(c.block)};
    return {static_cast<int>(c.block), 8, 3};
  }
};

TEST_P(ModeRules, SplitCallsAndInPlaceEqualOneCall) {
  const size_t len = 6 * c.block;
  Bytes in = randomBytes(len, 11), iv = randomBytes(c.block, 12);
  for (Mode m : c.modes)
    for (int n : units(m))
      for (bool enc : {true, false}) {
        std::string what = std::string(modeName(m)) + " n=" + std::to_string(n) + (enc ? " enc" : " dec");
        size_t unit = m == Mode::Ecb || m == Mode::Cbc ? c.block : static_cast<size_t>(n);
        size_t whole = len - len % unit;
        Bytes one(len, 0), v1 = iv;
        ASSERT_EQ(c.run(m, enc, one.data(), in.data(), whole, v1.data(), n), 1) << what;

        // Pieces of 1, 2 and the rest units, through the same IV buffer.
        Bytes pieces(len, 0), v2 = iv;
        size_t at = 0;
        for (size_t k : {unit, 2 * unit, whole - 3 * unit}) {
          c.run(m, enc, pieces.data() + at, in.data() + at, k, v2.data(), n);
          at += k;
        }
        EXPECT_EQ(toHex(pieces), toHex(one)) << what;
        EXPECT_EQ(toHex(v2), toHex(v1)) << what;

        Bytes buf = in, v3 = iv;
        c.run(m, enc, buf.data(), buf.data(), whole, v3.data(), n);
        EXPECT_EQ(toHex(buf.data(), whole), toHex(one.data(), whole)) << what << " in place";
        EXPECT_EQ(toHex(v3), toHex(v1)) << what << " in place";

        if (m != Mode::Ecb) {  // the chaining modes invert each other
          Bytes back(len, 0), v4 = iv;
          bool dec = m == Mode::Ofb ? true : !enc;
          c.run(m, dec, back.data(), one.data(), whole, v4.data(), n);
          EXPECT_EQ(toHex(back.data(), whole), toHex(in.data(), whole)) << what << " inverse";
        }
      }
}

TEST_P(ModeRules, CbcIvIsLastCiphertextBlock) {
  Bytes in = randomBytes(3 * c.block, 21), iv = randomBytes(c.block, 22), out(3 * c.block), v = iv;
  c.run(Mode::Cbc, true, out.data(), in.data(), in.size(), v.data(), 0);
  EXPECT_EQ(toHex(v), toHex(Bytes(out.end() - c.block, out.end())));
  Bytes back(in.size()), w = iv;
  c.run(Mode::Cbc, false, back.data(), out.data(), out.size(), w.data(), 0);
  EXPECT_EQ(toHex(w), toHex(v));
}

// Encryption completes a trailing partial block with zero bytes and writes
// it whole; the IV becomes that block.
TEST_P(ModeRules, PartialBlockEncryptionIsZeroCompleted) {
  const size_t r = c.block / 2 + 1, len = c.block + r;
  Bytes in = randomBytes(len, 31), padded = in, iv = randomBytes(c.block, 32);
  padded.resize(2 * c.block, 0);
  for (Mode m : {Mode::Ecb, Mode::Cbc}) {
    Bytes a(2 * c.block, 0xee), b(2 * c.block, 0xee), va = iv, vb = iv;
    ASSERT_EQ(c.run(m, true, a.data(), in.data(), len, va.data(), 0), 1);
    c.run(m, true, b.data(), padded.data(), padded.size(), vb.data(), 0);
    EXPECT_EQ(toHex(a), toHex(b)) << modeName(m);
    if (m == Mode::Cbc) {
      EXPECT_EQ(toHex(va), toHex(vb));
    }
  }
}

// Refusals write neither out nor the IV: a decryption given a trailing
// partial block, and a feedback size of 0 or beyond the block.
TEST_P(ModeRules, RefusalsTouchNothing) {
  Bytes in = randomBytes(4 * c.block, 41), iv = randomBytes(c.block, 42);
  struct Bad {
    Mode m;
    bool enc;
    size_t len;
    int n;
    int want;
  };
  std::vector<Bad> bad = {{Mode::Ecb, false, 2 * c.block + 1, 0, -1}, {Mode::Cbc, false, c.block - 1, 0, -1},
                          {Mode::Cbc, false, 3 * c.block + 5, 0, -1}};
  for (Mode m : c.modes) {
    if (m != Mode::Cfb && m != Mode::Ofb) continue;
    for (int n : {0, -1, static_cast<int>(c.block) + 1})
      for (bool enc : {true, false}) bad.push_back({m, enc, 2 * c.block, n, -3});
  }
  for (const auto& b : bad) {
    Bytes out(in.size(), 0xee), v = iv;
    EXPECT_EQ(c.run(b.m, b.enc, out.data(), in.data(), b.len, v.data(), b.n), b.want)
        << modeName(b.m) << " len " << b.len << " n " << b.n;
    EXPECT_EQ(toHex(out), toHex(Bytes(in.size(), 0xee))) << modeName(b.m);
    EXPECT_EQ(toHex(v), toHex(iv)) << modeName(b.m);
  }
  // Length 0 is no work in every mode.
  for (Mode m : c.modes)
    for (bool enc : {true, false}) {
      Bytes v = iv;
      EXPECT_EQ(c.run(m, enc, nullptr, nullptr, 0, v.data(), 8), 1) << modeName(m);
      EXPECT_EQ(toHex(v), toHex(iv)) << modeName(m);
    }
}

// CFB and OFB run whole feedback units only: with n = 8 and 8 + 4 bytes
// the last 4 output bytes stay as they were.
TEST_P(ModeRules, FeedbackLeavesTrailingBytesAlone) {
  Bytes in = randomBytes(12, 51), iv = randomBytes(c.block, 52);
  for (Mode m : c.modes) {
    if (m != Mode::Cfb && m != Mode::Ofb) continue;
    Bytes out(12, 0xee), v = iv;
    ASSERT_EQ(c.run(m, true, out.data(), in.data(), 12, v.data(), 8), 1);
    EXPECT_EQ(toHex(out.data() + 8, 4), "eeeeeeee") << modeName(m);
    if (m == Mode::Cfb) {  // the register shifted left by 8, the ciphertext entering on the right
      Bytes reg(iv.begin() + 8, iv.end());
      reg.insert(reg.end(), out.begin(), out.begin() + 8);
      EXPECT_EQ(toHex(v), toHex(reg));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, ModeRules, ::testing::Range<size_t>(0, allBlockCiphers().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return allBlockCiphers()[i.param].name; });

}  // namespace
