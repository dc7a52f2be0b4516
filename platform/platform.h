// Small services the library needs from the operating system, kept in one
// place so the layers above stay portable.
#pragma once
#include <cstddef>

// Marks a symbol as part of the shared library's public surface.  Everything
// else is hidden (the library is built with -fvisibility=hidden).
#define ZD_EXPORT __attribute__((visibility("default")))

namespace zd {

// Overwrites n bytes at p with zeros in a way the optimiser cannot drop.
void secureWipe(void* p, std::size_t n);

// Whether n bytes at a and b are equal, in a time that does not depend on
// where they differ: for secrets (keys, MACs) compared with other bytes.
bool sameSecret(const void* a, const void* b, std::size_t n);

// Wipes the regions handed to it when it leaves scope: the scratch locals of
// a routine that handles secret values, whichever way the routine returns.
// It holds a handful of regions; one more is a fault of the caller, which
// stops the process rather than leave the region unwiped.  Declare it after
// the variables it wipes, in their block: it must go before they do.
class ScopedWipe {
 public:
  ScopedWipe() = default;
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;
  ~ScopedWipe() {
    for (int i = 0; i < m_count; ++i) secureWipe(m_regions[i].p, m_regions[i].n);
  }
  template <class T>
  T* add(T* p, std::size_t n = sizeof(T)) {
    if (m_count == kMax) __builtin_trap();
    m_regions[m_count++] = {p, n};
    return p;
  }

 private:
  static constexpr int kMax = 12;
  struct Region {
    void* p;
    std::size_t n;
  };
  Region m_regions[kMax];
  int m_count = 0;
};

}  // namespace zd
