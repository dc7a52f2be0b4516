// UTCTime and GeneralizedTime.  Oracles: the date command for seconds, and
// openssl's reading of the validity of a copy of Debian's CA bundle and of
// the PKITS certificates.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "base/Base64.h"
#include "common/testutil.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Time.h"

using zdtest::shellQuote;

namespace {

// The length is passed explicitly, so zero bytes inside the text survive; strOf does the same on
// the way back.
BinStr binOf(const std::string& s) { return BinStr(s.data(), static_cast<int>(s.size())); }
std::string strOf(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// Seconds of each line of texts, by one run of the date command.
std::vector<long long> dateSeconds(const std::vector<std::string>& texts) {
  // One process for the whole list keeps large tests fast. The result is matched to the input by
  // position, so a line that date skipped would shift all later values; the size check at the end
  // catches that.
  const std::string file = zdtest::scratchDir() + "/dates.txt";
  std::string all;
  for (const auto& t : texts) all += t + "\n";
  zdtest::writeFile(file, zdtest::bytes(all));
  std::string out;
  EXPECT_EQ(zdtest::run("date -u -f " + shellQuote(file) + " +%s", &out), 0);
  std::vector<long long> secs;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) secs.push_back(std::atoll(line.c_str()));
  EXPECT_EQ(secs.size(), texts.size());
  return secs;
}

// A time TLV read by the type its tag names; false when it is refused.
bool readTime(const BinStr& tlv, long long* seconds) {
  // Only tag 23 goes to UTCTime. Anything else, even an empty buffer, goes to GeneralizedTime,
  // whose own checks refuse what is not a time. On refusal the output is left untouched.
  if (tlv.getLength() > 0 && tlv.data()[0] == 23) {
    ASN1UTCTime t;
    if (t.fromASN1Object(tlv) != 0) return false;
    *seconds = t.getGMTTime();
    return true;
  }
  ASN1GeneralizedTime g;
  if (g.fromASN1Object(tlv, true) != 0) return false;
  *seconds = g.getGMTTime();
  return true;
}

// notBefore and notAfter of a certificate, walked with the sequence type.
bool validity(const BinStr& der, long long* notBefore, long long* notAfter) {
  ASN1Sequence cert(der);
  if (cert.getStatus() != 0) return false;
  // getComponent returns a reference to one shared result, so each component is copied before it
  // is parsed further.
  ASN1Sequence tbs(BinStr(cert.getComponent(0)));
  if (tbs.getStatus() != 0) return false;
  // The version is optional and context-tagged, which the tag lookup reports as -2. Serial,
  // signature algorithm and issuer come before the validity, so it is component 4 with a version
  // and 3 without.
  const int first = tbs.getComponentTag(0) == -2 ? 1 : 0;  // [0] version
  ASN1Sequence v(BinStr(tbs.getComponent(first + 3)));
  return v.getStatus() == 0 && v.getComponentCount() == 2 && readTime(BinStr(v.getComponent(0)), notBefore) &&
         readTime(BinStr(v.getComponent(1)), notAfter);
}

}  // namespace

// One text, the type, and the seconds (as the date command reads the UTC
// text given) or the code of refusal.
struct TimeCase {
  // The contents bytes alone, without tag and length; the decoding step adds those.
  const char* text;
  bool generalized;
  const char* utc;  // date's input for the expected seconds; null when refused
  // The number belongs to the checker that returned it. A bad month is 4 from checkUTCTime and 5
  // from CheckGMTTime, so codes cannot be carried over between the two halves of the table.
  int code;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.text; }

class TimeTexts : public ::testing::TestWithParam<TimeCase> {};

// Each text goes through the direct check and then through decoding. Only the object that the
// row's type selects is used; the other one stays idle.
TEST_P(TimeTexts, ValidateAndConvert) {
  const TimeCase& c = GetParam();
  const int n = static_cast<int>(std::strlen(c.text));
  const auto* p = reinterpret_cast<const unsigned char*>(c.text);
  ASN1UTCTime u;
  ASN1GeneralizedTime g;
  int rc = c.generalized ? g.CheckGMTTime(p, n, true) : u.checkUTCTime(p, n);
  EXPECT_EQ(rc, c.code);
  const long long got = c.generalized ? g.getGMTTime() : u.getGMTTime();
  if (c.utc) {
    // The expected value comes from the date command and not from a constant, at the price of one
    // process per accepted row.
    EXPECT_EQ(got, dateSeconds({c.utc})[0]);
  } else {
    EXPECT_EQ(got, 0);  // a refused text leaves the time as it was
  }
  // Decoding reports the same refusal as code 3.
  std::string tlv = std::string{static_cast<char>(c.generalized ? 24 : 23), static_cast<char>(n)} + c.text;
  int drc = c.generalized ? g.fromASN1Object(binOf(tlv)) : u.fromASN1Object(binOf(tlv));
  // Decoding folds each of the checker's codes into 3; the detailed code is seen only when the
  // checker is called directly.
  EXPECT_EQ(drc, c.code ? 3 : 0);
}

// Two-digit years 50 to 99 mean 19xx and 00 to 49 mean 20xx. An offset is subtracted to reach UTC:
// 1001010000+0900 is 15:00 on the day before, and 491231233000-0100 lands in 2050 although its
// written year is 49. Leap years follow the full rule, so 29 February passes in 2000 and fails in
// 2100. A fraction does not change the seconds.
INSTANTIATE_TEST_SUITE_P(
    Time, TimeTexts,
    ::testing::Values(
        TimeCase{"700101000000Z", false, "1970-01-01 00:00:00", 0},
        TimeCase{"380119031407Z", false, "2038-01-19 03:14:07", 0},
        TimeCase{"380119031408Z", false, "2038-01-19 03:14:08", 0},
        TimeCase{"491231235959Z", false, "2049-12-31 23:59:59", 0},
        TimeCase{"500101000000Z", false, "1950-01-01 00:00:00", 0},
        TimeCase{"600101000000Z", false, "1960-01-01 00:00:00", 0},
        TimeCase{"1001010000Z", false, "2010-01-01 00:00:00", 0},
        TimeCase{"1001010000+0900", false, "2009-12-31 15:00:00", 0},
        TimeCase{"100101000030-0130", false, "2010-01-01 01:30:30", 0},
        TimeCase{"491231233000-0100", false, "2050-01-01 00:30:00", 0},
        TimeCase{"120229000000Z", false, "2012-02-29 00:00:00", 0},
        TimeCase{"100101000000", false, nullptr, 13},
        TimeCase{"10010100000Z", false, nullptr, 13},
        TimeCase{"100101000", false, nullptr, 1},
        TimeCase{"100230000000Z", false, nullptr, 5},
        TimeCase{"000229000000Z", false, "2000-02-29 00:00:00", 0},
        TimeCase{"100229000000Z", false, nullptr, 5},
        TimeCase{"100431000000Z", false, nullptr, 6},
        TimeCase{"101301000000Z", false, nullptr, 4},
        TimeCase{"100101240000Z", false, nullptr, 3},
        TimeCase{"100101xx0000Z", false, nullptr, 3},
        TimeCase{"1001010060Z", false, nullptr, 2},
        TimeCase{"1001010000X", false, nullptr, 7},
        TimeCase{"100101000000X", false, nullptr, 8},
        TimeCase{"100101000060Z", false, nullptr, 9},
        TimeCase{"100101000060+0100", false, nullptr, 9},
        TimeCase{"1001010000*0900", false, nullptr, 10},
        TimeCase{"1001010000+0960", false, nullptr, 11},
        TimeCase{"1001010000+2400", false, nullptr, 12},
        TimeCase{"1001010000+ 900", false, nullptr, 12},
        TimeCase{" 0010100000Z", false, nullptr, 13},
        TimeCase{"x00101000000Z", false, nullptr, 13},
        TimeCase{"20100101000000Z", true, "2010-01-01 00:00:00", 0},
        TimeCase{"20100101000000.123Z", true, "2010-01-01 00:00:00", 0},
        TimeCase{"19600101000000Z", true, "1960-01-01 00:00:00", 0},
        TimeCase{"20380119031408Z", true, "2038-01-19 03:14:08", 0},
        TimeCase{"20500101000000Z", true, "2050-01-01 00:00:00", 0},
        TimeCase{"99991231235959Z", true, "9999-12-31 23:59:59", 0},
        TimeCase{"00000101000000Z", true, "0000-01-01 00:00:00", 0},
        TimeCase{"20000229000000Z", true, "2000-02-29 00:00:00", 0},
        TimeCase{"20100101000000", true, nullptr, 1},
        TimeCase{"201001010000000", true, nullptr, 8},
        TimeCase{"2010010100Z", true, nullptr, 1},
        TimeCase{"20100101000060Z", true, nullptr, 2},
        TimeCase{"20100101006000Z", true, nullptr, 3},
        TimeCase{"20100101240000Z", true, nullptr, 4},
        TimeCase{"20101301000000Z", true, nullptr, 5},
        TimeCase{"21000229000000Z", true, nullptr, 6},
        TimeCase{"20100431000000Z", true, nullptr, 7},
        TimeCase{"2O100101000000Z", true, nullptr, 8},
        TimeCase{"20100101000000+0900", true, nullptr, 8},
        TimeCase{"20100101000000.Z", true, nullptr, 8},
        TimeCase{"20100101000000.1aZ", true, nullptr, 8},
        TimeCase{"20100101000000xyZ", true, nullptr, 8}),
    [](const ::testing::TestParamInfo<TimeCase>& i) {
      // The index keeps the names unique once punctuation is replaced: 1001010000+0900 and
      // 1001010000*0900 would otherwise both end as 1001010000_0900.
      std::string n = std::to_string(i.index) + "_";
      // isalnum is undefined for negative values, hence the cast to unsigned char.
      for (const char* p = i.param.text; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST(TimeTypes, FractionKeepsItsScale) {
  struct Row {
    const char* text;
    int fraction, digits;
  } rows[] = {{"20100101000000.123Z", 123, 3}, {"20100101000000.5Z", 5, 1}, {"20100101000000.05Z", 5, 2},
              {"20100101000000.1234567890123Z", 123456789, 9}, {"20100101000000Z", 0, 0}};
  for (const Row& r : rows) {
    ASN1GeneralizedTime g;
    ASSERT_EQ(g.setValue(r.text), 0) << r.text;
    EXPECT_EQ(g.getGMTTime(), 1262304000);
    EXPECT_EQ(g.getFraction(), r.fraction) << r.text;
    EXPECT_EQ(g.getFractionDigits(), r.digits) << r.text;
    // The stored text keeps all its digits, also those the number dropped.
    EXPECT_TRUE(g.getValue() == r.text);
  }
}

TEST(TimeTypes, WritingFromSeconds) {
  const std::vector<std::string> texts = {"1960-01-01 00:00:00", "2010-01-01 00:00:00", "2038-01-19 03:14:08",
                                          "2049-12-31 23:59:59", "2050-01-01 00:00:00", "1949-12-31 23:59:59"};
  const std::vector<long long> secs = dateSeconds(texts);
  // A null entry marks a time outside 1950 to 2049, which a two-digit year cannot express. The
  // last two texts lie one second beyond either end of that window.
  const char* utc[] = {"600101000000Z", "100101000000Z", "380119031408Z", "491231235959Z", nullptr, nullptr};
  const char* gen[] = {"19600101000000Z", "20100101000000Z", "20380119031408Z", "20491231235959Z",
                       "20500101000000Z", "19491231235959Z"};
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    ASN1UTCTime u;
    ASN1GeneralizedTime g;
    // fitsUTCTime has to agree with setGMTTime, so that a caller may use it to choose between the
    // two types.
    EXPECT_EQ(ASN1UTCTime::fitsUTCTime(secs[i]), utc[i] != nullptr);
    EXPECT_EQ(u.setGMTTime(secs[i]), utc[i] ? 0 : 1);
    // After a refusal the fresh object is still empty; no partial text is left behind.
    EXPECT_EQ(strOf(u.getValue()), utc[i] ? utc[i] : "");
    ASSERT_EQ(g.setGMTTime(secs[i], 0), 0);
    EXPECT_EQ(strOf(g.getValue()), gen[i]);
    // What is written reads back as the same seconds.
    ASN1UTCTime u2;
    ASN1GeneralizedTime g2;
    if (utc[i]) {
      ASSERT_EQ(u2.fromASN1Object(u.toASN1Object()), 0);
      EXPECT_EQ(u2.getGMTTime(), secs[i]);
    }
    ASSERT_EQ(g2.fromASN1Object(g.toASN1Object(), true), 0);
    EXPECT_EQ(g2.getGMTTime(), secs[i]);
  }
  ASN1UTCTime u;
  EXPECT_EQ(u.setGMTTime(2524608000LL), 1);  // 2050 cannot be a UTCTime
  EXPECT_NE(std::string(u.getErrorMessage().c_str()).find("ASN1UTCTime::setGMTTime-m_GMTTime(1)"), std::string::npos);
  ASN1GeneralizedTime g;
  // This is the first second of year 10000, one past what a four-digit year can hold.
  EXPECT_EQ(g.setGMTTime(253402300800LL, 0), 1);  // year 10000
}

TEST(TimeTypes, SettersValidateAndKeepTheOldValue) {
  ASN1UTCTime u;
  ASSERT_EQ(u.setValue("100101000000Z"), 0);
  // The checker's code for 30 February is 5, but the setter returns 1 for any refusal; the 5
  // survives only in the message.
  EXPECT_EQ(u.setValue(BinStr("100230000000Z")), 1);
  EXPECT_TRUE(u.getValue() == "100101000000Z");
  EXPECT_EQ(u.getGMTTime(), 1262304000);
  EXPECT_NE(std::string(u.getErrorMessage().c_str()).find("checkUTCTime-nDay(5),100230000000Z : day error"),
            std::string::npos);
  ASN1GeneralizedTime g;
  // Four characters fail the length check before any field is read.
  EXPECT_EQ(g.setValue("2010"), 1);
  EXPECT_NE(std::string(g.getErrorMessage().c_str()).find("setValue-checkGMTTime(1),"), std::string::npos);
  EXPECT_NE(std::string(g.getErrorMessage().c_str()).find("CheckGMTTime-length(1),Invalid GMT Format"),
            std::string::npos);
  // Tag checks.
  EXPECT_EQ(u.fromASN1Object(binOf(std::string("\x18\x0f" "20100101000000Z"))), 2);
  EXPECT_EQ(g.fromASN1Object(binOf(std::string("\x17\x0d" "100101000000Z"))), 2);
  EXPECT_EQ(g.fromASN1Object(binOf(std::string("\x80\x0f" "20100101000000Z")), true), 0);  // IMPLICIT
  EXPECT_EQ(g.getPrimitiveTag(), 24);
  // A tag without a length fails in the header, before the type is looked at.
  EXPECT_EQ(u.fromASN1Object(binOf(std::string("\x17"))), 1);
}

TEST(TimeTypes, ValidityOfRealCertificatesAsOpensslReadsIt) {
  // The CA bundle and the PKITS certificates in one PEM file, so that one
  // openssl run prints every validity, in order.
  std::vector<BinStr> ders;
  // This text collects what openssl will read and ders what our decoder will read. Both must grow
  // in the same order, since the results are compared by position.
  std::string all;
  std::ifstream bundle(zdtest::vectorsDir() + "/pkix/ca_bundle.pem");
  ASSERT_TRUE(bundle.good());
  std::string line, block;
  while (std::getline(bundle, line)) {
    // Any text in front of a certificate stays in its block, so the PEM decoder is also run over
    // such lines. The block is passed on and emptied at each END line.
    block += line + "\n";
    if (line.rfind("-----END CERTIFICATE-----", 0) == 0) {
      BinStr der;
      ASSERT_EQ(pemDecodeTyped(PEM_CERTIFICATE, binOf(block), der), 0);
      ders.push_back(der);
      all += block;
      block.clear();
    }
  }
  const size_t caCount = ders.size();
  // The lower bounds here and after the second loop stop the test from passing on missing or
  // cut-down input.
  ASSERT_GT(caCount, 50u);
  // These files are taken as DER as they stand and are turned into PEM only for openssl.
  for (const std::string& f : zdtest::listFiles(zdtest::cryptoVectorsDir() + "/x509/PKITS_data/certs", ".crt")) {
    zdtest::Bytes b = zdtest::readFile(f);
    ders.push_back(BinStr(b.data(), static_cast<int>(b.size())));
    BinStr pem;
    ASSERT_EQ(pemEncode(PEM_CERTIFICATE, ders.back(), pem), 0);
    all += strOf(pem) + "\n";
  }
  ASSERT_GT(ders.size(), caCount + 300);
  const std::string file = zdtest::scratchDir() + "/validity.pem";
  zdtest::writeFile(file, zdtest::bytes(all));
  std::string out;
  // crl2pkcs7 packs all certificates into one PKCS #7 structure, and pkcs7 prints them one after
  // another. The pattern asks for exactly twelve leading spaces, and so picks only the two
  // validity lines of each certificate.
  ASSERT_EQ(zdtest::run("openssl crl2pkcs7 -nocrl -certfile " + shellQuote(file) +
                            " | openssl pkcs7 -print_certs -text -noout | grep -E '^ {12}Not (Before|After) *:'",
                        &out),
            0);
  std::vector<std::string> texts;
  std::istringstream in(out);
  // Skips the first colon and the space after it, leaving a date text that the date command can
  // read.
  for (std::string l; std::getline(in, l);) texts.push_back(l.substr(l.find(':') + 2));
  // Two lines for each certificate, notBefore at 2i and notAfter at 2i + 1; any other count would
  // pair the wrong ones below.
  ASSERT_EQ(texts.size(), 2 * ders.size());
  const std::vector<long long> secs = dateSeconds(texts);

  int past2049 = 0, before1970 = 0;
  for (size_t i = 0; i < ders.size(); ++i) {
    long long nb = 0, na = 0;
    ASSERT_TRUE(validity(ders[i], &nb, &na)) << i;
    EXPECT_EQ(nb, secs[2 * i]) << i << " notBefore " << texts[2 * i];
    EXPECT_EQ(na, secs[2 * i + 1]) << i << " notAfter " << texts[2 * i + 1];
    // The comparison adds 0 or 1. The limit is the first second of 2050, from which on a UTCTime
    // no longer serves.
    past2049 += na >= 2524608000LL;
    before1970 += nb < 0;
  }
  // The material holds the cases that matter: times past 2049 and before 1970.
  EXPECT_GT(past2049, 0);
  EXPECT_GT(before1970, 0);
}

TEST(TimeTypes, RandomTextsAreRefusedOrReadBackExactly) {
  // Texts of every form with fields near their ranges, one character in
  // two of them replaced by a random one.
  std::mt19937 rng(1106);
  // The first four forms are UTCTime, without and with seconds and with an offset; the last two
  // are GeneralizedTime, without and with a fraction.
  const char* kForms[] = {"%02d%02d%02d%02d%02dZ", "%02d%02d%02d%02d%02d%02dZ", "%02d%02d%02d%02d%02d+%02d%02d",
                          "%02d%02d%02d%02d%02d%02d-%02d%02d", "%04d%02d%02d%02d%02d%02dZ",
                          "%04d%02d%02d%02d%02d%02d.%dZ"};
  const char kPool[] = "0123456789Z+-. x";
  int accepted = 0;
  for (int i = 0; i < 50000; ++i) {
    // The bound is included, so r(13) can yield the invalid months 0 and 13 as well as the valid
    // ones.
    auto r = [&](int hi) { return static_cast<int>(rng() % static_cast<unsigned>(hi + 1)); };
    const int form = r(5);
    char buf[64];
    // All eight values are passed for each form, and snprintf ignores those a form does not use.
    // The longest result has 18 characters, well inside the buffer.
    std::snprintf(buf, sizeof buf, kForms[form], form >= 4 ? r(9999) : r(99), r(13), r(32), r(24), r(60), r(60),
                  r(24), r(60));
    std::string s(buf);
    // About half of the texts are altered. The pool's size is reduced by one so that its
    // terminating zero is never picked.
    if (r(1)) s[rng() % s.size()] = kPool[rng() % (sizeof kPool - 1)];
    const int n = static_cast<int>(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    ASN1UTCTime u;
    ASN1GeneralizedTime g;
    // An accepted text's seconds, written again and read back, are the same.
    if (u.checkUTCTime(p, n) == 0) {
      ++accepted;
      ASN1UTCTime again;
      // An accepted text may still be refused here: an offset can move it out of 1950 to 2049, as
      // 491231233000-0100 does. Such texts are skipped.
      if (u.setGMTTime(u.getGMTTime()) == 0) {
        ASSERT_EQ(again.fromASN1Object(u.toASN1Object()), 0) << s;
        ASSERT_EQ(again.getGMTTime(), u.getGMTTime()) << s;
      }
    }
    if (g.CheckGMTTime(p, n, true) == 0) {
      ++accepted;
      ASN1GeneralizedTime again;
      // No such exception is made here: this type accepts no offsets, so the year stays within
      // four digits and writing has to succeed.
      ASSERT_EQ(g.setGMTTime(g.getGMTTime(), 0), 0) << s;
      ASSERT_EQ(again.fromASN1Object(g.toASN1Object()), 0) << s;
      ASSERT_EQ(again.getGMTTime(), g.getGMTTime()) << s;
    }
  }
  // Guards against an empty test: if nearly all texts were refused, the round trips above would
  // hardly run.
  EXPECT_GT(accepted, 5000);
}
