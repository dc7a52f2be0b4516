/*
 * Decodes and re-encodes the nested types of an OCSP response, mostly from tables: a layout()
 * lists the fields in wire order with their tags, presence bits and error codes, and the shared
 * decodeRecord and encodeRecord walk it. RCertStatus is written by hand, because its alternatives
 * are told apart by implicit context tags. Data goes inwards in steps: the octets in
 * RResponseBytes are decoded as an RBasicOCSPResponse, and the elements of its response list stay
 * raw until a caller decodes them as RSingleResponse. RResponseData also keeps its received bytes,
 * so that encoding it unchanged gives back what was signed.
 */
#include "src/ASN1Pkix/ocsp/ROCSPResponse.h"

using zd::rec::Tag;

static const char* const kOCSPResponse = "ROCSPResponse";
// Inside ROCSPResponse the enumerator of the same name hides this string, so
// optional(kResponseBytes) there gets the bit 0x01; in RResponseBytes the name means this text.
static const char* const kResponseBytes = "RResponseBytes";
static const char* const kBasic = "RBasicOCSPResponse";
static const char* const kResponseData = "RResponseData";
static const char* const kResponderID = "RResponderID";
static const char* const kSingleResponse = "RSingleResponse";
static const char* const kCertStatus = "RCertStatus";
static const char* const kRevokedInfo = "RRevokedInfo";

// ---- ROCSPResponse

const zd::rec::RecordLayout& ROCSPResponse::layout() {
  // Function statics: built on the first call and then shared by all objects, so they must hold
  // nothing that belongs to one object.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROCSPResponse, m_responseStatus).universal(Tag::kEnumerated)
          .check(5, "responseStatus component is not ASN1_TAG_ENUMERATED.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(ROCSPResponse, m_responseBytes).explicitTag(0).optional(kResponseBytes).decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kOCSPResponse, fields).standsAlone().atLeast(1, 2, "At least 1 component is required.", "asnSeq").encodeCode(3);
  return s;
}

int ROCSPResponse::fromASN1Object(const BinStr& der) {
  int rc = decodeRecord(layout(), der);
  if (rc != 0) return rc;
  const int n = m_responseStatus.getValue().getLength();
  // getResponseStatus() returns an int, which has room for four octets. 0A 01 00 has length 1 and
  // passes; 0A 00 has length 0 and gives 8, a code the table does not use. The members are already
  // filled when this fails.
  if (n < 1 || n > 4) {
    return ZD_FAIL(kOCSPResponse, "fromASN1Object", "m_responseStatus", 8, "The responseStatus value is empty or too long.");
  }
  return 0;
}

// ---- RResponseBytes

const zd::rec::RecordLayout& RResponseBytes::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RResponseBytes, m_responseType).universal(Tag::kOid)
          .check(5, "responseType component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RResponseBytes, m_response).universal(Tag::kOctetString)
          .check(8, "response component ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kResponseBytes, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

BinStr& RResponseBytes::getResponseType() {
  // The arcs are joined by blanks, not dots, so compare against text in that form.
  return ZD_MEMBER_RESULT(kResponseBytes, "getResponseType", m_responseType, m_responseType.getOID(' '));
}

// ---- RBasicOCSPResponse

const zd::rec::RecordLayout& RBasicOCSPResponse::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RBasicOCSPResponse, m_tbsResponseData).universal(Tag::kSequence)
          .check(5, "tbsResponseData component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RBasicOCSPResponse, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(8, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RBasicOCSPResponse, m_signature).universal(Tag::kBitString)
          .check(11, "signature component is not ASN1_TAG_BITSTRING.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RBasicOCSPResponse, m_certs).explicitTag(0).optional(kCerts).decodeCodes(12, 13).encodeCode(4),
  };
  // Three components without certs, four with them.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kBasic, fields).standsAlone().atLeast(3, 2, "At least 3 components are required.").encodeCode(5);
  return s;
}

BinStr& RBasicOCSPResponse::getSignature() {
  // This also wipes the decoding code the constructor left in the status, so test that before
  // calling here.
  m_nStatus = 0;
  unsigned int unused = 0;
  m_bsResult = m_signature.getBitString(&unused);
  if (m_signature.getStatus() != 0) {
    ZD_REPORT(kBasic, "getSignature", "m_signature", 1, m_signature.getErrorMessage());
    m_nStatus = 1;
    // An empty result with status 1 marks the failure; no bytes of an earlier call remain.
    m_bsResult.clear();
  }
  return m_bsResult;
}

// ---- RResponseData

const zd::rec::RecordLayout& RResponseData::layout() {
  // The default version is the encoding of INTEGER 0, which is v1. Its length 3 is passed because
  // the last byte is 00, where a C string would end. responderID has no tag check here: it is a
  // CHOICE, and RResponderID tells its tags apart.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RResponseData, m_version).explicitTag(0).optional(kVersion).resetTo("\x02\x01\x00", 3)
          .decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RResponseData, m_responderID).decodeCodes(5, 6).encodeCode(2),
      ZD_FIELD(RResponseData, m_producedAt).universal(Tag::kGeneralizedTime)
          .check(9, "producedAt component is not ASN1_TAG_GENERALIZEDTIME.").decodeCodes(7, 8).encodeCode(3),
      ZD_FIELD(RResponseData, m_responses).universal(Tag::kSequence)
          .check(12, "responses component is not ASN1_TAG_SEQUENCE.").decodeCodes(10, 11).encodeCode(4),
      ZD_FIELD(RResponseData, m_responseExtensions).explicitTag(1).optional(kResponseExtensions)
          .decodeCodes(13, 14).encodeCode(5),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kResponseData, fields).atLeast(3, 2, "At least 3 components are required.").encodeCode(6);
  return s;
}

int RResponseData::fromASN1Object(const BinStr& der) {
  // Dropped first, so a failed decode cannot leave the bytes of an earlier one behind.
  m_received.forget();
  const int rc = decodeRecord(layout(), der);
  // The fresh encoding of the decoded fields is stored beside the received value, as the reference
  // for telling later whether a field was changed.
  if (rc == 0) m_received.keep(ReceivedDer::firstValue(der), encodeRecord(layout()));
  // Clears what the extra encoding may have left in the status; callers learn of a decoding
  // failure from the return value.
  m_nStatus = 0;
  return rc;
}

const BinStr& RResponseData::toASN1Object() {
  const BinStr& enc = encodeRecord(layout());
  // choose() returns enc itself once the fields differ from the reference, hence the comparison by
  // address. Otherwise the received bytes win: a BER length 81 05 would be re-encoded as 05, and
  // the signature would no longer match.
  if (m_nStatus == 0 && &m_received.choose(enc) != &enc) m_bsResult = m_received.received();
  return m_bsResult;
}

// ---- RResponderID

const zd::rec::RecordLayout& RResponderID::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RResponderID, m_byName).explicitTag(1).optional(kByName).decodeCodes(0, 2).encodeCode(1),
      ZD_FIELD(RResponderID, m_byKey).explicitTag(2).optional(kByKey).decodeCodes(0, 3).encodeCode(2),
  };
  // Code 3 depends on the direction: byKey did not decode, or nothing was chosen when encoding.
  static const zd::rec::RecordLayout s = ZD_CHOICE_LAYOUT(kResponderID, fields).unknownCode(4).notChosenCode(3);
  return s;
}

// ---- RSingleResponse

const zd::rec::RecordLayout& RSingleResponse::layout() {
  // certStatus has no tag check because it may start with any of three context tags, which
  // RCertStatus sorts out itself.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSingleResponse, m_certID).universal(Tag::kSequence)
          .check(5, "certID component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSingleResponse, m_certStatus).decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RSingleResponse, m_thisUpdate).universal(Tag::kGeneralizedTime)
          .check(10, "thisUpdate component is not ASN1_TAG_GENERALIZEDTIME.").decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(RSingleResponse, m_nextUpdate).explicitTag(0).optional(kNextUpdate).decodeCodes(11, 12).encodeCode(4),
      ZD_FIELD(RSingleResponse, m_singleExtensions).explicitTag(1).optional(kSingleExtensions)
          .decodeCodes(13, 14).encodeCode(5),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kSingleResponse, fields).atLeast(3, 2, "At least 3 components are required.").encodeCode(6);
  return s;
}

// ---- RCertStatus

int RCertStatus::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  // Cleared first, so after a failed decode nothing is chosen and toASN1Object() reports an error.
  // m_revoked is not cleared: read it only when the mask is kRevoked.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCertStatus, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  const bool context = asnObj.getTaggedType() != ASN1Object::kUntagged && asnObj.getTagClass() == ASN1Object::kContextClass;
  // -1 keeps other tag classes out; a universal BOOLEAN also has number 1 but is not revoked.
  const int tagNo = context ? asnObj.getOptionTagNo() : -1;
  if ((tagNo == 0 || tagNo == 2) && !asnObj.isConstructed() && asnObj.getValue().isEmpty()) {
    // 80 00 has tag 0 and gives kGood (1); 82 00 gives kUnknown (3). With contents, as in 80 01
    // 00, it falls through to code 3.
    m_ucBitMask = static_cast<uint8_t>(tagNo + 1);
    return 0;
  }
  if (tagNo == 1) {
    BinStr copy(der);
    // The implicit tag replaced the SEQUENCE tag, so 30 is put back for the RevokedInfo decoder:
    // A1 11 18 0F ... becomes 30 11 18 0F ... Both tags take one octet, so the length stays right.
    copy.setAt(0, 0x30);
    if (m_revoked.fromASN1Object(copy) != 0) {
      return ZD_FAIL(kCertStatus, m, "m_revoked", 2, m_revoked.getErrorMessage());
    }
    m_ucBitMask = kRevoked;
    return 0;
  }
  return ZD_FAIL(kCertStatus, m, "m_ucBitMask", 3, "CHOICE error.");
}

const BinStr& RCertStatus::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_ucBitMask == kGood || m_ucBitMask == kUnknown) {
    ASN1Null null;
    // The reverse of the decoder's tagNo + 1: kUnknown (3) gives tag 2, so 82 00.
    null.setImplicit(m_ucBitMask - 1, ASN1Object::kContextClass);
    m_bsResult = null.toASN1Object();
  } else if (m_ucBitMask == kRevoked) {
    m_revoked.setImplicit(1, ASN1Object::kContextClass);
    m_bsResult = m_revoked.toASN1Object();
    // Passes on a failure to encode the RevokedInfo, which would otherwise look like success.
    m_nStatus = m_revoked.getStatus();
  } else {
    ZD_REPORT(kCertStatus, "toASN1Object", "m_ucBitMask", 1, "Any component is not chosen.");
    m_nStatus = 1;
  }
  return m_bsResult;
}

// ---- RRevokedInfo

const zd::rec::RecordLayout& RRevokedInfo::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRevokedInfo, m_revocationTime).universal(Tag::kGeneralizedTime)
          .check(5, "revocationTime component is not ASN1_TAG_GENERALIZEDTIME.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRevokedInfo, m_revocationReason).explicitTag(0).optional(kRevocationReason)
          .decodeCodes(6, 7).encodeCode(2),
  };
  // A lone revocationTime is enough, as the reason is optional.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kRevokedInfo, fields).atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}
