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

}  // namespace zd
