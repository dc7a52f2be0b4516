// SignedData, in its CMS form and its PKCS#7 v1.5 form:
//   SignedData ::= SEQUENCE { version CMSVersion,
//       digestAlgorithms SET OF AlgorithmIdentifier,
//       encapContentInfo EncapsulatedContentInfo   (PKCS#7: ContentInfo),
//       certificates [0] IMPLICIT CertificateSet OPTIONAL,
//       crls [1] IMPLICIT SET OF CertificateList OPTIONAL,
//       signerInfos SET OF SignerInfo }
//   CertificateChoices ::= CHOICE { certificate Certificate,
//       extendedCertificate [0] IMPLICIT ExtendedCertificate,
//       v1AttrCert [1] IMPLICIT AttributeCertificateV1 }
// The lists hold their elements' DER in the order added or met; nothing is
// sorted.  Whether digest algorithms match the signers, versions suit the
// content, or certificates and CRLs are well formed is for the message
// processing to judge.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RSignerInfo.h"

class RDigestAlgorithmIdentifiers : public zd::rec::RList<ASN1Set> {
 public:
  RDigestAlgorithmIdentifiers() : RList("RDigestAlgorithmIdentifiers", "m_SET") {}
  int addDigestAlgorithmIdentifier(const RAlgorithmIdentifier& alg);
  BinStr& getDigestAlgorithmIdentifier(int i) { return element(i, "getDigestAlgorithmIdentifier"); }
  // The SET, and each element as an AlgorithmIdentifier: what the message
  // names as its digests is decoded before any verdict rests on it.
  int fromASN1Object(const BinStr& der);
};

// The alternative chosen is kept as its DER, tag octet included, exactly as
// set or received.
class RCertificateChoices : public RObject {
 public:
  enum : uint8_t { kNone = 0, kCertificate = 1, kExtendedCertificate = 2, kV1AttrCert = 4 };

  RCertificateChoices() = default;
  explicit RCertificateChoices(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  int setCertificate(const RCertificate& cert);
  // Taken unchecked.
  void setCertificateDER(const BinStr& der);
  // The stored DER.
  BinStr& getCertificate();
  // The extended certificate as a plain ExtendedCertificate SEQUENCE, for
  // RExtendedCertificate; the stored DER is not changed.
  BinStr& getExtendedCertificate();

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  BinStr m_der;
};

class RCertificateSet : public zd::rec::RList<ASN1Set> {
 public:
  RCertificateSet() : RList("RCertificateSet", "m_SET") {}
  // 1 ("data") when nothing is chosen in choices.
  int addCertificateChoices(const RCertificateChoices& choices);
  BinStr& getCertificateChoices(int i) { return element(i, "getCertificateChoices"); }
};

// Filled by decoding only; the CRLs are kept unread.
class RCertificateRevocationLists : public zd::rec::RList<ASN1Set> {
 public:
  RCertificateRevocationLists() : RList("RCertificateRevocationLists", "m_SET") {}
  BinStr& getCertificateRevocationList(int i) { return element(i, "getCertificateRevocationList"); }
};

class RSignerInfos : public zd::rec::RList<ASN1Set> {
 public:
  RSignerInfos() : RList("RSignerInfos", "m_SET") {}
  int addSignerInfo(const RSignerInfo& signerInfo);
  BinStr& getSignerInfo(int i) { return element(i, "getSignerInfo"); }
};

class RSignedData : public RObject {
 public:
  // The content kind (getBitMask).
  enum : uint8_t { kCms = 0, kPkcs7 = 1 };
  // The optional flags (getOptionalFlags).
  enum : uint8_t { kCertificates = 1, kCrls = 2 };

  // 0 to 4; any version is read.
  int setVersion(int version);
  int setDigestAlgorithms(const RDigestAlgorithmIdentifiers& algs);
  // The CMS form.
  int setEncapContentInfo(const REncapsulatedContentInfo& encap);
  // The PKCS#7 form, the content a whole ContentInfo.
  int setContentInfo(const RContentInfo& contentInfo);
  int setCertificates(const RCertificateSet& certs);
  int setCrls(const RCertificateRevocationLists& crls);
  int setSignerInfos(const RSignerInfos& signerInfos);

  // 0 when the INTEGER has no contents or more than 4 octets.
  int getVersion() const { return m_version.getInteger(); }
  uint8_t getBitMask() const { return m_ucContentKind; }
  uint8_t getOptionalFlags() const { return m_ucBitMask; }
  RDigestAlgorithmIdentifiers& getDigestAlgorithms() { return m_digestAlgorithms; }
  REncapsulatedContentInfo& getEncapContentInfo() { return m_encapContentInfo; }
  RContentInfo& getContentInfo() { return m_contentInfo; }
  RCertificateSet& getCertificates();
  RCertificateRevocationLists& getCrls();
  RSignerInfos& getSignerInfos() { return m_signerInfos; }

  const BinStr& toASN1Object();
  // A content that reads as an EncapsulatedContentInfo (an OCTET STRING
  // under [0], or none) gives the CMS form, also for a PKCS#7 message;
  // any other gives the PKCS#7 form.
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& cmsLayout();
  static const zd::rec::RecordLayout& pkcs7Layout();
  // The presence bits of certificates and crls live in the base's byte.
  uint8_t m_ucContentKind = kCms;
  ASN1Integer m_version;
  RDigestAlgorithmIdentifiers m_digestAlgorithms;
  REncapsulatedContentInfo m_encapContentInfo;
  RContentInfo m_contentInfo;
  RCertificateSet m_certificates;
  RCertificateRevocationLists m_crls;
  RSignerInfos m_signerInfos;
};
