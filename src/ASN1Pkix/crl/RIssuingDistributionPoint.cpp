/*
 * Ties each optional field of the issuing distribution point to its context tag, its presence bit
 * and, for the BOOLEANs, the encoded value it falls back to, so that an absent flag reads false
 * through isTrue.
 */
#include "src/ASN1Pkix/crl/RIssuingDistributionPoint.h"

namespace {
// The DER of BOOLEAN FALSE: tag 01, length 01, contents 00. The table passes the length 3 with it
// because the closing zero octet would otherwise end it as a C string.
const char kFalse[] = "\x01\x01\x00";
}

RIssuingDistributionPoint::RIssuingDistributionPoint() {
  // The [0] around the name's CHOICE is unwrapped by the name itself.
  m_distributionPoint.setExplicit(0, ASN1Object::kContextClass);
}

const zd::rec::RecordLayout& RIssuingDistributionPoint::layout() {
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RIssuingDistributionPoint, m_distributionPoint).explicitTag(0).optional(kDistributionPoint)
          .decodeCodes(2, 4),
      ZD_FIELD(RIssuingDistributionPoint, m_onlyContainsUserCerts).implicitTag(1).optional(kOnlyContainsUserCerts)
          .resetTo(kFalse, 3).decodeCodes(5, 6),
      ZD_FIELD(RIssuingDistributionPoint, m_onlyContainsCACerts).implicitTag(2).optional(kOnlyContainsCACerts)
          .resetTo(kFalse, 3).decodeCodes(7, 8),
      ZD_FIELD(RIssuingDistributionPoint, m_reasons).implicitTag(3).optional(kOnlySomeReasons).decodeCodes(9, 10),
      ZD_FIELD(RIssuingDistributionPoint, m_indirectCRL).implicitTag(4).optional(kIndirectCRL)
          .resetTo(kFalse, 3).decodeCodes(11, 12),
      ZD_FIELD(RIssuingDistributionPoint, m_onlyContainsAttributeCerts).implicitTag(5)
          .optional(kOnlyContainsAttributeCerts).resetTo(kFalse, 3).decodeCodes(13, 14),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RIssuingDistributionPoint", fields);
  return s;
}

bool RIssuingDistributionPoint::isTrue(ASN1Boolean& b) {
  const BinStr& v = b.getValue();
  // Contents of 01, which BER also takes as TRUE, read as false here.
  return v.getLength() == 1 && v.data()[0] == 0xFF;
}
