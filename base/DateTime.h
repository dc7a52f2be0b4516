// Broken-down date and time (year, month, day, hour, minute, second) with
// conversions from and to time_t seconds of UTC and a strftime text form.
// time_t is 64 bits, so dates before 1970 and after 2038 convert like any
// other.
#pragma once
#include <cstdint>
#include <ctime>

#include "base/BinStr.h"

class DateTime {
 public:
  DateTime();
  virtual ~DateTime();

  // The zone's offset and daylight-saving flag for the current instant.
  void initZone();

  void setNowLocal();
  void setNowUTC();
  // Breaks t down as local time or as UTC; fields stay as they were when
  // the C library cannot break it down or the year does not fit the field.
  void setTime(time_t t, bool local);
  // t holds local time read as UTC: the fields become those of the instant
  // it names, by the zone's rules for that instant (daylight saving there
  // included), broken down as local time or as UTC.
  void setTimeShifted(time_t t, bool local);
  // The fields read as UTC; out-of-range fields carry over.
  time_t toTime() const;
  // The fields as text by a strftime pattern; empty when the result does not
  // fit 1023 characters.  Valid until the next format().
  BinStr& format(const char* pattern);
  // "year-month-day hour:minute:second" read as UTC; 1 to 6 when the text is
  // too long or the field of that number is missing.
  time_t parse(const char* text);

  int getYear() const { return year; }
  int getMonth() const { return month; }
  int getDay() const { return day; }
  int getHour() const { return hour; }
  int getMinute() const { return minute; }
  int getSecond() const { return second; }
  // UTC minus local time now, in seconds (-32400 nine hours east), and
  // whether daylight saving is in effect now.
  int getZoneOffset() const { return zoneOffset; }
  int getIsDst() const { return isDst; }

  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;

 private:
  int32_t zoneOffset = 0;
  int32_t isDst = 0;
  BinStr text;
};
