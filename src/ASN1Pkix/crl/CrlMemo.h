// What CRL checking may keep from one validation to the next because it
// depends only on bytes: a CRL decoded and found sound (its signed part, its
// signature, its issuer's DN text, the revoked list counted and its entry
// extensions checked, and the serial index once a lookup built it), and per
// CRL the issuer certificates whose key verified its signature and that
// passed the issuer checks, with what those checks read from them, and
// per CRL, issuer and checked certificate what the whole check gave.  Each
// entry is keyed by the full bytes it came from (a changed byte of the CRL
// or of the issuer is another key); only what succeeded is kept, so a
// failure is found again, with its text, on the next call.  The times and
// everything about the certificate being checked are judged on every call.
// The owner keeps one per context; it is not shared between threads.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/BinStr.h"
#include "base/BoundedList.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/crl/TCertificateList.h"

class CrlMemo {
  static constexpr size_t kMaxCrls = 8;
  static constexpr size_t kMaxIssuers = 4;
  static constexpr size_t kMaxVerdicts = 8;

 public:
  // An issuer certificate that vouched for the CRL: its bytes, and the key
  // identifier and subjectAltName value the CRL's extensions are compared
  // against.
  struct Issuer {
    BinStr der;
    BinStr keyId;
    BinStr altName;
  };
  // A whole check found sound for an issuer and a subject certificate (by
  // their bytes): what it gave besides the times, which are judged anew.
  struct Verdict {
    BinStr issuerDer;
    BinStr subjectDer;
    BinStr warning;
    bool indirect = false;
    BinStr subjectSerial;
    std::vector<int32_t> extensionIndex;  // empty: the CRL has no extensions
    int32_t extensionCount = 0;
    ASN1Sequence extensionValues;
  };
  struct Decoded {
    BinStr der;
    TCertificateList list;
    BinStr signedBytes;  // the tbsCertList as received
    BinStr signature;
    bool signatureOk = false;  // else the signature's decoding text:
    BinStr signatureError;
    BinStr issuerDN;
    bool entriesChecked = false;  // revokedCount counted, entry extensions checked
    int revokedCount = 0;
    BoundedList<Issuer, kMaxIssuers> issuers;  // few per CRL
    BoundedList<std::shared_ptr<const Verdict>, kMaxVerdicts> verdicts;

    const Verdict* verdict(const BinStr& issuerDer, const BinStr& subjectDer) const {
      const auto* v = verdicts.find([&](const auto& v) { return v->subjectDer == subjectDer && v->issuerDer == issuerDer; });
      return v ? v->get() : nullptr;
    }
    void keepVerdict(std::shared_ptr<const Verdict> v) { verdicts.keep(std::move(v)); }
    const Issuer* issuer(const BinStr& issuerDer) const {
      return issuers.find([&](const Issuer& i) { return i.der == issuerDer; });
    }
    void keepIssuer(Issuer i) { issuers.keep(std::move(i)); }
  };

  // The kept CRL of these bytes, or null.  The one found moves to the front.
  std::shared_ptr<Decoded> find(const BinStr& der) {
    for (size_t i = 0; i < m_crls.size(); ++i) {
      if (m_crls[i]->der == der) {
        std::shared_ptr<Decoded> hit = m_crls[i];
        m_crls.erase(m_crls.begin() + static_cast<std::ptrdiff_t>(i));
        m_crls.insert(m_crls.begin(), hit);
        return hit;
      }
    }
    return nullptr;
  }
  // A validation reads a CRL and an ARL or two; the least recently used
  // goes when more are kept.
  void keep(const std::shared_ptr<Decoded>& crl) {
    if (m_crls.size() >= kMaxCrls) m_crls.pop_back();
    m_crls.insert(m_crls.begin(), crl);
  }

 private:
  std::vector<std::shared_ptr<Decoded>> m_crls;
};
