// Message authentication codes (HMAC, DES CBC-MAC).
#pragma once
#include "src/QKCrypto/QKCrypto.h"

class QKMac : public QKCrypto {
 public:
  int GenerateMAC(QKAlgID algId, const BinStr& key, const BinStr& data, BinStr& mac);
  // 0 when mac has exactly the computed MAC's length and bytes.
  int VerifyMAC(QKAlgID algId, const BinStr& key, const BinStr& data, const BinStr& mac);
};
