#include "base/DateTime.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "base/Calendar.h"

namespace {

struct ZoneCache {
  int32_t offset;
  int32_t dst;
};

// Computed on the first DateTime of the process and never again: a change of
// the machine's zone while the process runs is not seen.
const ZoneCache& zoneCache() {
  static ZoneCache cache;
  static std::once_flag once;
  std::call_once(once, [] {
    time_t now = time(nullptr);
    struct tm local {}, utc {};
    localtime_r(&now, &local);
    cache.dst = local.tm_isdst > 0 ? 1 : 0;
    time_t asLocal = mktime(&local);
    gmtime_r(&now, &utc);
    // mktime reads the UTC fields (tm_isdst 0) as local standard time, so the
    // difference is the zone's standard offset, daylight saving left out.
    time_t utcAsLocal = mktime(&utc);
    cache.offset = static_cast<int32_t>(utcAsLocal - asLocal);
  });
  return cache;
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
  const ZoneCache& z = zoneCache();
  zoneOffset = z.offset;
  isDst = z.dst;
}

void DateTime::setNowLocal() { setTime(time(nullptr), true); }

void DateTime::setNowUTC() { setTime(time(nullptr), false); }

void DateTime::setTime(time_t t, bool local) {
  struct tm tm {};
  if ((local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) == nullptr) return;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
}

void DateTime::setTimeShifted(time_t t, bool local) {
  time_t shifted;
  if (__builtin_add_overflow(t, static_cast<time_t>(zoneOffset), &shifted)) return;  // no calendar holds it
  setTime(shifted, local);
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
