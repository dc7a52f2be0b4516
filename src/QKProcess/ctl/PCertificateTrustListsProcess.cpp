/*
 * Unwraps a signed trust list layer by layer: the ContentInfo, the SignedData that
 * PSignedDataProcess verifies, then the list itself. The first step that fails ends parseCTL with
 * its own code. Candidate signers have to be added before the parse, which hands them to the
 * processor. Values are stored as the steps succeed, so read the getters only after parseCTL
 * returned 0. getTrustedCertHash then works on the kept trusted subjects.
 */
#include "src/QKProcess/ctl/PCertificateTrustListsProcess.h"

#include <new>

#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

namespace {
constexpr char kCls[] = "PCertificateTrustListsProcess";
// Content types are compared as text, so these must keep the blank-separated form of the OID.
constexpr char kSignedData[] = "1 2 840 113549 1 7 2";
constexpr char kTrustList[] = "1 3 6 1 4 1 311 10 1";
}  // namespace

// Candidates add up over the calls and stay for later parses. The bytes are not decoded here; a
// certificate the processor refuses shows up as code 4 in parseCTL.
int PCertificateTrustListsProcess::addSignerCert(const BinStr& certDER) {
  if (!m_pSignerCerts) {
    m_pSignerCerts.reset(new (std::nothrow) ASN1Sequence());
    if (!m_pSignerCerts) {
      return ZD_FAIL(kCls, "addSignerCert", "m_pSignerCerts", 1, "The memory allocation is failed.");
    }
  }
  if (m_pSignerCerts->addComponent(certDER, -1) != 0) {
    return ZD_FAIL(kCls, "addSignerCert", "m_pSignerCerts", 2, m_pSignerCerts->getErrorMessage());
  }
  return 0;
}

// A list of the trust list kept in a record of this object (created on first
// use, reused by a later parse): re-encoded (code), created (code + 1),
// decoded (code + 2).
template <typename List>
int PCertificateTrustListsProcess::copyList(List& from, std::unique_ptr<List>& to, const char* fromVar,
                                            const char* toVar, int code) {
  // The detour through DER gives a copy that outlives the local list in parseCTL. Called with 12
  // the codes are 12 to encode, 13 for memory and 14 to decode; called with 16 they are 16, 17 and
  // 18, which leaves 15 for the hash algorithm.
  BinStr der = from.toASN1Object();
  if (from.getStatus() != 0) {
    return ZD_FAIL(kCls, "parseCTL", fromVar, code, from.getErrorMessage());
  }
  if (!to) {
    to.reset(new (std::nothrow) List());
    if (!to) {
      return ZD_FAIL(kCls, "parseCTL", toVar, code + 1, "The memory allocation failed.");
    }
  }
  if (to->fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, "parseCTL", toVar, code + 2, to->getErrorMessage());
  }
  return 0;
}

int PCertificateTrustListsProcess::parseCTL(const BinStr& der) {
  static const char* kMethod = "parseCTL";
  // 1. A ContentInfo of type signedData.
  RContentInfo contentInfo;
  if (contentInfo.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, kMethod, "contentInfo", kNotSignedCtl, contentInfo.getErrorMessage());
  }
  BinStr type = contentInfo.getContentType();
  if (contentInfo.getStatus() != 0) {
    return ZD_FAIL(kCls, kMethod, "contentInfo", 2, contentInfo.getErrorMessage());
  }
  // Another content type gets the same 4113 as data that is no ContentInfo, so a caller can tell
  // "not this kind of file" from a signed list that failed.
  if (type != kSignedData) {
    return ZD_FAIL(kCls, kMethod, "contentInfo", kNotSignedCtl, "ContentType is not SignedData.");
  }
  // 2. The SignedData, verified.
  PSignedDataProcess sd;
  const int candidates = m_pSignerCerts ? m_pSignerCerts->getComponentCount() : 0;
  for (int i = 0; i < candidates; ++i) {
    if (sd.addSignerCert(m_pSignerCerts->getComponent(i)) != 0) {
      return ZD_FAIL(kCls, kMethod, "signedData", 4, sd.getErrorMessage());
    }
  }
  int rc = sd.parseSignedData(contentInfo.getContent(), true);
  // Kept apart from the other failures: content that is no SignedData is again 4113, while
  // anything else the processor rejects is 4.
  if (rc == PSignedDataProcess::kNotSignedData) {
    return ZD_FAIL(kCls, kMethod, "signedData", kNotSignedCtl, sd.getErrorMessage());
  }
  if (rc != 0) {
    return ZD_FAIL(kCls, kMethod, "signedData", 4, sd.getErrorMessage());
  }
  // 3. Its content is a trust list.
  m_bsNotice = sd.getNotice();
  BinStr contentType;
  if (sd.getContentType(contentType) != 0) {
    return ZD_FAIL(kCls, kMethod, "signedData", 5, sd.getErrorMessage());
  }
  // The outer type says only that something is signed; this inner one says what. Other signed
  // content therefore gives 6, not 4113.
  if (contentType != kTrustList) {
    return ZD_FAIL(kCls, kMethod, "signedData", 6, "ContentType is not Certificate Trust Lists.");
  }
  BinStr ctlDer;
  sd.getContent(ctlDer);
  // 4. The signer and the other certificates carried.
  if (sd.getSignerCount() > 0) {
    // Of several signers only the first one's certificate is kept.
    m_bsSignerCert = sd.getSignerCert(0);
    if (sd.getStatus() != 0) {
      return ZD_FAIL(kCls, kMethod, "signedData", 8, sd.getErrorMessage());
    }
    // A list that carries only its signer's certificate has no CA
    // certificates: that is no failure.
    if (sd.getCaPubs(m_bsCaCerts) != 0) m_bsCaCerts.clear();
  }
  // 5. The list itself, version 1 only.
  RCertificateTrustList ctl;
  if (ctl.fromASN1Object(ctlDer) != 0) {
    return ZD_FAIL(kCls, kMethod, "ctl", 10, ctl.getErrorMessage());
  }
  // Stored before the test, so after code 11 getVersion still tells which version was refused.
  m_nVersion = ctl.getVersion();
  if (m_nVersion != 1) {
    return ZD_FAIL(kCls, kMethod, "ctl", 11, "Only support version 1 CTL.");
  }
  // 6. Subject usage.
  int step = copyList(ctl.getSubjectUsage(), m_pSubjectUsage, "subjectUsage", "m_pSubjectUsage", 12);
  if (step != 0) return step;
  // 7. Identifier, sequence number, times, hash algorithm.
  if (ctl.getBitMask() & RCertificateTrustList::kListIdentifier) m_bsListIdentifier = ctl.getListIdentifier();
  m_bsSequenceNumber = ctl.getSequenceNumber();
  m_tThisUpdate = static_cast<time_t>(ctl.getThisUpdate().getTime());
  m_tNextUpdate = static_cast<time_t>(ctl.getNextUpdate().getTime());
  m_bsSubjectAlgorithm = ctl.getSubjectAlgorithm().getAlgorithm();
  if (ctl.getSubjectAlgorithm().getStatus() != 0) {
    return ZD_FAIL(kCls, kMethod, "subjectAlgorithm", 15, ctl.getSubjectAlgorithm().getErrorMessage());
  }
  // 8. The trusted subjects.
  if (ctl.getBitMask() & RCertificateTrustList::kTrustedSubjects) {
    // Trusted subjects are optional: a list without them still parses with 0.
    step = copyList(ctl.getTrustedSubjects(), m_pTrustedSubjects, "trustedSubjects", "m_pTrustedSubjects", 16);
    if (step != 0) return step;
  }
  return 0;
}

// Entries stay encoded in the kept list and are decoded on each call. The index is not checked
// here; getTrustedSubject judges it and its status becomes 2. The result is emptied first, so each
// failure returns it empty.
BinStr& PCertificateTrustListsProcess::getTrustedCertHash(int i) {
  static const char* kMethod = "getTrustedCertHash";
  m_nStatus = 0;
  m_bsResult.clear();
  if (!m_pTrustedSubjects) {
    ZD_REPORT(kCls, kMethod, "m_pTrustedSubjects", 1, "The TrustedSubjects does not exist.");
    m_nStatus = 1;
    return m_bsResult;
  }
  BinStr entry = m_pTrustedSubjects->getTrustedSubject(i);
  if (m_pTrustedSubjects->getStatus() != 0) {
    ZD_REPORT(kCls, kMethod, "m_pTrustedSubjects", 2, m_pTrustedSubjects->getErrorMessage());
    m_nStatus = 2;
    return m_bsResult;
  }
  RTrustedCertificate subject;
  if (subject.fromASN1Object(entry) != 0) {
    ZD_REPORT(kCls, kMethod, "trustedSubject", 3, subject.getErrorMessage());
    m_nStatus = 3;
    return m_bsResult;
  }
  m_bsResult = subject.getTrustedCertificateHash();
  return m_bsResult;
}
