/*
 * Pins down what the byte string does with short values: the code each call returns, the bytes
 * left in the buffer, and whether that buffer is kept or replaced. Several tests hold on to the
 * raw pointer and look past the current length, since wiping and terminators do not show in the
 * contents alone. Most of the codes checked are return values, but fromHex leaves its code in the
 * status of the string it reads. Each test builds its own strings, so their order does not matter.
 */
#include "base/BinStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

std::string str(const BinStr& b) { return std::string(b.c_str(), static_cast<size_t>(b.getLength())); }

TEST(BinStr, EmptyStringNeverYieldsNull) {
  BinStr s;
  EXPECT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.rawData(), s.data());
  EXPECT_EQ(s.getLength(), 0);
  EXPECT_EQ(s.getStatus(), 0);
  // A string that never had a buffer equals a null pointer as well as "". A cleared one, which
  // still owns its buffer, equals only "".
  EXPECT_TRUE(s == static_cast<const char*>(nullptr));
  EXPECT_TRUE(s == "");
}

TEST(BinStr, ClearWipesButKeepsTheBuffer) {
  BinStr s("abc");
  const unsigned char* buf = s.rawData();
  s.clear();
  EXPECT_EQ(s.getLength(), 0);
  EXPECT_EQ(s.rawData(), buf);
  // The OR of the three bytes is zero only if each of them was wiped.
  EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);
  EXPECT_NE(static_cast<const void*>(s.c_str()), static_cast<const void*>(buf));
  EXPECT_FALSE(s == static_cast<const char*>(nullptr));
  EXPECT_TRUE(s == "");
}

// Capacity decides the outcome: 5 bytes fit into the 10 already held, so the buffer stays, while
// 20 do not and get a new buffer of exactly that size.
TEST(BinStr, AssignmentReusesOrReplacesExactFit) {
  BinStr s("0123456789");
  const unsigned char* buf = s.rawData();
  EXPECT_EQ(s.setData("abcde", 5), 0);
  EXPECT_EQ(s.rawData(), buf);  // capacity 10 kept
  EXPECT_EQ(buf[5], 0);          // terminator, and the old tail wiped
  EXPECT_EQ(buf[6] | buf[7] | buf[8] | buf[9], 0);
  EXPECT_EQ(s.writeAt(0, "0123456789", 10), 0);  // still room for 10, no more
  // Ten bytes from offset 1 would end at 11, one past the capacity.
  EXPECT_EQ(s.writeAt(1, "0123456789", 10), 1);
  EXPECT_EQ(s.setData("abcdefghijklmnopqrst", 20), 0);
  EXPECT_EQ(str(s), "abcdefghijklmnopqrst");
  EXPECT_EQ(s.writeAt(0, "x", 1), 0);
  EXPECT_EQ(s.writeAt(20, "x", 1), 1);  // capacity is exactly 20

  // A null source empties the string whatever length is given, and so does a zero length with a
  // valid source.
  EXPECT_EQ(s.setData(nullptr, 5), 0);
  EXPECT_TRUE(s.isEmpty());
  s = "xyz";
  EXPECT_EQ(s.setData("q", 0), 0);
  EXPECT_TRUE(s.isEmpty());
  s = 'A';
  EXPECT_EQ(str(s), "A");
  // A single character is stored as one byte even when it is zero, unlike an empty C string.
  s = '\0';
  EXPECT_EQ(s.getLength(), 1);
  s = static_cast<const char*>(nullptr);
  EXPECT_TRUE(s.isEmpty());
}

TEST(BinStr, CopiesAreDeepAndSelfAssignmentIsHarmless) {
  BinStr a("secret");
  BinStr b(a);
  b.setAt(0, 'S');
  EXPECT_EQ(str(a), "secret");
  EXPECT_EQ(str(b), "Secret");
  a = a;
  EXPECT_EQ(str(a), "secret");
  BinStr c = BinStr("moved");
  EXPECT_EQ(str(c), "moved");
  // A part of one's own contents as the new value.
  a.setData(a.data() + 2, 3);
  // Three bytes from offset 2 of "secret" are "cre". Source and target overlap, so the bytes must
  // be moved before the tail is wiped.
  EXPECT_EQ(str(a), "cre");
  EXPECT_EQ(a.rawData()[3], 0);
}

TEST(BinStr, Appending) {
  BinStr s("ab");
  s += BinStr();
  EXPECT_EQ(str(s), "ab");
  EXPECT_EQ(s.getStatus(), 0);
  // The source is the string's own buffer, which growing may replace, so its bytes must still be
  // readable at that point.
  s += s;
  EXPECT_EQ(str(s), "abab");
  s += "cd";
  s += static_cast<const char*>(nullptr);
  s += 'e';
  EXPECT_EQ(str(s), "ababcde");
  EXPECT_EQ(s.rawData()[7], 0);
  // Appending goes by length: zero bytes neither end the source nor mark where the target stops.
  BinStr bin("\x00\x01", 2);
  bin += bin;
  EXPECT_EQ(bin.getLength(), 4);
  EXPECT_EQ(std::memcmp(bin.data(), "\x00\x01\x00\x01", 4), 0);
}

TEST(BinStr, ByteAccessIsBounded) {
  BinStr s("xyz");
  unsigned char c = 0x55;
  // Refused reads leave the caller's variable untouched, which the marker value 0x55 shows.
  EXPECT_EQ(s.getAt(-1, &c), 1);
  EXPECT_EQ(s.getAt(3, &c), 1);
  EXPECT_EQ(c, 0x55);
  EXPECT_EQ(s.getAt(2, &c), 0);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(s.setAt(3, 'q'), 1);
  EXPECT_EQ(s.setAt(0, 'X'), 0);
  EXPECT_EQ(str(s), "Xyz");
}

TEST(BinStr, ReserveAndWriteAt) {
  BinStr s;
  EXPECT_EQ(s.writeAt(0, "a", 1), 2);  // no buffer yet
  EXPECT_EQ(s.reserve(6), 0);
  EXPECT_EQ(s.getLength(), 0);
  // Writing may start beyond the current length if it stays within the reserved 6 bytes; the
  // length becomes the end of the write, 3 + 3.
  EXPECT_EQ(s.writeAt(3, "def", 3), 0);
  EXPECT_EQ(s.getLength(), 6);
  EXPECT_EQ(s.writeAt(0, "abc", 3), 0);
  EXPECT_EQ(str(s), "abcdef");
  // This write would end at 7, past the capacity of 6.
  EXPECT_EQ(s.writeAt(4, "xyz", 3), 1);
  EXPECT_EQ(s.writeAt(0, nullptr, 3), 0);
  EXPECT_EQ(s.reserve(4), 0);  // fits: cleared, buffer kept
  EXPECT_EQ(s.getLength(), 0);
  EXPECT_EQ(s.rawData()[0], 0);
}

TEST(BinStr, FindAndCompare) {
  BinStr s("abcbc");
  EXPECT_EQ(s.find("bc"), 1);
  // An empty or null needle is never found, unlike in the standard library, where an empty one
  // matches at the start.
  EXPECT_EQ(s.find(""), -1);
  EXPECT_EQ(s.find("abcbcx"), -1);
  EXPECT_EQ(s.find("cb", 2), 2);
  EXPECT_EQ(s.find(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(s.find("zz"), -1);
  EXPECT_TRUE(s == BinStr("abcbc"));
  EXPECT_TRUE(s != BinStr("abcbd"));
  EXPECT_TRUE(s != BinStr("abc"));
  EXPECT_TRUE(BinStr() == BinStr(""));
  EXPECT_TRUE(s == "abcbc");
  EXPECT_TRUE(s != "abcb");
}

struct HexCase {
  const char* text;
  const char* bytes;  // as hex digits of our own reading; "" for empty
  // Needed because the expected bytes may start with zero, where strlen would stop.
  int bytesLen;
  int status;         // on the source string
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BinStrFromHex : public ::testing::TestWithParam<HexCase> {};

TEST_P(BinStrFromHex, ReadsPairsAndRefusesAnyNonHexCharacter) {
  const HexCase& c = GetParam();
  BinStr text(c.text);
  BinStr out = text.fromHex();
  // The status is read from the source, since the result is a new string that is merely empty on
  // failure.
  EXPECT_EQ(text.getStatus(), c.status);
  ASSERT_EQ(out.getLength(), c.bytesLen);
  EXPECT_EQ(std::memcmp(out.data(), c.bytes, static_cast<size_t>(c.bytesLen)), 0);
}

// A spare last digit is dropped, so abc gives one byte, yet it is still checked: abz fails. A lone
// 0 has no pair and fails too. One literal is split because \xc11 would be read as a single
// escape.
INSTANTIATE_TEST_SUITE_P(Cases, BinStrFromHex,
                         ::testing::Values(HexCase{"0", "", 0, 3}, HexCase{"abc", "\xab", 1, 0},
                                           HexCase{"0A1b", "\x0a\x1b", 2, 0}, HexCase{"00ffFF", "\x00\xff\xff", 3, 0},
                                           HexCase{"zz", "", 0, 3}, HexCase{"0g", "", 0, 3},
                                           HexCase{"ab\xc1" "1", "", 0, 3}, HexCase{"abz", "", 0, 3},
                                           HexCase{"a b", "", 0, 3}));

TEST(BinStr, ToHexIsLowerCaseAndRoundTrips) {
  BinStr b("\x00\xab\xff", 3);
  BinStr h = b.toHex();
  EXPECT_EQ(str(h), "00abff");
  EXPECT_EQ(b.getStatus(), 0);
  EXPECT_TRUE(h.fromHex() == b);
  EXPECT_TRUE(BinStr().toHex().isEmpty());
}

TEST(BinStr, FormatFitsUpTo4095Characters) {
  BinStr s("keep");
  EXPECT_EQ(s.format("%d-%s", 42, "x"), 0);
  EXPECT_EQ(str(s), "42-x");
  std::string big(5000, 'q');
  // A text that is too long is refused whole, and the earlier contents stay.
  EXPECT_EQ(s.format("%s", big.c_str()), 4);
  EXPECT_EQ(str(s), "42-x");
  EXPECT_EQ(s.format("%s", big.substr(0, 4096).c_str()), 4);
  EXPECT_EQ(s.format("%s", big.substr(0, 4095).c_str()), 0);
  EXPECT_EQ(s.getLength(), 4095);
  EXPECT_EQ(s.getStatus(), 0);
}

}  // namespace
