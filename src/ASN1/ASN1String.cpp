#include "src/ASN1/ASN1String.h"

#include "base/KscConv.h"

BinStr& ASN1UTF8String::getValueAsUCS2() {
  // The same reading as the library's UTF-8 to UCS-2 conversion.
  if (Utf8ToUcs2(m_bsValue, m_bsEncoding) != 0) m_bsEncoding.clear();
  return m_bsEncoding;
}
