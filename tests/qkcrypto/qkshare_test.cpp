// QKShare: shares of a key rebuild it from any threshold-sized subset, and
// bad share sets and counts are refused with code 2 and the engine's text.
#include <gtest/gtest.h>

#include <string>

#include "engine/share/shamir.h"
#include "src/QKCrypto/QKShare.h"

namespace {

TEST(QKShare, ThreeOfFive) {
  QKShare q;
  BinStr secret("\x01\x02\x03", 3);
  BinStr shares[5];
  ASSERT_EQ(q.Encode(secret, shares, 5, 3), 0) << q.getErrorMsg().c_str();
  for (auto& s : shares) EXPECT_EQ(s.getLength(), 6);
  const int picks[][3] = {{0, 1, 2}, {4, 2, 0}, {1, 3, 4}, {3, 0, 2}};
  for (auto& p : picks) {
    BinStr three[3] = {shares[p[0]], shares[p[1]], shares[p[2]]};
    BinStr back;
    ASSERT_EQ(q.Decode(three, 3, back), 0);
    EXPECT_TRUE(back == secret);
  }
  BinStr back;
  ASSERT_EQ(q.Decode(shares, 5, back), 0);
  EXPECT_TRUE(back == secret);

  // t = 1: one share is the secret
  BinStr one[2];
  ASSERT_EQ(q.Encode(secret, one, 2, 1), 0);
  ASSERT_EQ(q.Decode(one + 1, 1, back), 0);
  EXPECT_TRUE(back == secret);

  // an empty secret
  BinStr empty[3];
  ASSERT_EQ(q.Encode(BinStr(), empty, 3, 2), 0);
  for (auto& s : empty) EXPECT_EQ(s.getLength(), 0);
  ASSERT_EQ(q.Decode(empty, 3, back), 0);
  EXPECT_EQ(back.getLength(), 0);
}

TEST(QKShare, RefusedSharesAndCounts) {
  QKShare q;
  BinStr secret("\x10\x20\x30", 3);
  BinStr shares[5];
  ASSERT_EQ(q.Encode(secret, shares, 5, 3), 0);
  BinStr uneven[2] = {shares[0], BinStr(shares[1].data(), 5)};
  BinStr back;
  EXPECT_EQ(q.Decode(uneven, 2, back), 2);
  EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("ZEFT_SecretShareDecode"), std::string::npos);
  EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("Incompletely terminated.(1)"), std::string::npos)
      << q.getErrorMsg().c_str();
  // Shares of 2 and 10 octets: 12 in all, cut into two of 6, give three
  // octets, more than the first share's length.
  BinStr lopsided[2] = {BinStr("\x01\x05", 2), BinStr("\x03\x07\x01\x02\x03\x04\x05\x06\x07\x08", 10)};
  BinStr cat = lopsided[0];
  cat += lopsided[1];
  unsigned char direct[12];
  int directLen = 0;
  ASSERT_EQ(ZEFT_SecretShareDecode(direct, &directLen, cat.data(), cat.getLength(), 2), 0);
  ASSERT_EQ(directLen, 3);
  ASSERT_EQ(q.Decode(lopsided, 2, back), 0);
  EXPECT_TRUE(back == BinStr(direct, directLen));
  BinStr twice[2] = {shares[2], shares[2]};
  EXPECT_EQ(q.Decode(twice, 2, back), 2);
  EXPECT_EQ(q.Decode(shares, 0, back), 2);
  BinStr many[65];
  struct Case {
    int n, t;
  } bad[] = {{0, 0}, {5, 0}, {5, 6}, {65, 3}, {-2, 1}};
  for (auto c : bad) EXPECT_EQ(q.Encode(secret, many, c.n, c.t), 2) << c.n << "/" << c.t;
  EXPECT_EQ(q.Decode(many, 65, back), 2);

  // 64 shares of a 16 MiB secret need more octets than an int counts.
  BinStr huge;
  ASSERT_EQ(huge.setData(std::string(1 << 24, 'k').data(), 1 << 24), 0);
  EXPECT_EQ(q.Encode(huge, many, 64, 2), 1);
  EXPECT_NE(std::string(q.getErrorMsg().c_str()).find("The memory allocation is failed."), std::string::npos)
      << q.getErrorMsg().c_str();
}

}  // namespace
