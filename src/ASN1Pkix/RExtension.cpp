#include "src/ASN1Pkix/RExtension.h"

static const char* const kClass = "RExtension";

const zd::rec::RecordLayout& RExtension::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RExtension, m_extnID).universal(Tag::kOid)
          .check(5, "extnID component is not ASN1_TAG_OID.", "m_extnID").decodeCodes(3, 4).encodeCode(1),
      // Present when there are three components; FALSE is not written.
      ZD_FIELD(RExtension, m_critical).universal(Tag::kBoolean).byCount().byDefault("\x01\x01\x00", 3)
          .check(8, "critical component is not ASN1_TAG_BOOLEAN.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RExtension, m_extnValue).universal(Tag::kOctetString)
          .check(11, "extnValue component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .between(2, 3, 2, "The number of components is not 2 or 3.", "asnSeq.getComponentCount()").encodeCode(4);
  return s;
}

RExtension::RExtension() { m_critical.setBoolean(false); }

int RExtension::fromASN1Object(const BinStr& der) {
  int rc = decodeRecord(layout(), der);
  // A flag another encoder wrote as 01 is TRUE, and is written back as FF.
  m_critical.setBoolean(m_critical.getBoolean());
  return rc;
}

int RExtension::setExtensionID(const char* oid) {
  if (m_extnID.setOID(oid) != 0) {
    return ZD_FAIL(kClass, "setExtensionID", "m_extnID", 1, m_extnID.getErrorMessage());
  }
  return 0;
}

BinStr& RExtension::getExtensionID() {
  return ZD_MEMBER_RESULT(kClass, "getExtensionID", m_extnID, m_extnID.getOID(' '));
}

BinStr& RExtension::getExtensionValue() {
  m_nStatus = 0;
  m_bsResult = m_extnValue.getValue();
  return m_bsResult;
}
