#include "src/QKCrypto/QKShare.h"

#include <cstdint>

#include "engine/share/shamir.h"
#include "src/QKCrypto/WorkArea.h"

namespace {
constexpr const char* kCls = "QKShare";
// The engine's share functions report failure as its plain failure result.
constexpr int kEngineFail = 1;
}  // namespace

int QKShare::Encode(const BinStr& secret, BinStr shares[], int n, int t) {
  // Counts the engine would refuse are refused before any buffer is sized by them.
  if (!shares || n < 1 || n > kShareMaxShares || t < 1 || t > n) {
    QK_ENGINE_FAIL(kCls, "Encode", "ZEFT_SecretShareEncode", 2, kEngineFail);
    return 2;
  }
  const int len = secret.getLength();
  // n shares of 2 * len + 1 octets each: a size an int cannot hold is no
  // work area we can have.
  const int64_t room = (2 * static_cast<int64_t>(len) + 1) * n;
  WorkArea work(room <= INT32_MAX ? static_cast<int>(room) : -1);
  if (room > INT32_MAX || !work) {
    setErrorInfo(__FILE__, __LINE__, kCls, "Encode", "pOutKey", 1, "The memory allocation is failed.");
    return 1;
  }
  int total = 0, shareLen = 0;
  if (ZEFT_SecretShareEncode(work.get(), &total, &shareLen, secret.data(), len, n, t) != 0) {
    QK_ENGINE_FAIL(kCls, "Encode", "ZEFT_SecretShareEncode", 2, kEngineFail);
    return 2;
  }
  for (int i = 0; i < n; ++i) shares[i].setData(work.get() + i * shareLen, shareLen);
  return 0;
}

int QKShare::Decode(const BinStr shares[], int count, BinStr& secret) {
  if (!shares || count < 1 || count > kShareMaxShares) {
    QK_ENGINE_FAIL(kCls, "Decode", "ZEFT_SecretShareDecode", 2, kEngineFail);
    return 2;
  }
  BinStr all;
  for (int i = 0; i < count; ++i) all += shares[i];
  // The engine cuts the concatenation into equal parts, so a first share
  // shorter than the others does not bound what it recovers; the part does.
  WorkArea out(all.getLength() / count);
  if (!out) {
    setErrorInfo(__FILE__, __LINE__, kCls, "Decode", "pOutKey", 1, "The memory allocation is failed.");
    return 1;
  }
  int outLen = 0;
  if (ZEFT_SecretShareDecode(out.get(), &outLen, all.data(), all.getLength(), count) != 0) {
    QK_ENGINE_FAIL(kCls, "Decode", "ZEFT_SecretShareDecode", 2, kEngineFail);
    return 2;
  }
  secret.setData(out.get(), outLen);
  return 0;
}
