// The valid-policy tree on its own: what each certificate's policies,
// mappings and pruning leave at each depth, and whether the tree meets the
// user-initial-policy-set (RFC 5280 6.1.3 (d), 6.1.4 (b), 6.1.5 (g)).
#include <gtest/gtest.h>

#include "src/ASN1Pkix/path/PValidPolicyTree.h"

namespace {

const char* const A = "1 2 3 1";
const char* const B = "1 2 3 2";
const char* const C = "1 2 3 3";
const char* const kAny = "2 5 29 32 0";
using Policies = std::vector<std::string>;

// One certificate's policies, as the validator feeds them.
void cert(PValidPolicyTree& t, std::initializer_list<const char*> policies) {
  bool first = true;
  for (const char* p : policies) {
    ASSERT_EQ(0, first ? t.addPolicyToNewDepth(p) : t.addPolicy(p));
    first = false;
  }
  ASSERT_EQ(0, t.deleteNullNode());
}

bool meets(PValidPolicyTree& t) {
  bool empty = true;
  EXPECT_EQ(0, t.intersectWithIPS(empty));
  return !empty;
}

TEST(PolicyTree, SamePolicyAllTheWay) {
  PValidPolicyTree t;
  ASSERT_EQ(0, t.addPolicyToIPS(A));
  cert(t, {A});
  cert(t, {A});
  EXPECT_EQ(Policies{A}, t.getPolicies(1));
  EXPECT_EQ(Policies{A}, t.getPolicies(2));
  EXPECT_TRUE(meets(t));

  PValidPolicyTree other;
  ASSERT_EQ(0, other.addPolicyToIPS(B));
  cert(other, {A});
  cert(other, {A});
  EXPECT_FALSE(meets(other));
}

TEST(PolicyTree, AnyPolicyExpandsAndMatches) {
  PValidPolicyTree t;
  ASSERT_EQ(0, t.addPolicyToIPS(A));
  cert(t, {kAny});
  cert(t, {A});
  EXPECT_EQ(Policies{kAny}, t.getPolicies(1));
  EXPECT_EQ(Policies{A}, t.getPolicies(2));
  EXPECT_TRUE(meets(t));

  // anyPolicy below a specific policy expands to that policy.
  PValidPolicyTree e;
  cert(e, {A});
  cert(e, {kAny});
  EXPECT_EQ(Policies{A}, e.getPolicies(2));

  // anyPolicy at the deepest depth under anyPolicy meets any set.
  PValidPolicyTree any;
  ASSERT_EQ(0, any.addPolicyToIPS(C));
  cert(any, {kAny});
  cert(any, {kAny});
  EXPECT_TRUE(meets(any));
}

TEST(PolicyTree, PruningKeepsOnlyChainsToTheDeepestDepth) {
  PValidPolicyTree t;
  cert(t, {A, B});
  EXPECT_EQ((Policies{A, B}), t.getPolicies(1));
  cert(t, {B});
  EXPECT_EQ(Policies{B}, t.getPolicies(1));
  EXPECT_EQ(Policies{B}, t.getPolicies(2));
  EXPECT_FALSE(t.isNull());

  // Nothing matches: every depth empties and the tree is NULL, and stays so.
  cert(t, {C});
  EXPECT_TRUE(t.isNull());
  cert(t, {kAny});
  EXPECT_TRUE(t.isNull());
  EXPECT_FALSE(meets(t));
}

TEST(PolicyTree, DeletedTreeStaysNull) {
  PValidPolicyTree t;
  cert(t, {A});
  t.deleteTree();  // a certificate without policies
  cert(t, {A});
  EXPECT_TRUE(t.isNull());
  EXPECT_FALSE(meets(t));
}

TEST(PolicyTree, MappingsRewriteWhatANodeExpects) {
  PValidPolicyTree t;
  ASSERT_EQ(0, t.addPolicyToIPS(A));
  cert(t, {A});
  ASSERT_EQ(0, t.addPolicyByPolicyMappings(A, C));
  ASSERT_EQ(0, t.addPolicyByPolicyMappings(A, B));
  cert(t, {C});
  EXPECT_EQ(Policies{C}, t.getPolicies(2));
  EXPECT_TRUE(meets(t));  // A is in the set; C descends from it

  // With mapping inhibited the mapped policy goes.
  PValidPolicyTree inhibited;
  cert(inhibited, {A, B});
  ASSERT_EQ(0, inhibited.deleteThisPolicyNode(A));
  EXPECT_EQ(Policies{B}, inhibited.getPolicies(1));

  // A mapping of a policy the depth lacks hangs under anyPolicy's parent.
  PValidPolicyTree fromAny;
  cert(fromAny, {kAny});
  ASSERT_EQ(0, fromAny.addPolicyByPolicyMappings(A, C));
  EXPECT_EQ((Policies{kAny, A}), fromAny.getPolicies(1));
  cert(fromAny, {C});
  EXPECT_EQ(Policies{C}, fromAny.getPolicies(2));
}

TEST(PolicyTree, InhibitedAnyPolicyAddsNothing) {
  PValidPolicyTree t;
  cert(t, {A});
  t.setAnyPolicyInhibited(true);
  cert(t, {kAny});
  EXPECT_TRUE(t.isNull());
}

TEST(PolicyTree, RootPolicyMatchesLikeAnyPolicy) {
  PValidPolicyTree t;
  t.setRootPolicy(C);
  ASSERT_EQ(0, t.addPolicyToIPS(A));
  cert(t, {C});
  cert(t, {A});
  EXPECT_EQ(Policies{A}, t.getPolicies(2));
  EXPECT_TRUE(meets(t));
}

TEST(PolicyTree, RefusesBadOidAndUnopenedDepth) {
  PValidPolicyTree t;
  EXPECT_EQ(2, t.addPolicyToIPS("x"));
  EXPECT_EQ(3, t.addPolicy(A));
}

// Policy mappings that fan every node out into many expected policies, and
// anyPolicy below them, would multiply the tree depth by depth; the bound
// stops it quickly.
TEST(PolicyTree, CraftedGrowthStopsAtTheBound) {
  PValidPolicyTree t;
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i) ids.push_back("1 2 3 " + std::to_string(100 + i));
  ASSERT_EQ(0, t.addPolicyToNewDepth(ids[0].c_str()));
  for (size_t i = 1; i < ids.size(); ++i) ASSERT_EQ(0, t.addPolicy(ids[i].c_str()));
  int rc = 0;
  for (int depth = 0; depth < 20 && rc == 0; ++depth) {
    for (size_t i = 0; i < ids.size(); ++i)
      for (size_t j = 0; j < ids.size(); ++j) ASSERT_EQ(0, t.addPolicyByPolicyMappings(ids[i].c_str(), ids[j].c_str()));
    rc = t.addPolicyToNewDepth(kAny);
  }
  EXPECT_EQ(7, rc);
  EXPECT_LE(t.getNodeCount(), PValidPolicyTree::kMaxNodes);
}

}  // namespace
