// Opens a PKCS#7 SignedAndEnvelopedData for one recipient and verifies its
// signers: the CEK from the recipient's own RecipientInfo, the content
// decrypted, the carried certificates and CRLs kept, and every SignerInfo's
// encrypted digest decrypted with the CEK and verified over the content with
// the signer certificate found among the carried ones.  The content is handed
// out only once every signer verified.
//
// Use: create, setReceiverInfo, parseSignedAndEnvelopedData (the bare
// structure), then the getters.  Codes the callers act on: 4107 the own
// certificate does not decode, 4108 an unusable private key, 4112 not a
// SignedAndEnvelopedData, 4116 the CEK does not decrypt.
#pragma once
#include <memory>
#include <vector>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"
#include "src/ASN1Pkix/cmscommon/Recipient.h"

class PSignedAndEnvelopedDataProcess : public PObject {
 public:
  enum : int { kCertUndecodable = 4107, kKeyUndecodable = 4108, kNotSignedAndEnveloped = 4112,
               kDecryptFailed = 4116 };

  PSignedAndEnvelopedDataProcess();
  ~PSignedAndEnvelopedDataProcess() override;
  PSignedAndEnvelopedDataProcess(const PSignedAndEnvelopedDataProcess&) = delete;
  PSignedAndEnvelopedDataProcess& operator=(const PSignedAndEnvelopedDataProcess&) = delete;

  int setReceiverInfo(const BinStr& certDER, const BinStr& privateKeyInfo);
  int parseSignedAndEnvelopedData(const BinStr& der);
  // Empty until a parse verified every signer.
  void getContent(BinStr& contentType, BinStr& content) const;
  void getContentEncryptionKey(int& alg, int& mode, BinStr& key, BinStr& iv) const {
    alg = m_nAlg;
    mode = m_nMode;
    key = m_bsCek;
    iv = m_bsIv;
  }
  int getSignerCount() const;
  int getSignerCert(int i, BinStr& out);
  int getCRLCount() const { return m_pCrls ? m_pCrls->getComponentCount() : 0; }

  // Steps of the parse.
  int processRecipientInfos(RRecipientInfos& infos);
  int processEncryptedContentInfo(REncryptedContentInfo& eci);
  int processExtendedCertificatesAndCertificates(RExtendedCertificatesAndCertificates& certs);
  int processCRLs(RCertificateRevocationLists& crls);
  int processSignerInfos(RSignerInfos& signerInfos);
  int findSignerCertificate(RIssuerAndSerialNumber& isn, BinStr& certDER);

 private:
  zd::env::Identity m_me;
  BinStr m_bsPrivateKey;
  BinStr m_bsContentType;
  BinStr m_bsContent;
  bool m_bVerified = false;
  int32_t m_nAlg = 0;
  int32_t m_nMode = 0;
  BinStr m_bsCek;
  BinStr m_bsIv;
  std::vector<uint8_t> m_pIsSigner;
  std::unique_ptr<ASN1Sequence> m_pCerts;
  std::unique_ptr<ASN1Sequence> m_pCrls;
};
