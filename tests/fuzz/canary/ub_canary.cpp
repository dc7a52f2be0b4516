// Not a fuzz target: one signed overflow that UBSan reports.  tools/fuzz.sh
// runs this before the targets and requires it to fail; if it ran through,
// a UBSan report in a target would not fail the fuzz run either.
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  volatile int top = INT_MAX;
  if (size > 0) {
    volatile int sum = top + (data[0] | 1);
    (void)sum;
  }
  return 0;
}
