// RTime is a CHOICE held as seconds rather than as its alternative's value:
// it writes a fresh UTCTime or GeneralizedTime from the seconds and reads
// the seconds out of whichever it meets, so it encodes and decodes by hand.
#include "src/ASN1Pkix/RTime.h"

#include "src/ASN1/ASN1Time.h"

static const char* const kClass = "RTime";

// The alternative is settled here, once, from the time itself; encoding later needs just m_time
// and the mask.
int RTime::setUTCTime(time_t t) {
  m_time = static_cast<int64_t>(t);
  // Times outside the years UTCTime can hold are written as GeneralizedTime.
  m_ucBitMask = ASN1UTCTime::fitsUTCTime(t) ? kUTCTime : kGeneralizedTime;
  return 0;
}

BinStr& RTime::getUTCTime() {
  m_nStatus = 0;
  // Emptied before the conversion, so a time that cannot be expressed gives an empty text together
  // with status 1.
  m_bsResult.clear();
  ASN1UTCTime asnUtcTime;
  if (asnUtcTime.setGMTTime(static_cast<time_t>(m_time)) != 0) {
    ZD_REPORT(kClass, "getUTCTime", "asnUtcTime", 1, asnUtcTime.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = asnUtcTime.getValue();
  return m_bsResult;
}

BinStr& RTime::getGeneralizedTime() {
  m_nStatus = 0;
  m_bsResult.clear();
  ASN1GeneralizedTime asnGeneralTime;
  if (asnGeneralTime.setGMTTime(static_cast<time_t>(m_time), 0) != 0) {
    ZD_REPORT(kClass, "getGeneralizedTime", "asnGeneralTime", 1, asnGeneralTime.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = asnGeneralTime.getValue();
  return m_bsResult;
}

const BinStr& RTime::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  const time_t t = static_cast<time_t>(m_time);
  // The range is asked again instead of relying on the mask. A time marked kUTCTime that lies
  // outside those years falls through to the next branch and is written as GeneralizedTime.
  if (m_ucBitMask == kUTCTime && ASN1UTCTime::fitsUTCTime(t)) {
    ASN1UTCTime asnUtcTime;
    if (asnUtcTime.setGMTTime(t) != 0) {
      ZD_REPORT(kClass, "toASN1Object", "asnUtcTime", 1, asnUtcTime.getErrorMessage());
      m_nStatus = 1;
      return m_bsResult;
    }
    m_bsResult = asnUtcTime.toASN1Object();
    return m_bsResult;
  }
  if (m_ucBitMask == kUTCTime || m_ucBitMask == kGeneralizedTime) {
    ASN1GeneralizedTime asnGeneralTime;
    if (asnGeneralTime.setGMTTime(t, 0) != 0) {
      ZD_REPORT(kClass, "toASN1Object", "asnGeneralTime", 2, asnGeneralTime.getErrorMessage());
      m_nStatus = 2;
      return m_bsResult;
    }
    m_bsResult = asnGeneralTime.toASN1Object();
    return m_bsResult;
  }
  // Reached when no alternative is chosen, as after a failed fromASN1Object. The result is then
  // empty with status 3.
  ZD_REPORT(kClass, "toASN1Object", "m_ucBitMask", 3, "Any component is not chosen.");
  m_nStatus = 3;
  return m_bsResult;
}

int RTime::fromASN1Object(const BinStr& der) {
  // Cleared first, so every failing return below leaves no choice and toASN1Object refuses to
  // write. m_time is assigned on success only: after a failure getTime still gives the earlier
  // time, so check the return value.
  m_ucBitMask = kNone;
  ASN1Object asnObj;
  if (asnObj.fromASN1Object(der) != 0) {
    return ZD_FAIL(kClass, "fromASN1Object", "asnObj", 1, asnObj.getErrorMessage());
  }
  // The generic parse above serves to learn the tag; the matching class then parses the same bytes
  // again. 23 is the universal tag number of UTCTime, 24 that of GeneralizedTime.
  switch (asnObj.getPrimitiveTag()) {
    case 23: {
      ASN1UTCTime asnUtcTime;
      if (asnUtcTime.fromASN1Object(der) != 0) {
        return ZD_FAIL(kClass, "fromASN1Object", "asnUtcTime", 2, asnUtcTime.getErrorMessage());
      }
      // Kept as seconds, so the original text is not retained and encoding builds it anew.
      m_time = static_cast<int64_t>(asnUtcTime.getGMTTime());
      m_ucBitMask = kUTCTime;
      return 0;
    }
    case 24: {
      ASN1GeneralizedTime asnGeneralTime;
      if (asnGeneralTime.fromASN1Object(der, true) != 0) {
        return ZD_FAIL(kClass, "fromASN1Object", "asnGeneralTime", 3, asnGeneralTime.getErrorMessage());
      }
      m_time = static_cast<int64_t>(asnGeneralTime.getGMTTime());
      m_ucBitMask = kGeneralizedTime;
      return 0;
    }
    default:
      return ZD_FAIL(kClass, "fromASN1Object", "asnObj", 4, "Unknown component is chosen.");
  }
}

// Each time keeps its own choice, so a validity from 2049 to 2050 holds a UTCTime followed by a
// GeneralizedTime.
const zd::rec::RecordLayout& RValidity::layout() {
  // The times' tags are checked by RTime itself.
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RValidity, m_notBefore).decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RValidity, m_notAfter).decodeCodes(5, 6).encodeCode(2),
  };
  // Neither time is optional: one component or three are refused with code 2.
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT("RValidity", fields)
      .exactly(2, 2, "The number of components is not 2.").encodeCode(3);
  return s;
}
