/*
 * Encodes and decodes the two records that wrap a certificate or a CRL, each a type OID followed
 * by a value under an explicit [0] tag. Each class describes itself in one static field table, and
 * the header's toASN1Object and fromASN1Object pass that same table to the shared codec, so a
 * change to it alters writing and reading together. Nothing here compares the OID with the kind of
 * value stored beside it.
 */
#include "src/ASN1Pkix/pkcs12/RCertBag.h"

namespace {
const char* const kCertBag = "RCertBag";
const char* const kCrlBag = "RCRLBag";
}  // namespace

const zd::rec::RecordLayout& RCertBag::layout() {
  using zd::rec::Tag;
  // Entry order is the order of the components in the SEQUENCE. The table is static because the
  // layout built from it outlives the call.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RCertBag, m_certId).universal(Tag::kOid)
          .check(5, "certId component is not ASN1_TAG_OID.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RCertBag, m_certValue).explicitAny(0, "seqBagValue")
          .check(9, "certValue's option number is not 0").wrapperCount(8, "The number of components is not 1")
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kCertBag, fields)
      .exactly(2, 2, "The number of components is not two.").taggingAfterCount().encodeCode(3);
  return s;
}

int RCertBag::setCertId(const char* oidText) {
  return ZD_SET_OID(kCertBag, "setCertId", m_certId, oidText);
}

// The OID comes back as numbers parted by spaces, the form of the constants in Pkcs12Oids.h, for
// example "1 2 840 113549 1 9 22 1" for an X.509 certificate.
BinStr& RCertBag::getCertId() { return ZD_MEMBER_RESULT(kCertBag, "getCertId", m_certId, m_certId.getOID(' ')); }

BinStr& RCertBag::getCertValue() {
  m_nStatus = 0;
  return m_certValue;
}

const zd::rec::RecordLayout& RCRLBag::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RCRLBag, m_crlId).universal(Tag::kOid)
          .check(5, "crlId component is not ASN1_TAG_OID").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RCRLBag, m_crlValue).explicitAny(0, "asnSeqCrlValue")
          .check(9, "crlValue's option number is not 0.").wrapperCount(8, "asnSeqCrlValue does not have 1 content.")
          .decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kCrlBag, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int RCRLBag::setCrlId(const char* oidText) {
  return ZD_SET_OID(kCrlBag, "setCrlId", m_crlId, oidText);
}

BinStr& RCRLBag::getCrlId() { return ZD_MEMBER_RESULT(kCrlBag, "getCrlId", m_crlId, m_crlId.getOID(' ')); }
