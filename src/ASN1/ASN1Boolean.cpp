/*
 * Holds a BOOLEAN as one contents octet, checked on decoding and read back as a bool.
 */
#include "src/ASN1/ASN1Boolean.h"

int ASN1Boolean::fromASN1Object(const BinStr& der) {
  const int rc = ZD_DECODE_AS(der, 1, "ASN1Boolean", "TagType(%d) is not ASN1_TAG_BOOLEAN");
  if (rc != 0) return rc;
  // One contents octet (X.690 8.2.1); any non-zero one is TRUE.
  if (m_bsValue.getLength() != 1) {
    return ZD_FAIL("ASN1Boolean", "fromASN1Object", "m_bsValue", 3, "ASN1 BOOLEAN is not one octet");
  }
  return 0;
}

int ASN1Boolean::setBoolean(bool b) {
  // TRUE is written as FF, the only value DER allows for it.
  m_bsValue = static_cast<char>(b ? 0xFF : 0x00);
  return 0;
}

bool ASN1Boolean::getBoolean() const {
  unsigned char c = 0;
  // A value without an octet reads as false.
  return m_bsValue.getAt(0, &c) == 0 && c != 0;
}
