// Checks an OCSP response and reads it into a table of per-certificate
// results.  Only the basic response type of version 1 is taken.  The signer
// is the certificate of the response that matches its ResponderID (by name,
// or by the SHA-1 of its key bits); with the target's issuer certificate set
// the signer must be that issuer, or a certificate it issued that carries
// the OCSP-signing extended key usage.  Every SingleResponse must be current
// at the check time (thisUpdate not after it, nextUpdate not before it,
// both with kClockSkew of leeway).
//
// Use: setIssuerCert (strongly advised), parseOcspResponse, then
// getResponseStatus (above 0: the responder refused), getNonce against the
// nonce sent, and findSingleResult with the CertID asked for; never take an
// entry without matching its CertID.
#pragma once
#include <cstdint>
#include <ctime>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"

struct OCSPSingleResult {
  BinStr issuerNameHash;
  BinStr issuerKeyHash;
  // Without a leading sign octet.
  BinStr serialNumber;
  // "0" good, "X" unknown, else revoked: the revocationTime text as
  // received (20110304052312Z).
  BinStr certStatus;
  // CRLReason of a revoked entry that carries one, else -1.
  int32_t revocationReason = -1;
  uint32_t thisUpdate = 0;
  uint32_t nextUpdate = 0;  // 0 when absent
  // The CertID DER as received.
  BinStr certID;
};

class POCSPResProcess : public PObject {
 public:
  enum : int { kMaxSingleResponses = 128, kClockSkew = 300 };
  enum : int { kResponderCertRequired = 4118 };

  POCSPResProcess() = default;
  ~POCSPResProcess() override;
  POCSPResProcess(const POCSPResProcess&) = delete;
  POCSPResProcess& operator=(const POCSPResProcess&) = delete;

  // The issuer of the certificates asked about: the responder must be it or
  // be authorised by it; when the response carries no certificates, the
  // issuer named by the ResponderID is taken as the signer.
  void setIssuerCert(const BinStr& issuerCertDer) { m_bsIssuerCert = issuerCertDer; }
  // The time the response is judged at (default: now).
  void setCheckTime(time_t t) { m_tCheckTime = t; }

  // 0, or the code of the failing step; a responder's error status is no
  // failure (read getResponseStatus).
  int parseOcspResponse(const BinStr& der);

  int getResponseStatus() const { return m_nResponseStatus; }
  // The certificate that signed the response.
  BinStr& getResponderCert();
  BinStr& getNonce() { return m_bsNonce; }
  BinStr& getResponderKeyHash() { return m_bsResponderKeyHash; }
  BinStr& getResponderName() { return m_bsResponderName; }
  uint32_t getProducedAt() const { return m_tProducedAt; }
  int getSingleResponseCount() const { return m_nSingleResCount; }
  // Entry i of the last parse; null outside 0 to count-1.
  OCSPSingleResult* getSingleResult(int i);
  // The index of the entry whose CertID (hash algorithm, both hashes,
  // serial) equals certIdDer, or -1 (status 1) when none does.
  int findSingleResult(const BinStr& certIdDer);

 private:
  int fail(int code, const char* var, const char* inner);
  // The index in m_pCerts of the certificate the ResponderID names, or -1.
  int findResponderCert();
  int checkResponderAuthorized(const BinStr& signer);

  int32_t m_nResponseStatus = 0;
  ASN1Sequence* m_pCerts = nullptr;
  BinStr m_bsResponderKeyHash;
  BinStr m_bsResponderName;
  BinStr m_bsResponderNameDer;  // the whole Name, for matching a certificate
  BinStr m_bsNonce;
  uint32_t m_tProducedAt = 0;
  int32_t m_nSingleResCount = 0;
  OCSPSingleResult* m_stSingleRes = nullptr;
  BinStr m_bsIssuerCert;
  BinStr m_bsSigner;
  time_t m_tCheckTime = 0;
};
