// Makes PKCS#7 SignedAndEnvelopedData (RFC 2315 11): the content encrypted
// under a fresh content-encryption key (CEK) key-transported to every
// recipient certificate, and per signer a signature over the content itself
// (no authenticated attributes), encrypted in turn under the CEK.  The
// result is the bare SignedAndEnvelopedData; the caller wraps it.
//
// Use: create, setSymmetricAlgorithm, setContent, addRecipient per
// recipient, addSigner per signer, makeSignedAndEnvelopedData (the DER in
// the result, the outcome in the status), getKeyAndIV, destroy.  Codes the
// callers act on: 4105 a recipient could not be served, 4108 a signer's
// key does not decode.
#pragma once
#include <memory>
#include <vector>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"

class PSignedAndEnvelopedData : public PObject {
 public:
  enum : int { kRecipientFailed = 4105, kKeyUndecodable = 4108 };

  PSignedAndEnvelopedData();
  ~PSignedAndEnvelopedData() override;
  PSignedAndEnvelopedData(const PSignedAndEnvelopedData&) = delete;
  PSignedAndEnvelopedData& operator=(const PSignedAndEnvelopedData&) = delete;

  void setSymmetricAlgorithm(int alg, int mode) {
    m_nAlg = alg;
    m_nMode = mode;
  }
  void setContent(const BinStr& content) { m_bsContent = content; }
  // The certificate is decoded by the make operation.
  int addRecipient(const BinStr& certDER);
  // privateKeyInfo: the signer's decrypted PrivateKeyInfo; hashAlg 0: SHA-1.
  int addSigner(const BinStr& privateKeyInfo, const BinStr& certDER, int hashAlg);
  BinStr& makeSignedAndEnvelopedData();
  void getKeyAndIV(BinStr& key, BinStr& iv) const {
    key = m_bsKey;
    iv = m_bsIV;
  }

  // Steps of the make operation.
  int generateSymmetricKey();
  int collectRecipientInfo();
  int collectSignerInfo();
  int makeDigestAlgorithms();
  int makeEncryptedContentInfo();

 private:
  int make();

  int32_t m_nAlg = 17;
  int32_t m_nMode = 4;
  BinStr m_bsKey;
  BinStr m_bsIV;
  BinStr m_bsContent;
  BinStr m_bsContentType;
  struct Signer {
    BinStr cert;
    BinStr privateKeyInfo;  // secret
    int hashAlg;
  };
  std::vector<BinStr> m_pRecipients;
  std::vector<Signer> m_pSigners;
  std::unique_ptr<RRecipientInfos> m_pRecipientInfos;
  std::unique_ptr<RDigestAlgorithmIdentifiers> m_pDigestAlgorithms;
  std::unique_ptr<REncryptedContentInfo> m_pEncryptedContentInfo;
  std::unique_ptr<RSignerInfos> m_pSignerInfos;
  std::unique_ptr<RExtendedCertificatesAndCertificates> m_pCertificates;
};
