// SHA-1 and SHA-256 compression with the x86 SHA extensions, used when the
// processor has them (the portable code serves everywhere else).
#pragma once
#include <cstddef>
#include <cstdint>

namespace zd::hash {

bool shaExtensions();
#ifdef ZD_TEST_HOOKS
// Turns the extensions off (or back on where the processor has them), so
// that a test build's tests and benchmarks can run the portable code too;
// returns the state.
bool setShaExtensions(bool on);
#endif
void sha1CompressShaNi(uint32_t* state, const uint8_t* data, size_t blocks);
void sha256CompressShaNi(uint32_t* state, const uint8_t* data, size_t blocks);

// The SHA-256 round constants, shared with the portable code.
extern const uint32_t kSha256K[64];

}  // namespace zd::hash
