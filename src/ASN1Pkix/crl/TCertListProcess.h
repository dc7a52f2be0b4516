// Validation of one X.509 CRL against the certificate of its issuer and,
// optionally, the certificate whose revocation is being checked, and the
// lookup of a serial number on it.
//
//   TCertListProcess crl;
//   int rc = crl.parseCertList(crlDer, &issuerCertDer, &subjectCertDer);
//   if (rc == 0) crl.isRevoked(serial, &revoked, &entry);
//   else if (crl.isIndirectCRL()) ... find the CRL's own issuer and retry
//
// It checks, in this order: that the data is a CRL; the subject's
// distribution points and their cRLIssuer names (indirect CRLs); the CRL
// issuer against the issuer certificate's subject; the signature with the
// issuer's key; cRLSign in the issuer's keyUsage; and every CRL extension.
// A differing authority key identifier or issuer alternative name fails only
// when the CRL marks it critical; otherwise a warning line is kept.  It
// compares no times: thisUpdate and nextUpdate are the caller's to judge.
//
// Whether the CRL speaks for the subject at all is part of the answer: a
// CRL whose issuing distribution point matches none of the subject's
// distribution points (39), that covers only some reasons (45), that is a
// delta CRL (46) or whose signature was not checked because no issuer
// certificate was given (25) fails, and the caller treats it as a CRL that
// could not be obtained.  Every other non-zero code but 4114 (not a CRL)
// is an invalid CRL.
#pragma once
#include <cstdint>
#include <ctime>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"
#include <memory>

#include "src/ASN1Pkix/crl/CrlMemo.h"
#include "src/ASN1Pkix/crl/TCertificateList.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"

class RCertificate;

class TCertListProcess : public PObject {
 public:
  enum : int { kNotACrl = 4114 };
  static constexpr int CRL_EXTENSION_MAX_CNT = 15;
  // Kinds of recorded extension values.
  enum : int {
    kAuthorityKeyId = 0, kAuthorityCertIssuer = 1, kAuthorityCertSerial = 2, kIssuerAltName = 3, kCrlNumber = 4,
    kDeltaCrlIndicator = 5, kIssuingDistributionPoint = 6, kFreshestCrl = 7, kCrlScope = 8, kStatusReferrals = 9,
    kCrlStreamIdentifier = 10, kOrderedList = 11, kDeltaInfo = 12, kBaseUpdateTime = 13
  };

  TCertListProcess() = default;
  ~TCertListProcess() override;
  TCertListProcess(const TCertListProcess&) = delete;
  TCertListProcess& operator=(const TCertListProcess&) = delete;

  // What parsing may keep between objects (the owner's, outliving this
  // object; null, the default: nothing kept).
  void setMemo(CrlMemo* memo) { m_pMemo = memo; }
  // crl: the CRL DER; issuerCert, subjectCert: certificate DER or null;
  // subjectDecoded: the caller's record decoded from subjectCert, read
  // instead of decoding it again (null: decoded here).  Once per object.
  int parseCertList(const BinStr& crl, const BinStr* issuerCert, const BinStr* subjectCert,
                    RCertificate* subjectDecoded = nullptr);
  // serial as the certificate gives it (contents octets of its INTEGER, or
  // the magnitude without the sign octet); contentsOctets: the octets are
  // the contents as they stand, so a negative serial is looked up as one.
  // 1 before parseCertList, 2 a malformed revoked list.
  int isRevoked(const BinStr& serial, bool* revoked, BinStr* entry, bool contentsOctets = false);
  bool isIndirectCRL() const { return m_bIndirectCRL; }
  void getThisUpdate(time_t& t) const { t = static_cast<time_t>(m_tThisUpdate); }
  void getNextUpdate(time_t& t) const { t = static_cast<time_t>(m_tNextUpdate); }

  // What parseCertList gathered besides the answer.
  const BinStr& getWarning() const { return m_bsWarning; }
  const BinStr& getIssuerDN() const { return m_bsIssuerDN; }
  // The subject's serialNumber as RTBSCertificate::getSerialNumber(false)
  // gives it; empty without a subject.
  const BinStr& getSubjectSerial() const { return m_bsSubjectSerial; }
  const BinStr& getSignatureAlgorithm() const { return m_bsSignatureAlgorithm; }
  int getRevokedCount() const { return m_nRevokedCount; }
  // The recorded value of an extension kind (the extnValue octets; for the
  // authority key identifier its parts); null when none was recorded.
  const BinStr* getExtensionValue(int kind);

  // Steps of parseCertList.
  int checkEntryExtensions(TTBSCertList& tbs);
  int checkAuthorityKeyIdentifier(bool critical, const BinStr& akiValue, const BinStr& issuerKeyId);
  int setExtension(int kind, const BinStr& value);
  int existMatchName(RGeneralNames& names1, RGeneralNames& names2, bool* matched);

 private:
  int decodeCertList(const BinStr& crl);
  int checkIssuer(const BinStr& issuerCert, TTBSCertList& tbs, CrlMemo::Issuer& out);
  void keepVerdict(const BinStr& issuerCert, const BinStr& subjectCert);
  int restore(const CrlMemo::Verdict& kept, TTBSCertList& tbs);
  int checkIssuingDistributionPoint(const BinStr& value, const BinStr* subjectCert, bool subjectIsCA,
                                    RCRLDistPointsSyntax& subjectDPs);

  BinStr m_bsWarning;
  CrlMemo* m_pMemo = nullptr;
  // The decoded CRL: the memo's, or this object's own.
  std::shared_ptr<CrlMemo::Decoded> m_crl;
  // The CRL's TBSCertList, null before parseCertList decoded one: it lies
  // in m_crl, which keeps it alive.
  TTBSCertList* m_pTBSCertList = nullptr;
  int32_t m_nRevokedCount = 0;
  int64_t m_tThisUpdate = 0;
  int64_t m_tNextUpdate = 0;
  BinStr m_bsSignatureAlgorithm;
  BinStr m_bsIssuerDN;
  BinStr m_bsSubjectSerial;
  int32_t m_nIndex = 0;
  int32_t* m_pCrlExtIndex = nullptr;
  ASN1Sequence* m_pCrlExtensions = nullptr;
  bool m_bIndirectCRL = false;
  BinStr m_bsExtValue;
};
