/*
 * Reads and writes SignedData in two forms that differ in the content field alone. Decoding tries
 * the CMS table first and turns to the PKCS#7 table when the content does not fit; m_ucContentKind
 * remembers the outcome, and encoding picks its table by it. The two content setters switch the
 * same byte. Certificates pass through as raw DER judged by their outer tag, while digest
 * algorithms are decoded one by one as they are read.
 */
#include "src/ASN1Pkix/cms/RSignedData.h"

#include "src/ASN1Pkix/ReceivedDer.h"
#include "src/ASN1Pkix/cms/CmsVersion.h"

static const char* const kSignedData = "RSignedData";
static const char* const kChoices = "RCertificateChoices";

// ---- lists

int RDigestAlgorithmIdentifiers::addDigestAlgorithmIdentifier(const RAlgorithmIdentifier& alg) {
  // Encoding changes the object's status and result, so the const argument is copied; the two add
  // methods below do the same.
  RAlgorithmIdentifier copy(alg);
  return append(copy, "addDigestAlgorithmIdentifier");
}

int RCertificateSet::addCertificateChoices(const RCertificateChoices& choices) {
  RCertificateChoices copy(choices);
  return append(copy, "addCertificateChoices");
}

int RSignerInfos::addSignerInfo(const RSignerInfo& signerInfo) {
  RSignerInfo copy(signerInfo);
  return append(copy, "addSignerInfo");
}

// ---- RCertificateChoices

int RCertificateChoices::setCertificate(const RCertificate& cert) {
  RCertificate copy(cert);
  // der refers to the result held inside copy, so copy has to live until m_der has taken the
  // octets.
  const BinStr& der = copy.toASN1Object();
  // An empty encoding is refused even with status 0, so this setter never selects a certificate
  // without octets. A refusal leaves the earlier choice and its DER in place.
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kChoices, "setCertificate", "data", 1, copy.getErrorMessage());
  }
  m_der = der;
  m_ucBitMask = kCertificate;
  return 0;
}

// toASN1Object rewrites the first octet for the two tagged choices only, so der goes out just as
// given here. An empty der is therefore written as nothing, with status 0.
void RCertificateChoices::setCertificateDER(const BinStr& der) {
  m_der = der;
  m_ucBitMask = kCertificate;
}

// The choice is not consulted: after a tagged alternative was read, these octets begin with its A0
// or A1. Check the mask before decoding them as a certificate.
BinStr& RCertificateChoices::getCertificate() {
  m_nStatus = 0;
  return m_der;
}

BinStr& RCertificateChoices::getExtendedCertificate() {
  m_nStatus = 0;
  // The tag is changed in this copy, which the next toASN1Object call overwrites.
  m_bsResult = m_der;
  if (m_bsResult.isEmpty()) return m_bsResult;
  // [0] IMPLICIT: the tag stands for the SEQUENCE's own.  A tag around a
  // whole ExtendedCertificate SEQUENCE (the form the signed-and-enveloped
  // records read) holds that SEQUENCE, which is handed out instead.
  m_bsResult.setAt(0, 0x30);
  ASN1Sequence probe;
  // A0 05 30 03 02 01 01 becomes 30 05 30 03 02 01 01, a SEQUENCE with one SEQUENCE inside, so 30
  // 03 02 01 01 is returned. An ExtendedCertificate under an IMPLICIT tag shows its three
  // components and stays as it is. If the probe fails, the retagged octets are returned with
  // status 0, and the caller's decoder has to judge them.
  if (probe.fromASN1Object(m_bsResult) == 0 && probe.getComponentCount() == 1 &&
      probe.getComponentTag(0) == zd::rec::Tag::kSequence) {
    m_bsResult = probe.getComponent(0);
  }
  return m_bsResult;
}

const BinStr& RCertificateChoices::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_ucBitMask == kNone) {
    ZD_REPORT(kChoices, "toASN1Object", "m_ucBitMask", 1, "Any certificate does not setting.");
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = m_der;
  // The choice decides the tag octet, not what m_der happens to begin with. The empty test keeps
  // setAt from addressing an octet that is not there.
  if (m_ucBitMask == kExtendedCertificate && !m_bsResult.isEmpty()) m_bsResult.setAt(0, 0xA0);
  if (m_ucBitMask == kV1AttrCert && !m_bsResult.isEmpty()) m_bsResult.setAt(0, 0xA1);
  return m_bsResult;
}

// Looks at the outermost tag only. An untagged value is taken as a certificate without being
// decoded, so errors inside it show up when the element is used.
int RCertificateChoices::fromASN1Object(const BinStr& der) {
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kChoices, "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  uint8_t choice = kCertificate;
  // The tagged alternatives are IMPLICIT SEQUENCEs: written back they are
  // constructed, so a primitive tag would not read again.
  if (asnObj.getTaggedType() == ASN1Object::kImplicit) {
    return ZD_FAIL(kChoices, "fromASN1Object", "asnObj", 2, "A primitive tag cannot hold a SEQUENCE");
  }
  if (asnObj.getTaggedType() != ASN1Object::kUntagged) {
    // A0 and A1 are taken; A2, for example, ends in the default with code 2.
    switch (asnObj.getOptionTagNo()) {
      case 0: choice = kExtendedCertificate; break;
      case 1: choice = kV1AttrCert; break;
      default:
        return ZD_FAIL(kChoices, "fromASN1Object", "asnObj", 2, "Unknown component type.");
    }
  }
  // The value alone: octets after it are not part of the choice.
  m_der = ReceivedDer::firstValue(der);
  // Set together with m_der after the last check, so a failed read keeps the earlier choice and
  // its octets.
  m_ucBitMask = choice;
  return 0;
}

// ---- RSignedData

// The two forms differ in the content row only: the CMS form reads and
// writes m_encapContentInfo, the PKCS#7 form m_contentInfo.
#define ZD_SIGNED_DATA_FIELDS(contentRow)                                                                     \
  ZD_FIELD(RSignedData, m_version).universal(Tag::kInteger)                                                   \
      .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),                \
  ZD_FIELD(RSignedData, m_digestAlgorithms).universal(Tag::kSet)                                              \
      .check(8, "digestAlgorithms component is not ASN1_TAG_SET.").decodeCodes(6, 7).encodeCode(2),           \
  contentRow,                                                                                                 \
  ZD_FIELD(RSignedData, m_certificates).universal(Tag::kSet).implicitTag(0).optional(kCertificates)           \
      .decodeCodes(12, 13).encodeCode(5),                                                                     \
  ZD_FIELD(RSignedData, m_crls).universal(Tag::kSet).implicitTag(1).optional(kCrls)                          \
      .decodeCodes(14, 15).encodeCode(6),                                                                     \
  ZD_FIELD(RSignedData, m_signerInfos).universal(Tag::kSet)                                                   \
      .check(18, "signerInfos component is not ASN1_TAG_SET.").decodeCodes(16, 17).encodeCode(7)

static const char* const kContentText = "encapContentInfo(or contentInfo) component is not ASN1_TAG_SEQUENCE.";

const zd::rec::RecordLayout& RSignedData::cmsLayout() {
  using zd::rec::Tag;
  // Decode code 10 of the content row is what fromASN1Object tests before trying the PKCS#7 form.
  // Renumbering it here without changing that test would break the fallback.
  static const zd::rec::Field fields[] = {ZD_SIGNED_DATA_FIELDS(
      ZD_FIELD(RSignedData, m_encapContentInfo).universal(Tag::kSequence)
          .check(11, kContentText).decodeCodes(9, 10).encodeCode(3))};
  // Four is the six rows less the optional certificates and crls.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kSignedData, fields).standsAlone()
      .atLeast(4, 2, "At least 4 components are required.").encodeCode(8);
  return s;
}

const zd::rec::RecordLayout& RSignedData::pkcs7Layout() {
  using zd::rec::Tag;
  // The decode codes equal those of the CMS table, so callers see the same numbers for either
  // form. When encoding, the content fails with 4 here and with 3 there.
  static const zd::rec::Field fields[] = {ZD_SIGNED_DATA_FIELDS(
      ZD_FIELD(RSignedData, m_contentInfo).universal(Tag::kSequence)
          .check(11, kContentText).decodeCodes(9, 10).encodeCode(4))};
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kSignedData, fields).standsAlone()
      .atLeast(4, 2, "At least 4 components are required.").encodeCode(8);
  return s;
}

#undef ZD_SIGNED_DATA_FIELDS

const BinStr& RSignedData::toASN1Object() {
  // Only the content member of the current kind is written; the other may be filled but is
  // ignored.
  return encodeRecord(m_ucContentKind == kPkcs7 ? pkcs7Layout() : cmsLayout());
}

int RDigestAlgorithmIdentifiers::fromASN1Object(const BinStr& der) {
  if (const int rc = RList::fromASN1Object(der)) return rc;
  // Each decoded algorithm is dropped again, as the list keeps the DER. An empty SET passes, since
  // the loop does not run.
  for (int i = 0; i < getCount(); ++i) {
    RAlgorithmIdentifier alg;
    if (alg.fromASN1Object(view(i).copy()) != 0) {
      return ZD_FAIL(m_cls, "fromASN1Object", m_member, 2, alg.getErrorMessage());
    }
  }
  return 0;
}

// The kind goes back to kCms first, so a failed read never leaves kPkcs7 from an earlier message.
int RSignedData::fromASN1Object(const BinStr& der) {
  m_ucContentKind = kCms;
  int rc = decodeRecord(cmsLayout(), der);
  // Code 10: the content is no EncapsulatedContentInfo; read it as a
  // ContentInfo instead.
  if (rc != 10) return rc;
  // Reads the whole of der again, not just the content. A content whose [0] holds a SEQUENCE (30)
  // instead of an OCTET STRING (04) comes this way. If this pass fails too, its code is the one
  // returned.
  rc = decodeRecord(pkcs7Layout(), der);
  if (rc == 0) m_ucContentKind = kPkcs7;
  return rc;
}

int RSignedData::setVersion(int version) { return ZD_CMS_SET_VERSION(kSignedData, m_version, version); }

int RSignedData::setDigestAlgorithms(const RDigestAlgorithmIdentifiers& algs) {
  return ZD_SET_MEMBER(kSignedData, "setDigestAlgorithms", algs, m_digestAlgorithms, 0);
}

int RSignedData::setEncapContentInfo(const REncapsulatedContentInfo& encap) {
  int rc = ZD_SET_MEMBER_CODES(kSignedData, "setEncapContentInfo", encap, m_encapContentInfo, 0, 2, 3);
  // The last content setter to succeed decides the form; a refused content leaves it unchanged.
  if (rc == 0) m_ucContentKind = kCms;
  return rc;
}

int RSignedData::setContentInfo(const RContentInfo& contentInfo) {
  int rc = ZD_SET_MEMBER_CODES(kSignedData, "setContentInfo", contentInfo, m_contentInfo, 0, 2, 3);
  if (rc == 0) m_ucContentKind = kPkcs7;
  return rc;
}

int RSignedData::setCertificates(const RCertificateSet& certs) {
  // The bit (1) and the tag number (0) must match the m_certificates row shared by both layouts.
  return ZD_SET_TAGGED_LIST(kSignedData, "setCertificates", certs, m_certificates, kCertificates, 0);
}

int RSignedData::setCrls(const RCertificateRevocationLists& crls) {
  return ZD_SET_TAGGED_LIST(kSignedData, "setCrls", crls, m_crls, kCrls, 1);
}

int RSignedData::setSignerInfos(const RSignerInfos& signerInfos) {
  return ZD_SET_MEMBER(kSignedData, "setSignerInfos", signerInfos, m_signerInfos, 0);
}

RCertificateSet& RSignedData::getCertificates() {
  // Clears the status, so read the outcome of an earlier call before this one. The list is
  // returned even when the field is absent; getOptionalFlags tells the difference.
  m_nStatus = 0;
  return m_certificates;
}

RCertificateRevocationLists& RSignedData::getCrls() {
  // Resets the status in the same way as getCertificates; kCrls in getOptionalFlags tells whether
  // the field is present.
  m_nStatus = 0;
  return m_crls;
}
