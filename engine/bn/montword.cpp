#include "engine/bn/montword.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "engine/bn/consttime.h"
#include "platform/platform.h"

namespace zd::bn {

namespace {

typedef unsigned __int128 u128;

bool cpuHasAdx() {
#if defined(__x86_64__)
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 8)) && (b & (1u << 19));  // BMI2 (mulx) and ADX
#else
  return false;
#endif
}

std::atomic<bool> gUseAdx{cpuHasAdx()};

}  // namespace

bool cpuSavesState(unsigned xcr0Bits) {
#if defined(__x86_64__)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;  // OSXSAVE
  unsigned lo, hi;
  __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & xcr0Bits) == xcr0Bits;
#else
  (void)xcr0Bits;
  return false;
#endif
}

bool cpuLeaf7Ebx(unsigned bits) {
#if defined(__x86_64__)
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bits) == bits;
#else
  (void)bits;
  return false;
#endif
}

namespace {

// AVX2, with the system saving the vector registers (XCR0 bits 1 and 2).
const bool gHasAvx2 = cpuSavesState(6u) && cpuLeaf7Ebx(1u << 5);

#if defined(__x86_64__)
// The masked read four words at a time.
__attribute__((target("avx2"))) void tableReadAvx2(uint64_t* out, const uint64_t* table, int entries, int k,
                                                    uint64_t idx) {
  const int blocks = k / 4;
  for (int i = 0; i < k; ++i) out[i] = 0;
  for (int j = 0; j < entries; ++j) {
    const uint64_t m = ctEqualMask(static_cast<uint64_t>(j), idx);
    const __m256i hit = _mm256_set1_epi64x(static_cast<long long>(m));
    const uint64_t* e = table + static_cast<size_t>(j) * static_cast<size_t>(k);
    for (int b = 0; b < blocks; ++b) {
      __m256i* o = reinterpret_cast<__m256i*>(out + 4 * b);
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + 4 * b));
      _mm256_storeu_si256(o, _mm256_or_si256(_mm256_loadu_si256(o), _mm256_and_si256(x, hit)));
    }
    for (int i = 4 * blocks; i < k; ++i) out[i] |= e[i] & m;
    trace(TraceEvent::kRead, j);
  }
}
#endif

// r[0..n) += a[0..n) x b; returns the word carried out of r[n - 1].
struct PortableRow {
  static inline uint64_t mulAdd(uint64_t* r, const uint64_t* a, int n, uint64_t b) {
    uint64_t c = 0;
    for (int j = 0; j < n; ++j) {
      u128 s = static_cast<u128>(a[j]) * b + r[j] + c;
      r[j] = static_cast<uint64_t>(s);
      c = static_cast<uint64_t>(s >> 64);
    }
    return c;
  }
};

#if defined(__x86_64__)
// Four words of a row: the high word of each product waits in hi or c for
// the next word's adcx; the pointers move by lea, which leaves the flags.
#define ZD_ADX_BLOCK4                   \
  "mulxq 0(%[a]), %[lo], %[hi]\n\t"    \
  "adcxq %[c], %[lo]\n\t"              \
  "adoxq 0(%[r]), %[lo]\n\t"           \
  "movq %[lo], 0(%[r])\n\t"            \
  "mulxq 8(%[a]), %[lo], %[c]\n\t"     \
  "adcxq %[hi], %[lo]\n\t"             \
  "adoxq 8(%[r]), %[lo]\n\t"           \
  "movq %[lo], 8(%[r])\n\t"            \
  "mulxq 16(%[a]), %[lo], %[hi]\n\t"   \
  "adcxq %[c], %[lo]\n\t"              \
  "adoxq 16(%[r]), %[lo]\n\t"          \
  "movq %[lo], 16(%[r])\n\t"           \
  "mulxq 24(%[a]), %[lo], %[c]\n\t"    \
  "adcxq %[hi], %[lo]\n\t"             \
  "adoxq 24(%[r]), %[lo]\n\t"          \
  "movq %[lo], 24(%[r])\n\t"           \
  "leaq 32(%[a]), %[a]\n\t"            \
  "leaq 32(%[r]), %[r]\n\t"

// The same row with mulx: the high words of the products ride the carry
// flag (adcx) and the old words of r the overflow flag (adox), so the two
// additions of each word do not wait on each other.  The loop moves with
// lea and jrcxz, which leave both flags alone.
struct AdxRow {
  static inline uint64_t mulAdd(uint64_t* r, const uint64_t* a, int n, uint64_t b) {
    uint64_t lo, hi, c;
    uint64_t blocks = static_cast<uint64_t>(n) >> 2, rest = static_cast<uint64_t>(n) & 3;
    asm volatile(
        "xorl %k[c], %k[c]\n\t"
        "jrcxz 2f\n\t"
        "1:\n\t"
        ZD_ADX_BLOCK4
        "leaq -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "movq %[rest], %%rcx\n\t"
        "jrcxz 4f\n\t"
        "3:\n\t"
        "mulxq 0(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[c], %[lo]\n\t"
        "adoxq 0(%[r]), %[lo]\n\t"
        "movq %[lo], 0(%[r])\n\t"
        "movq %[hi], %[c]\n\t"
        "leaq 8(%[a]), %[a]\n\t"
        "leaq 8(%[r]), %[r]\n\t"
        "leaq -1(%%rcx), %%rcx\n\t"
        "jrcxz 4f\n\t"
        "jmp 3b\n\t"
        "4:\n\t"
        "movl $0, %k[lo]\n\t"
        "adcxq %[lo], %[c]\n\t"
        "adoxq %[lo], %[c]\n\t"
        : [r] "+r"(r), [a] "+r"(a), [c] "=&r"(c), [lo] "=&r"(lo), [hi] "=&r"(hi), "+c"(blocks)
        : "d"(b), [rest] "r"(rest)
        : "cc", "memory");
    return c;
  }
};

// The same row for a length fixed at compile time (a multiple of four): the
// assembler repeats the four-word block, so no loop control runs at all.
template <int N>
struct AdxFixedRow {
  static_assert(N % 4 == 0, "whole blocks of four words");
  static inline uint64_t mulAdd(uint64_t* r, const uint64_t* a, int, uint64_t b) {
    uint64_t lo, hi, c;
    asm volatile(
        "xorl %k[c], %k[c]\n\t"
        ".rept %c[blocks]\n\t"
        ZD_ADX_BLOCK4
        ".endr\n\t"
        "movl $0, %k[lo]\n\t"
        "adcxq %[lo], %[c]\n\t"
        "adoxq %[lo], %[c]\n\t"
        : [r] "+r"(r), [a] "+r"(a), [c] "=&r"(c), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : "d"(b), [blocks] "i"(N / 4)
        : "cc", "memory");
    return c;
  }
};
#else
typedef PortableRow AdxRow;
template <int N>
using AdxFixedRow = PortableRow;
#endif

// r = t - N when t >= N, else t, for t = extra:t[0..k) < 2N; without a
// branch on the value: a first pass finds the borrow, a second subtracts N
// or zero.
void finalSubtract(uint64_t* r, const uint64_t* t, uint64_t extra, const uint64_t* n, int k) {
  uint64_t borrow = 0;
  for (int j = 0; j < k; ++j) {
    u128 s = static_cast<u128>(t[j]) - n[j] - borrow;
    borrow = static_cast<uint64_t>(s >> 64) & 1;
  }
  // Subtract unless it borrowed past a zero extra word.
  const uint64_t take = 0 - ((borrow & ~extra & 1) ^ 1);
  borrow = 0;
  for (int j = 0; j < k; ++j) {
    u128 s = static_cast<u128>(t[j]) - (n[j] & take) - borrow;
    r[j] = static_cast<uint64_t>(s);
    borrow = static_cast<uint64_t>(s >> 64) & 1;
  }
}

// r = t / R mod N for t of 2k words below N R: each round clears one low
// word; the carry out of a round's top word waits in `extra` for the next.
template <class Row>
void reduce(uint64_t* r, uint64_t* t, const MontWords* m) {
  const int k = m->k;
  uint64_t extra = 0;
  for (int i = 0; i < k; ++i) {
    uint64_t q = t[i] * m->n0;
    uint64_t c = Row::mulAdd(t + i, m->n, k, q);
    u128 s = static_cast<u128>(t[i + k]) + c + extra;
    t[i + k] = static_cast<uint64_t>(s);
    extra = static_cast<uint64_t>(s >> 64);
  }
  finalSubtract(r, t + k, extra, m->n, k);
}

template <class Row>
void mulWith(uint64_t* r, const uint64_t* a, const uint64_t* b, MontWords* m) {
  const int k = m->k;
  uint64_t* t = m->t;
  std::memset(t, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) t[i + k] = Row::mulAdd(t + i, a, k, b[i]);
  reduce<Row>(r, t, m);
}

// The square: each cross product a[i] a[j] (i < j) once, doubled, plus the
// squares of the words on the diagonal.
template <class Row, class FullRow = Row>
void sqrWith(uint64_t* r, const uint64_t* a, MontWords* m) {
  const int k = m->k;
  uint64_t* t = m->t;
  std::memset(t, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  t[2 * k - 1] = 0;
  for (int i = 0; i + 1 < k; ++i) t[i + k] = Row::mulAdd(t + 2 * i + 1, a + i + 1, k - 1 - i, a[i]);
  uint64_t top = 0;
  u128 c = 0;
  for (int i = 0; i < k; ++i) {
    uint64_t lo = t[2 * i], hi = t[2 * i + 1];
    u128 sq = static_cast<u128>(a[i]) * a[i];
    c += static_cast<u128>((lo << 1) | top) + static_cast<uint64_t>(sq);
    t[2 * i] = static_cast<uint64_t>(c);
    c >>= 64;
    c += static_cast<u128>((hi << 1) | (lo >> 63)) + static_cast<uint64_t>(sq >> 64);
    t[2 * i + 1] = static_cast<uint64_t>(c);
    c >>= 64;
    top = hi >> 63;
  }
  reduce<FullRow>(r, t, m);
}

}  // namespace

#ifdef ZD_TEST_HOOKS
TraceHook gTraceHook = nullptr;
static void* gTraceArg = nullptr;

void setTraceHook(TraceHook hook, void* arg) {
  gTraceArg = arg;
  gTraceHook = hook;
}

void traceEvent(TraceEvent event, int index) {
  if (gTraceHook) gTraceHook(event, index, gTraceArg);
}

bool setAdxKernel(bool on) {
  bool usable = on && cpuHasAdx();
  gUseAdx.store(usable);
  return usable;
}
#endif

bool adxKernel() { return gUseAdx.load(std::memory_order_relaxed); }

void wordsTableRead(uint64_t* out, const uint64_t* table, int entries, int k, uint64_t idx) {
#if defined(__x86_64__)
  if (gHasAvx2) return tableReadAvx2(out, table, entries, k, idx);
#endif
  ctTableRead(out, table, entries, k, k, idx);
}

void toWords(uint64_t* w, const BigNum* a, int k) {
  int used = a->used;
  while (used > 0 && a->limb[used - 1] == 0) --used;
  if (used > 2 * k) used = 2 * k;
  std::memset(w, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  for (int i = 0; i < used; ++i) w[i / 2] |= static_cast<uint64_t>(a->limb[i]) << (32 * (i % 2));
}

void fromWords(BigNum* r, const uint64_t* w, int k) {
  for (int i = 0; i < k; ++i) {
    r->limb[2 * i] = static_cast<uint32_t>(w[i]);
    r->limb[2 * i + 1] = static_cast<uint32_t>(w[i] >> 32);
  }
  r->used = 2 * k;
  r->sign = 0;
  while (r->used > 0 && r->limb[r->used - 1] == 0) --r->used;
  if (r->used == 0) r->limb[0] = 0;
}

void montInit(MontWords* m, const BigNum* n) {
  int used = n->used;
  while (used > 0 && n->limb[used - 1] == 0) --used;
  m->k = (used + 1) / 2;
  toWords(m->n, n, m->k);
  // Newton's iteration doubles the correct low bits of N^(-1) mod 2^64.
  uint64_t inv = m->n[0];
  for (int i = 0; i < 6; ++i) inv *= 2 - m->n[0] * inv;
  m->n0 = 0 - inv;
}

// The RSA sizes (1024-, 2048- and 4096-bit moduli and primes) get rows of
// their length fixed at compile time.
void montMul(uint64_t* r, const uint64_t* a, const uint64_t* b, MontWords* m) {
  if (a == b) return montSqr(r, a, m);
  trace(TraceEvent::kMul);
  if (!adxKernel()) return mulWith<PortableRow>(r, a, b, m);
  switch (m->k) {
    case 16: return mulWith<AdxFixedRow<16>>(r, a, b, m);
    case 32: return mulWith<AdxFixedRow<32>>(r, a, b, m);
    case 64: return mulWith<AdxFixedRow<64>>(r, a, b, m);
    default: return mulWith<AdxRow>(r, a, b, m);
  }
}

void montSqr(uint64_t* r, const uint64_t* a, MontWords* m) {
  trace(TraceEvent::kSqr);
  if (!adxKernel()) return sqrWith<PortableRow>(r, a, m);
  switch (m->k) {
    case 16: return sqrWith<AdxRow, AdxFixedRow<16>>(r, a, m);
    case 32: return sqrWith<AdxRow, AdxFixedRow<32>>(r, a, m);
    case 64: return sqrWith<AdxRow, AdxFixedRow<64>>(r, a, m);
    default: return sqrWith<AdxRow>(r, a, m);
  }
}

namespace {

// r = t / R mod N for the 2k words in m's scratch.
void redcScratch(uint64_t* r, MontWords* m) {
  if (adxKernel()) reduce<AdxRow>(r, m->t, m);
  else reduce<PortableRow>(r, m->t, m);
}

}  // namespace

void montOut(uint64_t* r, const uint64_t* a, MontWords* m) {
  const int k = m->k;
  std::memmove(m->t, a, sizeof(uint64_t) * static_cast<size_t>(k));
  std::memset(m->t + k, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  redcScratch(r, m);
}

void montRedc(uint64_t* r, const uint64_t* t, MontWords* m) {
  std::memmove(m->t, t, sizeof(uint64_t) * static_cast<size_t>(2 * m->k));
  redcScratch(r, m);
}

// R mod N by doublings from N's top bit (each a masked subtraction), the
// Montgomery form of 2 by one more, then its power e by squares and products
// that follow e's bits, which are public: nothing depends on N's value, so
// a secret prime's powers of two cost the same as any other's.
void powerOfTwoModSecret(uint64_t* r, int exponent, const MontWords* m) {
  const int k = m->k;
  if (k == 1 && m->n[0] == 1) {
    r[0] = 0;
    return;
  }
  MontWords w;
  zd::ScopedWipe wipe;
  wipe.add(&w);
  std::memcpy(&w, m, sizeof w);
  uint64_t one[kMaxWords], two[kMaxWords], acc[kMaxWords];
  zd::ScopedWipe wipeWords;  // after the words, so it goes first
  wipeWords.add(&one);
  wipeWords.add(&two);
  wipeWords.add(&acc);
  const int bits = 64 * k - __builtin_clzll(m->n[k - 1]);
  std::memset(one, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  one[(bits - 1) / 64] = static_cast<uint64_t>(1) << ((bits - 1) % 64);  // below N
  auto twice = [&](uint64_t* x) {
    const uint64_t carry = x[k - 1] >> 63;
    for (int i = k - 1; i > 0; --i) x[i] = (x[i] << 1) | (x[i - 1] >> 63);
    x[0] <<= 1;
    finalSubtract(x, x, carry, m->n, k);
  };
  for (int i = bits - 1; i < 64 * k; ++i) twice(one);  // 2^(64 k) = R mod N
  std::memcpy(two, one, sizeof(uint64_t) * static_cast<size_t>(k));
  twice(two);
  std::memcpy(acc, one, sizeof(uint64_t) * static_cast<size_t>(k));
  for (int b = 31 - __builtin_clz(static_cast<unsigned>(exponent | 1)); b >= 0; --b) {
    montSqr(acc, acc, &w);
    if ((exponent >> b) & 1) montMul(acc, acc, two, &w);
  }
  montOut(r, acc, &w);
}

void reduceSecret(uint64_t* r, const BigNum* a, const uint64_t* rr, MontWords* m) {
  const int k = m->k;
  int used = a->used;
  while (used > 0 && a->limb[used - 1] == 0) --used;
  const int words = (used + 1) / 2;
  const int chunks = words == 0 ? 1 : (words + k - 1) / k;
  uint64_t t[2 * kMaxWords], y[kMaxWords];
  zd::ScopedWipe wipe;
  wipe.add(&t);
  wipe.add(&y);
  std::memset(r, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  // acc R + chunk is below N R for acc below N: one reduction each.
  for (int c = chunks - 1; c >= 0; --c) {
    for (int i = 0; i < k; ++i) {
      const int limb = 2 * (c * k + i);
      const uint64_t lo = limb < used ? a->limb[limb] : 0, hi = limb + 1 < used ? a->limb[limb + 1] : 0;
      t[i] = lo | (hi << 32);
      t[k + i] = r[i];
    }
    montRedc(y, t, m);
    montMul(r, y, rr, m);
  }
}

namespace {

// (high:low) / d for high < d: the quotient fits a word.
inline void divide(uint64_t high, uint64_t low, uint64_t d, uint64_t* q, uint64_t* r) {
#if defined(__x86_64__)
  __asm__("divq %4" : "=a"(*q), "=d"(*r) : "a"(low), "d"(high), "rm"(d) : "cc");
#else
  const u128 num = (static_cast<u128>(high) << 64) | low;
  *q = static_cast<uint64_t>(num / d);
  *r = static_cast<uint64_t>(num % d);
#endif
}

// x[0..n) -= y[0..n); the borrow out.
inline bool subtractWords(uint64_t* x, const uint64_t* y, int n) {
#if defined(__x86_64__)
  unsigned char borrow = 0;
  for (int i = 0; i < n; ++i) {
    unsigned long long d;
    borrow = _subborrow_u64(borrow, x[i], y[i], &d);
    x[i] = d;
  }
  return borrow;
#else
  uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    const u128 d = static_cast<u128>(x[i]) - y[i] - borrow;
    x[i] = static_cast<uint64_t>(d);
    borrow = static_cast<uint64_t>(d >> 64) & 1;
  }
  return borrow;
#endif
}

}  // namespace

// Long division over 64-bit words with the divisor shifted so that its top
// bit is set (Knuth's algorithm D), keeping only the remainder.
void modWords(uint64_t* rem, const uint64_t* u, int nu, const uint64_t* v, int nv) {
  // The divisor may be a secret prime: neither it nor the remainder stays.
  uint64_t vn[kMaxWords], un[2 * kMaxWords + 1], prod[kMaxWords + 1];
  zd::ScopedWipe wipe;
  wipe.add(vn, sizeof(uint64_t) * static_cast<size_t>(nv));
  wipe.add(un, sizeof(uint64_t) * static_cast<size_t>(nu + 1));
  wipe.add(prod, sizeof(uint64_t) * static_cast<size_t>(nv + 1));
  const int s = __builtin_clzll(v[nv - 1]);
  for (int i = nv - 1; i > 0; --i) vn[i] = s ? (v[i] << s) | (v[i - 1] >> (64 - s)) : v[i];
  vn[0] = v[0] << s;
  un[nu] = s ? u[nu - 1] >> (64 - s) : 0;
  for (int i = nu - 1; i > 0; --i) un[i] = s ? (u[i] << s) | (u[i - 1] >> (64 - s)) : u[i];
  un[0] = u[0] << s;
  const uint64_t d0 = vn[nv - 1], d1 = nv > 1 ? vn[nv - 2] : 0;
  for (int j = nu - nv; j >= 0; --j) {
    u128 qhat, rhat;
    if (un[j + nv] < d0) {
      // The quotient fits a word: one hardware division gives it and the rest.
      uint64_t q, rest;
      divide(un[j + nv], un[j + nv - 1], d0, &q, &rest);
      qhat = q;
      rhat = rest;
    } else {
      const u128 num = (static_cast<u128>(un[j + nv]) << 64) | un[j + nv - 1];
      qhat = num / d0;
      rhat = num % d0;
    }
    uint64_t below = nv > 1 ? un[j + nv - 2] : 0;
    while ((qhat >> 64) || static_cast<u128>(static_cast<uint64_t>(qhat)) * d1 > ((rhat << 64) | below)) {
      --qhat;
      rhat += d0;
      if (rhat >> 64) break;
    }
    // un[j .. j+nv] -= qhat x vn: the product first (one carry chain), then
    // the subtraction (one borrow chain).
    const uint64_t q = static_cast<uint64_t>(qhat);
    uint64_t mulc = 0;
    for (int i = 0; i < nv; ++i) {
      const u128 p = static_cast<u128>(q) * vn[i] + mulc;
      prod[i] = static_cast<uint64_t>(p);
      mulc = static_cast<uint64_t>(p >> 64);
    }
    prod[nv] = mulc;
    if (subtractWords(un + j, prod, nv + 1)) {
      // The estimate was one too large: add the divisor back.
      uint64_t c = 0;
      for (int i = 0; i < nv; ++i) {
        u128 t = static_cast<u128>(un[i + j]) + vn[i] + c;
        un[i + j] = static_cast<uint64_t>(t);
        c = static_cast<uint64_t>(t >> 64);
      }
      un[j + nv] += c;
    }
  }
  for (int i = 0; i < nv; ++i) rem[i] = s ? (un[i] >> s) | (un[i + 1] << (64 - s)) : un[i];
}

void powerOfTwoMod(uint64_t* r, int exponent, const MontWords* m) {
  uint64_t u[2 * kMaxWords + 1];
  const int top = exponent / 64;
  const int nu = (top < m->k ? m->k : top + 1);
  std::memset(u, 0, sizeof(uint64_t) * static_cast<size_t>(nu));
  u[top] = static_cast<uint64_t>(1) << (exponent % 64);
  modWords(r, u, nu, m->n, m->k);
}

void shiftMod(uint64_t* x, int s, const MontWords* m) {
  const int k = m->k;
  for (; s > 0; --s) {
    const uint64_t carry = x[k - 1] >> 63;
    for (int i = k - 1; i > 0; --i) x[i] = (x[i] << 1) | (x[i - 1] >> 63);
    x[0] <<= 1;
    finalSubtract(x, x, carry, m->n, k);
  }
  for (; s < 0; ++s) {
    // x / 2 for an even x, (x + N) / 2 for an odd one.
    const uint64_t odd = 0 - (x[0] & 1);
    u128 c = 0;
    for (int i = 0; i < k; ++i) {
      c += static_cast<u128>(x[i]) + (m->n[i] & odd);
      x[i] = static_cast<uint64_t>(c);
      c >>= 64;
    }
    uint64_t top = static_cast<uint64_t>(c);
    for (int i = k - 1; i >= 0; --i) {
      const uint64_t low = x[i] & 1;
      x[i] = (x[i] >> 1) | (top << 63);
      top = low;
    }
  }
}

void subtractIfAbove(uint64_t* r, const uint64_t* t, const MontWords* m, uint64_t extra) {
  finalSubtract(r, t, extra, m->n, m->k);
}

}  // namespace zd::bn
