#include "src/ASN1Pkix/RPrivateKeyInfo.h"

static const char* const kClass = "RPrivateKeyInfo";

const zd::rec::RecordLayout& RPrivateKeyInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      // The version's value is not checked when read.
      ZD_FIELD(RPrivateKeyInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPrivateKeyInfo, m_privateKeyAlgorithm).universal(Tag::kSequence)
          .check(8, "privateKeyAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RPrivateKeyInfo, m_privateKey).universal(Tag::kOctetString)
          .check(11, "privateKey component is not ASN1_TAG_OCTETSTRING.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RPrivateKeyInfo, m_attributes).implicitTag(0).optional(1).decodeCodes(12, 13).encodeCode(4),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields).standsAlone()
      .atLeast(3, 2, "At least 3 components are required.").encodeCode(5);
  return s;
}

int RPrivateKeyInfo::setVersion(int version) { return ZD_SET_VERSION(kClass, "setVersion", m_version, version); }

int RPrivateKeyInfo::setPrivateKeyAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kClass, "setPrivateKeyAlgorithm", alg, m_privateKeyAlgorithm, 0);
}

int RPrivateKeyInfo::setPrivateKey(const BinStr& keyDer) {
  if (m_privateKey.setValue(keyDer) != 0) {
    return ZD_FAIL(kClass, "setPrivateKey", "m_privateKey", 1, m_privateKey.getErrorMessage());
  }
  return 0;
}

BinStr& RPrivateKeyInfo::getPrivateKey() {
  return ZD_MEMBER_RESULT(kClass, "getPrivateKey", m_privateKey, m_privateKey.getValue());
}

int RPrivateKeyInfo::setAttributes(const RPKCS12Attributes& attrs) {
  RPKCS12Attributes copy(attrs);
  const BinStr& der = copy.toASN1Object();
  if (copy.getStatus() != 0) {
    return ZD_FAIL(kClass, "setAttributes", "data", 1, copy.getErrorMessage());
  }
  // The list of a decoded key carries its [0] IMPLICIT tagging, and its A0
  // identifier would read as [0] EXPLICIT and swallow the first attribute's
  // SEQUENCE: it is read back as the SEQUENCE it stands for.
  BinStr list(der);
  if (copy.getTaggedType() == ASN1Object::kImplicit) list.setAt(0, 0x30);
  // Read into a copy: a failed setter leaves the key info as it was.
  RPKCS12Attributes fresh;
  if (fresh.fromASN1Object(list) != 0) {
    return ZD_FAIL(kClass, "setAttributes", "m_attributes", 2, fresh.getErrorMessage());
  }
  m_attributes = fresh;
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | 1);
  return 0;
}

RPKCS12Attributes& RPrivateKeyInfo::getAttributes() {
  m_nStatus = 0;
  return m_attributes;
}
