/*
 * Builds and reads the DER structures of an OCSP request. ROCSPCertID, RRequest, RSignature,
 * ROCSPRequest and RServiceLocator describe themselves in a static layout table, while RTBSRequest
 * is encoded and decoded by hand. A request is built from the inside out: a certificate id goes
 * into an RRequest, that into the list of an RTBSRequest, that into an ROCSPRequest, and the
 * optional signature last. Optional parts count as present only while their bit is set in
 * m_ucBitMask. Failures come back as small step codes whose meaning is local to the method that
 * gives them.
 */
#include "src/ASN1Pkix/ocsp/ROCSPRequest.h"

#include "src/ASN1/ASN1ObjectIdentifier.h"

using zd::rec::Tag;

// These labels name the reporting class in the failure macros and the layouts;
// RAcceptableResponses passes its own m_cls instead.
static const char* const kCertID = "ROCSPCertID";
static const char* const kRequest = "RRequest";
static const char* const kTBSRequest = "RTBSRequest";
static const char* const kSignature = "RSignature";
static const char* const kOCSPRequest = "ROCSPRequest";
static const char* const kServiceLocator = "RServiceLocator";

// ---- ROCSPCertID

const zd::rec::RecordLayout& ROCSPCertID::layout() {
  // Fields stand in the order of the components. Each has its own codes: a hashAlgorithm that is
  // not a SEQUENCE gives 5, an issuerNameHash that is not an OCTET STRING gives 8.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROCSPCertID, m_hashAlgorithm).universal(Tag::kSequence)
          .check(5, "hashAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(ROCSPCertID, m_issuerNameHash).universal(Tag::kOctetString)
          .check(8, "issuerNameHash component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(ROCSPCertID, m_issuerKeyHash).universal(Tag::kOctetString)
          .check(11, "issuerKeyHash component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(ROCSPCertID, m_serialNumber).universal(Tag::kInteger)
          .check(14, "serialNumber component is not ASN1_TAG_INTEGER.").decodeCodes(12, 13).encodeCode(4),
  };
  // Must follow fields, from which it is built. Code 2 stands for a wrong component count when
  // decoding but for the issuerNameHash step when encoding, so a code can be read only together
  // with the direction.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kCertID, fields).exactly(4, 2, "The number of components is not 4.").encodeCode(5);
  return s;
}

// The final 0 stands where optional members pass their presence bit: hashAlgorithm is mandatory
// and has none.
int ROCSPCertID::setHashAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kCertID, "setHashAlgorithm", alg, m_hashAlgorithm, 0);
}

// The number is built in a local first, so a refused value leaves the earlier m_serialNumber in
// place. Empty input is refused even if setBigInteger takes it.
int ROCSPCertID::setSerialNumber(const BinStr& bytes) {
  ASN1Integer serial;
  if (serial.setBigInteger(bytes, 0) != 0 || bytes.isEmpty()) {
    return ZD_FAIL(kCertID, "setSerialNumber", "m_serialNumber", 1,
                   bytes.isEmpty() ? "The serial number is empty." : serial.getErrorMessage().c_str());
  }
  m_serialNumber = serial;
  return 0;
}

// The reference is to m_bsResult, so copy the bytes before another call on this object writes that
// buffer.
BinStr& ROCSPCertID::getSerialNumber() {
  m_nStatus = 0;
  m_serialNumber.getBigInteger(m_bsResult, false);
  return m_bsResult;
}

// Compares the algorithm, both issuer hashes and the raw serial number. Of the algorithm
// identifier only the getAlgorithm value counts, so differing parameters do not prevent a match.
// Each status is read after its own getAlgorithm call; without these checks two unreadable
// algorithms could pass as equal.
bool ROCSPCertID::matches(ROCSPCertID& other) {
  const BinStr alg = m_hashAlgorithm.getAlgorithm();
  return m_hashAlgorithm.getStatus() == 0 && alg == other.m_hashAlgorithm.getAlgorithm() &&
         other.m_hashAlgorithm.getStatus() == 0 && getIssuerNameHash() == other.getIssuerNameHash() &&
         getIssuerKeyHash() == other.getIssuerKeyHash() && getRawSerialNumber() == other.getRawSerialNumber();
}

// ---- RRequest

const zd::rec::RecordLayout& RRequest::layout() {
  // Only reqCert is mandatory, so a request with one component is complete. The extensions are
  // recognised by their explicit tag [0].
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRequest, m_reqCert).universal(Tag::kSequence)
          .check(5, "reqCert component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRequest, m_singleRequestExtensions).explicitTag(0).optional(kSingleRequestExtensions)
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kRequest, fields).atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

int RRequest::setReqCert(const ROCSPCertID& certId) { return ZD_SET_MEMBER(kRequest, "setReqCert", certId, m_reqCert, 0); }

int RRequest::setSingleRequestExtensions(const RExtensions& exts) {
  // The caller's extensions may still carry the tag of the structure they came from, so tagging is
  // dropped on a copy and the argument stays untouched.
  RExtensions plain(exts);
  plain.dropTagging();
  int rc = ZD_SET_MEMBER(kRequest, "setSingleRequestExtensions", plain, m_singleRequestExtensions,
                         kSingleRequestExtensions);
  // The tag [0] goes on after the member has been replaced, and only if that succeeded.
  if (rc == 0) m_singleRequestExtensions.setExplicit(0, ASN1Object::kContextClass);
  return rc;
}

// ---- RTBSRequest

int RTBSRequest::setRequestorName(const RGeneralName& name) {
  // Member and presence bit change only after the name has been accepted, so a failure keeps the
  // earlier requestor name.
  RExplicitGeneralName fresh;
  if (fresh.setGeneralName(name) != 0) {
    return ZD_FAIL(kTBSRequest, "setRequestorName", "data", 1, fresh.getErrorMessage());
  }
  fresh.setExplicit(1, ASN1Object::kContextClass);
  m_requestorName = fresh;
  m_ucBitMask |= kRequestorName;
  return 0;
}

int RTBSRequest::setRequestExtensions(const RExtensions& exts) {
  RExtensions plain(exts);
  plain.dropTagging();
  int rc = ZD_SET_MEMBER(kTBSRequest, "setRequestExtensions", plain, m_requestExtensions, kRequestExtensions);
  if (rc == 0) m_requestExtensions.setExplicit(2, ASN1Object::kContextClass);
  return rc;
}

// The list stores the request's encoding, not the object: later changes to request do not reach
// the list. Code 1 means the request could not be encoded, 2 that the list refused it.
int RTBSRequest::addRequestList(RRequest& request) {
  const BinStr& der = request.toASN1Object();
  if (request.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kTBSRequest, "addRequestList", "data", 1, request.getErrorMessage());
  }
  if (m_requestList.addComponent(der, -1) != 0) {
    return ZD_FAIL(kTBSRequest, "addRequestList", "m_requestList", 2, m_requestList.getErrorMessage());
  }
  return 0;
}

BinStr& RTBSRequest::getRequest(int i) { return ZD_MEMBER_ELEMENT(kTBSRequest, "getRequest", m_requestList, i); }

// Components are added in the order fromASN1Object expects: version, requestorName, requestList,
// requestExtensions. The list is written whether or not anything was added to it. On failure the
// returned buffer is empty and getStatus gives the step, 1 to 6.
const BinStr& RTBSRequest::toASN1Object() {
  const char* m = "toASN1Object";
  m_nStatus = 0;
  m_bsResult.clear();
  ASN1Sequence asnSeq;
  auto fail = [&](int code, const char* var, const BinStr& inner) -> const BinStr& {
    ZD_REPORT(kTBSRequest, m, var, code, inner);
    m_nStatus = code;
    m_bsResult.clear();
    return m_bsResult;
  };
  // The version is written only if its bit is set. Decoding sets that bit when the component was
  // there, so a decoded request that spelled out its version does so again when encoded.
  if (m_ucBitMask & kVersion) {
    const BinStr& v = m_version.toASN1Object();
    if (m_version.getStatus() != 0) return fail(1, "m_version", m_version.getErrorMessage());
    asnSeq.addComponent(v, -1);
  }
  if (m_ucBitMask & kRequestorName) {
    m_requestorName.setExplicit(1, ASN1Object::kContextClass);
    const BinStr& n = m_requestorName.toASN1Object();
    if (m_requestorName.getStatus() == 1) return fail(2, "m_requestorName", m_requestorName.getErrorMessage());
    if (m_requestorName.getStatus() != 0) return fail(3, "asnRequestorName", m_requestorName.getErrorMessage());
    asnSeq.addComponent(n, -1);
  }
  const BinStr& list = m_requestList.toASN1Object();
  if (m_requestList.getStatus() != 0) return fail(4, "m_requestList", m_requestList.getErrorMessage());
  asnSeq.addComponent(list, -1);
  if (m_ucBitMask & kRequestExtensions) {
    m_requestExtensions.setExplicit(2, ASN1Object::kContextClass);
    const BinStr& e = m_requestExtensions.toASN1Object();
    if (m_requestExtensions.getStatus() != 0) return fail(5, "m_requestExtensions", m_requestExtensions.getErrorMessage());
    asnSeq.addComponent(e, -1);
  }
  // The outer tagging has to be on asnSeq before it is encoded; it is the counterpart of
  // takeTagging in fromASN1Object.
  giveTagging(asnSeq);
  m_bsResult = asnSeq.toASN1Object();
  if (asnSeq.getStatus() != 0) return fail(6, "asnSeq", asnSeq.getErrorMessage());
  return m_bsResult;
}

int RTBSRequest::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* m = "fromASN1Object";
  // Clearing the bits first keeps optional parts of an earlier decoding from counting as present,
  // although their members are not emptied.
  m_ucBitMask = 0;
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(kTBSRequest, m, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int n = asnSeq.getComponentCount();
  if (n < 1) {
    return ZD_FAIL(kTBSRequest, m, "nCount", 2, "At least 1 component is required.");
  }
  int i = 0;
  // Since requestList is mandatory, a lone component can only be the list; hence at least two are
  // needed before the first may be the version. The optional parts are told apart by their tag
  // number: 0 version, 1 requestorName, 2 requestExtensions.
  if (n >= 2 && asnSeq.getComponentTag(0) == -2 && asnSeq.getComponentOptionTagNo(0) == 0) {
    const BinStr v = asnSeq.getComponent(0);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kTBSRequest, m, "asnSeq", 3, asnSeq.getErrorMessage());
    }
    if (m_version.fromASN1Object(v) != 0) {
      return ZD_FAIL(kTBSRequest, m, "m_version", 4, m_version.getErrorMessage());
    }
    m_ucBitMask |= kVersion;
    ++i;
  }
  // Again one component must remain for the list. With n = 3 and a version read, i is 1 and two
  // remain, so a name is possible; with n = 2 only one remains, and it has to be the list.
  if (n - i >= 2 && asnSeq.getComponentTag(i) == -2 && asnSeq.getComponentOptionTagNo(i) == 1) {
    const BinStr name = asnSeq.getComponent(i);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kTBSRequest, m, "asnSeq", 5, asnSeq.getErrorMessage());
    }
    RExplicitGeneralName fresh;
    int rc = fresh.fromASN1Object(name);
    if (rc != 0) {
      // 6 the wrapper, 7 its component, 8 the name itself.
      const int code = rc == 3 ? 8 : rc == 2 ? 7 : 6;
      return ZD_FAIL(kTBSRequest, m, rc == 3 ? "m_requestorName" : "asnRequestorName", code, fresh.getErrorMessage());
    }
    m_requestorName = fresh;
    m_ucBitMask |= kRequestorName;
    ++i;
  }
  // i is below n here, because both optional steps advance only when another component follows.
  if (asnSeq.getComponentTag(i) != Tag::kSequence) {
    return ZD_FAIL(kTBSRequest, m, "asnSeq", 11, "requestList component is not ASN1_TAG_SEQUENCE.");
  }
  const BinStr list = asnSeq.getComponent(i);
  if (asnSeq.getStatus() != 0) {
    return ZD_FAIL(kTBSRequest, m, "asnSeq", 9, asnSeq.getErrorMessage());
  }
  if (m_requestList.fromASN1Object(list) != 0) {
    return ZD_FAIL(kTBSRequest, m, "m_requestList", 10, m_requestList.getErrorMessage());
  }
  ++i;
  // The list may have been the last component: with n = 1, i is now 1, so the bound is tested
  // before the tag is asked for.
  if (i < n && asnSeq.getComponentTag(i) == -2 && asnSeq.getComponentOptionTagNo(i) == 2) {
    const BinStr exts = asnSeq.getComponent(i);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kTBSRequest, m, "asnSeq", 12, asnSeq.getErrorMessage());
    }
    if (m_requestExtensions.fromASN1Object(exts) != 0) {
      return ZD_FAIL(kTBSRequest, m, "m_requestExtensions", 13, m_requestExtensions.getErrorMessage());
    }
    m_ucBitMask |= kRequestExtensions;
  }
  return 0;
}

// ---- RSignature

const zd::rec::RecordLayout& RSignature::layout() {
  // Algorithm and signature are mandatory; certs, under the explicit tag [0], may follow as a
  // third component.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSignature, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(5, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSignature, m_signature).universal(Tag::kBitString)
          .check(8, "signature component is not ASN1_TAG_BITSTRING.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RSignature, m_certs).explicitTag(0).optional(kCerts).decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kSignature, fields).atLeast(2, 2, "At least 2 components are required.", "asnSeq").encodeCode(4);
  return s;
}

int RSignature::setSignatureAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kSignature, "setSignatureAlgorithm", alg, m_signatureAlgorithm, 0);
}

void RSignature::setSignature(const BinStr& bytes) {
  // The contents of a BIT STRING begin with an octet counting the unused bits, 0 here because a
  // signature is whole octets: 256 signature bytes make 257 content bytes. The length is passed
  // explicitly because a zero octet would end a C string.
  BinStr contents(reinterpret_cast<const unsigned char*>("\0"), 1);
  contents += bytes;
  m_signature.setValue(contents);
}

BinStr& RSignature::getSignature() {
  m_nStatus = 0;
  unsigned int unused = 0;
  m_bsResult = m_signature.getBitString(&unused);
  return m_bsResult;
}

// An empty certificate is refused before m_certs is touched. The bytes are not parsed as a
// certificate here, and kCerts is set only once one has been added.
int RSignature::addCert(const BinStr& certDer) {
  if (certDer.isEmpty() || m_certs.addComponent(certDer, -1) != 0) {
    return ZD_FAIL(kSignature, "addCert", "m_certs", 1,
                   certDer.isEmpty() ? "The certificate is empty." : m_certs.getErrorMessage().c_str());
  }
  m_ucBitMask |= kCerts;
  return 0;
}

// ---- ROCSPRequest

const zd::rec::RecordLayout& ROCSPRequest::layout() {
  // An unsigned request has the single component tbsRequest; the signature follows under the
  // explicit tag [0].
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROCSPRequest, m_tbsRequest).universal(Tag::kSequence)
          .check(5, "tbsRequest component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(ROCSPRequest, m_optionalSignature).explicitTag(0).optional(kOptionalSignature)
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kOCSPRequest, fields).atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

int ROCSPRequest::setTBSRequest(const RTBSRequest& tbs) {
  return ZD_SET_MEMBER(kOCSPRequest, "setTBSRequest", tbs, m_tbsRequest, 0);
}

int ROCSPRequest::setTBSRequest(const BinStr& der) {
  RTBSRequest fresh;
  if (fresh.fromASN1Object(der) != 0) {
    return ZD_FAIL(kOCSPRequest, "setTBSRequest", "m_tbsRequest", 1, fresh.getErrorMessage());
  }
  // Reached only after a full decoding, so bad DER leaves the earlier TBS in place.
  // m_optionalSignature is not touched: set the signature after the TBS it covers.
  m_tbsRequest = fresh;
  return 0;
}

int ROCSPRequest::setSignature(const RSignature& signature) {
  int rc = ZD_SET_MEMBER(kOCSPRequest, "setSignature", signature, m_optionalSignature, kOptionalSignature);
  if (rc == 0) m_optionalSignature.setExplicit(0, ASN1Object::kContextClass);
  return rc;
}

// ---- RServiceLocator

const zd::rec::RecordLayout& RServiceLocator::layout() {
  // Issuer and locator are both plain SEQUENCEs, so position tells them apart: a single component
  // is the issuer.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RServiceLocator, m_issuer).universal(Tag::kSequence)
          .check(5, "issuer component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RServiceLocator, m_locator).universal(Tag::kSequence).optional(kLocator).decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kServiceLocator, fields).atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

int RServiceLocator::setIssuer(const RRDNSequence& issuer) {
  return ZD_SET_MEMBER(kServiceLocator, "setIssuer", issuer, m_issuer, 0);
}

int RServiceLocator::setLocator(const RAuthorityInfoAccessSyntax& locator) {
  return ZD_SET_MEMBER(kServiceLocator, "setLocator", locator, m_locator, kLocator);
}

// ---- RAcceptableResponses

int RAcceptableResponses::add(const char* oidText) {
  // A null oidText is handled as empty text, leaving setOID to judge it. Code 1 means the text was
  // refused, 2 that the identifier could not be encoded.
  ASN1ObjectIdentifier asnOid;
  if (asnOid.setOID(oidText ? oidText : "") != 0) {
    return ZD_FAIL(m_cls, "add", "asnOid", 1, asnOid.getErrorMessage());
  }
  const BinStr& der = asnOid.toASN1Object();
  if (asnOid.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(m_cls, "add", "asnOid", 2, asnOid.getErrorMessage());
  }
  m_SEQ.addComponent(der, -1);
  return 0;
}
