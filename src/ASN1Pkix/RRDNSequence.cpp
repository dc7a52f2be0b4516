#include "src/ASN1Pkix/RRDNSequence.h"

const zd::rec::RecordLayout& RAttributeTypeAndValue::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAttributeTypeAndValue, m_type).universal(Tag::kOid)
          .check(5, "First component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      // The value's type is not checked: any string type, as it stands.
      ZD_FIELD(RAttributeTypeAndValue, m_value).decodeCodes(6, 0).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RAttributeTypeAndValue", fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

BinStr& RAttributeTypeAndValue::getType() {
  return ZD_MEMBER_RESULT("RAttributeTypeAndValue", "getType", m_type, m_type.getOID(' '));
}

BinStr& RAttributeTypeAndValue::getValue() {
  m_nStatus = 0;
  m_bsResult = m_value;
  return m_bsResult;
}
