/*
 * Packs an algorithm identifier and the encrypted octets into the PKCS#8 container for encrypted
 * keys, and unpacks them. No cipher runs here: the caller encrypts first and sets both members
 * before encoding, or decodes first and then decrypts with what the two getters return.
 */
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"

static const char* const kClass = "REncryptedPrivateKeyInfo";

const zd::rec::RecordLayout& REncryptedPrivateKeyInfo::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(REncryptedPrivateKeyInfo, m_encryptionAlgorithm).universal(Tag::kSequence)
          .check(5, "encryptionAlgorithm component is not ASN1_TAG_SEQUENCE.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(REncryptedPrivateKeyInfo, m_encryptedData).universal(Tag::kOctetString)
          .check(8, "encryptedData component is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields).standsAlone()
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int REncryptedPrivateKeyInfo::setEncryptionAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER(kClass, "setEncryptionAlgorithm", alg, m_encryptionAlgorithm, 0);
}

// data is the bare ciphertext. The OCTET STRING header is added on encoding, so passing DER would
// wrap it twice.
int REncryptedPrivateKeyInfo::setEncryptedData(const BinStr& data) {
  if (m_encryptedData.setValue(data) != 0) {
    return ZD_FAIL(kClass, "setEncryptedData", "m_encryptedData", 1, m_encryptedData.getErrorMessage());
  }
  return 0;
}

// Passes on the reference from getValue without a copy in m_bsResult, unlike
// RExtension::getExtensionValue.
BinStr& REncryptedPrivateKeyInfo::getEncryptedData() {
  m_nStatus = 0;
  return m_encryptedData.getValue();
}
