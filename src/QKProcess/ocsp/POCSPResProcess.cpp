/*
 * Decodes an OCSP response, checks who signed it and fills a table with one entry for each
 * certificate answered. parseOcspResponse does the work in a fixed order: response status,
 * ResponderID, certificates, choice of signer, signature, authorization, and only then the entries
 * and the nonce. The ResponderID is kept as a key hash or a name, which findResponderCert compares
 * with the certificates in m_pCerts. The issuer certificate and check time are read during the
 * parse, so they must be set before it. Afterwards getSingleResult and findSingleResult read the
 * table.
 */
#include "src/QKProcess/ocsp/POCSPResProcess.h"

#include <new>

#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/ocsp/ROCSPResponse.h"
#include "src/QKProcess/cert/PCertUtil2.h"

static const char* const kCls = "POCSPResProcess";

namespace {

const char* const kBasicOid = "1 3 6 1 5 5 7 48 1 1";
const char* const kNonceOid = "1 3 6 1 5 5 7 48 1 2";
const char* const kExtKeyUsageOid = "2 5 29 37";
const char* const kOcspSigningOid = "1 3 6 1 5 5 7 3 9";

// The subject Name DER of a certificate, untagged; empty when unreadable.
BinStr subjectOf(const BinStr& cert) {
  // Because an unreadable certificate yields an empty name, callers rule out an empty name before
  // comparing; otherwise two unreadable names would count as equal.
  PCertUtil2 util;
  BinStr subject = util.getSubject(cert);
  return util.getStatus() == 0 ? subject : BinStr();
}

// True only when the extended key usage lists the OCSP signing purpose itself. An unreadable
// certificate, a missing extension and an undecodable list all count as no.
bool hasOcspSigning(const BinStr& cert) {
  PCertUtil2 util;
  if (util.setCertificate(cert) != 0) return false;
  const BinStr eku = util.getExtensionValue(kExtKeyUsageOid);
  if (util.getStatus() != 0) return false;
  ASN1Sequence purposes;
  if (purposes.fromASN1Object(eku) != 0) return false;
  for (int i = 0; i < purposes.getComponentCount(); ++i) {
    ASN1ObjectIdentifier oid;
    // A purpose that does not decode is passed over and the search goes on. The blank passed to
    // getOID gives the text the same form as the constant.
    if (oid.fromASN1Object(purposes.getComponent(i)) == 0 && oid.getOID(' ') == kOcspSigningOid) return true;
  }
  return false;
}

}  // namespace

// The table was allocated as an array and needs delete[]; both pointers may still be null.
POCSPResProcess::~POCSPResProcess() {
  delete[] m_stSingleRes;
  delete m_pCerts;
}

// Reports under parseOcspResponse even when called from checkResponderAuthorized, so codes 23 and
// 24 belong to the same numbering as the steps of the parse.
int POCSPResProcess::fail(int code, const char* var, const char* inner) {
  return ZD_FAIL(kCls, "parseOcspResponse", var, code, inner);
}

// The parse clears both forms of the ResponderID and fills one, so a single branch applies to the
// whole list. The first match in the order of the response wins.
int POCSPResProcess::findResponderCert() {
  for (int i = 0; i < m_pCerts->getComponentCount(); ++i) {
    const BinStr cert = m_pCerts->getComponent(i);
    if (!m_bsResponderKeyHash.isEmpty()) {
      PCertUtil2 util;
      // The comparison runs first, so getStatus speaks of this very lookup, and a failed one
      // cannot match.
      if (util.getSubjectKeyId(cert) == m_bsResponderKeyHash && util.getStatus() == 0) return i;
    } else if (!m_bsResponderNameDer.isEmpty() && subjectOf(cert) == m_bsResponderNameDer) {
      return i;
    }
  }
  return -1;
}

// Accepts the issuer itself or a certificate that the issuer signed, that names it as issuer and
// that is marked for OCSP signing. It judges only the certificate; that the certificate's key
// signed the response is established by the caller beforehand.
int POCSPResProcess::checkResponderAuthorized(const BinStr& signer) {
  // With no issuer certificate set there is nothing to compare with, and the result is 0. An
  // issuer that signs its own responses is recognized by equal bytes and needs no extended key
  // usage.
  if (m_bsIssuerCert.isEmpty() || signer == m_bsIssuerCert) return 0;
  PPublicKey publicKey;
  if (subjectOf(m_bsIssuerCert).isEmpty() || publicKey.isIssuerCert(m_bsIssuerCert, signer, false) != 0) {
    return fail(23, "signer", "The responder certificate is not issued by the certificate's issuer.");
  }
  PCertUtil2 util;
  if (util.setCertificate(signer) != 0 || util.getIssuer() != subjectOf(m_bsIssuerCert)) {
    return fail(23, "signer", "The responder certificate is not issued by the certificate's issuer.");
  }
  if (!hasOcspSigning(signer)) return fail(24, "signer", "The responder certificate is not authorized for OCSP signing.");
  return 0;
}

int POCSPResProcess::parseOcspResponse(const BinStr& der) {
  // Allocated once at full size and used again by later parses.
  if (m_stSingleRes == nullptr) m_stSingleRes = new (std::nothrow) OCSPSingleResult[kMaxSingleResponses];
  if (m_stSingleRes == nullptr) return fail(1, "m_stSingleRes", "The memory allocation is failed.");

  ROCSPResponse ocspResp;
  if (ocspResp.fromASN1Object(der) != 0) return fail(2, "ocspResp", ocspResp.getErrorMessage().c_str());
  m_nResponseStatus = ocspResp.getResponseStatus();
  // An error status comes without response bytes, so there is nothing more to read. A return of 0
  // therefore does not mean that there are entries; look at getResponseStatus first.
  if (m_nResponseStatus != 0) return 0;
  if (!(ocspResp.getBitMask() & ROCSPResponse::kResponseBytes)) {
    return fail(3, "ocspResp", "Response Bytes does not exist.");
  }
  RResponseBytes& respBytes = ocspResp.getResponseBytes();
  if (respBytes.getResponseType() != kBasicOid) {
    return fail(4, "pRespBytes", "Response type is not OID_id_pkix_ocsp_basic.");
  }
  RBasicOCSPResponse basicOCSPRes(respBytes.getResponse());
  if (basicOCSPRes.getStatus() != 0) return fail(5, "basicOCSPRes", basicOCSPRes.getErrorMessage().c_str());
  RResponseData& respData = basicOCSPRes.getTBSResponseData();
  // The version field is optional and defaults to v1, so its absence is accepted and only a
  // written value other than 0 is refused.
  if ((respData.getBitMask() & RResponseData::kVersion) && respData.getVersion() != 0) {
    return fail(6, "pRespData", "ResponseData Version is not v1(0).");
  }

  RResponderID& responderId = respData.getResponderID();
  // findResponderCert chooses its way of matching by which of these is not empty, so values of an
  // earlier parse must go.
  m_bsResponderKeyHash.clear();
  m_bsResponderName.clear();
  m_bsResponderNameDer.clear();
  if (responderId.getBitMask() == RResponderID::kByKey) {
    m_bsResponderKeyHash = responderId.getByKey();
  } else if (responderId.getBitMask() == RResponderID::kByName) {
    RRDNSequence name(responderId.getByName());
    // Inside the ResponderID the name carries a context tag, while a certificate's subject does
    // not. Without this step the DER kept below would equal no subject.
    name.dropTagging();
    const BinStr& first = name.get(0);
    if (name.getStatus() != 0) return fail(7, "pRDNSequence", name.getErrorMessage().c_str());
    // Only the first element of the name is kept here, for getResponderName; matching uses the
    // whole name in m_bsResponderNameDer.
    m_bsResponderName = first;
    m_bsResponderNameDer = name.toASN1Object();
  } else {
    return fail(8, "pResponderId", "Responder Id does not exist.");
  }

  // The signature covers the tbsResponseData as received, not as written
  // back: BER that is not DER verifies as it was signed.
  ASN1Sequence received;
  if (received.fromASN1Object(respBytes.getResponse()) != 0 || received.getComponentCount() < 1) {
    return fail(9, "pRespData", received.getErrorMessage().c_str());
  }
  const BinStr tbs = received.viewComponent(0).copy();

  // Certificates of an earlier parse are replaced, never added to.
  delete m_pCerts;
  m_pCerts = new (std::nothrow) ASN1Sequence;
  if (m_pCerts == nullptr) return fail(10, "m_pCerts", "Memory allocation is failed.");
  for (int i = 0; i < basicOCSPRes.getCertCount(); ++i) {
    const BinStr& cert = basicOCSPRes.getCerts(i);
    if (basicOCSPRes.getStatus() != 0 || m_pCerts->addComponent(cert, -1) != 0) {
      return fail(12, "m_pCerts", basicOCSPRes.getErrorMessage().c_str());
    }
    // Every certificate the response carries is decoded whole before any
    // of them can decide the verdict.
    RCertificate carried;
    if (carried.fromASN1Object(cert) != 0) return fail(12, "m_pCerts", carried.getErrorMessage().c_str());
  }
  // The signer is the certificate the ResponderID names; a response that
  // carries none may be signed by the issuer itself.
  m_bsSigner.clear();
  const int signerIndex = findResponderCert();
  if (signerIndex >= 0) {
    m_bsSigner = m_pCerts->getComponent(signerIndex);
  } else if (!m_bsIssuerCert.isEmpty() &&
             ((!m_bsResponderKeyHash.isEmpty() && PCertUtil2().getSubjectKeyId(m_bsIssuerCert) == m_bsResponderKeyHash) ||
              (!m_bsResponderNameDer.isEmpty() && subjectOf(m_bsIssuerCert) == m_bsResponderNameDer))) {
    m_bsSigner = m_bsIssuerCert;
  } else if (m_pCerts->getComponentCount() == 0) {
    return fail(kResponderCertRequired, "nCertsCnt", "Responder Cert is required.");
  } else {
    return fail(22, "pResponderId", "No certificate of the response matches the Responder Id.");
  }

  const BinStr signature = basicOCSPRes.getSignature();
  if (basicOCSPRes.getStatus() != 0) return fail(13, "basicOCSPRes", basicOCSPRes.getErrorMessage().c_str());
  PAlgorithmUtil algUtil;
  int hashAlg = 0;
  // The hash number comes from the response's own signature algorithm and is needed for the
  // verification below.
  if (algUtil.getHashAlgFromSignAlg(basicOCSPRes.getSignatureAlgorithm(), hashAlg) != 0) {
    return fail(14, "algUtil", algUtil.getErrorMessage().c_str());
  }
  PPublicKey publicKey;
  if (publicKey.verifySignatureWithCert(m_bsSigner, tbs, signature, hashAlg) != 0) {
    return fail(16, "publicKey", publicKey.getErrorMessage().c_str());
  }
  // fail has already reported the reason, so the code is passed on as it is.
  int rc = checkResponderAuthorized(m_bsSigner);
  if (rc != 0) return rc;

  m_tProducedAt = respData.getProducedAt();
  const int count = respData.getResponseCount();
  // The table has a fixed size, so the count is checked before any entry is written: 128 is
  // accepted, 129 fails.
  if (count > kMaxSingleResponses) return fail(17, "m_nSingleResCount", "SingleResponse count over(128)");
  m_nSingleResCount = count;
  // Times are widened to 64 bits so that adding the leeway to a 32-bit time cannot wrap. A check
  // time of 0 means the current time.
  const int64_t now = m_tCheckTime != 0 ? static_cast<int64_t>(m_tCheckTime) : static_cast<int64_t>(time(nullptr));
  for (int i = 0; i < count; ++i) {
    RSingleResponse singleResponse;
    if (singleResponse.fromASN1Object(respData.getResponses(i)) != 0) {
      BinStr text;
      text.format("fromASN1Object error : %s count(%d)", singleResponse.getErrorMessage().c_str(), i);
      return fail(19, "singleResponse", text.c_str());
    }
    OCSPSingleResult& entry = m_stSingleRes[i];
    // Resets what an earlier parse left in the slot, so fields the response omits read as their
    // defaults: reason -1, nextUpdate 0.
    entry = OCSPSingleResult();
    ROCSPCertID& certId = singleResponse.getCertID();
    entry.issuerNameHash = certId.getIssuerNameHash();
    entry.issuerKeyHash = certId.getIssuerKeyHash();
    entry.serialNumber = certId.getSerialNumber();
    entry.certID = certId.toASN1Object();
    entry.thisUpdate = singleResponse.getThisUpdate();
    if (singleResponse.getBitMask() & RSingleResponse::kNextUpdate) entry.nextUpdate = singleResponse.getNextUpdate();
    RCertStatus& status = singleResponse.getCertStatus();
    // The choice becomes text: "0" for good, the revocation time for revoked, "X" for anything
    // else. A revoked certificate is no failure of the parse, so the caller has to read
    // certStatus.
    if (status.getBitMask() == RCertStatus::kGood) {
      entry.certStatus = "0";
    } else if (status.getBitMask() == RCertStatus::kRevoked) {
      RRevokedInfo& revoked = status.getRevoked();
      entry.certStatus = revoked.getRevocationTime();
      // Reason 0 is a value of its own, so an absent reason stays at -1.
      if (revoked.getBitMask() & RRevokedInfo::kRevocationReason) entry.revocationReason = revoked.getRevocationReason();
    } else {
      entry.certStatus = "X";
    }
    // With now at 1000000 a thisUpdate of 1000300 still passes and 1000301 fails. One such entry
    // fails the whole parse, whichever certificate it is for.
    if (static_cast<int64_t>(entry.thisUpdate) > now + kClockSkew) {
      BinStr text;
      text.format("thisUpdate of SingleResponse(%d) is in the future.", i);
      return fail(25, "thisUpdate", text.c_str());
    }
    // Presence is taken from the bit mask, as an absent nextUpdate sets no limit. With now at
    // 1000000 a value of 999700 passes and 999699 fails.
    if ((singleResponse.getBitMask() & RSingleResponse::kNextUpdate) &&
        static_cast<int64_t>(singleResponse.getNextUpdate()) + kClockSkew < now) {
      BinStr text;
      text.format("nextUpdate of SingleResponse(%d) is in the past.", i);
      return fail(26, "nextUpdate", text.c_str());
    }
  }

  if (respData.getBitMask() & RResponseData::kResponseExtensions) {
    RExtensions& exts = respData.getResponseExtensions();
    for (int i = 0; i < exts.getCount(); ++i) {
      RExtension extension;
      if (extension.fromASN1Object(exts.get(i)) != 0) return fail(21, "extension", extension.getErrorMessage().c_str());
      // Should several nonce extensions be present, the last one is kept.
      if (extension.getExtensionID() == kNonceOid) m_bsNonce = extension.getExtensionValue();
    }
  }
  return 0;
}

BinStr& POCSPResProcess::getResponderCert() {
  m_nStatus = 0;
  m_bsResult.clear();
  // The list exists only once a parse has reached the certificates, so status 1 also follows a
  // first response that carried an error status.
  if (m_pCerts == nullptr) {
    ZD_REPORT(kCls, "getResponderCert", "m_pCerts", 1, "Use parseOcspResponse() at first.");
    m_nStatus = 1;
    return m_bsResult;
  }
  if (m_bsSigner.isEmpty()) {
    ZD_REPORT(kCls, "getResponderCert", "m_pCerts", 2, "The response has no verified signer.");
    m_nStatus = 2;
    return m_bsResult;
  }
  m_bsResult = m_bsSigner;
  return m_bsResult;
}

// The pointer leads into the table owned by this object: the next parse overwrites the entry and
// the destructor frees it.
OCSPSingleResult* POCSPResProcess::getSingleResult(int i) {
  if (m_stSingleRes == nullptr || i < 0 || i >= m_nSingleResCount) return nullptr;
  return &m_stSingleRes[i];
}

int POCSPResProcess::findSingleResult(const BinStr& certIdDer) {
  m_nStatus = 0;
  ROCSPCertID wanted;
  // A CertID that does not decode ends like one that is not found, with -1 and status 1. Both
  // sides are decoded and compared by matches, not as raw bytes, and the first match is returned.
  if (wanted.fromASN1Object(certIdDer) == 0) {
    for (int i = 0; i < m_nSingleResCount; ++i) {
      ROCSPCertID got;
      if (got.fromASN1Object(m_stSingleRes[i].certID) == 0 && got.matches(wanted)) return i;
    }
  }
  ZD_REPORT(kCls, "findSingleResult", "certID", 1, "No SingleResponse answers the CertID.");
  m_nStatus = 1;
  return -1;
}
