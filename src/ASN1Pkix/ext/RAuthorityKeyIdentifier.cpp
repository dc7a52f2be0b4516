/*
 * Decodes three kinds of X.509 extension content: the authority key identifier, CRL distribution
 * points and access descriptions. The first and last are described by field tables for the record
 * codec, while the distribution point and its name are walked by hand, one as a run of optional
 * tagged components and the other as a choice between two tags. m_ucBitMask records which optional
 * parts or which alternative a decoding met.
 */
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"

#include "src/ASN1/RecordCodec.h"

const zd::rec::RecordLayout& RAuthorityKeyIdentifier::layout() {
  // Every field is optional and no minimum count is set, so an empty SEQUENCE is accepted with no
  // bit set.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAuthorityKeyIdentifier, m_keyIdentifier).implicitTag(0).optional(kKeyIdentifier).decodeCodes(2, 3),
      ZD_FIELD(RAuthorityKeyIdentifier, m_authorityCertIssuer).implicitTag(1).optional(kIssuer).decodeCodes(4, 5),
      ZD_FIELD(RAuthorityKeyIdentifier, m_authorityCertSerialNumber).implicitTag(2).optional(kSerial).decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RAuthorityKeyIdentifier", fields);
  return s;
}

int RAuthorityKeyIdentifier::fromASN1Object(const BinStr& der) {
  int rc = decodeRecord(layout(), der);
  if (rc != 0) return rc;
  // X.509 wants issuer and serial number together or not at all: a key identifier alone passes, an
  // issuer without a serial fails. The 4 returned is also a decode code of the issuer field, so
  // the text tells the two apart. The fields and the mask stay filled after this failure.
  const bool issuer = (m_ucBitMask & kIssuer) != 0, serial = (m_ucBitMask & kSerial) != 0;
  if (issuer != serial) {
    return ZD_FAIL("RAuthorityKeyIdentifier", "fromASN1Object", "authorityCertIssuer and authorityCertSerialNumber", 4,
                   "authorityCertIssuer and authorityCertSerialNumber shall both be present or both be absent");
  }
  return 0;
}

BinStr& RAuthorityKeyIdentifier::getKeyIdentifier() {
  return ZD_MEMBER_RESULT("RAuthorityKeyIdentifier", "getKeyIdentifier", m_keyIdentifier, m_keyIdentifier.getValue());
}

// An empty result has two meanings: with status 0 the serial number is absent, with status 1 it is
// negative. The reference is to m_bsResult, so copy the value before the next call that uses this
// buffer.
BinStr& RAuthorityKeyIdentifier::getAuthorityCertSerialNumberByteString() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (!(m_ucBitMask & kSerial)) return m_bsResult;
  if (m_authorityCertSerialNumber.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT("RAuthorityKeyIdentifier", "getAuthorityCertSerialNumberByteString", "m_authorityCertSerialNumber", 1,
              "Serial Number is Negative");
    m_nStatus = 1;
    // The conversion may already have written octets here; they are dropped so that a refused
    // serial is not taken for a valid one.
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RDistributionPointName::fromASN1Object(const BinStr& der) {
  const char* cls = "RDistributionPointName";
  const char* method = "fromASN1Object";
  m_ucBitMask = kNone;
  BinStr value(der);
  if (m_ucTaggedType != ASN1Object::kUntagged) {
    // Marked as tagged: der is the tag around the choice.
    m_bsResult = der;
    // The outer tag is rewritten to SEQUENCE so that ASN1Sequence can open it and hand out the
    // choice as component 0. For A0 { A0 { names } } the outer A0 becomes 30, and value is the
    // inner A0 { names }, whose tag still tells the alternative.
    ASN1Object::readAsUniversal(m_bsResult, 0x30);
    ASN1Sequence asnSeq;
    if (asnSeq.fromASN1Object(m_bsResult) != 0) {
      return ZD_FAIL(cls, method, "asnSeq", 1, asnSeq.getErrorMessage());
    }
    value = asnSeq.getComponent(0);
  }
  // Decoded just to learn the tag; the alternative itself is decoded from value below.
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(value) != 0) {
    return ZD_FAIL(cls, method, "asnObj", 3, asnObj.getErrorMessage());
  }
  const bool context = asnObj.getTaggedType() != ASN1Object::kUntagged && asnObj.getTagClass() == ASN1Object::kContextClass;
  if (context && asnObj.getOptionTagNo() == 0) {
    // Set before the decoding, so after a failure the mask still names the alternative that was
    // tried.
    m_ucBitMask = kFullName;
    // The [0] is implicit and hides the SEQUENCE tag of GeneralNames, which has to be put back
    // before m_fullName can read it.
    ASN1Object::readAsUniversal(value, 0x30);
    if (m_fullName.fromASN1Object(value) != 0) {
      return ZD_FAIL(cls, method, "m_fullName", 3, m_fullName.getErrorMessage());
    }
    return 0;
  }
  if (context && asnObj.getOptionTagNo() == 1) {
    m_ucBitMask = kNameRelativeToCRLIssuer;
    // Here the hidden tag is SET, since a RelativeDistinguishedName is a SET OF attributes.
    ASN1Object::readAsUniversal(value, 0x31);
    if (m_nameRelativeToCRLIssuer.fromASN1Object(value) != 0) {
      return ZD_FAIL(cls, method, "m_nameRelativeToCRLIssuer", 4, m_nameRelativeToCRLIssuer.getErrorMessage());
    }
    return 0;
  }
  // Reached for an untagged value, another tag class or a tag number above 1; the mask is still
  // kNone.
  return ZD_FAIL(cls, method, "m_ucBitMask", 5, "Any component dose not chosen.");
}

int RDistributionPoint::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* cls = "RDistributionPoint";
  const char* method = "fromASN1Object";
  m_ucBitMask = 0;
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(cls, method, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int n = asnSeq.getComponentCount();
  int i = 0;
  // Tests whether the next unread component carries the given tag; -2 is how the sequence marks a
  // tagged component. The bound is tested first, so no component past the end is asked for.
  auto at = [&](int tag) { return i < n && asnSeq.getComponentTag(i) == -2 && asnSeq.getComponentOptionTagNo(i) == tag; };
  // The tags are tried in ascending order, and i moves on when one matches. With the components
  // [0] and [2], i becomes 1 after the first, at(1) is false, and at(2) takes the second. Each bit
  // is set after its part has decoded.
  if (at(0)) {
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", 2, asnSeq.getErrorMessage());
    }
    // The explicit [0] is read through by the sequence; its one component
    // is the choice.
    ASN1Sequence asnSeqDP;
    if (asnSeqDP.fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, "asnSeqDP", 3, asnSeqDP.getErrorMessage());
    }
    if (m_distributionPoint.fromASN1Object(BinStr(asnSeqDP.getComponent(0))) != 0) {
      return ZD_FAIL(cls, method, "m_distributionPoint", 4, m_distributionPoint.getErrorMessage());
    }
    m_ucBitMask |= kDistributionPoint;
    ++i;
  }
  if (at(1)) {
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", 5, asnSeq.getErrorMessage());
    }
    if (m_reasons.fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, "m_reasons", 6, m_reasons.getErrorMessage());
    }
    m_ucBitMask |= kReasons;
    ++i;
  }
  if (at(2)) {
    BinStr component(asnSeq.getComponent(i));
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(cls, method, "asnSeq", 7, asnSeq.getErrorMessage());
    }
    // An implicit [2] again stands in place of the SEQUENCE tag that GeneralNames needs.
    ASN1Object::readAsUniversal(component, 0x30);
    if (m_cRLIssuer.fromASN1Object(component) != 0) {
      return ZD_FAIL(cls, method, "m_cRLIssuer", 8, m_cRLIssuer.getErrorMessage());
    }
    m_ucBitMask |= kCRLIssuer;
  }
  return 0;
}

// Absent reasons are a failure with code 1, not an empty success, and bits is then left alone.
// unusedBits may be null. It counts the low bits of the last octet that carry no reason: a BIT
// STRING with contents 06 40 has 6 unused bits and just bit 1 set, keyCompromise.
int RDistributionPoint::getReasons(BinStr& bits, unsigned int* unusedBits) {
  if (m_reasons.getValue().isEmpty()) {
    return ZD_FAIL("RDistributionPoint", "getReasons", "m_reasons", 1, m_reasons.getErrorMessage());
  }
  unsigned int unused = 0;
  bits = m_reasons.getBitString(&unused);
  if (unusedBits) *unusedBits = unused;
  return 0;
}

const zd::rec::RecordLayout& RAccessDescription::layout() {
  using zd::rec::Tag;
  // accessLocation is a GeneralName, a CHOICE with several possible tags, so its row checks none
  // and leaves that to the member's own decoding.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAccessDescription, m_accessMethod)
          .universal(Tag::kOid)
          .check(5, "First component is not ASN1_TAG_OID.")
          .decodeCodes(3, 4),
      ZD_FIELD(RAccessDescription, m_accessLocation).decodeCodes(6, 7),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RAccessDescription", fields)
                                           .exactly(2, 2, "The number of components is not 2.")
                                           .taggingAfterCount();
  return s;
}

BinStr& RAccessDescription::getsetAccessMethod() {
  // Reading the member sets m_nStatus anew. When that succeeds the earlier status is put back, so
  // an error from before is not wiped out by this getter; a non-zero status afterwards may thus be
  // an older one.
  const int before = m_nStatus;
  BinStr& r =
      ZD_MEMBER_RESULT("RAccessDescription", "getsetAccessMethod", m_accessMethod, m_accessMethod.getOID(' '));
  if (m_nStatus == 0) m_nStatus = before;
  return r;
}
