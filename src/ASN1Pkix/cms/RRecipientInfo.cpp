/*
 * Reads and writes the recipients of an enveloped message. The key-transport and
 * key-encryption-key records are driven by layout tables. The two CHOICE types,
 * RRecipientIdentifier and RRecipientInfo, instead hold the encoded bytes of one alternative in
 * m_bsEncoded and its number in m_ucBitMask, and the two must change together. Their setters
 * encode the argument into that pair, while fromASN1Object picks the alternative by the outer tag
 * and keeps the received bytes. Whoever needs the fields inside decodes those bytes again.
 */
#include "src/ASN1Pkix/cms/RRecipientInfo.h"

#include "src/ASN1Pkix/ReceivedDer.h"
#include "src/ASN1Pkix/cms/CmsVersion.h"
#include "src/ASN1Pkix/cms/ContextForms.h"
#include "src/ASN1Pkix/cms/RKeyAgreeRecipientInfo.h"

static const char* const kRid = "RRecipientIdentifier";
static const char* const kKtri = "RKeyTransRecipientInfo";
static const char* const kKekid = "RKEKIdentifier";
static const char* const kKekri = "RKEKRecipientInfo";
static const char* const kRi = "RRecipientInfo";

// ---- RRecipientIdentifier

int RRecipientIdentifier::setIssuerAndSerialNumber(const RIssuerAndSerialNumber& isn) {
  // The argument is const and toASN1Object is not, so a copy is encoded. The stored identifier is
  // replaced only once that has succeeded.
  RIssuerAndSerialNumber copy(isn);
  const BinStr& der = copy.toASN1Object();
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kRid, "setIssuerAndSerialNumber", "data", 1, copy.getErrorMessage());
  }
  m_bsEncoded = der;
  m_ucBitMask = kIssuerAndSerialNumber;
  return 0;
}

// Stores the key identifier as a complete [0] IMPLICIT value, not as bare octets: 01 02 becomes 80
// 02 01 02. Both failure returns come before the assignment, so an earlier identifier survives
// them.
int RRecipientIdentifier::setSubjectKeyIdentifier(const BinStr& keyId) {
  ASN1OctetString asnOct;
  if (asnOct.setValue(keyId) != 0) {
    return ZD_FAIL(kRid, "setSubjectKeyIdentifier", "asnOct", 1, asnOct.getErrorMessage());
  }
  asnOct.setImplicit(0, ASN1Object::kContextClass);
  const BinStr& der = asnOct.toASN1Object();
  if (asnOct.getStatus() != 0) {
    return ZD_FAIL(kRid, "setSubjectKeyIdentifier", "asnOct", 2, asnOct.getErrorMessage());
  }
  m_bsEncoded = der;
  m_ucBitMask = kSubjectKeyIdentifier;
  return 0;
}

// Returns the stored bytes without consulting m_ucBitMask, so the status is 0 even when no
// alternative was ever set; toASN1Object is the call that reports that case.
BinStr& RRecipientIdentifier::getEncoded() {
  m_nStatus = 0;
  return m_bsEncoded;
}

const BinStr& RRecipientIdentifier::toASN1Object() {
  m_nStatus = 0;
  // Cleared before the check, so a call with nothing chosen returns an empty buffer with status 1
  // and not the result of an earlier call.
  m_bsResult.clear();
  if (m_ucBitMask == kNone) {
    ZD_REPORT(kRid, "toASN1Object", "m_ucBitMask", 1, "Any component is not chosen.");
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = m_bsEncoded;
  return m_bsResult;
}

int RRecipientIdentifier::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  // A decode that fails leaves the record with no alternative, and toASN1Object then refuses to
  // write it.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kRid, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  uint8_t choice = kSubjectKeyIdentifier;
  // An untagged value can only be issuerAndSerialNumber, which is decoded in full here to check
  // it; the local object is then dropped.
  if (asnObj.getTaggedType() == ASN1Object::kUntagged) {
    RIssuerAndSerialNumber issuerAndSerialNumber;
    if (issuerAndSerialNumber.fromASN1Object(der) != 0) {
      return ZD_FAIL(kRid, m, "issuerAndSerialNumber", 2, issuerAndSerialNumber.getErrorMessage());
    }
    choice = kIssuerAndSerialNumber;
  } else if (asnObj.getTaggedType() != ASN1Object::kImplicit) {
    // A key identifier is primitive; a constructed tag names no alternative.
    return ZD_FAIL(kRid, m, "asnObj", 3, "Unknown component is chosen.");
  }
  // The bytes are kept as received and not encoded again, so writing the identifier back does not
  // alter it.
  m_bsEncoded = ReceivedDer::firstValue(der);
  m_ucBitMask = choice;
  return 0;
}

// ---- RKeyTransRecipientInfo

const zd::rec::RecordLayout& RKeyTransRecipientInfo::layout() {
  using zd::rec::Tag;
  // m_rid has no expected tag because its alternatives begin differently, 30 for
  // issuerAndSerialNumber and 80 for the key identifier. RRecipientIdentifier::fromASN1Object does
  // the sorting.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RKeyTransRecipientInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      // The identifier tells its alternative by its own tag.
      ZD_FIELD(RKeyTransRecipientInfo, m_rid).decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RKeyTransRecipientInfo, m_keyEncryptionAlgorithm).universal(Tag::kSequence)
          .check(10, nullptr).decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(RKeyTransRecipientInfo, m_encryptedKey).universal(Tag::kOctetString)
          .check(13, "encryptedKey component is not ASN1_TAG_OCTETSTRING.", "asSeq").decodeCodes(11, 12).encodeCode(4),
  };
  // None of the four fields is optional, so the count is exact.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kKtri, fields)
      .exactly(4, 2, "The number of components is not 4.").encodeCode(5);
  return s;
}

int RKeyTransRecipientInfo::setVersion(int version) { return ZD_CMS_SET_VERSION(kKtri, m_version, version); }

int RKeyTransRecipientInfo::setRid(const RRecipientIdentifier& rid) {
  return ZD_SET_MEMBER(kKtri, "setRid", rid, m_rid, 0);
}

int RKeyTransRecipientInfo::setKeyEncryptionAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kKtri, "setKeyEncryptionAlgorithm", alg, m_keyEncryptionAlgorithm, 0);
}

// Takes the bare octets of the encrypted key, without tag and length, and always returns 0.
int RKeyTransRecipientInfo::setEncryptedKey(const BinStr& octets) {
  m_encryptedKey.setValue(octets);
  return 0;
}

BinStr& RKeyTransRecipientInfo::getEncryptedKey() {
  return ZD_MEMBER_RESULT(kKtri, "getEncryptedKey", m_encryptedKey, m_encryptedKey.getValue());
}

// ---- ROtherKeyAttribute, RKEKIdentifier

const zd::rec::RecordLayout& ROtherKeyAttribute::layout() {
  using zd::rec::Tag;
  // The attribute may be of any type and so has no tag to test for. Its presence follows from the
  // number of components: one means the identifier alone, two means an attribute follows.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROtherKeyAttribute, m_keyAttrId).universal(Tag::kOid)
          .check(5, "keyAttrId component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      // Whatever follows the identifier is its attribute, kept as it stands.
      ZD_FIELD(ROtherKeyAttribute, m_keyAttr).byCount().optional(kKeyAttr).decodeCodes(6, 6).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("ROtherKeyAttribute", fields)
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(2);
  return s;
}

const zd::rec::RecordLayout& RKEKIdentifier::layout() {
  using zd::rec::Tag;
  // Neither optional field has a context tag. They are told apart by type, GeneralizedTime against
  // SEQUENCE, so a record with two components may hold either the date or the other attribute.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RKEKIdentifier, m_keyIdentifier).universal(Tag::kOctetString)
          .check(5, "keyIdentifier component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RKEKIdentifier, m_date).universal(Tag::kGeneralizedTime).optional(kDate).decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RKEKIdentifier, m_other).universal(Tag::kSequence).optional(kOther).decodeCodes(8, 9).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kKekid, fields)
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(4);
  return s;
}

int RKEKIdentifier::setKeyIdentifier(const BinStr& octets) {
  m_keyIdentifier.setValue(octets);
  return 0;
}

BinStr& RKEKIdentifier::getKeyIdentifier() {
  m_nStatus = 0;
  return m_keyIdentifier.getValue();
}

// ---- RKEKRecipientInfo

const zd::rec::RecordLayout& RKEKRecipientInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RKEKRecipientInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RKEKRecipientInfo, m_kekid).universal(Tag::kSequence)
          .check(8, "kekid component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RKEKRecipientInfo, m_keyEncryptionAlgorithm).universal(Tag::kSequence)
          .check(11, "keyEncryptionAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RKEKRecipientInfo, m_encryptedKey).universal(Tag::kOctetString)
          .check(14, "encryptedKey component is not ASN1_TAG_OCTETSTRING.").decodeCodes(12, 13).encodeCode(4),
  };
  // All four fields are mandatory, with no optional part to allow for.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kKekri, fields)
      .exactly(4, 2, "The number of components is not 4.").encodeCode(5);
  return s;
}

// Accepts the implicit form, where the [n] tag stands in place of the SEQUENCE identifier, as well
// as what the table decoder reads directly.
int RKEKRecipientInfo::fromASN1Object(const BinStr& der) {
  BinStr plain;
  if (zd::cms::implicitFields(der, zd::rec::Tag::kInteger, -1, plain)) {
    unsigned char id = 0;
    // The tag number is taken from der, since plain no longer carries the tag.
    der.getAt(0, &id);
    const int rc = decodeRecord(layout(), plain);
    // The tag is kept as one around the SEQUENCE, so a record read as A2 len 02 ... is written
    // back as A2 len 30 len 02 .... It is set only when the decode succeeded.
    if (rc == 0) setExplicit(id & 0x1F, ASN1Object::kContextClass);
    return rc;
  }
  return decodeRecord(layout(), der);
}

int RKEKRecipientInfo::setVersion(int version) { return ZD_CMS_SET_VERSION(kKekri, m_version, version); }

int RKEKRecipientInfo::setKekid(const RKEKIdentifier& kekid) {
  return ZD_SET_MEMBER(kKekri, "setKekid", kekid, m_kekid, 0);
}

int RKEKRecipientInfo::setKeyEncryptionAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kKekri, "setKeyEncryptionAlgorithm", alg, m_keyEncryptionAlgorithm, 0);
}

int RKEKRecipientInfo::setEncryptedKey(const BinStr& octets) {
  m_encryptedKey.setValue(octets);
  return 0;
}

BinStr& RKEKRecipientInfo::getencryptedKey() {
  return ZD_MEMBER_RESULT(kKekri, "getencryptedKey", m_encryptedKey, m_encryptedKey.getValue());
}

// ---- RRecipientInfo

int RRecipientInfo::setKeyTransRecipientInfo(const RKeyTransRecipientInfo& ktri) {
  // Key transport is the untagged alternative of the CHOICE, so its encoding is stored without a
  // tag around it; fromASN1Object relies on this to recognize it.
  RKeyTransRecipientInfo copy(ktri);
  const BinStr& der = copy.toASN1Object();
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kRi, "setKeyTransRecipientInfo", "data", 1, copy.getErrorMessage());
  }
  m_bsEncoded = der;
  m_ucBitMask = kKeyTrans;
  return 0;
}

// Encodes the record, decodes that encoding into a second object, and stores what this object
// writes under [2]. Codes 1, 2 and 3 name the step that failed, and m_bsEncoded and the choice
// change only when all three have passed.
int RRecipientInfo::setKEKRecipientInfo(const RKEKRecipientInfo& kekri) {
  const char* m = "setKEKRecipientInfo";
  RKEKRecipientInfo copy(kekri);
  // m_bsResult is only working space here; the next toASN1Object clears and refills it.
  m_bsResult = copy.toASN1Object();
  if (copy.getStatus() != 0 || m_bsResult.isEmpty()) {
    return ZD_FAIL(kRi, m, "data", 1, copy.getErrorMessage());
  }
  RKEKRecipientInfo kEKRecipientInfo;
  if (kEKRecipientInfo.fromASN1Object(m_bsResult) != 0) {
    return ZD_FAIL(kRi, m, "kEKRecipientInfo", 2, kEKRecipientInfo.getErrorMessage());
  }
  // The tag goes around the SEQUENCE, giving A2 len 30 ..., and its number 2 is what
  // fromASN1Object looks for to recognize this alternative.
  kEKRecipientInfo.setExplicit(2, ASN1Object::kContextClass);
  const BinStr& der = kEKRecipientInfo.toASN1Object();
  if (kEKRecipientInfo.getStatus() != 0) {
    return ZD_FAIL(kRi, m, "kEKRecipientInfo", 3, kEKRecipientInfo.getErrorMessage());
  }
  m_bsEncoded = der;
  m_ucBitMask = kKEK;
  return 0;
}

BinStr& RRecipientInfo::getEncoded() {
  m_nStatus = 0;
  return m_bsEncoded;
}

const BinStr& RRecipientInfo::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  // A recipient with no alternative cannot be written. The caller sees an empty buffer and status
  // 1, so the status has to be checked before the result is used.
  if (m_ucBitMask == kNone) {
    ZD_REPORT(kRi, "toASN1Object", "m_ucBitMask", 1, "Any component is not chosen.");
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = m_bsEncoded;
  return m_bsResult;
}

int RRecipientInfo::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  // Reset first so that each error return below leaves the recipient unchosen.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kRi, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  uint8_t choice = kNone;
  // The outer tag decides: none means key transport, 1 key agreement, 2 a key-encryption key.
  // Other numbers fail with code 5. The matching record is decoded in full, so a malformed
  // recipient is refused here and not when it is used.
  if (asnObj.getTaggedType() == ASN1Object::kUntagged) {
    RKeyTransRecipientInfo keyTransRecipientInfo;
    if (keyTransRecipientInfo.fromASN1Object(der) != 0) {
      return ZD_FAIL(kRi, m, "keyTransRecipientInfo", 2, keyTransRecipientInfo.getErrorMessage());
    }
    choice = kKeyTrans;
  } else if (asnObj.getOptionTagNo() == 1) {
    RKeyAgreeRecipientInfo keyAgreeRecipientInfo;
    if (keyAgreeRecipientInfo.fromASN1Object(der) != 0) {
      return ZD_FAIL(kRi, m, "keyAgreeRecipientInfo", 3, keyAgreeRecipientInfo.getErrorMessage());
    }
    // Key agreement can be read and kept but has no setter here, so this choice arises only from
    // decoding.
    choice = kKeyAgree;
  } else if (asnObj.getOptionTagNo() == 2) {
    RKEKRecipientInfo kEKRecipientInfo;
    if (kEKRecipientInfo.fromASN1Object(der) != 0) {
      return ZD_FAIL(kRi, m, "kEKRecipientInfo", 4, kEKRecipientInfo.getErrorMessage());
    }
    choice = kKEK;
  } else {
    return ZD_FAIL(kRi, m, "asnObj", 5, "Unknown component is chosen.");
  }
  // Keeping the received bytes matters for the implicit form of a KEK recipient, which its own
  // record would write back with an explicit tag.
  m_bsEncoded = ReceivedDer::firstValue(der);
  m_ucBitMask = choice;
  return 0;
}

// ---- RRecipientInfos

int RRecipientInfos::addRecipientInfo(const RRecipientInfo& info) {
  // Appending works on a copy, so the caller's const record stays as it was.
  RRecipientInfo copy(info);
  return append(copy, "addRecipientInfo");
}

// ---- RRSAES_OAEP_params

const zd::rec::RecordLayout& RRSAES_OAEP_params::layout() {
  using zd::rec::Tag;
  // All three fields are SEQUENCEs inside an explicit tag, as in A0 len 30 ..., so only the
  // numbers 0, 1 and 2 tell them apart. Each can be missing on its own, and its mask bit tells
  // whether it was there.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRSAES_OAEP_params, m_hashFunc).universal(Tag::kSequence).explicitTag(0).optional(kHashAlgorithm)
          .decodeCodes(2, 3).encodeCode(1),
      ZD_FIELD(RRSAES_OAEP_params, m_maskGenFunc).universal(Tag::kSequence).explicitTag(1).optional(kMaskGenAlgorithm)
          .decodeCodes(4, 5).encodeCode(2),
      ZD_FIELD(RRSAES_OAEP_params, m_pSourceFunc).universal(Tag::kSequence).explicitTag(2).optional(kPSourceAlgorithm)
          .decodeCodes(6, 7).encodeCode(3),
  };
  // With every field optional there is no minimum, so an empty SEQUENCE, 30 00, has an acceptable
  // count. Encode code 3 is shared by the last field and the record as a whole.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RRSAES_OAEP_params", fields).encodeCode(3);
  return s;
}
