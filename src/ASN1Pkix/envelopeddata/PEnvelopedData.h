// Makes RFC 5652 EnvelopedData: one content-encryption key (CEK) and IV,
// drawn here unless the caller sets them, the content encrypted under them,
// and one RecipientInfo per recipient carrying the CEK, key-transported to
// the recipient certificate's RSA key (PKCS#1 v1.5 or RSAES-OAEP) or
// wrapped under a key-encryption key (KEK) shared with the recipient.
//
// Use: create on the stack, choose the recipient naming, cipher, options,
// content type and content, addRecipientByCert per recipient,
// makeEnvelopedData, getKeyAndIV, destroy.  A file-streamed message uses the
// same object with kNoContent and encrypts the content itself with the CEK
// and IV that getKeyAndIV gives (or draws them first with makeSymetricKey
// and sets them).  Every method returns 0 or the code of its failing step
// with the trail in getErrorMessage(); nothing is rolled back after a
// failure.
#pragma once
#include <memory>
#include <utility>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"

class KeyMemo;

class PEnvelopedData : public PObject {
 public:
  // setOption bits.
  enum : uint8_t { kOaep = 1, kContentInfo = 2, kNoContent = 4 };
  // choiceRecipientIdentifier.
  enum : int { kIssuerAndSerialNumber = 1, kSubjectKeyIdentifier = 2 };
  // setRecipientType.
  enum : int { kKeyTransport = 1, kKeyAgreement = 2, kKEK = 3 };

  PEnvelopedData();
  ~PEnvelopedData() override;
  PEnvelopedData(const PEnvelopedData&) = delete;
  PEnvelopedData& operator=(const PEnvelopedData&) = delete;

  int choiceRecipientIdentifier(int kind);
  // mode 0: CBC.  The CEK is drawn at the first recipient, for the cipher
  // set then; later changes do not reach the CEK.
  void setSymmetricAlgorithm(int alg, int mode);
  // A non-empty key is the CEK of every recipient (nothing is drawn).
  void setKeyAndIV(const BinStr& key, const BinStr& iv);
  void setContentType(const char* oid) { m_bsContentType = oid; }
  void setContent(const BinStr& content) { m_bsContent = content; }
  void setContent(BinStr&& content) { m_bsContent = std::move(content); }
  void setOption(uint8_t bits) { m_ucOption = static_cast<uint8_t>(m_ucOption | bits); }
  // The kind of RecipientInfo addRecipient builds: key transport (the
  // default) or KEK.
  void setRecipientType(int type) { m_nRecipientType = type; }

  // The recipients' public keys are taken from and kept in memo (may be
  // null: decoded for every recipient); it must outlive this object.
  void setKeyMemo(KeyMemo* memo) { m_pKeyMemo = memo; }
  // A key-transport recipient: the certificate's DER.
  int addRecipientByCert(const BinStr& certDER);
  // certOrKekId: a certificate's DER, or for a KEK recipient the KEK
  // identifier's octets with the KEK in keyEncryptionKey.
  int addRecipient(const BinStr& certOrKekId, const BinStr* keyEncryptionKey);
  int makeEnvelopedData(BinStr& out);
  // A random CEK and IV for alg (NEAT: the zero IV).
  int makeSymetricKey(BinStr& key, BinStr& iv, int alg);
  void getKeyAndIV(BinStr& key, BinStr& iv) const {
    key = m_bsKey;
    iv = m_bsIV;
  }

  // Steps of addRecipient, each building one RecipientInfo's DER from the
  // CEK in use.
  int recipientInfoIsKTRI(RTBSCertificate& tbsCert, BinStr& out, const BinStr& keyAlgOid);
  int recipientInfoIsKEKRI(const BinStr& kekId, const BinStr& kek, BinStr& out);
  int recipientInfoIsKARI();

  int getVersionFlags() const { return m_ucFlags; }
  const BinStr& getContentEncryptionKey() const { return m_bsKey; }

 private:
  uint8_t m_ucFlags = 0;
  uint8_t m_ucOption = 0;
  int32_t m_nRecIdentifier = kSubjectKeyIdentifier;
  int32_t m_nRecipientType = kKeyTransport;
  BinStr m_bsKey;
  BinStr m_bsIV;
  int32_t m_nSymmetricAlgorithmId = 14;
  int32_t m_nMode = 4;
  std::unique_ptr<RRecipientInfos> m_pRecipientInfos;
  BinStr m_bsContentType;
  BinStr m_bsContent;
  KeyMemo* m_pKeyMemo = nullptr;
};
