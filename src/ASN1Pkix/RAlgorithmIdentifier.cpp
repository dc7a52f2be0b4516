#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

static const char* const kClass = "RAlgorithmIdentifier";

const zd::rec::RecordLayout& RAlgorithmIdentifier::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      // No tag check of its own: a component that is no OBJECT IDENTIFIER
      // fails in the identifier's decoding.
      ZD_FIELD(RAlgorithmIdentifier, m_algorithm).universal(Tag::kOid).decodeCodes(3, 4).encodeCode(1),
      // Whatever value stands second, of any type, kept as it stands.
      ZD_FIELD(RAlgorithmIdentifier, m_parameters).byCount().optional(1).decodeCodes(5, 0),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(2);
  return s;
}

int RAlgorithmIdentifier::setAlgorithm(const char* oidText, bool clearParameters) {
  if (clearParameters) m_ucBitMask = 0;
  if (m_algorithm.setOID(oidText) != 0) {
    return ZD_FAIL(kClass, "setAlgorithm", "m_algorithm", 1, m_algorithm.getErrorMessage());
  }
  return 0;
}

int RAlgorithmIdentifier::setAlgorithm(const BinStr& oidText, bool clearParameters) {
  return setAlgorithm(oidText.c_str(), clearParameters);
}

BinStr& RAlgorithmIdentifier::getAlgorithm() {
  return ZD_MEMBER_RESULT(kClass, "getAlgorithm", m_algorithm, m_algorithm.getOID(' '));
}

void RAlgorithmIdentifier::setParameters(const BinStr& der) {
  m_parameters = der;
  m_ucBitMask |= 1;
}

BinStr& RAlgorithmIdentifier::getParameters() {
  m_nStatus = 0;
  return m_parameters;
}
