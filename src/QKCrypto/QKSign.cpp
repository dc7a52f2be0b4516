/*
 * Signs and verifies byte strings through the engine, in one call or in stages. The one-shot calls
 * take key bytes or a loaded QKKey; both ways meet in signWith and verifyWith, which map the
 * algorithm number, handle the two KCDSA forms and turn engine results into provider codes. A
 * staged operation runs Init, Update, Final over one context shared by signing and verifying, so
 * an object carries one staged operation at a time. The one-shot calls do not touch that context.
 */
#include "src/QKCrypto/QKSign.h"

#include "engine/core/zeft.h"

namespace {
constexpr const char* kCls = "QKSign";
constexpr int kKcdsa1024Sha1 = 141401;
// KCDSA-1024/SHA-1 in the trimmed form, whose signatures verify in both forms.
constexpr int kKcdsa1024Sha1Trimmed = 141403;
// Capacities handed to the engine in len, which comes back as the signature's length. 2048 bytes
// hold an RSA signature of a 16384-bit key (16384 / 8).
constexpr int kOneShotArea = 2048;
constexpr int kStagedArea = 4096;
}  // namespace

QKSign::~QKSign() { ZEFT_FreeContext(m_pZEFTCtx); }

// Both signing paths: the engine number of the signature (the trimmed form
// for KCDSA-1024/SHA-1), its one-shot call and the provider's codes.
template <class Sign>
int QKSign::signWith(int algId, BinStr& sig, Sign sign) {
  int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "SignData", algId, 1);
    return 1;
  }
  // Changed after the mapping, so 141401 reaches the engine as 141403; other numbers pass as
  // mapped.
  if (e == kKcdsa1024Sha1) e = kKcdsa1024Sha1Trimmed;
  unsigned char area[kOneShotArea];
  int len = kOneShotArea;
  const int r = sign(e, area, &len);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "SignData", "ZEFT_SignData", 11, r);
    return 11;
  }
  // Reached only on success, so sig keeps its former contents on codes 1 and 11.
  sig.setData(area, len);
  return 0;
}

// The kept key for bytes, or null for the plain way: bytes seen for the
// first time, or ones the engine does not keep decoded (its failure is then
// the plain way's to report).
QKKey* QKSign::lastKey(LastKey& last, bool privateKey, int algId, const BinStr& bytes) {
  // With one key A on each call: call 1 sets called and stores nothing, call 2 finds other bytes
  // and stores A, call 3 matches and loads it, call 4 reuses the decoded key. Calls 1 and 2 return
  // null.
  if (!last.called) {
    last.called = true;
    return nullptr;
  }
  // The number is compared too, since Load decodes the bytes for a given algorithm. The decoded
  // key is dropped along with its bytes, so the two never disagree.
  if (last.algId != algId || !sameKey(last.bytes, bytes)) {
    last.key.reset();
    last.bytes = bytes;
    last.algId = algId;
    last.loadTried = false;
    return nullptr;
  }
  // loadTried limits the stored bytes to one Load; after a failure key stays null and each repeat
  // takes the one-shot path.
  if (!last.key && !last.loadTried) {
    last.loadTried = true;
    auto key = std::make_unique<QKKey>();
    if (key->Load(algId, bytes, privateKey) == 0) last.key = std::move(key);
  }
  return last.key.get();
}

int QKSign::SignData(int algId, const BinStr& key, const BinStr& data, BinStr& sig) {
  if (QKKey* kept = lastKey(m_signKey, true, algId, key)) return SignWithKey(*kept, data, sig);
  return signWith(algId, sig, [&](int e, unsigned char* area, int* len) {
    return ZEFT_SignData(key.data(), key.getLength(), e, area, len, data.data(), data.getLength());
  });
}

int QKSign::SignWithKey(QKKey& key, const BinStr& data, BinStr& sig) {
  return signWith(key.algId(), sig, [&](int e, unsigned char* area, int* len) {
    return ZEFT_SignDataWithKey(key.engineKey(), e, area, len, data.data(), data.getLength());
  });
}

int QKSign::VerifyData(int algId, const BinStr& key, const BinStr& data, const BinStr& sig) {
  // m_verifyKey is separate from m_signKey, so alternating signing and verifying does not evict
  // either key.
  if (QKKey* kept = lastKey(m_verifyKey, false, algId, key)) return VerifyWithKey(*kept, data, sig);
  return verifyWith(algId, [&](int e) {
    return ZEFT_VerifyData(key.data(), key.getLength(), e, sig.data(), sig.getLength(), data.data(), data.getLength());
  });
}

int QKSign::VerifyWithKey(QKKey& key, const BinStr& data, const BinStr& sig) {
  return verifyWith(key.algId(), [&](int e) {
    return ZEFT_VerifyDataWithKey(key.engineKey(), e, sig.data(), sig.getLength(), data.data(), data.getLength());
  });
}

// KCDSA-1024/SHA-1 signatures of the full form are tried in the trimmed
// form as well.
template <class Verify>
int QKSign::verifyWith(int algId, Verify verify) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "VerifyData", algId, 1);
    return 1;
  }
  int r = verify(e);
  if (r == 0) return 0;
  // 15 is the failure code where a single form is tried; 14 means that both KCDSA forms were
  // refused, and reports the trimmed form's result.
  if (e != kKcdsa1024Sha1) {
    QK_ENGINE_FAIL(kCls, "VerifyData", "ZEFT_VerifyData", 15, r);
    return 15;
  }
  r = verify(kKcdsa1024Sha1Trimmed);
  if (r == 0) return 0;
  QK_ENGINE_FAIL(kCls, "VerifyData", "ZEFT_VerifyData", 14, r);
  return 14;
}

int QKSign::stagedInit(bool signing, int algId, const BinStr& key) {
  const char* method = signing ? "SignData_Init" : "VerifyData_Init";
  // The former operation is dropped first, and m_ready stays false until the engine accepts the
  // key, so a failed Init cannot be followed by Update or Final.
  ZEFT_FreeContext(m_pZEFTCtx);
  m_ready = false;
  m_pZEFTCtx = ZEFT_NewContext();
  if (!m_pZEFTCtx) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "malloc", 1, "The memory(m_pZEFTCtx) allocation is failed.");
    return 1;
  }
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, method, algId, 2);
    return 2;
  }
  const int r = signing ? ZEFT_SignDataInit(m_pZEFTCtx, key.data(), key.getLength(), e)
                        : ZEFT_VerifyDataInit(m_pZEFTCtx, key.data(), key.getLength(), e);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, method, signing ? "ZEFT_SignDataInit" : "ZEFT_VerifyDataInit", 3, m_pZEFTCtx->result);
    return 3;
  }
  // Kept because Final passes the key bytes to the engine again.
  m_key = key;
  m_ready = true;
  return 0;
}

// A context left by a failed Init is no staged operation either.
bool QKSign::staged(bool signing, const char* method) {
  if (m_pZEFTCtx && m_ready) return true;
  setErrorInfo(__FILE__, __LINE__, kCls, method, "m_pZEFTCtx", 1,
               signing ? "At first, You must init(SignData_Init)." : "At first, You must init(VerifyData_Init).");
  return false;
}

// A finished staged operation leaves neither context nor key behind.
void QKSign::endStaged() {
  ZEFT_FreeContext(m_pZEFTCtx);
  m_pZEFTCtx = nullptr;
  m_ready = false;
  m_key.clear();
}

int QKSign::stagedUpdate(bool signing, const BinStr& data) {
  const char* method = signing ? "SignData_Update" : "VerifyData_Update";
  if (!staged(signing, method)) return 1;
  const int r = signing ? ZEFT_SignDataUpdate(m_pZEFTCtx, data.data(), data.getLength())
                        : ZEFT_VerifyDataUpdate(m_pZEFTCtx, data.data(), data.getLength());
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, method, signing ? "ZEFT_SignDataUpdate" : "ZEFT_VerifyDataUpdate", 2, m_pZEFTCtx->result);
    return 2;
  }
  return 0;
}

int QKSign::SignData_Init(int algId, const BinStr& key) { return stagedInit(true, algId, key); }
int QKSign::VerifyData_Init(int algId, const BinStr& key) { return stagedInit(false, algId, key); }
int QKSign::SignData_Update(const BinStr& data) { return stagedUpdate(true, data); }
int QKSign::VerifyData_Update(const BinStr& data) { return stagedUpdate(false, data); }

int QKSign::SignData_Final(BinStr& sig) {
  if (!staged(true, "SignData_Final")) return 1;
  unsigned char area[kStagedArea];
  int len = kStagedArea;
  if (ZEFT_SignDataFinal(m_pZEFTCtx, m_key.data(), area, &len)) {
    QK_ENGINE_FAIL(kCls, "SignData_Final", "ZEFT_SignDataFinal", 2, m_pZEFTCtx->result);
    return 2;
  }
  endStaged();
  sig.setData(area, len);
  return 0;
}

int QKSign::VerifyData_Final(const BinStr& sig) {
  if (!staged(false, "VerifyData_Final")) return 1;
  // Code 2 covers a refused signature as well as other engine failures; only 0 means that sig was
  // accepted.
  if (ZEFT_VerifyDataFinal(m_pZEFTCtx, m_key.data(), sig.data(), sig.getLength())) {
    QK_ENGINE_FAIL(kCls, "VerifyData_Final", "ZEFT_VerifyDataFinal", 2, m_pZEFTCtx->result);
    return 2;
  }
  endStaged();
  return 0;
}
