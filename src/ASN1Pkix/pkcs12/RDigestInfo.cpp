/*
 * Holds a digest together with the algorithm that made it, and turns the pair into DER or back
 * through one field table. The digest length is not compared with the algorithm here, so a caller
 * that needs them to agree has to test that itself.
 */
#include "src/ASN1Pkix/pkcs12/RDigestInfo.h"

static const char* const kClass = "RDigestInfo";

const zd::rec::RecordLayout& RDigestInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RDigestInfo, m_digestAlgorithm).universal(Tag::kSequence)
          .check(5, "digestAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RDigestInfo, m_digest).universal(Tag::kOctetString)
          .check(8, "digest component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int RDigestInfo::setDigestAlgorithm(const RAlgorithmIdentifier& alg) {
  // The closing 0 stands where an optional member passes its presence bit; this component is
  // required, so there is no bit to record.
  return ZD_SET_MEMBER(kClass, "setDigestAlgorithm", alg, m_digestAlgorithm, 0);
}

int RDigestInfo::setDigest(const BinStr& digest) {
  m_digest.setValue(digest);
  return 0;
}

BinStr& RDigestInfo::getDigest() {
  // Clears the status an earlier call left, so read that status before fetching the digest.
  m_nStatus = 0;
  return m_digest.getValue();
}
