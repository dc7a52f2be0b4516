/*
 * Decodes and encodes one CRL entry through a field table and gives out its serial number for
 * comparison.
 */
#include "src/ASN1Pkix/RRevokedCertificate.h"

const zd::rec::RecordLayout& RRevokedCertificate::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRevokedCertificate, m_userCertificate).universal(Tag::kInteger)
          .check(5, "userCertificate component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRevokedCertificate, m_revocationDate).decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RRevokedCertificate, m_crlEntryExtensions).universal(Tag::kSequence).optional(kCrlEntryExtensions)
          .decodeCodes(8, 9).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RRevokedCertificate", fields)
      .atLeast(2, 2, "At least 2 components are required.").encodeCode(4);
  return s;
}

BinStr& RRevokedCertificate::getUserCertificate() {
  m_nStatus = 0;
  // With true the sign octet stays: contents 00 C5 come back as 00 C5, not C5. The return value is
  // not used, so a negative serial also gives status 0.
  m_userCertificate.getBigInteger(m_bsResult, true);
  return m_bsResult;
}
