/*
 * Encodes and decodes the RC2-CBC parameters from one table: layout() lists the optional version
 * and the required IV in their DER order. The version counts only while its bit stands in
 * m_ucBitMask, which the setter raises and the getter tests.
 */
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"

static const char* const kClass = "RRC2_CBC_Parameter";

const zd::rec::RecordLayout& RRC2_CBC_Parameter::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      // Taken only when an IV follows it: a lone INTEGER is read as the IV
      // and refused there.
      ZD_FIELD(RRC2_CBC_Parameter, m_rc2ParameterVersion).universal(Tag::kInteger).optional(kVersion)
          .decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRC2_CBC_Parameter, m_iv).universal(Tag::kOctetString)
          .check(7, "iv component is not ASN1_TAG_OCTETSTRING.").decodeCodes(5, 6).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

void RRC2_CBC_Parameter::setRC2ParameterVersion(int version) {
  m_rc2ParameterVersion.setInteger(version);
  // Without this bit the optional version is left out of the encoding, whatever the INTEGER holds.
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | kVersion);
}

int RRC2_CBC_Parameter::setIV(const BinStr& iv) {
  if (iv.getLength() != 8) {
    return ZD_FAIL(kClass, "setIV", "data", 1, "iv's length must be 8.");
  }
  m_iv.setValue(iv);
  return 0;
}

int RRC2_CBC_Parameter::getRC2ParameterVersion() const {
  return (m_ucBitMask & kVersion) ? m_rc2ParameterVersion.getInteger() : 0;
}

BinStr& RRC2_CBC_Parameter::getIV() {
  m_nStatus = 0;
  return m_iv.getValue();
}
