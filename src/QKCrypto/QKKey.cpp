/*
 * Decodes a key blob into an engine key that the object owns until the next Load or its
 * destruction. The algorithm number picks the cipher or the signature loader, and m_algId stays 0
 * unless the load succeeds.
 */
#include "src/QKCrypto/QKKey.h"

#include "engine/core/zeft.h"

namespace {
constexpr const char* kCls = "QKKey";
constexpr int kKcdsa1024Sha1 = 141401;
// KCDSA-1024/SHA-1 in the trimmed form, in which QKSign signs with it.
constexpr int kKcdsa1024Sha1Trimmed = 141403;

bool isRsaEncryption(int algId) { return algId == 36 || algId == 37 || algId == 38 || algId == 40 || algId == 41; }
}  // namespace

QKKey::~QKKey() { ZEFT_FreeKey(m_key); }

int QKKey::Load(int algId, const BinStr& blob, bool privateKey) {
  ZEFT_FreeKey(m_key);
  // Keeps the early return below from leaving a freed pointer for the destructor.
  m_key = nullptr;
  m_algId = 0;
  int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "Load", algId, 1);
    return 1;
  }
  // A public key keeps 141401; only the private one changes form.
  if (privateKey && e == kKcdsa1024Sha1) e = kKcdsa1024Sha1Trimmed;
  const bool cipher = isRsaEncryption(algId);
  const int r = cipher ? ZEFT_LoadCipherKey(&m_key, blob.data(), blob.getLength(), e, privateKey ? 1 : 0)
                       : ZEFT_LoadSignatureKey(&m_key, blob.data(), blob.getLength(), e, privateKey ? 1 : 0);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "Load", cipher ? "ZEFT_LoadCipherKey" : "ZEFT_LoadSignatureKey", 2, r);
    return 2;
  }
  m_algId = algId;
  return 0;
}
