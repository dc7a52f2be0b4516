// An API context for one test, finished when it goes, and its error text.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api/zadadod_ed.h"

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
