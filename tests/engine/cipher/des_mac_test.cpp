// The staged DES CBC-MAC: any split of the data gives one MAC, Final leaves
// the context as it was, and the edge values of the empty and whole block.
#include <gtest/gtest.h>

#include <cstring>

#include "common/testutil.h"
#include "engine/cipher/des_mac.h"

using zdtest::Bytes;
using zdtest::hex;
using zdtest::toHex;

namespace {

const Bytes kKey = hex("0123456789abcdef");

std::string macOf(const Bytes& data, const std::vector<size_t>& pieces) {
  zd::DesMacContext ctx;
  EXPECT_EQ(zd::DESMAC_Init(&ctx, kKey.data()), 1);
  size_t at = 0;
  for (size_t n : pieces) {
    zd::DESMAC_Update(&ctx, data.data() + at, n);
    at += n;
  }
  EXPECT_EQ(at, data.size());
  uint8_t mac[8];
  zd::DESMAC_Final(&ctx, mac);
  return toHex(mac, 8);
}

TEST(DesMac, SplitsGiveOneMac) {
  Bytes data = zdtest::bytes("7654321 Now is the time for ");
  struct Case {
    size_t len;
    std::vector<std::vector<size_t>> splits;
  };
  for (const Case& c : {Case{13, {{13}, {3, 4, 6}, {5, 8}, {0, 13, 0}}},
                        Case{28, {{28}, {1, 1, 26}, {7, 1, 20}, {8, 8, 8, 4}, {27, 1}}}}) {
    Bytes d(data.begin(), data.begin() + c.len);
    std::string one = macOf(d, {c.len});
    for (const auto& s : c.splits) EXPECT_EQ(macOf(d, s), one) << c.len;
  }
  // 13 bytes: E(E(block 1) XOR (bytes 9..13, three zero bytes)).
  Bytes d(data.begin(), data.begin() + 13);
  zd::DesKeySchedule ks;
  zd::DES_SetKey(&ks, kKey.data());
  Bytes padded = d, want(16), iv(8, 0);
  padded.resize(16, 0);
  zd::DES_EncryptCBC(&ks, want.data(), padded.data(), 16, iv.data());
  EXPECT_EQ(macOf(d, {13}), toHex(want.data() + 8, 8));
}

TEST(DesMac, EdgeValues) {
  EXPECT_EQ(macOf({}, {}), "0000000000000000");
  Bytes block = hex("4e6f772069732074");
  EXPECT_EQ(macOf(block, {8}), "3fa40e8a984d4815");  // one block: its DES encryption

  zd::DesMacContext ctx;
  ASSERT_EQ(zd::DESMAC_Init(&ctx, kKey.data()), 1);
  zd::DESMAC_Update(&ctx, block.data(), 5);
  uint8_t a[8], b[8];
  zd::DESMAC_Final(&ctx, a);
  zd::DESMAC_Final(&ctx, b);
  EXPECT_EQ(toHex(a, 8), toHex(b, 8));
  zd::DESMAC_Update(&ctx, block.data() + 5, 3);  // data may still follow a Final
  zd::DESMAC_Final(&ctx, a);
  EXPECT_EQ(toHex(a, 8), "3fa40e8a984d4815");

  // An empty update, even with no buffer behind it, adds nothing.
  ASSERT_EQ(zd::DESMAC_Init(&ctx, kKey.data()), 1);
  zd::DESMAC_Update(&ctx, nullptr, 0);
  zd::DESMAC_Update(&ctx, block.data(), 3);
  zd::DESMAC_Update(&ctx, nullptr, 0);
  zd::DESMAC_Update(&ctx, block.data() + 3, 5);
  zd::DESMAC_Final(&ctx, a);
  EXPECT_EQ(toHex(a, 8), "3fa40e8a984d4815");

  EXPECT_EQ(zd::DESMAC_Init(&ctx, hex("0101010101010101").data()), -2);
}

}  // namespace
