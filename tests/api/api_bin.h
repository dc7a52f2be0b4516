// A caller's TAVO_BINSTR for the export tests: filled with a copy of bytes
// (or empty, to receive a result) and released when it goes.
#pragma once
#include <gtest/gtest.h>

#include "api/zadadod_ed.h"
#include "common/testutil.h"

namespace apitest {

struct Bin {
  TAVO_BINSTR b{};
  Bin() = default;
  explicit Bin(const zdtest::Bytes& d) {
    if (!d.empty()) {
      EXPECT_EQ(TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b), 0);
    }
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
  Bin(const Bin&) = delete;
  Bin& operator=(const Bin&) = delete;
  TAVO_BINSTR* p() { return &b; }
  zdtest::Bytes bytes() const { return b.pData ? zdtest::Bytes(b.pData, b.pData + b.nDataLen) : zdtest::Bytes(); }
};

}  // namespace apitest
