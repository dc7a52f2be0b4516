/*
 * Maps time-stamp requests to DER and time-stamp responses from it. Each record describes itself
 * in a static layout table that the shared encodeRecord and decodeRecord work from, so tags,
 * presence bits and error codes stand in the tables instead of in parsing code. For a request, the
 * setters fill the members and mark the optional ones as present, and toASN1Object then writes the
 * record. For a response, fromASN1Object fills the members and the getters read them, several
 * handing out a reference to a result buffer in the object.
 */
#include "src/ASN1Pkix/tsp/RTimeStamp.h"

#include "src/ASN1/ASN1String.h"

using zd::rec::Tag;

static const char* const kImprint = "RMessageImprint";
static const char* const kReq = "RTimeStampReq";
static const char* const kResp = "RTimeStampResp";
static const char* const kStatusInfo = "RPKIStatusInfo";
static const char* const kTSTInfo = "RTSTInfo";
static const char* const kAccuracyCls = "RAccuracy";

// ---- RMessageImprint

const zd::rec::RecordLayout& RMessageImprint::layout() {
  // The rows follow the component order of the SEQUENCE. Their code numbers differ from field to
  // field, so that a failure tells which component caused it; keep them stable when editing a row.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RMessageImprint, m_hashAlgorithm).universal(Tag::kSequence)
          .check(5, "hashAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RMessageImprint, m_hashedMessage).universal(Tag::kOctetString)
          .check(8, "hashedMessage component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kImprint, fields).atLeast(2, 2, "At least 2 components are required.", "count").encodeCode(3);
  return s;
}

// The last argument is the presence bit to set. It is 0 here because the field is mandatory and
// has none; setReqPolicy passes kReqPolicy instead.
int RMessageImprint::setHashAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kImprint, "setHashAlgorithm", alg, m_hashAlgorithm, 0);
}

int RMessageImprint::setHashedMessage(const BinStr& digest) {
  if (m_hashedMessage.setValue(digest) != 0) {
    return ZD_FAIL(kImprint, "setHashedMessage", "m_hashedMessage", 1, m_hashedMessage.getErrorMessage());
  }
  return 0;
}

// The result is a reference to m_bsResult, so copy it before calling again. An empty text with
// m_nStatus 1 means the algorithm could not be read.
BinStr& RMessageImprint::getHashAlgorithm() {
  m_nStatus = 0;
  m_bsResult = m_hashAlgorithm.getAlgorithm();
  if (m_hashAlgorithm.getStatus() != 0) {
    ZD_REPORT(kImprint, "getHashAlgorithm", "m_hashAlgorithm", 1, m_hashAlgorithm.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

BinStr& RMessageImprint::getHashedMessage() {
  return ZD_MEMBER_RESULT(kImprint, "getHashedMessage", m_hashedMessage, m_hashedMessage.getValue());
}

// ---- RTimeStampReq

const zd::rec::RecordLayout& RTimeStampReq::layout() {
  // Only encode codes are given, since this class has no decoder. A field marked optional is
  // written when its bit is set in m_ucBitMask, so each setter of such a field has to set that
  // bit.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RTimeStampReq, m_version).universal(Tag::kInteger).encodeCode(1),
      ZD_FIELD(RTimeStampReq, m_messageImprint).universal(Tag::kSequence).encodeCode(2),
      ZD_FIELD(RTimeStampReq, m_reqPolicy).universal(Tag::kOid).optional(kReqPolicy).encodeCode(3),
      ZD_FIELD(RTimeStampReq, m_nonce).universal(Tag::kInteger).optional(kNonce).encodeCode(4),
      ZD_FIELD(RTimeStampReq, m_certReq).universal(Tag::kBoolean).optional(kCertReq).encodeCode(5),
      ZD_FIELD(RTimeStampReq, m_extensions).universal(Tag::kSequence).implicitTag(0).optional(kExtensions)
          .encodeCode(6),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kReq, fields).encodeCode(7);
  return s;
}

int RTimeStampReq::setVersion(int version) {
  if (m_version.setInteger(version) != 0) {
    return ZD_FAIL(kReq, "setVersion", "m_version", 1, m_version.getErrorMessage());
  }
  return 0;
}

int RTimeStampReq::setMessageImprint(const RMessageImprint& imprint) {
  return ZD_SET_MEMBER(kReq, "setMessageImprint", imprint, m_messageImprint, 0);
}

int RTimeStampReq::setReqPolicy(const ASN1ObjectIdentifier& policy) {
  return ZD_SET_MEMBER(kReq, "setReqPolicy", policy, m_reqPolicy, kReqPolicy);
}

// The number is built in a local first, so an empty or unusable nonce leaves both m_nonce and its
// presence bit as they were. As the value is unsigned, a nonce of 80 01 gets the contents octets
// 00 80 01; without the leading 00 it would read as negative.
int RTimeStampReq::setNonce(const BinStr& nonce) {
  ASN1Integer value;
  if (nonce.isEmpty() || value.setBigInteger(nonce, 0) != 0) {
    return ZD_FAIL(kReq, "setNonce", "m_nonce", 1, nonce.isEmpty() ? "The nonce is empty." : value.getErrorMessage().c_str());
  }
  m_nonce = value;
  m_ucBitMask |= kNonce;
  return 0;
}

int RTimeStampReq::setCertReq(bool certReq) {
  if (m_certReq.setBoolean(certReq) != 0) {
    return ZD_FAIL(kReq, "setCertReq", "m_certReq", 1, m_certReq.getErrorMessage());
  }
  m_ucBitMask |= kCertReq;
  return 0;
}

// Works on a copy, so that the caller's list keeps its own tagging. The [0] tag goes on last,
// because the list just assigned is untagged, and only when the assignment succeeded.
int RTimeStampReq::setExtensions(const RExtensions& exts) {
  RExtensions plain(exts);
  plain.dropTagging();
  int rc = ZD_SET_MEMBER(kReq, "setExtensions", plain, m_extensions, kExtensions);
  if (rc == 0) m_extensions.setImplicit(0, ASN1Object::kContextClass);
  return rc;
}

// ---- RPKIFreeText

BinStr& RPKIFreeText::get(int i, bool convert) {
  // element reports its failure through m_nStatus, which is why the status is cleared before the
  // call and tested after it. Status 2 means the element did not decode as a UTF8String, 3 that
  // its text could not be converted to UCS-2.
  const char* m = "get";
  m_nStatus = 0;
  const BinStr tlv = element(i, m);
  if (m_nStatus != 0) return m_bsResult;
  ASN1UTF8String asnUTF8Str;
  if (asnUTF8Str.fromASN1Object(tlv) != 0) {
    ZD_REPORT(m_cls, m, "asnUTF8Str", 2, asnUTF8Str.getErrorMessage());
    m_nStatus = 2;
    m_bsResult.clear();
    return m_bsResult;
  }
  if (convert) {
    m_bsResult = asnUTF8Str.getValueAsUCS2();
    if (asnUTF8Str.getStatus() != 0) {
      ZD_REPORT(m_cls, m, "asnUTF8Str", 3, asnUTF8Str.getErrorMessage());
      m_nStatus = 3;
      m_bsResult.clear();
    }
    return m_bsResult;
  }
  m_bsResult = asnUTF8Str.getValue();
  return m_bsResult;
}

// ---- RPKIStatusInfo

const zd::rec::RecordLayout& RPKIStatusInfo::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPKIStatusInfo, m_status).universal(Tag::kInteger)
          .check(9, "status component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPKIStatusInfo, m_statusString).universal(Tag::kSequence).optional(kStatusString)
          .decodeCodes(5, 6).encodeCode(2),
      ZD_FIELD(RPKIStatusInfo, m_failInfo).universal(Tag::kBitString).optional(kFailInfo).decodeCodes(7, 8)
          .encodeCode(3),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kStatusInfo, fields).atLeast(1, 2, "At least 1 component is required.", "asnSeq").encodeCode(4);
  return s;
}

// The length check is needed because getStatus returns an int, in which 0 means granted. One to
// four octets fit a 32-bit int: contents 02 pass and read as kRejection, while 01 00 00 00 00 has
// five octets and fails with 10.
int RPKIStatusInfo::fromASN1Object(const BinStr& der) {
  int rc = decodeRecord(layout(), der);
  if (rc != 0) return rc;
  const int n = m_status.getValue().getLength();
  if (n < 1 || n > 4) {
    return ZD_FAIL(kStatusInfo, "fromASN1Object", "m_status", 10, "The status value is empty or too long.");
  }
  return 0;
}

// ---- RTimeStampResp

const zd::rec::RecordLayout& RTimeStampResp::layout() {
  // The token is optional, so a response holding just its status, as a refusal does, still
  // decodes. One component is therefore enough for atLeast.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RTimeStampResp, m_status).universal(Tag::kSequence)
          .check(5, "status component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RTimeStampResp, m_timeStampToken).universal(Tag::kSequence).optional(kTimeStampToken)
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kResp, fields).isInput().atLeast(1, 2, "At least 1 components are required.", "count").encodeCode(3);
  return s;
}

// ---- RAccuracy

const zd::rec::RecordLayout& RAccuracy::layout() {
  // All three fields are optional and are told apart by tag alone: a plain INTEGER is seconds, [0]
  // millis and [1] micros. Thus 30 04 80 02 01 F4 gives 500 millis and nothing else. With no
  // minimum count set, an empty SEQUENCE is not refused for its size.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAccuracy, m_seconds).universal(Tag::kInteger).optional(kSeconds).decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RAccuracy, m_millis).universal(Tag::kInteger).implicitTag(0).optional(kMillis).decodeCodes(5, 6)
          .encodeCode(2),
      ZD_FIELD(RAccuracy, m_micros).universal(Tag::kInteger).implicitTag(1).optional(kMicros).decodeCodes(7, 8)
          .encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kAccuracyCls, fields).encodeCode(4);
  return s;
}

// ---- RTSTInfo

const zd::rec::RecordLayout& RTSTInfo::layout() {
  // The first five fields are mandatory; the rest are recognised by their differing tags. The
  // octets 01 01 00 are the DER of FALSE, the default of ordering. The tsa tag is explicit because
  // GeneralName is a CHOICE, whose own tag must stay visible, whereas extensions can take an
  // implicit one.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RTSTInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RTSTInfo, m_policy).universal(Tag::kOid)
          .check(8, "policy component is not ASN1_TAG_OID.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RTSTInfo, m_messageImprint).universal(Tag::kSequence)
          .check(11, "messageImprint component is not ASN1_TAG_SEQUENCE.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RTSTInfo, m_serialNumber).universal(Tag::kInteger)
          .check(14, "serialNumber component is not ASN1_TAG_INTEGER.").decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RTSTInfo, m_genTime).universal(Tag::kGeneralizedTime)
          .check(17, "genTime component is not ASN1_TAG_GENERALIZEDTIME.").decodeCodes(15, 16).encodeCode(5),
      ZD_FIELD(RTSTInfo, m_accuracy).universal(Tag::kSequence).optional(kAccuracy).decodeCodes(18, 19).encodeCode(6),
      ZD_FIELD(RTSTInfo, m_ordering).universal(Tag::kBoolean).optional(kOrdering).resetTo("\x01\x01\x00", 3)
          .decodeCodes(20, 21).encodeCode(7),
      ZD_FIELD(RTSTInfo, m_nonce).universal(Tag::kInteger).optional(kNonce).decodeCodes(23, 24).encodeCode(8),
      ZD_FIELD(RTSTInfo, m_tsa).explicitTag(0).optional(kTsa).decodeCodes(25, 26).copyNamed("asn1Seq").encodeCode(9),
      ZD_FIELD(RTSTInfo, m_extensions).universal(Tag::kSequence).implicitTag(1).optional(kExtensions)
          .decodeCodes(27, 28).encodeCode(10),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kTSTInfo, fields).atLeast(5, 2, "At least 5 components are required.", "count").encodeCode(11);
  return s;
}

// The blank separator gives the same OID text form as the constants in zd::sd, such as "1 2 840
// 113549 1 7 1".
BinStr& RTSTInfo::getPolicy() { return ZD_MEMBER_RESULT(kTSTInfo, "getPolicy", m_policy, m_policy.getOID(' ')); }

// Reads into a local and assigns out only on success, so the caller's earlier value survives a
// failure. A serial with contents 00 9A comes out as 9A.
int RTSTInfo::getSerialNumber(BinStr& out) {
  BinStr value;
  if (m_serialNumber.getBigInteger(value, false) != 0) {
    return ZD_FAIL(kTSTInfo, "getSerialNumber", "m_serialNumber", 1, "serial number is not negative");
  }
  out = value;
  return 0;
}

// Gives the unsigned form that setNonce takes, so contents 00 80 01 come back as 80 01.
BinStr& RTSTInfo::getNonce() {
  m_nonce.getBigInteger(m_bsResult, false);
  return m_bsResult;
}
