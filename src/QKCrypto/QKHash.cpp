/*
 * Turns octets into a digest through the engine, in one call or in stages. The stages share one
 * context, which DigestData_Init replaces, DigestData_Update feeds and DigestData_Final reads out;
 * the last two refuse to run until an Init has fully succeeded. Failures are recorded under the
 * class and method name, and the code returned tells which step failed.
 */
#include "src/QKCrypto/QKHash.h"

#include "engine/core/zeft.h"
#include "platform/platform.h"

namespace {
constexpr const char* kCls = "QKHash";
constexpr int kWork = 256;
}  // namespace

QKHash::~QKHash() { ZEFT_FreeContext(m_pZEFTCtx); }

int QKHash::DigestData(int algId, const BinStr& in, BinStr& out, int count) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "DigestData", algId, 1);
    return 1;
  }
  // A repeated digest is a derived key more often than not (PBKDF1, the
  // PKCS#12 function): the whole loop runs in the engine, and the work
  // buffer is wiped.
  unsigned char work[kWork];
  // Room in work on entry; afterwards the digest length that setData takes.
  int len = kWork;
  // A count of 1, 0 or less takes the single digest; 3 digests the input, then the result twice
  // more.
  const int r = count > 1 ? ZEFT_DigestDataRepeat(e, work, &len, in.data(), in.getLength(), count)
                          : ZEFT_DigestData(e, work, &len, in.data(), in.getLength());
  if (r != 0) {
    zd::secureWipe(work, sizeof work);
    QK_ENGINE_FAIL(kCls, "DigestData", "ZEFT_DigestData", 3, r);
    return 3;
  }
  out.setData(work, len);
  zd::secureWipe(work, sizeof work);
  return 0;
}

int QKHash::DigestData_Init(int algId) {
  ZEFT_FreeContext(m_pZEFTCtx);
  // Cleared before any step can fail, so a failed Init also ends the digest that was in progress.
  m_ready = false;
  m_pZEFTCtx = ZEFT_NewDigestContext();
  if (!m_pZEFTCtx) {
    setErrorInfo(__FILE__, __LINE__, kCls, "DigestData_Init", "malloc", 1,
                 "The memory(m_pZEFTCtx) allocation is failed.");
    return 1;
  }
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "DigestData_Init", algId, 2);
    return 2;
  }
  if (ZEFT_DigestDataInit(m_pZEFTCtx, e)) {
    // The call only signals failure; the engine's reason is read from the context.
    QK_ENGINE_FAIL(kCls, "DigestData_Init", "ZEFT_DigestDataInit", 3, m_pZEFTCtx->result);
    return 3;
  }
  m_ready = true;
  return 0;
}

int QKHash::DigestData_Update(const BinStr& data) {
  // A context left by a failed Init has no hash: refused like no context.
  if (!m_pZEFTCtx || !m_ready) {
    setErrorInfo(__FILE__, __LINE__, kCls, "DigestData_Update", "m_pZEFTCtx", 1,
                 "At first, You must init(DigestData_Init).");
    return 1;
  }
  if (ZEFT_DigestDataUpdate(m_pZEFTCtx, data.data(), data.getLength())) {
    QK_ENGINE_FAIL(kCls, "DigestData_Update", "ZEFT_DigestDataUpdate", 2, m_pZEFTCtx->result);
    return 2;
  }
  return 0;
}

int QKHash::DigestData_Final(BinStr& out) {
  if (!m_pZEFTCtx || !m_ready) {
    setErrorInfo(__FILE__, __LINE__, kCls, "DigestData_Final", "m_pZEFTCtx", 1,
                 "At first, You must init(DigestData_Init).");
    return 1;
  }
  unsigned char work[kWork];
  int len = kWork;
  if (ZEFT_DigestDataFinal(m_pZEFTCtx, work, &len)) {
    QK_ENGINE_FAIL(kCls, "DigestData_Final", "ZEFT_DigestDataFinal", 2, m_pZEFTCtx->result);
    return 2;
  }
  // Reached only on success, so a failed Final leaves the caller's out unchanged.
  out.setData(work, len);
  return 0;
}
