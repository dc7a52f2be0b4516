/*
 * Ties an algorithm identifier to the key octets it applies to, as a record of exactly two
 * components. The key octets are carried as they are: their inner structure, such as an RSA public
 * key, is neither parsed nor compared with the algorithm here.
 */
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"

static const char* const kClass = "RSubjectPublicKeyInfo";

const zd::rec::RecordLayout& RSubjectPublicKeyInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSubjectPublicKeyInfo, m_algorithm).universal(Tag::kSequence)
          .check(5, "algorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RSubjectPublicKeyInfo, m_subjectPublicKey).universal(Tag::kBitString)
          .check(8, "subjectPublicKey component is not ASN1_TAG_BITSTRING.").decodeCodes(6, 7).encodeCode(2),
  };
  // Given alone (a caller's public key), the key is the whole input; a
  // field of another record may still tag it.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields).isInput()
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int RSubjectPublicKeyInfo::setAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kClass, "setAlgorithm", alg, m_algorithm, 0);
}

int RSubjectPublicKeyInfo::setSubjectPublicKey(const BinStr& keyBytes) {
  // The key is whole octets, hence 0 unused bits. In the encoding one octet with that count comes
  // first, so a key of 140 octets makes 141 octets of contents.
  if (m_subjectPublicKey.setBitString(keyBytes, 0) != 0) {
    return ZD_FAIL(kClass, "setSubjectPublicKey", "m_subjectPublicKey", 1, m_subjectPublicKey.getErrorMessage());
  }
  return 0;
}

BinStr& RSubjectPublicKeyInfo::getSubjectPublicKey() {
  // Only receives the count that getBitString reports; callers get the octets alone.
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT(kClass, "getSubjectPublicKey", m_subjectPublicKey, m_subjectPublicKey.getBitString(&unused));
}
