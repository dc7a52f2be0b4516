// A key the engine decoded once (an RSA key with its modulus's Montgomery
// constants), for the signatures and verifications QKSign makes with it, or
// for the public-key encryptions and decryptions of QKEncrypt; the decoded
// key is wiped when this goes.  Not for concurrent use.
#pragma once
#include "src/QKCrypto/QKCrypto.h"

struct ZeftKey;

class QKKey : public QKCrypto {
 public:
  QKKey() = default;
  ~QKKey() override;
  QKKey(const QKKey&) = delete;
  QKKey& operator=(const QKKey&) = delete;

  // blob as the private (privateKey) or public key of algId, a signature or
  // an RSA encryption number: 0, or 1 for an unknown number and 2 when the
  // engine refuses the key.
  int Load(QKAlgID algId, const BinStr& blob, bool privateKey);
  QKAlgID algId() const { return m_algId; }
  ZeftKey* engineKey() const { return m_key; }

 private:
  ZeftKey* m_key = nullptr;
  QKAlgID m_algId = 0;
};
