/*
 * Keeps the valid_policy_tree as one vector of nodes per depth, where each node holds its policy,
 * the policies it expects below it and the index of its parent in the depth above. The first
 * policy of a certificate opens a depth through addPolicyToNewDepth and further ones join it
 * through addPolicy; mappings and deletions then change that deepest depth. Pruning removes
 * branches that do not reach the deepest depth, and intersectWithIPS compares what is left with
 * the user's set. Once the tree is deleted, additions and mappings succeed without effect until
 * reset.
 */
#include "src/ASN1Pkix/path/PValidPolicyTree.h"

#include <algorithm>

#include "src/ASN1/ASN1ObjectIdentifier.h"

namespace {
const char* const kCls = "PValidPolicyTree";
}

PValidPolicyTree::PValidPolicyTree() = default;
PValidPolicyTree::~PValidPolicyTree() = default;

int PValidPolicyTree::addPolicyToIPS(const char* oid) {
  ASN1ObjectIdentifier id;
  if (id.setOID(oid) != 0) {
    return ZD_FAIL(kCls, "addPolicyToIPS", "policyID", 2, id.getErrorMessage());
  }
  // Kept in the blank-separated form, because isInIPS compares plain strings with the policies of
  // the nodes.
  m_IPS.emplace_back(id.getOID(' ').c_str());
  m_bHaveIPS = true;
  return 0;
}

bool PValidPolicyTree::isInIPS(const std::string& p) const {
  return std::find(m_IPS.begin(), m_IPS.end(), p) != m_IPS.end();
}

int PValidPolicyTree::tooLarge(const char* method) {
  return ZD_FAIL(kCls, method, "m_pValid_Policy_Tree", 7,
                 zd::format("The valid_policy_tree would grow past %d nodes.", kMaxNodes));
}

// A child of `parent` for `policy`, unless that parent has one already (an
// anyPolicy expansion and an explicit policy may name the same child).
int PValidPolicyTree::addChild(Depth& depth, int parent, const std::string& policy) {
  for (const Node& n : depth)
    if (n.parent == parent && n.policy == policy) return 0;
  // Checked after the duplicate search, so repeating an existing child succeeds even when the tree
  // is full.
  if (m_nNodes >= kMaxNodes) return -1;
  depth.push_back(Node{policy, {policy}, parent});
  ++m_nNodes;
  return 0;
}

int PValidPolicyTree::addPolicyToNewDepth(const char* policy) {
  if (m_tree.empty() && !m_bDeleted) {
    m_tree.push_back(Depth{Node{kAnyPolicy, {kAnyPolicy}, -1}});
    m_nNodes = 1;
  }
  // The depth advances even when the tree is deleted.
  ++m_nDepth;
  if (m_bDeleted) return 0;
  // Resizing may move the depths, so addToCurrent takes its references only afterwards.
  m_tree.resize(m_nDepth + 1);
  return addToCurrent(policy) == 0 ? 0 : tooLarge("addPolicyToNewDepth");
}

int PValidPolicyTree::addPolicy(const char* policy) {
  if (m_bDeleted) return 0;
  if (m_nDepth == 0 || static_cast<int>(m_tree.size()) != m_nDepth + 1) {
    return ZD_FAIL(kCls, "addPolicy", "parentDepth", 3, "No depth is open.");
  }
  return addToCurrent(policy) == 0 ? 0 : tooLarge("addPolicy");
}

// RFC 5280 6.1.3 (d)(1) and (d)(2) for one policy of the certificate at
// depth m_nDepth.  Returns -1 when the node bound is reached.
int PValidPolicyTree::addToCurrent(const std::string& p) {
  Depth& parents = m_tree[m_nDepth - 1];
  Depth& cur = m_tree[m_nDepth];
  const int count = static_cast<int>(parents.size());
  if (anyLike(p)) {
    // Only the literal anyPolicy is inhibited; other values that anyLike accepts still expand.
    if (p == kAnyPolicy && m_bAnyPolicyInhibited) return 0;
    // Each parent gets one child per expected policy: a parent expecting A and B gets children A
    // and B.
    for (int k = 0; k < count; ++k)
      for (size_t e = 0; e < parents[k].expected.size(); ++e)
        if (addChild(cur, k, parents[k].expected[e]) != 0) return -1;
    return 0;
  }
  bool matched = false;
  for (int k = 0; k < count; ++k) {
    for (const std::string& e : parents[k].expected) {
      // A literal anyPolicy in the expected set is no match here; it is left to the fallback
      // below, which runs only when no parent matched.
      if (e == p || (e != kAnyPolicy && anyLike(e))) {
        matched = true;
        if (addChild(cur, k, p) != 0) return -1;
        break;
      }
    }
  }
  if (matched) return 0;
  // With parents A (expecting A) and anyPolicy, policy A lands only under A, while policy B lands
  // under anyPolicy.
  for (int k = 0; k < count; ++k)
    if (anyLike(parents[k].policy) && addChild(cur, k, p) != 0) return -1;
  return 0;
}

// Mapping A to X and then A to Y leaves node A expecting X and Y, no longer A itself.
int PValidPolicyTree::addPolicyByPolicyMappings(const char* issuerDomainPolicy, const char* subjectDomainPolicy) {
  if (m_bDeleted || m_nDepth == 0 || static_cast<int>(m_tree.size()) != m_nDepth + 1) return 0;
  Depth& cur = m_tree[m_nDepth];
  const std::string id(issuerDomainPolicy), sd(subjectDomainPolicy);
  bool found = false;
  int anyNode = -1;
  for (size_t k = 0; k < cur.size(); ++k) {
    Node& n = cur[k];
    if (n.policy == id) {
      found = true;
      // The first mapping of the policy replaces what the node expects;
      // further mappings of the same policy add to it.
      if (!n.mapped) {
        n.expected.clear();
        n.mapped = true;
      }
      if (std::find(n.expected.begin(), n.expected.end(), sd) == n.expected.end()) n.expected.push_back(sd);
    } else if (anyNode < 0 && anyLike(n.policy)) {
      anyNode = static_cast<int>(k);
    }
  }
  if (found || anyNode < 0) return 0;
  if (m_nNodes >= kMaxNodes) return tooLarge("addPolicyByPolicyMappings");
  const int parent = cur[anyNode].parent;
  // The new node is a sibling of the anyPolicy node, not its child, and starts as mapped so that a
  // further mapping of the same policy adds to it.
  cur.push_back(Node{id, {sd}, parent, true});
  ++m_nNodes;
  return 0;
}

int PValidPolicyTree::deleteThisPolicyNode(const char* issuerDomainPolicy) {
  if (m_bDeleted || m_nDepth == 0 || static_cast<int>(m_tree.size()) != m_nDepth + 1) return 0;
  Depth& cur = m_tree[m_nDepth];
  const std::string id(issuerDomainPolicy);
  const size_t before = cur.size();
  // Erasing is done only at the deepest depth, where no child holds an index that would shift.
  cur.erase(std::remove_if(cur.begin(), cur.end(), [&](const Node& n) { return n.policy == id; }), cur.end());
  m_nNodes -= static_cast<int>(before - cur.size());
  prune();
  return 0;
}

int PValidPolicyTree::deleteNullNode() {
  prune();
  return 0;
}

void PValidPolicyTree::prune() {
  if (m_bDeleted || m_tree.size() < 2) return;
  const int deepest = static_cast<int>(m_tree.size()) - 1;
  // Runs upwards, so a parent dropped in one round leaves its own parent unused in the next.
  for (int d = deepest; d >= 1; --d) {
    Depth& parents = m_tree[d - 1];
    Depth& children = m_tree[d];
    std::vector<char> used(parents.size(), 0);
    for (const Node& c : children) used[c.parent] = 1;
    if (d - 1 == 0) break;  // the placeholder stays
    std::vector<int> remap(parents.size(), -1);
    Depth kept;
    for (size_t k = 0; k < parents.size(); ++k) {
      if (!used[k]) continue;
      remap[k] = static_cast<int>(kept.size());
      kept.push_back(std::move(parents[k]));
    }
    // Indexes must follow the compaction; every child's parent was marked used, so no -1 is
    // stored.
    for (Node& c : children) c.parent = remap[c.parent];
    parents.swap(kept);
  }
  int count = 1;
  for (int d = 1; d <= deepest; ++d) count += static_cast<int>(m_tree[d].size());
  m_nNodes = count;
  // An empty deepest depth cascades up to here and deletes the whole tree.
  if (m_tree[1].empty()) deleteTree();
}

void PValidPolicyTree::deleteTree() {
  m_tree.clear();
  m_bDeleted = true;
  m_nNodes = 0;
}

bool PValidPolicyTree::isNull() const { return m_tree.size() < 2 || m_tree[1].empty(); }

int PValidPolicyTree::intersectWithIPS(bool& empty) {
  empty = true;
  if (isNull()) return 0;
  // Without a user set, every policy is acceptable.
  const bool anyIPS = !m_bHaveIPS || isInIPS(kAnyPolicy);
  if (anyIPS) {
    empty = false;
    return 0;
  }
  // Walk down the chains of anyPolicy (or root-policy) nodes from the
  // placeholder: the first node off such a chain is where the tree meets
  // the set or not (its subtree then needs no look).
  std::vector<char> live(1, 1);
  for (int d = 1; d < static_cast<int>(m_tree.size()); ++d) {
    const Depth& depth = m_tree[d];
    std::vector<char> next(depth.size(), 0);
    for (size_t k = 0; k < depth.size(); ++k) {
      const Node& n = depth[k];
      if (!live[n.parent]) continue;
      if (anyLike(n.policy)) {
        // anyPolicy surviving at the deepest depth satisfies whatever the user set names.
        if (d == m_nDepth && n.policy == kAnyPolicy) {
          empty = false;
          return 0;
        }
        next[k] = 1;
      }
      if (isInIPS(n.policy)) {
        empty = false;
        return 0;
      }
    }
    live.swap(next);
  }
  return 0;
}

// The user's policy set survives, but the anyPolicy inhibition is cleared and must be set again if
// wanted.
void PValidPolicyTree::reset() {
  m_nDepth = 0;
  m_bsRootPolicy.clear();
  m_tree.clear();
  m_bDeleted = false;
  m_bAnyPolicyInhibited = false;
  m_nNodes = 0;
}

// A policy appears once per node, so it repeats when several parents have it; a depth outside the
// tree gives an empty list.
std::vector<std::string> PValidPolicyTree::getPolicies(int d) const {
  std::vector<std::string> out;
  if (d >= 0 && d < static_cast<int>(m_tree.size()))
    for (const Node& n : m_tree[d]) out.push_back(n.policy);
  return out;
}
