// Encrypted content (RFC 5652 6.1, 8; PKCS#7 10.1, 13 without the optional
// CMS fields):
//   EnvelopedData ::= SEQUENCE { version CMSVersion,
//       originatorInfo [0] IMPLICIT OriginatorInfo OPTIONAL,
//       recipientInfos RecipientInfos,
//       encryptedContentInfo EncryptedContentInfo,
//       unprotectedAttrs [1] IMPLICIT UnprotectedAttributes OPTIONAL }
//   OriginatorInfo ::= SEQUENCE { certs [0] IMPLICIT CertificateSet OPTIONAL,
//       crls [1] IMPLICIT RevocationInfoChoices OPTIONAL }
//   EncryptedContentInfo ::= SEQUENCE { contentType ContentType,
//       contentEncryptionAlgorithm ContentEncryptionAlgorithmIdentifier,
//       encryptedContent [0] IMPLICIT EncryptedContent OPTIONAL }
//   EncryptedData ::= SEQUENCE { version CMSVersion,
//       encryptedContentInfo EncryptedContentInfo,
//       unprotectedAttrs [1] IMPLICIT UnprotectedAttributes OPTIONAL }
// Members read from [n] IMPLICIT fields are written back under the same
// tag.  Which algorithms and key lengths are acceptable is the processors'
// business.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/cms/RAttribute.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"
#include "src/ASN1Pkix/cms/RSignedData.h"

// Filled by decoding only; a fresh record encodes as 30 00.
class ROriginatorInfo : public RObject {
 public:
  enum : uint8_t { kCerts = 1, kCrls = 2 };

  RCertificateSet& getCerts();
  RCertificateRevocationLists& getCrls();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RCertificateSet m_certs;
  RCertificateRevocationLists m_crls;
};

class REncryptedContentInfo : public RObject {
 public:
  enum : uint8_t { kEncryptedContent = 1 };

  int setContentType(const BinStr& oidText);
  int setContentEncryptionAlgorithm(const RAlgorithmIdentifier& alg);
  // Written [0] IMPLICIT: 80 len octets.
  int setEncryptedContent(const BinStr& cipherText);
  BinStr& getContentType();
  RAlgorithmIdentifier& getContentEncryptionAlgorithm() { return m_contentEncryptionAlgorithm; }
  // The ciphertext (segments of a constructed encoding joined); empty when
  // there is none.
  BinStr& getEncryptedContent();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_contentType;
  RAlgorithmIdentifier m_contentEncryptionAlgorithm;
  ASN1OctetString m_encryptedContent;
};

class REnvelopedData : public RObject {
 public:
  enum : uint8_t { kOriginatorInfo = 1, kUnprotectedAttrs = 2 };

  REnvelopedData() = default;
  explicit REnvelopedData(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  // 0 to 4.
  int setVersion(int version);
  int setOriginatorInfo(const ROriginatorInfo& info);
  int setRecipientInfos(const RRecipientInfos& infos);
  int setEncryptedContentInfo(const REncryptedContentInfo& eci);
  int setUnprotectedAttrs(const RAttributes& attrs);
  int getVersion() const { return m_version.getInteger(); }
  ROriginatorInfo& getOriginatorInfo() { return m_originatorInfo; }
  RRecipientInfos& getRecipientInfos() { return m_recipientInfos; }
  REncryptedContentInfo& getEncryptedContentInfo() { return m_encryptedContentInfo; }
  RAttributes& getUnprotectedAttrs() { return m_unprotectedAttrs; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ROriginatorInfo m_originatorInfo;
  RRecipientInfos m_recipientInfos;
  REncryptedContentInfo m_encryptedContentInfo;
  RAttributes m_unprotectedAttrs;
};

class REncryptedData : public RObject {
 public:
  enum : uint8_t { kUnprotectedAttrs = 1 };

  // 0 to 4.
  int setVersion(int version);
  int setEncryptedContentInfo(const REncryptedContentInfo& eci);
  int getVersion() const { return m_version.getInteger(); }
  REncryptedContentInfo& getEncryptedContentInfo() { return m_encryptedContentInfo; }
  RAttributes& getUnprotectedAttrs() { return m_unprotectedAttrs; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  REncryptedContentInfo m_encryptedContentInfo;
  RAttributes m_unprotectedAttrs;
};
