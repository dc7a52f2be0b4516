/*
 * Codes two CMS records that pair a content type OID with an optional content under an explicit
 * [0] tag, each driven by a static field layout. RContentInfo holds the content as finished DER of
 * any type, while REncapsulatedContentInfo takes bare octets and leaves their encoding to
 * m_eContent. In both, the kContent bit of m_ucBitMask says whether content is present; the
 * setters turn it on.
 */
#include "src/ASN1Pkix/cms/RContentInfo.h"

static const char* const kContentInfo = "RContentInfo";
static const char* const kEncap = "REncapsulatedContentInfo";

int RContentInfo::setContentType(const BinStr& oidText) { return setContentType(oidText.c_str()); }

int RContentInfo::setContentType(const char* oidText) {
  if (m_contentType.setOID(oidText) != 0) {
    return ZD_FAIL(kContentInfo, "setContentType", "m_contentType", 1, m_contentType.getErrorMessage());
  }
  return 0;
}

// Takes a complete TLV without the [0] wrapper, which the layout adds: 04 01 AA is written as A0
// 03 04 01 AA. An empty value also sets the bit, and toASN1Object then refuses it.
void RContentInfo::setContent(const BinStr& contentDer) {
  m_content = contentDer;
  m_ucBitMask |= kContent;
}

BinStr& RContentInfo::getContentType() {
  return ZD_MEMBER_RESULT(kContentInfo, "getContentType", m_contentType, m_contentType.getOID(' '));
}

BinStr& RContentInfo::getContent() {
  m_nStatus = 0;
  return m_content;
}

const zd::rec::RecordLayout& RContentInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RContentInfo, m_contentType).universal(Tag::kOid)
          .check(5, "contentType component is not ASN1_TAG_OID.", "m_contentType").decodeCodes(3, 4).encodeCode(1),
      // A second component, whatever it is, must be the [0] wrapper.
      ZD_FIELD(RContentInfo, m_content).explicitAny(0, "asnSeqContent").byCount().optional(kContent)
          .check(10, "content option number is not 0.").decodeCodes(6, 7)
          .wrapperCount(8, "asnSeqContent does not have 1 component.").encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kContentInfo, fields).isInput()
      .atLeast(1, 2, "At least 1 component is required.", "asnSeq").taggingAfterCount().encodeCode(3);
  return s;
}

const BinStr& RContentInfo::toASN1Object() {
  // An empty content would be written A0 00, which no reader takes back.
  if ((m_ucBitMask & kContent) && m_content.isEmpty()) {
    // Cleared so that a caller who overlooks the status does not get an earlier encoding.
    m_bsResult.clear();
    ZD_REPORT(kContentInfo, "toASN1Object", "asnSeqContent", 2, "The content is empty.");
    m_nStatus = 2;
    return m_bsResult;
  }
  return encodeRecord(layout());
}

int RContentInfo::fromASN1Object(const BinStr& der) {
  // The content is optional, so without this an input lacking it could leave the previous one in
  // place.
  m_content.clear();
  return decodeRecord(layout(), der);
}

const zd::rec::RecordLayout& REncapsulatedContentInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REncapsulatedContentInfo, m_eContentType).universal(Tag::kOid)
          .check(5, "eContentType component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      // A second component, whatever it is, must be the [0] content.
      ZD_FIELD(REncapsulatedContentInfo, m_eContent).explicitTag(0).byCount().optional(kContent)
          .check(8, "eContent option number is not 0.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kEncap, fields)
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

int REncapsulatedContentInfo::setContentType(const BinStr& oidText) {
  if (m_eContentType.setOID(oidText) != 0) {
    return ZD_FAIL(kEncap, "setContentType", "m_eContentType", 1, m_eContentType.getErrorMessage());
  }
  return 0;
}

// Copies the octets and hands the copy on; takeContent is the way to avoid that copy for a large
// content.
void REncapsulatedContentInfo::setContent(const BinStr& octets) { takeContent(BinStr(octets)); }

void REncapsulatedContentInfo::takeContent(BinStr&& octets) {
  m_eContent.takeValue(std::move(octets));
  // The explicit [0] is part of m_eContent's own tagging, unlike RContentInfo, where the layout
  // supplies the wrapper.
  m_eContent.setExplicit(0, ASN1Object::kContextClass);
  m_ucBitMask |= kContent;
}

BinStr& REncapsulatedContentInfo::getContentType() {
  return ZD_MEMBER_RESULT(kEncap, "getContentType", m_eContentType, m_eContentType.getOID(' '));
}

BinStr& REncapsulatedContentInfo::getContent() {
  m_nStatus = 0;
  // Absent content is no error: it gives an empty string with status 0.
  if (!(m_ucBitMask & kContent)) {
    m_bsResult.clear();
    return m_bsResult;
  }
  return m_eContent.getValue();
}
