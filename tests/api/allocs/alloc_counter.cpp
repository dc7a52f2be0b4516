/*
 * Puts a size check in front of malloc, calloc, realloc and the global operator new. Each entry
 * point passes its size to seen() and then takes the memory from a __real_ function, so a request
 * counts even if it then fails. operator new goes to __real_malloc directly, since the wrapped
 * malloc would count it again. The flag and the count are shared by all threads.
 */
#include "tests/api/allocs/alloc_counter.h"

#include <execinfo.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t m);
void* __real_realloc(void* p, size_t n);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int> g_large{0};
// Set while a trace is printed: backtrace and stdio may allocate, and those requests must neither
// count nor trace themselves.
thread_local bool t_inHook = false;

void seen(size_t n) {
  if (!g_counting.load(std::memory_order_relaxed) || n < zdalloc::kLarge || t_inHook) return;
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

}  // namespace

namespace zdalloc {

void start() {
  g_large = 0;
  g_counting = true;
}

int stop() {
  g_counting = false;
  return g_large.load();
}

}  // namespace zdalloc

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
  // A zero-byte request asks for one byte, because malloc(0) may return null, which would throw
  // here.
  if (void* p = __real_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  seen(n);
  return __real_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

