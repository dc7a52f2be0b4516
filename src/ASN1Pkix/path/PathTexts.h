// The Korean result texts of path validation, in CP949 as the library
// shows them.  The literals stay readable UTF-8 in PathTexts.cpp and are
// converted there once.
#pragma once
#include "base/BinStr.h"

namespace zd::path {

enum Text {
  kIssuerExpiry,
  kNotYetValidLast,
  kNotYetValidIssuer,
  kExpiredLast,
  kExpiredIssuer,
  kNoCRLSign,
  kNoKeyCertSign,
  kNotSigning,
  kNotKeyManagement,
  kNotOCSP,
  kNotTSA,
  kPolicyNotAllowed,
  kSubjectOutsideLast,
  kSubjectOutsideIssuer,
  kSubjectInsideLast,
  kSubjectInsideIssuer,
  kAltNameOutsideLast,
  kAltNameOutsideIssuer,
  kAltNameInsideLast,
  kAltNameInsideIssuer,
  kTextCount
};

// The CP949 text; the validity texts hold two %s (certificate time, then
// validation time).
const BinStr& text(Text t);

}  // namespace zd::path
