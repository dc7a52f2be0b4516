// An API context for one test, finished when it goes, and its error text;
// a caller's buffer released when it goes; the check of a stored failure.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/testutil.h"

struct Ctx {
  TAVO_CTX* p = nullptr;
  Ctx() { EXPECT_EQ(TAVO_API_Init(&p, "/tmp/work/"), 0); }
  ~Ctx() { TAVO_API_Finish(&p); }
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;
  std::string err() const {
    char buf[8192];
    return TAVO_API_GetErrInfo(p, sizeof buf, buf) == 0 ? std::string(buf) : std::string();
  }
};

// A caller's buffer, released when it goes.
struct Bin {
  TAVO_BINSTR b{};
  Bin() = default;
  explicit Bin(const std::vector<uint8_t>& d) {
    if (!d.empty()) {
      EXPECT_EQ(TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b), 0);
    }
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
  Bin(const Bin&) = delete;
  Bin& operator=(const Bin&) = delete;
  TAVO_BINSTR* p() { return &b; }
  std::vector<uint8_t> bytes() const { return b.pData ? std::vector<uint8_t>(b.pData, b.pData + b.nDataLen) : std::vector<uint8_t>(); }
};

// The call returned code and stored "[fn] text" (text in UTF-8 here, CP949
// in the context), perhaps followed by more.
inline ::testing::AssertionResult failedWith(const Ctx& c, int rc, int code, const char* fn, const std::string& utf8) {
  if (rc != code) return ::testing::AssertionFailure() << "code " << rc << ", wanted " << code << ": " << c.err();
  const std::string want = "[" + std::string(fn) + "] " + zdtest::cp949(utf8);
  if (c.err().compare(0, want.size(), want) != 0) return ::testing::AssertionFailure() << "text " << c.err();
  return ::testing::AssertionSuccess();
}
