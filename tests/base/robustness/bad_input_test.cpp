// Random and truncated input into every decoder of the text helpers: each
// returns one of its codes and never reads or writes outside its buffers
// (the sanitizer build makes the latter visible).
#include <gtest/gtest.h>

#include <random>

#include "base/Base64.h"
#include "base/DateTime.h"
#include "base/KscConv.h"

namespace {

// Bytes biased towards the characters the decoders care about.
BinStr randomText(std::mt19937& rng) {
  static const char kPool[] = "AZaz09+/=-----BEGIN END \r\n\t:.Z\x80\xb0\xa1\xea\xc8\xff";
  const int n = static_cast<int>(rng() % 48);
  std::string s;
  for (int i = 0; i < n; ++i)
    s += (rng() % 4) ? kPool[rng() % (sizeof kPool - 1)] : static_cast<char>(rng());
  return BinStr(s.data(), n);
}

bool oneOf(int rc, std::initializer_list<int> codes) {
  for (int c : codes)
    if (rc == c) return true;
  return false;
}

}  // namespace

TEST(BadInput, DecodersReturnTheirCodes) {
  std::mt19937 rng(1109);
  DateTime dt;
  for (int i = 0; i < 20000; ++i) {
    const BinStr in = randomText(rng);
    BinStr out;
    ASSERT_TRUE(oneOf(base64Decode(in, out), {0, 1}));
    ASSERT_TRUE(oneOf(pemDecode(in, out), {0, 2, 3, 4}));
    ASSERT_TRUE(oneOf(pemDecodeTyped(static_cast<int>(rng() % 11), in, out), {0, 2, 3, 4}));
    ASSERT_TRUE(oneOf(KscToUcs2(in, out), {0, 2}));
    ASSERT_EQ(Ucs2ToKsc(in, out), 0);
    ASSERT_TRUE(oneOf(Ucs2ToUtf8(in, out), {0, 1}));
    ASSERT_EQ(Utf8ToUcs2(in, out), 0);
    ASSERT_TRUE(oneOf(KscToUtf8(in, out), {0, 1}));
    ASSERT_EQ(Utf8ToKsc(in, out), 0);
    // Buffers exactly as large as the caller says.
    int cap = static_cast<int>(rng() % 8);
    std::unique_ptr<uint8_t[]> small(new uint8_t[cap ? cap : 1]);
    int n = cap;
    ASSERT_TRUE(oneOf(KscToUcs2Buffer(in.data(), in.getLength(), small.get(), &n), {0, 1, 2, 3}));
    ASSERT_LE(n, cap);
    n = cap;
    ASSERT_TRUE(oneOf(Ucs2ToKscBuffer(in.data(), in.getLength(), small.get(), &n), {0, 1, 2, 3}));
    ASSERT_LE(n, cap);
    dt.parse(in.c_str());
  }
}
