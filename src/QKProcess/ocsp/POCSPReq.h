// Builds the DER of an OCSP request for one or more certificates: the
// CertID of each target from its issuer certificate (or from the target's
// own issuer name and authority key identifier), an optional requestor
// name, nonce and acceptable response types, unsigned or signed with the
// requestor's PKCS#8 key.  Made for one request: what is added accumulates
// and one make call ends the object's use.
//
// Every method returns 0 or the number of its failing step with the trail
// in getErrorMessage().  Hash OID texts are blank-separated arcs; null means
// SHA-1.
#pragma once
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/ocsp/ROCSPRequest.h"

class PCertUtil2;

class POCSPReq : public PObject {
 public:
  enum : int { kKeyUndecodable = 4108 };

  POCSPReq() = default;
  ~POCSPReq() override;
  POCSPReq(const POCSPReq&) = delete;
  POCSPReq& operator=(const POCSPReq&) = delete;

  // requestorName := directoryName of the certificate's subject.
  int setRequestorCert(const BinStr& certDer);
  // Targets added after this call carry a service-locator extension when
  // their certificate has an authority information access extension.
  void useServiceLocator() { m_bUseServiceLocator = 1; }
  // CertID hashed from the issuer certificate: the issuer's subject name
  // and its subjectPublicKey bits, with SHA-1, MD5 or SHA-256.
  int addTargetCertByCert(const BinStr& issuerCert, const BinStr& targetCert, const char* hashOid);
  // CertID from the target alone (SHA-1): its issuer name, and its
  // authority key identifier as the issuer key hash.  Right only where the
  // issuer's key identifier is the SHA-1 of its key bits; give the issuer
  // certificate whenever it is known.
  int addTargetCertByCert(const BinStr& targetCert);
  // A Request from given values; serviceLocator may be null or empty.
  int addTargetCertBySN(const BinStr& issuerNameHash, const BinStr& issuerKeyHash, const BinStr& serial,
                        const BinStr* serviceLocator, const char* hashOid);
  // out := the ServiceLocator DER for the target in certUtil, or left as it
  // is when none applies.
  int makeServiceLocator(PCertUtil2& certUtil, const BinStr& issuerName, BinStr& out);
  // One more nonce extension whose extnValue is the bytes as given.
  int setNonce(const BinStr& nonce);
  int addAcceptableResponseType(const char* oidText);
  // The OCSPRequest DER (unsigned), or with tbsOnly the TBSRequest DER.
  int makeOcspReq(BinStr& out, bool tbsOnly);
  // The signed OCSPRequest: privateKeyInfo an unencrypted PKCS#8 key (4108
  // otherwise), caCerts a SEQUENCE OF Certificate (may be empty), hashAlg a
  // provider hash number or 0 (HAS-160 for KCDSA keys, else SHA-1).
  int makeSigOcspReq(const BinStr& privateKeyInfo, const BinStr& signerCert, const BinStr& caCerts, BinStr& out,
                     int hashAlg);

  int getCertIDCount() const { return m_pTBSReq ? m_pTBSReq->getRequestCount() : 0; }
  // The CertID DER of target i, in the order added, for finding its answer
  // with POCSPResProcess::findSingleResult; status 1 out of range.
  BinStr& getCertID(int i);

 private:
  bool ensureTBSRequest(const char* method, int code);

  RTBSRequest* m_pTBSReq = nullptr;
  RExtensions* m_pExtensions = nullptr;
  RAcceptableResponses* m_pAcceptableRes = nullptr;
  uint8_t m_bUseServiceLocator = 0;
};
