// The WAP EnvelopedData: content encrypted under a fresh symmetric key for
// one RSA recipient, in bytes with big-endian length prefixes:
//
//   version u8 (1) | ce_algorithm u8 (1 triple DES, 9 SEED, 10 NEAT; CBC)
//   | iv u8-length | km_algorithm u8 (3 RSA key transport, 2 EC key
//   agreement) | rid type u8 (1 key identifier) | rid u8-length
//   | [key-agreement public key, when km_algorithm is not 3]
//   | encrypted key u8-length | encrypted content u16-length
//
// The key travels under the recipient's RSA key (PKCS#1 v1.5), the
// recipient is named by its certificate's subject key identifier (for a
// WTLS certificate: the SHA-1 of its raw public key), the content is
// encrypted in CBC mode with PKCS#5 padding.  Key agreement is read but
// refused on both sides.
#pragma once
#include <cstdint>

#include "base/BinStr.h"
#include "src/ASN1/PObject.h"

namespace zd::wap {

// One content-encryption algorithm of the format.
struct ContentCipher {
  int ceAlgorithm;  // the byte of the message
  int qkAlg;        // QKAlgID
  int keyLength;
  int ivLength;
};
// null for a byte the format does not define.
const ContentCipher* contentCipher(int ceAlgorithm);

}  // namespace zd::wap

class WWapEnvelopedData : public PObject {
 public:
  enum : int { kTripleDes = 1, kSeed = 9, kNeat = 10 };
  enum : int { kKeyIdentifier = 1, kIssuerSerial = 2 };

  WWapEnvelopedData() = default;
  ~WWapEnvelopedData() override;

  void setContent(const BinStr& content) { m_bsContent = content; }
  // ridType 1 names the recipient by key identifier; others are refused
  // when the message is made.
  void setRecipientCertificate(const BinStr& certDer, int ridType) {
    m_bsRecipientCert = certDer;
    m_nRidType = ridType;
  }
  void setContentEncryptionAlgorithm(int ceAlgorithm) { m_nCeAlgorithm = ceAlgorithm; }
  // The message; status 0, or 1 key or key information, 2 content
  // encryption, 7 ciphertext too long (the trail names the cause).
  BinStr& makeWapEnvelopedData();
  // The key and IV of the last make.
  void getContentEncryptionKey(BinStr& key, BinStr& iv) const {
    key = m_bsKey;
    iv = m_bsIv;
  }

 private:
  int makeEncryptedKeyInfo(BinStr& out);
  BinStr& failed(int code);

  BinStr m_bsKey;
  BinStr m_bsIv;
  BinStr m_bsRecipientCert;
  BinStr m_bsContent;
  int32_t m_nRidType = kKeyIdentifier;
  int32_t m_nCeAlgorithm = kTripleDes;
};

class WWapEnvelopedDataProcess : public PObject {
 public:
  enum : int { kNotRecipient = 4099 };

  WWapEnvelopedDataProcess() = default;
  ~WWapEnvelopedDataProcess() override;

  // The own certificate (X.509 DER, or a WTLS certificate) and plain
  // PrivateKeyInfo.
  void setRecipient(const BinStr& certDer, const BinStr& privateKeyInfo) {
    m_bsOwnCert = certDer;
    m_bsPrivateKey = privateKeyInfo;
  }
  // A sender certificate for key agreement (which is refused).
  void setSenderCertificate(const BinStr& certDer) { m_bsSenderCert = certDer; }
  // 0; 1-7, 12-17 the message is cut or overlong; 8-10 the own WTLS
  // certificate; 11 the key-agreement public key; 18 the cipher or its IV
  // length; 19 the key decryption; 20 key agreement; 21 another key
  // management; 22 the content decryption; 4099 not the recipient.
  int parseWapEnvelopedData(const BinStr& in);

  int getContentEncryptionAlgorithm() const { return m_nCeAlgorithm; }
  void getContentEncryptionKey(BinStr& key, BinStr& iv) const {
    key = m_bsKey;
    iv = m_bsIv;
  }
  BinStr& getContent() { return m_bsContent; }

 private:
  int ownIdentifier(BinStr& id);

  uint8_t m_ucVersion = 0;
  BinStr m_bsIv;
  BinStr m_bsKey;
  BinStr m_bsOwnCert;
  BinStr m_bsSenderCert;
  BinStr m_bsPrivateKey;
  BinStr m_bsContent;
  int32_t m_nCeAlgorithm = 0;
};
