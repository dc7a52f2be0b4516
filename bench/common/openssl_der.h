// The DER an OpenSSL i2d_ function writes, as a BinStr.
#pragma once
#include <openssl/crypto.h>

#include "base/BinStr.h"

namespace zdbench {

template <class F>
BinStr toBin(F i2d) {
  unsigned char* p = nullptr;
  const int n = i2d(&p);
  BinStr out(p, n);
  OPENSSL_free(p);
  return out;
}

}  // namespace zdbench
