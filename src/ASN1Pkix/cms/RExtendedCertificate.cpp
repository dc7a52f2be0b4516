/*
 * Decodes and re-encodes PKCS#6 extended certificates through two layout tables, the outer record
 * holding the inner one as its first field. Input that is untagged or explicitly tagged goes
 * straight to the table decoder. The implicit form is first recognized by its shape and turned
 * into a plain SEQUENCE, and its tag is set on the object afterwards.
 */
#include "src/ASN1Pkix/cms/RExtendedCertificate.h"

#include "src/ASN1/ASN1Sequence.h"

const zd::rec::RecordLayout& RExtendedCertificateInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RExtendedCertificateInfo, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RExtendedCertificateInfo, m_certificate).universal(Tag::kSequence)
          .check(8, "certificate component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RExtendedCertificateInfo, m_attributes).universal(Tag::kSet)
          .check(11, "attributes component is not ASN1_TAG_SET.").decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RExtendedCertificateInfo", fields)
      .exactly(3, 2, "The number of components is not 3.").encodeCode(4);
  return s;
}

const zd::rec::RecordLayout& RExtendedCertificate::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RExtendedCertificate, m_extendedCertificateInfo).universal(Tag::kSequence)
          .check(5, "extendedCertificateInfo component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RExtendedCertificate, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(8, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RExtendedCertificate, m_signature).universal(Tag::kBitString)
          .check(11, "signature component is not ASN1_TAG_BITSTRING.").decodeCodes(9, 10).encodeCode(3),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RExtendedCertificate", fields)
      .exactly(3, 2, "The number of components is not 3.").encodeCode(4);
  return s;
}

int RExtendedCertificate::fromASN1Object(const BinStr& der) {
  // A constructed context tag whose contents are the three components
  // rather than one SEQUENCE is the implicit form: read it untagged, on a
  // copy, and keep the tag as one around the SEQUENCE.
  unsigned char id = 0;
  // The top three bits 101 mean context class and constructed. Low bits 1F announce a tag number
  // held in further octets, which replacing one octet could not undo, so that form is left to the
  // ordinary decoder.
  if (der.getAt(0, &id) == 0 && (id & 0xE0) == 0xA0 && (id & 0x1F) != 0x1F) {
    BinStr plain(der);
    plain.setAt(0, 0x30);
    ASN1Sequence probe;
    // The probe separates the two tagged forms. With its first octet made 30, an explicit A0 len
    // 30 ... has a single component and falls through to the last line, while the implicit form
    // shows three, beginning with the inner SEQUENCE.
    if (probe.fromASN1Object(plain) == 0 && probe.getComponentCount() == 3 &&
        probe.getComponentTag(0) == zd::rec::Tag::kSequence) {
      int rc = decodeRecord(layout(), plain);
      // The tag is recorded only after a successful decode; A1, for example, gives number 1. A
      // failure is returned as it is, without trying the tagged reading.
      if (rc == 0) setExplicit(id & 0x1F, ASN1Object::kContextClass);
      return rc;
    }
  }
  return decodeRecord(layout(), der);
}
