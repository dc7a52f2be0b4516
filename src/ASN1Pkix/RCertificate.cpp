/*
 * Reads and writes certificates and their to-be-signed part by handing one static table per record
 * to the record codec. A successful decoding also keeps the received DER beside the members.
 * Encoding builds DER from the members first, then lets m_received choose between that and the
 * kept bytes. Encoders and the serial number getter return a reference to m_bsResult, so a result
 * has to be copied before the next such call on the same record.
 */
#include "src/ASN1Pkix/RCertificate.h"

using zd::rec::Tag;

const zd::rec::RecordLayout& RTBSCertificate::layout() {
  // Row order is component order. With eight components, two are beyond the six mandatory ones:
  // [0] goes to the version, the unique ID rows pass over [3], and the extensions take it. With
  // six, no optional row takes anything and the first component is the serial number.
  static const zd::rec::Field fields[] = {
      // Absent in a version 1 certificate: then 0, and not written.
      ZD_FIELD(RTBSCertificate, m_version).explicitTag(0).optional(kVersion).resetTo("\x02\x01\x00", 3)
          .decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RTBSCertificate, m_serialNumber).universal(Tag::kInteger)
          .check(7, "serialNumber component is not ASN1_TAG_INTEGER.").decodeCodes(5, 6).encodeCode(2),
      ZD_FIELD(RTBSCertificate, m_signature).universal(Tag::kSequence)
          .check(10, "signature component is not ASN1_TAG_SEQUENCE.").decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(RTBSCertificate, m_issuer).universal(Tag::kSequence)
          .check(13, "issuer component is not ASN1_TAG_SEQUENCE.").decodeCodes(11, 12).encodeCode(4),
      ZD_FIELD(RTBSCertificate, m_validity).universal(Tag::kSequence)
          .check(16, "validity component is not ASN1_TAG_SEQUENCE.").decodeCodes(14, 15).encodeCode(5),
      ZD_FIELD(RTBSCertificate, m_subject).universal(Tag::kSequence)
          .check(19, "subject component is not ASN1_TAG_SEQUENCE.").decodeCodes(17, 18).encodeCode(6),
      ZD_FIELD(RTBSCertificate, m_subjectPublicKeyInfo).universal(Tag::kSequence)
          .check(22, "subjectPublicKeyInfo component is not ASN1_TAG_SEQUENCE.").decodeCodes(20, 21).encodeCode(7),
      ZD_FIELD(RTBSCertificate, m_issuerUniqueID).implicitTag(1).optional(kIssuerUniqueID)
          .decodeCodes(23, 24).encodeCode(8),
      ZD_FIELD(RTBSCertificate, m_subjectUniqueID).implicitTag(2).optional(kSubjectUniqueID)
          .decodeCodes(25, 26).encodeCode(9),
      ZD_FIELD(RTBSCertificate, m_extensions).explicitTag(3).optional(kExtensions)
          .decodeCodes(27, 28).encodeCode(10),
  };
  // Only the lower bound is stated; an eleventh component fails because no row is left to take it.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RTBSCertificate", fields)
      .atLeast(6, 2, "At least 6 components are required.").encodeCode(11);
  return s;
}

// A new record holds INTEGER 0, the value of version 1, and is not marked here as having a version
// to write.
RTBSCertificate::RTBSCertificate() {
  m_version.setInteger(0);
  m_version.setExplicit(0, ASN1Object::kContextClass);
}

BinStr& RTBSCertificate::getSerialNumber(bool raw) {
  m_nStatus = 0;
  m_serialNumber.getBigInteger(m_bsResult, raw);
  return m_bsResult;
}

// The kIssuerUniqueID bit is not consulted, so this result alone does not tell an absent ID from a
// present one.
BinStr& RTBSCertificate::getIssuerUniqueID() {
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT("RTBSCertificate", "getIssuerUniqueID", m_issuerUniqueID,
                          m_issuerUniqueID.getBitString(&unused));
}

BinStr& RTBSCertificate::getSubjectUniqueID() {
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT("RTBSCertificate", "getSubjectUniqueID", m_subjectUniqueID,
                          m_subjectUniqueID.getBitString(&unused));
}

// The kept bytes are dropped first, so a failed decoding cannot leave those of an earlier input.
// The status is cleared even on failure: only the return code reports it.
int RTBSCertificate::fromASN1Object(const BinStr& der) {
  m_received.forget();
  int rc = decodeRecord(layout(), der);
  // Written back only when asked (see toASN1Object).
  if (rc == 0) m_received.keepReceived(ReceivedDer::firstValue(der));
  m_nStatus = 0;
  return rc;
}

const BinStr& RTBSCertificate::toASN1Object() {
  const BinStr& enc = encodeRecord(layout());
  // The encoding of the record as it was right after decoding the input.
  auto reencode = [](const BinStr& received) {
    // Calling the codec directly keeps fresh from consulting its own m_received and so from coming
    // back here.
    RTBSCertificate fresh;
    fresh.decodeRecord(layout(), received);
    return BinStr(fresh.encodeRecord(layout()));
  };
  // Comparing addresses tells which encoding was chosen. After a failed encoding the kept bytes
  // are not considered.
  if (m_nStatus == 0 && &m_received.choose(enc, reencode) != &enc) m_bsResult = m_received.received();
  return m_bsResult;
}

const zd::rec::RecordLayout& RCertificate::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RCertificate, m_tbsCertificate).universal(Tag::kSequence)
          .check(5, "tbsCertificate component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RCertificate, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(8, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RCertificate, m_signature).universal(Tag::kBitString)
          .check(11, "signature component is not ASN1_TAG_BITSTRING.").decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RCertificate", fields).standsAlone()
      .exactly(3, 2, "The number of components is not 3.").encodeCode(4);
  return s;
}

BinStr& RCertificate::getSignature() {
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT("RCertificate", "getSignature", m_signature, m_signature.getBitString(&unused));
}

// The tbsCertificate row calls that member's own fromASN1Object, so both levels keep their
// received bytes.
int RCertificate::fromASN1Object(const BinStr& der) {
  m_received.forget();
  int rc = decodeRecord(layout(), der);
  // Written back only when asked (see toASN1Object).
  if (rc == 0) m_received.keepReceived(ReceivedDer::firstValue(der));
  m_nStatus = 0;
  return rc;
}

// The to-be-signed part makes its own choice of bytes while enc is built, before the whole
// certificate is compared.
const BinStr& RCertificate::toASN1Object(bool untagged) {
  const BinStr& enc = encodeRecord(layout(), untagged);
  // The encoding of the record as it was right after decoding the input.
  auto reencode = [](const BinStr& received) {
    RCertificate fresh;
    fresh.decodeRecord(layout(), received);
    return BinStr(fresh.encodeRecord(layout()));
  };
  if (m_nStatus == 0 && &m_received.choose(enc, reencode) != &enc) m_bsResult = m_received.received();
  return m_bsResult;
}
