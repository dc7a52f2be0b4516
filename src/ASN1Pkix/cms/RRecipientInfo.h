// The per-recipient records of an enveloped message (RFC 5652 6.2; PKCS#7
// knows the key-transport form only):
//   RecipientInfos ::= SET OF RecipientInfo
//   RecipientInfo ::= CHOICE { ktri KeyTransRecipientInfo,
//       kari [1] KeyAgreeRecipientInfo, kekri [2] KEKRecipientInfo }
//   KeyTransRecipientInfo ::= SEQUENCE { version CMSVersion,
//       rid RecipientIdentifier, keyEncryptionAlgorithm AlgorithmIdentifier,
//       encryptedKey OCTET STRING }
//   RecipientIdentifier ::= CHOICE { issuerAndSerialNumber IssuerAndSerialNumber,
//       subjectKeyIdentifier [0] SubjectKeyIdentifier }
//   KEKRecipientInfo ::= SEQUENCE { version CMSVersion, kekid KEKIdentifier,
//       keyEncryptionAlgorithm AlgorithmIdentifier, encryptedKey OCTET STRING }
//   KEKIdentifier ::= SEQUENCE { keyIdentifier OCTET STRING,
//       date GeneralizedTime OPTIONAL, other OtherKeyAttribute OPTIONAL }
//   OtherKeyAttribute ::= SEQUENCE { keyAttrId OBJECT IDENTIFIER,
//       keyAttr ANY DEFINED BY keyAttrId OPTIONAL }
//   RSAES-OAEP-params ::= SEQUENCE {          (RFC 3447, EXPLICIT tags)
//       hashAlgorithm [0] AlgorithmIdentifier DEFAULT sha1,
//       maskGenAlgorithm [1] AlgorithmIdentifier DEFAULT mgf1SHA1,
//       pSourceAlgorithm [2] AlgorithmIdentifier DEFAULT pSpecifiedEmpty }
// The CHOICE records keep their alternative as DER, tag included, exactly as
// set or received: a stored RecipientInfo begins 30 (ktri), A1 (kari) or A2
// (kekri).  A kekri is written as [2] around the whole KEKRecipientInfo
// SEQUENCE; kari and kekri are read in that form and in RFC 5652's IMPLICIT
// one.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Time.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/cms/RSignerInfo.h"

class RRecipientIdentifier : public RObject {
 public:
  enum : uint8_t { kNone = 0, kIssuerAndSerialNumber = 1, kSubjectKeyIdentifier = 2 };

  int setIssuerAndSerialNumber(const RIssuerAndSerialNumber& isn);
  // Written [0] IMPLICIT: 80 len octets.
  int setSubjectKeyIdentifier(const BinStr& keyId);
  // status 0, the stored DER.
  BinStr& getEncoded();

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  BinStr m_bsEncoded;
};

class RKeyTransRecipientInfo : public RObject {
 public:
  RKeyTransRecipientInfo() = default;
  explicit RKeyTransRecipientInfo(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  // 0 to 4.
  int setVersion(int version);
  int setRid(const RRecipientIdentifier& rid);
  int setKeyEncryptionAlgorithm(const RAlgorithmIdentifier& alg);
  int setEncryptedKey(const BinStr& octets);
  int getVersion() const { return m_version.getInteger(); }
  RRecipientIdentifier& getRid() { return m_rid; }
  RAlgorithmIdentifier& getKeyEncryptionAlgorithm() { return m_keyEncryptionAlgorithm; }
  BinStr& getEncryptedKey();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RRecipientIdentifier m_rid;
  RAlgorithmIdentifier m_keyEncryptionAlgorithm;
  ASN1OctetString m_encryptedKey;
};

// Filled by decoding only.
class ROtherKeyAttribute : public RObject {
 public:
  enum : uint8_t { kKeyAttr = 1 };

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_keyAttrId;
  BinStr m_keyAttr;
};

class RKEKIdentifier : public RObject {
 public:
  enum : uint8_t { kDate = 1, kOther = 2 };

  int setKeyIdentifier(const BinStr& octets);
  BinStr& getKeyIdentifier();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_keyIdentifier;
  ASN1GeneralizedTime m_date;
  ROtherKeyAttribute m_other;
};

class RKEKRecipientInfo : public RObject {
 public:
  // 0 to 4.
  int setVersion(int version);
  int setKekid(const RKEKIdentifier& kekid);
  int setKeyEncryptionAlgorithm(const RAlgorithmIdentifier& alg);
  int setEncryptedKey(const BinStr& octets);
  int getVersion() const { return m_version.getInteger(); }
  RKEKIdentifier& getKekid() { return m_kekid; }
  RAlgorithmIdentifier& getKeyEncryptionAlgorithm() { return m_keyEncryptionAlgorithm; }
  BinStr& getencryptedKey();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  // Also the IMPLICIT form (A2 len 02 ...), which re-encodes as [2] around
  // the SEQUENCE.
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RKEKIdentifier m_kekid;
  RAlgorithmIdentifier m_keyEncryptionAlgorithm;
  ASN1OctetString m_encryptedKey;
};

class RRecipientInfo : public RObject {
 public:
  enum : uint8_t { kNone = 0, kKeyTrans = 1, kKeyAgree = 2, kKEK = 3 };

  RRecipientInfo() = default;
  explicit RRecipientInfo(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  int setKeyTransRecipientInfo(const RKeyTransRecipientInfo& ktri);
  int setKEKRecipientInfo(const RKEKRecipientInfo& kekri);
  // status 0, the stored DER.
  BinStr& getEncoded();

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  BinStr m_bsEncoded;
};

class RRecipientInfos : public zd::rec::RList<ASN1Set> {
 public:
  RRecipientInfos() : RList("RRecipientInfos", "m_SET") {}
  int addRecipientInfo(const RRecipientInfo& info);
  BinStr& getRecipientInfo(int i) { return element(i, "getRecipientInfo"); }
};

// Filled by decoding only; a fresh record stands for the three defaults.
class RRSAES_OAEP_params : public RObject {
 public:
  enum : uint8_t { kHashAlgorithm = 1, kMaskGenAlgorithm = 2, kPSourceAlgorithm = 4 };

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_hashFunc;
  RAlgorithmIdentifier m_maskGenFunc;
  RAlgorithmIdentifier m_pSourceFunc;
};
