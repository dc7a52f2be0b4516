// Large strings share their buffer: copies and parts taken through a
// ByteReader view one block, and no change through one holder shows in
// another; a holder grows in place only into bytes nobody else views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/BinStr.h"
#include "base/ByteReader.h"

namespace {

std::string str(const BinStr& b) { return std::string(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(b.getLength())); }

std::string pattern(size_t n, char base = 'a') {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(base + i % 26);
  return s;
}

BinStr big(const std::string& s) { return BinStr(s.data(), static_cast<int>(s.size())); }

TEST(BinStrShared, CopiesShareUntilOneChanges) {
  const std::string text = pattern(10000);
  BinStr a = big(text);
  EXPECT_FALSE(a.isShared());
  // Each change below goes to a fresh copy of a; a never sees it.
  auto changes = std::vector<void (*)(BinStr&)>{
      [](BinStr& s) { s.setAt(0, 'X'); },
      [](BinStr& s) { s += "tail"; },
      [](BinStr& s) { s.writeAt(5, "XYZ", 3); },
      [](BinStr& s) { s.setData("short", 5); },
      [](BinStr& s) { s.setData(s.data() + 100, 6000); },
      [](BinStr& s) { s.clear(); },
      [](BinStr& s) { s.wipe(); },
      [](BinStr& s) { s.reserve(20000); },
      [](BinStr& s) { s = BinStr("other"); },
  };
  for (size_t k = 0; k < changes.size(); ++k) {
    SCOPED_TRACE(k);
    BinStr b(a);
    EXPECT_TRUE(a.isShared());
    EXPECT_EQ(b.data(), a.data());  // no copy was made
    changes[k](b);
    EXPECT_EQ(str(a), text);
  }
  EXPECT_FALSE(a.isShared());
  BinStr w(a);
  w.wipe();
  EXPECT_EQ(w.getLength(), static_cast<int>(text.size()));
  EXPECT_EQ(str(w), std::string(text.size(), '\0'));
  EXPECT_EQ(str(a), text);
}

TEST(BinStrShared, PartsThroughAReaderViewTheBlock) {
  const std::string text = pattern(20000);
  const BinStr whole = big(text);
  zd::ByteReader r(whole);
  zd::ByteReader head, middle;
  ASSERT_TRUE(r.skip(10));
  ASSERT_TRUE(r.split(8000, middle));
  BinStr part = middle.copy();
  EXPECT_TRUE(part.isShared());
  EXPECT_EQ(part.data(), whole.data() + 10);
  EXPECT_EQ(str(part), text.substr(10, 8000));
  // A small part is copied: it does not hold a large block alive.
  const int few = BinStr::kShareMin - 1;
  BinStr small = r.first(static_cast<uint64_t>(few)).copy();
  EXPECT_FALSE(small.isShared());
  EXPECT_EQ(str(small), text.substr(8010, static_cast<size_t>(few)));
  // A reader over raw bytes copies.
  EXPECT_FALSE(zd::ByteReader(whole.data(), 9000).copy().isShared());
  // The part's C string ends where the part does; the whole is untouched.
  EXPECT_EQ(std::strlen(part.c_str()), 8000u);
  EXPECT_EQ(str(whole), text);
  // The part outlives the string it came from.
  BinStr keep;
  {
    BinStr temp = big(text);
    keep = zd::ByteReader(temp).slice(5000, 6000).copy();
  }
  EXPECT_EQ(str(keep), text.substr(5000, 6000));
}

TEST(BinStrShared, GrowingInPlaceTakesOnlyFreeBytes) {
  const std::string body = pattern(8000);
  BinStr a;
  ASSERT_EQ(a.reserveWithRoom(static_cast<int>(body.size()), 16, 64), 0);
  ASSERT_EQ(a.writeAt(0, body.data(), static_cast<int>(body.size())), 0);
  const unsigned char* at = a.data();
  BinStr b(a);
  EXPECT_TRUE(b.prepend("hd", 2));
  b += "tail";
  EXPECT_EQ(b.data() + 2, at);  // written around a's bytes, not copied
  EXPECT_EQ(str(b), "hd" + body + "tail");
  EXPECT_EQ(str(a), body);
  // a's bytes start and end inside what b took: a copies when it grows.
  BinStr c(a);
  EXPECT_FALSE(c.prepend("x", 1));
  c += "zz";
  EXPECT_NE(c.data(), at);
  EXPECT_EQ(str(c), body + "zz");
  EXPECT_EQ(str(b), "hd" + body + "tail");
  // No room is left in front of b beyond its 16 bytes.
  BinStr d(b);
  EXPECT_TRUE(d.prepend(std::string(14, 'p').data(), 14));
  EXPECT_FALSE(d.prepend("q", 1));
  EXPECT_EQ(str(b), "hd" + body + "tail");
  // A small string has no block to grow in.
  BinStr s("abc");
  EXPECT_FALSE(s.prepend("x", 1));
}

TEST(BinStrShared, HoldersOnSeveralThreads) {
  const std::string text = pattern(50000);
  const BinStr shared = big(text);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < 2000; ++i) {
        BinStr copy(shared);
        BinStr part = zd::ByteReader(copy).slice(static_cast<uint64_t>(t) * 100, 10000).copy();
        if (i % 100 == 0) part.setAt(0, 'Z');
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(shared.isShared());
  EXPECT_EQ(str(shared), text);
}

}  // namespace
