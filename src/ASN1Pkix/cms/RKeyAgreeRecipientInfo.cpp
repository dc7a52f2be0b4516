/*
 * Decodes key-agreement recipients to check their structure; nothing here builds one.
 * RKeyAgreeRecipientInfo reads its fields from a table, and its originator is a CHOICE whose
 * alternative is picked by the outer tag. The CHOICE keeps the bytes it was given instead of the
 * parsed fields. Records that may arrive with an IMPLICIT tag are passed through implicitFields
 * first, and its plain output is decoded when it reports that form.
 */
#include "src/ASN1Pkix/cms/RKeyAgreeRecipientInfo.h"

#include "src/ASN1Pkix/ReceivedDer.h"
#include "src/ASN1Pkix/cms/ContextForms.h"
#include "src/ASN1Pkix/cms/RSignerInfo.h"

static const char* const kKari = "RKeyAgreeRecipientInfo";
static const char* const kOrig = "ROriginatorIdentifierOrKey";

// ---- ROriginatorPublicKey

const zd::rec::RecordLayout& ROriginatorPublicKey::layout() {
  using zd::rec::Tag;
  // No encode codes are given, since this class is only decoded.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(ROriginatorPublicKey, m_algorithm).universal(Tag::kSequence)
          .check(5, "algorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4),
      ZD_FIELD(ROriginatorPublicKey, m_publicKey).universal(Tag::kBitString)
          .check(8, "publicKey component is not ASN1_TAG_BITSTRING.").decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("ROriginatorPublicKey", fields)
      .exactly(2, 2, "The number of components is not 2.");
  return s;
}

int ROriginatorPublicKey::fromASN1Object(const BinStr& der) {
  BinStr plain;
  // The two tags are those of the first two fields, by which the implicit form is told from a tag
  // around a whole SEQUENCE.
  if (zd::cms::implicitFields(der, zd::rec::Tag::kSequence, zd::rec::Tag::kBitString, plain)) {
    return decodeRecord(layout(), plain);
  }
  return decodeRecord(layout(), der);
}

// ---- ROriginatorIdentifierOrKey

int ROriginatorIdentifierOrKey::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  // Cleared before anything can fail, so a failed decode leaves no alternative chosen.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kOrig, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  uint8_t choice = kNone;
  // Only issuerAndSerialNumber has no context tag; the other two alternatives are told apart by
  // their numbers 0 and 1. Each is decoded into a local object that serves as a check and is then
  // dropped.
  if (asnObj.getTaggedType() == ASN1Object::kUntagged) {
    RIssuerAndSerialNumber issuerAndSerialNumber;
    if (issuerAndSerialNumber.fromASN1Object(der) != 0) {
      return ZD_FAIL(kOrig, m, "issuerAndSerialNumber", 2, issuerAndSerialNumber.getErrorMessage());
    }
    choice = kIssuerAndSerialNumber;
  } else if (asnObj.getOptionTagNo() == 0) {
    ASN1OctetString asnSubKeyId;
    if (asnSubKeyId.fromASN1Object(der) != 0) {
      return ZD_FAIL(kOrig, m, "asnSubKeyId", 3, asnSubKeyId.getErrorMessage());
    }
    choice = kSubjectKeyIdentifier;
  } else if (asnObj.getOptionTagNo() == 1) {
    ROriginatorPublicKey originatorKey;
    if (originatorKey.fromASN1Object(der) != 0) {
      return ZD_FAIL(kOrig, m, "originatorKey", 4, originatorKey.getErrorMessage());
    }
    choice = kOriginatorKey;
  } else {
    return ZD_FAIL(kOrig, m, "asnObj", 5, "Any component is not chosen. (or Unknown component is contained.)");
  }
  // Reached only after the chosen alternative has decoded. Bytes and choice are set together so
  // that they describe the same input.
  m_bsEncoded = ReceivedDer::firstValue(der);
  m_ucBitMask = choice;
  return 0;
}

// ---- RKeyAgreeRecipientInfo

const zd::rec::RecordLayout& RKeyAgreeRecipientInfo::layout() {
  using zd::rec::Tag;
  // Some codes serve two checks: 5 is a wrong tag on version or originator, and 7 is also used for
  // an originator wrapper without exactly one component. The message tells them apart.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RKeyAgreeRecipientInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4),
      // [0] EXPLICIT around the CHOICE, whatever alternative it holds.
      ZD_FIELD(RKeyAgreeRecipientInfo, m_originator).explicitAny(0, "m_originator")
          .check(5, "originator component is not [0] Explicit.").decodeCodes(6, 7)
          .wrapperCount(7, "originator does not have 1 component."),
      ZD_FIELD(RKeyAgreeRecipientInfo, m_ukm).universal(Tag::kOctetString).explicitTag(1).optional(kUkm)
          .decodeCodes(8, 9),
      ZD_FIELD(RKeyAgreeRecipientInfo, m_keyEncryptionAlgorithm).universal(Tag::kSequence)
          .check(12, nullptr).decodeCodes(10, 11),
      ZD_FIELD(RKeyAgreeRecipientInfo, m_recipientEncryptedKeys).universal(Tag::kSequence)
          .check(15, nullptr).decodeCodes(13, 14),
  };
  // Four mandatory fields; the optional ukm makes a fifth.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kKari, fields)
      .atLeast(4, 2, "At least 4 components are required.");
  return s;
}

int RKeyAgreeRecipientInfo::fromASN1Object(const BinStr& der) {
  BinStr plain;
  // The version INTEGER in first place marks the implicit form, and -1 stands where the other
  // caller above names a second tag. The outer tag is not recorded on this object, which has no
  // encoder of its own.
  if (zd::cms::implicitFields(der, zd::rec::Tag::kInteger, -1, plain)) return decodeRecord(layout(), plain);
  return decodeRecord(layout(), der);
}
