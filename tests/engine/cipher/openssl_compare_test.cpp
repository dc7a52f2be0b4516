// Every cipher and mode against the openssl command line on random keys,
// IVs and whole-block lengths.  SEED's 64-bit CFB, which openssl does not
// offer, is checked against a chain of openssl's SEED-ECB blocks.
#include <gtest/gtest.h>

#include "engine/cipher/rc4.h"
#include "engine/cipher/seed.h"
#include "tests/engine/cipher/cipher_table.h"

using namespace cipher_test;
using zdtest::toHex;

namespace {

// openssl enc over `in` with the given cipher, key and IV, no padding.
Bytes opensslEnc(const std::string& cipher, const Bytes& key, const Bytes& iv, const Bytes& in) {
  const std::string dir = zdtest::scratchDir();
  zdtest::writeFile(dir + "/in", in);
  std::string cmd = "enc -provider legacy -provider default -" + cipher + " -nopad -K " + toHex(key) +
                    (iv.empty() ? "" : " -iv " + toHex(iv)) + " -in " + dir + "/in -out " + dir + "/out";
  zdtest::openssl(cmd);
  return zdtest::readFile(dir + "/out");
}

class OpensslCompare : public ::testing::TestWithParam<size_t> {};

TEST_P(OpensslCompare, EveryModeMatches) {
  const BlockCipher& c = allBlockCiphers()[GetParam()];
  uint32_t seed = 100 * static_cast<uint32_t>(GetParam());
  for (const auto& [mode, name] : c.openssl) {
    Bytes key = randomBytes(c.keyLen, ++seed), iv = randomBytes(c.block, ++seed);
    size_t blocks = 1 + seed % 7;
    Bytes in = randomBytes(c.block * blocks, ++seed);
    ASSERT_EQ(c.setKey(key.data()), 1);
    Bytes ours(in.size()), v = iv;
    ASSERT_EQ(c.run(mode, true, ours.data(), in.data(), in.size(), v.data(), static_cast<int>(c.block)), 1);
    EXPECT_EQ(toHex(ours), toHex(opensslEnc(name, key, mode == Mode::Ecb ? Bytes() : iv, in)))
        << c.name << " " << modeName(mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, OpensslCompare, ::testing::Range<size_t>(0, allBlockCiphers().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return allBlockCiphers()[i.param].name; });

TEST(OpensslCompareSeed, Cfb64IsAChainOfEcbBlocks) {
  Bytes key = randomBytes(16, 5), iv = randomBytes(16, 6), in = randomBytes(40, 7);
  zd::SeedRoundKeys rk;
  zd::SEED_KeySchedule(&rk, key.data());
  Bytes ours(in.size()), v = iv;
  ASSERT_EQ(zd::SEED_EncryptCFB64(&rk, ours.data(), in.data(), in.size(), v.data(), 8), 1);
  // Register R: O = E(R); C = P XOR O[0..8); R = R[8..16) || C.
  Bytes reg = iv, want;
  for (size_t at = 0; at < in.size(); at += 8) {
    Bytes o = opensslEnc("seed-ecb", key, {}, reg);
    Bytes ct(8);
    for (size_t k = 0; k < 8; ++k) ct[k] = in[at + k] ^ o[k];
    want.insert(want.end(), ct.begin(), ct.end());
    reg.erase(reg.begin(), reg.begin() + 8);
    reg.insert(reg.end(), ct.begin(), ct.end());
  }
  EXPECT_EQ(toHex(ours), toHex(want));
  EXPECT_EQ(toHex(v), toHex(reg));
}

TEST(OpensslCompareRc4, StreamMatches) {
  struct Case {
    size_t keyLen;
    const char* name;
  };
  for (const Case& c : {Case{5, "rc4-40"}, Case{16, "rc4"}}) {
    Bytes key = randomBytes(c.keyLen, static_cast<uint32_t>(c.keyLen)), in = randomBytes(1000, 9);
    zd::Rc4State st;
    ASSERT_EQ(zd::RC4_SetKey(&st, key.data(), key.size()), 1);
    Bytes ours(in.size());
    zd::RC4_Crypt(&st, ours.data(), in.data(), 333);  // in two pieces
    zd::RC4_Crypt(&st, ours.data() + 333, in.data() + 333, in.size() - 333);
    EXPECT_EQ(toHex(ours), toHex(opensslEnc(c.name, key, {}, in))) << c.name;
  }
}

}  // namespace
