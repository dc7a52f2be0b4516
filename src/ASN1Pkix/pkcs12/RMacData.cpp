/*
 * Carries the MAC of a PFX with its salt and iteration count, and maps them to DER through one
 * field table. The count is optional: a bit in m_ucBitMask records whether it is present, and the
 * setter, the layout and getIterations all go by that bit.
 */
#include "src/ASN1Pkix/pkcs12/RMacData.h"

static const char* const kClass = "RMacData";

const zd::rec::RecordLayout& RMacData::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RMacData, m_mac).universal(Tag::kSequence)
          .check(5, "mac component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RMacData, m_macSalt).universal(Tag::kOctetString)
          .check(8, "macSalt component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
      // An absent count keeps the value the record had (1 on a new one).
      ZD_FIELD(RMacData, m_iterations).universal(Tag::kInteger).optional(kIterations)
          .decodeCodes(9, 10).encodeCode(3),
  };
  // A lower bound, not an exact count, because the SEQUENCE has two components without iterations
  // and three with it.
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).atLeast(2, 2, "At least 2 components are required.").encodeCode(4);
  return s;
}

int RMacData::setMac(const RDigestInfo& mac) { return ZD_SET_MEMBER(kClass, "setMac", mac, m_mac, 0); }

int RMacData::setMacSalt(const BinStr& salt) {
  m_macSalt.setValue(salt);
  return 0;
}

void RMacData::setIterations(int iterations) {
  m_iterations.setInteger(iterations);
  // Without this bit getIterations would answer 1 even after setIterations(2048), since it looks
  // at the mask before the stored number.
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | kIterations);
}
