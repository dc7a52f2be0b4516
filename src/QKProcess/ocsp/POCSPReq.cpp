/*
 * Collects the parts of an OCSP request in members and encodes them as DER. The methods that add a
 * target reduce it to issuer name hash, issuer key hash and serial, and meet in addTargetCertBySN,
 * which appends one Request to m_pTBSReq. Nonces and response types wait in m_pExtensions and
 * m_pAcceptableRes until makeOcspReq moves them into the TBSRequest, so they must be given before
 * the make call. makeSigOcspReq first has makeOcspReq produce the TBSRequest DER, then signs
 * exactly those bytes. getCertID reads a stored target back, so that its answer can be looked up
 * in the response.
 */
#include "src/QKProcess/ocsp/POCSPReq.h"

#include <cstring>
#include <new>

#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"

static const char* const kCls = "POCSPReq";

namespace {

// OIDs are compared and set as text with single blanks between the arcs, so a dotted spelling of
// the same OID does not match.
const char* const kSha1 = "1 3 14 3 2 26";
const char* const kNonceOid = "1 3 6 1 5 5 7 48 1 2";
const char* const kAcceptableOid = "1 3 6 1 5 5 7 48 1 4";
const char* const kServiceLocatorOid = "1 3 6 1 5 5 7 48 1 7";
const char* const kAiaOid = "1 3 6 1 5 5 7 1 1";
const char* const kAkiOid = "2 5 29 35";
const char* const kKcdsaKeyOid = "1 2 410 200004 1 100 2 1";
// Hash numbers as DigestData, makeSignAlgID and genSignature take them. HAS-160 serves only as the
// default signature hash of KCDSA keys; hashFromOid never yields it for a CertID.
enum : int { kMd5 = 3, kSha1Alg = 5, kSha256 = 6, kHas160 = 9 };

// The CertID hashes this builder offers; 0 for any other OID text.
int hashFromOid(const char* oid) {
  // Null selects SHA-1. The text must match exactly: "1 3 14 3 2 26" gives 5, while
  // "1.3.14.3.2.26" gives 0 and is refused by the callers.
  if (oid == nullptr || std::strcmp(oid, kSha1) == 0) return kSha1Alg;
  if (std::strcmp(oid, "1 2 840 113549 2 5") == 0) return kMd5;
  if (std::strcmp(oid, "2 16 840 1 101 3 4 2 1") == 0) return kSha256;
  return 0;
}

}  // namespace

// The three parts are owned through raw pointers, which is why the class cannot be copied. Parts
// that were not created are null, and deleting null does nothing.
POCSPReq::~POCSPReq() {
  delete m_pAcceptableRes;
  delete m_pExtensions;
  delete m_pTBSReq;
}

// Creates the TBSRequest on first use. The caller passes its own method name and step number, so
// that a failure is reported as its own; it then has to return that same number itself, as in
// ensureTBSRequest(m, 4) followed by return 4.
bool POCSPReq::ensureTBSRequest(const char* method, int code) {
  if (m_pTBSReq == nullptr) m_pTBSReq = new (std::nothrow) RTBSRequest;
  if (m_pTBSReq == nullptr) {
    ZD_REPORT(kCls, method, "m_pTBSReq", code, "The memory allocation is failed.");
    return false;
  }
  return true;
}

// The subject DER is decoded to an RDNSequence, wrapped as the directoryName choice of a
// GeneralName, and set as requestorName.
int POCSPReq::setRequestorCert(const BinStr& certDer) {
  const char* m = "setRequestorCert";
  PCertUtil2 certUtil;
  const BinStr subject = certUtil.getSubject(certDer);
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 1, certUtil.getErrorMessage());
  }
  RRDNSequence rdnSequence;
  if (rdnSequence.fromASN1Object(subject) != 0) {
    return ZD_FAIL(kCls, m, "rdnSequence", 2, rdnSequence.getErrorMessage());
  }
  RGeneralName generalName;
  if (generalName.setDirectoryName(rdnSequence) != 0) {
    return ZD_FAIL(kCls, m, "generalName", 3, generalName.getErrorMessage());
  }
  // Created only once the name is ready: makeOcspReq takes a non-null m_pTBSReq as a sign that
  // there is something to encode, so an unreadable certificate must not leave an empty one behind.
  if (!ensureTBSRequest(m, 4)) return 4;
  if (m_pTBSReq->setRequestorName(generalName) != 0) {
    return ZD_FAIL(kCls, m, "m_pTBSReq", 5, m_pTBSReq->getErrorMessage());
  }
  return 0;
}

// Takes name and key from the issuer certificate and only the serial and the access information
// from the target. One certUtil serves both certificates in turn, so the issuer's values must be
// read before the target is loaded.
int POCSPReq::addTargetCertByCert(const BinStr& issuerCert, const BinStr& targetCert, const char* hashOid) {
  const char* m = "addTargetCertByCert";
  const int hashAlg = hashFromOid(hashOid);
  if (hashAlg == 0) {
    BinStr text;
    // hashOid cannot be null here, since null maps to SHA-1 above, so the text always has
    // something to print.
    text.format("szHashAlgOID(%s) is not suported hash algorithm.", hashOid);
    return ZD_FAIL(kCls, m, "nHashAlg", 1, text);
  }
  PCertUtil2 certUtil;
  if (certUtil.setCertificate(issuerCert) != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 2, certUtil.getErrorMessage());
  }
  // The issuer's subject is hashed, which is the same name the target carries as its issuer. It is
  // kept in a variable of its own because makeServiceLocator needs it after certUtil has moved on
  // to the target.
  const BinStr issuerName = certUtil.getSubject();
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 3, certUtil.getErrorMessage());
  }
  QKHash hash;
  BinStr nameHash;
  if (hash.DigestData(hashAlg, issuerName, nameHash, 1) != 0) {
    return ZD_FAIL(kCls, m, "hash", 4, hash.getErrorMsg());
  }
  const BinStr keyBits = certUtil.getSubjectPublicKey();
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 5, certUtil.getErrorMessage());
  }
  BinStr keyHash;
  if (hash.DigestData(hashAlg, keyBits, keyHash, 1) != 0) {
    return ZD_FAIL(kCls, m, "hash", 6, hash.getErrorMsg());
  }
  // From here on certUtil describes the target; the hashes above already hold all that is needed
  // of the issuer's key.
  if (certUtil.setCertificate(targetCert) != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 7, certUtil.getErrorMessage());
  }
  // The serial's octets as the certificate carries them (sign octet
  // included), which is what the responder compares.
  BinStr serial = certUtil.getSerialNo();
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 8, certUtil.getErrorMessage());
  }
  // Stays empty when no service locator applies, and addTargetCertBySN then leaves the extension
  // out.
  BinStr locator;
  if (makeServiceLocator(certUtil, issuerName, locator) != 0) {
    return ZD_FAIL(kCls, m, "this", 9, m_bsErrorText);
  }
  // The OID text goes along unchanged, so the algorithm named in the CertID is the one both hashes
  // were made with.
  if (addTargetCertBySN(nameHash, keyHash, serial, &locator, hashOid) != 0) {
    return ZD_FAIL(kCls, m, "this", 10, m_bsErrorText);
  }
  return 0;
}

// Works without the issuer certificate: the name hash comes from the target's issuer field, and
// the key hash is copied from its authority key identifier instead of being computed.
int POCSPReq::addTargetCertByCert(const BinStr& targetCert) {
  const char* m = "addTargetCertByCert";
  PCertUtil2 certUtil;
  if (certUtil.setCertificate(targetCert) != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 1, certUtil.getErrorMessage());
  }
  const BinStr issuerName = certUtil.getIssuer();
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 2, certUtil.getErrorMessage());
  }
  QKHash hash;
  BinStr nameHash;
  if (hash.DigestData(kSha1Alg, issuerName, nameHash, 1) != 0) {
    return ZD_FAIL(kCls, m, "hash", 3, hash.getErrorMsg());
  }
  // The extension is required here, because nothing else in the target tells of the issuer's key.
  // A target without it fails with 4.
  const BinStr aki = certUtil.getExtensionValue(kAkiOid);
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "certUtil", 4, certUtil.getErrorMessage());
  }
  PAuthKeyIdentUtil authKeyUtil;
  BinStr text;
  if (authKeyUtil.parseAuthorityKeyIdentifer(aki, text) != 0) {
    return ZD_FAIL(kCls, m, "authKeyUtil", 5, authKeyUtil.getErrorMessage());
  }
  const BinStr keyId = authKeyUtil.getKeyIdentifier();
  // A SHA-1 value has 20 octets. An identifier of another length, or none at all, cannot stand in
  // for the key hash and is refused.
  if (keyId.getLength() != 20) {
    return ZD_FAIL(kCls, m, "bsKeyId", 6, "Issuer Key Id's length is not 20.");
  }
  const BinStr serial = certUtil.getSerialNo();
  BinStr locator;
  if (makeServiceLocator(certUtil, issuerName, locator) != 0) {
    return ZD_FAIL(kCls, m, "this", 7, m_bsErrorText);
  }
  // The algorithm is fixed to SHA-1 to agree with nameHash above and the 20-octet key identifier.
  if (addTargetCertBySN(nameHash, keyId, serial, &locator, kSha1) != 0) {
    return ZD_FAIL(kCls, m, "this", 8, m_bsErrorText);
  }
  return 0;
}

// certUtil must already hold the target certificate, as its access information is copied into the
// locator. The issuer name comes from the caller, which has it at hand from hashing.
int POCSPReq::makeServiceLocator(PCertUtil2& certUtil, const BinStr& issuerName, BinStr& out) {
  const char* m = "makeServiceLocator";
  if (m_bUseServiceLocator != 1) return 0;
  const BinStr aia = certUtil.getExtensionValue(kAiaOid);
  // Status 4096 is taken as the extension being absent, which is no failure: the return is 0 and
  // out stays as it was. Any other non-zero status ends the call with 1.
  if (certUtil.getStatus() == 4096) return 0;
  if (certUtil.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "pTargetCert", 1, certUtil.getErrorMessage());
  }
  RRDNSequence rdnSeq;
  if (rdnSeq.fromASN1Object(issuerName) != 0) {
    return ZD_FAIL(kCls, m, "rdnSeq", 2, rdnSeq.getErrorMessage());
  }
  RServiceLocator serviceLocator;
  if (serviceLocator.setIssuer(rdnSeq) != 0) {
    return ZD_FAIL(kCls, m, "serviceLocator", 3, serviceLocator.getErrorMessage());
  }
  RAuthorityInfoAccessSyntax access(aia);
  if (serviceLocator.setLocator(access) != 0) {
    return ZD_FAIL(kCls, m, "serviceLocator", 4, serviceLocator.getErrorMessage());
  }
  const BinStr& der = serviceLocator.toASN1Object();
  if (serviceLocator.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "serviceLocator", 5, serviceLocator.getErrorMessage());
  }
  // Assigned only after the encoding succeeded, so a failed call leaves out unchanged.
  out = der;
  return 0;
}

// Both addTargetCertByCert forms end here. The Request is completed in local objects and appended
// last, so a failure on the way leaves the targets added earlier as they were. The hashes are
// taken as given; their lengths are not compared with the algorithm.
int POCSPReq::addTargetCertBySN(const BinStr& issuerNameHash, const BinStr& issuerKeyHash, const BinStr& serial,
                                const BinStr* serviceLocator, const char* hashOid) {
  const char* m = "addTargetCertBySN";
  RAlgorithmIdentifier algId;
  if (hashOid != nullptr) {
    if (hashFromOid(hashOid) == 0) {
      BinStr text;
      text.format("szHashAlgOID(%s) is not suported hash algorithm.", hashOid);
      return ZD_FAIL(kCls, m, "nHashAlg", 2, text);
    }
    if (algId.setAlgorithm(hashOid, true) != 0) {
      return ZD_FAIL(kCls, m, "algId", 3, algId.getErrorMessage());
    }
  } else if (algId.setAlgorithm(kSha1, true) != 0) {
    return ZD_FAIL(kCls, m, "algId", 1, algId.getErrorMessage());
  }
  // A NULL parameters field, as the widespread responders and clients
  // write it, so a CertID built here equals theirs octet for octet.
  algId.setParameters(BinStr(reinterpret_cast<const unsigned char*>("\x05\x00"), 2));
  ROCSPCertID certId;
  if (certId.setHashAlgorithm(algId) != 0) {
    return ZD_FAIL(kCls, m, "certId", 1, certId.getErrorMessage());
  }
  certId.setIssuerNameHash(issuerNameHash);
  certId.setIssuerKeyHash(issuerKeyHash);
  if (certId.setSerialNumber(serial) != 0) {
    return ZD_FAIL(kCls, m, "certId", 2, certId.getErrorMessage());
  }
  RRequest request;
  if (request.setReqCert(certId) != 0) {
    return ZD_FAIL(kCls, m, "request", 3, request.getErrorMessage());
  }
  // Null and empty both mean that the target has no locator; the optional singleRequestExtensions
  // field is then not set.
  if (serviceLocator != nullptr && !serviceLocator->isEmpty()) {
    RExtension ext;
    if (ext.setExtensionID(kServiceLocatorOid) != 0) {
      return ZD_FAIL(kCls, m, "ext", 4, ext.getErrorMessage());
    }
    ext.setExtensionValue(*serviceLocator);
    RExtensions exts;
    if (exts.add(ext) != 0) {
      return ZD_FAIL(kCls, m, "exts", 5, exts.getErrorMessage());
    }
    if (request.setSingleRequestExtensions(exts) != 0) {
      return ZD_FAIL(kCls, m, "exts", 6, request.getErrorMessage());
    }
  }
  if (!ensureTBSRequest(m, 7)) return 7;
  if (m_pTBSReq->addRequestList(request) != 0) {
    return ZD_FAIL(kCls, m, "m_pTBSReq", 8, m_pTBSReq->getErrorMessage());
  }
  return 0;
}

// The extension is encoded at once and only its DER is kept, so an encoding error shows here and
// not in the make call. It reaches the request when makeOcspReq hands m_pExtensions over.
int POCSPReq::setNonce(const BinStr& nonce) {
  const char* m = "setNonce";
  RExtension extension;
  extension.setExtensionID(kNonceOid);
  extension.setExtensionValue(nonce);
  const BinStr& der = extension.toASN1Object();
  if (extension.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "extension", 1, extension.getErrorMessage());
  }
  if (m_pExtensions == nullptr) m_pExtensions = new (std::nothrow) RExtensions;
  if (m_pExtensions == nullptr) {
    return ZD_FAIL(kCls, m, "m_pExtensions", 2, "The memory allocation is failed.");
  }
  if (m_pExtensions->add(der) != 0) {
    return ZD_FAIL(kCls, m, "m_pExtensions", 3, m_pExtensions->getErrorMessage());
  }
  return 0;
}

// The types gather in one list, which makeOcspReq turns into a single extension, however many
// calls were made.
int POCSPReq::addAcceptableResponseType(const char* oidText) {
  const char* m = "addAcceptableResponseType";
  if (m_pAcceptableRes == nullptr) m_pAcceptableRes = new (std::nothrow) RAcceptableResponses;
  if (m_pAcceptableRes == nullptr) {
    return ZD_FAIL(kCls, m, "m_pAcceptableRes", 1, "The memory allocation is failed.");
  }
  if (m_pAcceptableRes->add(oidText) != 0) {
    return ZD_FAIL(kCls, m, "m_pAcceptableRes", 2, m_pAcceptableRes->getErrorMessage());
  }
  return 0;
}

// Moves the waiting extensions into the TBSRequest and encodes it, alone or inside an OCSPRequest
// without a signature.
int POCSPReq::makeOcspReq(BinStr& out, bool tbsOnly) {
  const char* m = "makeOcspReq";
  // Only a target or a requestor name creates the TBSRequest; a nonce or response types alone are
  // not enough and give 1.
  if (m_pTBSReq == nullptr) {
    return ZD_FAIL(kCls, m, "m_pTBSReq", 1, "The tbsReq does not setted.");
  }
  // The type list becomes the value of one more extension behind any nonce. It is appended to the
  // member list, so a second make call would append it again; this is why one make call ends the
  // object's use.
  if (m_pAcceptableRes != nullptr) {
    RExtension extension;
    if (extension.setExtensionID(kAcceptableOid) != 0) {
      return ZD_FAIL(kCls, m, "extension", 2, extension.getErrorMessage());
    }
    const BinStr& types = m_pAcceptableRes->toASN1Object();
    if (m_pAcceptableRes->getStatus() != 0) {
      return ZD_FAIL(kCls, m, "m_pAcceptableRes", 3, m_pAcceptableRes->getErrorMessage());
    }
    extension.setExtensionValue(types);
    const BinStr& der = extension.toASN1Object();
    if (extension.getStatus() != 0) {
      return ZD_FAIL(kCls, m, "extension", 4, extension.getErrorMessage());
    }
    if (m_pExtensions == nullptr) m_pExtensions = new (std::nothrow) RExtensions;
    if (m_pExtensions == nullptr || m_pExtensions->add(der) != 0) {
      return ZD_FAIL(kCls, m, "m_pExtensions", 2, "The memory allocation is failed.");
    }
  }
  // With neither nonce nor response types there is no list, and the optional requestExtensions
  // field stays unset.
  if (m_pExtensions != nullptr && m_pTBSReq->setRequestExtensions(*m_pExtensions) != 0) {
    return ZD_FAIL(kCls, m, "m_pTBSReq", 5, m_pTBSReq->getErrorMessage());
  }
  // This form gives makeSigOcspReq the bytes to sign.
  if (tbsOnly) {
    const BinStr& der = m_pTBSReq->toASN1Object();
    if (m_pTBSReq->getStatus() != 0) {
      return ZD_FAIL(kCls, m, "m_pTBSReq", 6, m_pTBSReq->getErrorMessage());
    }
    out = der;
    return 0;
  }
  ROCSPRequest ocspRequest;
  if (ocspRequest.setTBSRequest(*m_pTBSReq) != 0) {
    return ZD_FAIL(kCls, m, "ocspRequest", 7, ocspRequest.getErrorMessage());
  }
  const BinStr& der = ocspRequest.toASN1Object();
  if (ocspRequest.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "ocspRequest", 8, ocspRequest.getErrorMessage());
  }
  out = der;
  return 0;
}

// The same tbs bytes are put into the request and signed, so what the responder verifies is what
// was signed. Algorithm identifier and signature must both be made with the same hash number.
int POCSPReq::makeSigOcspReq(const BinStr& privateKeyInfo, const BinStr& signerCert, const BinStr& caCerts,
                             BinStr& out, int hashAlg) {
  const char* m = "makeSigOcspReq";
  BinStr tbs;
  if (makeOcspReq(tbs, true) != 0) {
    return ZD_FAIL(kCls, m, "bsTBSReq", 1, m_bsErrorText);
  }
  ROCSPRequest ocspRequest;
  if (ocspRequest.setTBSRequest(tbs) != 0) {
    return ZD_FAIL(kCls, m, "ocspRequest", 2, ocspRequest.getErrorMessage());
  }
  RPrivateKeyInfo keyInfo;
  // An undecodable key returns kKeyUndecodable instead of a step number, so a caller can tell a
  // bad key from other failures.
  if (keyInfo.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kCls, m, "privateKeyInfo", kKeyUndecodable, keyInfo.getErrorMessage());
  }
  RAlgorithmIdentifier& keyAlg = keyInfo.getPrivateKeyAlgorithm();
  const BinStr keyOid = keyAlg.getAlgorithm();
  if (keyAlg.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "pSigAlg", 4, keyAlg.getErrorMessage());
  }
  int hash = hashAlg;
  // A hash number given by the caller stands: 6 stays 6. With 0 the key type decides: a KCDSA key
  // gives 9, any other key 5.
  if (hash == 0) hash = keyOid == BinStr(kKcdsaKeyOid) ? kHas160 : kSha1Alg;
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier sigAlg;
  if (algUtil.makeSignAlgID(keyOid, hash, sigAlg) != 0) {
    return ZD_FAIL(kCls, m, "algUtil", 5, algUtil.getErrorMessage());
  }
  RSignature signature;
  if (signature.setSignatureAlgorithm(sigAlg) != 0) {
    return ZD_FAIL(kCls, m, "signature", 6, signature.getErrorMessage());
  }
  PPrivateKey privateKeySig;
  BinStr sig;
  if (privateKeySig.genSignature(privateKeyInfo, hash, tbs, sig, &signerCert, true, 0) != 0) {
    return ZD_FAIL(kCls, m, "privateKeySig", 7, privateKeySig.getErrorMessage());
  }
  signature.setSignature(sig);
  // The signer's certificate goes first, then those of caCerts in their order. An empty caCerts is
  // not decoded, since it is no SEQUENCE, and the signer then stands alone.
  signature.addCert(signerCert);
  if (!caCerts.isEmpty()) {
    RPCaPubs caPubs;
    if (caPubs.fromASN1Object(caCerts) != 0) {
      return ZD_FAIL(kCls, m, "caPubs", 8, caPubs.getErrorMessage());
    }
    for (int i = 0; i < caPubs.getCount(); ++i) signature.addCert(caPubs.get(i));
  }
  // The signature is handed over only when its algorithm, value and certificates are complete.
  if (ocspRequest.setSignature(signature) != 0) {
    return ZD_FAIL(kCls, m, "ocspRequest", 9, ocspRequest.getErrorMessage());
  }
  const BinStr& der = ocspRequest.toASN1Object();
  if (ocspRequest.getStatus() != 0) {
    return ZD_FAIL(kCls, m, "ocspRequest", 10, ocspRequest.getErrorMessage());
  }
  out = der;
  return 0;
}

// The stored Request is decoded again and its CertID encoded into m_bsResult, which the next call
// overwrites; copy the result to keep it.
BinStr& POCSPReq::getCertID(int i) {
  m_nStatus = 0;
  m_bsResult.clear();
  RRequest request;
  // The order matters: a missing TBSRequest is ruled out before its count is read, and the index
  // is checked before getRequest uses it.
  if (m_pTBSReq == nullptr || i < 0 || i >= m_pTBSReq->getRequestCount() ||
      request.fromASN1Object(m_pTBSReq->getRequest(i)) != 0) {
    ZD_REPORT(kCls, "getCertID", "m_pTBSReq", 1, "No target of that index.");
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = request.getReqCert().toASN1Object();
  return m_bsResult;
}
