/*
 * Describes the records of the signing-certificate attribute as static tables, which the shared
 * record codec uses for decoding and encoding alike. The rows stand in the order of the components
 * in the DER and carry the expected tag and the code of each failing step. addCerts stores a
 * finished encoding, so later changes to the ESSCertID passed in do not reach the attribute.
 */
#include "src/ASN1Pkix/ess/RSigningCertificate.h"

const zd::rec::RecordLayout& RIssuerSerial::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RIssuerSerial, m_issuer).universal(Tag::kSequence)
          .check(5, "issuer is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RIssuerSerial, m_serialNumber).universal(Tag::kInteger)
          .check(8, "serialNumber is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RIssuerSerial", fields)
      .exactly(2, 2, "The number of components is not 2.").encodeCode(3);
  return s;
}

const zd::rec::RecordLayout& RESSCertID::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RESSCertID, m_certHash).universal(Tag::kOctetString)
          .check(5, "certHash component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
      // A second component of another type is passed over.
      ZD_FIELD(RESSCertID, m_issuerSerial).universal(Tag::kSequence).optional(kIssuerSerial)
          .decodeCodes(6, 7).encodeCode(2),
  };
  // A lone certHash is a complete ESSCertID; an empty SEQUENCE is refused with code 2.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RESSCertID", fields)
      .atLeast(1, 2, "At least 1 component is required.").encodeCode(3);
  return s;
}

int RESSCertID::setCertHash(const BinStr& hash) {
  // The hash is taken as given, with no check of its length, and the result is 0 in every case.
  m_certHash.setValue(hash);
  return 0;
}

const zd::rec::RecordLayout& RSigningCertificate::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSigningCertificate, m_essCertID).universal(Tag::kSequence)
          .check(5, "certs component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSigningCertificate, m_policyInfo).universal(Tag::kSequence).optional(kPolicies)
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RSigningCertificate", fields)
      .atLeast(1, 2, "At least 1 components are required.", "asnSeq").encodeCode(3);
  return s;
}

int RSigningCertificate::addCerts(const RESSCertID& id) {
  // Encoding is not a const operation, so it runs on a copy. der refers to the copy's result,
  // which therefore has to live until the component is added.
  RESSCertID copy(id);
  const BinStr& der = copy.toASN1Object();
  if (copy.getStatus() != 0 || der.isEmpty()) {
    return ZD_FAIL("RSigningCertificate", "addCerts", "data", 1, copy.getErrorMessage());
  }
  // The -1 appends, which keeps the certificates in the order they were added.
  if (m_essCertID.addComponent(der, -1) != 0) {
    return ZD_FAIL("RSigningCertificate", "addCerts", "m_essCertID", 2, m_essCertID.getErrorMessage());
  }
  return 0;
}
