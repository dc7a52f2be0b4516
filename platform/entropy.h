// The operating system's entropy, for seeding and stirring the random pool.
#pragma once
#include <cstddef>

namespace zd {

// Fills n octets from getrandom (or /dev/urandom where the call is missing).
// false only when neither source delivers.
bool osEntropy(void* out, std::size_t n);

}  // namespace zd
