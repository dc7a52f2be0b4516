// The DER of a libcrypto object as a BinStr, for handing what OpenSSL made
// to our side of a benchmark.
#pragma once
#include <openssl/crypto.h>

#include "base/BinStr.h"

namespace zdbench {

template <class T>
BinStr derOf(const T* x, int (*i2d)(const T*, unsigned char**)) {
  unsigned char* p = nullptr;
  const int n = i2d(x, &p);
  BinStr out(p, n);
  OPENSSL_free(p);
  return out;
}

}  // namespace zdbench
