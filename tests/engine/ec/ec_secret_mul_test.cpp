// Secret scalars on every curve: the base multiplication that signing and
// key generation use runs one schedule whatever the scalar's bits.  On the
// binary curves every field product, square and inversion goes through the
// curve's slots, which a copy of the curve records; on the prime curves the
// masked reads of the point tables are recorded through the trace hook.
// Scalars of very different patterns must give the same record, event for
// event, and the points the general multiplication gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/bn/montword.h"
#include "engine/ec/ec_testutil.h"

using namespace ectest;

namespace {

thread_local std::vector<int>* tOps = nullptr;

int countedMul(BigNum* r, const BigNum* a, const BigNum* b, const BigNum* m) {
  tOps->push_back(a == b ? 2 : 1);
  return GF2M_Mul(r, a, b, m);
}
int countedSqr(BigNum* r, const BigNum* a, const BigNum* m) {
  tOps->push_back(2);
  return GF2M_Sqr(r, a, m);
}
int countedInv(BigNum* r, const BigNum* a, const BigNum* m) {
  tOps->push_back(3);
  return GF2M_Inverse(r, a, m);
}

void recordRead(zd::bn::TraceEvent ev, int index, void* arg) {
  if (ev == zd::bn::TraceEvent::kRead) static_cast<std::vector<int>*>(arg)->push_back(index);
}

// 1, 2, 3, n - 2, n - 1 (prime curves), 2^(b-1) and 2^(b-2) below n, the
// alternating pattern below n, and random scalars.
std::vector<BigNum> scalars(const EcCurve& c, std::mt19937_64& rng) {
  std::vector<BigNum> out;
  BigNum t, one;
  BN_SetWord(&one, 1);
  for (uint32_t w : {1u, 2u, 3u}) {
    BN_SetWord(&t, w);
    out.push_back(t);
  }
  BN_SubWord(&t, &c.order, 2);
  out.push_back(t);
  // n - 1 ends the binary ladder on its (k + 1) P = O step.
  if (c.cofactor == 1) {
    BN_SubWord(&t, &c.order, 1);
    out.push_back(t);
  }
  const int bits = BN_BitLength(&c.order);
  for (int s : {1, 2}) {
    BN_ShiftLeft(&t, &one, bits - s);
    if (BN_CompareMagnitude(&t, &c.order) < 0) out.push_back(t);
  }
  BN_Zero(&t);
  for (int i = 0; i < bits - 1; i += 2) {
    BN_ShiftLeft(&t, &t, 2);
    BN_AddWord(&t, &t, 1);
  }
  out.push_back(t);
  for (int i = 0; i < 3; ++i) {
    BigNum r;
    std::uniform_int_distribution<uint32_t> word;
    BN_Zero(&r);
    for (int j = 0; j < (bits + 31) / 32; ++j) {
      BN_ShiftLeft(&r, &r, 32);
      BN_AddWord(&r, &r, word(rng));
    }
    BN_Mod(&r, &r, &c.order);
    if (!BN_IsZero(&r)) out.push_back(r);
  }
  return out;
}

class SecretMul : public ::testing::TestWithParam<NamedCurve> {};

TEST_P(SecretMul, OneScheduleForEveryScalar) {
  EcCurve c;
  GetParam().setup(&c);
  if (GetParam().binary) {
    c.mul = countedMul;
    c.sqr = countedSqr;
    c.inv = countedInv;
  }
  EcPoint g;
  EC_BasePoint(&c, &g);
  std::mt19937_64 rng(14);
  std::vector<int> first;
  for (const BigNum& k : scalars(c, rng)) {
    SCOPED_TRACE(bnHexOf(&k));
    std::vector<int> ops;
    EcPoint got, want;
    tOps = &ops;
    zd::bn::setTraceHook(recordRead, &ops);
    c.baseMul(&c, &got, &k, &g);
    zd::bn::setTraceHook(nullptr, nullptr);
    std::vector<int> ignored;
    tOps = &ignored;
    c.pointMul(&c, &want, &k, &g);
    tOps = nullptr;
    EXPECT_TRUE(EC_PointEqual(&got, &want));
    ASSERT_FALSE(ops.empty());
    if (first.empty()) first = ops;
    EXPECT_TRUE(ops == first) << ops.size() << " events against " << first.size();
    if (GetParam().binary) {
      EXPECT_EQ(std::count(ops.begin(), ops.end(), 3), 0) << "no variable-time inversion";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Named, SecretMul, ::testing::ValuesIn(curves()),
                         [](const ::testing::TestParamInfo<NamedCurve>& i) { return std::string(i.param.name); });

}  // namespace
