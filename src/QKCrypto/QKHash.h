// Digests, one-shot or staged.
#pragma once
#include "src/QKCrypto/QKCrypto.h"

struct ZeftContext;

class QKHash : public QKCrypto {
 public:
  QKHash() = default;
  ~QKHash() override;
  QKHash(const QKHash&) = delete;
  QKHash& operator=(const QKHash&) = delete;

  // count > 1 digests the previous digest again, count - 1 times.
  int DigestData(QKAlgID algId, const BinStr& in, BinStr& out, int count = 1);
  int DigestData_Init(QKAlgID algId);
  int DigestData_Update(const BinStr& data);
  int DigestData_Final(BinStr& out);

 private:
  ZeftContext* m_pZEFTCtx = nullptr;
  bool m_ready = false;  // the context holds a selected hash
};
