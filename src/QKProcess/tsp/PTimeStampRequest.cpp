/*
 * Assembles a time-stamp request in one request object that is created when first needed. The
 * setters store their input there in any order; the final step adds the version, encodes the
 * object and copies the DER out. The object stays in place afterwards, so later setters can alter
 * it and it can be encoded again.
 */
#include "src/QKProcess/tsp/PTimeStampRequest.h"

#include <new>

#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/QKCrypto/QKHash.h"

static const char* const kCls = "PTimeStampRequest";

PTimeStampRequest::PTimeStampRequest() = default;
PTimeStampRequest::~PTimeStampRequest() = default;

// Creates the request on first use. The code goes only into the report, so each caller must return
// the same number itself when this gives false.
bool PTimeStampRequest::ensureRequest(const char* method, int code) {
  if (!m_pTimeStampReq) m_pTimeStampReq.reset(new (std::nothrow) RTimeStampReq);
  if (!m_pTimeStampReq) {
    ZD_REPORT(kCls, method, "m_pTimeStampReq", code, "The memory allocation is failed.");
    return false;
  }
  return true;
}

// The digest and the algorithm identifier both come from the one number found for hashOID, so the
// imprint cannot name a different hash from the one used. Everything is built in locals first:
// codes 1 to 6 leave the request untouched.
int PTimeStampRequest::setMessageImprint(const BinStr& data, const char* hashOID) {
  const char* m = "setMessageImprint";
  PAlgorithmUtil algUtil;
  int alg = 0, mode = 0;
  if (algUtil.oid2code(hashOID, alg, &mode, 0) != 0) {
    return ZD_FAIL(kCls, m, "algUtil", 1, algUtil.getErrorMessage());
  }
  RAlgorithmIdentifier hashAlgorithm;
  if (algUtil.makeAlgorithmID(alg, hashAlgorithm) != 0) {
    return ZD_FAIL(kCls, m, "algUtil", 2, algUtil.getErrorMessage());
  }
  RMessageImprint messageImprint;
  if (messageImprint.setHashAlgorithm(hashAlgorithm) != 0) {
    return ZD_FAIL(kCls, m, "messageImprint", 4, messageImprint.getErrorMessage());
  }
  QKHash hash;
  BinStr digest;
  if (hash.DigestData(alg, data, digest) != 0) {
    return ZD_FAIL(kCls, m, "hash", 5, hash.getErrorMsg());
  }
  if (messageImprint.setHashedMessage(digest) != 0) {
    return ZD_FAIL(kCls, m, "messageImprint", 6, messageImprint.getErrorMessage());
  }
  if (!ensureRequest(m, 7)) return 7;
  if (m_pTimeStampReq->setMessageImprint(messageImprint) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 8, m_pTimeStampReq->getErrorMessage());
  }
  return 0;
}

int PTimeStampRequest::setReqPolicy(const BinStr& policyOID) {
  const char* m = "setReqPolicy";
  ASN1ObjectIdentifier asnOid;
  // The OID is parsed before the request is created, so a bad one on a fresh object does not make
  // makeTimeStampReq take something as set.
  if (asnOid.setOID(policyOID) != 0) {
    return ZD_FAIL(kCls, m, "asnOid", 1, asnOid.getErrorMessage());
  }
  if (!ensureRequest(m, 6)) return 6;
  if (m_pTimeStampReq->setReqPolicy(asnOid) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 2, m_pTimeStampReq->getErrorMessage());
  }
  return 0;
}

int PTimeStampRequest::setNonce(const BinStr& nonce) {
  const char* m = "setNonce";
  if (!ensureRequest(m, 6)) return 6;
  if (m_pTimeStampReq->setNonce(nonce) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 2, m_pTimeStampReq->getErrorMessage());
  }
  return 0;
}

int PTimeStampRequest::setCertReq(bool certReq) {
  const char* m = "setCertReq";
  if (!ensureRequest(m, 6)) return 6;
  if (m_pTimeStampReq->setCertReq(certReq) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 1, m_pTimeStampReq->getErrorMessage());
  }
  return 0;
}

int PTimeStampRequest::makeTimeStampReq(BinStr& out) {
  const char* m = "makeTimeStampReq";
  // Any setter that got past ensureRequest satisfies this test; it does not show that a message
  // imprint was set.
  if (!m_pTimeStampReq) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 1, "The timeStampReq information does not setted.");
  }
  if (m_pTimeStampReq->setVersion(1) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 2, m_pTimeStampReq->getErrorMessage());
  }
  if (m_pExtensions && m_pTimeStampReq->setExtensions(*m_pExtensions) != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 3, m_pTimeStampReq->getErrorMessage());
  }
  // The DER is copied to out only after the status is checked, so a failed encoding leaves the
  // caller's buffer alone.
  const BinStr& der = m_pTimeStampReq->toASN1Object();
  if (m_pTimeStampReq->getStatus() != 0) {
    return ZD_FAIL(kCls, m, "m_pTimeStampReq", 4, m_pTimeStampReq->getErrorMessage());
  }
  out = der;
  return 0;
}
