#include "src/ASN1/ASN1Null.h"

int ASN1Null::fromASN1Object(const BinStr& der) {
  return ZD_DECODE_AS(der, 5, "ASN1Null", "TagType(%d)is not ASN1_TAG_NULLTAG");
}
