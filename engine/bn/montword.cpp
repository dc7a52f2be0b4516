#include "engine/bn/montword.h"

#include <atomic>
#include <cstddef>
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
// The masked read four words at a time, sixteen words of the result held
// in registers over the scan of all entries (then the next sixteen).
#define ZD_HIT(j) _mm256_set1_epi64x(static_cast<long long>(ctEqualMask(static_cast<uint64_t>(j), idx)))
#define ZD_AT(j, b) \
  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + static_cast<size_t>(j) * stride + 4 * (b)))
__attribute__((target("avx2"))) void tableReadAvx2(uint64_t* out, const uint64_t* table, int entries, int k,
                                                    uint64_t idx) {
  const int blocks = k / 4;
  const size_t stride = static_cast<size_t>(k);
  int b = 0;
  for (; b + 4 <= blocks; b += 4) {
    __m256i x0 = _mm256_setzero_si256(), x1 = x0, x2 = x0, x3 = x0;
    for (int j = 0; j < entries; ++j) {
      const __m256i hit = ZD_HIT(j);
      x0 = _mm256_or_si256(x0, _mm256_and_si256(ZD_AT(j, b), hit));
      x1 = _mm256_or_si256(x1, _mm256_and_si256(ZD_AT(j, b + 1), hit));
      x2 = _mm256_or_si256(x2, _mm256_and_si256(ZD_AT(j, b + 2), hit));
      x3 = _mm256_or_si256(x3, _mm256_and_si256(ZD_AT(j, b + 3), hit));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b), x0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b + 4), x1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b + 8), x2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b + 12), x3);
  }
  for (; b < blocks; ++b) {
    __m256i x = _mm256_setzero_si256();
    for (int j = 0; j < entries; ++j) x = _mm256_or_si256(x, _mm256_and_si256(ZD_AT(j, b), ZD_HIT(j)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * b), x);
  }
  for (int i = 4 * blocks; i < k; ++i) {
    uint64_t x = 0;
    for (int j = 0; j < entries; ++j) x |= table[static_cast<size_t>(j) * stride + i] & ctEqualMask(static_cast<uint64_t>(j), idx);
    out[i] = x;
  }
  for (int j = 0; j < entries; ++j) trace(TraceEvent::kRead, j);
}
#undef ZD_HIT
#undef ZD_AT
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

// The fixed widths of the RSA sizes (512- to 4096-bit moduli and their
// halves) get whole products and squares of their own, each row unrolled
// by the assembler.  Offsets into the operands count up in the assembler
// symbols zri, zrj, zdo, zdb, zda and zdt, so no pointer moves and the
// rows keep the words they work on in registers.

// The cross products of a square by bands of four rows: rows 4p .. 4p + 3
// multiply a[4p + r] by a[4p + r + 1 .. K) into t[8p + 2r + 1 ..) (the
// existing words added, the carry word stored above the row), each row a
// head of 3 - r words inside the band's own block and a tail of whole
// blocks of four, `blocks` of them, over a[4p + 4 .. K).  t8 = t + 8p and
// a4 = a + 4p; the tail's pointers x and y move by lea, and its loop runs
// on rcx with jrcxz, so no flag of the two carry chains is touched.
#define ZD_HEAD_WORD(r, s)                                   \
  "mulxq 8*" #s "(%[a4]), %[lo], %[hi]\n\t"                   \
  "adcxq %[c], %[lo]\n\t"                                     \
  "adoxq 8*(" #r "+" #s ")(%[t8]), %[lo]\n\t"                 \
  "movq %[lo], 8*(" #r "+" #s ")(%[t8])\n\t"                  \
  "movq %[hi], %[c]\n\t"
#define ZD_BAND_ROW_START(r)             \
  "movq 8*" #r "(%[a4]), %%rdx\n\t"       \
  "xorl %k[z], %k[z]\n\t"                 \
  "xorl %k[c], %k[c]\n\t"
#define ZD_BAND_ROW_TAIL(r)                                \
  "leaq 32(%[a4]), %[x]\n\t"                                \
  "leaq 8*(4+" #r ")(%[t8]), %[y]\n\t"                      \
  "movq %[blocks], %%rcx\n\t"                               \
  "jrcxz 2f\n\t"                                            \
  "1:\n\t"                                                  \
  "mulxq 0(%[x]), %[lo], %[hi]\n\t"                         \
  "adcxq %[c], %[lo]\n\t"                                   \
  "adoxq 0(%[y]), %[lo]\n\t"                                \
  "movq %[lo], 0(%[y])\n\t"                                 \
  "mulxq 8(%[x]), %[lo], %[c]\n\t"                          \
  "adcxq %[hi], %[lo]\n\t"                                  \
  "adoxq 8(%[y]), %[lo]\n\t"                                \
  "movq %[lo], 8(%[y])\n\t"                                 \
  "mulxq 16(%[x]), %[lo], %[hi]\n\t"                        \
  "adcxq %[c], %[lo]\n\t"                                   \
  "adoxq 16(%[y]), %[lo]\n\t"                               \
  "movq %[lo], 16(%[y])\n\t"                                \
  "mulxq 24(%[x]), %[lo], %[c]\n\t"                         \
  "adcxq %[hi], %[lo]\n\t"                                  \
  "adoxq 24(%[y]), %[lo]\n\t"                               \
  "movq %[lo], 24(%[y])\n\t"                                \
  "leaq 32(%[x]), %[x]\n\t"                                 \
  "leaq 32(%[y]), %[y]\n\t"                                 \
  "leaq -1(%%rcx), %%rcx\n\t"                               \
  "jrcxz 2f\n\t"                                            \
  "jmp 1b\n\t"                                              \
  "2:\n\t"                                                  \
  "adcxq %[z], %[c]\n\t"                                    \
  "adoxq %[z], %[c]\n\t"                                    \
  "movq %[c], 0(%[y])\n\t"

inline void crossBand(uint64_t* t8, const uint64_t* a4, uint64_t blocks) {
  uint64_t lo, hi, c, z, x, y, d, cnt;
  asm volatile(
      ZD_BAND_ROW_START(0) ZD_HEAD_WORD(0, 1) ZD_HEAD_WORD(0, 2) ZD_HEAD_WORD(0, 3) ZD_BAND_ROW_TAIL(0)
      ZD_BAND_ROW_START(1) ZD_HEAD_WORD(1, 2) ZD_HEAD_WORD(1, 3) ZD_BAND_ROW_TAIL(1)
      ZD_BAND_ROW_START(2) ZD_HEAD_WORD(2, 3) ZD_BAND_ROW_TAIL(2)
      ZD_BAND_ROW_START(3) ZD_BAND_ROW_TAIL(3)
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "=&r"(c), [z] "=&r"(z), [x] "=&r"(x), [y] "=&r"(y), "=&d"(d),
        "=&c"(cnt)
      : [t8] "r"(t8), [a4] "r"(a4), [blocks] "r"(blocks)
      : "cc", "memory");
}

// The same cross products row by row, every row unrolled by the
// assembler: rows of K - 1 - i words for i = 0 .. K - 2, row i adding
// a[i] a[i + 1 .. K) into t[2i + 1 ..) and storing its carry word at
// t[i + K].  Faster than the windows below for a single band of eight
// words; from 16 words on the windows win.
template <int K>
inline void crossRows(uint64_t* t, const uint64_t* a) {
  uint64_t lo, hi, c, z, d;
  asm volatile(
      ".set zri, 0\n\t"
      ".rept %c[rows]\n\t"
      "movq 8*zri(%[a]), %%rdx\n\t"
      "xorl %k[z], %k[z]\n\t"
      "xorl %k[c], %k[c]\n\t"
      ".set zrj, zri+1\n\t"
      ".rept %c[rows]-zri\n\t"
      "mulxq 8*zrj(%[a]), %[lo], %[hi]\n\t"
      "adcxq %[c], %[lo]\n\t"
      "adoxq 8*(zri+zrj)(%[t]), %[lo]\n\t"
      "movq %[lo], 8*(zri+zrj)(%[t])\n\t"
      "movq %[hi], %[c]\n\t"
      ".set zrj, zrj+1\n\t"
      ".endr\n\t"
      "adcxq %[z], %[c]\n\t"
      "adoxq %[z], %[c]\n\t"
      "movq %[c], 8*(zri+%c[k])(%[t])\n\t"
      ".set zri, zri+1\n\t"
      ".endr\n\t"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "=&r"(c), [z] "=&r"(z), "=&d"(d)
      : [t] "r"(t), [a] "r"(a), [rows] "i"(K - 1), [k] "i"(K)
      : "cc", "memory");
}

// Windows of eight words held in registers (w0..w7, renamed instead of
// moved as a window slides a word per row): each row adds rdx times eight
// words, each product's low word on the overflow flag and its high word one
// word up on the carry flag, so only the eight words are read from memory.
// The word a row leaves behind goes first (`leave`, to memory or nowhere)
// and its register becomes the window's new top word.  A row's sum fits
// nine words, so the flags end clear.
#define ZD_WIN_PRODUCT(src, x, y)         \
  "mulxq " src ", %[lo], %[hi]\n\t"       \
  "adoxq %[lo], %[" #x "]\n\t"           \
  "adcxq %[hi], %[" #y "]\n\t"
#define ZD_WIN_ROW(WORD, leave, r, A0, A1, A2, A3, A4, A5, A6, A7)                                    \
  "xorl %k[lo], %k[lo]\n\t" ZD_WIN_PRODUCT(WORD(0), A0, A1) leave(r, A0) ZD_WIN_PRODUCT(WORD(1), A1, A2) \
      ZD_WIN_PRODUCT(WORD(2), A2, A3) ZD_WIN_PRODUCT(WORD(3), A3, A4) ZD_WIN_PRODUCT(WORD(4), A4, A5)     \
          ZD_WIN_PRODUCT(WORD(5), A5, A6) ZD_WIN_PRODUCT(WORD(6), A6, A7) ZD_WIN_PRODUCT(WORD(7), A7, A0) \
              "adoxq %[zero], %[" #A0 "]\n\t"
#define ZD_WIN_ROTATIONS(ROW)                                                                              \
  ROW(0, w0, w1, w2, w3, w4, w5, w6, w7) ROW(1, w1, w2, w3, w4, w5, w6, w7, w0)                              \
  ROW(2, w2, w3, w4, w5, w6, w7, w0, w1) ROW(3, w3, w4, w5, w6, w7, w0, w1, w2)                              \
  ROW(4, w4, w5, w6, w7, w0, w1, w2, w3) ROW(5, w5, w6, w7, w0, w1, w2, w3, w4)                              \
  ROW(6, w6, w7, w0, w1, w2, w3, w4, w5) ROW(7, w7, w0, w1, w2, w3, w4, w5, w6)
// The window takes eight words of memory (and the carry bit waiting in
// `bit`), the new carry bit left in `bit`.
#define ZD_WIN_TAKE(WORD)                                                                                   \
  "btq $0, %[bit]\n\t"                                                                                      \
  "adcq " WORD(0) ", %[w0]\n\t" "adcq " WORD(1) ", %[w1]\n\t" "adcq " WORD(2) ", %[w2]\n\t"                 \
  "adcq " WORD(3) ", %[w3]\n\t" "adcq " WORD(4) ", %[w4]\n\t" "adcq " WORD(5) ", %[w5]\n\t"                 \
  "adcq " WORD(6) ", %[w6]\n\t" "adcq " WORD(7) ", %[w7]\n\t"                                                \
  "movq $0, %[bit]\n\t"                                                                                     \
  "setc %[bit]\n\t"
#define ZD_WIN_LOAD(WORD)                                                                                  \
  "movq " WORD(0) ", %[w0]\n\t" "movq " WORD(1) ", %[w1]\n\t" "movq " WORD(2) ", %[w2]\n\t"               \
  "movq " WORD(3) ", %[w3]\n\t" "movq " WORD(4) ", %[w4]\n\t" "movq " WORD(5) ", %[w5]\n\t"               \
  "movq " WORD(6) ", %[w6]\n\t" "movq " WORD(7) ", %[w7]\n\t"
#define ZD_WIN_STORE(WORD)                                                                                 \
  "movq %[w0], " WORD(0) "\n\t" "movq %[w1], " WORD(1) "\n\t" "movq %[w2], " WORD(2) "\n\t"               \
  "movq %[w3], " WORD(3) "\n\t" "movq %[w4], " WORD(4) "\n\t" "movq %[w5], " WORD(5) "\n\t"               \
  "movq %[w6], " WORD(6) "\n\t" "movq %[w7], " WORD(7) "\n\t"
#define ZD_WIN_OUTPUTS                                                                                    \
  [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "=&r"(w4), [w5] "=&r"(w5),          \
      [w6] "=&r"(w6), [w7] "=&r"(w7), [lo] "=&r"(lo), [hi] "=&r"(hi), "=&d"(d), [bit] "+m"(bit)

// The reduction by bands of eight rows, p = t + i: the head rows find q_i
// .. q_(i+7) from the window t[i..i+8) (each kept in the word it clears);
// each later block of eight words of N first takes t's own words into the
// window and then lets every row add q_r times the block, the word leaving
// the window stored in place.  The window left (positions i + K .. i + K +
// 7) takes t's words there, its carry bit and the carry `extra` from the
// band before (which belongs at position i + K) and is stored in place;
// returns the carry into position i + K + 8.
#define ZD_N_WORD(s) "zdb+8*" #s "(%[n])"
#define ZD_P_BLOCK_WORD(s) "zdb+8*" #s "(%[p])"
#define ZD_P_WORD(s) "8*" #s "(%[p])"
#define ZD_DROP(r, x)
#define ZD_LEAVE_P(r, x) "movq %[" #x "], zdb+8*" #r "(%[p])\n\t" "movl $0, %k[" #x "]\n\t"
// `blocks` blocks of eight words after the head, each taking t's words
// first.
#define ZD_WIN_BLOCKS(ROW)            \
  ".rept %c[blocks]\n\t"             \
  ".set zdb, zdb+64\n\t"             \
  ZD_WIN_TAKE(ZD_P_BLOCK_WORD)        \
  ZD_WIN_ROTATIONS(ROW)               \
  ".endr\n\t"
// The head rows' multipliers two at a time: q_r and q_(r+1) are the two
// words of -(t_r + 2^64 t_(r+1)) N^(-1) mod 2^128, from the window's words
// as the pair starts, so the second does not wait for the first row's adds
// (a chain of a multiplication, a product and two adds for every row before
// the next row's product could start).  The second waits in the word it
// clears, where the tail rows read it.
#define ZD_REDC_Q_PAIR(r, A0, A1)              \
  "movq %[" #A0 "], %%rdx\n\t"                \
  "mulxq %c[n0off](%[n]), %[lo], %[hi]\n\t"   \
  "imulq %c[n0hoff](%[n]), %%rdx\n\t"         \
  "addq %%rdx, %[hi]\n\t"                     \
  "movq %[" #A1 "], %%rdx\n\t"                \
  "imulq %c[n0off](%[n]), %%rdx\n\t"          \
  "addq %%rdx, %[hi]\n\t"                     \
  "movq %[hi], 8*(" #r "+1)(%[p])\n\t"        \
  "movq %[lo], %%rdx\n\t"                     \
  "movq %%rdx, 8*" #r "(%[p])\n\t"
#define ZD_REDC_Q_SECOND(r, A0, A1) "movq 8*" #r "(%[p]), %%rdx\n\t"
#define ZD_REDC_Q_0 ZD_REDC_Q_PAIR
#define ZD_REDC_Q_1 ZD_REDC_Q_SECOND
#define ZD_REDC_Q_2 ZD_REDC_Q_PAIR
#define ZD_REDC_Q_3 ZD_REDC_Q_SECOND
#define ZD_REDC_Q_4 ZD_REDC_Q_PAIR
#define ZD_REDC_Q_5 ZD_REDC_Q_SECOND
#define ZD_REDC_Q_6 ZD_REDC_Q_PAIR
#define ZD_REDC_Q_7 ZD_REDC_Q_SECOND
#define ZD_REDC_HEAD(r, A0, A1, A2, A3, A4, A5, A6, A7) \
  ZD_REDC_Q_##r(r, A0, A1) ZD_WIN_ROW(ZD_N_WORD, ZD_DROP, r, A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_REDC_TAIL(r, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movq 8*" #r "(%[p]), %%rdx\n\t" ZD_WIN_ROW(ZD_N_WORD, ZD_LEAVE_P, r, A0, A1, A2, A3, A4, A5, A6, A7)

template <int K>
inline uint64_t redcBand(uint64_t* p, const uint64_t* n, uint64_t extra) {
  uint64_t w0, w1, w2, w3, w4, w5, w6, w7, lo, hi, d, bit = 0;
  const uint64_t zero = 0;
  asm volatile(
      ZD_WIN_LOAD(ZD_P_WORD)
      ".set zdb, 0\n\t"
      ZD_WIN_ROTATIONS(ZD_REDC_HEAD)
      ZD_WIN_BLOCKS(ZD_REDC_TAIL)
      ".set zdb, zdb+64\n\t"
      ZD_WIN_TAKE(ZD_P_BLOCK_WORD)
      "addq %[extra], %[w0]\n\t"
      "adcq $0, %[w1]\n\t" "adcq $0, %[w2]\n\t" "adcq $0, %[w3]\n\t" "adcq $0, %[w4]\n\t"
      "adcq $0, %[w5]\n\t" "adcq $0, %[w6]\n\t" "adcq $0, %[w7]\n\t"
      "adcq $0, %[bit]\n\t"
      ZD_WIN_STORE(ZD_P_BLOCK_WORD)
      : ZD_WIN_OUTPUTS
      : [p] "r"(p), [n] "r"(n), [zero] "m"(zero), [extra] "rm"(extra), [blocks] "i"(K / 8 - 1),
        [n0off] "i"(offsetof(MontWords, n0) - offsetof(MontWords, n)),
        [n0hoff] "i"(offsetof(MontWords, n0High) - offsetof(MontWords, n))
      : "cc", "memory");
  return bit;
}

// The whole reduction of t[0..2K) by bands; returns the carry bit above
// t[2K - 1] (t[K..2K) holds the rest).
template <int K>
inline uint64_t redcBands(uint64_t* t, const uint64_t* n) {
  uint64_t extra = 0;
  for (int i = 0; i < K; i += 8) extra = redcBand<K>(t + i, n, extra);
  return extra;
}

// t[0..N) = 0 and t[0..N) = x[0..N) by sixteen-byte moves, written out: a
// memset or memcpy of this size (or a loop the compiler takes for one)
// becomes a string instruction whose start costs more than the moves, and
// it stands right before the product that waits on it.
template <int N>
inline void copyWords(uint64_t* t, const uint64_t* x) {
  asm volatile(
      ".set zdz, 0\n\t"
      ".rept %c[pairs]\n\t"
      "movups zdz(%[x]), %%xmm0\n\t"
      "movups %%xmm0, zdz(%[t])\n\t"
      ".set zdz, zdz+16\n\t"
      ".endr\n\t"
      :
      : [t] "r"(t), [x] "r"(x), [pairs] "i"(N / 2)
      : "xmm0", "memory");
  if constexpr (N % 2 != 0) t[N - 1] = x[N - 1];
}
template <int N>
inline void zeroWords(uint64_t* t) {
  asm volatile(
      "xorps %%xmm0, %%xmm0\n\t"
      ".set zdz, 0\n\t"
      ".rept %c[pairs]\n\t"
      "movups %%xmm0, zdz(%[t])\n\t"
      ".set zdz, zdz+16\n\t"
      ".endr\n\t"
      :
      : [t] "r"(t), [pairs] "i"(N / 2)
      : "xmm0", "memory");
  if constexpr (N % 2 != 0) t[N - 1] = 0;
}

// Products in the same window of eight registers, by bands of eight rows:
// band b (p = t + 8b for a product, t + 16b for a square's cross products)
// multiplies eight words of x, x[8b .. 8b + 8), by blocks of eight words of
// y and adds them to t, each row leaving one word as the reduction's tail
// rows do.  A product's band takes every block of y (the first with the
// window's own load, the other `Blocks` with t's words taken), its
// multipliers read from a copy of x at t + 2K, which stands at one offset
// from every band's p; a square's band (x = y = a, here y = a + 8b) first
// takes the products inside its own eight words (the triangle: row r
// multiplies a[8b + r] by the 7 - r words above it, and the word at
// position 16b + r is final before the row starts, so it leaves first),
// then the `Blocks` blocks of a above it.  Each word of t is read and
// written once per band; t starts zeroed, as every band's window ends on
// words no band before it reached.  The band's sum fits the words it
// reaches, so the carry bit ends clear.
#define ZD_TRI_PRODUCT(s, x, y) ZD_WIN_PRODUCT("8*" #s "(%[y])", x, y)
#define ZD_TRI_0(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(1, A1, A2) ZD_TRI_1(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_1(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(2, A2, A3) ZD_TRI_2(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_2(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(3, A3, A4) ZD_TRI_3(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_3(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(4, A4, A5) ZD_TRI_4(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_4(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(5, A5, A6) ZD_TRI_5(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_5(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(6, A6, A7) ZD_TRI_6(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_TRI_6(A0, A1, A2, A3, A4, A5, A6, A7) ZD_TRI_PRODUCT(7, A7, A0)
#define ZD_TRI_7(A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_Y_BLOCK_WORD(s) "zdb+8*" #s "(%[y])"
#define ZD_TRI_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7)                                             \
  "movq 8*" #r "(%[y]), %%rdx\n\t" ZD_LEAVE_P(r, A0) "xorl %k[lo], %k[lo]\n\t"                 \
      ZD_TRI_##r(A0, A1, A2, A3, A4, A5, A6, A7) "adoxq %[zero], %[" #A0 "]\n\t"
#define ZD_RECT_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7) \
  ZD_WIN_ROW(ZD_Y_BLOCK_WORD, ZD_LEAVE_P, r, A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_SQUARE_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movq 8*" #r "(%[y]), %%rdx\n\t" ZD_RECT_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_PRODUCT_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movq %c[xs]+8*" #r "(%[p]), %%rdx\n\t" ZD_RECT_ROW(r, A0, A1, A2, A3, A4, A5, A6, A7)
#define ZD_WINDOW_BAND(FIRST, ROW)                                                      \
  ZD_WIN_LOAD(ZD_P_WORD) ".set zdb, 0\n\t" ZD_WIN_ROTATIONS(FIRST) ZD_WIN_BLOCKS(ROW) \
      ".set zdb, zdb+64\n\t" ZD_WIN_TAKE(ZD_P_BLOCK_WORD) ZD_WIN_STORE(ZD_P_BLOCK_WORD)
#define ZD_WINDOW_OPERANDS                                                                         \
  : ZD_WIN_OUTPUTS : [p] "r"(p), [y] "r"(y), [zero] "m"(zero), [blocks] "i"(Blocks), [xs] "i"(Copy) \
  : "cc", "memory"

// Copy is the offset in bytes from p to the product's copy of x (unused by
// a square).
template <bool Square, int Blocks, int Copy>
inline void windowBand(uint64_t* p, const uint64_t* y) {
  uint64_t w0, w1, w2, w3, w4, w5, w6, w7, lo, hi, d, bit = 0;
  const uint64_t zero = 0;
  if constexpr (Square) asm volatile(ZD_WINDOW_BAND(ZD_TRI_ROW, ZD_SQUARE_ROW) ZD_WINDOW_OPERANDS);
  else asm volatile(ZD_WINDOW_BAND(ZD_PRODUCT_ROW, ZD_PRODUCT_ROW) ZD_WINDOW_OPERANDS);
}

// t = x y (x and y of K words; t of 3K words, the first 2K zeroed), or the
// cross products of x's square where x is y.
template <int K, bool Square, int B = 0>
inline void windowBands(uint64_t* t, const uint64_t* x, const uint64_t* y) {
  if constexpr (B < K / 8) {
    if constexpr (Square) {
      windowBand<true, K / 8 - 1 - B, 0>(t + 16 * B, y + 8 * B);
    } else {
      if constexpr (B == 0) copyWords<K>(t + 2 * K, x);
      windowBand<false, K / 8 - 1, 8 * 2 * K>(t + 8 * B, y);
    }
    windowBands<K, Square, B + 1>(t, x, y);
  }
}

// t[0..2K) = 2 t + the squares of a's words on the diagonal, in one pass:
// the doubling rides the carry flag (adcx of a word with itself), the
// squares the overflow flag.  t holds the cross products (below 2^(128 K -
// 1)), so nothing carries out of the top.
template <int K>
inline void doubleAddSquares(uint64_t* t, const uint64_t* a) {
  uint64_t lo, hi, x0, x1, d;
  asm volatile(
      "xorl %k[x0], %k[x0]\n\t"
      ".set zda, 0\n\t"
      ".set zdt, 0\n\t"
      ".rept %c[words]\n\t"
      "movq zda(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[lo], %[hi]\n\t"
      "movq zdt(%[t]), %[x0]\n\t"
      "movq zdt+8(%[t]), %[x1]\n\t"
      "adcxq %[x0], %[x0]\n\t"
      "adcxq %[x1], %[x1]\n\t"
      "adoxq %[lo], %[x0]\n\t"
      "adoxq %[hi], %[x1]\n\t"
      "movq %[x0], zdt(%[t])\n\t"
      "movq %[x1], zdt+8(%[t])\n\t"
      ".set zda, zda+8\n\t"
      ".set zdt, zdt+16\n\t"
      ".endr\n\t"
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1), "=&d"(d)
      : [t] "r"(t), [a] "r"(a), [words] "i"(K)
      : "cc", "memory");
}
#else
typedef PortableRow AdxRow;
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

#if defined(__x86_64__)
// r = t - N when t >= N, else t, for t = top:t[0..K) < 2N and r apart from
// t: one pass of subtraction into r on one borrow chain, then each word
// picked by a conditional move on the flag of the borrow and top together
// (a move from memory reads its source either way).
template <int K>
inline void subtractOnce(uint64_t* r, const uint64_t* t, uint64_t top, const uint64_t* n) {
  uint64_t x;
  asm volatile(
      "movq (%[t]), %[x]\n\t"
      "subq (%[n]), %[x]\n\t"
      "movq %[x], (%[r])\n\t"
      ".set zdo, 8\n\t"
      ".rept %c[rest]\n\t"
      "movq zdo(%[t]), %[x]\n\t"
      "sbbq zdo(%[n]), %[x]\n\t"
      "movq %[x], zdo(%[r])\n\t"
      ".set zdo, zdo+8\n\t"
      ".endr\n\t"
      // top - borrow is all ones exactly when t is below N.
      "sbbq $0, %[top]\n\t"
      "sarq $63, %[top]\n\t"
      ".set zdo, 0\n\t"
      ".rept %c[words]\n\t"
      "movq zdo(%[r]), %[x]\n\t"
      "cmovnzq zdo(%[t]), %[x]\n\t"
      "movq %[x], zdo(%[r])\n\t"
      ".set zdo, zdo+8\n\t"
      ".endr\n\t"
      : [x] "=&r"(x), [top] "+r"(top)
      : [r] "r"(r), [t] "r"(t), [n] "r"(n), [rest] "i"(K - 1), [words] "i"(K)
      : "cc", "memory");
}

// The products of the fixed widths: the product (or the square) whole
// into 2K words, then the reduction by bands, both in windows of eight
// registers.  This measured faster than rows that reduce as they go (a row
// of the product and a row of the reduction per word, through memory),
// also with two products' rows taken in turn.
template <int K>
struct Fixed {
  static void mul(uint64_t* r, const uint64_t* a, const uint64_t* b, MontWords* m) {
    zeroWords<2 * K>(m->t);
    windowBands<K, false>(m->t, b, a);
    reduce(r, m);
  }
  // t = a^2: the cross products a[i] a[j] (i < j) once (row by row at 8
  // words, in windows of eight registers up to 32, by bands of four rows
  // through memory above, whose last row stores the zero top word), then
  // doubled with the squares added in one pass.
  static void square(uint64_t* t, const uint64_t* a) {
    if constexpr (K <= 8) {
      zeroWords<K>(t);
      t[2 * K - 1] = 0;
      crossRows<K>(t, a);
    } else if constexpr (K <= 32) {
      zeroWords<2 * K>(t);
      windowBands<K, true>(t, a, a);
    } else {
      zeroWords<K>(t);
      for (int p = 0; p < K / 4; ++p) crossBand(t + 8 * p, a + 4 * p, K / 4 - 1 - p);
    }
    doubleAddSquares<K>(t, a);
  }
  static void sqr(uint64_t* r, const uint64_t* a, MontWords* m) {
    square(m->t, a);
    reduce(r, m);
  }
  // r = t / R mod N for the 2K words of m's scratch.
  static void reduce(uint64_t* r, MontWords* m) {
    const uint64_t extra = redcBands<K>(m->t, m->n);
    subtractOnce<K>(r, m->t + K, extra, m->n);
  }
};

#define ZD_FIXED_WIDTHS(X, arg) X(8, arg) X(16, arg) X(24, arg) X(32, arg) X(48, arg) X(64, arg)
#endif

// Whether the fixed-width products serve k words (the BMI2/ADX kernel on).
bool fixedWidth(int k) {
#if defined(__x86_64__)
  if (!adxKernel()) return false;
  switch (k) {
#define ZD_WIDTH(K, unused) case K:
    ZD_FIXED_WIDTHS(ZD_WIDTH, ~) return true;
#undef ZD_WIDTH
    default: return false;
  }
#else
  (void)k;
  return false;
#endif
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
  // One more step over 128 bits, N's two low words.
  const u128 n2 = static_cast<u128>(m->n[0]) | (m->k > 1 ? static_cast<u128>(m->n[1]) << 64 : 0);
  const u128 inv2 = static_cast<u128>(inv) * (2 - n2 * inv);
  const u128 neg = 0 - inv2;
  m->n0High = static_cast<uint64_t>(neg >> 64);
}

#if defined(__x86_64__)
#define ZD_CASE(K, call) \
  case K: return Fixed<K>::call;
#define ZD_DISPATCH(k, call) \
  switch (k) { ZD_FIXED_WIDTHS(ZD_CASE, call) default: break; }
#else
#define ZD_DISPATCH(k, call)
#endif

void montMul(uint64_t* r, const uint64_t* a, const uint64_t* b, MontWords* m) {
  if (a == b) return montSqr(r, a, m);
  trace(TraceEvent::kMul);
  if (!adxKernel()) return mulWith<PortableRow>(r, a, b, m);
  if (fixedWidth(m->k)) ZD_DISPATCH(m->k, mul(r, a, b, m))
  mulWith<AdxRow>(r, a, b, m);
}

void montSqr(uint64_t* r, const uint64_t* a, MontWords* m) {
  trace(TraceEvent::kSqr);
  if (!adxKernel()) return sqrWith<PortableRow>(r, a, m);
  if (fixedWidth(m->k)) ZD_DISPATCH(m->k, sqr(r, a, m))
  sqrWith<AdxRow>(r, a, m);
}

// Two products or squares gain nothing from being taken in turn (neither
// row by row nor band by band measured faster): one after the other.
void montMul2(uint64_t* r1, const uint64_t* a1, const uint64_t* b1, MontWords* m1, uint64_t* r2,
              const uint64_t* a2, const uint64_t* b2, MontWords* m2) {
  montMul(r1, a1, b1, m1);
  montMul(r2, a2, b2, m2);
}

void montSqr2(uint64_t* r1, const uint64_t* a1, MontWords* m1, uint64_t* r2, const uint64_t* a2, MontWords* m2) {
  montSqr(r1, a1, m1);
  montSqr(r2, a2, m2);
}
#undef ZD_DISPATCH
#undef ZD_CASE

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
