// The certificate-policy state of one path validation: the valid_policy_tree
// of RFC 5280 section 6.1 and the user-initial-policy-set.  The path
// validator owns one, feeds it each certificate's policies (the first one
// opens a new depth, the later ones join it), applies policy mappings, has
// it pruned and asks at the end whether an acceptable policy survives.
//
// Nodes carry a valid policy and its expected policy set, no qualifiers and
// no criticality.  The depth-0 node is an anyPolicy placeholder.  The root
// CA's first policy, when it is not anyPolicy, is kept as the root policy
// and matches like anyPolicy: a parent expecting it takes any policy, and a
// certificate policy equal to it takes any expected policy.
//
// Policy OIDs are text of decimal arcs separated by blanks; anyPolicy is
// "2 5 29 32 0".
//
// Once the tree has become NULL (deleteTree, or pruning left nothing) it
// stays NULL for the rest of the run: later policies add nothing.  The tree
// holds at most kMaxNodes nodes; a step that would grow it further fails
// (code 7), so crafted mappings cannot exhaust memory.
#pragma once
#include <string>
#include <vector>

#include "src/ASN1/PObject.h"

class PValidPolicyTree : public PObject {
 public:
  static constexpr int kMaxNodes = 10000;
  static constexpr const char* kAnyPolicy = "2 5 29 32 0";

  PValidPolicyTree();
  ~PValidPolicyTree() override;

  void setRootPolicy(const char* oid) { m_bsRootPolicy = oid; }
  // 0; 2 the text is not an OID.
  int addPolicyToIPS(const char* oid);
  // While set, an anyPolicy of the certificate being added is ignored
  // (inhibit_anyPolicy is 0 and the certificate is not a self-issued
  // intermediate).
  void setAnyPolicyInhibited(bool inhibited) { m_bAnyPolicyInhibited = inhibited; }

  // Opens depth m_nDepth + 1 with the first policy of a certificate: 0, 7.
  int addPolicyToNewDepth(const char* policy);
  // A later policy of the same certificate: 0, 3 no depth is open, 7.
  int addPolicy(const char* policy);
  // RFC 5280 6.1.4 (b)(1) at the current depth: 0, 7.
  int addPolicyByPolicyMappings(const char* issuerDomainPolicy, const char* subjectDomainPolicy);
  // RFC 5280 6.1.4 (b)(2): nodes of that policy at the current depth are
  // removed and the tree pruned.  0.
  int deleteThisPolicyNode(const char* issuerDomainPolicy);
  // Prunes: null nodes at the deepest depth go, then every shallower node
  // left without children.  0.
  int deleteNullNode();
  void deleteTree();
  bool isNull() const;
  // RFC 5280 6.1.5 (g): empty := no acceptable policy survives.  0.
  int intersectWithIPS(bool& empty);

  // Back to the state before the first policy: the user-initial-policy-set
  // stays, everything learnt from a path goes.
  void reset();

  int getDepth() const { return m_nDepth; }
  int getNodeCount() const { return m_nNodes; }
  // The valid policies at depth d, in order (tests and diagnostics).
  std::vector<std::string> getPolicies(int d) const;

 private:
  struct Node {
    std::string policy;
    std::vector<std::string> expected;
    int parent;  // index into the depth above
    bool mapped = false;  // a policy mapping has set what it expects
  };
  using Depth = std::vector<Node>;

  bool anyLike(const std::string& p) const { return p == kAnyPolicy || (!m_bsRootPolicy.isEmpty() && p == m_bsRootPolicy.c_str()); }
  bool isInIPS(const std::string& p) const;
  int addChild(Depth& depth, int parent, const std::string& policy);
  int addToCurrent(const std::string& p);
  void prune();
  int tooLarge(const char* method);

  int m_nDepth = 0;
  BinStr m_bsRootPolicy;
  std::vector<std::string> m_IPS;
  bool m_bHaveIPS = false;
  // depths[0] is the placeholder; absent (empty vector) while there is no
  // tree.
  std::vector<Depth> m_tree;
  bool m_bDeleted = false;
  bool m_bAnyPolicyInhibited = false;
  int m_nNodes = 0;
};
