/*
 * Codes attributes through a static field layout and lets an attribute list hand back the octets
 * it was decoded from. Decoding stores the received TLV beside a fresh re-encoding; getSetEncoding
 * encodes again and returns the received octets if nothing differs.
 */
#include "src/ASN1Pkix/cms/RAttribute.h"

static const char* const kClass = "RAttribute";

const zd::rec::RecordLayout& RAttribute::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RAttribute, m_attrType).universal(Tag::kOid)
          .check(5, "First component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      // The SET decoder refuses any other tag.
      ZD_FIELD(RAttribute, m_attrValues).decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int RAttribute::setAttrType(const char* oidText) {
  if (m_attrType.setOID(oidText) != 0) {
    return ZD_FAIL(kClass, "setAttrType", "m_attrType", 1, m_attrType.getErrorMessage());
  }
  return 0;
}

int RAttribute::addAttrValue(const BinStr& valueDer) {
  if (valueDer.isEmpty()) {
    return ZD_FAIL(kClass, "addAttrValue", "data", 1, "The value is empty.");
  }
  if (m_attrValues.addComponent(valueDer, -1) != 0) {
    return ZD_FAIL(kClass, "addAttrValue", "m_attrValues", 1, m_attrValues.getErrorMessage());
  }
  return 0;
}

BinStr& RAttribute::getAttrType() {
  return ZD_MEMBER_RESULT(kClass, "getAttrType", m_attrType, m_attrType.getOID(' '));
}

// A failed lookup returns an empty string with status 1.
BinStr& RAttribute::getAttrValue(int i) {
  m_nStatus = 0;
  m_bsResult = m_attrValues.getComponent(i);
  if (m_attrValues.getStatus() != 0) {
    ZD_REPORT(kClass, "getAttrValue", "m_attrValues", 1, m_attrValues.getErrorMessage());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}

int RAttributes::fromASN1Object(const BinStr& der) {
  // Done first, so a decoding that fails or meets a tag leaves no octets of an earlier list.
  m_received.forget();
  int rc = RList::fromASN1Object(der);
  // Under a tag the input is not the plain SET encoding, so nothing is kept and getSetEncoding
  // re-encodes.
  if (rc == 0 && m_SET.getTaggedType() == ASN1Object::kUntagged) {
    m_received.keep(ReceivedDer::firstValue(der), untaggedSet());
  }
  return rc;
}

BinStr RAttributes::untaggedSet() const {
  // Dropping the tag on a copy leaves this record's own tagging in place.
  RAttributes plain(*this);
  plain.dropTagging();
  return plain.RList::toASN1Object();
}

const BinStr& RAttributes::getSetEncoding() {
  m_nStatus = 0;
  BinStr enc = untaggedSet();
  // choose may return a reference to enc, which dies with this call.
  m_bsResult = m_received.choose(enc);
  return m_bsResult;
}
