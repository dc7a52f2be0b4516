// Message authentication codes (HMAC, DES CBC-MAC).
#pragma once
#include "src/QKCrypto/QKCrypto.h"

struct ZeftContext;

class QKMac : public QKCrypto {
 public:
  QKMac() = default;
  ~QKMac() override;
  QKMac(const QKMac&) = delete;
  QKMac& operator=(const QKMac&) = delete;

  int GenerateMAC(QKAlgID algId, const BinStr& key, const BinStr& data, BinStr& mac);
  // 0 when mac has exactly the computed MAC's length and bytes.
  int VerifyMAC(QKAlgID algId, const BinStr& key, const BinStr& data, const BinStr& mac);
  // PBKDF2's F (RFC 8018 5.2): out := U1 xor ... xor Ucount, U1 = MAC(key,
  // data), Uj = MAC(key, Uj-1); count 0 or 1 gives U1.  HMAC numbers only
  // (44, 45).  0, 1 for an unknown number, 2 when the engine fails.
  int GenerateMACChain(QKAlgID algId, const BinStr& key, const BinStr& data, int count, BinStr& out);

 private:
  // The context of the last GenerateMAC, kept with its algorithm and key so
  // that the next call under the same key starts from the keyed state (the
  // key and the context are wiped when they go).  Made at the second MAC
  // under one key; the first runs on the engine's one-shot context.
  int macWithKeptContext(int engineAlg, const BinStr& key, const BinStr& data, unsigned char* out, int* outLen);
  ZeftContext* m_pZEFTCtx = nullptr;
  int m_keptAlg = -1;
  bool m_contextKeyed = false;  // the kept context holds m_keptKey's keyed state
  BinStr m_keptKey;
};
