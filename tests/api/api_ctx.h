// An API context for one test, finished when it goes, and its error text;
// a caller's binary buffer, released when it goes; the check of a stored
// failure.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"

struct Ctx {
  TAVO_CTX* p = nullptr;
  Ctx() : Ctx("/tmp/work/") {}
  // A work directory (and so a cache) of the test's own.
  explicit Ctx(const std::string& workDir) { EXPECT_EQ(TAVO_API_Init(&p, workDir.c_str()), 0); }
  ~Ctx() { TAVO_API_Finish(&p); }
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;
  std::string err() const {
    char buf[8192];
    return TAVO_API_GetErrInfo(p, sizeof buf, buf) == 0 ? std::string(buf) : std::string();
  }
};

namespace zdtest {

struct Bin {
  TAVO_BINSTR b{};
  Bin() = default;
  explicit Bin(const Bytes& d) {
    if (!d.empty()) {
      EXPECT_EQ(TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b), 0);
    }
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
  Bin(const Bin&) = delete;
  Bin& operator=(const Bin&) = delete;
  TAVO_BINSTR* p() { return &b; }
  Bytes bytes() const { return b.pData ? Bytes(b.pData, b.pData + b.nDataLen) : Bytes(); }
};

// The call returned code and stored "[fn] text" (text in UTF-8 here, CP949
// in the context), perhaps followed by more.
inline ::testing::AssertionResult failedWith(const Ctx& c, int rc, int code, const char* fn, const std::string& utf8) {
  if (rc != code) return ::testing::AssertionFailure() << "code " << rc << ", wanted " << code << ": " << c.err();
  const std::string want = "[" + std::string(fn) + "] " + cp949(utf8);
  if (c.err().compare(0, want.size(), want) != 0) return ::testing::AssertionFailure() << "text " << c.err();
  return ::testing::AssertionSuccess();
}

}  // namespace zdtest
