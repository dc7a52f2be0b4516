// How often one-step signing and verification of a 1 MiB message ask the
// heap for a buffer of the message's order: a layer that copies the content
// at every level of the message shows here as one large allocation per
// level, however correct its output.
//
// This program alone routes malloc, calloc and realloc through counters
// (the linker's --wrap, so every object linked in statically is seen) and
// replaces the global operator new; counting runs only between start() and
// stop().  ZD_ALLOC_TRACE=1 prints a backtrace of every large allocation.
#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "api/zadadod_ed.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t m);
void* __real_realloc(void* p, size_t n);
}

namespace {

constexpr size_t kLarge = 64 * 1024;
std::atomic<bool> g_counting{false};
std::atomic<int> g_large{0};
thread_local bool t_inHook = false;

void seen(size_t n) {
  if (!g_counting.load(std::memory_order_relaxed) || n < kLarge || t_inHook) return;
  g_large.fetch_add(1, std::memory_order_relaxed);
  if (std::getenv("ZD_ALLOC_TRACE")) {
    t_inHook = true;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    std::fprintf(stderr, "large allocation of %zu bytes:\n", n);
    backtrace_symbols_fd(frames, depth, 2);
    t_inHook = false;
  }
}

void start() {
  g_large = 0;
  g_counting = true;
}

int stop() {
  g_counting = false;
  return g_large.load();
}

}  // namespace

extern "C" {
void* __wrap_malloc(size_t n) {
  seen(n);
  return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t m) {
  seen(n * m);
  return __real_calloc(n, m);
}
void* __wrap_realloc(void* p, size_t n) {
  seen(n);
  return __real_realloc(p, n);
}
}

void* operator new(size_t n) {
  seen(n);
  if (void* p = __real_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  seen(n);
  return __real_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
namespace {
// Out of line: inlined into a caller, GCC pairs this free with the
// caller's operator new and warns of a mismatch that is none here.
__attribute__((noinline)) void release(void* p) noexcept { std::free(p); }
}  // namespace
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }

namespace {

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
