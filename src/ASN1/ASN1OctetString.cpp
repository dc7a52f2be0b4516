/*
 * Decodes an OCTET STRING and, when its identifier is constructed, replaces the contents by the
 * bytes of its segments. The contents are walked segment by segment into a separate buffer. That
 * buffer is stored after the last segment has been read, so a faulty segment leaves the contents
 * unjoined.
 */
#include "src/ASN1/ASN1OctetString.h"

#include "src/ASN1/BerLength.h"

int ASN1OctetString::fromASN1Object(const BinStr& der) {
  int rc = ZD_DECODE_AS(der, 4, "ASN1OctetString", "TagType(%d)is not ASN1_TAG_OCTETSTRING");
  if (rc != 0) return rc;
  if (m_ucConstructed == kConstructed) {
    if (extractValue() != 0) {
      return ZD_FAIL("ASN1OctetString", "fromASN1Object", "extractValue", 3, m_bsErrorText);
    }
    // The contents are plain bytes now, so the constructed mark must not outlive the join.
    m_ucConstructed = 0;
  }
  return 0;
}

// Segments must be primitive OCTET STRINGs of definite length lying inside
// the contents; nested segments are not followed.
int ASN1OctetString::extractValue() {
  zd::ByteReader r(m_bsValue);
  BinStr joined;
  while (!r.empty()) {
    uint8_t id = 0;
    r.readByte(id);
    if (id != 0x04) {
      return ZD_FAIL("ASN1OctetString", "extractValue", "Value", 1,
                     zd::format("TagType(%d)is not ASN1_TAG_OCTETSTRING", id));
    }
    zd::ber::Length len;
    zd::ByteReader segment;
    if (zd::ber::readLength(r, len) != zd::ber::LengthFault::None || len.form == zd::ber::LengthForm::Indefinite ||
        !r.split(len.value, segment)) {
      return ZD_FAIL("ASN1OctetString", "extractValue", "Value", 2, "Wrong length.");
    }
    // Contents 04 02 AA BB 04 01 CC become AA BB CC.
    segment.appendTo(joined);
    if (joined.getStatus() != 0) {
      return ZD_FAIL("ASN1OctetString", "extractValue", "Value", 3, "The memory allocation is failed.");
    }
  }
  m_bsValue = joined;
  return 0;
}
