// The check of a stored failure for the export tests (and their caller's
// buffer, from api_ctx.h).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/api_ctx.h"

namespace apitest {

using zdtest::Bytes;

// A caller's buffer, released when it goes.
using Bin = zdtest::Bin;

// rc is code and the context's text starts "[fn] " and the message (UTF-8
// here, CP949 in the context).
inline ::testing::AssertionResult failedWith(const Ctx& c, int rc, int code, const char* fn,
                                             const std::string& utf8) {
  if (rc != code) return ::testing::AssertionFailure() << "code " << rc << ", wanted " << code << ": " << c.err();
  const std::string want = "[" + std::string(fn) + "] " + zdtest::cp949(utf8);
  if (c.err().compare(0, want.size(), want) != 0) return ::testing::AssertionFailure() << "text " << c.err();
  return ::testing::AssertionSuccess();
}

}  // namespace apitest
