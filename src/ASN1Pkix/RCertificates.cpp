/*
 * Describes the certificate-and-path SEQUENCE as one static table, which the inline encoder and
 * decoder in the class both use. The rows stand in the order of the components, so swapping them
 * would change the format.
 */
#include "src/ASN1Pkix/RCertificates.h"

const zd::rec::RecordLayout& RCertificates::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RCertificates, m_userCertificate).universal(Tag::kSequence)
          .check(5, "userCertificate component is not ASN1_TAG_SEQUENCE").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RCertificates, m_certificationPath).universal(Tag::kSequence)
          .check(8, "certificationPath component is not ASN1_TAG_SEQUENCE").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RCertificates", fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}
