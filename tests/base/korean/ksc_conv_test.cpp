// CP949 / UCS-2LE / UTF-8 conversion.  The oracle is glibc's iconv, the
// same converter tools/gen_cp949.py generated the tables from: the test
// proves the committed tables still agree with it.
#include "base/KscConv.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <functional>

#include "common/binstr.h"
#include "common/testutil.h"

using zdtest::bin;
using zdtest::Bytes;
using zdtest::bytesOf;
using zdtest::hex;
using zdtest::toHex;

namespace {

// One conversion through glibc's iconv; false when iconv refuses it.
class Iconv {
 public:
  // iconv_open reports failure as the value -1 cast to iconv_t, not as null, so ok() compares with
  // that, and the destructor closes only a descriptor that did open.
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(m_cd);
  }
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  bool convert(const Bytes& in, Bytes* out) {
    // A call with null buffers puts the descriptor back in its initial state. One object serves
    // thousands of conversions, and a refused input must not affect the next.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char obuf[64];
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    char* op = obuf;
    size_t il = in.size(), ol = sizeof obuf;
    // Success needs the whole input consumed as well as no error. Output beyond the 64 bytes of
    // obuf is an error too, so callers pass one character at a time.
    if (iconv(m_cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    out->assign(obuf, op);
    return true;
  }

 private:
  iconv_t m_cd;
};

// Low byte first, so 0xAC00 becomes 00 ac. Only two bytes are kept, so u must not exceed 0xFFFF.
Bytes unitLE(uint32_t u) { return {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)}; }

}  // namespace

TEST(KscTable, EveryCodeOfTheRangeConvertsAsIconvSays) {
  Iconv iconv("UCS-2LE", "CP949");
  if (!iconv.ok()) GTEST_SKIP() << "iconv has no CP949";
  int defined = 0;
  // Counting through every integer also visits trail bytes that form no character, such as 0x8200.
  // These must give a zero unit, not an error, because the code as a whole lies between 0x8141 and
  // 0xC8FE.
  for (int code = 0x8141; code <= 0xC8FE; ++code) {
    Bytes in = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
    Bytes want;
    // Undefined codes, and the euro and registered signs that the library
    // keeps undefined, give a U+0000 unit without failing.
    if (!iconv.convert(in, &want) || want.size() != 2 || code == 0xA2E6 || code == 0xA2E7) {
      want = {0, 0};
    } else {
      ++defined;
    }
    BinStr out;
    ASSERT_EQ(KscToUcs2(bin(in), out), 0) << std::hex << code;
    ASSERT_EQ(toHex(bytesOf(out)), toHex(want)) << std::hex << code;
  }
  // Without this count, an iconv that refused every code would agree with a table of zeros.
  EXPECT_GT(defined, 12000);  // the table is not mostly empty
}

TEST(KscTable, HangulSyllablesBothWaysAsIconvSays) {
  Iconv toKsc("CP949", "UCS-2LE");
  if (!toKsc.ok()) GTEST_SKIP() << "iconv has no CP949";
  // All 11172 syllables in one text each way.
  Bytes ucs, ksc;
  // The expected texts are built one syllable at a time through iconv. The library then gets each
  // whole text in a single call, which also tests how it steps from one character to the next.
  for (uint32_t u = 0xAC00; u <= 0xD7A3; ++u) {
    Bytes one;
    ASSERT_TRUE(toKsc.convert(unitLE(u), &one)) << std::hex << u;
    ASSERT_EQ(one.size(), 2u);
    Bytes le = unitLE(u);
    ucs.insert(ucs.end(), le.begin(), le.end());
    ksc.insert(ksc.end(), one.begin(), one.end());
  }
  BinStr gotKsc, gotUcs;
  ASSERT_EQ(Ucs2ToKsc(bin(ucs), gotKsc), 0);
  EXPECT_TRUE(bytesOf(gotKsc) == ksc);
  ASSERT_EQ(KscToUcs2(bin(ksc), gotUcs), 0);
  EXPECT_TRUE(bytesOf(gotUcs) == ucs);
}

TEST(KscUtf8, EveryUnitEncodesAsIconvSaysAndHangulRoundTrips) {
  Iconv toUtf8("UTF-8", "UCS-2LE");
  if (!toUtf8.ok()) GTEST_SKIP();
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    // The utf8_surrogate row further down covers 0xD800 without iconv.
    if (u >= 0xD800 && u <= 0xDFFF) continue;  // iconv refuses lone surrogates
    Bytes want;
    ASSERT_TRUE(toUtf8.convert(unitLE(u), &want));
    BinStr out;
    ASSERT_EQ(Ucs2ToUtf8(bin(unitLE(u)), out), 0);
    ASSERT_EQ(toHex(bytesOf(out)), toHex(want)) << std::hex << u;
    // Back to UCS-2: ASCII and Hangul survive, anything else is one "?" per
    // UTF-8 byte.
    BinStr back;
    ASSERT_EQ(Utf8ToUcs2(out, back), 0);
    Bytes expect;
    if (u < 0x80 || (u >= 0xAC00 && u <= 0xD7A3)) {
      expect = unitLE(u);
    } else {
      // U+00E9 is c3 a9 in UTF-8, so it comes back as 3f 00 3f 00. A three-byte character such as
      // U+4E00 comes back as three question marks.
      for (size_t i = 0; i < want.size(); ++i) expect.insert(expect.end(), {'?', 0});
    }
    ASSERT_EQ(toHex(bytesOf(back)), toHex(expect)) << std::hex << u;
  }
}

// One row: a conversion, its input, its result code and output.
struct Case {
  const char* name;
  std::function<int(const BinStr&, BinStr&)> fn;
  // Hex text, decoded before the call. A literal such as "41 42" therefore means two bytes, not
  // five characters.
  const char* in;
  int rc;
  const char* out;  // null: the output must keep its previous value
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KscCases : public ::testing::TestWithParam<Case> {};

TEST_P(KscCases, Converts) {
  const Case& c = GetParam();
  // The starting value tells an untouched output from a cleared one: hanja_refused must leave
  // "previous" in place, while utf8_odd must end up empty.
  BinStr out("previous");
  EXPECT_EQ(c.fn(bin(hex(c.in)), out), c.rc);
  if (c.out) {
    EXPECT_EQ(toHex(bytesOf(out)), toHex(hex(c.out)));
  } else {
    EXPECT_TRUE(out == "previous");
  }
}

const char kHong[] = "ed998d eab8b8 eb8f99";  // UTF-8 of the name Hong Gildong

// For KscToUcs2 the range decides between a zero unit and a refusal. 0x8220 lies inside 0x8141 to
// 0xC8FE and gives 00 00 with code 0, while 0x8140 and 0xCAA1 lie outside and give code 2.
// KscToUtf8 reports the same hanja as 1. A leftover odd byte becomes "?" in Ucs2ToKsc but fails
// Ucs2ToUtf8. The row names become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ksc, KscCases,
    ::testing::Values(
        Case{"hangul_b0a1", KscToUcs2, "b0 a1", 0, "00 ac"}, Case{"ext_8141", KscToUcs2, "81 41", 0, "02 ac"},
        Case{"symbol_a1a1", KscToUcs2, "a1 a1", 0, "00 30"}, Case{"ascii", KscToUcs2, "41 42", 0, "41 00 42 00"},
        Case{"euro_kept_undefined", KscToUcs2, "a2 e6 a2 e7", 0, "00 00 00 00"},
        Case{"hanja_refused", KscToUcs2, "ca a1", 2, nullptr},
        Case{"undefined_trail", KscToUcs2, "82 20", 0, "00 00"},
        Case{"below_range", KscToUcs2, "81 40", 2, nullptr}, Case{"lone_lead", KscToUcs2, "41 b0", 2, nullptr},
        Case{"ksc_empty", KscToUcs2, "", 0, ""},
        Case{"to_ksc_hangul", Ucs2ToKsc, "00 ac", 0, "b0 a1"}, Case{"to_ksc_symbol", Ucs2ToKsc, "00 30", 0, "3f"},
        Case{"to_ksc_ascii", Ucs2ToKsc, "41 00", 0, "41"}, Case{"to_ksc_odd", Ucs2ToKsc, "41 00 42", 0, "41 3f"},
        Case{"to_ksc_empty", Ucs2ToKsc, "", 0, ""},
        Case{"utf8_e9", Ucs2ToUtf8, "e9 00", 0, "c3 a9"}, Case{"utf8_hangul", Ucs2ToUtf8, "00 ac", 0, "ea b0 80"},
        Case{"utf8_surrogate", Ucs2ToUtf8, "00 d8", 0, "ed a0 80"},
        Case{"utf8_odd", Ucs2ToUtf8, "41 00 42", 1, ""},
        Case{"ucs_hangul", Utf8ToUcs2, "ea b0 80", 0, "00 ac"},
        Case{"ucs_two_byte_form", Utf8ToUcs2, "c3 a9", 0, "3f 00 3f 00"},
        Case{"ucs_han", Utf8ToUcs2, "e4 b8 80", 0, "3f 00 3f 00 3f 00"},
        Case{"ucs_cut_off", Utf8ToUcs2, "41 ea b0", 0, "41 00 3f 00 3f 00"},
        Case{"ucs_four_byte", Utf8ToUcs2, "f0 9f 98 80", 0, "3f 00 3f 00 3f 00 3f 00"},
        Case{"ucs_stray_continuation", Utf8ToUcs2, "80 41", 0, "3f 00 41 00"},
        Case{"name_to_ksc", Utf8ToKsc, kHong, 0, "c8 ab b1 e6 b5 bf"},
        Case{"accents_to_ksc", Utf8ToKsc, "63 61 66 c3 a9", 0, "63 61 66 3f 3f"},
        Case{"name_to_utf8", KscToUtf8, "c8 ab b1 e6 b5 bf", 0, kHong},
        Case{"hanja_to_utf8", KscToUtf8, "ca a1", 1, nullptr}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(KscBuffers, CapacityAndArgumentCodes) {
  // Larger than any capacity in the rows, so the limit under test is the number passed in, not the
  // real size of the array.
  uint8_t out[8];
  const uint8_t hangulKsc[] = {0xb0, 0xa1, 0x41};
  const uint8_t hangulUcs[] = {0x00, 0xac, 0x41, 0x00};
  struct Row {
    // The last argument carries the capacity in and the number of bytes written out.
    int (*fn)(const uint8_t*, int, uint8_t*, int*);
    const uint8_t* in;
    int len, cap, rc, written;
  } rows[] = {
      {KscToUcs2Buffer, hangulKsc, 3, 0, 1, 0},  {KscToUcs2Buffer, hangulKsc, 3, 3, 3, 2},
      {KscToUcs2Buffer, hangulKsc, 3, 4, 0, 4},  {Ucs2ToKscBuffer, hangulUcs, 4, 0, 1, 0},
      {Ucs2ToKscBuffer, hangulUcs, 4, 1, 3, 0},  {Ucs2ToKscBuffer, hangulUcs, 4, 2, 2, 2},
      {Ucs2ToKscBuffer, hangulUcs, 4, 3, 0, 3},
  };
  // The Korean input b0 a1 41 needs four bytes as UCS-2. With capacity 3 the first unit fits and
  // the second does not, giving code 3 with 2 written. The way back needs three bytes: capacity 1
  // cannot hold b0 a1 and gives code 3 with nothing written, while capacity 2 holds it but has no
  // room for the 41 and gives code 2.
  for (const Row& r : rows) {
    int n = r.cap;
    EXPECT_EQ(r.fn(r.in, r.len, out, &n), r.rc) << r.len << " cap " << r.cap;
    // With code 1 the count is not part of what is tested, so n is left unchecked.
    if (r.rc != 1) {
      EXPECT_EQ(n, r.written) << r.cap;
    }
  }
  int n = 8;
  EXPECT_EQ(KscToUcs2Buffer(hangulKsc, 3, nullptr, &n), 1);
  EXPECT_EQ(Ucs2ToKscBuffer(hangulUcs, 4, out, nullptr), 1);
}

TEST(KscBuffers, SwapUcs2Bytes) {
  Bytes b = hex("00 41 ac 00");
  EXPECT_EQ(SwapUcs2Bytes(b.data(), 4), 0);
  EXPECT_EQ(toHex(b), "410000ac");
  Bytes odd = hex("01 02 03 04 05");
  // An odd length is refused before any pair is swapped, as the unchanged bytes show.
  EXPECT_EQ(SwapUcs2Bytes(odd.data(), 5), 1);
  EXPECT_EQ(toHex(odd), "0102030405");
  // Zero and negative lengths count as success, and with zero even a null pointer is accepted.
  EXPECT_EQ(SwapUcs2Bytes(nullptr, 0), 0);
  EXPECT_EQ(SwapUcs2Bytes(b.data(), -2), 0);
}
