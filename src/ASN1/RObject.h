// Base of every record class (the ASN.1 structures of certificates, CRLs,
// messages and keys): a status, the result buffer, the tagging to put on the
// record's own encoding, the presence/choice byte and the error trail.
//
// A record describes its members once, in a table, and lets the codec of
// RecordCodec.h encode and decode it; see there for a worked example.
#pragma once
#include <cstdint>
#include <utility>

#include "base/BinStr.h"
#include "base/ErrorTrail.h"
#include "src/ASN1/ASN1Object.h"

namespace zd::rec {
struct RecordLayout;
}
class ASN1Sequence;

class RObject {
 public:
  RObject() = default;
  virtual ~RObject() = default;

  // The record's outer SEQUENCE is written as [tagNo] IMPLICIT.
  void setImplicit(int tagNo, unsigned char tagClass) {
    m_ucTaggedType = ASN1Object::kImplicit;
    m_nTagNo = tagNo;
    m_ucTagClass = tagClass;
  }
  // The record's outer SEQUENCE is wrapped in [tagNo] EXPLICIT.
  void setExplicit(int tagNo, unsigned char tagClass) {
    m_ucTaggedType = ASN1Object::kExplicit;
    m_nTagNo = tagNo;
    m_ucTagClass = tagClass;
  }
  uint8_t getTaggedType() const { return m_ucTaggedType; }
  int getTagNo() const { return m_nTagNo; }
  uint8_t getTagClass() const { return m_ucTagClass; }
  int getStatus() const { return m_nStatus; }
  BinStr& getErrorMessage() { return m_bsErrorText; }
  // Presence bits of OPTIONAL and DEFAULT members, or the number of the
  // chosen alternative of a CHOICE (0: none).
  uint8_t getBitMask() const { return m_ucBitMask; }

  // One report of the trail into the error text; the status is not changed.
  void setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var, int code,
                    const char* inner) {
    zd::writeErrorReport(m_bsErrorText, srcPath, line, cls, method, var, code, inner);
  }

  // The last result (of toASN1Object or a getter) handed over, for a record
  // about to go: a large encoding is not copied once more on its way out.
  BinStr takeResult() { return std::move(m_bsResult); }

 protected:
  // The table-driven codec (RecordCodec.cpp).  encodeRecord leaves the code
  // in the status and returns the (then empty) result buffer.
  const BinStr& encodeRecord(const zd::rec::RecordLayout& layout, bool untagged = false);
  int decodeRecord(const zd::rec::RecordLayout& layout, const BinStr& der);
  // The record's own identifier under a tag: the context tag the record
  // was given (its field's, or as last read); any inside another record's
  // decoding, which checks it against its field; outside one, a
  // constructed context tag (a field read by a getter) unless the record
  // stands alone (a certificate, a message, a file).  A universal
  // identifier is left to the sequence's own decoder.
  bool outerAllowed(const BinStr& der, bool alone = false) const;
  // The value at the start of der is valid BER (BerCheck.h), checked by
  // the outermost decoding only (inside one, 0); else a report (code 1)
  // and 1.  A record that stands alone is one input: nothing may follow it.
  int checkWhole(const char* srcPath, int line, const char* cls, const BinStr& der, bool alone = false);

  // Copies the tagging an object met while decoding to this record, so the
  // record re-encodes with the same outer identifier.
  void takeTagging(const ASN1Object& met) {
    m_ucTaggedType = met.getTaggedType();
    if (m_ucTaggedType != ASN1Object::kUntagged) {
      m_nTagNo = met.getOptionTagNo();
      m_ucTagClass = met.getTagClass();
    }
  }
  // Puts this record's tagging on the object that carries its encoding.
  void giveTagging(ASN1Object& carrier) const {
    if (m_ucTaggedType == ASN1Object::kImplicit) carrier.setImplicit(m_nTagNo, m_ucTagClass);
    if (m_ucTaggedType == ASN1Object::kExplicit) carrier.setExplicit(m_nTagNo, m_ucTagClass);
  }

  // The common getter of a universal-type member: status 0 and result :=
  // value, or (the member reporting a failure) an error report naming var
  // with the member's text, status 1 and an empty result.  Use through
  // ZD_MEMBER_RESULT.
  BinStr& memberResult(const char* srcPath, int line, const char* cls, const char* method, const char* var,
                       ASN1Object& member, const BinStr& value) {
    m_nStatus = 0;
    if (member.getStatus() != 0) {
      m_bsResult.clear();
      setErrorInfo(srcPath, line, cls, method, var, 1, member.getErrorMessage().c_str());
      m_nStatus = 1;
      return m_bsResult;
    }
    m_bsResult = value;
    return m_bsResult;
  }

  // A record member set from a value of its type goes through the value's
  // DER, which lands in the result buffer (used as scratch): the value's
  // encoding (failure: "data", dataCode), then the member's decoding
  // (failure: the member's name, memberCode); bit is then set.  The member
  // decodes on a copy, so a failed setter leaves the record as it was.  Use
  // through ZD_SET_MEMBER.
  template <class V, class M>
  int setMember(const char* srcPath, int line, const char* cls, const char* method, const V& value, M& member,
                const char* memberName, uint8_t bit, int dataCode = 1, int memberCode = 2) {
    V copy(value);
    m_bsResult = copy.toASN1Object();
    if (copy.getStatus() != 0) {
      m_bsResult.clear();
      setErrorInfo(srcPath, line, cls, method, "data", dataCode, copy.getErrorMessage().c_str());
      return dataCode;
    }
    M fresh(member);
    if (fresh.fromASN1Object(m_bsResult) != 0) {
      setErrorInfo(srcPath, line, cls, method, memberName, memberCode, fresh.getErrorMessage().c_str());
      return memberCode;
    }
    member = fresh;
    m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | bit);
    return 0;
  }

  // A SET OF / SEQUENCE OF member under its field's [tagNo] IMPLICIT.  A
  // list read from another record carries that record's tag, so only the
  // elements are copied and the member takes its own field's tag.  Use
  // through ZD_SET_TAGGED_LIST.
  template <class L>
  int setTaggedList(const char* srcPath, int line, const char* cls, const char* method, const L& value, L& member,
                    const char* memberName, uint8_t bit, int tagNo) {
    L plain(value);
    plain.dropTagging();
    const int rc = setMember(srcPath, line, cls, method, plain, member, memberName, bit);
    if (rc == 0) member.setImplicit(tagNo, ASN1Object::kContextClass);
    return rc;
  }

  // The OID setter of a record: code 1 with the member's name and text
  // when the text is no OID.  Use through ZD_SET_OID.
  template <class O>
  int setOidMember(const char* srcPath, int line, const char* cls, const char* method, O& member,
                   const char* memberName, const char* oidText) {
    if (member.setOID(oidText) != 0) {
      setErrorInfo(srcPath, line, cls, method, memberName, 1, member.getErrorMessage().c_str());
      return 1;
    }
    return 0;
  }

  // The version setter of the records that take versions 0 to 4 only: any
  // other is refused (code 1, "version") before the member is touched.
  // Use through ZD_SET_VERSION.
  template <class I>
  int setVersionMember(const char* srcPath, int line, const char* cls, const char* method, I& member, int version) {
    if (version < 0 || version > 4) {
      setErrorInfo(srcPath, line, cls, method, "version", 1, "Data version is incorrect.");
      return 1;
    }
    member.setInteger(version);
    return 0;
  }

  // The element getter of a SEQUENCE OF / SET OF member: status 0 and
  // result := element i's TLV; out of range, an error report naming var
  // with the sequence's text, status 1 and an empty result.  Use through
  // ZD_MEMBER_ELEMENT.
  BinStr& memberElement(const char* srcPath, int line, const char* cls, const char* method, const char* var,
                        ASN1Sequence& list, int i);

  int32_t m_nStatus = 0;
  BinStr m_bsResult;
  int32_t m_nTagNo = 0;
  uint8_t m_ucTaggedType = ASN1Object::kUntagged;
  uint8_t m_ucTagClass = 0;
  BinStr m_bsErrorText;
  uint8_t m_ucBitMask = 0;
};

// In a getter of a universal-type member:
//   return ZD_MEMBER_RESULT("RExtension", "getExtensionID", m_extnID, m_extnID.getOID(' '));
#define ZD_MEMBER_RESULT(cls, method, member, value) \
  memberResult(__FILE__, __LINE__, (cls), (method), #member, (member), (value))

// In a setter of a record member:
//   return ZD_SET_MEMBER("RSubjectPublicKeyInfo", "setAlgorithm", alg, m_algorithm, 0);
#define ZD_SET_MEMBER(cls, method, value, member, bit) \
  setMember(__FILE__, __LINE__, (cls), (method), (value), (member), #member, (bit))
// The same with the record's own codes for the two failures:
//   return ZD_SET_MEMBER_CODES("RSignerInfo", "setIssuerAndSerialNumber", ias, m_sid, 0, 1, 2);
#define ZD_SET_MEMBER_CODES(cls, method, value, member, bit, dataCode, memberCode) \
  setMember(__FILE__, __LINE__, (cls), (method), (value), (member), #member, (bit), (dataCode), (memberCode))

// In a setter of a list under an implicit tag:
//   return ZD_SET_TAGGED_LIST("RSignedData", "setCrls", crls, m_crls, kCrls, 1);
#define ZD_SET_TAGGED_LIST(cls, method, value, member, bit, tagNo) \
  setTaggedList(__FILE__, __LINE__, (cls), (method), (value), (member), #member, (bit), (tagNo))

// In an OID setter (text as a BinStr or a C string):
//   return ZD_SET_OID("RContentInfo", "setContentType", m_contentType, oid);
#define ZD_SET_OID(cls, method, member, oidText) \
  setOidMember(__FILE__, __LINE__, (cls), (method), (member), #member, ::zd::errorInner(oidText))

// In a version setter of a record that takes versions 0 to 4:
//   return ZD_SET_VERSION("RSignedData", "setVersion", m_version, version);
#define ZD_SET_VERSION(cls, method, member, version) \
  setVersionMember(__FILE__, __LINE__, (cls), (method), (member), (version))

// In an element getter of a list member:
//   return ZD_MEMBER_ELEMENT("RSignedData", "getCertificate", m_certificates, i);
#define ZD_MEMBER_ELEMENT(cls, method, member, i) \
  memberElement(__FILE__, __LINE__, (cls), (method), #member, (member), (i))
