// PKCS#7 signed-and-enveloped content (RFC 2315 11):
//   SignedAndEnvelopedData ::= SEQUENCE { version Version,
//       recipientInfos RecipientInfos,
//       digestAlgorithms DigestAlgorithmIdentifiers,
//       encryptedContentInfo EncryptedContentInfo,
//       certificates [0] IMPLICIT ExtendedCertificatesAndCertificates OPTIONAL,
//       crls [1] IMPLICIT CertificateRevocationLists OPTIONAL,
//       signerInfos SignerInfos }
//   ExtendedCertificatesAndCertificates ::= SET OF ExtendedCertificateOrCertificate
//   ExtendedCertificateOrCertificate ::= CHOICE { certificate Certificate,
//       extendedCertificate [0] IMPLICIT ExtendedCertificate }
// The chosen certificate is kept decoded; an extended certificate is read
// in either tagged form (see RExtendedCertificate) and never built here.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cms/RExtendedCertificate.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"
#include "src/ASN1Pkix/cms/RSignedData.h"

// Each alternative has a member of its own and the inherited m_ucBitMask says which one counts.
// Changing the choice does not clear the other member, so it may still hold an earlier value.
class RExtendedCertificateOrCertificate : public RObject {
 public:
  enum : uint8_t { kNone = 0, kCertificate = 1, kExtendedCertificate = 2 };

  int setCertificate(const RCertificate& cert);
  // Hands out the member whatever the choice is. Filling it through this reference does not select
  // it; setCertificate does.
  RCertificate& getCertificate() { return m_certificate; }

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  RCertificate m_certificate;
  // Filled by fromASN1Object only.
  RExtendedCertificate m_extendedCertificate;
};

class RExtendedCertificatesAndCertificates : public zd::rec::RList<ASN1Set> {
 public:
  RExtendedCertificatesAndCertificates() : RList("RExtendedCertificatesAndCertificates", "m_SET") {}
  int addExtendedCertificateOrCertificate(const RExtendedCertificateOrCertificate& element);
  // The element comes back as DER; RExtendedCertificateOrCertificate::fromASN1Object tells which
  // alternative it is.
  BinStr& getExtendedCertificateOrCertificate(int i) { return element(i, "getExtendedCertificateOrCertificate"); }
};

// Five mandatory parts and two optional ones, whose presence is kept in the inherited m_ucBitMask,
// apart from the lists themselves.
class RSignedAndEnvelopedData : public RObject {
 public:
  // Presence bits that combine, unlike the choice values above: 3 means both lists are there.
  enum : uint8_t { kCertificates = 1, kCrls = 2 };

  // Any version.
  int setVersion(int version) { return m_version.setInteger(version); }
  int setRecipientInfos(const RRecipientInfos& infos);
  int setDigestAlgorithms(const RDigestAlgorithmIdentifiers& algs);
  int setEncryptContentInfo(const REncryptedContentInfo& eci);
  int setCertificates(const RExtendedCertificatesAndCertificates& certs);
  int setCrls(const RCertificateRevocationLists& crls);
  int setSignerInfos(const RSignerInfos& signerInfos);
  int getVersion() const { return m_version.getInteger(); }
  RRecipientInfos& getRecipientInfos() { return m_recipientInfos; }
  RDigestAlgorithmIdentifiers& getDigestAlgorithms() { return m_digestAlgorithms; }
  REncryptedContentInfo& getEncryptedContentInfo() { return m_encryptedContentInfo; }
  // Returned whether or not the field is present. Elements added through this reference leave the
  // kCertificates bit as it was, so a new list goes in through setCertificates.
  RExtendedCertificatesAndCertificates& getCertificates() { return m_certificates; }
  RCertificateRevocationLists& getCrls() { return m_crls; }
  RSignerInfos& getSignerInfos() { return m_signerInfos; }

  // Writing and reading share one layout, so a changed row changes both directions.
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RRecipientInfos m_recipientInfos;
  RDigestAlgorithmIdentifiers m_digestAlgorithms;
  REncryptedContentInfo m_encryptedContentInfo;
  // Not the RCertificateSet of RSignedData: the elements here are a certificate or a [0] extended
  // certificate, with no [1] alternative.
  RExtendedCertificatesAndCertificates m_certificates;
  RCertificateRevocationLists m_crls;
  RSignerInfos m_signerInfos;
};
