/*
 * Pairs the key derivation function with the encryption scheme of PBES2, both as algorithm
 * identifiers, and maps them to DER and back. It does not look at which algorithms they name.
 */
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"

static const char* const kClass = "RPBES2_params";

const zd::rec::RecordLayout& RPBES2_params::layout() {
  using zd::rec::Tag;
  // Both components are SEQUENCEs, so the tag checks cannot tell one from the other; position
  // alone decides. Swapping these entries would still pass the checks but exchange the two
  // algorithms.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPBES2_params, m_keyDerivationFunc).universal(Tag::kSequence)
          .check(5, "keyDerivationFunc component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPBES2_params, m_encryptionScheme).universal(Tag::kSequence)
          .check(8, "encryptionScheme component is not ASN1_TAG_SEQUENCE.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).exactly(2, 2, "The number of components is not 2.").encodeCode(3);
  return s;
}

int RPBES2_params::setKeyDerivationFunc(const RAlgorithmIdentifier& kdf) {
  return ZD_SET_MEMBER(kClass, "setKeyDerivationFunc", kdf, m_keyDerivationFunc, 0);
}

int RPBES2_params::setEncryptionScheme(const RAlgorithmIdentifier& scheme) {
  return ZD_SET_MEMBER(kClass, "setEncryptionScheme", scheme, m_encryptionScheme, 0);
}
