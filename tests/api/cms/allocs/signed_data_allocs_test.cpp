// How often one-step signing and verification of a 1 MiB message ask the
// heap for a buffer of the message's order: a layer that copies the content
// at every level of the message shows here as one large allocation per
// level, however correct its output.
// (Counted as tests/api/allocs/alloc_counter.h says.)
#include <gtest/gtest.h>

#include <cstdio>

#include "api/zadadod_ed.h"
#include "tests/api/allocs/alloc_counter.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdalloc::start;
using zdalloc::stop;
using zdtest::Bin;

// Signed and then verified, in both message forms (SignedData alone and in a
// ContentInfo): each call asks for at most three large buffers, and the
// content comes back whole.
TEST(SignedDataAllocations, OneMebibyteMessageIsNotCopiedPerLevel) {
  const auto& f = cmstest::fixture();
  zdtest::Bytes content(1 << 20);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  for (int options : {0, 0x22 | 0x200}) {
    SCOPED_TRACE(options);
    Ctx c;
    ASSERT_EQ(TAVO_API_SetOption(c.p, options), 0);
    Bin cert(f.signer1.cert), key(f.signer1.pkcs8), data(content);
    // A first round outside the count: what is made once per context is
    // not the message's.
    {
      Bin msg, out, signer;
      ASSERT_EQ(TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, msg.p()), 0) << c.err();
      ASSERT_EQ(TAVO_CMS_ProcessSignedData(c.p, msg.p(), out.p(), signer.p(), nullptr), 0) << c.err();
    }
    Bin msg, out, signer;
    start();
    int rc = TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, msg.p());
    const int made = stop();
    ASSERT_EQ(rc, 0) << c.err();
    start();
    rc = TAVO_CMS_ProcessSignedData(c.p, msg.p(), out.p(), signer.p(), nullptr);
    const int processed = stop();
    ASSERT_EQ(rc, 0) << c.err();
    EXPECT_EQ(out.bytes(), content);
    EXPECT_EQ(signer.bytes(), f.signer1.cert);
    EXPECT_LE(made, 3);
    EXPECT_LE(processed, 3);
    std::printf("options %#x: %d large allocations signing, %d verifying\n", options, made, processed);
  }
}

}  // namespace
