#include "base/DateTime.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "base/Calendar.h"

namespace {

// UTC minus local time at the instant t, by the zone's rules for t
// (daylight saving included); false when the C library cannot break t down.
bool offsetAt(time_t t, time_t& offset) {
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return false;
  return !__builtin_sub_overflow(t, timegm(&local), &offset);
}

// The instant whose local time, read as UTC, is wall: the offset is the one
// in force at the instant named.  The instant lies within a day of wall, so
// the offsets a day before, at and a day after wall are the candidates.  A
// local time that occurs twice (clocks set back) names the earlier instant;
// one that never occurs (clocks set forward) is read with the offset in
// force before the change.
bool instantOfLocal(time_t wall, time_t& t) {
  bool found = false, haveEarliest = false;
  time_t earliest = 0;
  for (const time_t day : {-86400, 0, 86400}) {
    time_t probe = 0, offset = 0, candidate = 0, offsetThere = 0;
    if (__builtin_add_overflow(wall, day, &probe) || !offsetAt(probe, offset)) continue;
    if (__builtin_add_overflow(wall, offset, &candidate)) continue;
    if (!haveEarliest) {
      earliest = candidate;
      haveEarliest = true;
    }
    if (!offsetAt(candidate, offsetThere) || offsetThere != offset) continue;
    if (!found || candidate < t) t = candidate;
    found = true;
  }
  if (!found && haveEarliest) {
    t = earliest;
    found = true;
  }
  return found;
}

// atoi over [b, e): blanks, a sign, digits up to the first non-digit;
// saturates instead of overflowing.
int readInt(const char* b, const char* e) {
  while (b < e && (*b == ' ' || (*b >= '\t' && *b <= '\r'))) ++b;
  bool neg = false;
  if (b < e && (*b == '+' || *b == '-')) neg = (*b++ == '-');
  long long v = 0;
  for (; b < e && *b >= '0' && *b <= '9'; ++b) {
    v = v * 10 + (*b - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

bool isDelimiter(char c) { return c == '-' || c == ':' || c == ' '; }

}  // namespace

DateTime::DateTime() { initZone(); }

DateTime::~DateTime() = default;

void DateTime::initZone() {
  // The zone's rules for the current instant, asked afresh: a process that
  // runs across a change of daylight saving sees it.
  const time_t now = time(nullptr);
  struct tm local {};
  time_t offset = 0;
  if (localtime_r(&now, &local) == nullptr || !offsetAt(now, offset)) return;
  zoneOffset = static_cast<int32_t>(offset);
  isDst = local.tm_isdst > 0 ? 1 : 0;
}

void DateTime::setNowLocal() { setTime(time(nullptr), true); }

void DateTime::setNowUTC() { setTime(time(nullptr), false); }

void DateTime::setTime(time_t t, bool local) {
  struct tm tm {};
  if ((local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) == nullptr) return;
  // The C library holds years up to INT_MAX + 1900 in tm_year; the field
  // holds less.
  int32_t fullYear = 0;
  if (__builtin_add_overflow(tm.tm_year, 1900, &fullYear)) return;
  year = fullYear;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
}

void DateTime::setTimeShifted(time_t t, bool local) {
  time_t instant = 0;
  if (!instantOfLocal(t, instant)) return;  // no calendar holds it
  setTime(instant, local);
}

time_t DateTime::toTime() const {
  return static_cast<time_t>(zd::utcSeconds(year, month, day, hour, minute, second));
}

BinStr& DateTime::format(const char* pattern) {
  text.clear();
  if (!pattern) return text;
  // Normalises the fields and fills the weekday and the day of the year.
  time_t t = toTime();
  struct tm tm {};
  if (gmtime_r(&t, &tm) == nullptr) return text;
  char buf[1024];
  std::memset(buf, 0, sizeof buf);
  size_t n = strftime(buf, sizeof buf, pattern, &tm);
  if (n == 0) return text;
  text.setData(buf, static_cast<int>(n));
  return text;
}

time_t DateTime::parse(const char* in) {
  if (!in) return 1;
  size_t len = strnlen(in, 30);
  if (len >= 30) return 1;
  // Six fields split at '-', ':' and blanks, a run of them counting as one.
  int fields[6];
  const char* p = in;
  const char* end = in + len;
  for (int k = 0; k < 6; ++k) {
    while (p < end && isDelimiter(*p)) ++p;
    if (p == end) return k + 1;
    const char* b = p;
    while (p < end && !isDelimiter(*p)) ++p;
    fields[k] = readInt(b, p);
  }
  return static_cast<time_t>(zd::utcSeconds(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]));
}
