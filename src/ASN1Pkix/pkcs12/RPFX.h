// PFX ::= SEQUENCE { version INTEGER {v3(3)}, authSafe ContentInfo,
//     macData MacData OPTIONAL }
// AuthenticatedSafe ::= SEQUENCE OF ContentInfo   (RFC 7292 section 4)
// The version, the content types and the MAC are the container's to
// check; these records only carry them.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/RList.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/pkcs12/RMacData.h"

class RPFX : public RObject {
 public:
  enum : uint8_t { kMacData = 1 };

  int setVersion(int version) { return m_version.setInteger(version); }
  int setAuthSafe(const RContentInfo& authSafe);
  int setMacData(const RMacData& macData);
  int getVersion() const { return m_version.getInteger(); }
  RContentInfo& getAuthSafe() { return m_authSafe; }
  RMacData& getMacData() { return m_macData; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RContentInfo m_authSafe;
  RMacData m_macData;
};

class RAuthenticatedSafe : public zd::rec::RList<ASN1Sequence> {
 public:
  RAuthenticatedSafe() : RList("RAuthenticatedSafe", "m_SEQ") {}
  using RList::add;
  // 1 ("data") when the ContentInfo does not encode; nothing is appended then.
  int add(const RContentInfo& contentInfo) {
    RContentInfo copy(contentInfo);
    return RList::add(copy);
  }
};
