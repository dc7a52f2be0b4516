// The session's standalone OCSP wrappers, which the library does not offer:
// each reaches its own export (named in the detail text) and answers 1007;
// nothing is copied out on the failure.
#include "jni/JniApiSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/ErrorTable.h"

namespace {

TEST(JniOcspWrappers, EachReachesItsExport) {
  BinStr a("a"), b("b"), url("http://ocsp.test"), out("untouched"), second("untouched"), text("untouched");
  int c = 7;
  const struct {
    const char* exportName;
    std::function<int(JniApiSession&)> call;
  } kCases[] = {
      {"TAVO_OCSP_MakeOCSPReq", [&](JniApiSession& s) { return s.ocspMakeOCSPReq2(a, a, b, out, second); }},
      {"TAVO_OCSP_SendAndRecv", [&](JniApiSession& s) { return s.ocspSendAndRecv(url, a, b, out); }},
      {"TAVO_OCSP_ProcessResMsg", [&](JniApiSession& s) { return s.ocspProcessResMsg(a, b, out, text, 0); }},
      {"TAVO_OCSP_VerifyResMsg", [&](JniApiSession& s) { return s.ocspVerifyResMsg(a, b, 0, out); }},
      {"TAVO_OCSP_GetCertStatus", [&](JniApiSession& s) { return s.ocspGetCertStatus(1, 2, text, &c); }},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.exportName);
    JniApiSession s;
    EXPECT_EQ(k.call(s), 1007);
    EXPECT_STREQ(s.shortMsg().c_str(), GetErrMsgOfCode(1007));
    const std::string detail = s.detailMsg().c_str();
    EXPECT_EQ(detail.rfind("ErrCode=1007,ErrMsg=[" + std::string(k.exportName) + "] ", 0), 0u) << detail;
  }
  EXPECT_STREQ(out.c_str(), "untouched");
  EXPECT_STREQ(text.c_str(), "untouched");
  EXPECT_EQ(c, 7);
}

}  // namespace
