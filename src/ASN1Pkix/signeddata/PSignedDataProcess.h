// Reads and verifies CMS and PKCS#7 SignedData, bare or in a ContentInfo:
// collects the content, digest algorithms, certificates, CRLs and signer
// infos, and verifies every signer (its certificate found among the carried
// ones and those the caller added, the signature over the content or over
// the signed attributes as received, contentType, messageDigest and the
// ESS signing certificate, and the chain of counter-signatures).
//
// Verification succeeds only when at least one signer verified and no
// signer that could be checked failed.  Conditions that are not errors by
// themselves (a signer whose certificate is absent, a counter-signature
// left unverified) and the reason of a failed verification are left as a
// notice text.  Codes the callers act on: 4110 not SignedData, 4120 a
// signature or content digest that does not verify (or nothing verified).
#pragma once
#include <ctime>
#include <memory>
#include <vector>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/cms/RSignedData.h"

class PSignedDataProcess : public PObject {
 public:
  enum : int { kNotSignedData = 4110, kNotVerified = 4120 };
  // getForm.
  enum : uint8_t { kCms = 0, kPkcs7 = 1 };

  PSignedDataProcess();
  ~PSignedDataProcess() override;
  PSignedDataProcess(const PSignedDataProcess&) = delete;
  PSignedDataProcess& operator=(const PSignedDataProcess&) = delete;

  // The content of a detached message; embedded content replaces it.
  void setContent(const BinStr& content);
  // A digest of detached content made by the caller; messageDigest is
  // compared with it instead of a hash of content.
  void setContentDigest(const BinStr& digest);
  // A candidate certificate for messages that do not carry their signer's.
  int addSignerCert(const BinStr& certDER);

  int parseSignedData(const BinStr& der, bool verify);
  int processSignerInfos();

  void getContent(BinStr& out) const { out = m_bsContent; }
  // The content handed over, for a caller done with this message: the
  // process holds no content afterwards.
  BinStr takeContent() { return std::move(m_bsContent); }
  int getContentType(BinStr& out) const {
    out = m_bsContentType;
    return 0;
  }
  BinStr& getNotice() { return m_bsNotice; }
  uint8_t getForm() const { return m_ucForm; }
  int getVersion() const { return m_nVersion; }
  // The SignerInfos and counter-signatures whose certificate verified them
  // (a certificate counts once).
  int getSignerCount() const;
  int getSignerInfoCount() const { return m_pSignerInfos ? m_pSignerInfos->getCount() : 0; }
  // The certificate matching SignerInfo i in the result (empty, status 5,
  // when none does).
  BinStr& getSignerCert(int i);
  // 0 and t 0 when the signer has no signingTime.
  int getSigningTime(int i, time_t& t);
  int getSignerInfo_DigestAlg(int i, BinStr& oid);
  int getSignerInfo_Signature(int i, BinStr& sig);
  // Unsigned attributes of SignerInfo i.
  int getSignerAttributeCount(int i, int& n);
  int getSignerAttributeAt(int i, int j, BinStr& type, BinStr& value);
  // The carried certificates that verified no signer, as a SEQUENCE OF
  // Certificate (each as received).
  int getCaPubs(BinStr& out);
  // The DER of each CRL of the crls field, in message order.
  int getCRLCount() const { return m_pCRLs ? m_pCRLs->getComponentCount() : 0; }
  BinStr& getCRL(int i);

  // Internal steps.
  int processContentInfo(RContentInfo& contentInfo);
  int processEncapContentInfo(REncapsulatedContentInfo& encap);
  int processCertificateSet(RCertificateSet& certs);
  // index and certDER are set by a match (index left as preset otherwise).
  int haveValidSignerIdentifier(RSignerIdentifier& sid, int& index, BinStr& certDER);
  int processCounterSignature(const BinStr& counterSignature, const BinStr& parentSignature);
  // count non-null: the number of signed or unsigned attributes; else the
  // type text and first value of attribute j.
  int getSignerAttribute(bool signedAttrs, int i, int j, int* count, BinStr& type, BinStr& value);

 private:
  int candidateCount() const { return m_nCarriedCount + m_nAddedCount; }
  int readSignerInfo(const char* method, int i, RSignerInfo& out);
  // 0, or code when the signature algorithm does not fit the signer's key
  // and the digest (the trail says why).
  int signerAlgorithmFits(const char* method, RSignerInfo& signerInfo, const BinStr& certDER, int hashAlg, int code);
  int verifyFailed(const char* method, const BinStr& certDER, const char* reason, int decodeCode, int renderCode);
  void setDigestNotice(const BinStr& certDER);
  // The digest input: the content, or in the PKCS#7 form with non-data
  // content its contents octets.
  int digestInput(const char* method, BinStr& input, int code);

  uint8_t m_ucForm = kCms;
  int32_t m_nVersion = 0;
  uint8_t m_ucFlags = 0;
  BinStr m_bsNotice;
  BinStr m_bsContentType;
  BinStr m_bsContent;
  int32_t m_nCarriedCount = 0;
  int32_t m_nAddedCount = 0;
  std::unique_ptr<ASN1Sequence> m_pCerts;
  std::unique_ptr<ASN1Sequence> m_pAddedCerts;
  std::unique_ptr<ASN1Sequence> m_pCRLs;
  std::vector<uint8_t> m_pIsSigner;
  std::unique_ptr<RSignerInfos> m_pSignerInfos;
  std::unique_ptr<RDigestAlgorithmIdentifiers> m_pDigestAlgorithmIds;
};
