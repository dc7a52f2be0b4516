// The validity bounds the inspector returns, shown as the API shows them
// (local time, "%Y-%m-%d %H:%M:%S"), under two zones, compared with date(1)
// under the same TZ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/DateTime.h"
#include "src/QKProcess/cert/PCertUtil.h"
#include "tests/process/common/cert_der.h"

namespace {

using namespace zdtest;

std::string checkZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
  CertSpec certSpec;
  certSpec.validity = tlv(0x30, cat({tlvS(0x17, "600101000000Z"), tlvS(0x18, "20500101000000Z")}));
  PCertUtil u;
  EXPECT_EQ(0, u.parseCertificate(bin(buildCert(certSpec))));
  for (time_t t : {u.getNotBefore(), u.getNotAfter(), static_cast<time_t>(2147483648LL)}) {
    DateTime dt;
    dt.setTime(t, true);
    std::string expected;
    EXPECT_EQ(0, run(std::string("TZ=") + zone + " date -d @" + std::to_string(static_cast<long long>(t)) +
                         " '+%Y-%m-%d %H:%M:%S'",
                     &expected));
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
    EXPECT_EQ(expected, std::string(dt.format("%Y-%m-%d %H:%M:%S").c_str())) << zone << " " << t;
  }
  DateTime dt;
  dt.setTime(u.getNotAfter(), true);
  return dt.format("%Y-%m-%d %H:%M:%S").c_str();
}

// Nine hours east, without daylight saving (needs the zone data of tzdata).
TEST(CertUtilLocalTime, Seoul) { EXPECT_EQ("2050-01-01 09:00:00", checkZone("Asia/Seoul")); }
TEST(CertUtilLocalTime, Utc) { EXPECT_EQ("2050-01-01 00:00:00", checkZone("UTC")); }

}  // namespace
