// Base of every process class: a status, a result string handed out by
// reference from the getters, and the error trail.
#pragma once
#include <cstdint>

#include "base/BinStr.h"
#include "base/ErrorTrail.h"

class PObject {
 public:
  PObject() = default;
  virtual ~PObject() = default;

  int getStatus() const { return m_nStatus; }
  BinStr& getErrorMessage() { return m_bsErrorText; }
  // One report of the trail into the error text; the status is not changed.
  void setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var, int code,
                    const char* inner) {
    zd::writeErrorReport(m_bsErrorText, srcPath, line, cls, method, var, code, inner);
  }

 protected:
  int32_t m_nStatus = 0;
  BinStr m_bsResult;
  BinStr m_bsErrorText;
};
