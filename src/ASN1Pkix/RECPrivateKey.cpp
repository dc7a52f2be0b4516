/*
 * Reads and writes an EC private key by one table and gives out the scalar and the public key as
 * plain octets. The two optional parts are told apart by their explicit tags 0 and 1 and noted in
 * presence bits, so a caller should test kParameters or kPublicKey before using the matching
 * getter.
 */
#include "src/ASN1Pkix/RECPrivateKey.h"

using zd::rec::Tag;

const zd::rec::RecordLayout& RECPrivateKey::layout() {
  static const zd::rec::Field fields[] = {
      // Any version is accepted when read.
      ZD_FIELD(RECPrivateKey, m_version).universal(Tag::kInteger)
          .check(5, "version is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RECPrivateKey, m_privateKey).universal(Tag::kOctetString)
          .check(8, "privateKey is not ASN1_TAG_OCTETSTRING.").decodeCodes(6, 7).encodeCode(2),
      ZD_FIELD(RECPrivateKey, m_parameters).explicitTag(0).optional(kParameters).decodeCodes(9, 10).encodeCode(3),
      ZD_FIELD(RECPrivateKey, m_publicKey).explicitTag(1).optional(kPublicKey).decodeCodes(11, 12).encodeCode(4),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RECPrivateKey", fields)
      .atLeast(2, 2, "At least 2 component is required.", "asnSeq").encodeCode(5);
  return s;
}

// RFC 5915 fixes the version at 1, so a key that is built and not decoded already carries the
// right one.
RECPrivateKey::RECPrivateKey() { m_version.setInteger(1); }

BinStr& RECPrivateKey::getPrivateKey() {
  return ZD_MEMBER_RESULT("RECPrivateKey", "getPrivateKey", m_privateKey, m_privateKey.getValue());
}

BinStr& RECPrivateKey::getPublicKey() {
  // An encoded EC point is made of whole octets, so the unused-bits count is taken only because
  // getBitString asks for a place to put it.
  unsigned int unused = 0;
  return ZD_MEMBER_RESULT("RECPrivateKey", "getPublicKey", m_publicKey, m_publicKey.getBitString(&unused));
}
