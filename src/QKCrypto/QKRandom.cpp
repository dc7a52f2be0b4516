/*
 * Draws random bytes from the engine into a wiped work area and copies them to the caller's string
 * only after the engine succeeds.
 */
#include "src/QKCrypto/QKRandom.h"

#include "engine/core/zeft.h"
#include "src/QKCrypto/WorkArea.h"

namespace {
constexpr const char* kCls = "QKRandom";
}

int QKRandom::GenerateRandom(int algId, int length, BinStr& out) {
  const int e = toZeftAlgId(algId);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "GenerateRandom", algId, 1);
    return 1;
  }
  // Cleared after the algorithm check: code 1 leaves out as it was, codes 2 and 3 leave it empty.
  out.clear();
  if (length < 1) return 0;
  // Zeroed, so that no leftover heap contents are what the pool mixes in.
  WorkArea work(length);
  if (!work) {
    setErrorInfo(__FILE__, __LINE__, kCls, "GenerateRandom", "ucRandom", 3, "The memory allocation is failed.");
    return 3;
  }
  const int r = ZEFT_GenerateRandom(e, work.get(), length, nullptr, 0);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "GenerateRandom", "ZEFT_GenerateRandom", 2, r);
    return 2;
  }
  out.setData(work.get(), length);
  return 0;
}
