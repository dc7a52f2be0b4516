// RFC 5652 EncryptedData: content encrypted under a symmetric key both sides
// already hold, with no recipient information.  PEncryptedData makes one
// (bare, or in a ContentInfo), PEncryptedDataProcess opens one with the key,
// reading cipher, mode and IV from the message.
//
// Use: create, set, make (or setKey, parse), read the getters, destroy.
// Codes the callers act on: 4115 not an EncryptedData, 4116 decryption
// failed, 4117 encryption failed.
#pragma once
#include "src/ASN1/PObject.h"

class PEncryptedData : public PObject {
 public:
  enum : int { kEncryptFailed = 4117 };

  PEncryptedData();

  void setContentInfoWrap() { m_ucOption |= 1; }
  // mode: 3 ECB, 4 CBC, 6 OFB.
  void setSymmetricAlgorithm(int alg, int mode) {
    m_nSymmetricAlg = alg;
    m_nMode = mode;
  }
  void setKeyAndIV(const BinStr& key, const BinStr& iv) {
    m_bsKey = key;
    m_bsIV = iv;
  }
  void setContent(const BinStr& content) { m_bsContent = content; }
  // The DER; the outcome is the status (0 or the failing step).
  BinStr makeEncryptedData();

 private:
  int make(BinStr& out);

  uint8_t m_ucOption = 0;
  int32_t m_nSymmetricAlg = 17;
  int32_t m_nMode = 4;
  BinStr m_bsKey;
  BinStr m_bsIV;
  BinStr m_bsContentType;
  BinStr m_bsContent;
};

class PEncryptedDataProcess : public PObject {
 public:
  enum : int { kNotEncryptedData = 4115, kDecryptFailed = 4116 };

  void setKey(const BinStr& key) { m_bsKey = key; }
  int parseEncryptedData(const BinStr& der);
  BinStr& getContent() { return m_bsContent; }
  void getContentEncryptionKey(int& alg, int& mode, BinStr& key, BinStr& iv) const {
    alg = m_nAlg;
    mode = m_nMode;
    key = m_bsKey;
    iv = m_bsIV;
  }
  const BinStr& getContentType() const { return m_bsContentType; }

 private:
  int32_t m_nAlg = 0;
  int32_t m_nMode = 0;
  BinStr m_bsKey;
  BinStr m_bsIV;
  BinStr m_bsContentType;
  BinStr m_bsContent;
};
