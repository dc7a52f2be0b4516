#include "src/ASN1/ASN1Null.h"

int ASN1Null::fromASN1Object(const BinStr& der) {
  const int rc = ZD_DECODE_AS(der, 5, "ASN1Null", "TagType(%d)is not ASN1_TAG_NULLTAG");
  if (rc != 0) return rc;
  // A NULL has no contents octets (X.690 8.8.2).
  if (!m_bsValue.isEmpty()) {
    return ZD_FAIL("ASN1Null", "fromASN1Object", "m_bsValue", 3, "ASN1 NULL has contents");
  }
  return 0;
}
