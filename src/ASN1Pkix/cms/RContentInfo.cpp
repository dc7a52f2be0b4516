#include "src/ASN1Pkix/cms/RContentInfo.h"

#include "src/ASN1/ASN1Sequence.h"

static const char* const kContentInfo = "RContentInfo";
static const char* const kEncap = "REncapsulatedContentInfo";

int RContentInfo::setContentType(const BinStr& oidText) { return setContentType(oidText.c_str()); }

int RContentInfo::setContentType(const char* oidText) {
  if (m_contentType.setOID(oidText) != 0) {
    ZD_REPORT(kContentInfo, "setContentType", "m_contentType", 1, m_contentType.getErrorMessage());
    return 1;
  }
  return 0;
}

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

const BinStr& RContentInfo::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  ASN1Sequence asnSeq;
  const BinStr& type = m_contentType.toASN1Object();
  if (m_contentType.getStatus() != 0) {
    ZD_REPORT(kContentInfo, "toASN1Object", "m_contentType", 1, m_contentType.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  asnSeq.addComponent(type, -1);
  if (m_ucBitMask & kContent) {
    // [0] EXPLICIT around a value kept as received: a SEQUENCE holding the
    // value, written under [0] IMPLICIT, gives A0 len TLV.
    ASN1Sequence asnSeqContent;
    asnSeqContent.addComponent(m_content, -1);
    asnSeqContent.setImplicit(0, ASN1Object::kContextClass);
    const BinStr& wrapped = asnSeqContent.toASN1Object();
    if (asnSeqContent.getStatus() != 0 || m_content.isEmpty()) {
      ZD_REPORT(kContentInfo, "toASN1Object", "asnSeqContent", 2,
                m_content.isEmpty() ? "The content is empty." : asnSeqContent.getErrorMessage().c_str());
      m_nStatus = 2;
      return m_bsResult;
    }
    asnSeq.addComponent(wrapped, -1);
  }
  giveTagging(asnSeq);
  m_bsResult = asnSeq.toASN1Object();
  if (asnSeq.getStatus() != 0) {
    ZD_REPORT(kContentInfo, "toASN1Object", "asnSeq", 3, asnSeq.getErrorMessage());
    m_nStatus = 3;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RContentInfo::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  m_ucBitMask = 0;
  m_content.clear();
  ASN1Sequence asnSeq;
  if (asnSeq.fromASN1Object(der) != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeq", 1, asnSeq.getErrorMessage());
    return 1;
  }
  if (asnSeq.getComponentCount() < 1) {
    ZD_REPORT(kContentInfo, m, "asnSeq", 2, "At least 1 component is required.");
    return 2;
  }
  takeTagging(asnSeq);
  if (asnSeq.getComponentTag(0) != zd::rec::Tag::kOid) {
    ZD_REPORT(kContentInfo, m, "m_contentType", 5, "contentType component is not ASN1_TAG_OID.");
    return 5;
  }
  const BinStr& type = asnSeq.getComponent(0);
  if (asnSeq.getStatus() != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeq", 3, asnSeq.getErrorMessage());
    return 3;
  }
  if (m_contentType.fromASN1Object(type) != 0) {
    ZD_REPORT(kContentInfo, m, "m_contentType", 4, m_contentType.getErrorMessage());
    return 4;
  }
  if (asnSeq.getComponentCount() < 2) return 0;

  if (asnSeq.getComponentTag(1) != -2 || asnSeq.getComponentOptionTagNo(1) != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeq", 10, "content option number is not 0.");
    return 10;
  }
  BinStr wrapper(asnSeq.getComponent(1));
  if (asnSeq.getStatus() != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeq", 6, asnSeq.getErrorMessage());
    return 6;
  }
  // The wrapper is read as the SEQUENCE it would be untagged; its one
  // component is the content, kept whole.
  wrapper.setAt(0, 0x30);
  ASN1Sequence asnSeqContent;
  if (asnSeqContent.fromASN1Object(wrapper) != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeqContent", 7, asnSeqContent.getErrorMessage());
    return 7;
  }
  if (asnSeqContent.getComponentCount() != 1) {
    ZD_REPORT(kContentInfo, m, "asnSeqContent", 8, "asnSeqContent does not have 1 component.");
    return 8;
  }
  const BinStr& content = asnSeqContent.getComponent(0);
  if (asnSeqContent.getStatus() != 0) {
    ZD_REPORT(kContentInfo, m, "asnSeqContent", 9, asnSeqContent.getErrorMessage());
    return 9;
  }
  m_content = content;
  m_ucBitMask |= kContent;
  return 0;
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
    ZD_REPORT(kEncap, "setContentType", "m_eContentType", 1, m_eContentType.getErrorMessage());
    return 1;
  }
  return 0;
}

void REncapsulatedContentInfo::setContent(const BinStr& octets) {
  m_eContent.setValue(octets);
  m_eContent.setExplicit(0, ASN1Object::kContextClass);
  m_ucBitMask |= kContent;
}

BinStr& REncapsulatedContentInfo::getContentType() {
  return ZD_MEMBER_RESULT(kEncap, "getContentType", m_eContentType, m_eContentType.getOID(' '));
}

BinStr& REncapsulatedContentInfo::getContent() {
  m_nStatus = 0;
  if (!(m_ucBitMask & kContent)) {
    m_bsResult.clear();
    return m_bsResult;
  }
  return m_eContent.getValue();
}
