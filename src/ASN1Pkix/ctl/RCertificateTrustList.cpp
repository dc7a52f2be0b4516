/*
 * Decodes a certificate trust list from DER into typed members. RTrustedCertificate is driven by a
 * field table, while RCertificateTrustList::fromASN1Object walks its components by hand with one
 * index and one count of spare components. Its local helper hands the DER of a component to the
 * member's own decoder. A failure returns at once with a step code, so members read before it may
 * already hold values of the new list.
 */
#include "src/ASN1Pkix/ctl/RCertificateTrustList.h"

#include "src/ASN1/ASN1Sequence.h"

using zd::rec::Tag;

static const char* const kCtl = "RCertificateTrustList";

const zd::rec::RecordLayout& RTrustedCertificate::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RTrustedCertificate, m_trustedCertificateHash).universal(Tag::kOctetString)
          .check(5, "hashOfCert component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RTrustedCertificate, m_trustedCertificateAttributes).universal(Tag::kSequence).optional(kAttributes)
          .decodeCodes(6, 7).encodeCode(2),
  };
  // Microsoft's lists carry the attributes as a SET OF, which is passed over.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RTrustedCertificate", fields).readsPrefix()
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

// The optional fields are told apart by their tags and by how many
// components remain, so the walk is written out rather than tabled.
int RCertificateTrustList::fromASN1Object(const BinStr& der) {
  zd::rec::DecodingScope scope;
  const char* m = "fromASN1Object";
  // The bits are cleared first and set only after a field has decoded, so they, not the members,
  // tell which optional fields this list carried.
  m_ucBitMask = 0;
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCtl, m, "asnSeq", 1, asnSeq.getErrorMessage());
  }
  takeTagging(asnSeq);
  const int n = asnSeq.getComponentCount();
  if (n < 5) {
    return ZD_FAIL(kCtl, m, "nCount", 2, "At least 5 components are required.");
  }
  // r counts the components beyond the five mandatory ones and drops as version, listIdentifier
  // and trustedSubjects are taken. With 7 components it starts at 2; a version leaves 1 and
  // trustedSubjects leaves 0, so extensions are not looked for.
  int r = n - 5;
  int i = 0;
  // Component i into member (copy code, decode code).
  auto take = [&](auto& member, const char* name, int copyCode, int decodeCode) -> int {
    const BinStr component = asnSeq.getComponent(i);
    if (asnSeq.getStatus() != 0) {
      return ZD_FAIL(kCtl, m, "asnSeq", copyCode, asnSeq.getErrorMessage());
    }
    if (member.fromASN1Object(component) != 0) {
      return ZD_FAIL(kCtl, m, name, decodeCode, member.getErrorMessage());
    }
    // i moves only after a successful decode, so the next tag test sees the following component.
    ++i;
    return 0;
  };
  int rc = 0;
  if (r > 0 && asnSeq.getComponentTag(0) == Tag::kInteger) {
    if ((rc = take(m_version, "m_version", 3, 4)) != 0) return rc;
    --r;
  } else {
    m_version.setInteger(1);
  }
  if (asnSeq.getComponentTag(i) != Tag::kSequence) {
    return ZD_FAIL(kCtl, m, "asnSeq", 7, "subjectUsage component is not ASN1_TAG_SEQUENCE.");
  }
  if ((rc = take(m_subjectUsage, "m_subjectUsage", 5, 6)) != 0) return rc;
  if (r > 0 && asnSeq.getComponentTag(i) == Tag::kOctetString) {
    if ((rc = take(m_listIdentifier, "m_listIdentifier", 8, 9)) != 0) return rc;
    --r;
    m_ucBitMask |= kListIdentifier;
  }
  if (asnSeq.getComponentTag(i) != Tag::kInteger) {
    return ZD_FAIL(kCtl, m, "asnSeq", 12, "");
  }
  if ((rc = take(m_SequenceNumber, "m_SequenceNumber", 10, 11)) != 0) return rc;
  // Time may be a UTCTime or a GeneralizedTime, so no single tag is tested here and RTime judges
  // the component.
  if ((rc = take(m_thisUpdate, "m_thisUpdate", 13, 14)) != 0) return rc;
  if ((rc = take(m_NextUpdate, "m_NextUpdate", 15, 16)) != 0) return rc;
  if (asnSeq.getComponentTag(i) != Tag::kSequence) {
    return ZD_FAIL(kCtl, m, "asnSeq", 19, "subjectAlgorithm component is not ASN1_TAG_SEQUENCE.");
  }
  if ((rc = take(m_subjectAlgorithm, "m_subjectAlgorithm", 17, 18)) != 0) return rc;
  // Here r equals the number of unread components, so r > 0 also keeps i inside the sequence.
  // trustedSubjects and extensions share the SEQUENCE tag and are told apart by position alone.
  if (r > 0 && asnSeq.getComponentTag(i) == Tag::kSequence) {
    if ((rc = take(m_trustedSubjects, "m_trustedSubjects", 20, 21)) != 0) return rc;
    --r;
    m_ucBitMask |= kTrustedSubjects;
  }
  if (r > 0 && asnSeq.getComponentTag(i) == Tag::kSequence) {
    if ((rc = take(m_extensions, "m_extensions", 22, 23)) != 0) return rc;
    m_ucBitMask |= kExtensions;
  }
  return 0;
}
