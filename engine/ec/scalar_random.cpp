/*
 * Draws a scalar by reading pool bytes until a value fits the range. In test builds, a source set
 * earlier on the same thread replaces the draw.
 */
#include "engine/ec/scalar_random.h"

#include "engine/rand/rand.h"
#include "platform/platform.h"

#ifdef ZD_TEST_HOOKS
namespace {
thread_local ScalarSource t_source = nullptr;
thread_local void* t_arg = nullptr;
}  // namespace

void RandScalarSetTestSource(ScalarSource source, void* arg) {
  t_source = source;
  t_arg = arg;
}
#endif

int RandScalarBelow(BigNum* r, const BigNum* n) {
#ifdef ZD_TEST_HOOKS
  if (t_source) {
    t_source(r, n, t_arg);
    return 1;
  }
#endif
  const int bits = BN_BitLength(n);
  const int bytes = (bits + 7) / 8;
  uint8_t buf[BN_MAX_BYTES];
  int ok = 1;
  for (;;) {
    if (!RandBytes(buf, bytes)) {
      ok = 0;
      BN_Zero(r);
      break;
    }
    // For a 521-bit n, 66 bytes are drawn and the mask keeps one bit of buf[0]; unmasked, most
    // draws would be rejected.
    if (bits % 8) buf[0] &= static_cast<uint8_t>((1u << (bits % 8)) - 1);
    BN_FromBytes(r, buf, bytes);
    if (!BN_IsZero(r) && BN_CompareMagnitude(r, n) < 0) break;
  }
  zd::secureWipe(buf, static_cast<size_t>(bytes));
  if (r->used == 0) r->used = 1, r->limb[0] = 0;
  return ok;
}
