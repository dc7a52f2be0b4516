// One entry of a CRL's revokedCertificates:
//   SEQUENCE { userCertificate INTEGER, revocationDate Time,
//              crlEntryExtensions Extensions OPTIONAL }
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RTime.h"

class RRevokedCertificate : public RObject {
 public:
  enum : uint8_t { kCrlEntryExtensions = 1 };

  // The revoked serial number: all contents octets, sign octet included,
  // the form in which serials are compared.
  BinStr& getUserCertificate();
  RTime& getRevocationDate() { return m_revocationDate; }
  // Meaningful when kCrlEntryExtensions is set.
  RExtensions& getCrlEntryExtensions() { return m_crlEntryExtensions; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  // A revocation date that is no valid Time reads as UTCTime 0 (1970) and
  // the entry still decodes: a CRL is not refused for one bad entry date.
  class LenientTime : public RTime {
   public:
    int fromASN1Object(const BinStr& der) {
      if (RTime::fromASN1Object(der) != 0) setUTCTime(0);
      return 0;
    }
  };

  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_userCertificate;
  LenientTime m_revocationDate;
  RExtensions m_crlEntryExtensions;
};
