#include "src/ASN1/ASN1Boolean.h"

int ASN1Boolean::fromASN1Object(const BinStr& der) {
  return ZD_DECODE_AS(der, 1, "ASN1Boolean", "TagType(%d) is not ASN1_TAG_BOOLEAN");
}

int ASN1Boolean::setBoolean(bool b) {
  m_bsValue = static_cast<char>(b ? 0xFF : 0x00);
  return 0;
}

bool ASN1Boolean::getBoolean() const {
  unsigned char c = 0;
  return m_bsValue.getAt(0, &c) == 0 && c != 0;
}
