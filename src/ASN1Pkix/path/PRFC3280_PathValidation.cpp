// Path building, the trust-anchor check and the validation run.  The
// name-constraint methods live in PathNameConstraints.cpp.
//
// composeCertPath codes: 1 the bundle does not decode, 2 the end-entity
// certificate does not, 3 the examination budget (10 x bundle + 1) is spent
// (a loop of cross-certificates), 4 a bundle certificate does not decode,
// 5 the issuer test failed, 6 a self-issued certificate whose own signature
// cannot be checked and that names no other key (an unknown signature
// algorithm, no authorityKeyIdentifier or its own key's), 7 no self-signed
// root was reached, 8 no memory.
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/DateTime.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/ASN1Pkix/path/PathMemo.h"
#include "src/ASN1Pkix/path/PathTexts.h"

namespace {

const char* const kCls = "PRFC3280_PathValidation";
// Object identifiers are compared as text in this file, with the arcs separated by single spaces.
// The dotted form of the same identifier would match none of the tests.
const char* const kAnyPolicy = "2 5 29 32 0";

// A certificate's extensions, read once (null without memory).
std::shared_ptr<PathExtensions> readExtensions(RCertificate& cert) {
  // Null means only that memory ran out. Extensions that do not decode still give an object, and
  // the callers see that through its complete flag or through find() answering 2.
  return std::shared_ptr<PathExtensions>(new (std::nothrow) PathExtensions(cert));
}

// CompareByName, through the memo's findings: the verdict for two names
// depends on their bytes alone, so the names met again (an issuer against
// its CA's subject, a certificate's own two names) are read once per memo.
int compareNames(PathMemo* memo, const RRDNSequence& a, const RRDNSequence& b) {
  if (!memo) return UDNSettings::CompareByName(a, b);
  const BinStr key = PathMemo::namePairKey(a, b);
  if (const BinStr* found = memo->nameFinding(key)) {
    int rc = 0;
    // The verdict is kept as the raw bytes of an int, because the memo stores byte strings.
    // Reading it back by memcpy needs no alignment of the buffer, and the size must stay the one
    // written below.
    std::memcpy(&rc, found->data(), sizeof rc);
    return rc;
  }
  const int rc = UDNSettings::CompareByName(a, b);
  memo->keepNameFinding(key, BinStr(&rc, static_cast<int>(sizeof rc)));
  return rc;
}

// The parts kept in slot, made there when first asked for; spare when
// there is no memory to keep them.
PathSigned& keptParts(std::shared_ptr<PathSigned>& slot, PathSigned& spare) {
  // The returned reference may be to spare, so the caller's spare has to live as long as the parts
  // are used. What is read into spare is lost afterwards and simply read again next time.
  if (!slot) slot.reset(new (std::nothrow) PathSigned);
  return slot ? *slot : spare;
}

bool isSelfIssued(PathMemo* memo, RCertificate& cert) {
  // Self-issued is a statement about names only. Whether the certificate also signed itself is a
  // separate test, which composeCertPath makes before it calls a certificate a root.
  return compareNames(memo, cert.getTBSCertificate().getIssuer(), cert.getTBSCertificate().getSubject()) == 0;
}

BinStr nameText(const RRDNSequence& name) {
  BinStr t;
  UDNSettings::RDN2Str(name, t);
  return t;
}

BinStr localTimeText(time_t t) {
  DateTime dt;
  dt.setTime(t, true);
  return BinStr(dt.format("%Y-%m-%d %H:%M:%S"));
}

}  // namespace

// Forgets what a validation run learnt about the certificate and leaves m_bsCert, so the same path
// can be validated again. An extension absent from the certificate then reads as empty and not as
// a leftover of the earlier run.
void PathCertInfo::clearExtensions() {
  m_bsKeyUsage.clear();
  m_bsCertPolicies.clear();
  m_bsPolicyMappings.clear();
  m_bsSubjectAltName.clear();
  m_bsBasicConstraints.clear();
  m_bsNameConstraints.clear();
  m_bsPolicyConstraints.clear();
  m_bsExtKeyUsage.clear();
  m_bsCRLDPs.clear();
  m_bsOCSPURL.clear();
  // -1 stands for "no inhibitAnyPolicy extension". Zero cannot serve for that, since 0 is a real
  // value that forbids anyPolicy from the next certificate on.
  m_nSkipCerts = -1;
  m_tNotBefore = 0;
  m_tNotAfter = 0;
}

PRFC3280_PathValidation::PRFC3280_PathValidation() = default;
PRFC3280_PathValidation::~PRFC3280_PathValidation() = default;

// Records the reason meant for the caller, beside the step number that ZD_FAIL returns. verifyCert
// prefers m_nResultCode to its own step codes whenever it is not 0. A negative text changes the
// code alone and keeps a message set deeper down.
void PRFC3280_PathValidation::fail(int detailed, int text) {
  m_nResultCode = detailed;
  if (text >= 0) m_bsResultMessage = zd::path::text(static_cast<zd::path::Text>(text));
}

// The same for a message that has to be put together first, such as one naming dates.
void PRFC3280_PathValidation::failText(int detailed, const BinStr& text) {
  m_nResultCode = detailed;
  m_bsResultMessage = text;
}

// ---- set-up -------------------------------------------------------------

int PRFC3280_PathValidation::addUser_initial_policy(const char* oid, char separator) {
  // The tree is made by whichever comes first, this call or verifyCert, so policies can be added
  // before a path exists. Each call adds to the same tree.
  if (!m_pValid_policy_tree) {
    m_pValid_policy_tree.reset(new (std::nothrow) PValidPolicyTree);
    if (!m_pValid_policy_tree) {
      return ZD_FAIL(kCls, "addUser_initial_policy", "m_pValid_policy_tree", 1, "The memory allocation is failed.");
    }
  }
  BinStr text(oid ? oid : "");
  // The tree is given identifiers with spaces between the arcs, so another separator is replaced
  // first: "1.2.3" with '.' becomes "1 2 3". A null oid was turned into an empty text above.
  if (separator != ' ')
    for (int i = 0; i < text.getLength(); ++i)
      if (text.data()[i] == static_cast<unsigned char>(separator)) text.setAt(i, ' ');
  if (m_pValid_policy_tree->addPolicyToIPS(text.c_str()) != 0) {
    return ZD_FAIL(kCls, "addUser_initial_policy", "m_pValid_policy_tree", 2, m_pValid_policy_tree->getErrorMessage());
  }
  return 0;
}

// Anchors accumulate over calls. Because rootIsAnchor compares whole encodings, an anchor has to
// be the exact bytes of the root: another certificate for the same CA name and key does not match.
int PRFC3280_PathValidation::addTrustAnchor(const BinStr& certDer) {
  if (!m_pTrustAnchor) {
    m_pTrustAnchor.reset(new (std::nothrow) ASN1Set);
    if (!m_pTrustAnchor) {
      return ZD_FAIL(kCls, "addTrustAnchor", "m_pTrustAnchor", 1, "Momory allocation is failed.");
    }
  }
  if (m_pTrustAnchor->addComponent(certDer, -1) != 0) {
    return ZD_FAIL(kCls, "addTrustAnchor", "m_pTrustAnchor", 2, m_pTrustAnchor->getErrorMessage());
  }
  return 0;
}

// ---- path building ------------------------------------------------------

int PRFC3280_PathValidation::readAuthorityKey(const PathExtensions& exts, PathAuthorityKey& out) {
  // Copies out the parts of the authorityKeyIdentifier that are present and leaves the others
  // empty, which is how matchIssuer knows not to ask for them. find() answers 0 for found, 1 for
  // absent and 2 for unreadable. Absence is a failure here, unlike for the subjectKeyIdentifier.
  // Errors carry the name isIssuerCert, the test this belongs to.
  const PathExtensions::Entry* ext = nullptr;
  const int found = exts.find("2 5 29 35", ext);
  if (found == 2) {
    return ZD_FAIL(kCls, "isIssuerCert", "extension", 1, exts.failure);
  }
  if (found == 1) {
    return ZD_FAIL(kCls, "isIssuerCert", "authKeyID", 5, "The subject certificate does not have AKI extension field.");
  }
  RAuthorityKeyIdentifier aki;
  if (aki.fromASN1Object(ext->value) != 0) {
    return ZD_FAIL(kCls, "isIssuerCert", "authKeyId", 2, aki.getErrorMessage());
  }
  if (aki.getBitMask() & RAuthorityKeyIdentifier::kKeyIdentifier) out.keyId = aki.getKeyIdentifier();
  if (aki.getBitMask() & RAuthorityKeyIdentifier::kIssuer) {
    RGeneralNames& names = aki.getAuthorityCertIssuer();
    for (int i = 0; i < names.getCount(); ++i) {
      RGeneralName gn;
      if (gn.fromASN1Object(names.get(i)) != 0) {
        return ZD_FAIL(kCls, "isIssuerCert", "genName", 3, gn.getErrorMessage());
      }
      // Only a directoryName can be compared with a certificate's issuer field, so the other kinds
      // of general name are passed over. If there are several directory names, the last one read
      // is kept.
      if (gn.getBitMask() != RGeneralName::kDirectoryName) continue;
      RRDNSequence n;
      if (n.fromASN1Object(gn.getRawValue()) != 0) {
        return ZD_FAIL(kCls, "isIssuerCert", "aki_IssuerName", 4, n.getErrorMessage());
      }
      out.issuer = n;
      out.haveIssuer = true;
    }
  }
  if (aki.getBitMask() & RAuthorityKeyIdentifier::kSerial) out.serial = aki.getAuthorityCertSerialNumberByteString();
  return 0;
}

int PRFC3280_PathValidation::readSubjectKey(const PathExtensions& exts, PathSubjectKey& out) {
  // A certificate without a subjectKeyIdentifier is no error: the result is 0 with present left
  // false, and matchIssuer falls back on the names. Only an extension that cannot be read fails.
  const PathExtensions::Entry* skiExt = nullptr;
  const int skiFound = exts.find("2 5 29 14", skiExt);
  if (skiFound == 2) {
    return ZD_FAIL(kCls, "isIssuerCert", "extension", 6, exts.failure);
  }
  if (skiFound == 0) {
    ASN1OctetString ski;
    if (ski.fromASN1Object(skiExt->value) != 0) {
      return ZD_FAIL(kCls, "isIssuerCert", "extension", 7, ski.getErrorMessage());
    }
    out.value = ski.getValue();
    out.present = true;
  }
  return 0;
}

int PRFC3280_PathValidation::matchIssuer(const PathAuthorityKey& aki, RCertificate& subject, RCertificate& candidate,
                                         std::shared_ptr<PathExtensions>& candidateExts,
                                         std::shared_ptr<PathSubjectKey>& ski, bool& isIssuer) {
  // Two answers come back: the return code says whether the question could be decided, isIssuer
  // what the answer is. A mismatch is therefore 0 with isIssuer false. Issuer and serial are tried
  // first, then the key identifier, then the names, and any mismatch on the way rules the
  // candidate out.
  isIssuer = false;
  RTBSCertificate& ctbs = candidate.getTBSCertificate();
  // The issuer and serial of an authorityKeyIdentifier describe the issuing certificate itself, so
  // they are held against the candidate's own issuer and serial number, not against its subject.
  // They identify a certificate only as a pair, and one without the other is ignored.
  if (aki.haveIssuer && !aki.issuer.isEmpty() && !aki.serial.isEmpty()) {
    if (compareNames(m_pMemo, ctbs.getIssuer(), aki.issuer) != 0) return 0;
    if (ctbs.getSerialNumber(false) != aki.serial) return 0;
  }
  bool keyMatched = false;
  if (!aki.keyId.isEmpty()) {
    // The candidate's key identifier is read when first asked for.
    if (!ski) {
      // The identifier is read into a local object and put in the slot only on success. A failed
      // read thus leaves the slot null, and a later question reads again instead of trusting half
      // a result.
      std::shared_ptr<PathSubjectKey> read(new (std::nothrow) PathSubjectKey);
      if (read && !candidateExts) candidateExts = readExtensions(candidate);
      if (!read || !candidateExts) {
        return ZD_FAIL(kCls, "isIssuerCert", "extension", 6, "The memory allocation is failed.");
      }
      if (const int rc = readSubjectKey(*candidateExts, *read)) return rc;
      ski = read;
    }
    // A candidate without a subjectKeyIdentifier is not ruled out here, it only fails to set
    // keyMatched and has to pass the name test below. With a match the names are not compared at
    // this stage; basicCertProcess compares them during validation.
    if (ski->present) {
      if (ski->value != aki.keyId) return 0;
      keyMatched = true;
    }
  }
  // Without a key identifier to match, a candidate is the issuer only when
  // its subject is the name the subject was issued by: otherwise the first
  // CA of the bundle without a subjectKeyIdentifier would be taken for the
  // issuer of everything, and a valid path behind it never found.
  if (!keyMatched && compareNames(m_pMemo, ctbs.getSubject(), subject.getTBSCertificate().getIssuer()) != 0) return 0;
  isIssuer = true;
  return 0;
}

// The issuer test for two single certificates. It reads both sides afresh and keeps nothing,
// whereas composeCertPath calls matchIssuer directly with slots that last over many candidates.
int PRFC3280_PathValidation::isIssuerCert(RCertificate& subject, RCertificate& candidate, bool& isIssuer) {
  isIssuer = false;
  PathAuthorityKey aki;
  if (const int rc = readAuthorityKey(PathExtensions(subject), aki)) return rc;
  std::shared_ptr<PathExtensions> candidateExts;
  std::shared_ptr<PathSubjectKey> ski;
  return matchIssuer(aki, subject, candidate, candidateExts, ski, isIssuer);
}

namespace {

// Whether the candidate may carry keyId as its subjectKeyIdentifier, judged
// on its bytes: a certificate that holds a subjectKeyIdentifier extension
// but nowhere the key identifier's octets cannot be the issuer, and is
// passed over without being decoded.  Bundles hold a hundred CAs and more.
bool mayHoldKeyId(const zd::ByteReader& candidateDer, const BinStr& keyId, signed char& hasSki) {
  static const unsigned char kSkiOid[] = {0x06, 0x03, 0x55, 0x1D, 0x0E};
  // With no key identifier to look for nothing can be ruled out. A chance hit of the octets
  // elsewhere in the certificate does no harm, as it only leads to a decode and matchIssuer still
  // decides.
  if (keyId.isEmpty() || candidateDer.contains(keyId.data(), static_cast<size_t>(keyId.getLength()))) return true;
  // hasSki is -1 until the bytes have been searched. It belongs to the bundle position and not to
  // keyId, so the answer serves every later subject too.
  if (hasSki < 0) hasSki = candidateDer.contains(kSkiOid, sizeof kSkiOid);
  // A candidate without the extension may still be the issuer by name, so it must be decoded and
  // examined.
  return !hasSki;
}

}  // namespace

// Climbs from the end-entity certificate to a root. For each subject the bundle is searched from
// position 0, the first issuer found joins the path and becomes the next subject, and the climb
// ends at a self-issued certificate whose own signature verifies. The path is then stored in
// reverse, root first. Until a root is found the object's earlier path stays untouched, so most
// failures leave it usable. Trust in the root is not judged here but by trustRootCert and
// verifyCert.
int PRFC3280_PathValidation::composeCertPath(const BinStr& endEntityDer, const BinStr& caPubsDer) {
  // Takes the place of the owner's memo when there is none, so the search below is written once.
  // It ends with this call, and what validation needs later is therefore held through shared
  // pointers in the members.
  PathMemo unkept(false);
  PathMemo& memo = m_pMemo ? *m_pMemo : unkept;
  RPCaPubs* bundle = nullptr;
  if (memo.bundle(caPubsDer, bundle) != 0) {
    return ZD_FAIL(kCls, "composeCertPath", "caPubs", 1, memo.bundleError());
  }
  RPCaPubs& caPubs = *bundle;
  // Decoded once (kept in the memo by its bytes) with its extensions:
  // validation takes them over with the path.
  std::shared_ptr<PathMemo::EndEntity> ee = memo.endEntity(endEntityDer);
  if (!ee) {
    ee.reset(new (std::nothrow) PathMemo::EndEntity);
    if (ee) ee->cert.reset(new (std::nothrow) RCertificate);
    if (!ee || !ee->cert) {
      return ZD_FAIL(kCls, "composeCertPath", "m_pCertInfo", 8, "The memory allocation is failed.");
    }
    if (ee->cert->fromASN1Object(endEntityDer) != 0) {
      return ZD_FAIL(kCls, "composeCertPath", "subject", 2, ee->cert->getErrorMessage());
    }
    ee->extensions = readExtensions(*ee->cert);
    if (!ee->extensions) {
      return ZD_FAIL(kCls, "composeCertPath", "m_pCertInfo", 8, "The memory allocation is failed.");
    }
    // The entry goes into the memo only after the certificate has decoded and its extension object
    // exists, so a hit never has to be checked for missing parts.
    ee->der = endEntityDer;
    memo.keepEndEntity(ee);
  }
  const std::shared_ptr<RCertificate> endEntity = ee->cert;
  // The path grows from the end-entity certificate upwards. pathIndex runs parallel to it, and
  // both must be extended together, because the final loop reads the two at the same index. -1
  // marks the certificate that is not from the bundle.
  std::vector<BinStr> path{endEntityDer};
  std::vector<int> pathIndex{-1};  // bundle position of each path entry
  const int count = caPubs.getCount();
  // Each bundle certificate is decoded once, when first examined (and kept
  // in the owner's memo for the same bundle bytes).
  std::vector<std::shared_ptr<RCertificate>>& decoded = memo.decoded();
  std::vector<signed char>& hasSki = memo.hasSki();
  std::vector<signed char>& selfIssued = memo.selfIssued();
  // The current subject: the end-entity certificate, then each certificate
  // taken, which is already decoded.
  RCertificate* subject = endEntity.get();
  // What the subject's authorityKeyIdentifier asks (kept per bundle
  // position once read); a subject whose identifier does not read fails at
  // the first candidate examined, as the issuer test.
  std::vector<std::shared_ptr<PathAuthorityKey>>& authorityKeys = memo.authorityKeys();
  std::vector<std::shared_ptr<PathSubjectKey>>& subjectKeys = memo.subjectKeys();
  std::vector<std::shared_ptr<PathExtensions>>& extensions = memo.extensions();
  std::shared_ptr<PathExtensions>& endEntityExts = ee->extensions;
  // Null while the current subject's identifier could not be read, with the reason in akiWhy. The
  // failure is held back until a candidate is examined, so an empty bundle ends with code 7 and
  // not 5.
  std::shared_ptr<PathAuthorityKey> aki;
  BinStr akiWhy;
  // Loads aki for the subject at bundle position k, or for the end-entity certificate with -1. It
  // reads through the subject variable, which must already point at that certificate. Only a
  // successful read is kept for reuse.
  auto readSubjectAki = [&](int k) {
    aki = k >= 0 ? authorityKeys[k] : ee->authorityKey;
    if (aki) return;
    std::shared_ptr<PathExtensions>& exts = k >= 0 ? extensions[k] : endEntityExts;
    if (!exts) exts = readExtensions(*subject);
    aki.reset(new (std::nothrow) PathAuthorityKey);
    if (!aki || !exts) {
      akiWhy = "The memory allocation is failed.";
      aki.reset();
    } else if (readAuthorityKey(*exts, *aki) != 0) {
      // The text is copied at once, because the next failure reported on this object replaces
      // m_bsErrorText.
      akiWhy = m_bsErrorText;
      aki.reset();
    } else {
      (k >= 0 ? authorityKeys[k] : ee->authorityKey) = aki;
    }
  };
  readSubjectAki(-1);
  // Without a readable identifier keyId is empty and passes every candidate, so the first one
  // examined reports why the identifier is missing.
  BinStr keyId = aki ? aki->keyId : BinStr();
  // With a memo, the positions that may hold the issuer of a key identifier
  // are found once per bundle, not by scanning the bundle for each subject.
  std::shared_ptr<const std::vector<int>> candidates;
  // Has to run again whenever keyId changes, since the list answers for one key identifier only.
  // Without a keyed memo candidates stays null and the loop below filters position by position
  // instead.
  auto findCandidates = [&] {
    candidates.reset();
    if (!memo.keyed()) return;
    candidates = memo.issuerCandidates(keyId);
    if (candidates) return;
    std::vector<int> positions;
    // Positions are collected in ascending order. The binary search in the main loop relies on
    // that, and the choice stays the same as in a plain scan: the lowest matching position wins.
    for (int k = 0; k < count; ++k) {
      if (mayHoldKeyId(caPubs.view(k), keyId, hasSki[k])) positions.push_back(k);
    }
    candidates = memo.keepIssuerCandidates(keyId, std::move(positions));
  };
  findCandidates();
  // A self-issued candidate's own signature, what it reads kept for its
  // bundle position.
  auto verifyOwnSignature = [&](int k, RCertificate& candidate, const BinStr& der, BinStr& why) {
    PathSigned spare;
    PathSigned& parts = keptParts(memo.signedParts()[k], spare);
    // workingKey must come first, as it fills parts.spki, the key the signature is then checked
    // with. Using the certificate's own key is what makes this a test of self-signature.
    workingKey(candidate, parts);
    return verifySignedBy(&memo, parts.spki, candidate, der, parts, why);
  };
  bool root = false;
  // Nothing remembers which candidates were taken: a loop among the bundle's
  // certificates ends through the examination budget.
  for (int k = 0, e = 0; count > 0 && k < count;) {
    // With a bundle of 3 the search may go on while e is at most 30, and the test at 31 ends it.
    if (e > 10 * count) {
      return ZD_FAIL(kCls, "composeCertPath", "this", 3, "The compose path is failed.");
    }
    if (candidates) {
      // Straight to the next candidate, each position passed over spending
      // the budget as an examination would.
      const auto next = std::lower_bound(candidates->begin(), candidates->end(), k);
      const int to = next == candidates->end() ? count : *next;
      // The test adds only the steps up to the last position a plain scan would have looked at.
      // Example: 5 certificates, k = 1 and no candidate left. A scan would last test the budget at
      // position 4, three steps on, so 3 is added here, while e itself then grows by 4.
      if (e + ((to < count ? to : count - 1) - k) > 10 * count) {
        return ZD_FAIL(kCls, "composeCertPath", "this", 3, "The compose path is failed.");
      }
      e += to - k;
      k = to;
      // The list is exhausted for this subject: no issuer is in the bundle, and the search ends
      // with code 7.
      if (k >= count) break;
    } else if (!mayHoldKeyId(caPubs.view(k), keyId, hasSki[k])) {
      ++k;
      ++e;
      continue;
    }
    const zd::ByteReader candDer = caPubs.view(k);
    if (!decoded[k]) {
      decoded[k].reset(new (std::nothrow) RCertificate);
      if (!decoded[k] || decoded[k]->fromASN1Object(candDer.copy()) != 0) {
        ZD_REPORT(kCls, "composeCertPath", "issuer", 4, decoded[k] ? decoded[k]->getErrorMessage().c_str() : "");
        // The slot is emptied so that a later call with the same memo does not take a half-decoded
        // certificate for a good one. No memory and a failed decode share code 4.
        decoded[k].reset();
        return 4;
      }
    }
    RCertificate& candidate = *decoded[k];
    bool issued = false;
    // The test of aki comes first because matchIssuer is given what it points to. One unreadable
    // candidate ends the whole search with 5; it is not skipped in favour of a later one.
    if (!aki || matchIssuer(*aki, *subject, candidate, extensions[k], subjectKeys[k], issued) != 0) {
      BinStr inner(aki ? m_bsErrorText : akiWhy);
      return ZD_FAIL(kCls, "composeCertPath", "this", 5, inner);
    }
    if (issued) {
      // Candidates are chosen the same way every time, so a subject met twice
      // starts a loop that never reaches a root: a path longer than the
      // bundle has certificates is one, and ends here rather than growing
      // until the examination budget is spent.
      if (static_cast<int>(path.size()) > count) {
        return ZD_FAIL(kCls, "composeCertPath", "this", 3, "The compose path is failed.");
      }
      path.push_back(candDer.copy());
      pathIndex.push_back(k);
      // -1 means not yet compared. The answer stays with the bundle position and is handed to
      // validation below.
      if (selfIssued[k] < 0) selfIssued[k] = isSelfIssued(&memo, candidate) ? 1 : 0;
      // A root's self-signature depends on its bytes alone: checked once
      // per root the memo has seen.
      int selfRc = 0;
      BinStr selfWhy;
      // Equal names alone do not make a root, since a CA that changes its key also issues
      // certificates to itself. Only a signature that verifies with the certificate's own key ends
      // the climb.
      if (selfIssued[k] == 1) {
        const BinStr& rootDer = path.back();
        // A root known to the memo skips the signature check, because the right-hand side is then
        // not evaluated and selfRc stays 0.
        if (memo.rootVerified(rootDer) || (selfRc = verifyOwnSignature(k, candidate, rootDer, selfWhy)) == 0) {
          memo.keepVerifiedRoot(rootDer);
          root = true;
          break;
        }
      }
      // The subject has to be switched before readSubjectAki runs, which reads the extensions of
      // whatever subject points to.
      subject = &candidate;
      readSubjectAki(k);
      // A self-issued certificate whose own signature cannot be checked ends
      // the search when nothing else could sign it: with a signature
      // algorithm the library does not know no issuer could verify it
      // either, and one that names no other key than its own (no
      // authorityKeyIdentifier, or its own subjectKeyIdentifier) is a root.
      // Its signature's failure is the reason to give, not the identifier it
      // lacks or a loop through itself.  A self-issued CA naming another key
      // (a key rollover) goes on to its issuer.
      if (selfRc != 0) {
        // A selfRc of 4 is the unknown signature algorithm. An identifier that is missing,
        // unreadable or without a key identifier names no other key either.
        bool namesItself = selfRc == 4 || !aki || aki->keyId.isEmpty();
        if (!namesItself) {
          std::shared_ptr<PathSubjectKey>& own = subjectKeys[k];
          if (!own) {
            // Trouble reading the certificate's own key identifier is not reported here. own then
            // stays null, namesItself becomes false and the search simply goes on to look for an
            // issuer.
            std::shared_ptr<PathSubjectKey> read(new (std::nothrow) PathSubjectKey);
            if (read && !extensions[k]) extensions[k] = readExtensions(candidate);
            if (read && extensions[k] && readSubjectKey(*extensions[k], *read) == 0) own = read;
          }
          namesItself = own && own->present && own->value == aki->keyId;
        }
        if (namesItself) {
          return ZD_FAIL(kCls, "composeCertPath", "root", 6, selfWhy);
        }
      }
      keyId = aki ? aki->keyId : BinStr();
      findCandidates();
      // The search begins again at 0 because a bundle has no required order: the issuer may stand
      // before the certificate it issued. Taking a certificate costs one step of the budget too.
      k = 0;
      ++e;
      continue;
    }
    ++k;
    ++e;
  }
  if (!root) {
    return ZD_FAIL(kCls, "composeCertPath", "bFindRoot", 7, "The Building path is failed.");
  }
  const int n = static_cast<int>(path.size());
  // From here on the old path is gone. The count is set to 0 before the allocation, so running out
  // of memory leaves an object without a path and not a count that points at nothing.
  m_pCertInfo.reset();
  m_nCertCount = 0;
  m_pCertInfo.reset(new (std::nothrow) PathCertInfo[n]);
  if (!m_pCertInfo) {
    return ZD_FAIL(kCls, "composeCertPath", "m_pCertInfo", 8, "The memory allocation is failed.");
  }
  // These four vectors run parallel to m_pCertInfo and are indexed by path position without a
  // range check, so each must have exactly n entries.
  m_decoded.clear();
  m_decoded.resize(n);
  m_selfIssued.assign(static_cast<size_t>(n), -1);
  m_extensions.clear();
  m_extensions.resize(n);
  m_signed.clear();
  m_signed.resize(n);
  for (int j = 0; j < n; ++j) {
    // The order is turned round so that validation can walk from the root downwards. With
    // end-entity, CA and root collected, n is 3: position 0 takes path[2], the root, and position
    // 2 takes path[0].
    m_pCertInfo[j].m_bsCert = path[n - 1 - j];
    const int k = pathIndex[n - 1 - j];
    m_decoded[j] = k < 0 ? endEntity : decoded[k];
    m_extensions[j] = k < 0 ? endEntityExts : extensions[k];
    // What validation reads for its signature checks is kept with the
    // certificate in the memo, for the next path through it.
    std::shared_ptr<PathSigned>& parts = k < 0 ? ee->signedParts : memo.signedParts()[k];
    // Without memory the pointer stays null, which is no failure: signedAt then tries again or
    // works in the caller's spare.
    if (!parts) parts.reset(new (std::nothrow) PathSigned);
    m_signed[j] = parts;
    // The end-entity certificate keeps -1 here, and selfIssuedAt compares its names when
    // validation asks.
    if (k >= 0) m_selfIssued[j] = selfIssued[k];
  }
  m_nCertCount = n;
  return 0;
}

// ---- trust anchors ------------------------------------------------------

// An anchor is the root when their bytes are equal: what a digest of each
// would decide, but without a digest that two different certificates could
// share.
int PRFC3280_PathValidation::rootIsAnchor(bool& trusted, const char*) {
  // Both the anchor set and a composed path must exist, which the callers check first. The return
  // value is 0 in every case, and the answer is in trusted. The loop ends at the first equal
  // anchor.
  trusted = false;
  const zd::ByteReader root(m_pCertInfo[0].m_bsCert);
  for (int i = 0; i < m_pTrustAnchor->getComponentCount() && !trusted; ++i) {
    trusted = m_pTrustAnchor->viewComponent(i).sameBytes(root);
  }
  return 0;
}

int PRFC3280_PathValidation::trustRootCert(bool& trusted) {
  // Lets the caller ask about the root without a full validation. A root that is not an anchor
  // gives 0 with trusted false; non-zero means the anchors or the path were missing. verifyCert
  // treats the same root as a failure.
  trusted = false;
  if (!m_pTrustAnchor) {
    return ZD_FAIL(kCls, "trustRootCert", "m_pTrustAnchor", 1, "First, Set Trust anchor.");
  }
  if (!m_pCertInfo) {
    return ZD_FAIL(kCls, "trustRootCert", "m_pCertInfo", 2, "First, Compose Cert Path.");
  }
  return rootIsAnchor(trusted, "trustRootCert");
}

// ---- getters ------------------------------------------------------------

const PathCertInfo& PRFC3280_PathValidation::getCert(int i) {
  // Success is told through m_nStatus, as the return value is a reference in either case: 0 for a
  // valid entry, 1 without a path, 2 for an index out of range. A valid reference points into the
  // path and lasts only until the path is replaced.
  m_nStatus = 0;
  // The empty entry is renewed on each call, so a caller that failed before cannot find anything
  // in it that was left by others.
  m_emptyInfo = PathCertInfo();
  if (!m_pCertInfo) {
    ZD_REPORT(kCls, "getCert", "m_pCertInfo", 1, "First, Compose Cert path");
    m_nStatus = 1;
    return m_emptyInfo;
  }
  if (i < 0 || i >= m_nCertCount) {
    ZD_REPORT(kCls, "getCert", "nIndex", 2,
              zd::format("The index(%d) exceed the certCount(%d).", i, m_nCertCount));
    m_nStatus = 2;
    return m_emptyInfo;
  }
  return m_pCertInfo[i];
}

RCertificate* PRFC3280_PathValidation::getDecodedCert(int i) {
  // Unlike getCert this reports nothing and leaves m_nStatus alone; null covers a bad index, a
  // missing path and a certificate that does not decode. The path keeps ownership of the
  // certificate returned.
  if (!m_pCertInfo || i < 0 || i >= m_nCertCount) return nullptr;
  BinStr why;
  return certAt(i, why);
}

BinStr& PRFC3280_PathValidation::getCRLDPs(int i) {
  // getCert must run first, since it sets the m_nStatus tested below. On failure the caller gets
  // m_bsResult, which the next getter overwrites. The value is filled in by verifyCert and is
  // empty before a run.
  const PathCertInfo& info = getCert(i);
  m_bsResult = info.m_bsCRLDPs;
  return m_nStatus == 0 ? m_pCertInfo[i].m_bsCRLDPs : m_bsResult;
}

BinStr& PRFC3280_PathValidation::getOCSPURL(int i) {
  // Works as getCRLDPs does and shares m_bsResult with it. The address comes from the authority
  // information access extension, which is read for every certificate below the root.
  const PathCertInfo& info = getCert(i);
  m_bsResult = info.m_bsOCSPURL;
  return m_nStatus == 0 ? m_pCertInfo[i].m_bsOCSPURL : m_bsResult;
}

// ---- the validation run -------------------------------------------------

// The certificate at position i, decoded once per path (path building hands
// over what it decoded); null with the record's text when it does not
// decode.
RCertificate* PRFC3280_PathValidation::certAt(int i, BinStr& why) {
  // The index is not checked here. getDecodedCert tests it, and the validation steps pass
  // m_nIndex, which verifyCert keeps within the path.
  std::shared_ptr<RCertificate>& slot = m_decoded[i];
  if (!slot) {
    slot.reset(new (std::nothrow) RCertificate);
    if (!slot) {
      why = "The memory allocation is failed.";
      return nullptr;
    }
    if (slot->fromASN1Object(m_pCertInfo[i].m_bsCert) != 0) {
      why = slot->getErrorMessage();
      slot.reset();
      return nullptr;
    }
  }
  return slot.get();
}

const PathExtensions* PRFC3280_PathValidation::extensionsAt(int i, RCertificate& cert) {
  // Null means no memory. Extensions that were only partly readable give an object whose complete
  // flag is false, and each user of this method has to look at that flag.
  std::shared_ptr<PathExtensions>& slot = m_extensions[i];
  if (!slot) slot = readExtensions(cert);
  return slot.get();
}

PathSigned& PRFC3280_PathValidation::signedAt(int i, PathSigned& spare) {
  return keptParts(m_signed[i], spare);
}

bool PRFC3280_PathValidation::selfIssuedAt(int i, RCertificate& cert) {
  signed char& known = m_selfIssued[i];
  // Computed at most once per position, and not at all where path building already compared the
  // names.
  if (known < 0) known = isSelfIssued(m_pMemo, cert) ? 1 : 0;
  return known == 1;
}

// Validates the composed path from the root down and returns 0 when it holds. Position 0 goes
// through initialization, each later one through basicCertProcess and then prepareForTheNextCert,
// or wrapUp for the last. The steps share the working key, the working name, the policy tree and
// the counters. A failure returns m_nResultCode if a check set it, otherwise the step: 3 for the
// root, 4 or 5 for an intermediate, 6 or 7 for the last certificate.
int PRFC3280_PathValidation::verifyCert(int mode) {
  if (!m_pCertInfo) {
    return ZD_FAIL(kCls, "verifyCert", "m_pCertInfo", 1, "First, Compose Cert path");
  }
  // Mode 2 leaves out signature, validity and name checks for the intermediates, and the policy
  // and name-constraint work for all, but checks signature, validity and issuer name of the last
  // certificate. Mode 1 differs from the others in skipping the strict profile in wrapUp.
  m_nMode = mode;
  if (!m_pValid_policy_tree) {
    m_pValid_policy_tree.reset(new (std::nothrow) PValidPolicyTree);
    if (!m_pValid_policy_tree) {
      return ZD_FAIL(kCls, "verifyCert", "m_pValid_policy_tree", 2, "The memory allocation is failed.");
    }
  }
  // Every run starts from nothing learnt, so a second run answers as the
  // first did.
  m_pValid_policy_tree->reset();
  for (auto& s : m_Permitted) s = NameSet();
  for (auto& s : m_Excluded) s = NameSet();
  m_nResultCode = 0;
  m_bsResultMessage.clear();
  m_pWorking_issuer_name.reset();
  m_bsWorkingPublicKey.clear();
  for (int i = 0; i < m_nCertCount; ++i) m_pCertInfo[i].clearExtensions();

  // A root that is not one of the caller's anchors proves nothing.
  bool trusted = false;
  if (m_pTrustAnchor) {
    const int rc = rootIsAnchor(trusted, "verifyCert");
    if (rc != 0) return 8;
  }
  // A caller who never added an anchor ends here as well, because trusted then keeps its initial
  // false.
  if (!trusted) {
    return ZD_FAIL(kCls, "verifyCert", "m_pTrustAnchor", 8, "The root certificate is not a trust anchor.");
  }

  // current() and the position tests work from m_nIndex, so it must be set before each step is
  // called.
  m_nIndex = 0;
  if (initialization() != 0) {
    // The inner text is copied before ZD_FAIL records the outer one that contains it.
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "verifyCert", "Root Certificate", m_nResultCode ? m_nResultCode : 3, inner);
  }
  // A composed path has at least two entries, the root and the end-entity certificate, so the loop
  // runs at least once. The order of the two calls matters: the certificate is checked against its
  // issuer's key, name and limits before its own replace or tighten them.
  for (int i = 1; i < m_nCertCount; ++i) {
    m_nIndex = i;
    const bool last = i == m_nCertCount - 1;
    int code = 0;
    if (basicCertProcess() != 0)
      code = last ? 6 : 4;
    else if ((last ? wrapUp() : prepareForTheNextCert()) != 0)
      code = last ? 7 : 5;
    if (code != 0) {
      // A reason set by one of the checks, such as an expired certificate or a key usage, says
      // more to the caller than the number of the step and takes its place.
      if (m_nResultCode) code = m_nResultCode;
      BinStr var;
      if (last)
        var = "userCertificate";
      else
        var.format("%dth CA Certificate", i);
      BinStr inner(m_bsErrorText);
      return ZD_FAIL(kCls, "verifyCert", var.c_str(), code, inner);
    }
  }
  return 0;
}

// Sets the state that the loop in verifyCert carries down the path, from the root certificate at
// position 0. The root's own signature is not checked here: composeCertPath took it as root only
// after it verified.
int PRFC3280_PathValidation::initialization() {
  const int n = m_nCertCount;
  // n + 1 is out of reach of the counting alone. With n = 3 the counter starts at 4 and is lowered
  // at most twice, by the intermediate and the last certificate, so it gets to 0 only through a
  // policyConstraints extension or through the option that starts it there.
  explicit_policy = (m_ucOption & kInitialExplicitPolicy) ? 0 : n + 1;
  policy_mapping = n + 1;
  inhibit_anyPolicy = n + 1;
  BinStr why;
  RCertificate* decoded = certAt(m_nIndex, why);
  if (!decoded) {
    return ZD_FAIL(kCls, "initialization", "cert", 1, why);
  }
  RCertificate& cert = *decoded;
  RTBSCertificate& tbs = cert.getTBSCertificate();
  PathSigned spare;
  PathSigned& parts = signedAt(m_nIndex, spare);
  if (!workingKey(cert, parts)) {
    return ZD_FAIL(kCls, "initialization", "pPubKeyInfo", 2, tbs.getSubjectPublicKeyInfo().getErrorMessage());
  }
  m_bsWorkingPublicKey = parts.spki;
  m_pWorking_issuer_name.reset(new (std::nothrow) RRDNSequence);
  if (!m_pWorking_issuer_name) {
    return ZD_FAIL(kCls, "initialization", "m_pWorking_issuer_name", 3, "The memory allocation is failed.");
  }
  *m_pWorking_issuer_name = tbs.getSubject();
  // A path of n certificates has n - 2 intermediates to count, so this limit cannot run out until
  // some pathLenConstraint lowers it.
  max_path_length = n;
  // Zero asks for the present time. The moment is stored in the member, so all certificates of the
  // run are judged by one and the same time.
  if (m_tValidationTime == 0) m_tValidationTime = time(nullptr);
  // The times must be stored before validateValidity, which reads them from current(). The check
  // on the first intermediate also needs the root's notAfter.
  current().m_tNotBefore = tbs.getValidity().getNotBefore();
  current().m_tNotAfter = tbs.getValidity().getNotAfter();
  if (validateValidity() != 0) {
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "initialization", "this", 5, inner);
  }
  if (!(tbs.getBitMask() & RTBSCertificate::kExtensions)) return 0;
  const PathExtensions* exts = extensionsAt(m_nIndex, cert);
  if (!exts) {
    return ZD_FAIL(kCls, "initialization", "ext", 6, "The memory allocation is failed.");
  }
  for (const PathExtensions::Entry& ext : exts->entries) {
    const BinStr& id = ext.id;
    if (id == "2 5 29 32") {
      RCertificatePolicies policies;
      if (policies.fromASN1Object(ext.value) != 0) {
        return ZD_FAIL(kCls, "initialization", "certPolicies", 7, policies.getErrorMessage());
      }
      RPolicyInformation info;
      // Only the first policy of the root is looked at, and an extension that lists none is
      // refused.
      if (policies.getCount() == 0 || info.fromASN1Object(policies.getPolicyInformation(0)) != 0) {
        return ZD_FAIL(kCls, "initialization", "certPolicies", 8, info.getErrorMessage());
      }
      BinStr first(info.getPolicyIdentifier());
      // A specific policy becomes the root policy of the tree. For anyPolicy the tree is left as
      // reset() set it up.
      if (first != kAnyPolicy) m_pValid_policy_tree->setRootPolicy(first.c_str());
    } else if (id == "2 5 29 31") {
      current().m_bsCRLDPs = ext.value;
    }
  }
  // Tested after the loop, so a fault in an extension that could be read is reported ahead of the
  // fact that a later one could not.
  if (!exts->complete) {
    return ZD_FAIL(kCls, "initialization", "ext", 6, exts->failure);
  }
  return 0;
}

// Checks the current certificate against what its issuers left behind: working key, working name,
// policy tree and permitted and excluded names. On the way it files the raw extension values in
// current(), and prepareForTheNextCert or wrapUp evaluates them afterwards, since their meaning
// depends on whether the certificate acts as a CA or is the last one.
int PRFC3280_PathValidation::basicCertProcess() {
  const int n = m_nCertCount;
  const bool reduced = m_nMode == 2 && m_nIndex < n - 1;
  PathCertInfo& info = current();
  BinStr why;
  RCertificate* decoded = certAt(m_nIndex, why);
  if (!decoded) {
    return ZD_FAIL(kCls, "basicCertProcess", "cert", 1, why);
  }
  RCertificate& cert = *decoded;
  RTBSCertificate& tbs = cert.getTBSCertificate();
  if (!reduced) {
    BinStr why;
    PathSigned spare;
    // The signature is checked with the issuer's key, still in m_bsWorkingPublicKey at this point.
    // The third value is the certificate as it was received, not encoded again.
    if (verifySignedBy(m_pMemo, m_bsWorkingPublicKey, cert, info.m_bsCert, signedAt(m_nIndex, spare), why) != 0) {
      return ZD_FAIL(kCls, "basicCertProcess", "pubKey", 2, why);
    }
  }
  // Stored in reduced mode too, although the intermediate's validity is not judged then. The last
  // certificate's notAfter is compared with that of its issuer, and a 0 left there would make each
  // one seem to outlive it.
  info.m_tNotBefore = tbs.getValidity().getNotBefore();
  info.m_tNotAfter = tbs.getValidity().getNotAfter();
  if (!reduced) {
    if (validateValidity() != 0) {
      BinStr inner(m_bsErrorText);
      return ZD_FAIL(kCls, "basicCertProcess", "this", 3, inner);
    }
    // Needed even though the path was built from these certificates, because matchIssuer accepts a
    // candidate on its key identifier without comparing the names.
    if (compareNames(m_pMemo, tbs.getIssuer(), *m_pWorking_issuer_name) != 0) {
      return ZD_FAIL(kCls, "basicCertProcess", "UDNSettings::CompareByName()", 4,
                     zd::format("The Issuer's subject Name(%s) and The Issuer Name(%s) is different.",
                                nameText(*m_pWorking_issuer_name).c_str(), nameText(tbs.getIssuer()).c_str()));
    }
  }
  const bool selfIssued = selfIssuedAt(m_nIndex, cert);
  // anyPolicy in this certificate counts while inhibit_anyPolicy allows it,
  // and always in a self-issued intermediate.
  m_pValid_policy_tree->setAnyPolicyInhibited(!(inhibit_anyPolicy > 0 || (m_nIndex < n - 1 && selfIssued)));
  RRDNSequence& subject = tbs.getSubject();
  bool sawPolicies = false;
  if (tbs.getBitMask() & RTBSCertificate::kExtensions) {
    const PathExtensions* exts = extensionsAt(m_nIndex, cert);
    if (!exts) {
      return ZD_FAIL(kCls, "basicCertProcess", "extension", 5, "The memory allocation is failed.");
    }
    // The loop takes one step beyond the last entry. There it finds out whether the reading had
    // stopped early, so the extensions read before the break are judged first and their faults are
    // the ones reported.
    for (size_t i = 0; i <= exts->entries.size(); ++i) {
      if (i == exts->entries.size()) {
        if (exts->complete) break;
        return ZD_FAIL(kCls, "basicCertProcess", "extension", 5, exts->failure);
      }
      const PathExtensions::Entry& ext = exts->entries[i];
      const BinStr& id = ext.id;
      // An extension whose identifier is unreadable cannot be recognised, nor can it be told
      // whether it may be ignored, so it fails the certificate.
      if (!ext.idRead) {
        return ZD_FAIL(kCls, "basicCertProcess", "extension", 6, ext.idFailure);
      }
      const BinStr& value = ext.value;
      if (id == "2 5 29 17") {
        info.m_bsSubjectAltName = value;
        // With an empty subject the alternative name is the only identity the certificate has, so
        // software that does not understand the extension must not be allowed to skip it.
        if (subject.isEmpty() && !ext.critical) {
          return ZD_FAIL(kCls, "basicCertProcess", "generalNames", 7,
                         "If the subject field contains an empty sequence, the subjectAltName extension MUST be marked "
                         "critical.");
        }
      } else if (id == "2 5 29 32") {
        info.m_bsCertPolicies = value;
        sawPolicies = true;
        // Policies are worked into the tree at once, unlike most extensions, which are only filed
        // here. fail() gets -1 so that the code is set and the message left alone.
        if (m_nMode != 2 && processCertPolicies() != 0) {
          fail(kPolicy, -1);
          BinStr inner(m_bsErrorText);
          return ZD_FAIL(kCls, "basicCertProcess", "this", 8, inner);
        }
      } else if (id == "2 5 29 33") {
        info.m_bsPolicyMappings = value;
      } else if (id == "2 5 29 30") {
        info.m_bsNameConstraints = value;
      } else if (id == "2 5 29 36") {
        info.m_bsPolicyConstraints = value;
      } else if (id == "2 5 29 54") {
        ASN1Integer skip;
        if (skip.fromASN1Object(value) != 0) {
          return ZD_FAIL(kCls, "basicCertProcess", "inhibitAnyPolicy", 9, skip.getErrorMessage());
        }
        info.m_nSkipCerts = skip.getInteger();
        // A negative number is raised to 0, the strictest value. Left as it is, -1 would be
        // mistaken for an absent extension.
        if (info.m_nSkipCerts < 0) info.m_nSkipCerts = 0;
      } else if (id == "2 5 29 19") {
        info.m_bsBasicConstraints = value;
      } else if (id == "2 5 29 15") {
        info.m_bsKeyUsage = value;
      } else if (id == "2 5 29 37") {
        info.m_bsExtKeyUsage = value;
      } else if (id == "2 5 29 31") {
        info.m_bsCRLDPs = value;
      } else if (id == "1 3 6 1 5 5 7 1 1") {
        RAuthorityInfoAccessSyntax aia;
        if (aia.fromASN1Object(value) != 0) {
          return ZD_FAIL(kCls, "basicCertProcess", "aiaSyntax", 10, aia.getErrorMessage());
        }
        for (int a = 0; a < aia.getCount(); ++a) {
          RAccessDescription desc;
          if (desc.fromASN1Object(aia.get(a)) != 0) {
            return ZD_FAIL(kCls, "basicCertProcess", "accessDesc", 11, desc.getErrorMessage());
          }
          BinStr method(desc.getsetAccessMethod());
          if (desc.getStatus() != 0) {
            return ZD_FAIL(kCls, "basicCertProcess", "accessDesc", 12, desc.getErrorMessage());
          }
          // Descriptions of other access methods are skipped. The first one with this method ends
          // the search, whether or not its location is a URI, so at most one address is taken.
          if (method != "1 3 6 1 5 5 7 48 1") continue;
          RGeneralName& loc = desc.getAccessLocation();
          if (loc.getBitMask() == RGeneralName::kUri) info.m_bsOCSPURL = loc.getUniformResourceIdentifier();
          break;
        }
      } else if (ext.critical && id != "2 5 29 35" && id != "2 5 29 14" && id != "2 5 29 16" &&
                 id != "2 5 29 18" && id != "2 5 29 9" && id != "2 5 29 46") {
        // A critical extension that nobody here understands has to fail the certificate; the same
        // extension marked non-critical is ignored. The identifiers listed in the condition are
        // tolerated when critical, though this walk does nothing with their values.
        return ZD_FAIL(kCls, "basicCertProcess", "extension", 13,
                       zd::format("The certificate contains an unsupported critical extension(%s).", id.c_str()));
      }
    }
  }
  if (m_nMode == 2) return 0;
  // Without a certificatePolicies extension the certificate is valid for no policy, which empties
  // the tree for the rest of the path.
  if (!sawPolicies) m_pValid_policy_tree->deleteTree();
  // Once explicit_policy has come down to 0 an empty tree is fatal. While it is above 0 the path
  // may go on without any policy.
  if (explicit_policy == 0 && m_pValid_policy_tree->isNull()) {
    fail(kPolicy, -1);
    return ZD_FAIL(kCls, "basicCertProcess", "explicit_policy", 14,
                   "The explicit_policy is equal to 0 and the valid_policy_tree is equal to NULL.");
  }
  if (subject.isEmpty() && info.m_bsSubjectAltName.isEmpty()) {
    return ZD_FAIL(kCls, "basicCertProcess", "ucExtension", 15,
                   "If the subject field contains an empty sequence, the subjectAltName extension MUST be present.");
  }
  // A self-issued intermediate is outside the name constraints (it renames
  // the CA, it names no new subject).
  if (!(selfIssued && m_nIndex < n - 1) && validateSubjectName(subject) != 0) {
    // The names were tested against the constraints of the CAs above only. This certificate's own
    // nameConstraints are added later, in prepareForTheNextCert, and so bind just the certificates
    // below it.
    m_nResultCode = kNameConstraints;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "basicCertProcess", "this", 16, inner);
  }
  return 0;
}

// Runs for intermediates only and turns the certificate just checked into the issuer of the next.
// It hands on name and key, tightens the name constraints and counters, and tests that the
// certificate may act as a CA. The order is part of the rule: mappings use the counters as the CAs
// above left them, and this certificate's own limits are applied after the counting.
int PRFC3280_PathValidation::prepareForTheNextCert() {
  PathCertInfo& info = current();
  BinStr why;
  RCertificate* decoded = certAt(m_nIndex, why);
  if (!decoded) {
    return ZD_FAIL(kCls, "prepareForTheNextCert", "cert", 1, why);
  }
  RCertificate& cert = *decoded;
  // Has to come before policy_mapping is lowered below, because whether this certificate may map
  // policies is decided by the CAs above it.
  if (m_nMode != 2 && !info.m_bsPolicyMappings.isEmpty() && validatePolicyMappings() != 0) {
    m_nResultCode = kPolicy;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "prepareForTheNextCert", "this", 2, inner);
  }
  RTBSCertificate& tbs = cert.getTBSCertificate();
  *m_pWorking_issuer_name = tbs.getSubject();
  PathSigned spare;
  PathSigned& parts = signedAt(m_nIndex, spare);
  if (!workingKey(cert, parts)) {
    return ZD_FAIL(kCls, "prepareForTheNextCert", "pPubKeyInfo", 4, tbs.getSubjectPublicKeyInfo().getErrorMessage());
  }
  // The key changes only now, after basicCertProcess has used the old one for this certificate's
  // signature.
  m_bsWorkingPublicKey = parts.spki;
  // Mode 2 stops once name and key are passed on. The last certificate is checked against them
  // even in that mode.
  if (m_nMode == 2) return 0;
  if (!info.m_bsNameConstraints.isEmpty()) {
    RNameConstraints nc;
    if (nc.fromASN1Object(info.m_bsNameConstraints) != 0) {
      return ZD_FAIL(kCls, "prepareForTheNextCert", "nameConstraints", 5, nc.getErrorMessage());
    }
    if ((nc.getBitMask() & RNameConstraints::kPermitted) && modifyPermittedSubtrees(nc.getPermittedSubtrees()) != 0) {
      BinStr inner(m_bsErrorText);
      return ZD_FAIL(kCls, "prepareForTheNextCert", "this", 6, inner);
    }
    if ((nc.getBitMask() & RNameConstraints::kExcluded) && modifyExcludedSubtrees(nc.getExcludedSubtrees()) != 0) {
      BinStr inner(m_bsErrorText);
      return ZD_FAIL(kCls, "prepareForTheNextCert", "this", 7, inner);
    }
  }
  const bool selfIssued = selfIssuedAt(m_nIndex, cert);
  // A self-issued certificate does not use up any of the counters. A CA can thus renew its key
  // without bringing the paths below it closer to a limit. At 0 a counter stays there.
  if (!selfIssued) {
    if (explicit_policy > 0) --explicit_policy;
    if (policy_mapping > 0) --policy_mapping;
    if (inhibit_anyPolicy > 0) --inhibit_anyPolicy;
  }
  if (!info.m_bsPolicyConstraints.isEmpty()) {
    RPolicyConstraints pc;
    if (pc.fromASN1Object(info.m_bsPolicyConstraints) != 0) {
      return ZD_FAIL(kCls, "prepareForTheNextCert", "policyConstraints", 8, pc.getErrorMessage());
    }
    // A limit can only be lowered, never raised. It is applied after the counting so that it
    // begins with the next certificate: with explicit_policy at 3 and a requireExplicitPolicy of 1
    // the value becomes 1, and the next certificate that is not self-issued brings it to 0. The
    // other order would give 0 at once.
    if ((pc.getBitMask() & RPolicyConstraints::kRequireExplicitPolicy) &&
        pc.getRequireExplicitPolicy() < explicit_policy)
      explicit_policy = pc.getRequireExplicitPolicy();
    if ((pc.getBitMask() & RPolicyConstraints::kInhibitPolicyMapping) && pc.getInhibitPolicyMapping() < policy_mapping)
      policy_mapping = pc.getInhibitPolicyMapping();
  }
  // -1 means that the extension is absent and must not be taken for a very low limit.
  if (info.m_nSkipCerts >= 0 && info.m_nSkipCerts < inhibit_anyPolicy) inhibit_anyPolicy = info.m_nSkipCerts;
  if (!selfIssued) {
    // Tested before this certificate's own pathLenConstraint is read. After a CA with a
    // pathLenConstraint of 0 the limit is 0, so another intermediate fails here unless it is
    // self-issued. The last certificate does not pass through this method and is not counted.
    if (max_path_length < 1) {
      return ZD_FAIL(kCls, "prepareForTheNextCert", "this", 10, "The max_path_length is not greater than zero.");
    }
    --max_path_length;
  }
  // Also lowers max_path_length to this certificate's pathLenConstraint, and so belongs after the
  // decrement: the constraint counts the CAs below and not the certificate that carries it.
  if (validateBasicConsts() != 0) {
    m_nResultCode = kBasicConstraints;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "prepareForTheNextCert", "basicConstraints", 9, inner);
  }
  if (validateKeyUsage() != 0) {
    m_nResultCode = kKeyUsage;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "prepareForTheNextCert", "this", 11, inner);
  }
  return 0;
}

// Closes the run for the last certificate: it settles explicit_policy, intersects the policy tree
// with the caller's policies and tests basic constraints and key usage. No working key or name is
// passed on, as nothing follows.
int PRFC3280_PathValidation::wrapUp() {
  PathCertInfo& info = current();
  BinStr why;
  RCertificate* decoded = certAt(m_nIndex, why);
  if (!decoded) {
    return ZD_FAIL(kCls, "wrapUp", "cert", 1, why);
  }
  RCertificate& cert = *decoded;
  if (m_nMode != 2) {
    // The guard keeps the counter from going below 0, which the comparison with 0 further down
    // would miss.
    if (!selfIssuedAt(m_nIndex, cert) && explicit_policy != 0) --explicit_policy;
    // A requireExplicitPolicy of 0 in the end-entity certificate itself
    // asks for an explicit policy now.
    if (!info.m_bsPolicyConstraints.isEmpty()) {
      RPolicyConstraints pc;
      if (pc.fromASN1Object(info.m_bsPolicyConstraints) == 0 &&
          (pc.getBitMask() & RPolicyConstraints::kRequireExplicitPolicy) && pc.getRequireExplicitPolicy() == 0)
        explicit_policy = 0;
    }
  }
  if (validateBasicConsts() != 0) {
    m_nResultCode = kBasicConstraints;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "wrapUp", "basicConstraints", 2, inner);
  }
  if (m_nMode != 2) {
    // Starts as true, so only a call that finds a policy in common can clear it.
    bool empty = true;
    if (m_pValid_policy_tree->intersectWithIPS(empty) != 0) {
      m_nResultCode = kPolicy;
      BinStr inner(m_pValid_policy_tree->getErrorMessage());
      return ZD_FAIL(kCls, "wrapUp", "this", 3, inner);
    }
    // An empty intersection is accepted as long as explicit_policy is above 0. Example: a path of
    // 3 without the option and without policyConstraints goes from 4 to 2 and passes with no
    // policy at all.
    if (explicit_policy == 0 && empty) {
      fail(kPolicy, zd::path::kPolicyNotAllowed);
      return ZD_FAIL(kCls, "wrapUp", "this", 4,
                     "The value of explicit_policy_value is zero and The valid_policy_tree is NULL.");
    }
  }
  // Under the strict profile the extensions meant for CA certificates are refused in the last
  // certificate. They are tried in a fixed order, so one that carries several is reported for the
  // first only.
  if ((m_ucOption & kStrictProfile) && m_nMode != 1) {
    const char* why = nullptr;
    int code = 0;
    if (!info.m_bsPolicyMappings.isEmpty()) {
      code = 5;
      why = "The policyMappings extension is used in CA certificates.";
    } else if (!info.m_bsNameConstraints.isEmpty()) {
      code = 6;
      why = "The name constraints extension, which MUST be used only in a CA certificate.";
    } else if (!info.m_bsPolicyConstraints.isEmpty()) {
      code = 7;
      why = "The policy constraints extension can be used in certificates issued to CAs.";
    } else if (info.m_nSkipCerts != -1) {
      code = 8;
      why = "The inhibit any-policy extension can be used in certificates issued to CAs.";
    }
    if (code != 0) {
      return ZD_FAIL(kCls, "wrapUp", "extension", code, why);
    }
  }
  if (validateKeyUsage() != 0) {
    m_nResultCode = kKeyUsage;
    BinStr inner(m_bsErrorText);
    return ZD_FAIL(kCls, "wrapUp", "this", 9, inner);
  }
  return 0;
}

// ---- checks -------------------------------------------------------------

int PRFC3280_PathValidation::validateValidity() {
  // Judges the current certificate by m_tValidationTime. The stored times of this position, and of
  // the one before it, must be filled in beforehand. Both ends of the period are included: a time
  // equal to notBefore or notAfter passes.
  const PathCertInfo& info = current();
  const time_t t = m_tValidationTime;
  const bool last = isLastPosition();
  // The root has no certificate before it. For the others an expiry later than the issuer's is
  // refused even when the validation time lies within both periods; an equal expiry is accepted.
  if (m_nIndex > 0 && info.m_tNotAfter > m_pCertInfo[m_nIndex - 1].m_tNotAfter) {
    fail(kIssuerValidity, zd::path::kIssuerExpiry);
    return ZD_FAIL(kCls, "validateValidity", "m_tIssuer_notAfter", 2,
                   zd::format("The notAfterTime(%s) is after the Issuer's notAfterTime(%s)",
                              localTimeText(info.m_tNotAfter).c_str(),
                              localTimeText(m_pCertInfo[m_nIndex - 1].m_tNotAfter).c_str()));
  }
  if (t < info.m_tNotBefore) {
    const BinStr now = localTimeText(t);
    const BinStr when = localTimeText(info.m_tNotBefore);
    BinStr text;
    // The catalogue text is used as a format and must take exactly two strings, first the limit
    // and then the validation time. The same holds for the expiry text below.
    text.format(zd::path::text(last ? zd::path::kNotYetValidLast : zd::path::kNotYetValidIssuer).c_str(),
                when.c_str(), now.c_str());
    // The result code tells the caller whether the last certificate itself is at fault or one of
    // its issuers.
    failText(last ? kEndEntityValidity : kIssuerValidity, text);
    return ZD_FAIL(kCls, "validateValidity", "m_tValidationTime", 3,
                   zd::format("The ValidationTime(%s) is before the notBeforeTime(%s)", now.c_str(), when.c_str()));
  }
  if (t > info.m_tNotAfter) {
    const BinStr now = localTimeText(t);
    const BinStr when = localTimeText(info.m_tNotAfter);
    BinStr text;
    text.format(zd::path::text(last ? zd::path::kExpiredLast : zd::path::kExpiredIssuer).c_str(), when.c_str(),
                now.c_str());
    failText(last ? kEndEntityValidity : kIssuerValidity, text);
    return ZD_FAIL(kCls, "validateValidity", "m_tValidationTime", 4,
                   zd::format("The ValidationTime(%s) is after the notAfterTime(%s)", now.c_str(), when.c_str()));
  }
  return 0;
}

int PRFC3280_PathValidation::validateKeyUsage() {
  // Tests the keyUsage bits against the certificate's position and the kind of use in m_nCertKind,
  // then each extended key usage against the same bits. Some failures set a result code and
  // message of their own through fail(); the others leave that to the caller, which sets
  // kKeyUsage.
  const PathCertInfo& info = current();
  const bool ca = isCAPosition();
  unsigned int ku = 0;
  if (!info.m_bsKeyUsage.isEmpty()) {
    ASN1BitString bits;
    if (bits.fromASN1Object(info.m_bsKeyUsage) != 0) {
      return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 1, bits.getErrorMessage());
    }
    unsigned int unused = 0;
    BinStr b(bits.getBitString(&unused));
    // The first bit of the string is the highest of the octet: 0x80 digitalSignature, 0x40
    // nonRepudiation, 0x20 keyEncipherment, 0x08 keyAgreement, 0x04 keyCertSign, 0x02 cRLSign. The
    // first octet holds all the bits tested here. An empty bit string leaves 0.
    if (!b.isEmpty()) ku = b.data()[0];
    if (ca) {
      // When the path is for checking a CRL, its last certificate signs the CRL and needs cRLSign.
      // The CAs above it still sign certificates and need keyCertSign.
      if (m_nCertKind == kKindCRL && isLastPosition()) {
        if (!(ku & 0x02)) {
          fail(kKeyUsage, zd::path::kNoCRLSign);
          return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 2, "The CrlSign bit does not setted.");
        }
      } else if (!(ku & 0x04)) {
        fail(kKeyUsage, zd::path::kNoKeyCertSign);
        return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 3, "The keyCertSign bit does not setted.");
      }
    } else {
      // The combined kind has to pass this test and the next. A value of 0xA0 does, through 0x80
      // here and 0x20 there, while 0x80 alone fails the second with 5.
      if ((m_nCertKind == kKindSign || m_nCertKind == kKindSignKM) && !(ku & 0x80)) {
        fail(kKeyUsage, zd::path::kNotSigning);
        return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 4,
                       "SignCert (or BothCert) does not have DigitalSignature key usage.");
      }
      if ((m_nCertKind == kKindKM || m_nCertKind == kKindSignKM) && !(ku & 0x28)) {
        fail(kKeyUsage, zd::path::kNotKeyManagement);
        return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 5,
                       "KMCert (or BothCert) does not have KeyEncipherment and(or) KeyAgreement key usage.");
      }
    }
  } else if (ca) {
    return ZD_FAIL(kCls, "validateKeyUsage", "keyUsage", 6, "The keyUsage extension MUST be existed.");
  }
  if (info.m_bsExtKeyUsage.isEmpty()) return 0;
  RExtKeyUsageSyntax eku;
  if (eku.fromASN1Object(info.m_bsExtKeyUsage) != 0) {
    return ZD_FAIL(kCls, "validateKeyUsage", "extKeyUsage", 7, eku.getErrorMessage());
  }
  // One extended key usage with the keyUsage bits that fit it. Any one of the bits is enough. code
  // is the failure number and also serves to recognise two of the purposes further down.
  struct Purpose {
    const char* oid;
    unsigned int bits;
    int code;
    const char* message;
  };
  static const Purpose kPurposes[] = {
      {"1 3 6 1 5 5 7 3 1", 0xA8, 8,
       "The ServerAuth extendedKeyUsage doesn't have a digitalSignatue, keyEncipherMent or keyAgreement KeyUsageBit."},
      {"1 3 6 1 5 5 7 3 2", 0x88, 9,
       "The ClientAuth extendedKeyUsage doesn't have (a) digitalSignatue or/and KeyAgreement KeyUsageBit."},
      {"1 3 6 1 5 5 7 3 3", 0x80, 10, "The CodeSigning extendedKeyUsage doesn't have a digitalSignatue KeyUsageBit."},
      {"1 3 6 1 5 5 7 3 4", 0xE8, 11,
       "The EmailProtection extendedKeyUsage doesn't have a digitalSignatue, nonRepudiation and/or "
       "(keyEncipherment or keyAgreement) KeyUsageBit."},
      {"1 3 6 1 5 5 7 3 8", 0xC0, 12,
       "The TimeStamping extendedKeyUsage doesn't have (a) digitalSignatue and/or nonRepudiation KeyUsageBit."},
      {"1 3 6 1 5 5 7 3 9", 0xC0, 13,
       "The OCSPSigning extendedKeyUsage doesn't have (a) digitalSignatue and/or nonRepudiation KeyUsageBit."},
  };
  bool ocsp = false, tsa = false;
  for (int i = 0; i < eku.getCount(); ++i) {
    BinStr oid(eku.get(i));
    const Purpose* p = nullptr;
    for (const Purpose& c : kPurposes)
      if (oid == c.oid) p = &c;
    // A purpose that is not in the table fails the certificate, even when the others in its list
    // are known.
    if (!p) {
      return ZD_FAIL(kCls, "validateKeyUsage", "ucKeyUsage", 14,
                     zd::format("The %s is unknown extendedKeyUsage.", oid.c_str()));
    }
    // With ku at 0, as when there is no keyUsage extension, there is nothing to contradict and the
    // test is skipped. Example: 0x20 fits serverAuth, since 0xA8 contains it, but not clientAuth
    // with 0x88, which fails with 9.
    if (ku != 0 && !(ku & p->bits)) {
      return ZD_FAIL(kCls, "validateKeyUsage", "ucKeyUsage", p->code, p->message);
    }
    // Recognised by their codes, 13 for OCSPSigning and 12 for timeStamping, so the codes in the
    // table cannot be renumbered without changing these two lines.
    ocsp |= p->code == 13;
    tsa |= p->code == 12;
  }
  if (m_nCertKind == kKindOCSP && !ocsp) {
    fail(kKeyUsage, zd::path::kNotOCSP);
    return ZD_FAIL(kCls, "validateKeyUsage", "bsExtKeyUsage", 15, "There are not OID_id_kp_OCSPSigning extKeyUsage.");
  }
  if (m_nCertKind == kKindTSA && !tsa) {
    fail(kKeyUsage, zd::path::kNotTSA);
    return ZD_FAIL(kCls, "validateKeyUsage", "bsExtKeyUsage", 16, "There are not OID_id_kp_timeStamping extKeyUsage.");
  }
  return 0;
}

int PRFC3280_PathValidation::validateBasicConsts() {
  // Applies opposite rules by position: a CA must carry the extension with cA set, while any other
  // certificate may lack it and must not claim to be a CA. For a CA it also tightens
  // max_path_length, so it has a lasting effect and belongs at a fixed place in the caller's
  // order.
  const PathCertInfo& info = current();
  const bool ca = isCAPosition();
  if (info.m_bsBasicConstraints.isEmpty()) {
    if (!ca) return 0;
    return ZD_FAIL(kCls, "validateBasicConsts", "basicConstraints", 1,
                   "The CA Certificate does not have basicConstraints extension.");
  }
  RBasicConstraints bc;
  if (bc.fromASN1Object(info.m_bsBasicConstraints) != 0) {
    return ZD_FAIL(kCls, "validateBasicConsts", "basicConstraints", 2, bc.getErrorMessage());
  }
  const bool hasPathLen = bc.getBitMask() & RBasicConstraints::kPathLen;
  if (ca) {
    if (!bc.isCA()) {
      return ZD_FAIL(kCls, "validateBasicConsts", "basicConstraints", 3, "The ca certificate MUST asserted cA boolean.");
    }
    // The limit can only shrink. A CA allowing 5 below one that left 1 changes nothing, while one
    // allowing 0 makes it 0.
    if (hasPathLen && bc.getPathLenConstraint() < max_path_length) max_path_length = bc.getPathLenConstraint();
    return 0;
  }
  if (bc.isCA()) {
    return ZD_FAIL(kCls, "validateBasicConsts", "basicConstraints", 4, "The user certificate MUST NOT asserted cA boolean.");
  }
  if (hasPathLen) {
    return ZD_FAIL(kCls, "validateBasicConsts", "basicConstraints", 5,
                   "The user certificate MUST NOT include the pathLenConstraint field.");
  }
  return 0;
}

// Adds one level to the policy tree for the current certificate, made of the policies it lists.
// setAnyPolicyInhibited must have been called before, as the tree needs to know whether anyPolicy
// counts here. A failure midway leaves the level partly filled, and basicCertProcess then ends the
// run.
int PRFC3280_PathValidation::processCertPolicies() {
  RCertificatePolicies policies;
  if (policies.fromASN1Object(current().m_bsCertPolicies) != 0) {
    return ZD_FAIL(kCls, "processCertPolicies", "certPolicies", 1, policies.getErrorMessage());
  }
  for (int k = 0; k < policies.getCount(); ++k) {
    RPolicyInformation info;
    if (info.fromASN1Object(policies.getPolicyInformation(k)) != 0) {
      return ZD_FAIL(kCls, "processCertPolicies", "policyInfo", 2, info.getErrorMessage());
    }
    BinStr id(info.getPolicyIdentifier());
    // The getter reports its trouble through the status, so that is asked after the identifier has
    // been fetched.
    if (info.getStatus() != 0 || id.isEmpty()) {
      return ZD_FAIL(kCls, "processCertPolicies", "policyInfo", 3, info.getErrorMessage());
    }
    // The first policy opens the new depth and the others join it. Opening a depth for each would
    // make one certificate count as several levels.
    const int rc = k == 0 ? m_pValid_policy_tree->addPolicyToNewDepth(id.c_str())
                          : m_pValid_policy_tree->addPolicy(id.c_str());
    if (rc != 0) {
      return ZD_FAIL(kCls, "processCertPolicies", "m_pValid_policy_tree", k == 0 ? 4 : 5,
                     m_pValid_policy_tree->getErrorMessage());
    }
  }
  // With an empty list no depth was opened, and the certificate is treated like one without the
  // extension.
  if (policies.getCount() == 0) m_pValid_policy_tree->deleteTree();
  if (m_pValid_policy_tree->deleteNullNode() != 0) {
    return ZD_FAIL(kCls, "processCertPolicies", "m_pValid_policy_tree", 6, m_pValid_policy_tree->getErrorMessage());
  }
  return 0;
}

int PRFC3280_PathValidation::validatePolicyMappings() {
  // Works an intermediate's policy mappings into the tree in two passes, the first reading and
  // checking, the second changing. Whether the pairs are added or the mapped policies removed
  // depends on policy_mapping as the CAs above have left it.
  RPolicyMappings mappings;
  if (mappings.fromASN1Object(current().m_bsPolicyMappings) != 0) {
    return ZD_FAIL(kCls, "validatePolicyMappings", "policyMappings", 1, mappings.getErrorMessage());
  }
  // Every pair is checked before the tree changes, so a refused mapping
  // leaves the tree as it was.
  std::vector<std::pair<BinStr, BinStr>> pairs;
  for (int i = 0; i < mappings.getCount(); ++i) {
    BinStr issuerPolicy, subjectPolicy;
    if (mappings.getPolicyMapping(i, issuerPolicy, subjectPolicy) != 0) {
      return ZD_FAIL(kCls, "validatePolicyMappings", "policyMappings", 2, mappings.getErrorMessage());
    }
    // anyPolicy may stand on neither side of a mapping: as it matches every policy, it would turn
    // one policy into all of them or all into one.
    if (issuerPolicy == kAnyPolicy || subjectPolicy == kAnyPolicy) {
      return ZD_FAIL(kCls, "validatePolicyMappings", "pPolicyMappings", 3,
                     zd::format("The IssuerDomainPolicy(%s) or the subjectDomainPolicy(%s) is equal to anyPolicy(%s)",
                                issuerPolicy.c_str(), subjectPolicy.c_str(), kAnyPolicy));
    }
    pairs.emplace_back(issuerPolicy, subjectPolicy);
  }
  for (auto& p : pairs) {
    // While mapping is allowed the subject's policy is entered for the issuer's. Once the counter
    // is 0 the issuer's policy is taken out of the tree instead, so a path can no longer rely on a
    // policy that was mapped.
    if (policy_mapping > 0) {
      if (m_pValid_policy_tree->addPolicyByPolicyMappings(p.first.c_str(), p.second.c_str()) != 0) {
        return ZD_FAIL(kCls, "validatePolicyMappings", "m_pValid_policy_tree", 4, m_pValid_policy_tree->getErrorMessage());
      }
    } else if (m_pValid_policy_tree->deleteThisPolicyNode(p.first.c_str()) != 0) {
      return ZD_FAIL(kCls, "validatePolicyMappings", "m_pValid_policy_tree", 5, m_pValid_policy_tree->getErrorMessage());
    }
  }
  return 0;
}
