// The key-agreement recipient of CMS (RFC 5652 6.2.2), read so that a
// RecipientInfo holding one can be checked and kept; the system builds no
// such recipients and its processors refuse them.
//   KeyAgreeRecipientInfo ::= SEQUENCE { version CMSVersion,
//       originator [0] EXPLICIT OriginatorIdentifierOrKey,
//       ukm [1] EXPLICIT UserKeyingMaterial OPTIONAL,
//       keyEncryptionAlgorithm KeyEncryptionAlgorithmIdentifier,
//       recipientEncryptedKeys RecipientEncryptedKeys }
//   OriginatorIdentifierOrKey ::= CHOICE {
//       issuerAndSerialNumber IssuerAndSerialNumber,
//       subjectKeyIdentifier [0] SubjectKeyIdentifier,
//       originatorKey [1] OriginatorPublicKey }
//   OriginatorPublicKey ::= SEQUENCE { algorithm AlgorithmIdentifier,
//       publicKey BIT STRING }
//   RecipientEncryptedKeys ::= SEQUENCE OF RecipientEncryptedKey
// A [1] around a whole KeyAgreeRecipientInfo or OriginatorPublicKey and the
// IMPLICIT form of RFC 5652 both decode.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class ROriginatorPublicKey : public RObject {
 public:
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_algorithm;
  ASN1OctetBits m_publicKey;
};

class ROriginatorIdentifierOrKey : public RObject {
 public:
  // The choice numbers (m_ucBitMask).
  enum : uint8_t { kNone = 0, kIssuerAndSerialNumber = 1, kSubjectKeyIdentifier = 2, kOriginatorKey = 4 };

  int fromASN1Object(const BinStr& der);
  // The alternative as it was read.
  const BinStr& toASN1Object() {
    m_nStatus = 0;
    return m_bsEncoded;
  }

 private:
  BinStr m_bsEncoded;
};

class RRecipientEncryptedKeys : public zd::rec::RList<ASN1Sequence> {
 public:
  RRecipientEncryptedKeys() : RList("RRecipientEncryptedKeys", "m_SEQ") {}
};

class RKeyAgreeRecipientInfo : public RObject {
 public:
  enum : uint8_t { kUkm = 1 };

  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ROriginatorIdentifierOrKey m_originator;
  ASN1OctetString m_ukm;
  RAlgorithmIdentifier m_keyEncryptionAlgorithm;
  RRecipientEncryptedKeys m_recipientEncryptedKeys;
};
