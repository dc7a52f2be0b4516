// The version setters of the CMS records that take versions 0 to 4 only
// (CMSVersion as far as SignedData and SignerInfo go).
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RObject.h"

namespace zd::cms {

// 0, 1 ("version") for a value outside 0 to 4, which leaves member as it
// was, 2 ("m_version") when the INTEGER refuses it.
inline int setVersion(RObject& rec, const char* file, int line, const char* cls, ASN1Integer& member, int version) {
  if (version < 0 || version > 4) {
    rec.setErrorInfo(file, line, cls, "setVersion", "version", 1, "Data version is incorrect.");
    return 1;
  }
  if (member.setInteger(version) != 0) {
    rec.setErrorInfo(file, line, cls, "setVersion", "m_version", 2, member.getErrorMessage().c_str());
    return 2;
  }
  return 0;
}

}  // namespace zd::cms

#define ZD_CMS_SET_VERSION(cls, member, version) ::zd::cms::setVersion(*this, __FILE__, __LINE__, (cls), (member), (version))
