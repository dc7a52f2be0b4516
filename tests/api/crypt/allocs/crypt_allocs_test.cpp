// How often the in-memory cipher and digest exports ask the heap for a
// buffer of the data's order on 1 MiB: the input is read where it lies and
// the result written once into the buffer the caller's record takes, so a
// copy on the way shows here as one more large allocation.
// (Counted as tests/api/allocs/alloc_counter.h says.)
#include <gtest/gtest.h>

#include <cstdio>

#include "api/zadadod_ed.h"
#include "tests/api/allocs/alloc_counter.h"
#include "tests/api/api_ctx.h"

namespace {

using zdtest::Bin;
using zdtest::Bytes;

// Every session cipher, encryption and decryption: one large buffer each
// (the result), and the plaintext comes back whole; a digest takes none.
TEST(CryptAllocations, OneMebibyteTakesOneBufferPerCall) {
  Bytes data(1 << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  struct Case {
    int api;
    size_t keyLen, ivLen;
  };
  const Case cases[] = {{16, 8, 8}, {32, 24, 8}, {48, 16, 16}, {64, 16, 16}, {80, 16, 16}};
  Ctx c;
  Bin in(data);
  // A first call outside the count: the engine's context for one-shot
  // calls is made once per thread, not per call.
  {
    Bin key(Bytes(8, 0x4b)), iv(Bytes(8, 0x1f)), small(Bytes(64, 1)), out;
    ASSERT_EQ(TAVO_CRYPT_SetKeyAndIV(c.p, 16, key.p(), iv.p()), 0) << c.err();
    ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, small.p(), out.p()), 0) << c.err();
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.api);
    Bin key(Bytes(k.keyLen, 0x4b)), iv(Bytes(k.ivLen, 0x1f)), enc, dec;
    ASSERT_EQ(TAVO_CRYPT_SetKeyAndIV(c.p, k.api, key.p(), iv.p()), 0) << c.err();
    zdalloc::start();
    int rc = TAVO_CRYPT_Encrypt(c.p, in.p(), enc.p());
    const int encrypting = zdalloc::stop();
    ASSERT_EQ(rc, 0) << c.err();
    zdalloc::start();
    rc = TAVO_CRYPT_Decrypt(c.p, enc.p(), dec.p());
    const int decrypting = zdalloc::stop();
    ASSERT_EQ(rc, 0) << c.err();
    EXPECT_EQ(dec.bytes(), data);
    EXPECT_LE(encrypting, 1);
    EXPECT_LE(decrypting, 1);
    std::printf("cipher %d: %d large allocations encrypting, %d decrypting\n", k.api, encrypting, decrypting);
  }
  Bin digest;
  zdalloc::start();
  const int rc = TAVO_CRYPT_Hash(c.p, TAVO_HASH_SHA256, in.p(), digest.p());
  const int hashing = zdalloc::stop();
  ASSERT_EQ(rc, 0) << c.err();
  EXPECT_EQ(digest.bytes().size(), 32u);
  EXPECT_EQ(hashing, 0);
}

}  // namespace
