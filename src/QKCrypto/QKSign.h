// Digital signatures (RSA PKCS#1 v1.5, KCDSA, ECDSA) over byte strings.  The
// algorithm number names both the signature and its hash; the engine hashes.
#pragma once
#include <memory>

#include "src/QKCrypto/QKCrypto.h"
#include "src/QKCrypto/QKKey.h"

struct ZeftContext;

class QKSign : public QKCrypto {
 public:
  QKSign() = default;
  ~QKSign() override;
  QKSign(const QKSign&) = delete;
  QKSign& operator=(const QKSign&) = delete;

  // A key given as the same bytes (and number) on calls in a row is decoded
  // once for the calls that follow, and kept until other bytes come or this
  // goes; the results and codes are those of a key decoded anew.
  int SignData(QKAlgID algId, const BinStr& key, const BinStr& data, BinStr& sig);
  int VerifyData(QKAlgID algId, const BinStr& key, const BinStr& data, const BinStr& sig);
  // The same with a loaded key (its algorithm number), with the same codes.
  int SignWithKey(QKKey& key, const BinStr& data, BinStr& sig);
  int VerifyWithKey(QKKey& key, const BinStr& data, const BinStr& sig);

  int SignData_Init(QKAlgID algId, const BinStr& key);
  int SignData_Update(const BinStr& data);
  int SignData_Final(BinStr& sig);
  int VerifyData_Init(QKAlgID algId, const BinStr& key);
  int VerifyData_Update(const BinStr& data);
  int VerifyData_Final(const BinStr& sig);

 private:
  // The key SignData (or VerifyData) was last given.  An object made for
  // one call (most are) keeps nothing and decodes on the engine's one-shot
  // context; from the second call on the bytes are kept, and a call that
  // brings them again decodes the key to keep it.
  struct LastKey {
    bool called = false;
    QKAlgID algId = 0;
    BinStr bytes;
    bool loadTried = false;      // a failed load: these bytes go the plain way
    std::unique_ptr<QKKey> key;  // the decoded key, wiped when it goes
  };
  static QKKey* lastKey(LastKey& last, bool privateKey, QKAlgID algId, const BinStr& bytes);

  template <class Sign>
  int signWith(QKAlgID algId, BinStr& sig, Sign sign);
  template <class Verify>
  int verifyWith(QKAlgID algId, Verify verify);
  int stagedInit(bool signing, QKAlgID algId, const BinStr& key);
  int stagedUpdate(bool signing, const BinStr& data);
  bool staged(bool signing, const char* method);
  void endStaged();

  ZeftContext* m_pZEFTCtx = nullptr;
  BinStr m_key;
  bool m_ready = false;  // Init succeeded: the context holds a loaded key
  LastKey m_signKey;
  LastKey m_verifyKey;
};
