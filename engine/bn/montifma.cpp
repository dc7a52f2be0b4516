#include "engine/bn/montifma.h"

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

constexpr uint64_t kMask = (static_cast<uint64_t>(1) << 52) - 1;

// The lowest stack address a kernel's frame reached on this thread since
// the last ifmaBurnStack.  Unoptimised builds keep every vector of a product
// (the prime's limbs among them) in the frame; the secret exponentiations
// wipe down to here when they end.
thread_local uintptr_t tKernelLowest = UINTPTR_MAX;

inline __attribute__((always_inline)) void noteKernelDepth() {
  uintptr_t sp;
  __asm__ __volatile__("mov %%rsp, %0" : "=r"(sp));
  if (sp < tKernelLowest) tKernelLowest = sp;
}

// The system must save the vector and mask registers (XCR0 bits 1, 2, 5-7);
// AVX512F, AVX512IFMA and AVX512VL (the half-width vectors).
bool cpuHasIfma() { return cpuSavesState(0xE6u) && cpuLeaf7Ebx((1u << 16) | (1u << 21) | (1u << 31)); }

std::atomic<bool> gUseIfma{cpuHasIfma()};

// Limb j of the 52-bit form holds bits 52 j .. 52 j + 51.
void toLimbs(uint64_t* l, int L, const uint64_t* w, int k) {
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, word = bit / 64, shift = bit % 64;
    uint64_t v = word < k ? w[word] >> shift : 0;
    if (shift > 12 && word + 1 < k) v |= w[word + 1] << (64 - shift);
    l[j] = v & kMask;
  }
}

void fromLimbs(uint64_t* w, int k, const uint64_t* l, int L) {
  std::memset(w, 0, sizeof(uint64_t) * static_cast<size_t>(k));
  for (int j = 0; j < L; ++j) {
    const int bit = 52 * j, word = bit / 64, shift = bit % 64;
    if (word < k) w[word] |= l[j] << shift;
    if (shift > 12 && word + 1 < k) w[word + 1] |= l[j] >> (64 - shift);
  }
}

#if defined(__x86_64__)
// GCC's headers pass self-initialised "undefined" vectors to some of these
// intrinsics, which its own -Wmaybe-uninitialized and -Wuninitialized then
// report.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define IFMA_TARGET __attribute__((target("avx512f,avx512ifma,avx512vl")))
// The vector loops must unroll so that the vectors stay in registers.
#define ZD_UNROLL _Pragma("GCC unroll 16")

// One row per limb b[i]: X += a b[i] (low halves at their own lane, high
// halves in Y for the lane above), then X += q N with q making lane 0 a
// multiple of 2^52, and everything moves down one lane.  The lanes add up
// without carrying (each stays far below 2^64); one pass carries at the end.
//
// The next q must not wait on the vectors: lane 0 of every row is kept in a
// general register, x0, in full (carry included).  The next x0 is the sum
// of what lane 1 held after the row before (read from the vectors a whole
// row before it is needed), of the words of a0 b[i], a1 b[i] and a0 b[i+1]
// that fall there (all taken at the start by a few vector multiply-adds),
// and of the q-dependent words of n0 q and n1 q, which two scalar
// multiplies give from t = q 2^12:
//   (t n0) / 2^64 = (n0 q) >> 52 and (t n1 mod 2^64) >> 12 = n1 q mod 2^52,
// so a row's scalar chain is x0 -> t = x0 (n0 2^12) -> two multiplies -> x0.
//
// The modulus is read from its context at each row (from the cache, as
// memory operands) rather than copied here, so that no spilled copy of a
// secret prime stays on the stack; the words of a b kept on the stack are
// cleared at the end.
//
// With Tail, four more limbs ride in a half-width vector after the V full
// ones: a number of 8 V + 4 limbs (RSA-2048's halves take 20) then costs
// no lanes of a whole vector it would not fill.
template <int V, bool Tail, bool Split>
struct Product {
  static constexpr int kLanes = 8 * V + (Tail ? 4 : 0);
  __m512i X[V], A[V];
  __m256i XT, AT;
  uint64_t x0, lane1;
  const uint64_t* bl;
  const IfmaContext* c;
  // ab[j] = (a0 b[j] >> 52) + (a1 b[j] mod 2^52) + (a0 b[j + 1] mod 2^52):
  // what a b adds to the next x0 in row j.
  alignas(64) uint64_t ab[kLanes];

  IFMA_TARGET __attribute__((always_inline)) inline void start(const IfmaNum* a, const IfmaNum* b,
                                                                const IfmaContext* c) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i a0 = _mm512_set1_epi64(static_cast<long long>(a->l[0]));
    const __m512i a1 = _mm512_set1_epi64(static_cast<long long>(a->l[1]));
    __m512i low[V + 1], mid[V];
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      X[v] = zero;
      A[v] = _mm512_loadu_si512(a->l + 8 * v);
      const __m512i bv = _mm512_loadu_si512(b->l + 8 * v);
      low[v] = _mm512_madd52lo_epu64(zero, bv, a0);
      mid[v] = _mm512_madd52lo_epu64(_mm512_madd52hi_epu64(zero, bv, a0), bv, a1);
    }
    low[V] = zero;
    if (Tail) {
      const __m256i z = _mm256_setzero_si256();
      XT = z;
      AT = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a->l + 8 * V));
      const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b->l + 8 * V));
      const __m256i a0t = _mm512_castsi512_si256(a0), a1t = _mm512_castsi512_si256(a1);
      const __m256i lowT = _mm256_madd52lo_epu64(z, bv, a0t);
      const __m256i midT = _mm256_madd52lo_epu64(_mm256_madd52hi_epu64(z, bv, a0t), bv, a1t);
      low[V] = _mm512_inserti64x4(zero, lowT, 0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(ab + 8 * V),
                         _mm256_add_epi64(midT, _mm256_alignr_epi64(z, lowT, 1)));
    }
    // b is zero above its L limbs, so the last row takes no a0 b[L].
    ZD_UNROLL
    for (int v = 0; v < V; ++v)
      _mm512_store_si512(ab + 8 * v, _mm512_add_epi64(mid[v], _mm512_alignr_epi64(low[v + 1], low[v], 1)));
    bl = b->l;
    this->c = c;
    x0 = (a->l[0] * b->l[0]) & kMask;
    lane1 = 0;
  }

  IFMA_TARGET __attribute__((always_inline)) inline void row(int i) {
    typedef unsigned __int128 u128;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bi = _mm512_set1_epi64(static_cast<long long>(bl[i]));
    // With Split the row's low halves gather in U apart from X, so that X
    // itself waits only on an add, the move down a lane and an add each
    // row, not on two multiply-adds (two products of more vectors lack the
    // registers for it).
    __m512i U[V], Y[V];
    __m256i UT = _mm256_setzero_si256(), YT = _mm256_setzero_si256();
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      U[v] = _mm512_madd52lo_epu64(Split ? zero : X[v], A[v], bi);
      Y[v] = _mm512_madd52hi_epu64(zero, A[v], bi);
    }
    if (Tail) {
      const __m256i biT = _mm512_castsi512_si256(bi);
      UT = _mm256_madd52lo_epu64(Split ? UT : XT, AT, biT);
      YT = _mm256_madd52hi_epu64(YT, AT, biT);
    }
    // q = x0 (-1/N) mod 2^52, carried as t = q 2^12.
    const uint64_t t = x0 * (c->n0 << 12);
    // x0 + (n0 q mod 2^52) is a multiple of 2^52: its carry is x0's upper
    // part, plus one unless x0's lower 52 bits are zero.
    const uint64_t rest = lane1 + ab[i] + ((x0 + kMask) >> 52);
    const __m512i qv = _mm512_set1_epi64(static_cast<long long>(t >> 12));
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      const __m512i n = _mm512_loadu_si512(c->n + 8 * v);
      U[v] = _mm512_madd52lo_epu64(U[v], n, qv);
      Y[v] = _mm512_madd52hi_epu64(Y[v], n, qv);
      X[v] = Split ? _mm512_add_epi64(X[v], U[v]) : U[v];
    }
    if (Tail) {
      const __m256i qvT = _mm512_castsi512_si256(qv);
      const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c->n + 8 * V));
      UT = _mm256_madd52lo_epu64(UT, n, qvT);
      YT = _mm256_madd52hi_epu64(YT, n, qvT);
      XT = Split ? _mm256_add_epi64(XT, UT) : UT;
    }
    ZD_UNROLL
    for (int v = 0; v + 1 < V; ++v) X[v] = _mm512_alignr_epi64(X[v + 1], X[v], 1);
    // Lane 0 of the tail moves into the last lane of the last full vector.
    X[V - 1] = _mm512_alignr_epi64(Tail ? _mm512_castsi256_si512(XT) : zero, X[V - 1], 1);
    ZD_UNROLL
    for (int v = 0; v < V; ++v) X[v] = _mm512_add_epi64(X[v], Y[v]);
    if (Tail) XT = _mm256_add_epi64(_mm256_alignr_epi64(_mm256_setzero_si256(), XT, 1), YT);
    const uint64_t high0 = static_cast<uint64_t>((static_cast<u128>(t) * c->n[0]) >> 64);
    const uint64_t low1 = (t * c->n[1]) >> 12;
    x0 = rest + high0 + low1;
    // Lane 0 lacks the carries that x0 holds; lane 1 goes into the next x0
    // but one.
    lane1 = static_cast<uint64_t>(_mm_extract_epi64(_mm512_castsi512_si128(X[0]), 1));
  }

  // a and b are read: the lanes may go straight to r, which may be either.
  // The carries, in the vectors: each lane's upper bits go one lane up,
  // which leaves lanes of at most 2^52 + 2^12; a lane then carries one on
  // when it reaches 2^52, or when it is 2^52 - 1 and receives one.  Those
  // last carries come from one addition on bit masks of the lanes (the
  // carry chain of an adder, G generating and P passing a carry on), so no
  // step depends on the values but through masks.
  IFMA_TARGET __attribute__((always_inline)) inline void finish(IfmaNum* r) {
    typedef unsigned __int128 u128;
    const __m512i zero = _mm512_setzero_si512(), m = _mm512_set1_epi64(static_cast<long long>(kMask));
    const __m512i one = _mm512_set1_epi64(1);
    const __m256i mT = _mm512_castsi512_si256(m), oneT = _mm512_castsi512_si256(one);
    X[0] = _mm512_mask_set1_epi64(X[0], 1, static_cast<long long>(x0));
    __m512i up[V];
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      up[v] = _mm512_srli_epi64(X[v], 52);
      X[v] = _mm512_and_si512(X[v], m);
    }
    ZD_UNROLL
    for (int v = 0; v < V; ++v) X[v] = _mm512_add_epi64(X[v], _mm512_alignr_epi64(up[v], v ? up[v - 1] : zero, 7));
    if (Tail) {
      const __m256i upT = _mm256_srli_epi64(XT, 52);
      XT = _mm256_add_epi64(_mm256_and_si256(XT, mT),
                            _mm256_alignr_epi64(upT, _mm512_extracti64x4_epi64(up[V - 1], 1), 3));
    }
    u128 g = 0, p = 0;
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      g |= static_cast<u128>(_mm512_cmpgt_epu64_mask(X[v], m)) << (8 * v);
      p |= static_cast<u128>(_mm512_cmpeq_epu64_mask(X[v], m)) << (8 * v);
    }
    if (Tail) {
      g |= static_cast<u128>(_mm256_cmpgt_epu64_mask(XT, mT)) << (8 * V);
      p |= static_cast<u128>(_mm256_cmpeq_epu64_mask(XT, mT)) << (8 * V);
    }
    const u128 in = ((g << 1) + p) ^ p;
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      const __mmask8 k = static_cast<__mmask8>(in >> (8 * v));
      _mm512_storeu_si512(r->l + 8 * v, _mm512_and_si512(_mm512_mask_add_epi64(X[v], k, X[v], one), m));
    }
    if (Tail) {
      const __mmask8 k = static_cast<__mmask8>(in >> (8 * V));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(r->l + 8 * V),
                          _mm256_and_si256(_mm256_mask_add_epi64(XT, k, XT, oneT), mT));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(r->l + 8 * V + 4), _mm256_setzero_si256());
    }
    ZD_UNROLL
    for (int v = 0; v < V; ++v) _mm512_store_si512(ab + 8 * v, _mm512_setzero_si512());
    if (Tail) _mm256_store_si256(reinterpret_cast<__m256i*>(ab + 8 * V), _mm256_setzero_si256());
    __asm__ __volatile__("" : : "r"(ab) : "memory");
  }
};

// r = a b / R mod N, one row per limb of b (Product above).
template <int V, bool Tail>
IFMA_TARGET void mulRows(IfmaNum* r, const IfmaNum* a, const IfmaNum* b, const IfmaContext* c) {
  Product<V, Tail, true> p;
  p.start(a, b, c);
  for (int i = 0; i < c->L; ++i) p.row(i);
  p.finish(r);
  noteKernelDepth();
}

// Two independent products of one size, their rows interleaved: each row
// waits on its scalar chain and on the lane it reads back, so two chains
// keep the multipliers busy.
template <int V, bool Tail>
IFMA_TARGET void mulRows2(IfmaNum* r1, const IfmaNum* a1, const IfmaNum* b1, const IfmaContext* c1, IfmaNum* r2,
                          const IfmaNum* a2, const IfmaNum* b2, const IfmaContext* c2) {
  // Two products hold twice the registers: larger ones do without U.
  Product<V, Tail, (V <= 3)> p, q;
  p.start(a1, b1, c1);
  q.start(a2, b2, c2);
  for (int i = 0; i < c1->L; ++i) {
    p.row(i);
    q.row(i);
  }
  p.finish(r1);
  q.finish(r2);
  noteKernelDepth();
}

// The wanted entry is picked by a lane mask from a vector comparison of the
// entry's number with idx (no branch, no address on idx).  Every vector is
// loaded in full first: a load under the mask could leave the cache lines
// of the entries not taken untouched, and so tell which one was.
template <int V>
IFMA_TARGET void tableRead(IfmaNum* out, const IfmaNum* table, int entries, uint64_t idx) {
  __m512i acc[V];
  ZD_UNROLL
  for (int v = 0; v < V; ++v) acc[v] = _mm512_setzero_si512();
  const __m512i want = _mm512_set1_epi64(static_cast<long long>(idx)), step = _mm512_set1_epi64(1);
  __m512i j = _mm512_setzero_si512();
  for (int e = 0; e < entries; ++e) {
    const __mmask8 hit = _mm512_cmpeq_epi64_mask(j, want);
    ZD_UNROLL
    for (int v = 0; v < V; ++v) {
      __m512i x = _mm512_loadu_si512(table[e].l + 8 * v);
      __asm__("" : "+v"(x));
      acc[v] = _mm512_mask_mov_epi64(acc[v], hit, x);
    }
    j = _mm512_add_epi64(j, step);
    trace(TraceEvent::kRead, e);
  }
  ZD_UNROLL
  for (int v = 0; v < V; ++v) _mm512_storeu_si512(out->l + 8 * v, acc[v]);
  noteKernelDepth();
}

template <int V>
void tableReadFor(IfmaNum* out, const IfmaNum* table, int entries, uint64_t idx, int want) {
  if (want == V) tableRead<V>(out, table, entries, idx);
  else if constexpr (V < kIfmaMaxVectors) tableReadFor<V + 1>(out, table, entries, idx, want);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Whether the last of V vectors holds at most four limbs (a half vector).
inline bool halfLast(int V, const IfmaContext* c) { return V >= 2 && c->L <= 8 * (V - 1) + 4; }

template <int V>
void mulFor(IfmaNum* r, const IfmaNum* a, const IfmaNum* b, const IfmaContext* c) {
  if (c->V == V) {
    if constexpr (V >= 2) {
      if (halfLast(V, c)) return mulRows<V - 1, true>(r, a, b, c);
    }
    mulRows<V, false>(r, a, b, c);
  } else if constexpr (V < kIfmaMaxVectors) {
    mulFor<V + 1>(r, a, b, c);
  }
}

template <int V>
void mul2For(IfmaNum* r1, const IfmaNum* a1, const IfmaNum* b1, const IfmaContext* c1, IfmaNum* r2,
             const IfmaNum* a2, const IfmaNum* b2, const IfmaContext* c2) {
  if (c1->V == V) {
    if constexpr (V >= 2) {
      if (halfLast(V, c1)) return mulRows2<V - 1, true>(r1, a1, b1, c1, r2, a2, b2, c2);
    }
    mulRows2<V, false>(r1, a1, b1, c1, r2, a2, b2, c2);
  } else if constexpr (V < kIfmaMaxVectors) {
    mul2For<V + 1>(r1, a1, b1, c1, r2, a2, b2, c2);
  }
}
#endif

}  // namespace

bool ifmaKernel() { return gUseIfma.load(std::memory_order_relaxed); }

#ifdef ZD_TEST_HOOKS
bool setIfmaKernel(bool on) {
  bool usable = on && cpuHasIfma();
  gUseIfma.store(usable);
  return usable;
}
#endif

bool ifmaInit(IfmaContext* c, const MontWords* m, bool secret, const uint64_t* rr, const uint64_t* rrWords) {
  if (!ifmaKernel()) return false;
  const int k = m->k;
  const int bits = 64 * k - __builtin_clzll(m->n[k - 1]);
  // R = 2^(52 L) > 4N keeps every product below 2N.
  c->L = (bits + 2 + 51) / 52;
  c->V = (c->L + 7) / 8;
  if (c->V > kIfmaMaxVectors || c->V < 1) return false;
  std::memset(c->n, 0, sizeof c->n);
  toLimbs(c->n, c->L, m->n, k);
  c->n0 = m->n0 & kMask;
  std::memset(c->rr, 0, sizeof c->rr);
  if (rr) {
    std::memcpy(c->rr, rr, sizeof(uint64_t) * static_cast<size_t>(c->L));
    return true;
  }
  uint64_t w[kMaxWords];
  zd::ScopedWipe wipe;
  wipe.add(&w);
  if (rrWords) {
    // 2^(128 k) to 2^(104 L): 52 L and 64 k lie within a word of each other.
    std::memcpy(w, rrWords, sizeof(uint64_t) * static_cast<size_t>(k));
    shiftMod(w, 2 * 52 * c->L - 128 * k, m);
  } else if (secret) {
    powerOfTwoModSecret(w, 2 * 52 * c->L, m);
  } else {
    // A short division gives 2^s R for s = 52 L / 8 (or / 4 for an odd L),
    // and three (two) squares in the kernel take it to R^2: a handful of
    // word steps instead of a division of 2^(104 L).
    const int squares = c->L % 2 == 0 ? 3 : 2;
    powerOfTwoMod(w, 52 * c->L + ((52 * c->L) >> squares), m);
    IfmaNum x;
    zd::ScopedWipe wipeX;  // after x, so it goes first
    wipeX.add(&x);
    std::memset(&x, 0, sizeof x);
    toLimbs(x.l, c->L, w, k);
    for (int i = 0; i < squares; ++i) ifmaMul(&x, &x, &x, c);
    // Below 2N, which may take one bit above N's words.
    const int top = 64 * k;
    const uint64_t extra = top / 52 < c->L ? (x.l[top / 52] >> (top % 52)) & 1 : 0;
    fromLimbs(w, k, x.l, c->L);
    subtractIfAbove(w, w, m, extra);
  }
  toLimbs(c->rr, c->L, w, k);
  return true;
}

__attribute__((noinline)) void ifmaBurnStack() {
  uintptr_t here;
  __asm__ __volatile__("mov %%rsp, %0" : "=r"(here));
  const uintptr_t low = tKernelLowest;
  tKernelLowest = UINTPTR_MAX;
  if (low == UINTPTR_MAX || low >= here) return;
  // What lies below a kernel's stack pointer (the red zone) is covered too.
  size_t n = static_cast<size_t>(here - low) + 512;
  if (n > kBurnMax) n = kBurnMax;
  auto* area = static_cast<unsigned char*>(__builtin_alloca(n));
  secureWipe(area, n);
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

void ifmaMul(IfmaNum* r, const IfmaNum* a, const IfmaNum* b, const IfmaContext* c) {
  trace(a == b ? TraceEvent::kSqr : TraceEvent::kMul);
#if defined(__x86_64__)
  mulFor<1>(r, a, b, c);
#else
  (void)r, (void)a, (void)b, (void)c;
#endif
}

void ifmaMul2(IfmaNum* r1, const IfmaNum* a1, const IfmaNum* b1, const IfmaContext* c1, IfmaNum* r2,
              const IfmaNum* a2, const IfmaNum* b2, const IfmaContext* c2) {
#if defined(__x86_64__)
  if (c1->L == c2->L && c1->V == c2->V) {
    trace(a1 == b1 ? TraceEvent::kSqr : TraceEvent::kMul);
    trace(a2 == b2 ? TraceEvent::kSqr : TraceEvent::kMul);
    mul2For<1>(r1, a1, b1, c1, r2, a2, b2, c2);
    return;
  }
#endif
  ifmaMul(r1, a1, b1, c1);
  ifmaMul(r2, a2, b2, c2);
}

void ifmaTableRead(IfmaNum* out, const IfmaNum* table, int entries, uint64_t idx, const IfmaContext* c) {
#if defined(__x86_64__)
  tableReadFor<1>(out, table, entries, idx, c->V);
#else
  ctTableRead(out->l, table[0].l, entries, kIfmaMaxLimbs, 8 * c->V, idx);
#endif
}

void ifmaIn(IfmaNum* r, const uint64_t* x, const IfmaContext* c, const MontWords* m) {
  IfmaNum t, rr;
  zd::ScopedWipe wipe;
  wipe.add(&t);
  wipe.add(&rr);
  std::memset(&t, 0, sizeof t);
  toLimbs(t.l, c->L, x, m->k);
  std::memcpy(rr.l, c->rr, sizeof rr.l);
  ifmaMul(r, &t, &rr, c);
}

void ifmaOne(IfmaNum* r, const IfmaContext* c) {
  IfmaNum one, rr;
  zd::ScopedWipe wipe;
  wipe.add(&rr);
  std::memset(&one, 0, sizeof one);
  one.l[0] = 1;
  std::memcpy(rr.l, c->rr, sizeof rr.l);
  ifmaMul(r, &rr, &one, c);
}

void ifmaOut(uint64_t* r, const IfmaNum* a, const IfmaContext* c, const MontWords* m) {
  // a / R with a below 2N is at most N: one subtraction makes it a residue.
  IfmaNum one, t;
  std::memset(&one, 0, sizeof one);
  one.l[0] = 1;
  ifmaMul(&t, a, &one, c);
  uint64_t w[kMaxWords];
  fromLimbs(w, m->k, t.l, c->L);
  subtractIfAbove(r, w, m);
  zd::secureWipe(&t, sizeof t);
  zd::secureWipe(w, sizeof w);
}

}  // namespace zd::bn
