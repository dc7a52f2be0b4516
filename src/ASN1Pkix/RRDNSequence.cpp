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

int RRDNSequence::fromASN1Object(const BinStr& der) {
  // The RDNs decoded below are nested in this name: only the name itself is
  // checked whole, and not at all when a record around it already was.
  zd::rec::DecodingScope scope;
  if (const int rc = RList::fromASN1Object(der)) return rc;
  const char* method = "fromASN1Object";
  for (int i = 0; i < getCount(); ++i) {
    const zd::ByteReader rdnView = view(i);
    uint8_t id = 0;
    RRelativeDistinguishedName rdn;
    if (!rdnView.peek(id) || id != 0x31 || rdn.fromASN1Object(rdnView.copy()) != 0 || rdn.getCount() == 0) {
      return ZD_FAIL("RRDNSequence", method, "m_SEQ", 2, zd::format("RDN(%d) is no SET of attributes.", i));
    }
    for (int j = 0; j < rdn.getCount(); ++j) {
      const zd::ByteReader atvView = rdn.view(j);
      RAttributeTypeAndValue atv;
      uint8_t valueId = 0;
      if (!atvView.peek(id) || id != 0x30 || atv.fromASN1Object(atvView.copy()) != 0 ||
          atv.getValue().getAt(0, &valueId) != 0 || (valueId & 0xC0) != 0) {
        return ZD_FAIL("RRDNSequence", method, "m_SEQ", 3,
                       zd::format("Attribute(%d) of RDN(%d) is no AttributeTypeAndValue.", j, i));
      }
    }
  }
  // A name read by itself is valid BER whole: what a tag's wrapper holds
  // after the SEQUENCE counts too.
  if (checkWhole(__FILE__, __LINE__, "RRDNSequence", der) != 0) return 4;
  return 0;
}
