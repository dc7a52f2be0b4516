#include "platform/platform.h"

#include <cstring>

namespace zd {

void secureWipe(void* p, std::size_t n) {
  if (p == nullptr || n == 0) return;
  std::memset(p, 0, n);
  // The asm statement claims to read the memory, so the stores above cannot
  // be treated as dead.
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

bool sameSecret(const void* a, const void* b, std::size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  unsigned char diff = 0;
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(p[i] ^ q[i]);
  return diff == 0;
}

}  // namespace zd
