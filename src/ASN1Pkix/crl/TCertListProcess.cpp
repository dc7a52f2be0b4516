/*
 * Checks a CRL against its issuer's certificate and the certificate being validated, then answers
 * whether a serial is listed. parseCertList drives the work: decodeCertList fills m_crl, from the
 * memo or anew, and the stages after it read the subject, the issuer, the CRL extensions and the
 * revoked entries, ending at the first failure with that stage's code. The decoded list stays in
 * m_crl, and m_pTBSCertList points into it, so isRevoked needs a parseCertList call first.
 * Recorded extensions live in a pair, m_pCrlExtIndex and m_pCrlExtensions, that getExtensionValue
 * reads. The update times are only read out here; judging them is left to the caller.
 */
#include "src/ASN1Pkix/crl/TCertListProcess.h"

#include <cstring>
#include <new>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/crl/RIssuingDistributionPoint.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKCrypto/QKHash.h"

namespace {

const char* const kCls = "TCertListProcess";
constexpr int kSha1 = QKCrypto::algId_SHA1();

// The CRL extensions that are recorded by kind (the authority key
// identifier and the issuer alternative name are checked as well).
struct KnownExtension {
  // OID text with its arcs separated by spaces, the form getExtensionID is compared in.
  const char* oid;
  // Also the slot in m_pCrlExtIndex, so it must stay below CRL_EXTENSION_MAX_CNT.
  int kind;
};
// An OID that is neither here nor handled by name in parseCertList counts as unknown, which
// refuses the CRL when the extension is critical. The delta CRL indicator has to stay in the table
// although it is never recorded: without its kind, a non-critical one would be passed over instead
// of ending in code 46.
const KnownExtension kRecorded[] = {
    {"2 5 29 20", TCertListProcess::kCrlNumber},        {"2 5 29 27", TCertListProcess::kDeltaCrlIndicator},
    {"2 5 29 46", TCertListProcess::kFreshestCrl},      {"2 5 29 44", TCertListProcess::kCrlScope},
    {"2 5 29 45", TCertListProcess::kStatusReferrals},  {"2 5 29 40", TCertListProcess::kCrlStreamIdentifier},
    {"2 5 29 47", TCertListProcess::kOrderedList},      {"2 5 29 53", TCertListProcess::kDeltaInfo},
    {"2 5 29 51", TCertListProcess::kBaseUpdateTime},
};

// ReasonFlags bits 1 (keyCompromise) to 8 (aACompromise): all of them set
// means the CRL covers every reason.
bool coversAllReasons(ASN1BitString& reasons) {
  unsigned int unused = 0;
  const BinStr& bits = reasons.getBitString(&unused);
  // Bit 0 is the top bit of the first octet, so mask 7F takes bits 1 to 7 and the 80 of the second
  // octet is bit 8. The octets 7F 80 cover every reason, since bit 0 is not asked for; a lone 7F
  // does not, for want of bit 8.
  return bits.getLength() >= 2 && (bits.data()[0] & 0x7F) == 0x7F && (bits.data()[1] & 0x80) == 0x80;
}

}  // namespace

// m_pTBSCertList is not deleted: it points into the list that m_crl holds.
TCertListProcess::~TCertListProcess() {
  delete m_pCrlExtensions;
  delete[] m_pCrlExtIndex;
}

// Goes from the kind to a position in m_pCrlExtensions and takes the value out of the OCTET STRING
// that setExtension put around it. Null means the kind is out of range, was not recorded or does
// not decode. The result points to m_bsExtValue, which the next successful call overwrites, so a
// caller that needs two values copies the first.
const BinStr* TCertListProcess::getExtensionValue(int kind) {
  if (!m_pCrlExtIndex || !m_pCrlExtensions || kind < 0 || kind >= CRL_EXTENSION_MAX_CNT) return nullptr;
  if (m_pCrlExtIndex[kind] < 0) return nullptr;
  ASN1OctetString asnOct;
  if (asnOct.fromASN1Object(m_pCrlExtensions->getComponent(m_pCrlExtIndex[kind])) != 0) return nullptr;
  m_bsExtValue = asnOct.getValue();
  return &m_bsExtValue;
}

// 1-4: the CRL, the bytes its signature covers and its issuer's DN text,
// from the memo when these bytes were decoded before.
int TCertListProcess::decodeCertList(const BinStr& crl) {
  // The failures carry parseCertList's name because that method returns these codes unchanged as
  // its own.
  const char* method = "parseCertList";
  // Cleared before m_crl lets go of the list it points into. After a failed decoding it stays
  // null, and isRevoked then answers with its code 1 instead of searching the previous CRL.
  m_pTBSCertList = nullptr;
  m_crl.reset();
  if (m_pMemo) m_crl = m_pMemo->find(crl);
  // Only a CRL that passed every step below was kept, so a hit needs none of them again.
  if (m_crl) {
    m_pTBSCertList = &m_crl->list.getTBSCertList();
    return 0;
  }
  // Shared ownership lets the memo drop this CRL while m_crl still holds it, so m_pTBSCertList
  // stays valid.
  std::shared_ptr<CrlMemo::Decoded> fresh(new (std::nothrow) CrlMemo::Decoded);
  if (!fresh) {
    return ZD_FAIL(kCls, method, "m_pTBSCertList", 2, "The memory(m_pTBSCertList) allocation is failed.");
  }
  TCertificateList& certList = fresh->list;
  if (certList.fromASN1Object(crl) != 0) {
    return ZD_FAIL(kCls, method, "certList", kNotACrl, certList.getErrorMessage());
  }
  TTBSCertList& tbs = certList.getTBSCertList();
  // The signature covers the tbsCertList as received, not as written back.
  ASN1Sequence received;
  fresh->signedBytes =
      received.fromASN1Object(crl) == 0 ? received.viewComponent(0).copy() : BinStr(tbs.toASN1Object());
  if (fresh->signedBytes.isEmpty() || tbs.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pTBSCertList", 1, tbs.getErrorMessage());
  }
  // The algorithm outside the signed part is the one inside it (RFC 5280
  // 5.1.1.2): otherwise the unsigned one could be changed at will.
  const BinStr outerAlgorithm(certList.getSignatureAlgorithm().toASN1Object());
  // The whole encoded AlgorithmIdentifiers are compared, so the same OID with other parameters is
  // refused too.
  if (outerAlgorithm != tbs.getSignature().toASN1Object()) {
    return ZD_FAIL(kCls, method, "certList", kNotACrl, "The signatureAlgorithm differs from the signature in tbsCertList.");
  }
  if (UDNSettings::RDN2Str(tbs.getIssuer(), fresh->issuerDN) != 0) {
    return ZD_FAIL(kCls, method, "UDNSettings::RDN2Str", 4, "Make DN String failed.");
  }
  // A signature that does not decode is no failure yet. Its text is stored, and checkIssuer
  // reports it as code 16 after the issuer's name was compared, so a wrong issuer certificate is
  // named first.
  fresh->signature = certList.getSignature();
  fresh->signatureOk = certList.getStatus() == 0;
  if (!fresh->signatureOk) fresh->signatureError = certList.getErrorMessage();
  // der is the memo's search key and is filled in only for a CRL that is kept. The memo and m_crl
  // share this one object, so the issuers, verdicts and entry count that parseCertList adds later
  // reach the kept CRL as well.
  if (m_pMemo && fresh->signatureOk) {
    fresh->der = crl;
    m_pMemo->keep(fresh);
  }
  m_crl = fresh;
  m_pTBSCertList = &tbs;
  return 0;
}

// Returns 0 or the code of the first stage that fails. The subject comes first because it settles
// m_bIndirectCRL and subjectIsCA, which the issuer and distribution point checks read. The issuer
// comes before the extensions because the authority key identifier and the issuer alternative name
// are compared with values taken from its certificate.
int TCertListProcess::parseCertList(const BinStr& crl, const BinStr* issuerCert, const BinStr* subjectCert,
                                    RCertificate* subjectDecoded) {
  const char* method = "parseCertList";

  if (const int rc = decodeCertList(crl)) return rc;
  TTBSCertList& tbs = *m_pTBSCertList;
  m_bsIssuerDN = m_crl->issuerDN;
  // A verdict holds for one CRL, issuer and subject together, so the shortcut needs both
  // certificates. The CRL is already settled, since m_crl was found by its full bytes.
  if (m_pMemo && issuerCert && subjectCert) {
    if (const CrlMemo::Verdict* kept = m_crl->verdict(*issuerCert, *subjectCert)) return restore(*kept, tbs);
  }

  // 5: the subject's distribution points (and whether a cRLIssuer of them
  // names this CRL's issuer: an indirect CRL) and whether it is a CA.
  bool subjectIsCA = false;
  RCRLDistPointsSyntax crlDPs;
  m_bsSubjectSerial.clear();
  if (subjectCert) {
    RCertificate own;
    // subjectDecoded spares a second decoding and must be the decoded form of subjectCert: the
    // verdict is stored under the bytes of subjectCert, whichever of the two was read. It is
    // ignored when subjectCert is null.
    if (!subjectDecoded && own.fromASN1Object(*subjectCert) != 0) {
      return ZD_FAIL(kCls, method, "cert", 5, own.getErrorMessage());
    }
    RCertificate& cert = subjectDecoded ? *subjectDecoded : own;
    RTBSCertificate& subject = cert.getTBSCertificate();
    m_bsSubjectSerial = subject.getSerialNumber(false);
    RExtensions& exts = subject.getExtensions();
    const int n = (subject.getBitMask() & RTBSCertificate::kExtensions) ? exts.getCount() : 0;
    for (int i = 0; i < n; ++i) {
      RExtension extension;
      if (extension.fromASN1Object(exts.get(i)) != 0) {
        return ZD_FAIL(kCls, method, "extension", 6, extension.getErrorMessage());
      }
      const BinStr oid(extension.getExtensionID());
      if (oid == "2 5 29 31") {
        if (crlDPs.fromASN1Object(extension.getExtensionValue()) != 0) {
          return ZD_FAIL(kCls, method, "crlDPs", 7, crlDPs.getErrorMessage());
        }
        for (int j = 0; j < crlDPs.getCount(); ++j) {
          RDistributionPoint dp;
          if (dp.fromASN1Object(crlDPs.get(j)) != 0) {
            return ZD_FAIL(kCls, method, "dp", 8, dp.getErrorMessage());
          }
          if (!(dp.getBitMask() & RDistributionPoint::kCRLIssuer)) continue;
          RGeneralNames& names = dp.getCRLIssuer();
          for (int k = 0; k < names.getCount(); ++k) {
            RGeneralName genName;
            if (genName.fromASN1Object(names.get(k)) != 0) {
              return ZD_FAIL(kCls, method, "genName", 9, genName.getErrorMessage());
            }
            // The CRL's issuer field is a distinguished name, so the other name forms have nothing
            // to be compared with.
            if (genName.getBitMask() != RGeneralName::kDirectoryName) continue;
            RRDNSequence crlIssuer;
            if (crlIssuer.fromASN1Object(genName.getRawValue()) != 0) {
              return ZD_FAIL(kCls, method, "crlIssuer", 10, crlIssuer.getErrorMessage());
            }
            // Each directoryName reached here must equal the CRL's issuer, and the first that
            // differs ends the check with 11. A match sets the flag by which checkIssuer chooses
            // between codes 14 and 15 and which checkIssuingDistributionPoint holds against the
            // CRL's own indirectCRL.
            if (UDNSettings::CompareByName(crlIssuer, tbs.getIssuer()) != 0) {
              return ZD_FAIL(kCls, method, "crlIssuer", 11, "The issuer field in the CRL does not matches cRLIssuer in the DP.");
            }
            m_bIndirectCRL = true;
          }
        }
      } else if (oid == "2 5 29 19") {
        RBasicConstraints basicConsts;
        if (basicConsts.fromASN1Object(extension.getExtensionValue()) != 0) {
          return ZD_FAIL(kCls, method, "basicConsts", 12, basicConsts.getErrorMessage());
        }
        // Without a basicConstraints extension subjectIsCA stays false, so the subject counts as a
        // user certificate for the scope flags.
        subjectIsCA = basicConsts.isCA();
      }
    }
  }

  m_bsSignatureAlgorithm = tbs.getSignature().getAlgorithm();

  // 7: the issuer certificate: its name, its key over the signature, its
  // key usage and its key identifier; once per issuer of a kept CRL.
  BinStr issuerKeyId;
  BinStr issuerAltName;
  if (issuerCert) {
    const CrlMemo::Issuer* kept = m_pMemo ? m_crl->issuer(*issuerCert) : nullptr;
    CrlMemo::Issuer checked;
    // A kept issuer passed checkIssuer for these same CRL bytes, so the costly signature check is
    // not repeated. The local record is declared outside the branch because kept points to it
    // after a miss.
    if (!kept) {
      if (const int rc = checkIssuer(*issuerCert, tbs, checked)) return rc;
      if (m_pMemo) {
        checked.der = *issuerCert;
        m_crl->keepIssuer(checked);
      }
      kept = &checked;
    }
    issuerKeyId = kept->keyId;
    issuerAltName = kept->altName;
  }

  // 8: the times, for the caller to judge.
  m_tThisUpdate = tbs.getThisUpdate().getTime();
  if (tbs.getBitMask() & TTBSCertList::kNextUpdate) m_tNextUpdate = tbs.getNextUpdate().getTime();

  // 9: the CRL extensions.
  if (tbs.getBitMask() & TTBSCertList::kCrlExtensions) {
    // Each pointer is replaced by the result of its allocation right after the delete, so a failed
    // allocation leaves null, which the destructor and getExtensionValue both accept.
    delete[] m_pCrlExtIndex;
    m_pCrlExtIndex = new (std::nothrow) int32_t[CRL_EXTENSION_MAX_CNT];
    if (!m_pCrlExtIndex) {
      return ZD_FAIL(kCls, method, "m_pCrlExtIndex", 26, "Memory allocation is failed.");
    }
    delete m_pCrlExtensions;
    m_pCrlExtensions = new (std::nothrow) ASN1Sequence;
    if (!m_pCrlExtensions) {
      return ZD_FAIL(kCls, method, "m_pCrlExtensions", 27, "Memory(m_pCrlExtensions) allocation is failed.");
    }
    // -1 marks a kind as absent, because 0 is already the position of the first recorded
    // extension.
    for (int k = 0; k < CRL_EXTENSION_MAX_CNT; ++k) m_pCrlExtIndex[k] = -1;
    m_nIndex = 0;

    RExtensions& pExts = tbs.getCrlExtensions();
    for (int i = 0; i < pExts.getCount(); ++i) {
      const BinStr der(pExts.get(i));
      if (pExts.getStatus() != 0) {
        return ZD_FAIL(kCls, method, "pExts", 28, pExts.getErrorMessage());
      }
      RExtension extension;
      if (extension.fromASN1Object(der) != 0) {
        return ZD_FAIL(kCls, method, "extension", 29, extension.getErrorMessage());
      }
      const BinStr oid(extension.getExtensionID());
      if (extension.getStatus() != 0) {
        return ZD_FAIL(kCls, method, "extension", 30, extension.getErrorMessage());
      }
      const BinStr value(extension.getExtensionValue());
      const bool critical = extension.isCritical();
      int kind = -1;
      // This extension can fill up to three kinds, which the helper records itself, so the loop
      // moves on without a kind of its own. The helper's codes have their own numbering and are
      // all reported as 31, with its text.
      if (oid == "2 5 29 35") {
        if (checkAuthorityKeyIdentifier(critical, value, issuerKeyId) != 0) {
          return ZD_FAIL(kCls, method, "this", 31, m_bsErrorText);
        }
        continue;
      }
      if (oid == "2 5 29 18") {
        // The encoded values are compared octet by octet, so the same names in another order count
        // as different. A difference refuses the CRL only when the extension is critical;
        // otherwise it becomes a warning and the value is still recorded.
        if (value != issuerAltName) {
          if (critical) {
            return ZD_FAIL(kCls, method, "m_bsIssuerAltName", 32,
                           "CRL Issuer Alt Name is different from IssuerCert SubjectAltName.");
          }
          m_bsWarning += "SubjectAltName in Issuer Certificate is different from IssuerAltName in CRL.\r\n";
        }
        kind = kIssuerAltName;
      } else if (oid == "2 5 29 28") {
        // Its codes already belong to parseCertList's numbering and go back as they are.
        int rc = checkIssuingDistributionPoint(value, subjectCert, subjectIsCA, crlDPs);
        if (rc != 0) return rc;
        kind = kIssuingDistributionPoint;
      } else {
        for (const KnownExtension& k : kRecorded) {
          if (oid == k.oid) kind = k.kind;
        }
      }
      // RFC 5280 lets a non-critical extension be ignored when it is not recognized, but not a
      // critical one.
      if (kind < 0) {
        if (critical) {
          return ZD_FAIL(kCls, method, "extension", 43,
                         zd::format("CRL Extension(%s, critical) is UNKNOWN", oid.c_str()));
        }
        continue;
      }
      if (kind == kDeltaCrlIndicator) {
        // A delta lists only the changes since its base: alone it would
        // pass for a complete list.
        return ZD_FAIL(kCls, method, "extension", 46, "A delta CRL does not count without its base CRL.");
      }
      if (setExtension(kind, value) != 0) {
        return ZD_FAIL(kCls, method, "this", 44, m_bsErrorText);
      }
    }
  }

  // 11: the revoked list, counted, which also proves its structure.
  m_nRevokedCount = 0;
  // The entries depend on the CRL's bytes alone, so one pass serves later calls with other issuers
  // or subjects.
  if (m_crl->entriesChecked) {
    m_nRevokedCount = m_crl->revokedCount;
  } else if (tbs.getBitMask() & TTBSCertList::kRevokedCertificates) {
    int count = 0;
    if (tbs.getRevokedCertificateCount(count) != 0) {
      return ZD_FAIL(kCls, method, "m_pTBSCertList", 47, tbs.getErrorMessage());
    }
    m_nRevokedCount = count;
    if (const int rc = checkEntryExtensions(tbs)) return rc;
  }
  // Set only once the list passed, so a failing list is examined again on the next call. A CRL
  // without revoked certificates is marked too, with the count 0.
  m_crl->revokedCount = m_nRevokedCount;
  m_crl->entriesChecked = true;

  // Without the issuer's certificate nothing vouches for the list.
  if (!issuerCert) {
    // Asked for only here, so that a malformed extension or entry is reported with its own code
    // first. It also stands before keepVerdict, which therefore always has an issuer to store.
    return ZD_FAIL(kCls, method, "issuerCert", 25, "The CRL signature is not checked: the CRL issuer certificate is required.");
  }
  if (m_pMemo && subjectCert) keepVerdict(*issuerCert, *subjectCert);
  return 0;
}

// Called only when every stage has passed, and copies what those stages left in the members. The
// revoked count is not among it because m_crl holds that already.
void TCertListProcess::keepVerdict(const BinStr& issuerCert, const BinStr& subjectCert) {
  std::shared_ptr<CrlMemo::Verdict> v(new (std::nothrow) CrlMemo::Verdict);
  if (!v) return;  // nothing kept: the next call checks again
  v->issuerDer = issuerCert;
  v->subjectDer = subjectCert;
  v->warning = m_bsWarning;
  v->indirect = m_bIndirectCRL;
  v->subjectSerial = m_bsSubjectSerial;
  // Without CRL extensions extensionIndex stays empty, which restore reads as nothing to rebuild.
  if (m_pCrlExtIndex && m_pCrlExtensions) {
    v->extensionIndex.assign(m_pCrlExtIndex, m_pCrlExtIndex + CRL_EXTENSION_MAX_CNT);
    v->extensionCount = m_nIndex;
    v->extensionValues = *m_pCrlExtensions;
  }
  m_crl->keepVerdict(std::move(v));
}

// What a kept check of the same CRL, issuer and subject gave; the times are
// read from the list again for the caller to judge.
int TCertListProcess::restore(const CrlMemo::Verdict& kept, TTBSCertList& tbs) {
  const char* method = "parseCertList";
  m_bsWarning = kept.warning;
  m_bIndirectCRL = kept.indirect;
  m_bsSubjectSerial = kept.subjectSerial;
  m_bsSignatureAlgorithm = tbs.getSignature().getAlgorithm();
  m_tThisUpdate = tbs.getThisUpdate().getTime();
  if (tbs.getBitMask() & TTBSCertList::kNextUpdate) m_tNextUpdate = tbs.getNextUpdate().getTime();
  // Already counted: a verdict is stored only after entriesChecked was set on the same m_crl.
  m_nRevokedCount = m_crl->revokedCount;
  if (!kept.extensionIndex.empty()) {
    delete[] m_pCrlExtIndex;
    m_pCrlExtIndex = new (std::nothrow) int32_t[CRL_EXTENSION_MAX_CNT];
    delete m_pCrlExtensions;
    // A copy of its own, since this object deletes the sequence while the verdict may serve
    // further calls. The index holds positions in this very sequence, so the two and m_nIndex are
    // restored together.
    m_pCrlExtensions = new (std::nothrow) ASN1Sequence(kept.extensionValues);
    // One test serves both allocations: whichever succeeded already belongs to a member and is
    // freed by the destructor.
    if (!m_pCrlExtIndex || !m_pCrlExtensions) {
      return ZD_FAIL(kCls, method, "m_pCrlExtIndex", 26, "Memory allocation is failed.");
    }
    std::memcpy(m_pCrlExtIndex, kept.extensionIndex.data(), sizeof(int32_t) * CRL_EXTENSION_MAX_CNT);
    m_nIndex = kept.extensionCount;
  }
  return 0;
}

// 7: whether issuerCert issued the CRL: its subject is the CRL's issuer,
// its key verifies the signature over the tbsCertList as received, its key
// usage grants cRLSign; out receives its key identifier (the SHA-1 of its
// key when it names none) and its subjectAltName value.
int TCertListProcess::checkIssuer(const BinStr& issuerCert, TTBSCertList& tbs, CrlMemo::Issuer& out) {
  const char* method = "parseCertList";
  RCertificate cert;
  if (cert.fromASN1Object(issuerCert) != 0) {
    return ZD_FAIL(kCls, method, "cert", 13, cert.getErrorMessage());
  }
  RTBSCertificate& issuer = cert.getTBSCertificate();
  // Compared before the signature, so that the wrong certificate is reported as such and not as a
  // bad signature. For an indirect CRL, code 14 tells the caller that the certificate of the CRL's
  // own issuer is wanted.
  if (UDNSettings::CompareByName(issuer.getSubject(), tbs.getIssuer()) != 0) {
    if (m_bIndirectCRL) {
      return ZD_FAIL(kCls, method, "bsIssuerDn", 14, "The CRL is a indirectCRL, Input CRL Issuer Cert.");
    }
    return ZD_FAIL(kCls, method, "bsIssuerDn", 15, "CRL Issuer Dn is different from Issuer Certificate subjectName.");
  }
  if (!m_crl->signatureOk) {
    return ZD_FAIL(kCls, method, "certList", 16, m_crl->signatureError);
  }
  PAlgorithmUtil algUtil;
  int hashAlg = 0;
  // The algorithm is read from inside the signed part; decodeCertList has already found the outer
  // one equal to it.
  if (algUtil.getHashAlgFromSignAlg(tbs.getSignature(), hashAlg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 17, algUtil.getErrorMessage());
  }
  RSubjectPublicKeyInfo& pPubKeyInfo = issuer.getSubjectPublicKeyInfo();
  const BinStr spki(pPubKeyInfo.toASN1Object());
  if (pPubKeyInfo.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pPubKeyInfo", 18, pPubKeyInfo.getErrorMessage());
  }
  PPublicKey publicKey;
  if (publicKey.verifySignature(spki, m_crl->signedBytes, m_crl->signature, hashAlg) != 0) {
    return ZD_FAIL(kCls, method, "publicKey", 19, publicKey.getErrorMessage());
  }

  bool haveKeyId = false;
  RExtensions& exts = issuer.getExtensions();
  const int n = (issuer.getBitMask() & RTBSCertificate::kExtensions) ? exts.getCount() : 0;
  for (int i = 0; i < n; ++i) {
    RExtension extension;
    if (extension.fromASN1Object(exts.get(i)) != 0) {
      return ZD_FAIL(kCls, method, "extension", 20, extension.getErrorMessage());
    }
    const BinStr oid(extension.getExtensionID());
    if (oid == "2 5 29 14") {
      ASN1OctetString asnOct;
      if (asnOct.fromASN1Object(extension.getExtensionValue()) != 0) {
        return ZD_FAIL(kCls, method, "asnOct", 21, asnOct.getErrorMessage());
      }
      out.keyId = asnOct.getValue();
      haveKeyId = true;
    } else if (oid == "2 5 29 17") {
      // Kept as the encoded extension value, the form in which parseCertList compares it with the
      // CRL's issuer alternative name.
      out.altName = extension.getExtensionValue();
    } else if (oid == "2 5 29 15") {
      // cRLSign is bit 6: mask 02 of the first octet after the unused-bits
      // octet.  A key usage that does not decode grants nothing.
      ASN1BitString asnOct;
      const bool decoded = asnOct.fromASN1Object(extension.getExtensionValue()) == 0;
      const BinStr& v = asnOct.getValue();
      // getValue begins with the unused-bits octet. A value of 01 06 gives 06 & 02 = 02 and
      // passes, while 05 A0 gives A0 & 02 = 0 and is refused; a value of one octet holds no bits
      // at all. The test applies where the extension is present, as in RFC 5280 6.3.3.
      if (!decoded || v.getLength() < 2 || !(v.data()[1] & 0x02)) {
        return ZD_FAIL(kCls, method, "asnOct", 22, "The KeyUsage in the IssuerCert does not have crlSign bit.");
      }
    }
  }
  // Without a subject key identifier extension the digest takes its place, so the CRL's authority
  // key identifier still has something to be compared with.
  if (!haveKeyId) {
    const BinStr keyBits(pPubKeyInfo.getSubjectPublicKey());
    if (pPubKeyInfo.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pSubjectPublicKeyInfo", 23, pPubKeyInfo.getErrorMessage());
    }
    QKHash hash;
    if (hash.DigestData(kSha1, keyBits, out.keyId) != 0) {
      return ZD_FAIL(kCls, method, "hash", 24, "Making Subject PublicKey's digest is failed.");
    }
  }
  return 0;
}

// 10: the issuing distribution point: the indirect flag, the names against
// the subject's distribution points and the scope flags against the subject.
int TCertListProcess::checkIssuingDistributionPoint(const BinStr& value, const BinStr* subjectCert, bool subjectIsCA,
                                                    RCRLDistPointsSyntax& subjectDPs) {
  const char* method = "parseCertList";
  RIssuingDistributionPoint idp;
  if (idp.fromASN1Object(value) != 0) {
    return ZD_FAIL(kCls, method, "idp", 33, idp.getErrorMessage());
  }
  // The subject's cRLIssuer named this CRL's issuer, so the CRL itself must confirm that it is
  // indirect.
  if (m_bIndirectCRL && !idp.getIndirectCRL()) {
    return ZD_FAIL(kCls, method, "indirectCRL", 34, "The CRL does not contain an IDP with the indirectCRL boolean asserted.");
  }
  if (idp.getBitMask() & RIssuingDistributionPoint::kDistributionPoint) {
    // A CRL that names a distribution point speaks only for certificates that refer to that point,
    // which cannot be told without the subject.
    if (!subjectCert) {
      return ZD_FAIL(kCls, method, "indirectCRL", 35, "The Subject Cert is required.");
    }
    RDistributionPointName& idpName = idp.getDistributionPoint();
    bool matched = false;
    // One matching distribution point is enough. A subject that has none leaves matched false and
    // ends in code 39.
    for (int j = 0; j < subjectDPs.getCount() && !matched; ++j) {
      RDistributionPoint dp;
      if (dp.fromASN1Object(subjectDPs.get(j)) != 0) {
        return ZD_FAIL(kCls, method, "dp", 36, dp.getErrorMessage());
      }
      // Only full names are compared. A CRL whose name is given relative to its issuer matches no
      // distribution point and ends in code 39.
      if (idpName.getBitMask() != RDistributionPointName::kFullName) continue;
      // A distribution point may leave out its name and give only cRLIssuer; RFC 5280 6.3.3 then
      // has the CRL's name matched against that.
      if (dp.getBitMask() & RDistributionPoint::kDistributionPoint) {
        if (dp.getDistributionPoint().getBitMask() != RDistributionPointName::kFullName) continue;
        if (existMatchName(idpName.getFullName(), dp.getDistributionPoint().getFullName(), &matched) != 0) {
          return ZD_FAIL(kCls, method, "this", 37, m_bsErrorText);
        }
      } else if (dp.getBitMask() & RDistributionPoint::kCRLIssuer) {
        if (existMatchName(idpName.getFullName(), dp.getCRLIssuer(), &matched) != 0) {
          return ZD_FAIL(kCls, method, "this", 38, m_bsErrorText);
        }
      }
    }
    if (!matched) {
      return ZD_FAIL(kCls, method, "dpName", 39,
                     "The issuingDistributionPoint does not match a distribution point of the subject Certificate.");
    }
  }
  if (subjectCert) {
    if (idp.getOnlyContainsUserCerts() && subjectIsCA) {
      return ZD_FAIL(kCls, method, "dpName", 40,
                     "The onlyContainsUserCerts is true but, the subject Certificate is CA Certificate.");
    }
    if (idp.getOnlyContainsCACerts() && !subjectIsCA) {
      return ZD_FAIL(kCls, method, "dpName", 41,
                     "The onlyContainsCACerts is true but, the subject Certificate is User Certificate.");
    }
    // The subject was decoded as a public-key certificate, so a CRL for attribute certificates
    // alone cannot cover it.
    if (idp.getOnlyContainsAttributeCerts()) {
      return ZD_FAIL(kCls, method, "dpName", 42, "The onlyContainsAttributeCerts is asserted.");
    }
  }
  // Without onlySomeReasons a CRL covers all reasons. With only some of them, a serial missing
  // from the list could still be revoked for another reason.
  if ((idp.getBitMask() & RIssuingDistributionPoint::kOnlySomeReasons) && !coversAllReasons(idp.getOnlySomeReasons())) {
    return ZD_FAIL(kCls, method, "onlySomeReasons", 45, "The CRL covers only some revocation reasons.");
  }
  return 0;
}

// A list with an entry extension it cannot interpret marked critical is
// not used (RFC 5280 5.3): the entry may say something that changes what
// the listing means.
int TCertListProcess::checkEntryExtensions(TTBSCertList& tbs) {
  // The entry extensions reasonCode, holdInstructionCode, invalidityDate and certificateIssuer of
  // the X.509 profile, in this order.
  static const char* const kKnown[] = {"2 5 29 21", "2 5 29 23", "2 5 29 24", "2 5 29 29"};
  const char* method = "parseCertList";
  ASN1Sequence entries;
  if (entries.fromASN1Object(tbs.getRevokedCertificates()) != 0) {
    return ZD_FAIL(kCls, method, "m_pTBSCertList", 47, entries.getErrorMessage());
  }
  // Tag and length of a BOOLEAN. critical defaults to FALSE and DER leaves defaults out, so a
  // critical extension carries 01 01 FF. A chance hit, such as a serial containing 01 01, costs
  // one full decoding and nothing more, while entries without the pair are passed by undecoded,
  // which matters in a long list.
  static const uint8_t kBooleanHead[] = {0x01, 0x01};
  for (int i = 0; i < entries.getComponentCount(); ++i) {
    const zd::ByteReader view = entries.viewComponent(i);
    // Without a BOOLEAN no extension of the entry is critical.
    if (!view.contains(kBooleanHead, sizeof kBooleanHead)) continue;
    RRevokedCertificate entry;
    if (entry.fromASN1Object(view.copy()) != 0) {
      return ZD_FAIL(kCls, method, "m_pTBSCertList", 47, entry.getErrorMessage());
    }
    RExtensions& exts = entry.getCrlEntryExtensions();
    const int n = (entry.getBitMask() & 1) ? exts.getCount() : 0;
    for (int k = 0; k < n; ++k) {
      RExtension extension;
      if (extension.fromASN1Object(exts.get(k)) != 0) {
        return ZD_FAIL(kCls, method, "extension", 29, extension.getErrorMessage());
      }
      if (!extension.isCritical()) continue;
      const BinStr oid(extension.getExtensionID());
      bool known = false;
      for (const char* k2 : kKnown) known = known || oid == k2;
      if (!known) {
        return ZD_FAIL(kCls, method, "extension", 43,
                       zd::format("CRL Entry Extension(%s, critical) is UNKNOWN", oid.c_str()));
      }
    }
  }
  return 0;
}

// Records the key identifier, issuer name and serial that are present, each under its own kind.
// Only the key identifier is compared with the issuer certificate; the other two are just made
// available through getExtensionValue.
int TCertListProcess::checkAuthorityKeyIdentifier(bool critical, const BinStr& akiValue, const BinStr& issuerKeyId) {
  const char* method = "checkAuthorityKeyIdentifier";
  RAuthorityKeyIdentifier authorityKeyId;
  if (authorityKeyId.fromASN1Object(akiValue) != 0) {
    return ZD_FAIL(kCls, method, "authorityKeyId", 1, authorityKeyId.getErrorMessage());
  }
  const uint8_t bits = authorityKeyId.getBitMask();
  if (bits & RAuthorityKeyIdentifier::kKeyIdentifier) {
    const BinStr keyId(authorityKeyId.getKeyIdentifier());
    if (authorityKeyId.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "authorityKeyId", 2, authorityKeyId.getErrorMessage());
    }
    // An empty issuerKeyId means there is nothing to compare with. A difference is an error when
    // the extension is critical and a warning otherwise, and in the second case the CRL's value is
    // still recorded below.
    if (!issuerKeyId.isEmpty() && keyId != issuerKeyId) {
      if (critical) {
        return ZD_FAIL(kCls, method, "authorityKeyId", 3,
                       "CRL AuthorityKeyIdentifier is different from Issuer SubjectKeyIdentifier.");
      }
      m_bsWarning += "SubjectKeyIdentifier value in Issuer Certificate is different from AuthorityKeyIdentifier in CRL.\r\n";
    }
    if (setExtension(kAuthorityKeyId, keyId) != 0) {
      return ZD_FAIL(kCls, method, "this", 4, m_bsErrorText);
    }
  }
  if (bits & RAuthorityKeyIdentifier::kIssuer) {
    RGeneralNames& pGeneralNames = authorityKeyId.getAuthorityCertIssuer();
    // Only the first name of the list is read; further ones are passed over.
    const BinStr first(pGeneralNames.get(0));
    if (pGeneralNames.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pGeneralNames", 5, pGeneralNames.getErrorMessage());
    }
    RGeneralName generalName;
    if (generalName.fromASN1Object(first) != 0) {
      return ZD_FAIL(kCls, method, "generalName", 6, generalName.getErrorMessage());
    }
    // Only a directoryName has the DN text that is recorded.
    if (generalName.getBitMask() != RGeneralName::kDirectoryName) {
      return ZD_FAIL(kCls, method, "generalName", 7, "AuthorityCertIssuer is not DNSName.");
    }
    const BinStr dn(generalName.getDNformDirectoryName());
    if (generalName.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "generalName", 8, generalName.getErrorMessage());
    }
    if (setExtension(kAuthorityCertIssuer, dn) != 0) {
      return ZD_FAIL(kCls, method, "this", 9, m_bsErrorText);
    }
  }
  if (bits & RAuthorityKeyIdentifier::kSerial) {
    const BinStr serial(authorityKeyId.getAuthorityCertSerialNumberByteString());
    if (authorityKeyId.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "authorityKeyId", 8, authorityKeyId.getErrorMessage());
    }
    if (setExtension(kAuthorityCertSerial, serial) != 0) {
      return ZD_FAIL(kCls, method, "this", 9, m_bsErrorText);
    }
  }
  return 0;
}

// Appends the value to m_pCrlExtensions and notes its position under the kind, which works only
// while m_nIndex equals the number of components. If the first extension recorded is the CRL
// number, its slot gets 0 and the next recorded value position 1. When a kind comes twice, its
// slot moves to the later value, but both take up a position against the limit.
int TCertListProcess::setExtension(int kind, const BinStr& value) {
  const char* method = "setExtension";
  // The arrays exist only once parseCertList or restore has made them, so a call before that fails
  // here as well.
  if (m_nIndex >= CRL_EXTENSION_MAX_CNT || !m_pCrlExtIndex || !m_pCrlExtensions) {
    return ZD_FAIL(kCls, method, "m_nIndex", 1,
                   zd::format("The m_nIndex(%d) is more or equal than CRL_EXTENSION_MAX_CNT(%d)", m_nIndex,
                              CRL_EXTENSION_MAX_CNT));
  }
  m_pCrlExtIndex[kind] = m_nIndex;
  ++m_nIndex;
  // The OCTET STRING makes a well-formed component of any value, even the raw octets of a key
  // identifier or a DN text. getExtensionValue takes it off again.
  ASN1OctetString asnOct;
  asnOct.setValue(value);
  const BinStr der(asnOct.toASN1Object());
  if (asnOct.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "asnOct", 2, asnOct.getErrorMessage());
  }
  if (m_pCrlExtensions->addComponent(der) != 0) {
    return ZD_FAIL(kCls, method, "m_pCrlExtensions", 3, m_pCrlExtensions->getErrorMessage());
  }
  return 0;
}

// Compares each name of one list with each of the other until a pair agrees. Finding none is no
// error: the return is 0 and matched stays false, so callers test both.
int TCertListProcess::existMatchName(RGeneralNames& names1, RGeneralNames& names2, bool* matched) {
  const char* method = "existMatchName";
  *matched = false;
  for (int i = 0; i < names1.getCount(); ++i) {
    RGeneralName genName1;
    if (genName1.fromASN1Object(names1.get(i)) != 0) {
      return ZD_FAIL(kCls, method, "genName1", 1, genName1.getErrorMessage());
    }
    for (int j = 0; j < names2.getCount(); ++j) {
      RGeneralName genName2;
      if (genName2.fromASN1Object(names2.get(j)) != 0) {
        return ZD_FAIL(kCls, method, "genName2", 2, genName2.getErrorMessage());
      }
      const uint8_t kind = genName1.getBitMask();
      // The mask tells which alternative of the CHOICE is present, and names of different kinds
      // never match.
      if (kind != genName2.getBitMask()) continue;
      bool same = false;
      switch (kind) {
        case RGeneralName::kRfc822Name:
          // The statuses count as well, so that two names that cannot be read do not match on
          // whatever their getters returned. Here and in the next three cases the text or octets
          // must be identical: URIs that differ only in letter case do not match.
          same = BinStr(genName1.getRFC822Name()) == genName2.getRFC822Name() && genName1.getStatus() == 0 &&
                 genName2.getStatus() == 0;
          break;
        case RGeneralName::kDnsName:
          same = BinStr(genName1.getDNSName()) == genName2.getDNSName() && genName1.getStatus() == 0 &&
                 genName2.getStatus() == 0;
          break;
        case RGeneralName::kUri:
          same = BinStr(genName1.getUniformResourceIdentifier()) == genName2.getUniformResourceIdentifier() &&
                 genName1.getStatus() == 0 && genName2.getStatus() == 0;
          break;
        case RGeneralName::kIpAddress:
          same = BinStr(genName1.getIPAddress()) == genName2.getIPAddress() && genName1.getStatus() == 0 &&
                 genName2.getStatus() == 0;
          break;
        // Directory names go through CompareByName, the same test that the issuer names get,
        // instead of being compared as raw values.
        case RGeneralName::kDirectoryName: {
          RRDNSequence dn1, dn2;
          if (dn1.fromASN1Object(genName1.getRawValue()) != 0) {
            return ZD_FAIL(kCls, method, "dn1", 3, dn1.getErrorMessage());
          }
          if (dn2.fromASN1Object(genName2.getRawValue()) != 0) {
            return ZD_FAIL(kCls, method, "dn2", 4, dn2.getErrorMessage());
          }
          same = UDNSettings::CompareByName(dn1, dn2) == 0;
          break;
        }
        // Any other name form counts as no match.
        default:
          break;
      }
      if (same) {
        *matched = true;
        return 0;
      }
    }
  }
  return 0;
}

// Looks the serial up in the list decoded by the last parseCertList call. Since revoked is set to
// false before the search, it reads false after a failed search too, so the return code must be
// tested before the answer is used.
int TCertListProcess::isRevoked(const BinStr& serial, bool* revoked, BinStr* entry, bool contentsOctets) {
  const char* method = "isRevoked";
  if (!m_pTBSCertList) {
    return ZD_FAIL(kCls, method, "m_pTBSCertList", 1, "First, use parseCertList");
  }
  if (revoked) *revoked = false;
  if (m_pTBSCertList->isRevoked(serial, revoked, entry, contentsOctets) != 0) {
    return ZD_FAIL(kCls, method, "m_pTBSCertList", 2, m_pTBSCertList->getErrorMessage());
  }
  return 0;
}
