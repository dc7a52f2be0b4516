// DateTime.  The zone is cached once per process, so the zone-dependent
// tests run in child processes of this program, one per TZ; the oracle for
// seconds and for local time is the date command.
#include "base/DateTime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <limits>
#include <cstdlib>
#include <string>

#include "common/testutil.h"

namespace {

const char* kZoneVar = "ZD_TEST_ZONE";

// Seconds or text by the date command, in the process's zone.
long long dateSeconds(const std::string& utcText) {
  std::string out;
  EXPECT_EQ(zdtest::run("date -u -d " + zdtest::shellQuote(utcText) + " +%s", &out), 0) << utcText;
  return std::atoll(out.c_str());
}
std::string dateText(long long t, bool utc) {
  std::string out;
  EXPECT_EQ(zdtest::run(std::string("date ") + (utc ? "-u " : "") + "-d @" + std::to_string(t) +
                            " '+%Y-%m-%d %H:%M:%S'", &out),
            0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
std::string str(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// Times read and written in every zone: before 1970, the 32-bit limit and
// beyond, the last UTCTime year and the first GeneralizedTime one.
const char* kTimes[] = {"1960-01-01 00:00:00", "1969-12-31 23:59:59", "1970-01-01 00:00:00",
                        "2011-01-01 00:00:00", "2012-02-29 12:34:56", "2038-01-19 03:14:07",
                        "2038-01-19 03:14:08", "2049-12-31 23:59:59", "2050-01-01 00:00:00",
                        "2106-02-07 06:28:16"};

}  // namespace

// Runs this program once per zone with the DateTimeInZone tests registered.
TEST(DateTime, EveryZoneInItsOwnProcess) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  for (const char* zone : {"UTC", "Asia/Seoul", "America/New_York"}) {
    std::string out;
    int rc = zdtest::run(std::string("TZ=") + zone + " " + kZoneVar + "=" + zone + " " + zdtest::shellQuote(self) +
                             " --gtest_filter='DateTimeInZone.*' 2>&1",
                         &out);
    EXPECT_EQ(rc, 0) << zone << "\n" << out;
    EXPECT_NE(out.find("[  PASSED  ] 3 tests."), std::string::npos) << zone << "\n" << out;
  }
}

namespace {

// The zone tests exist only in the child processes, so a normal run lists
// no skipped tests.
std::string zoneName() { return getenv(kZoneVar) ? getenv(kZoneVar) : ""; }

void zoneOffsetIsTheStandardOffset() {
  const std::string zone = zoneName();
  int want = zone == "Asia/Seoul" ? -32400 : zone == "America/New_York" ? 18000 : 0;
  EXPECT_EQ(DateTime().getZoneOffset(), want);
  EXPECT_EQ(DateTime().getZoneOffset(), want);  // the cache, once more
}

void secondsFieldsAndTextAgreeWithDate() {
  for (const char* text : kTimes) {
    SCOPED_TRACE(text);
    const long long t = dateSeconds(text);
    DateTime dt;
    EXPECT_EQ(dt.parse(text), t);
    dt.setTime(t, false);
    EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), text);
    EXPECT_EQ(dt.toTime(), t);
    dt.setTime(t, true);
    EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), dateText(t, false));
    // Local fields read as UTC lie the zone's offset away.
    DateTime shifted;
    shifted.setTimeShifted(t, false);
    EXPECT_EQ(shifted.toTime(), t + shifted.getZoneOffset());
  }
}

void localTimeFollowsDaylightSaving() {
  // Summer and winter in New York, and Seoul's own daylight saving of 1988.
  for (long long t : {1309478400LL /* 2011-07-01 */, 1293840000LL, 584323200LL /* 1988-07-07 */}) {
    DateTime dt;
    dt.setTime(t, true);
    EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), dateText(t, false)) << t;
  }
}

class ZoneTest : public ::testing::Test {
 public:
  explicit ZoneTest(void (*body)()) : m_body(body) {}
  void TestBody() override { m_body(); }

 private:
  void (*m_body)();
};

const bool kZoneTestsRegistered = [] {
  if (!getenv(kZoneVar)) return false;
  struct {
    const char* name;
    void (*body)();
  } tests[] = {{"ZoneOffsetIsTheStandardOffset", zoneOffsetIsTheStandardOffset},
               {"SecondsFieldsAndTextAgreeWithDate", secondsFieldsAndTextAgreeWithDate},
               {"LocalTimeFollowsDaylightSaving", localTimeFollowsDaylightSaving}};
  for (const auto& t : tests) {
    void (*body)() = t.body;
    ::testing::RegisterTest("DateTimeInZone", t.name, nullptr, nullptr, __FILE__, __LINE__,
                            [body]() -> ::testing::Test* { return new ZoneTest(body); });
  }
  return true;
}();

}  // namespace

TEST(DateTime, FormatNormalisesAndBoundsTheText) {
  DateTime dt;
  dt.setTime(1293840000, false);
  EXPECT_EQ(dt.getYear(), 2011);
  EXPECT_EQ(dt.getMonth(), 1);
  EXPECT_EQ(dt.getDay(), 1);
  EXPECT_EQ(str(dt.format("%Y%m%d%H%M%S")), "20110101000000");
  dt.month = 13;
  EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), "2012-01-01 00:00:00");
  dt.month = 3;
  dt.day = 0;
  EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), "2011-02-28 00:00:00");
  dt.second = -1;
  EXPECT_EQ(str(dt.format("%a %j %H:%M:%S")), "Sun 058 23:59:59");
  EXPECT_EQ(str(dt.format(std::string(1100, 'x').c_str())), "");
  EXPECT_EQ(str(dt.format(std::string(1023, 'x').c_str())).size(), 1023u);
  EXPECT_EQ(str(dt.format("")), "");
  EXPECT_EQ(str(dt.format(nullptr)), "");
  // Times no calendar can hold leave the fields alone.
  for (time_t t : {std::numeric_limits<time_t>::max(), std::numeric_limits<time_t>::min()}) {
    DateTime kept;
    kept.setTime(86400, false);
    kept.setTime(t, false);
    kept.setTimeShifted(t, true);
    EXPECT_EQ(str(kept.format("%Y-%m-%d %H:%M:%S")), "1970-01-02 00:00:00");
  }
  // Fields no calendar can hold give an empty text, not a crash.
  dt.year = INT_MAX;
  dt.month = INT_MAX;
  EXPECT_EQ(str(dt.format("%Y")), "");
}

TEST(DateTime, ParseCodes) {
  struct Row {
    std::string text;
    long long result;
  } rows[] = {
      {"2011-01-01 00:00:00", 1293840000},
      {"2011--01 - 01  00::00:00 x", 1293840000},  // runs of delimiters count as one
      {"2011-01-01", 4},
      {"2011-01-01 00:00", 6},
      {"", 1},
      {std::string(30, '1'), 1},
      {"2011-01-01 00:00:00" + std::string(10, ' '), 1293840000},  // 29 characters
      {"2011/01/01 00:00:00", 5},
      {"2011-xx-01 00:00:00", 1291161600},  // atoi reads xx as 0: month 0 is December 2010
  };
  DateTime dt;
  for (const Row& r : rows) EXPECT_EQ(dt.parse(r.text.c_str()), r.result) << r.text;
  EXPECT_EQ(dt.parse(nullptr), 1);
  // A year beyond int saturates instead of overflowing.
  EXPECT_EQ(dt.parse("99999999999-1-1 0:0:0"), dt.parse("2147483647-1-1 0:0:0"));
}
