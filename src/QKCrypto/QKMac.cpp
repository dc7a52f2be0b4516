#include "src/QKCrypto/QKMac.h"

#include "engine/core/zeft.h"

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
