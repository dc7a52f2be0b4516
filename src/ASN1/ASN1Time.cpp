/*
 * Checks the text of UTCTime and GeneralizedTime values and turns it into seconds since 1970, or
 * writes the text from such seconds. Decoding and the text setters both pass through one check
 * function for the type, which reads the fields by position and sets the time as its last step. A
 * text that fails therefore leaves the stored time as it was. The setGMTTime functions go the
 * other way with gmtime_r and store seconds and text together, after a range check.
 */
#include "src/ASN1/ASN1Time.h"

#include <cstring>

#include "base/Calendar.h"

namespace {

const char kUtcCls[] = "ASN1UTCTime";
const char kGenCls[] = "ASN1GeneralizedTime";
const char kInvalidGMTFormat[] = "Invalid GMT Format";
const char kUtcFormatError[] = "%s : UTC Time Format Error";

// The field of `count` characters at 1-based position `pos`; -1 unless all
// of them are digits.
int field(const unsigned char* t, int pos, int count) {
  int v = 0;
  for (int i = pos - 1; i < pos - 1 + count; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

// Reads a field into *out; false when it is not digits or out of [lo, hi].
bool read(const unsigned char* t, int pos, int count, int lo, int hi, int* out) {
  *out = field(t, pos, count);
  // The lower limits passed in this code are 0 or 1, so the -1 that field returns for a non-digit
  // fails the same comparison.
  return *out >= lo && *out <= hi;
}

const unsigned char* bytesOf(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
// A null text counts as length 0, which both check functions reject as too short.
int lengthOf(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

}  // namespace

// ---------------------------------------------------------------- UTCTime

int ASN1UTCTime::fromASN1Object(const BinStr& der) {
  int rc = ZD_DECODE_AS(der, 23, kUtcCls, "TagType(%d) is not ASN1_TAG_UTCTIME");
  if (rc != 0) return rc;
  // The check also sets m_GMTTime, so decoding cannot succeed without it.
  if (checkUTCTime(m_bsValue.data(), m_bsValue.getLength()) != 0) {
    return ZD_FAIL(kUtcCls, "fromASN1Object", "checkUTCTime", 3, m_bsErrorText);
  }
  return 0;
}

int ASN1UTCTime::setValue(const unsigned char* p, int n) {
  // The check comes first because the contents must stay as they are when the text is refused.
  if (checkUTCTime(p, n) != 0) return 1;
  return ASN1Object::setValue(p, n);
}

int ASN1UTCTime::setValue(const char* text) { return setValue(bytesOf(text), lengthOf(text)); }

bool ASN1UTCTime::fitsUTCTime(time_t t) {
  struct tm tm {};
  // tm_year counts from 1900, so 50 is 1950 and 149 is 2049. Two year digits can express just
  // these hundred years under the rule in checkUTCTime.
  return gmtime_r(&t, &tm) && tm.tm_year >= 50 && tm.tm_year <= 149;
}

int ASN1UTCTime::setGMTTime(time_t t) {
  struct tm tm {};
  if (!fitsUTCTime(t) || !gmtime_r(&t, &tm)) {
    return ZD_FAIL(kUtcCls, "setGMTTime", "m_GMTTime", 1,
                   zd::format("%lld cannot be represented as UTCTime (years 1950 to 2049)",
                              static_cast<long long>(t)));
  }
  BinStr text;
  // The remainder gives the two digits that checkUTCTime maps back: 149 is written as 49 and read
  // as 2049, 50 is written as 50 and read as 1950.
  text.format("%02d%02d%02d%02d%02d%02dZ", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
              tm.tm_sec);
  m_GMTTime = t;
  m_bsValue = text;
  return 0;
}

int ASN1UTCTime::checkUTCTime(const unsigned char* t, int n) {
  // With n at 0, a null pointer is not read and falls to the length test below.
  if (!t) n = 0;
  const BinStr text(t, n);
  auto fail = [&](int code, const char* var, const char* fmt) {
    return ZD_FAIL(kUtcCls, "checkUTCTime", var, code, zd::format(fmt, text.c_str()));
  };
  // The shortest form, YYMMDDhhmmZ, has 11 characters. From here on, the ten digits up to the
  // minutes can be read without a further bounds check.
  if (n < 11) return fail(1, "length", kInvalidGMTFormat);
  int yy = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read(t, 9, 2, 0, 59, &minute)) return fail(2, "nMin", "%s : minutes error");
  if (!read(t, 7, 2, 0, 23, &hour)) return fail(3, "nHour", "%s : hour error");
  if (!read(t, 3, 2, 1, 12, &month)) return fail(4, "nMonth", "%s : month error");
  if ((yy = field(t, 1, 2)) < 0) return fail(13, "nYear", kUtcFormatError);
  // 49 becomes 2049 and 50 becomes 1950.
  const int year = yy < 50 ? 2000 + yy : 1900 + yy;
  // The highest day depends on the year and the month, so both must be settled before this test.
  if (!read(t, 5, 2, 1, zd::daysInMonth(year, month), &day))
    return fail(month == 2 ? 5 : 6, "nDay", "%s : day error");

  int64_t offset = 0;  // local time minus UTC
  // The length selects the form: 11 and 13 end in Z, without and with seconds; 15 and 17 end in a
  // sign and hhmm.
  if (n == 11 || n == 13) {
    if (t[n - 1] != 'Z') return fail(n == 11 ? 7 : 8, "length", kUtcFormatError);
  } else if (n == 15 || n == 17) {
    const unsigned char sign = t[n - 5];
    int offHour = 0, offMinute = 0;
    if (sign != '+' && sign != '-') return fail(10, "length", kUtcFormatError);
    // Positions count from 1, so n - 1 is where the last two digits start and n - 3 where the two
    // before them do.
    if (!read(t, n - 1, 2, 0, 59, &offMinute)) return fail(11, "length", kUtcFormatError);
    if (!read(t, n - 3, 2, 0, 23, &offHour)) return fail(12, "length", kUtcFormatError);
    offset = (sign == '+' ? 1 : -1) * (offHour * 3600 + offMinute * 60);
  } else {
    return fail(13, "length", kUtcFormatError);
  }
  // The forms of 11 and 15 characters carry no seconds, and second stays 0 for them.
  if ((n == 13 || n == 17) && !read(t, 11, 2, 0, 59, &second))
    return fail(9, "length", "%s : sec error");

  // The offset is subtracted because the text gives local time: 2401010900+0900 has an offset of
  // 32400 and means 00:00 UTC that day.
  m_GMTTime = static_cast<time_t>(zd::utcSeconds(year, month, day, hour, minute, second) - offset);
  return 0;
}

// -------------------------------------------------------- GeneralizedTime

int ASN1GeneralizedTime::fromASN1Object(const BinStr& der, bool check) {
  int rc = ZD_DECODE_AS(der, 24, kGenCls, "TagType(%d) is not ASN1_TAG_GENERALIZEDTIME");
  if (rc != 0) return rc;
  if (CheckGMTTime(m_bsValue.data(), m_bsValue.getLength(), check) != 0) {
    return ZD_FAIL(kGenCls, "fromASN1Object", "checkGMTTime", 3, m_bsErrorText);
  }
  return 0;
}

int ASN1GeneralizedTime::setValue(const unsigned char* p, int n) {
  // The inner report is wrapped in one of this method, and the contents stay untouched on failure.
  if (CheckGMTTime(p, n, true) != 0) {
    return ZD_FAIL(kGenCls, "setValue", "checkGMTTime", 1, m_bsErrorText);
  }
  return ASN1Object::setValue(p, n);
}

int ASN1GeneralizedTime::setValue(const char* text) { return setValue(bytesOf(text), lengthOf(text)); }

int ASN1GeneralizedTime::setGMTTime(time_t t, int fraction) {
  struct tm tm {};
  // The text has four year digits, so years outside 0000 to 9999 are turned away before
  // formatting.
  if (!gmtime_r(&t, &tm) || tm.tm_year < -1900 || tm.tm_year > 9999 - 1900) {
    return ZD_FAIL(kGenCls, "setGMTTime", "m_GMTTime", 1,
                   zd::format("%lld cannot be represented as GeneralizedTime (years 0000 to 9999)",
                              static_cast<long long>(t)));
  }
  BinStr text;
  text.format("%04d%02d%02d%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
              tm.tm_sec);
  m_GMTTime = t;
  m_nFraction = fraction;
  m_nFractionDigits = 0;
  m_bsValue = text;
  return 0;
}

int ASN1GeneralizedTime::CheckGMTTime(const unsigned char* t, int n, bool /*check*/) {
  if (!t) n = 0;
  const BinStr text(t, n);
  auto fail = [&](int code, const char* var, const char* fmt) {
    return ZD_FAIL(kGenCls, "CheckGMTTime", var, code, zd::format(fmt, text.c_str()));
  };
  // Fourteen digits and the Z make 15, so the fixed fields below lie inside the text.
  if (n < 15) return fail(1, "length", kInvalidGMTFormat);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read(t, 13, 2, 0, 59, &second)) return fail(2, "nSec", "%s : seconds error");
  if (!read(t, 11, 2, 0, 59, &minute)) return fail(3, "nMin", "%s : minutes error");
  if (!read(t, 9, 2, 0, 23, &hour)) return fail(4, "nHour", "%s : hour error");
  if (!read(t, 5, 2, 1, 12, &month)) return fail(5, "nMonth", "%s : month error");
  if ((year = field(t, 1, 4)) < 0) return fail(8, "nYear", "%s : invalid format");
  if (!read(t, 7, 2, 1, zd::daysInMonth(year, month), &day))
    return fail(month == 2 ? 6 : 7, "nDay", "%s : day error");
  if (t[n - 1] != 'Z') return fail(8, "data", "%s : invalid format");

  // Between the seconds and the 'Z': nothing, or '.' and at least one digit.
  int fraction = 0, digits = 0;
  // The number of characters between the seconds and the Z. For 20240101000000.05Z, n is 18 and
  // tail is 3, which gives fraction 5 with 2 digits. A lone dot has tail 1 and is refused.
  const int tail = n - 15;
  if (tail > 0) {
    if (t[14] != '.' || tail < 2) return fail(8, "data", "%s : invalid format");
    for (int i = 15; i < n - 1; ++i) {
      if (t[i] < '0' || t[i] > '9') return fail(8, "data", "%s : invalid format");
      // Nine digits stay within an int, as 999999999 does, while a tenth could overflow it. Later
      // digits are still checked, just not added.
      if (digits < 9) {
        fraction = fraction * 10 + (t[i] - '0');
        ++digits;
      }
    }
  }
  // Time and fraction are assigned after the last check, so they change together or not at all.
  m_GMTTime = static_cast<time_t>(zd::utcSeconds(year, month, day, hour, minute, second));
  m_nFraction = fraction;
  m_nFractionDigits = digits;
  return 0;
}
