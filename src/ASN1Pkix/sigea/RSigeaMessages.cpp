/*
 * Field tables that drive both encoding and decoding of the two messages. Each layout() pairs
 * members with the tags they must carry and the codes reported on failure, and the inline
 * toASN1Object and fromASN1Object hand that table to the record codec. The tables are
 * function-local statics, built on the first call and shared by later ones.
 */
#include "src/ASN1Pkix/sigea/RSigeaMessages.h"

const zd::rec::RecordLayout& RSigeaChallenge::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSigeaChallenge, m_serverRandom).universal(Tag::kOctetString)
          .check(5, "serverRandom component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RSigeaChallenge", fields).isInput()
      .exactly(1, kCountWrong, "The number of components is not 1.").encodeCode(2);
  return s;
}

const zd::rec::RecordLayout& RSigeaResponse::layout() {
  using zd::rec::Tag;
  // Entries stand in SEQUENCE order. Decode codes run in threes per component: clientRandom has 3
  // to 5, clientName 6 to 8, and so on, matching the enum in the class. The certificate has no tag
  // check, so it uses just 15 and 16.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RSigeaResponse, m_clientRandom).universal(Tag::kOctetString)
          .check(kClientRandomTag, "clientRandom component is not ASN1_TAG_OCTETSTRING.")
          .decodeCodes(3, kClientRandom).encodeCode(1),
      ZD_FIELD(RSigeaResponse, m_clientName).universal(Tag::kOctetString)
          .check(kClientNameTag, "clientName component is not ASN1_TAG_OCTETSTRING.")
          .decodeCodes(6, kClientName).encodeCode(2),
      ZD_FIELD(RSigeaResponse, m_signatureAlgorithm).universal(Tag::kSequence)
          .check(kAlgorithmTag, "signatureAlgorithm component is not ASN1_TAG_SEQUENCE.")
          .decodeCodes(9, kAlgorithm).encodeCode(3),
      ZD_FIELD(RSigeaResponse, m_signature).universal(Tag::kBitString)
          .check(kSignatureTag, "signature component is not ASN1_TAG_BITSTRING.")
          .decodeCodes(12, kSignature).encodeCode(4),
      // The certificate as it came: its bytes are what the signer's key is
      // taken from, and the caller validates them.
      ZD_FIELD(RSigeaResponse, m_certificate).decodeCodes(15, 16).encodeCode(5),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RSigeaResponse", fields).isInput()
      .exactly(5, kCountWrong, "The number of components is not 5.").encodeCode(6);
  return s;
}

// Returns a status, unlike the setters for the random and the name, so the caller has to look at
// it.
int RSigeaResponse::setSignatureAlgorithm(const RAlgorithmIdentifier& alg) {
  return ZD_SET_MEMBER("RSigeaResponse", "setSignatureAlgorithm", alg, m_signatureAlgorithm, 0);
}
