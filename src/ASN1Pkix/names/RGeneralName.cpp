/*
 * Keeps one alternative of a GeneralName as raw DER and turns it into text or octets on request.
 * Decoding looks no deeper than the alternative's tag, so malformed contents show up later, in the
 * getter that reads them. The value getters share m_bsResult and m_nStatus: a returned reference
 * holds its value until the next call on the same object, and the status tells a failure from an
 * empty value. getRawValue instead hands out the stored alternative itself.
 */
#include "src/ASN1Pkix/names/RGeneralName.h"

#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1String.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/names/UDNSettings.h"

namespace {
const char* const kClass = "RGeneralName";
constexpr int kAlternatives = 9;
}  // namespace

int RGeneralName::fromASN1Object(const BinStr& der) {
  const char* method = "fromASN1Object";
  m_ucBitMask = 0;
  // der must not be this object's own getRawValue(), which is emptied here before der is read.
  m_alternative.clear();
  if (m_ucTaggedType != ASN1Object::kUntagged) {
    // A GeneralName under a tag of its own: the alternative is the one
    // component of that tag's contents.
    BinStr copy(der);
    ASN1Object::readAsUniversal(copy, 0x30);
    ASN1Sequence asnSeq;
    if (asnSeq.fromASN1Object(copy) != 0) {
      return ZD_FAIL(kClass, method, "asnSeq", 1, asnSeq.getErrorMessage());
    }
    m_alternative = asnSeq.getComponent(0);
  } else {
    m_alternative = der;
  }
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(m_alternative) != 0) {
    return ZD_FAIL(kClass, method, "asnObj", 2, asnObj.getErrorMessage());
  }
  const int n = asnObj.getOptionTagNo();
  if (asnObj.getTaggedType() == ASN1Object::kUntagged || asnObj.getTagClass() != ASN1Object::kContextClass || n < 0 ||
      n >= kAlternatives) {
    return ZD_FAIL(kClass, method, "m_ucBitMask", 3, "Any component is not chosen.");
  }
  // The choice is the tag number plus one, which leaves 0 for no choice: [4] gives 5,
  // kDirectoryName. It is set last, so a failed decode leaves kNone.
  m_ucBitMask = static_cast<uint8_t>(n + 1);
  return 0;
}

const BinStr& RGeneralName::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_ucBitMask == kNone) {
    ZD_REPORT(kClass, "toASN1Object", "m_ucBitMask", 1, "Any component does not chosen.");
    m_nStatus = 1;
    return m_bsResult;
  }
  if (m_ucTaggedType == ASN1Object::kUntagged) {
    // The stored octets go out unchanged, so an untagged name is written exactly as it was read.
    m_bsResult = m_alternative;
    return m_bsResult;
  }
  // IMPLICIT or EXPLICIT alike: the alternative keeps its own tag, so the
  // outer tag can only be a constructed wrapper around it.
  ASN1Sequence asnObj;
  asnObj.addComponent(m_alternative, -1);
  asnObj.setImplicit(m_nTagNo, m_ucTagClass);
  m_bsResult = asnObj.toASN1Object();
  if (asnObj.getStatus() != 0) {
    ZD_REPORT(kClass, "toASN1Object", "asnObj", 2, asnObj.getErrorMessage());
    m_nStatus = 2;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RGeneralName::setDirectoryName(const RRDNSequence& name) {
  const char* method = "setDirectoryName";
  // Encoding is not const, so it runs on a copy of the caller's name.
  RRDNSequence source(name);
  m_bsResult = source.toASN1Object();
  if (source.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "data", 1, source.getErrorMessage());
  }
  RRDNSequence rdnSequence;
  if (rdnSequence.fromASN1Object(m_bsResult) != 0) {
    return ZD_FAIL(kClass, method, "rdnSequence", 2, rdnSequence.getErrorMessage());
  }
  // Name is itself a CHOICE, so its tag must be explicit: A4, a length, then the complete SEQUENCE
  // of RDNs.
  rdnSequence.setExplicit(4, ASN1Object::kContextClass);
  const BinStr& der = rdnSequence.toASN1Object();
  if (rdnSequence.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "rdnSequence", 3, rdnSequence.getErrorMessage());
  }
  // The alternative and the choice change together, after the last step that can fail; on an error
  // the earlier name stays selected.
  m_alternative = der;
  m_bsResult.clear();
  m_ucBitMask = kDirectoryName;
  return 0;
}

BinStr& RGeneralName::getRawValue() {
  m_bsResult.clear();
  m_nStatus = 0;
  return m_alternative;
}

BinStr& RGeneralName::getOtherName(BinStr& typeId) {
  m_nStatus = 0;
  m_bsResult = m_alternative;
  // The [0] of otherName is implicit and hides the SEQUENCE tag. It is put back on the copy in
  // m_bsResult, so m_alternative keeps its A0.
  ASN1Object::readAsUniversal(m_bsResult, 0x30);
  RAnotherName anotherName;
  if (anotherName.fromASN1Object(m_bsResult) != 0) {
    ZD_REPORT(kClass, "getOtherName", "anotherName", 1, anotherName.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
    return m_bsResult;
  }
  BinStr id(anotherName.getTypeId());
  if (anotherName.getStatus() != 0) {
    ZD_REPORT(kClass, "getOtherName", "anotherName", 2, anotherName.getErrorMessage());
    m_nStatus = 2;
    m_bsResult.clear();
    return m_bsResult;
  }
  // The caller's typeId is written after both reads succeed, so it keeps its old content on
  // failure.
  typeId = id;
  m_bsResult = anotherName.getValue();
  return m_bsResult;
}

template <class T>
BinStr& RGeneralName::typedValue(const char* method, const char* var) {
  m_nStatus = 0;
  m_bsResult.clear();
  T value;
  // T gets the alternative with its context tag still on, for instance 82 for a dNSName. Whether
  // that tag fits the getter called is not tested here.
  if (value.fromASN1Object(m_alternative) != 0) {
    ZD_REPORT(kClass, method, var, 1, value.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = value.getValue();
  return m_bsResult;
}

BinStr& RGeneralName::getRFC822Name() { return typedValue<ASN1IA5String>("getRFC822Name", "asnRFC822Name"); }
BinStr& RGeneralName::getDNSName() { return typedValue<ASN1IA5String>("getDNSName", "asnDNSName"); }
BinStr& RGeneralName::getUniformResourceIdentifier() {
  return typedValue<ASN1IA5String>("getUniformResourceIdentifier", "asnUniformResId");
}
BinStr& RGeneralName::getIPAddress() { return typedValue<ASN1OctetString>("getIPAddress", "asnIPAddr"); }

BinStr& RGeneralName::getRegisteredID() {
  m_nStatus = 0;
  m_bsResult.clear();
  ASN1ObjectIdentifier asnRegisteredID;
  if (asnRegisteredID.fromASN1Object(m_alternative) != 0) {
    ZD_REPORT(kClass, "getRegisteredID", "asnRegisteredID", 1, asnRegisteredID.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = asnRegisteredID.getOID(' ');
  return m_bsResult;
}

BinStr& RGeneralName::getDNformDirectoryName() {
  m_nStatus = 0;
  m_bsResult.clear();
  RRDNSequence rdnSequence;
  if (rdnSequence.fromASN1Object(m_alternative) != 0) {
    ZD_REPORT(kClass, "getDNformDirectoryName", "rdnSequence", 1, rdnSequence.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  // An empty name is a valid result, returned as empty text with status 0 and without calling the
  // renderer.
  if (rdnSequence.isEmpty()) return m_bsResult;
  if (UDNSettings::RDN2Str(rdnSequence, m_bsResult) != 0) m_nStatus = 1;
  return m_bsResult;
}

// Field order is the order of the components in the SEQUENCE. m_value is a plain BinStr that keeps
// its TLV undecoded, so its second code is 0. The table is built on the first call and shared by
// all instances.
const zd::rec::RecordLayout& RAnotherName::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAnotherName, m_typeId).decodeCodes(2, 3),
      ZD_FIELD(RAnotherName, m_value).decodeCodes(4, 0),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RAnotherName", fields);
  return s;
}

int RAnotherName::fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

BinStr& RAnotherName::getTypeId() {
  return ZD_MEMBER_RESULT("RAnotherName", "getTypeId", m_typeId, m_typeId.getOID(' '));
}
