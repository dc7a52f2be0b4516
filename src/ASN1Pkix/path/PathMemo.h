// What path building may keep from one validation to the next because it
// depends only on bytes: the last bundle of CA certificates decoded (with
// each certificate decoded once, when first examined), and the roots whose
// self-signature was found valid, what names of certificates were found
// to be, the CAs' keys as the key operations take them, the last
// end-entity certificates decoded, and what the signature checks read
// from each certificate (not their verdicts).  Each entry is keyed by the full bytes it
// came from, so other bytes (a changed byte too) are decoded and checked
// afresh; what depends on the time or on revocation is never kept.  The
// owner keeps one per context; it is not shared between threads.
#pragma once
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/BinStr.h"
#include "base/BoundedList.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/QKCrypto/QKSign.h"

// What a certificate's authorityKeyIdentifier asks of its issuer: the key
// identifier, and the issuer's name and serial number (both, or neither,
// are matched).
struct PathAuthorityKey {
  BinStr keyId;
  bool haveIssuer = false;
  RRDNSequence issuer;
  BinStr serial;
};

// A certificate's subjectKeyIdentifier, when it carries one.
struct PathSubjectKey {
  bool present = false;
  BinStr value;
};

// A certificate's extensions read once, in its order: each one's extnID as
// text, its critical flag and its extnValue octets.  Where one does not
// decode the list ends, with that extension's text.
struct PathExtensions {
  struct Entry {
    BinStr id;
    bool idRead = false;  // else the extnID's text did not come, for this:
    BinStr idFailure;
    bool critical = false;
    BinStr value;
  };
  std::vector<Entry> entries;
  bool complete = true;
  BinStr failure;

  explicit PathExtensions(RCertificate& cert) {
    RTBSCertificate& tbs = cert.getTBSCertificate();
    if (!(tbs.getBitMask() & RTBSCertificate::kExtensions)) return;
    RExtensions& exts = tbs.getExtensions();
    entries.reserve(static_cast<size_t>(exts.getCount()));
    for (int i = 0; i < exts.getCount(); ++i) {
      RExtension ext;
      if (ext.fromASN1Object(exts.get(i)) != 0) {
        complete = false;
        failure = ext.getErrorMessage();
        return;
      }
      Entry e;
      e.id = ext.getExtensionID();
      e.idRead = ext.getStatus() == 0 && !e.id.isEmpty();
      if (!e.idRead) e.idFailure = ext.getErrorMessage();
      e.critical = ext.isCritical();
      e.value = ext.getExtensionValue();
      entries.push_back(std::move(e));
    }
  }
  // The first extension with that extnID: 0 found, 1 absent, 2 an
  // extension before it does not decode.
  int find(const char* oid, const Entry*& out) const {
    for (const Entry& e : entries) {
      if (e.id == oid) {
        out = &e;
        return 0;
      }
    }
    return complete ? 1 : 2;
  }
};

// What the signature checks take from a certificate: its signed part as it
// stands in the certificate's bytes, the signature and the hash its
// algorithm names; and the SubjectPublicKeyInfo it hands on as the working
// key.  Each is filled when it first reads without failure; one that fails
// is read afresh when asked again, so its failure is told as the first time.
struct PathSigned {
  bool signedRead = false;
  BinStr tbs;
  BinStr signature;
  int hashAlg = 0;
  bool keyRead = false;
  BinStr spki;
};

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
      m_authorityKeys.clear();
      m_subjectKeys.clear();
      m_extensions.clear();
      m_signed.clear();
      m_candidates.clear();
      if (m_keyed) m_bundleDer = caPubsDer;
      const int rc = m_caPubs.fromASN1Object(caPubsDer);
      if (rc != 0) return rc;
      m_decoded.resize(static_cast<size_t>(m_caPubs.getCount()));
      m_hasSki.assign(static_cast<size_t>(m_caPubs.getCount()), -1);
      m_selfIssued.assign(static_cast<size_t>(m_caPubs.getCount()), -1);
      m_authorityKeys.resize(static_cast<size_t>(m_caPubs.getCount()));
      m_subjectKeys.resize(static_cast<size_t>(m_caPubs.getCount()));
      m_extensions.resize(static_cast<size_t>(m_caPubs.getCount()));
      m_signed.resize(static_cast<size_t>(m_caPubs.getCount()));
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
  // Per bundle position, once read without failure: what its
  // authorityKeyIdentifier asks and its subjectKeyIdentifier; and its
  // extensions once read.
  std::vector<std::shared_ptr<PathAuthorityKey>>& authorityKeys() { return m_authorityKeys; }
  std::vector<std::shared_ptr<PathSubjectKey>>& subjectKeys() { return m_subjectKeys; }
  std::vector<std::shared_ptr<PathExtensions>>& extensions() { return m_extensions; }
  // Per bundle position, once made: what its signature checks read.
  std::vector<std::shared_ptr<PathSigned>>& signedParts() { return m_signed; }
  // The decoding error text of the last bundle that did not decode.
  BinStr& bundleError() { return m_caPubs.getErrorMessage(); }

  // What names were found to be, by the bytes of their RDNs: a name
  // comparison's verdict, and the e-mail address a subject name holds,
  // depend on those bytes alone.  key: the kind of finding and the bytes;
  // only findings without failure are kept.
  // kind, then the bytes of the name's RDNs one after another (TLVs, so
  // they tell the RDNs apart).
  static BinStr nameKey(const char* kind, const RRDNSequence& name) {
    BinStr key;
    const int kindLength = static_cast<int>(std::strlen(kind));
    if (key.reserve(kindLength + rdnBytes(name)) != 0) return BinStr(kind);
    key.writeAt(0, kind, kindLength);
    appendRdns(key, name);
    return key;
  }
  // The key of a comparison of two names: "S" and the bytes once where
  // both names' bytes are the same; else "P", the first name's length in
  // four octets, and both.
  static BinStr namePairKey(const RRDNSequence& a, const RRDNSequence& b) {
    const int first = rdnBytes(a), second = rdnBytes(b);
    bool same = first == second && a.getCount() == b.getCount();
    for (int i = 0; same && i < a.getCount(); ++i) same = a.view(i).sameBytes(b.view(i));
    BinStr key;
    if (key.reserve(same ? 1 + first : 5 + first + second) != 0) return BinStr();
    if (same) {
      key.writeAt(0, "S", 1);
    } else {
      const unsigned char head[5] = {'P', static_cast<unsigned char>(first >> 24),
                                     static_cast<unsigned char>(first >> 16), static_cast<unsigned char>(first >> 8),
                                     static_cast<unsigned char>(first)};
      key.writeAt(0, head, 5);
    }
    appendRdns(key, a);
    if (!same) appendRdns(key, b);
    return key;
  }
  const BinStr* nameFinding(const BinStr& key) const {
    if (key.isEmpty()) return nullptr;
    const auto* f = m_nameFindings.find([&](const auto& f) { return f.first == key; });
    return f ? &f->second : nullptr;
  }
  void keepNameFinding(const BinStr& key, const BinStr& finding) {
    if (!m_keyed || key.isEmpty() || nameFinding(key)) return;
    m_nameFindings.keep({key, finding});
  }
  // An end-entity certificate decoded, with its extensions and what its
  // authorityKeyIdentifier asks (once read without failure), by its full
  // bytes: the last few met, whatever the bundle.
  struct EndEntity {
    BinStr der;
    std::shared_ptr<RCertificate> cert;
    std::shared_ptr<PathExtensions> extensions;
    std::shared_ptr<PathAuthorityKey> authorityKey;
    std::shared_ptr<PathSigned> signedParts;
  };
  std::shared_ptr<EndEntity> endEntity(const BinStr& der) const {
    const auto* e = m_endEntities.find([&](const auto& e) { return e->der == der; });
    return e ? *e : nullptr;
  }
  void keepEndEntity(const std::shared_ptr<EndEntity>& e) {
    if (m_keyed) m_endEntities.keep(e);
  }

  // The bundle positions that may hold the issuer whose key identifier is
  // keyId (by their bytes: see path building), in order; null when not
  // yet found.
  std::shared_ptr<const std::vector<int>> issuerCandidates(const BinStr& keyId) const {
    const auto* c = m_candidates.find([&](const auto& c) { return c.first == keyId; });
    return c ? c->second : nullptr;
  }
  std::shared_ptr<const std::vector<int>> keepIssuerCandidates(const BinStr& keyId, std::vector<int> positions) {
    auto kept = std::make_shared<const std::vector<int>>(std::move(positions));
    if (m_keyed) m_candidates.keep({keyId, kept});
    return kept;
  }
  bool keyed() const { return m_keyed; }

  // A verification key as the key operations take it (their algorithm
  // number for the key and the hash, and the key blob) and as the engine
  // decoded it (null where it does not keep it), by the bytes of the
  // SubjectPublicKeyInfo it was read from and the hash.
  struct VerifyKey {
    BinStr spki;
    int hashAlg = 0;
    int alg = 0;
    BinStr blob;
    std::shared_ptr<QKKey> key;
  };
  const VerifyKey* verifyKey(const BinStr& spki, int hashAlg) const {
    return m_keys.find([&](const VerifyKey& k) { return k.hashAlg == hashAlg && k.spki == spki; });
  }
  void keepVerifyKey(VerifyKey key) {
    if (m_keyed && !verifyKey(key.spki, key.hashAlg)) m_keys.keep(std::move(key));
  }

  bool rootVerified(const BinStr& rootDer) const {
    return m_verifiedRoots.find([&](const BinStr& k) { return k == rootDer; }) != nullptr;
  }
  void keepVerifiedRoot(const BinStr& rootDer) {
    if (m_keyed && !rootVerified(rootDer)) m_verifiedRoots.keep(rootDer);
  }

 private:
  static int rdnBytes(const RRDNSequence& name) {
    size_t n = 0;
    for (int i = 0; i < name.getCount(); ++i) n += name.view(i).remaining();
    return static_cast<int>(n);
  }
  static void appendRdns(BinStr& key, const RRDNSequence& name) {
    for (int i = 0; i < name.getCount(); ++i) {
      const BinStr rdn = name.view(i).view();
      key.writeAt(key.getLength(), rdn.data(), rdn.getLength());
    }
  }

  static constexpr size_t kMaxNames = 64;
  static constexpr size_t kMaxKeys = 16;
  static constexpr size_t kMaxEndEntities = 4;
  static constexpr size_t kMaxRoots = 16;

  bool m_keyed;
  BinStr m_bundleDer;
  bool m_bundleOk = false;
  RPCaPubs m_caPubs;
  std::vector<std::shared_ptr<RCertificate>> m_decoded;
  std::vector<signed char> m_hasSki;
  std::vector<signed char> m_selfIssued;
  std::vector<std::shared_ptr<PathAuthorityKey>> m_authorityKeys;
  std::vector<std::shared_ptr<PathSubjectKey>> m_subjectKeys;
  std::vector<std::shared_ptr<PathExtensions>> m_extensions;
  std::vector<std::shared_ptr<PathSigned>> m_signed;
  BoundedList<BinStr, kMaxRoots> m_verifiedRoots;
  BoundedList<std::shared_ptr<EndEntity>, kMaxEndEntities> m_endEntities;
  BoundedList<VerifyKey, kMaxKeys> m_keys;
  BoundedList<std::pair<BinStr, std::shared_ptr<const std::vector<int>>>, kMaxKeys> m_candidates;
  BoundedList<std::pair<BinStr, BinStr>, kMaxNames> m_nameFindings;
};
