#include "src/QKCrypto/QKMac.h"

#include "engine/core/zeft.h"
#include "platform/platform.h"

namespace {
constexpr const char* kCls = "QKMac";
constexpr int kWork = 128;
}  // namespace

int QKMac::GenerateMAC(int algId, const BinStr& key, const BinStr& data, BinStr& mac) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "GenerateMAC", algId, 1);
    return 1;
  }
  unsigned char work[kWork];
  int len = kWork;
  const int r = ZEFT_GenerateMAC(key.data(), key.getLength(), e, work, &len, data.data(), data.getLength());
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
