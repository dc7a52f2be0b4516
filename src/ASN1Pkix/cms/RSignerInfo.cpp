/*
 * Turns the three nested signer records into DER and back. The two inner ones are coded by hand,
 * since one accepts a NULL in a member's place and the other picks its alternative by tag, while
 * the outer one hands a table of its fields to the shared record coder. In all three, m_ucBitMask
 * says which optional or alternative member is present: setters and decoders write it and encoders
 * go by it. A failing step reports its own number, and where an encoder fails the result is empty,
 * so callers check the status after a call that returns octets.
 */
#include "src/ASN1Pkix/cms/RSignerInfo.h"

#include "src/ASN1/ASN1Null.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/cms/CmsVersion.h"

static const char* const kIsn = "RIssuerAndSerialNumber";
static const char* const kSid = "RSignerIdentifier";
static const char* const kSignerInfo = "RSignerInfo";

// ---- RIssuerAndSerialNumber

int RIssuerAndSerialNumber::setIssuer(const RRDNSequence& issuer) {
  return ZD_SET_MEMBER(kIsn, "setIssuer", issuer, m_issuer, kIssuer);
}

void RIssuerAndSerialNumber::setSerialNumber(const BinStr& magnitude) { m_serialNumber.setBigInteger(magnitude, 0); }

RRDNSequence& RIssuerAndSerialNumber::getIssuer() {
  m_nStatus = 0;
  return m_issuer;
}

// The octets are returned in m_bsResult, which toASN1Object overwrites too, so copy them before
// the next call. A negative serial still returns a reference: with raw false the status is 1 and
// must be looked at, with raw true the result of getBigInteger is ignored and the status stays 0.
BinStr& RIssuerAndSerialNumber::getSerialNumber(bool raw) {
  m_nStatus = 0;
  if (m_serialNumber.getBigInteger(m_bsResult, raw) != 0 && !raw) {
    ZD_REPORT(kIsn, "getSerialNumber", "m_serialNumber", 1, "The serial number is negative.");
    m_nStatus = 1;
  }
  return m_bsResult;
}

const BinStr& RIssuerAndSerialNumber::toASN1Object() {
  m_nStatus = 0;
  // Cleared first, so that the early returns below hand out an empty string and not the result of
  // an earlier call.
  m_bsResult.clear();
  ASN1Sequence asnSeq;
  if (m_ucBitMask & kIssuer) {
    const BinStr& issuer = m_issuer.toASN1Object();
    if (m_issuer.getStatus() != 0) {
      ZD_REPORT(kIsn, "toASN1Object", "m_issuer", 1, m_issuer.getErrorMessage());
      m_nStatus = 1;
      return m_bsResult;
    }
    asnSeq.addComponent(issuer, -1);
  } else {
    // The place is filled, not left out: the serial has to stay component 1, where fromASN1Object
    // looks for it.
    ASN1Null none;
    asnSeq.addComponent(none.toASN1Object(), -1);
  }
  const BinStr& serial = m_serialNumber.toASN1Object();
  if (m_serialNumber.getStatus() != 0) {
    ZD_REPORT(kIsn, "toASN1Object", "m_serialNumber", 2, m_serialNumber.getErrorMessage());
    m_nStatus = 2;
    return m_bsResult;
  }
  asnSeq.addComponent(serial, -1);
  // Has to come before the sequence is encoded, or the tagging could not reach the output;
  // fromASN1Object calls takeTagging as the counterpart.
  giveTagging(asnSeq);
  m_bsResult = asnSeq.toASN1Object();
  if (asnSeq.getStatus() != 0) {
    ZD_REPORT(kIsn, "toASN1Object", "asnSeq", 3, asnSeq.getErrorMessage());
    m_nStatus = 3;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RIssuerAndSerialNumber::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* m = "fromASN1Object";
  // The issuer bit comes back only after the issuer has decoded. Members are filled one after the
  // other, so a failure at the serial leaves the new issuer in place: do not use the record after
  // a nonzero return.
  m_ucBitMask = 0;
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(kIsn, m, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int issuerTag = asnSeq.getComponentTag(0);
  if (issuerTag == zd::rec::Tag::kSequence) {
    const BinStr& issuer = asnSeq.getComponent(0);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kIsn, m, "asnSeq", 2, asnSeq.getErrorMessage());
    }
    if (m_issuer.fromASN1Object(issuer) != 0) {
      return ZD_FAIL(kIsn, m, "m_issuer", 3, m_issuer.getErrorMessage());
    }
    m_ucBitMask |= kIssuer;
  } else if (issuerTag == zd::rec::Tag::kNull) {
    // A reused object must not keep the issuer of an earlier decode. The bit stays clear, so
    // encoding the record again writes the NULL back.
    m_issuer = RRDNSequence();
  } else {
    return ZD_FAIL(kIsn, m, "asnSeq", 4, "issuer component is not ASN1_TAG_SEQUENCE or ASN1_TAG_NULLTAG.");
  }
  if (asnSeq.getComponentTag(1) != zd::rec::Tag::kInteger) {
    return ZD_FAIL(kIsn, m, "asnSeq", 7, "serialNumber component is not ASN1_TAG_INTEGER.");
  }
  const BinStr& serial = asnSeq.getComponent(1);
  if (asnSeq.getStatus() != 0) {
    return ZD_FAIL(kIsn, m, "asnSeq", 5, asnSeq.getErrorMessage());
  }
  if (m_serialNumber.fromASN1Object(serial) != 0) {
    return ZD_FAIL(kIsn, m, "m_serialNumber", 6, m_serialNumber.getErrorMessage());
  }
  return 0;
}

// ---- RSignerIdentifier

int RSignerIdentifier::setIssuerAndSerialNumber(const RIssuerAndSerialNumber& isn) {
  // The mask holds one choice here, not a set of bits, so it is assigned whole. With the key
  // identifier chosen (2), success gives 1; or-ing would give 3, which toASN1Object refuses. On
  // failure the saved value is put back and the earlier choice stands.
  uint8_t before = m_ucBitMask;
  int rc = ZD_SET_MEMBER(kSid, "setIssuerAndSerialNumber", isn, m_issuerAndSerialNumber, 0);
  m_ucBitMask = rc == 0 ? static_cast<uint8_t>(kIssuerAndSerialNumber) : before;
  return rc;
}

int RSignerIdentifier::setSubjectKeyIdentifier(const BinStr& keyId) {
  if (m_subjectKeyIdentifier.setValue(keyId) != 0) {
    return ZD_FAIL(kSid, "setSubjectKeyIdentifier", "m_subjectKeyIdentifier", 1, m_subjectKeyIdentifier.getErrorMessage());
  }
  // Set on each call, because a decode may have left the member with explicit tagging. The mask
  // changes only after the value was taken, so a failure above keeps the earlier choice.
  m_subjectKeyIdentifier.setImplicit(0, ASN1Object::kContextClass);
  m_ucBitMask = kSubjectKeyIdentifier;
  return 0;
}

// Neither this getter nor the next looks at the mask. Ask which alternative is chosen first, as
// the other member may still hold an earlier value.
RIssuerAndSerialNumber& RSignerIdentifier::getIssuerAndSerialNumber() {
  m_nStatus = 0;
  return m_issuerAndSerialNumber;
}

BinStr& RSignerIdentifier::getSubjectKeyIdentifier() {
  m_nStatus = 0;
  return m_subjectKeyIdentifier.getValue();
}

const BinStr& RSignerIdentifier::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_ucBitMask == kIssuerAndSerialNumber) {
    m_bsResult = m_issuerAndSerialNumber.toASN1Object();
    if (m_issuerAndSerialNumber.getStatus() != 0) {
      ZD_REPORT(kSid, "toASN1Object", "m_issuerAndSerialNumber", 1, m_issuerAndSerialNumber.getErrorMessage());
      m_nStatus = 1;
      m_bsResult.clear();
    }
  } else if (m_ucBitMask == kSubjectKeyIdentifier) {
    m_bsResult = m_subjectKeyIdentifier.toASN1Object();
    if (m_subjectKeyIdentifier.getStatus() != 0) {
      ZD_REPORT(kSid, "toASN1Object", "m_subjectKeyIdentifier", 2, m_subjectKeyIdentifier.getErrorMessage());
      m_nStatus = 2;
      m_bsResult.clear();
    }
  } else {
    ZD_REPORT(kSid, "toASN1Object", "m_ucBitMask", 3, "Any component is not chosen.");
    m_nStatus = 3;
  }
  return m_bsResult;
}

int RSignerIdentifier::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  // Stays at kNone until the chosen member has decoded, so encoding after a failed decode gives
  // status 3. The generic object below serves only to read the tags; the member then decodes the
  // same octets from the start.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kSid, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  // An issuer and serial number is a SEQUENCE, also under an explicit tag.
  if (asnObj.getPrimitiveTag() == zd::rec::Tag::kSequence) {
    if (m_issuerAndSerialNumber.fromASN1Object(der) != 0) {
      return ZD_FAIL(kSid, m, "m_issuerAndSerialNumber", 2, m_issuerAndSerialNumber.getErrorMessage());
    }
    m_ucBitMask = kIssuerAndSerialNumber;
    return 0;
  }
  // A plain OCTET STRING (04 len) is refused for having no tagging, and 81 len for its tag number
  // 1, while 80 len goes on.
  if (asnObj.getTaggedType() == ASN1Object::kUntagged || asnObj.getOptionTagNo() != 0) {
    return ZD_FAIL(kSid, m, "asnObj", 4, "Unknown component is chosen.");
  }
  // [0] IMPLICIT (80 len) or EXPLICIT (A0 len 04 len): the key identifier
  // keeps the tagging it came in and is written back in it.
  if (m_subjectKeyIdentifier.fromASN1Object(der) != 0) {
    return ZD_FAIL(kSid, m, "m_subjectKeyIdentifier", 3, m_subjectKeyIdentifier.getErrorMessage());
  }
  m_ucBitMask = kSubjectKeyIdentifier;
  return 0;
}

// ---- RSignerInfo

const zd::rec::RecordLayout& RSignerInfo::layout() {
  using zd::rec::Tag;
  // The entries stand in the order of the components, and encoding and decoding share them. Both
  // attribute lists are SETs, told apart by context tags 0 and 1, and their bits record whether
  // they are there. The numbers are error codes: decoding uses 3 to 20, encoding 1 to 7, and none
  // may be given twice within a direction.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSignerInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      // The identifier tells its alternative by its own tag.
      ZD_FIELD(RSignerInfo, m_sid).decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RSignerInfo, m_digestAlgorithm).universal(Tag::kSequence)
          .check(10, "digestAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(8, 9).encodeCode(3),
      ZD_FIELD(RSignerInfo, m_signedAttrs).universal(Tag::kSet).implicitTag(0).optional(kSignedAttrs)
          .decodeCodes(11, 12).encodeCode(4),
      ZD_FIELD(RSignerInfo, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(15, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(13, 14).encodeCode(5),
      ZD_FIELD(RSignerInfo, m_signature).universal(Tag::kOctetString)
          .check(18, "signature component is not ASN1_TAG_OCTETSTRING.").decodeCodes(16, 17).encodeCode(6),
      ZD_FIELD(RSignerInfo, m_unsignedAttrs).universal(Tag::kSet).implicitTag(1).optional(kUnsignedAttrs)
          .decodeCodes(19, 20).encodeCode(7),
  };
  // Seven fields less the two optional attribute lists leave five that must be there. Code 8 comes
  // after the seven encoding codes of the fields.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kSignerInfo, fields)
      .atLeast(5, 2, "At least 5 components are required.", "asnSeq").encodeCode(8);
  return s;
}

int RSignerInfo::setVersion(int version) { return ZD_CMS_SET_VERSION(kSignerInfo, m_version, version); }

// The last argument is 0 because the member is required and has no presence bit; setIssuer passes
// kIssuer there.
int RSignerInfo::setSid(const RSignerIdentifier& sid) { return ZD_SET_MEMBER(kSignerInfo, "setSid", sid, m_sid, 0); }

int RSignerInfo::setDigestAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kSignerInfo, "setDigestAlgorithm", alg, m_digestAlgorithm, 0);
}

int RSignerInfo::setSignedAttres(const RAttributes& attrs) {
  // The bit and the tag number 0 must agree with the m_signedAttrs entry in layout(), as
  // kUnsignedAttrs and 1 must for the unsigned list.
  return ZD_SET_TAGGED_LIST(kSignerInfo, "setSignedAttres", attrs, m_signedAttrs, kSignedAttrs, 0);
}

int RSignerInfo::setSignatureAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kSignerInfo, "setSignatureAlgorithm", alg, m_signatureAlgorithm, 0);
}

int RSignerInfo::setSignature(const BinStr& octets) {
  m_signature.setValue(octets);
  return 0;
}

int RSignerInfo::setUnsignedAttrs(const RAttributes& attrs) {
  return ZD_SET_TAGGED_LIST(kSignerInfo, "setUnsignedAttrs", attrs, m_unsignedAttrs, kUnsignedAttrs, 1);
}

BinStr& RSignerInfo::getSignature() {
  m_nStatus = 0;
  // The caller gets a reference to m_bsResult and not to the member, so take a copy if the octets
  // are needed beyond the next call on this record.
  m_bsResult = m_signature.getValue();
  return m_bsResult;
}
