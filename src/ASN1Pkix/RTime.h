// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }, held as
// seconds since 1970-01-01 00:00:00 UTC in 64 bits, so dates from 2038 on
// and UTCTime years 1950-1969 are read and written correctly.  Encoded and
// decoded without an enclosing SEQUENCE.  Certificates, CRLs, OCSP and trust
// lists share it.
#pragma once
#include <cstdint>
#include <ctime>

#include "src/ASN1/RecordCodec.h"

class RTime : public RObject {
 public:
  enum : uint8_t { kNone = 0, kUTCTime = 1, kGeneralizedTime = 2 };

  // The choice follows the time: UTCTime for 1950 to 2049, GeneralizedTime
  // outside those years.
  int setUTCTime(time_t t);
  int64_t getTime() const { return m_time; }
  // The time as UTCTime or GeneralizedTime text, whatever the choice.
  BinStr& getUTCTime();
  BinStr& getGeneralizedTime();

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  int64_t m_time = 0;
};

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }
class RValidity : public RObject {
 public:
  int64_t getNotBefore() const { return m_notBefore.getTime(); }
  int64_t getNotAfter() const { return m_notAfter.getTime(); }
  RTime& getNotBeforeTime() { return m_notBefore; }
  RTime& getNotAfterTime() { return m_notAfter; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RTime m_notBefore;
  RTime m_notAfter;
};
