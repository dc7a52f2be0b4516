// UTCTime and GeneralizedTime: a time held both as its ASN.1 text and as
// seconds since 1970-01-01 00:00:00 UTC.  The text is validated field by
// field (every field must be digits) and converted to seconds; setGMTTime
// writes the text from seconds.  Seconds are 64-bit: UTCTime covers the
// years 1950 to 2049, GeneralizedTime 0000 to 9999, and a writer that has a
// choice uses UTCTime up to 2049 and GeneralizedTime from 2050
// (fitsUTCTime).
#pragma once
#include <cstdint>
#include <ctime>

#include "src/ASN1/ASN1Object.h"

class ASN1UTCTime : public ASN1Object {
 public:
  ASN1UTCTime() { m_ucPrimitiveTag = 23; }

  // Decodes, checks the tag (code 2) and the text (code 3), sets the time.
  int fromASN1Object(const BinStr& der) override;
  // The setters validate the text first (1 on failure, contents kept).
  int setValue(const unsigned char* p, int n) override;
  int setValue(const BinStr& value) override { return setValueThroughBytes(value); }
  int setValue(const char* text) override;

  // YYMMDDhhmmssZ of t; 1 when t lies outside the years 1950 to 2049.
  int setGMTTime(time_t t);
  time_t getGMTTime() const { return m_GMTTime; }
  // Whether t can be written as UTCTime.
  static bool fitsUTCTime(time_t t);

  // Validates a UTCTime text (YYMMDDhhmm[ss]Z or YYMMDDhhmm[ss]+-hhmm) and,
  // when it is valid, sets the time.  0 or the code of the first fault.
  int checkUTCTime(const unsigned char* text, int n);

 private:
  time_t m_GMTTime = 0;
};

class ASN1GeneralizedTime : public ASN1Object {
 public:
  ASN1GeneralizedTime() { m_ucPrimitiveTag = 24; }

  // Both decoders check the tag (code 2) and the text (code 3) and set the
  // time, so every value accepted has its time.
  int fromASN1Object(const BinStr& der) override { return fromASN1Object(der, true); }
  virtual int fromASN1Object(const BinStr& der, bool check);
  int setValue(const unsigned char* p, int n) override;
  int setValue(const BinStr& value) override { return setValueThroughBytes(value); }
  int setValue(const char* text) override;

  // YYYYMMDDhhmmssZ of t (no fraction in the text); 1 outside the years 0000
  // to 9999.
  int setGMTTime(time_t t, int fraction);
  time_t getGMTTime() const { return m_GMTTime; }
  // The fractional seconds as the digits of the text give them: 123 with
  // 3 digits is .123, 5 with 2 digits .05.  Digits past the ninth are dropped.
  int32_t getFraction() const { return m_nFraction; }
  int32_t getFractionDigits() const { return m_nFractionDigits; }

  // Validates YYYYMMDDhhmmss[.f...]Z and, when valid, sets time and
  // fraction.  0 or the code of the first fault.  check is kept for callers:
  // every valid text converts, so it no longer changes the result.
  int CheckGMTTime(const unsigned char* text, int n, bool check);

 private:
  time_t m_GMTTime = 0;
  int32_t m_nFraction = 0;
  int32_t m_nFractionDigits = 0;
};
