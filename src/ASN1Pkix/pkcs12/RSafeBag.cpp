/*
 * Builds and reads one SafeBag: a type OID, a value under an explicit [0] tag and an optional SET
 * of attributes. Attributes are encoded one at a time as they are added, so the bag holds their
 * DER and not the attribute objects, and getBagAttributes gives an element back by index.
 */
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"

static const char* const kClass = "RSafeBag";

const zd::rec::RecordLayout& RSafeBag::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSafeBag, m_bagId).universal(Tag::kOid)
          .check(5, "bagId component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSafeBag, m_bagValue).explicitAny(0, "asnBagValue")
          .check(9, "bagValue component's option number is wrong.").wrapperCount(8, "The number of component is not 1.")
          .decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RSafeBag, m_bagAttributes).universal(Tag::kSet).optional(kBagAttributes)
          .decodeCodes(10, 11).encodeCode(3),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).atLeast(2, 2, "At least 2 components are required.", "asnSeq").encodeCode(4);
  return s;
}

int RSafeBag::setBagId(const char* oidText) {
  return ZD_SET_OID(kClass, "setBagId", m_bagId, oidText);
}

int RSafeBag::addBagAttributes(const RAttribute& attribute) {
  // Encoding is not a const operation, so it runs on a copy. The copy also has to stay alive while
  // der, a reference obtained from it, is in use.
  RAttribute copy(attribute);
  const BinStr& der = copy.toASN1Object();
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL(kClass, "addBagAttributes", "data", 1, copy.getErrorMessage());
  }
  if (m_bagAttributes.addComponent(der, -1) != 0) {
    return ZD_FAIL(kClass, "addBagAttributes", "m_bagAttributes", 2, m_bagAttributes.getErrorMessage());
  }
  // Set only after the append succeeded, so a call that returns 1 or 2 does not mark an empty SET
  // as present. Further additions leave the bit as it is.
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | kBagAttributes);
  return 0;
}

BinStr& RSafeBag::getBagId() { return ZD_MEMBER_RESULT(kClass, "getBagId", m_bagId, m_bagId.getOID(' ')); }

BinStr& RSafeBag::getBagAttributes(int i) { return ZD_MEMBER_ELEMENT(kClass, "getBagAttributes", m_bagAttributes, i); }
