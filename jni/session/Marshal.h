// The steps every wrapper method of the session shares: C records for the
// inputs and results, released on every path, and the copies of results
// into the caller's byte strings.
#pragma once
#include <cstring>

#include "api/zadadod_ed.h"
#include "base/BinStr.h"
#include "jni/JniFrame.h"

namespace zd::jni::marshal {

// The TAVO_BINSTR records of one call, released (and wiped) on every path.
class Bins {
 public:
  Bins() {
    for (auto& b : m_b) TAVO_BINSTR_Create(&b);
  }
  ~Bins() {
    for (auto& b : m_b) TAVO_BINSTR_Delete(&b);
  }
  Bins(const Bins&) = delete;
  Bins& operator=(const Bins&) = delete;
  TAVO_BINSTR* operator[](int i) { return &m_b[i]; }

 private:
  TAVO_BINSTR m_b[5];
};

// A required binary input: 1006 when empty, 1003 when memory runs out.
inline int in(const BinStr& v, TAVO_BINSTR* b) { return TAVO_BINSTR_SetData(v.data(), v.getLength(), b); }
// An optional one: only running out of memory stops the call; otherwise the
// C function gets whatever the record holds (nothing for an empty input).
inline int optIn(const BinStr& v, TAVO_BINSTR* b) { return in(v, b) == 1003 ? 1003 : 0; }
// A binary result into the caller's byte string.
inline int take(const TAVO_BINSTR* b, BinStr& v) {
  return v.setData(b->pData, b->nDataLen) == BinStr::kOk ? 0 : zd::jni::kNoMemory;
}
inline int takeText(const char* text, BinStr& v) {
  v = text;
  return v.getStatus() == BinStr::kOk ? 0 : zd::jni::kNoMemory;
}
// The pre-filled time buffer of the revocation checks: "java" asks for the
// raw form of the time.
inline void javaMark(char (&buf)[20]) {
  std::memset(buf, 0, sizeof buf);
  std::memcpy(buf, "java", 5);
}
// The signing credentials of an OCSP request are used only as a pair.
inline int signPair(const BinStr& cert, const BinStr& key, TAVO_BINSTR* bc, TAVO_BINSTR* bk, int* sign) {
  *sign = 0;
  if (cert.isEmpty() || key.isEmpty()) return 0;
  int rc = in(cert, bc);
  if (rc == 0) rc = in(key, bk);
  if (rc == 0) *sign = 1;
  return rc;
}

}  // namespace zd::jni::marshal
