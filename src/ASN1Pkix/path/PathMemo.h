// What path building may keep from one validation to the next because it
// depends only on bytes: the last bundle of CA certificates decoded (with
// each certificate decoded once, when first examined), and the roots whose
// self-signature was found valid, and the names found equal to names of
// the same bytes.  Each entry is keyed by the full bytes it
// came from, so other bytes (a changed byte too) are decoded and checked
// afresh; what depends on the time or on revocation is never kept.  The
// owner keeps one per context; it is not shared between threads.
#pragma once
#include <memory>
#include <vector>

#include "base/BinStr.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RPCaPubs.h"

class PathMemo {
 public:
  // An unkeyed memo keeps nothing between calls (and copies no bytes to
  // compare): the one of a validation without an owner's memo.
  explicit PathMemo(bool keyed = true) : m_keyed(keyed) {}

  // The decoded bundle of caPubsDer: kept when the bytes are those of the
  // last bundle, else decoded now (0, or the list's decoding code, with
  // nothing kept).
  int bundle(const BinStr& caPubsDer, RPCaPubs*& out) {
    out = nullptr;
    if (!m_keyed || !m_bundleOk || m_bundleDer != caPubsDer) {
      m_bundleOk = false;
      m_decoded.clear();
      m_hasSki.clear();
      m_selfIssued.clear();
      if (m_keyed) m_bundleDer = caPubsDer;
      const int rc = m_caPubs.fromASN1Object(caPubsDer);
      if (rc != 0) return rc;
      m_decoded.resize(static_cast<size_t>(m_caPubs.getCount()));
      m_hasSki.assign(static_cast<size_t>(m_caPubs.getCount()), -1);
      m_selfIssued.assign(static_cast<size_t>(m_caPubs.getCount()), -1);
      m_bundleOk = true;
    }
    out = &m_caPubs;
    return 0;
  }
  // Per bundle position: the certificate once decoded, whether it carries
  // a subjectKeyIdentifier and whether it names itself as its issuer (-1
  // not yet known).
  std::vector<std::shared_ptr<RCertificate>>& decoded() { return m_decoded; }
  std::vector<signed char>& hasSki() { return m_hasSki; }
  std::vector<signed char>& selfIssued() { return m_selfIssued; }
  // The decoding error text of the last bundle that did not decode.
  BinStr& bundleError() { return m_caPubs.getErrorMessage(); }

  // Names (by the bytes of their RDNs) found equal to names of the same
  // bytes: a comparison of equal bytes reads the names' values, and its
  // verdict depends on those bytes alone.
  bool nameReads(const BinStr& rdns) const {
    for (const BinStr& n : m_readNames) {
      if (n == rdns) return true;
    }
    return false;
  }
  void keepNameReads(const BinStr& rdns) {
    if (!m_keyed || nameReads(rdns)) return;
    if (m_readNames.size() >= kMaxNames) m_readNames.erase(m_readNames.begin());
    m_readNames.push_back(rdns);
  }

  bool rootVerified(const BinStr& rootDer) const {
    for (const BinStr& r : m_verifiedRoots) {
      if (r == rootDer) return true;
    }
    return false;
  }
  // Roots are few; the list is bounded so a caller cycling through many
  // cannot grow it without end.
  void keepVerifiedRoot(const BinStr& rootDer) {
    if (!m_keyed || rootVerified(rootDer)) return;
    if (m_verifiedRoots.size() >= kMaxRoots) m_verifiedRoots.erase(m_verifiedRoots.begin());
    m_verifiedRoots.push_back(rootDer);
  }

 private:
  static constexpr size_t kMaxRoots = 16;
  static constexpr size_t kMaxNames = 64;
  bool m_keyed;
  BinStr m_bundleDer;
  bool m_bundleOk = false;
  RPCaPubs m_caPubs;
  std::vector<std::shared_ptr<RCertificate>> m_decoded;
  std::vector<signed char> m_hasSki;
  std::vector<signed char> m_selfIssued;
  std::vector<BinStr> m_verifiedRoots;
  std::vector<BinStr> m_readNames;
};
