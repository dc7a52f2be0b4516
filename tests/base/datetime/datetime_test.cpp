// DateTime.  Local time follows the zone's rules for each instant, so the
// zone-dependent checks run in one process under several TZ values, with
// and without daylight saving in effect; the oracle for seconds and for
// local time is the date command under the same TZ.
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstdlib>
#include <string>

#include "common/testutil.h"

namespace {

// Seconds or text by the date command, in the process's zone.
long long dateSeconds(const std::string& text, bool utc = true) {
  std::string out;
  EXPECT_EQ(zdtest::run(std::string("date ") + (utc ? "-u " : "") + "-d " + zdtest::shellQuote(text) + " +%s", &out),
            0)
      << text;
  return std::atoll(out.c_str());
}
std::string dateText(long long t, bool utc, const char* pattern = "+%Y-%m-%d %H:%M:%S") {
  std::string out;
  EXPECT_EQ(zdtest::run(std::string("date ") + (utc ? "-u " : "") + "-d @" + std::to_string(t) + " " +
                            zdtest::shellQuote(pattern),
                        &out),
            0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
std::string str(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// Times read and written in every zone: before 1970, the 32-bit limit and
// beyond, the last UTCTime year and the first GeneralizedTime one, and a
// southern summer and winter day.
const char* kTimes[] = {"1960-01-01 00:00:00", "1969-12-31 23:59:59", "1970-01-01 00:00:00",
                        "2011-01-01 00:00:00", "2012-02-29 12:34:56", "2038-01-19 03:14:07",
                        "2038-01-19 03:14:08", "2049-12-31 23:59:59", "2050-01-01 00:00:00",
                        "2106-02-07 06:28:16", "2030-01-02 03:04:05", "2030-07-02 03:04:05"};

// Zones without daylight saving (UTC, Korea) and with it, northern and
// southern, and one of 45 minutes (Chatham).
const char* const kZones[] = {"UTC", "Asia/Seoul", "America/New_York", "Australia/Sydney", "Pacific/Chatham"};

// "+1345" -> seconds east.
int secondsEast(const std::string& z) {
  const int v = std::atoi(z.c_str() + 1);
  return (z[0] == '-' ? -1 : 1) * ((v / 100) * 3600 + (v % 100) * 60);
}

}  // namespace

// The offset of the current instant, daylight saving included.
TEST(DateTime, ZoneOffsetIsTheOffsetNow) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    zdtest::ScopedZone tz(zone);
    const time_t now = time(nullptr);
    EXPECT_EQ(DateTime().getZoneOffset(), -secondsEast(dateText(now, false, "+%z")));
  }
}

TEST(DateTime, SecondsFieldsAndTextAgreeWithDate) {
  for (const char* zone : kZones) {
    zdtest::ScopedZone tz(zone);
    for (const char* text : kTimes) {
      SCOPED_TRACE(std::string(zone) + " " + text);
      const long long t = dateSeconds(text);
      DateTime dt;
      EXPECT_EQ(dt.parse(text), t);
      dt.setTime(t, false);
      EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), text);
      EXPECT_EQ(dt.toTime(), t);
      dt.setTime(t, true);
      EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), dateText(t, false));
      // The text read as local time names the instant date gives it, by
      // the rules in force then, not now.
      DateTime shifted;
      shifted.setTimeShifted(t, false);
      EXPECT_EQ(shifted.toTime(), dateSeconds(text, false));
      shifted.setTimeShifted(t, true);
      EXPECT_EQ(str(shifted.format("%Y-%m-%d %H:%M:%S")), text);
    }
  }
}

TEST(DateTime, LocalTimeFollowsDaylightSaving) {
  // Summer and winter in New York and Sydney, Seoul's own daylight saving
  // of 1988, and Chatham's 45 minutes.
  for (const char* zone : kZones) {
    zdtest::ScopedZone tz(zone);
    for (long long t : {1309478400LL /* 2011-07-01 */, 1293840000LL, 584323200LL /* 1988-07-07 */}) {
      DateTime dt;
      dt.setTime(t, true);
      EXPECT_EQ(str(dt.format("%Y-%m-%d %H:%M:%S")), dateText(t, false)) << zone << " " << t;
    }
  }
}

// Local times that occur twice or never: the hour Sydney's clocks go back
// names its earlier instant; the hour they skip is read with the offset
// before the change.
TEST(DateTime, LocalTimesAtTheChangesOfDaylightSaving) {
  zdtest::ScopedZone tz("Australia/Sydney");
  struct {
    const char* text;
    long long utc;
  } rows[] = {
      {"2025-04-06 02:30:00", dateSeconds("2025-04-05 15:30:00")},  // AEDT, +11
      {"2025-10-05 02:30:00", dateSeconds("2025-10-04 16:30:00")},  // AEST, +10: 03:30 AEDT
      {"2025-10-05 03:30:00", dateSeconds("2025-10-04 16:30:00")},
  };
  for (const auto& r : rows) {
    DateTime dt;
    dt.setTimeShifted(dt.parse(r.text), false);
    EXPECT_EQ(dt.toTime(), r.utc) << r.text;
  }
}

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
  // Times no calendar can hold leave the fields alone, and so does one whose
  // year the C library gives but the field cannot hold (2147483700: the
  // octets b0 f6 5a e8 9d c2 f0 00 read as a little-endian time).
  for (time_t t : {std::numeric_limits<time_t>::max(), std::numeric_limits<time_t>::min(),
                   static_cast<time_t>(0x00f0c29de85af6b0LL)}) {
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
