// Shamir sharing over GF(2^8): field laws of the 0x11D field, every k-of-n
// subset in every order, the share layout, and refused counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/share/shamir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Gf256, FieldLaws) {
  EXPECT_EQ(GF256_Mul(2, 128), 0x1Du);
  EXPECT_EQ(GF256_Mul(3, 7), 9u);
  EXPECT_EQ(GF256_Log(0), -1);
  for (uint32_t a = 0; a < 256; ++a) {
    EXPECT_EQ(GF256_Mul(0, a), 0u);
    EXPECT_EQ(GF256_Mul(a, 1), a);
    for (uint32_t b = 1; b < 256; ++b) {
      uint32_t p = GF256_Mul(a, b);
      ASSERT_EQ(p, GF256_Mul(b, a));
      ASSERT_EQ(GF256_Div(p, b), a) << a << " " << b;
      // distributive over XOR, against a slow shift-and-add product
      uint32_t slow = 0, x = a, y = b;
      while (y) {
        if (y & 1) slow ^= x;
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
        y >>= 1;
      }
      ASSERT_EQ(p, slow);
    }
  }
  // 2 generates the multiplicative group: exp is a permutation of 1..255.
  std::vector<bool> seen(256, false);
  for (int i = 0; i < 255; ++i) {
    ASSERT_FALSE(seen[Gf256ExpTable[i]]);
    seen[Gf256ExpTable[i]] = true;
    ASSERT_EQ(Gf256LogTable[Gf256ExpTable[i]], static_cast<uint32_t>(i));
  }
}

Gf256Poly poly(std::vector<uint32_t> c) {
  Gf256Poly p;
  POLY_Init(&p, static_cast<int32_t>(c.size()) - 1);
  for (size_t i = 0; i < c.size(); ++i) p.coefficient[i] = c[i];
  p.degree = static_cast<int32_t>(c.size()) - 1;
  return p;
}

TEST(Gf256, PolynomialSumIsACopyOfTheLargerOperand) {
  struct Case {
    std::vector<uint32_t> a, b, sum;  // coefficients from X^0 up; sum's size gives its degree
  } cases[] = {
      {{1, 3}, {5, 3}, {4, 0}},        // equal degrees whose tops cancel keep the degree
      {{1, 2, 3}, {7}, {6, 2, 3}},     // a is larger
      {{9}, {9}, {0}},                 // constants
      {{0x80, 1}, {1, 2, 4}, {0x81, 3, 4}},  // b is larger
  };
  for (const auto& c : cases) {
    Gf256Poly a = poly(c.a), b = poly(c.b), out;
    POLY_Add(&out, &a, &b);
    ASSERT_EQ(out.degree, static_cast<int32_t>(c.sum.size()) - 1);
    for (size_t i = 0; i < c.sum.size(); ++i) EXPECT_EQ(out.coefficient[i], c.sum[i]) << i;
  }
}

std::vector<Bytes> split(const Bytes& secret, int n, int t, int* rc = nullptr) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 1)) * (2 * secret.size() + 1) + 1);
  int total = -1, each = -1;
  int r = ZEFT_SecretShareEncode(out.data(), &total, &each, secret.data(), static_cast<int>(secret.size()), n, t);
  if (rc) *rc = r;
  std::vector<Bytes> shares;
  if (r != 0) return shares;
  EXPECT_EQ(each, static_cast<int>(2 * secret.size()));
  EXPECT_EQ(total, n * each);
  for (int i = 0; i < n; ++i) shares.emplace_back(out.begin() + i * each, out.begin() + (i + 1) * each);
  return shares;
}

int combine(const std::vector<Bytes>& shares, Bytes* secret) {
  Bytes cat;
  for (auto& s : shares) cat.insert(cat.end(), s.begin(), s.end());
  Bytes out(cat.size() + 1);
  int len = -1;
  int r = ZEFT_SecretShareDecode(out.data(), &len, cat.data(), static_cast<int>(cat.size()),
                                 static_cast<int>(shares.size()));
  if (r == 0) secret->assign(out.begin(), out.begin() + len);
  return r;
}

TEST(Shamir, EverySubsetInEveryOrderRebuildsTheSecret) {
  const Bytes secret = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x5A, 0xA5, 0x11};
  for (int n = 1; n <= 5; ++n)
    for (int t = 1; t <= n; ++t) {
      auto shares = split(secret, n, t);
      ASSERT_EQ(shares.size(), static_cast<size_t>(n));
      for (int mask = 1; mask < (1 << n); ++mask) {
        std::vector<int> idx;
        for (int i = 0; i < n; ++i)
          if (mask & (1 << i)) idx.push_back(i);
        if (static_cast<int>(idx.size()) < t) continue;
        do {
          std::vector<Bytes> pick;
          for (int i : idx) pick.push_back(shares[i]);
          Bytes got;
          ASSERT_EQ(combine(pick, &got), 0);
          ASSERT_EQ(got, secret) << "n=" << n << " t=" << t << " mask=" << mask;
        } while (std::next_permutation(idx.begin(), idx.end()));
      }
    }
}

// Combining by the Lagrange coefficients at 0 gives what the whole
// interpolating polynomial gives at 0, for every count of points, x values
// anywhere in the field (0 included), and octets that keep or change their
// set of x values.
TEST(Shamir, CombineByteEqualsInterpolation) {
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0xFF;
  };
  for (int t = 1; t <= 64; ++t) {
    ShareContext ctx;
    ASSERT_EQ(SHARE_InitContext(&ctx, 64, t), 1);
    uint8_t area[8];
    ShareBuffer out{area, 8};
    SharePoint pts[64];
    for (int octet = 0; octet < 8; ++octet) {
      // Octets 0-3 share one set of x values (in another order each time).
      if (octet == 0 || octet >= 4) {
        uint8_t used[256] = {};
        for (int k = 0; k < t; ++k) {
          uint32_t x;
          do x = next(); while (used[x] || (octet < 6 && x == 0));
          used[x] = 1;
          pts[k].x = x;
        }
      } else {
        for (int k = t - 1; k > 0; --k) std::swap(pts[k].x, pts[next() % (k + 1)].x);
      }
      SharePointList list;
      POINTS_Init(&list);
      for (int k = 0; k < t; ++k) {
        pts[k].y = next();
        POINTS_Append(&list, pts[k].x, pts[k].y);
      }
      Gf256Poly f;
      POLY_Interpolate(&f, &list);
      ASSERT_EQ(SHARE_CombineByte(&ctx, &out, pts), 1);
      EXPECT_EQ(area[octet], POLY_Eval(&f, 0)) << "t=" << t << " octet " << octet;
    }
  }
  // Two points at one x combine to nothing.
  ShareContext ctx;
  ASSERT_EQ(SHARE_InitContext(&ctx, 2, 2), 1);
  uint8_t area[1];
  ShareBuffer out{area, 1};
  const SharePoint twice[2] = {{5, 1}, {5, 2}};
  EXPECT_EQ(SHARE_CombineByte(&ctx, &out, twice), 0);
}

TEST(Shamir, LimitsAndLayout) {
  Bytes secret(40);
  std::iota(secret.begin(), secret.end(), 200);
  auto shares = split(secret, 64, 64);
  ASSERT_EQ(shares.size(), 64u);
  for (size_t pos = 0; pos < secret.size(); ++pos) {
    std::vector<bool> used(128, false);
    for (auto& s : shares) {
      uint8_t x = s[2 * pos];
      ASSERT_EQ(x & 1, 1);
      ASSERT_LT(x, 128);
      ASSERT_FALSE(used[x]) << "x values repeat at one position";
      used[x] = true;
    }
  }
  Bytes got;
  ASSERT_EQ(combine(shares, &got), 0);
  EXPECT_EQ(got, secret);
  // Fewer shares than the threshold give some string of the right length.
  shares.pop_back();
  ASSERT_EQ(combine(shares, &got), 0);
  EXPECT_EQ(got.size(), secret.size());
  EXPECT_NE(got, secret);

  // t = 1: every y is the secret octet.
  for (auto& s : split(secret, 4, 1))
    for (size_t pos = 0; pos < secret.size(); ++pos) ASSERT_EQ(s[2 * pos + 1], secret[pos]);

  // An empty secret gives empty shares, and they give it back.
  auto empty = split({}, 3, 2);
  ASSERT_EQ(empty.size(), 3u);
  for (auto& s : empty) EXPECT_TRUE(s.empty());
  got = {1};
  EXPECT_EQ(combine(empty, &got), 0);
  EXPECT_TRUE(got.empty());
}

TEST(Shamir, BadCountsAndSharesAreRefused) {
  const Bytes secret = {1, 2, 3};
  struct Case {
    int n, t;
  } bad[] = {{0, 0}, {0, 1}, {3, 0}, {3, 4}, {65, 2}, {-1, -1}};
  for (auto c : bad) {
    int rc = 0;
    split(secret, c.n, c.t, &rc);
    EXPECT_EQ(rc, 1) << c.n << "/" << c.t;
  }
  // 64 shares of 2^24 octets each twice over: more than an int counts.
  Bytes out(1), big(1 << 24, 7);
  int total = 0, each = 0;
  EXPECT_EQ(ZEFT_SecretShareEncode(out.data(), &total, &each, big.data(), 1 << 24, 64, 2), 1);
  auto shares = split(secret, 3, 2);
  Bytes got;
  // different lengths
  EXPECT_EQ(combine({shares[0], Bytes(shares[1].begin(), shares[1].end() - 1)}, &got), 1);
  // the same share twice: equal x values
  EXPECT_EQ(combine({shares[0], shares[0]}, &got), 1);
  // no shares at all
  out.resize(4);
  int len = 0;
  EXPECT_EQ(ZEFT_SecretShareDecode(out.data(), &len, out.data(), 0, 0), 1);
  // more shares than any split can make
  std::vector<Bytes> many(65, shares[0]);
  EXPECT_EQ(combine(many, &got), 1);
}

TEST(Shamir, CombineSkipsZeroPairsAndStopsAtShortestShare) {
  const Bytes secret = {9, 8, 7};
  auto s = split(secret, 2, 2);
  // A leading (0, y) pair in both shares is skipped.
  for (auto& sh : s) sh.insert(sh.begin(), {0, 0x33});
  ShareBuffer in[2] = {{s[0].data(), static_cast<int32_t>(s[0].size())},
                       {s[1].data(), static_cast<int32_t>(s[1].size() - 2)}};
  Bytes out(16);
  ShareBuffer res{out.data(), 16};
  ASSERT_EQ(SHARE_Decode(in, 2, &res), 1);
  ASSERT_EQ(res.len, 2);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), Bytes(secret.begin(), secret.begin() + 2));
}

}  // namespace
