/*
 * Detects the x86 SHA extensions once at start-up and compresses SHA-1 and SHA-256 blocks with
 * them. Callers ask shaExtensions first, since the compression functions execute these
 * instructions without checking. Each function rearranges the state into the lane order the
 * instructions expect, keeps it in registers across all blocks, and restores the normal order at
 * the end.
 */
#include "engine/hash/shani.h"

#include <cpuid.h>
#include <immintrin.h>

#include <atomic>

namespace zd::hash {

namespace {

bool cpuHasShaExtensions() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // The feature bits in c must be tested here, because the second query overwrites it. SSSE3
  // covers the byte shuffles and alignr, SSE4.1 the blend and extract.
  bool sse = (c & bit_SSSE3) && (c & bit_SSE4_1);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return sse && (b & (1u << 29));
}

// Until this initialiser has run the flag reads false, so a digest taken during earlier static
// initialisation uses the portable code and gets the same result.
std::atomic<bool> gUseShaExtensions{cpuHasShaExtensions()};

}  // namespace

// Relaxed order suffices because the flag guards no other data.
bool shaExtensions() { return gUseShaExtensions.load(std::memory_order_relaxed); }

#ifdef ZD_TEST_HOOKS
bool setShaExtensions(bool on) {
  bool usable = on && cpuHasShaExtensions();
  gUseShaExtensions.store(usable);
  return usable;
}
#endif

// Enables the instructions for single functions, so the rest of the program can be built for
// processors without them.
#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One group of four SHA-1 rounds; the message words of later groups are
// formed in the same pass, four groups ahead.
#define SHA1_GROUP(g)                                                        \
  do {                                                                       \
    __m128i& cur = m[(g) % 4];                                               \
    __m128i& ec = ((g) & 1) ? e1 : e0;                                       \
    __m128i& eo = ((g) & 1) ? e0 : e1;                                       \
    if ((g) == 0) ec = _mm_add_epi32(ec, cur);                               \
    else ec = _mm_sha1nexte_epu32(ec, cur);                                  \
    eo = abcd;                                                               \
    if ((g) >= 3 && (g) <= 18) m[((g) + 1) % 4] = _mm_sha1msg2_epu32(m[((g) + 1) % 4], cur); \
    abcd = _mm_sha1rnds4_epu32(abcd, ec, (g) / 5);                           \
    if ((g) >= 1 && (g) <= 16) m[((g) + 3) % 4] = _mm_sha1msg1_epu32(m[((g) + 3) % 4], cur); \
    if ((g) >= 2 && (g) <= 17) m[((g) + 2) % 4] = _mm_xor_si128(m[((g) + 2) % 4], cur);      \
  } while (0)

SHA_TARGET void sha1CompressShaNi(uint32_t* state, const uint8_t* data, size_t blocks) {
  // Reverses all 16 octets, which decodes the big-endian words and puts the first one in the top
  // lane, where the SHA-1 instructions expect it.
  const __m128i mask = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0), e1;
  for (; blocks; --blocks, data += 64) {
    __m128i abcdSave = abcd, e0Save = e0, m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), mask);
    // Group g / 5 selects the round function. e0 and e1 alternate: one feeds the current group
    // while the other saves abcd, from which the next E is derived. The words of group 4 are built
    // by msg1 in group 1, the XOR in group 2 and msg2 in group 3.
    SHA1_GROUP(0); SHA1_GROUP(1); SHA1_GROUP(2); SHA1_GROUP(3); SHA1_GROUP(4);
    SHA1_GROUP(5); SHA1_GROUP(6); SHA1_GROUP(7); SHA1_GROUP(8); SHA1_GROUP(9);
    SHA1_GROUP(10); SHA1_GROUP(11); SHA1_GROUP(12); SHA1_GROUP(13); SHA1_GROUP(14);
    SHA1_GROUP(15); SHA1_GROUP(16); SHA1_GROUP(17); SHA1_GROUP(18); SHA1_GROUP(19);
    // e0 holds abcd from before the last group; sha1nexte rotates its A by 30 to obtain the final
    // E and adds the saved one.
    e0 = _mm_sha1nexte_epu32(e0, e0Save);
    abcd = _mm_add_epi32(abcd, abcdSave);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}


#define SHA256_GROUP(g)                                                                    \
  do {                                                                                     \
    __m128i& cur = m[(g) % 4];                                                             \
    __m128i& prev = m[((g) + 3) % 4];                                                      \
    __m128i& next = m[((g) + 1) % 4];                                                      \
    __m128i k = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * (g)))); \
    s1 = _mm_sha256rnds2_epu32(s1, s0, k);                                                 \
    if ((g) >= 3 && (g) <= 14) {                                                           \
      next = _mm_add_epi32(next, _mm_alignr_epi8(cur, prev, 4));                           \
      next = _mm_sha256msg2_epu32(next, cur);                                              \
    }                                                                                      \
    s0 = _mm_sha256rnds2_epu32(s0, s1, _mm_shuffle_epi32(k, 0x0E));                        \
    if ((g) >= 1 && (g) <= 12) prev = _mm_sha256msg1_epu32(prev, cur);                    \
  } while (0)

SHA_TARGET void sha256CompressShaNi(uint32_t* state, const uint8_t* data, size_t blocks) {
  // Swaps octets within each word but keeps the word order, unlike the SHA-1 mask.
  const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The instructions keep the state as ABEF and CDGH.
  __m128i t = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  // From the top lane down, t is CDAB and s1 is EFGH. Taking the halves gives ABEF here and CDGH
  // next; s0 must come first because the next line overwrites s1.
  __m128i s0 = _mm_alignr_epi8(t, s1, 8);
  s1 = _mm_blend_epi16(s1, t, 0xF0);
  for (; blocks; --blocks, data += 64) {
    __m128i s0Save = s0, s1Save = s1, m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), mask);
    // Each group does two rounds twice, with s0 and s1 swapping roles, and 0x0E brings the upper
    // two round inputs down for the second pair. Group 3 finishes words 16 to 19, its alignr
    // supplying words 9 to 12.
    SHA256_GROUP(0); SHA256_GROUP(1); SHA256_GROUP(2); SHA256_GROUP(3);
    SHA256_GROUP(4); SHA256_GROUP(5); SHA256_GROUP(6); SHA256_GROUP(7);
    SHA256_GROUP(8); SHA256_GROUP(9); SHA256_GROUP(10); SHA256_GROUP(11);
    SHA256_GROUP(12); SHA256_GROUP(13); SHA256_GROUP(14); SHA256_GROUP(15);
    s0 = _mm_add_epi32(s0, s0Save);
    s1 = _mm_add_epi32(s1, s1Save);
  }
  // Undoes the lane order: t becomes ABEF and s1 GHCD from the lowest lane up, and the two stores
  // join them as ABCD and EFGH.
  t = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(t, s1, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(s1, t, 8));
}

}  // namespace zd::hash
