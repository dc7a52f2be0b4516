/*
 * Encodes and decodes the CMS records that carry encrypted content. Every record class here
 * describes its fields in a static layout table, and encodeRecord and decodeRecord both work from
 * that table, so one entry governs reading and writing alike. Optional fields have a bit in
 * m_ucBitMask, which decoding sets and which a setter of such a field must set as well. Two places
 * step outside the tables: ciphertext that arrives in segments is read a second time, and
 * originator information taken from another message is re-encoded and decoded before it is stored.
 */
#include "src/ASN1Pkix/cms/REnvelopedData.h"

#include "src/ASN1Pkix/cms/CmsVersion.h"

static const char* const kEnveloped = "REnvelopedData";
static const char* const kEci = "REncryptedContentInfo";
static const char* const kEncrypted = "REncryptedData";

// ---- ROriginatorInfo

const zd::rec::RecordLayout& ROriginatorInfo::layout() {
  using zd::rec::Tag;
  // Both fields are SETs whose own identifier is replaced by the context tag, so only the tag
  // numbers 0 and 1 tell certificates from revocation lists.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROriginatorInfo, m_certs).universal(Tag::kSet).implicitTag(0).optional(kCerts)
          .decodeCodes(2, 3).encodeCode(1),
      ZD_FIELD(ROriginatorInfo, m_crls).universal(Tag::kSet).implicitTag(1).optional(kCrls)
          .decodeCodes(4, 5).encodeCode(2),
  };
  // Both fields are optional, so no minimum count is set, unlike in the other layouts here.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("ROriginatorInfo", fields).encodeCode(3);
  return s;
}

// Clears the status left by an earlier call, so a getStatus() after this getter does not report an
// old failure.
RCertificateSet& ROriginatorInfo::getCerts() {
  m_nStatus = 0;
  return m_certs;
}

RCertificateRevocationLists& ROriginatorInfo::getCrls() {
  m_nStatus = 0;
  return m_crls;
}

// ---- REncryptedContentInfo

const zd::rec::RecordLayout& REncryptedContentInfo::layout() {
  using zd::rec::Tag;
  // The numbers are the error codes of each field. fromASN1Object below returns 10 for a bad
  // segmented ciphertext, the same code this table gives m_encryptedContent, so a change here has
  // to be made there too.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REncryptedContentInfo, m_contentType).universal(Tag::kOid)
          .check(5, "contentType component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(REncryptedContentInfo, m_contentEncryptionAlgorithm).universal(Tag::kSequence)
          .check(8, "contentEncryptionAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(REncryptedContentInfo, m_encryptedContent).universal(Tag::kOctetString).implicitTag(0)
          .optional(kEncryptedContent).decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kEci, fields)
      .atLeast(2, 2, "At least 2 component is required.").encodeCode(4);
  return s;
}

int REncryptedContentInfo::fromASN1Object(const BinStr& der) {
  // Emptied first so that a reused record does not keep the ciphertext of its previous input when
  // the new one has no [0] field.
  m_encryptedContent.setValue(BinStr());
  const int rc = decodeRecord(layout(), der);
  // A clear bit means the optional ciphertext was not met, and then there is no third component to
  // look at.
  if (rc != 0 || !(m_ucBitMask & kEncryptedContent)) return rc;
  // BER writers (streaming ones) send the ciphertext in segments under a
  // constructed [0]; read as a tag around one value it would give the first
  // segment only.  Read as the constructed OCTET STRING it stands for.
  ASN1Sequence asnSeq(der);
  // Index 2 is the ciphertext, because contentType and the algorithm are mandatory and come before
  // it.
  BinStr content = asnSeq.getComponent(2);
  unsigned char id = 0;
  // A0 is context class, constructed, number 0. The primitive form starts with 80 and has already
  // been read correctly by the table, so it needs no second pass.
  if (content.getAt(0, &id) != 0 || id != 0xA0) return 0;
  // 24 is the OCTET STRING identifier 04 with the constructed bit 20. Only this octet changes and
  // the length stays valid: A0 06 04 01 AA 04 01 BB becomes 24 06 04 01 AA 04 01 BB, which reads
  // as AA BB.
  content.setAt(0, 0x24);
  if (m_encryptedContent.fromASN1Object(content) != 0) {
    return ZD_FAIL(kEci, "fromASN1Object", "m_encryptedContent", 10, m_encryptedContent.getErrorMessage());
  }
  // The second read saw a universal tag, so the [0] has to be put back or the field would be
  // written under the OCTET STRING tag.
  m_encryptedContent.setImplicit(0, ASN1Object::kContextClass);
  return 0;
}

int REncryptedContentInfo::setContentType(const BinStr& oidText) {
  return ZD_SET_OID(kEci, "setContentType", m_contentType, oidText);
}

int REncryptedContentInfo::setContentEncryptionAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kEci, "setContentEncryptionAlgorithm", alg, m_contentEncryptionAlgorithm, 0);
}

// The presence bit is set whatever the length, so an empty ciphertext counts as present, which
// differs from never calling this setter.
int REncryptedContentInfo::setEncryptedContent(const BinStr& cipherText) {
  if (m_encryptedContent.setValue(cipherText) != 0) {
    return ZD_FAIL(kEci, "setEncryptedContent", "m_encryptedContent", 1, m_encryptedContent.getErrorMessage());
  }
  m_encryptedContent.setImplicit(0, ASN1Object::kContextClass);
  m_ucBitMask |= kEncryptedContent;
  return 0;
}

BinStr& REncryptedContentInfo::getContentType() {
  return ZD_MEMBER_RESULT(kEci, "getContentType", m_contentType, m_contentType.getOID(' '));
}

BinStr& REncryptedContentInfo::getEncryptedContent() {
  return ZD_MEMBER_RESULT(kEci, "getEncryptedContent", m_encryptedContent, m_encryptedContent.getValue());
}

// ---- REnvelopedData

const zd::rec::RecordLayout& REnvelopedData::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REnvelopedData, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(REnvelopedData, m_originatorInfo).universal(Tag::kSequence).implicitTag(0).optional(kOriginatorInfo)
          .decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(REnvelopedData, m_recipientInfos).universal(Tag::kSet)
          .check(10, "recipientInfos component is not ASN1_TAG_SET.").decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(REnvelopedData, m_encryptedContentInfo).universal(Tag::kSequence)
          .check(13, "encryptedContentInfo component is not ASN1_TAG_SEQUENCE.").decodeCodes(11, 12).encodeCode(4),
      ZD_FIELD(REnvelopedData, m_unprotectedAttrs).universal(Tag::kSet).implicitTag(1).optional(kUnprotectedAttrs)
          .decodeCodes(14, 15).encodeCode(5),
  };
  // Three is the number of mandatory fields: version, recipientInfos and encryptedContentInfo.
  // With both optional fields a record has five components.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kEnveloped, fields)
      .atLeast(3, 2, "At least 3 components is required.").encodeCode(6);
  return s;
}

int REnvelopedData::setVersion(int version) { return ZD_CMS_SET_VERSION(kEnveloped, m_version, version); }

// Stores the information by encoding it and decoding the result, which also checks it against the
// layout. Returns 1 when it cannot be encoded and 2 when the encoding does not read back; the
// member and its presence bit are untouched in both cases.
int REnvelopedData::setOriginatorInfo(const ROriginatorInfo& info) {
  const char* m = "setOriginatorInfo";
  ROriginatorInfo copy(info);
  BinStr der = copy.toASN1Object();
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kEnveloped, m, "data", 1, copy.getErrorMessage());
  }
  // One read from another message carries that message's [0] IMPLICIT,
  // which stands for the SEQUENCE.
  der.setAt(0, 0x30);
  // Decoding into a new object rather than the member keeps the old value on failure and starts
  // without any tag from the source message.
  ROriginatorInfo fresh;
  if (fresh.fromASN1Object(der) != 0) {
    return ZD_FAIL(kEnveloped, m, "m_originatorInfo", 2, fresh.getErrorMessage());
  }
  m_originatorInfo = fresh;
  // The [0] of this message replaces the SEQUENCE identifier again, so the 30 patched in above is
  // written as A0.
  m_originatorInfo.setImplicit(0, ASN1Object::kContextClass);
  m_ucBitMask |= kOriginatorInfo;
  return 0;
}

int REnvelopedData::setRecipientInfos(const RRecipientInfos& infos) {
  return ZD_SET_MEMBER(kEnveloped, "setRecipientInfos", infos, m_recipientInfos, 0);
}

int REnvelopedData::setEncryptedContentInfo(const REncryptedContentInfo& eci) {
  return ZD_SET_MEMBER(kEnveloped, "setEncryptedContentInfo", eci, m_encryptedContentInfo, 0);
}

int REnvelopedData::setUnprotectedAttrs(const RAttributes& attrs) {
  // The bit and the tag number 1 must agree with the m_unprotectedAttrs entry of the layout.
  return ZD_SET_TAGGED_LIST(kEnveloped, "setUnprotectedAttrs", attrs, m_unprotectedAttrs, kUnprotectedAttrs, 1);
}

// ---- REncryptedData

const zd::rec::RecordLayout& REncryptedData::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REncryptedData, m_version).universal(Tag::kInteger)
          .check(5, "version is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(REncryptedData, m_encryptedContentInfo).universal(Tag::kSequence)
          .check(8, "encryptedContentInfo is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(REncryptedData, m_unprotectedAttrs).universal(Tag::kSet).implicitTag(1).optional(kUnprotectedAttrs)
          .decodeCodes(9, 10).encodeCode(3),
  };
  // Only version and encryptedContentInfo are mandatory, hence two.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kEncrypted, fields)
      .atLeast(2, 2, "At least 2 component is required.").encodeCode(4);
  return s;
}

int REncryptedData::setVersion(int version) { return ZD_CMS_SET_VERSION(kEncrypted, m_version, version); }

int REncryptedData::setEncryptedContentInfo(const REncryptedContentInfo& eci) {
  return ZD_SET_MEMBER(kEncrypted, "setEncryptedContentInfo", eci, m_encryptedContentInfo, 0);
}
