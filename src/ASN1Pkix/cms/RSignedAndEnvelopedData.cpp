/*
 * Builds and parses the PKCS#7 signed-and-enveloped record. The setters copy finished parts into
 * members, and one table of rows in layout() then drives encoding and decoding alike. The
 * certificate choice is coded by hand instead, because m_ucBitMask has to tell which of its two
 * members counts. Chosen certificates reach the record through a list, which is filled element by
 * element and then set as a whole.
 */
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"

static const char* const kSaed = "RSignedAndEnvelopedData";
static const char* const kChoice = "RExtendedCertificateOrCertificate";

// ---- RExtendedCertificateOrCertificate

int RExtendedCertificateOrCertificate::setCertificate(const RCertificate& cert) {
  // The mask names one choice and is not a set of flags, so success overwrites it: a record read
  // as kExtendedCertificate (2) becomes 1, not 3, which toASN1Object would refuse. On failure the
  // earlier choice is put back.
  uint8_t before = m_ucBitMask;
  int rc = ZD_SET_MEMBER(kChoice, "setCertificate", cert, m_certificate, 0);
  m_ucBitMask = rc == 0 ? static_cast<uint8_t>(kCertificate) : before;
  return rc;
}

// Encodes the member the mask selects. The status tells what failed: 1 the certificate, 2 the
// extended certificate, 3 no choice made; the result is empty in each case. The reference is to
// m_bsResult, which the next call overwrites.
const BinStr& RExtendedCertificateOrCertificate::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  if (m_ucBitMask == kCertificate) {
    m_bsResult = m_certificate.toASN1Object();
    if (m_certificate.getStatus() != 0) {
      ZD_REPORT(kChoice, "toASN1Object", "m_certificate", 1, m_certificate.getErrorMessage());
      m_nStatus = 1;
      // The result was assigned before the status could be tested, so it is emptied again for
      // callers that look at the octets alone.
      m_bsResult.clear();
    }
  } else if (m_ucBitMask == kExtendedCertificate) {
    m_bsResult = m_extendedCertificate.toASN1Object();
    if (m_extendedCertificate.getStatus() != 0) {
      ZD_REPORT(kChoice, "toASN1Object", "m_extendedCertificate", 2, m_extendedCertificate.getErrorMessage());
      m_nStatus = 2;
      m_bsResult.clear();
    }
  } else {
    ZD_REPORT(kChoice, "toASN1Object", "m_ucBitMask", 3, "Any component does not choosen");
    m_nStatus = 3;
  }
  return m_bsResult;
}

// The outer tag picks the decoder, which then gets the whole of der, tag included. The mask
// changes only after that decoder succeeds.
int RExtendedCertificateOrCertificate::fromASN1Object(const BinStr& der) {
  const char* m = "fromASN1Object";
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kChoice, m, "asnObj", 1, asnObj.getErrorMessage());
  }
  // Both tests count: a value tagged [1] is tagged too, but goes on to the certificate decoder
  // like an untagged one.
  if (asnObj.getTaggedType() != ASN1Object::kUntagged && asnObj.getOptionTagNo() == 0) {
    if (m_extendedCertificate.fromASN1Object(der) != 0) {
      return ZD_FAIL(kChoice, m, "m_extendedCertificate", 2, m_extendedCertificate.getErrorMessage());
    }
    m_ucBitMask = kExtendedCertificate;
    return 0;
  }
  if (m_certificate.fromASN1Object(der) != 0) {
    return ZD_FAIL(kChoice, m, "m_certificate", 3, m_certificate.getErrorMessage());
  }
  m_ucBitMask = kCertificate;
  return 0;
}

int RExtendedCertificatesAndCertificates::addExtendedCertificateOrCertificate(
    const RExtendedCertificateOrCertificate& element) {
  // Encoding writes the object's own status and result, so a const element has to be copied first.
  RExtendedCertificateOrCertificate copy(element);
  return append(copy, "addExtendedCertificateOrCertificate");
}

// ---- RSignedAndEnvelopedData

const zd::rec::RecordLayout& RSignedAndEnvelopedData::layout() {
  using zd::rec::Tag;
  // Row order is the order on the wire. The tags [0] and [1] keep the two optional SETs apart from
  // signerInfos: they start A0 and A1, while signerInfos keeps its 31.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSignedAndEnvelopedData, m_version).universal(Tag::kInteger)
          .check(5, "version component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSignedAndEnvelopedData, m_recipientInfos).universal(Tag::kSet)
          .check(8, "recipientInfos component is not ASN1_TAG_SET.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RSignedAndEnvelopedData, m_digestAlgorithms).universal(Tag::kSet)
          .check(11, "digestAlgorithms component is not ASN1_TAG_SET.").decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RSignedAndEnvelopedData, m_encryptedContentInfo).universal(Tag::kSequence)
          .check(14, "encryptedContentInfo component is not ASN1_TAG_SEQUENCE.").decodeCodes(12, 13).encodeCode(4),
      ZD_FIELD(RSignedAndEnvelopedData, m_certificates).universal(Tag::kSet).implicitTag(0).optional(kCertificates)
          .decodeCodes(15, 16).encodeCode(5),
      ZD_FIELD(RSignedAndEnvelopedData, m_crls).universal(Tag::kSet).implicitTag(1).optional(kCrls)
          .decodeCodes(17, 18).encodeCode(6),
      ZD_FIELD(RSignedAndEnvelopedData, m_signerInfos).universal(Tag::kSet)
          .check(21, "signerInfos component is not ASN1_TAG_SET.").decodeCodes(19, 20).encodeCode(7),
  };
  // Five is the seven rows less the two optional ones; a new mandatory row raises it.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kSaed, fields).isInput()
      .atLeast(5, 2, "At least 5 components are required.").encodeCode(8);
  return s;
}

int RSignedAndEnvelopedData::setRecipientInfos(const RRecipientInfos& infos) {
  return ZD_SET_MEMBER(kSaed, "setRecipientInfos", infos, m_recipientInfos, 0);
}

int RSignedAndEnvelopedData::setDigestAlgorithms(const RDigestAlgorithmIdentifiers& algs) {
  return ZD_SET_MEMBER(kSaed, "setDigestAlgorithms", algs, m_digestAlgorithms, 0);
}

int RSignedAndEnvelopedData::setEncryptContentInfo(const REncryptedContentInfo& eci) {
  return ZD_SET_MEMBER(kSaed, "setEncryptContentInfo", eci, m_encryptedContentInfo, 0);
}

int RSignedAndEnvelopedData::setCertificates(const RExtendedCertificatesAndCertificates& certs) {
  return ZD_SET_TAGGED_LIST(kSaed, "setCertificates", certs, m_certificates, kCertificates, 0);
}

// kCrls is the presence bit (2) and the last argument the tag number (1). Both must agree with the
// m_crls row in layout().
int RSignedAndEnvelopedData::setCrls(const RCertificateRevocationLists& crls) {
  return ZD_SET_TAGGED_LIST(kSaed, "setCrls", crls, m_crls, kCrls, 1);
}

int RSignedAndEnvelopedData::setSignerInfos(const RSignerInfos& signerInfos) {
  return ZD_SET_MEMBER(kSaed, "setSignerInfos", signerInfos, m_signerInfos, 0);
}
