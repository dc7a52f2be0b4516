/*
 * Checks that secureWipe clears a whole buffer and returns normally for a null pointer or zero
 * length.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

TEST(SecureWipe, ZeroesEveryByteAndToleratesNull) {
  unsigned char buf[33];
  // Starting at 1 leaves no byte zero beforehand.
  for (int i = 0; i < 33; ++i) buf[i] = static_cast<unsigned char>(i + 1);
  zd::secureWipe(buf, sizeof buf);
  for (unsigned char c : buf) EXPECT_EQ(c, 0);
  zd::secureWipe(nullptr, 10);
  zd::secureWipe(buf, 0);
}
