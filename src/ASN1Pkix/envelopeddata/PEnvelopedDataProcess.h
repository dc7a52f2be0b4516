// Opens an RFC 5652 EnvelopedData (bare or in a ContentInfo) for one
// recipient: finds the recipient's own RecipientInfo (key transport by
// issuer and serial or by key identifier, or KEK), recovers the content-
// encryption key (CEK), reads the content cipher and IV and decrypts the
// content.  A file-streamed message is parsed the same way and its content
// decrypted by the caller with getContentEncryptionKey.
//
// Use: create, setRecipientIdentifier (and setKEK for a KEK recipient),
// parseEnvelopedData, getContent or getContentEncryptionKey.  Codes the
// callers act on: 4099 not a recipient, 4108 an unusable private key, 4111
// not an EnvelopedData, 4116 the CEK does not decrypt.
#pragma once
#include <memory>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cmscommon/Recipient.h"

class PEnvelopedDataProcess : public PObject {
 public:
  enum : int { kNotRecipient = 4099, kKeyUndecodable = 4108, kNotEnvelopedData = 4111, kDecryptFailed = 4116 };

  PEnvelopedDataProcess();
  ~PEnvelopedDataProcess() override;
  PEnvelopedDataProcess(const PEnvelopedDataProcess&) = delete;
  PEnvelopedDataProcess& operator=(const PEnvelopedDataProcess&) = delete;

  // The own certificate and decrypted PrivateKeyInfo (an empty key finds
  // the RecipientInfo but leaves the CEK empty).
  int setRecipientIdentifier(const BinStr& certDER, const BinStr& privateKeyInfo);
  // The private key is taken from and kept in memo (may be null: decoded
  // for this message); it must outlive this object.
  void setKeyMemo(KeyMemo* memo) { m_pKeyMemo = memo; }
  // The own KEK and its identifier, for KEK recipients; empty ones never match.
  void setKEK(const BinStr& kekId, const BinStr& kek) {
    m_bsKekId = kekId;
    m_bsKek = kek;
  }

  int parseEnvelopedData(const BinStr& der);
  int getContent(BinStr& out);
  void getContentEncryptionKey(int& alg, int& mode, BinStr& key, BinStr& iv) const {
    alg = m_nAlg;
    mode = m_nMode;
    key = m_bsCek;
    iv = m_bsIv;
  }
  const BinStr& getContentType() const { return m_bsContentType; }
  // The certificates of an originatorInfo (null when none).
  RCertificateSet* getOriginatorCerts() { return m_pCertSet.get(); }

  // Steps of parseEnvelopedData.
  int findMyRecipientInfo(RRecipientInfos& infos);
  int findInKeyTransRecipientInfo(const BinStr& der, bool& found);
  int findInKeyAgreeRecipientInfo();
  int findInKEKRecipientInfo(const BinStr& der, bool& found);

 private:
  // inPlace: the ciphertext is read where it stands when the message has
  // the plain shape.
  int parse(const BinStr& der, bool inPlace);

  zd::env::Identity m_me;
  BinStr m_bsKekId;
  BinStr m_bsKek;
  BinStr m_bsPrivateKey;
  BinStr m_bsEncryptedKey;
  BinStr m_bsCek;
  BinStr m_bsIv;
  int32_t m_nAlg = 0;
  int32_t m_nMode = 0;
  BinStr m_bsContentType;
  BinStr m_bsEncryptedContent;
  std::unique_ptr<RCertificateSet> m_pCertSet;
  KeyMemo* m_pKeyMemo = nullptr;
};
