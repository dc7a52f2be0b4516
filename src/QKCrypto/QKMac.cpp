#include "src/QKCrypto/QKMac.h"

#include "engine/core/zeft.h"
#include "platform/platform.h"

namespace {
constexpr const char* kCls = "QKMac";
constexpr int kWork = 128;
}  // namespace

QKMac::~QKMac() { ZEFT_FreeContext(m_pZEFTCtx); }

// The one-shot call's stages over the kept context, with the one-shot's
// result codes (stage + reason); a key and algorithm seen last time skip the
// keying.  A first MAC runs on the engine's one-shot context: an object made
// for one MAC (most are) takes no context of its own.
int QKMac::macWithKeptContext(int e, const BinStr& key, const BinStr& data, unsigned char* out, int* outLen) {
  const bool same = e == m_keptAlg && sameKey(key, m_keptKey);
  if (!same && !m_pZEFTCtx) {
    m_keptAlg = -1;
    const int r = ZEFT_GenerateMAC(key.data(), key.getLength(), e, out, outLen, data.data(), data.getLength());
    if (r != 0) return r;
    m_keptKey = key;
    m_keptAlg = e;
    return 0;
  }
  if (!m_pZEFTCtx) m_pZEFTCtx = ZEFT_NewDigestContext();
  ZeftContext* ctx = m_pZEFTCtx;
  if (!ctx) return ZEFT_GenerateMAC(key.data(), key.getLength(), e, out, outLen, data.data(), data.getLength());
  // The kept context holds the keyed state only once it was keyed here.
  const bool keyed = same && m_contextKeyed;
  m_keptAlg = -1;
  m_contextKeyed = false;
  if (!keyed || ZEFT_GenerateMACRestart(ctx) != 0) {
    if (ZEFT_GenerateMACInit(ctx, key.data(), key.getLength(), e, data.getLength()))
      return ZEFT_STAGE_INIT + ctx->result;
  }
  if (ZEFT_GenerateMACUpdate(ctx, data.data(), data.getLength())) return ZEFT_STAGE_UPDATE + ctx->result;
  if (ZEFT_GenerateMACFinal(ctx, out, outLen)) return ZEFT_STAGE_FINAL + ctx->result;
  if (!same) m_keptKey = key;
  m_keptAlg = e;
  m_contextKeyed = true;
  return 0;
}

int QKMac::GenerateMAC(int algId, const BinStr& key, const BinStr& data, BinStr& mac) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "GenerateMAC", algId, 1);
    return 1;
  }
  unsigned char work[kWork];
  int len = kWork;
  const int r = macWithKeptContext(e, key, data, work, &len);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "GenerateMAC", "ZEFT_GenerateMAC", 2, r);
    return 2;
  }
  mac.setData(work, len);
  return 0;
}

int QKMac::VerifyMAC(int algId, const BinStr& key, const BinStr& data, const BinStr& mac) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "VerifyMAC", algId, 1);
    return 1;
  }
  const int r = ZEFT_VerifyMAC(key.data(), key.getLength(), e, mac.data(), mac.getLength(), data.data(),
                               data.getLength());
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "VerifyMAC", "ZEFT_VerifyMAC", 2, r);
    return 2;
  }
  return 0;
}

int QKMac::GenerateMACChain(int algId, const BinStr& key, const BinStr& data, int count, BinStr& out) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "GenerateMACChain", algId, 1);
    return 1;
  }
  unsigned char work[kWork];
  int len = kWork;
  const int r = ZEFT_GenerateMACChain(key.data(), key.getLength(), e, work, &len, data.data(), data.getLength(), count);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "GenerateMACChain", "ZEFT_GenerateMACChain", 2, r);
    return 2;
  }
  // The chained value is key material.
  out.setData(work, len);
  zd::secureWipe(work, sizeof work);
  return 0;
}
