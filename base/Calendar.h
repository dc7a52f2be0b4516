// Proleptic Gregorian calendar arithmetic in 64 bits, independent of the
// machine's time zone: UTC fields to seconds since 1970-01-01 00:00:00 and
// the month lengths the time validators check against.
#pragma once
#include <cstdint>

namespace zd {

constexpr bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int daysInMonth(int64_t y, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (month == 2 && isLeapYear(y)) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to y-m-d (m 1..12, d 1..31); negative before 1970.
constexpr int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Seconds of the fields read as UTC.  Fields out of their range carry into
// the next larger one, as the C library's mktime does (month 13 is January
// of the next year, day 0 the last day of the month before).
constexpr int64_t utcSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                             int64_t second) {
  int64_t m0 = month - 1;
  int64_t carry = (m0 >= 0 ? m0 : m0 - 11) / 12;
  year += carry;
  m0 -= carry * 12;
  return (daysFromCivil(year, static_cast<int>(m0) + 1, 1) + day - 1) * 86400 + hour * 3600 + minute * 60 +
         second;
}

}  // namespace zd
