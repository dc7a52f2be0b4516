// Reads a signed certificate trust list: a ContentInfo of type signedData
// whose content is a CertificateTrustList.  The SignedData is verified by
// the SignedData processor; the list is decoded and what a trust decision
// needs is kept (the signer's and the carried CA certificates, the
// identifier, sequence number, times, hash algorithm and the hashes of the
// trusted certificates).  The decision itself is the caller's.
#pragma once
#include <ctime>
#include <memory>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/ctl/RCertificateTrustList.h"

class PCertificateTrustListsProcess : public PObject {
 public:
  enum : int { kNotSignedCtl = 4113 };

  PCertificateTrustListsProcess() = default;
  ~PCertificateTrustListsProcess() override = default;
  PCertificateTrustListsProcess(const PCertificateTrustListsProcess&) = delete;
  PCertificateTrustListsProcess& operator=(const PCertificateTrustListsProcess&) = delete;

  // A candidate signer for a SignedData that does not carry its signer's
  // certificate.  0; 1 no memory; 2 it cannot be added.
  int addSignerCert(const BinStr& certDER);
  // 0 or the failing step (4113: not a signed trust list at all).
  int parseCTL(const BinStr& der);

  time_t getThisUpdate() const { return m_tThisUpdate; }
  time_t getNextUpdate() const { return m_tNextUpdate; }
  int getVersion() const { return m_nVersion; }
  BinStr& getSignerCert() { return m_bsSignerCert; }
  BinStr& getCaCerts() { return m_bsCaCerts; }
  BinStr& getListIdentifier() { return m_bsListIdentifier; }
  BinStr& getSequenceNumber() { return m_bsSequenceNumber; }
  BinStr& getSubjectAlgorithm() { return m_bsSubjectAlgorithm; }
  BinStr& getNotice() { return m_bsNotice; }
  int getTrustedSubjectCount() const { return m_pTrustedSubjects ? m_pTrustedSubjects->getCount() : 0; }
  // The certificate hash of entry i in the result; status 1 no trusted
  // subjects, 2 no entry i, 3 the entry does not decode.
  BinStr& getTrustedCertHash(int i);

 private:
  template <typename List>
  int copyList(List& from, std::unique_ptr<List>& to, const char* fromVar, const char* toVar, int code);

  int32_t m_nVersion = 0;
  BinStr m_bsCaCerts;
  BinStr m_bsSignerCert;
  BinStr m_bsListIdentifier;
  BinStr m_bsSequenceNumber;
  BinStr m_bsSubjectAlgorithm;
  BinStr m_bsNotice;
  time_t m_tThisUpdate = 0;
  time_t m_tNextUpdate = 0;
  std::unique_ptr<RSubjectUsage> m_pSubjectUsage;
  std::unique_ptr<RTrustedSubjects> m_pTrustedSubjects;
  std::unique_ptr<ASN1Sequence> m_pSignerCerts;
};
