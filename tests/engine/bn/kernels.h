// Tests that run once per Montgomery kernel (portable words, mulx/adx words,
// AVX-512 IFMA vectors), skipping the kernels the processor lacks.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/bn/montifma.h"
#include "engine/bn/montword.h"

namespace bntest {

struct Kernel {
  const char* name;
  bool adx, ifma;
};

class KernelTest : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    const bool ifma = zd::bn::setIfmaKernel(GetParam().ifma), adx = zd::bn::setAdxKernel(GetParam().adx);
    if (ifma != GetParam().ifma || adx != GetParam().adx) GTEST_SKIP() << "the processor lacks this kernel";
  }
  void TearDown() override {
    zd::bn::setIfmaKernel(true);
    zd::bn::setAdxKernel(true);
  }
};

inline auto allKernels() {
  return ::testing::Values(Kernel{"portable", false, false}, Kernel{"adx", true, false}, Kernel{"ifma", true, true});
}

inline std::string kernelName(const ::testing::TestParamInfo<Kernel>& i) { return i.param.name; }

}  // namespace bntest
