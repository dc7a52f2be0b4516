/*
 * Checks how error reports are worded and chained. writeErrorReport puts file, line, place, code
 * and an optional inner text into one string, and a small holder shows the same through the
 * ZD_REPORT macro. Each holder passes on the text of the one below it, so the finished trail reads
 * from the outermost failure inwards.
 */
#include "base/ErrorTrail.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A minimal holder of a trail, shaped like the library's bases.
struct Holder {
  BinStr text;
  void setErrorInfo(const char* path, int line, const char* cls, const char* method, const char* var, int code,
                    const char* inner) {
    zd::writeErrorReport(text, path, line, cls, method, var, code, inner);
  }
  void fail(const char* var, int code, const BinStr& inner) { ZD_REPORT("Holder", "fail", var, code, inner); }
};

// The path is cut after its last slash or backslash, so one that ends in a slash leaves an empty
// file name. A null or empty inner text also drops the comma before it.
TEST(ErrorTrail, ReportFormat) {
  struct Case {
    const char* path;
    const char* inner;
    const char* expect;
  } cases[] = {
      {"/a/b/RCert.cpp", "", "[RCert.cpp:7]C::m-v(3)"},
      {"/a/b/RCert.cpp", nullptr, "[RCert.cpp:7]C::m-v(3)"},
      {"RCert.cpp", "inner", "[RCert.cpp:7]C::m-v(3),inner"},
      {"c:\\src\\x.cpp", "a,b", "[x.cpp:7]C::m-v(3),a,b"},
      {"/src/dir/", "", "[:7]C::m-v(3)"},
  };
  for (const Case& c : cases) {
    BinStr t("old text");
    zd::writeErrorReport(t, c.path, 7, "C", "m", "v", 3, c.inner);
    EXPECT_EQ(std::string(t.c_str()), c.expect) << c.path;
  }
}

TEST(ErrorTrail, ChainsOutsideInAndMayQuoteItself) {
  Holder inner, middle, outer;
  inner.fail("nRemainLen", 1, BinStr("ASN1 Format(Length) Error"));
  middle.fail("asnSeq", 1, inner.text);
  outer.fail("m_tbs", 2, middle.text);
  std::string t = outer.text.c_str();
  // Position 0 means the newest report comes first, with the older ones behind it.
  EXPECT_EQ(t.find("[error_trail_test.cpp:"), 0u);
  size_t a = t.find("Holder::fail-m_tbs(2),[");
  size_t b = t.find("Holder::fail-asnSeq(1),[");
  size_t c = t.find("Holder::fail-nRemainLen(1),ASN1 Format(Length) Error");
  // A failed find gives npos, the largest value, so the ordering and the last check together prove
  // that all three reports are present.
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << t;
  // A report whose inner text is the holder's own previous text.
  outer.fail("again", 9, outer.text);
  EXPECT_NE(std::string(outer.text.c_str()).find("(9),[error_trail_test.cpp:"), std::string::npos);
}

TEST(ErrorTrail, LongTrailIsCutKeepingTheOutermostReport) {
  BinStr t;
  std::string huge(6000, 'x');
  zd::writeErrorReport(t, "f.cpp", 1, "Outer", "m", "v", 1, huge.c_str());
  // Too long a trail is shortened, not refused as BinStr::format would do, so the outermost report
  // survives.
  EXPECT_EQ(t.getLength(), BinStr::kFormatMax - 1);
  EXPECT_EQ(std::string(t.c_str()).rfind("[f.cpp:1]Outer::m-v(1),xxx", 0), 0u);
  // Percent signs in outside data are data, never directives.
  BinStr m = zd::format("Value(%s) is not ASN1 OID Format", "%n%s%d");
  EXPECT_EQ(std::string(m.c_str()), "Value(%n%s%d) is not ASN1 OID Format");
}

}  // namespace
