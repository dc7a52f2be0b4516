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

}  // namespace zd
