// The extension values that point from a certificate to its issuer and to
// where status information lives (RFC 5280): authorityKeyIdentifier,
// cRLDistributionPoints and authorityInfoAccess.  Decode only, but for the
// access list, which is also written as the locator of an OCSP request.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/names/RGeneralName.h"

// SEQUENCE { keyIdentifier [0] IMPLICIT OCTET STRING OPTIONAL,
//            authorityCertIssuer [1] IMPLICIT GeneralNames OPTIONAL,
//            authorityCertSerialNumber [2] IMPLICIT INTEGER OPTIONAL }
class RAuthorityKeyIdentifier : public RObject {
 public:
  enum : uint8_t { kKeyIdentifier = 0x01, kIssuer = 0x02, kSerial = 0x04 };

  // 4 when only one of issuer and serial number is there.
  int fromASN1Object(const BinStr& der);
  BinStr& getKeyIdentifier();
  RGeneralNames& getAuthorityCertIssuer() { return m_authorityCertIssuer; }
  // The magnitude octets (a leading 00 dropped); empty when absent; status
  // 1 for a negative serial number.
  BinStr& getAuthorityCertSerialNumberByteString();

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_keyIdentifier;
  RGeneralNames m_authorityCertIssuer;
  ASN1Integer m_authorityCertSerialNumber;
};

// DistributionPointName ::= CHOICE { fullName [0] IMPLICIT GeneralNames,
//     nameRelativeToCRLIssuer [1] IMPLICIT RelativeDistinguishedName }
class RDistributionPointName : public RObject {
 public:
  enum : uint8_t { kNone = 0, kFullName = 1, kNameRelativeToCRLIssuer = 2 };

  int fromASN1Object(const BinStr& der);
  RGeneralNames& getFullName() { return m_fullName; }

 private:
  RGeneralNames m_fullName;
  RRelativeDistinguishedName m_nameRelativeToCRLIssuer;
};

// DistributionPoint ::= SEQUENCE {
//     distributionPoint [0] EXPLICIT DistributionPointName OPTIONAL,
//     reasons [1] IMPLICIT BIT STRING OPTIONAL,
//     cRLIssuer [2] IMPLICIT GeneralNames OPTIONAL }
class RDistributionPoint : public RObject {
 public:
  enum : uint8_t { kDistributionPoint = 0x01, kReasons = 0x02, kCRLIssuer = 0x04 };

  RDistributionPoint() = default;
  explicit RDistributionPoint(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  int fromASN1Object(const BinStr& der);
  RDistributionPointName& getDistributionPoint() { return m_distributionPoint; }
  // bits := the octets after the unused-bits octet; 1 when the bit string
  // is empty.  The status is left as it was.
  int getReasons(BinStr& bits, unsigned int* unusedBits);
  RGeneralNames& getCRLIssuer() { return m_cRLIssuer; }

 private:
  RDistributionPointName m_distributionPoint;
  ASN1BitString m_reasons;
  RGeneralNames m_cRLIssuer;
};

class RCRLDistPointsSyntax : public zd::rec::RList<ASN1Sequence> {
 public:
  RCRLDistPointsSyntax() : RList("RCRLDistPointsSyntax", "m_SEQ") {}
  explicit RCRLDistPointsSyntax(const BinStr& der) : RCRLDistPointsSyntax() { m_nStatus = fromASN1Object(der); }
};

// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER,
//                                  accessLocation GeneralName }
class RAccessDescription : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  // "1 3 6 1 5 5 7 48 1" (OCSP), "1 3 6 1 5 5 7 48 2" (CA issuers); the
  // status is set on failure only.
  BinStr& getsetAccessMethod();
  RGeneralName& getAccessLocation() { return m_accessLocation; }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_accessMethod;
  RGeneralName m_accessLocation;
};

class RAuthorityInfoAccessSyntax : public zd::rec::RList<ASN1Sequence> {
 public:
  RAuthorityInfoAccessSyntax() : RList("RAuthorityInfoAccessSyntax", "m_SEQ") {}
  explicit RAuthorityInfoAccessSyntax(const BinStr& der) : RAuthorityInfoAccessSyntax() {
    m_nStatus = fromASN1Object(der);
  }
};
