// The error trail: every failing method writes one report naming its own
// site and appends the text of the member that failed beneath it, so the
// outermost object ends up holding the whole chain, outside in:
//
//   [RCert.cpp:120]RCertificate::fromASN1Object-asnSeq(1),[ASN1Sequence.cpp:88]...
//
// ASN1Object, RObject, PObject and the crypto providers all write their
// reports through writeErrorReport, usually by the ZD_REPORT macro from
// inside a member function; a step that fails and returns writes both at
// once as `return ZD_FAIL(...)`.
#pragma once
#include <cstdarg>

#include "base/BinStr.h"
#include "base/Format.h"

namespace zd {

// text := "[%s:%d]%s::%s-%s(%d)" (base name of srcPath, line, cls, method,
// var, code), followed by "," and inner when inner is not empty.  inner is
// copied before text is overwritten, so it may be text's own contents.  A
// trail longer than the format limit is cut at its end: the outermost
// reports stay.
void writeErrorReport(BinStr& text, const char* srcPath, int line, const char* cls, const char* method,
                      const char* var, int code, const char* inner);


inline const char* errorInner(const char* s) { return s; }
inline const char* errorInner(const BinStr& s) { return s.c_str(); }

// Hands code to report and yields it, so the number a trail shows is the
// number the failing step returns.
template <class Code, class Report>
inline Code failWith(Code code, Report&& report) {
  report(code);
  return code;
}

}  // namespace zd

// From inside a member function of a class with
//   void setErrorInfo(const char* srcPath, int line, const char* cls,
//                     const char* method, const char* var, int code, const char* inner);
// records the calling site.  inner may be a const char* or a BinStr
// (typically another object's getErrorMessage()).
#define ZD_REPORT(cls, method, var, code, inner) \
  setErrorInfo(__FILE__, __LINE__, (cls), (method), (var), (code), ::zd::errorInner(inner))

// Reports like ZD_REPORT and is the code, evaluated once:
//   if (member.f() != 0) {
//     return ZD_FAIL(kCls, method, "member", 3, member.getErrorMessage());
//   }
// ZD_REPORT stays for the sites that report and go on.
#define ZD_FAIL(cls, method, var, code, inner)                                                     \
  ::zd::failWith((code), [&](int zdFailCode) {                                                     \
    setErrorInfo(__FILE__, __LINE__, (cls), (method), (var), zdFailCode, ::zd::errorInner(inner)); \
  })
