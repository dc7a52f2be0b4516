// An API context for one test, finished when it goes, and its error text;
// a caller's binary buffer, released when it goes.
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

}  // namespace zdtest
