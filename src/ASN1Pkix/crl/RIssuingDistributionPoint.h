// The value of the issuingDistributionPoint CRL extension (RFC 5280,
// implicitly tagged module):
//   IssuingDistributionPoint ::= SEQUENCE {
//       distributionPoint          [0] DistributionPointName OPTIONAL,
//       onlyContainsUserCerts      [1] BOOLEAN DEFAULT FALSE,
//       onlyContainsCACerts        [2] BOOLEAN DEFAULT FALSE,
//       onlySomeReasons            [3] ReasonFlags OPTIONAL,
//       indirectCRL                [4] BOOLEAN DEFAULT FALSE,
//       onlyContainsAttributeCerts [5] BOOLEAN DEFAULT FALSE }
// Decode only.  Fields are looked for in this order; one out of order or
// unknown is passed over.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"

class RIssuingDistributionPoint : public RObject {
 public:
  // Presence bits; an absent BOOLEAN reads FALSE.
  enum : uint8_t {
    kDistributionPoint = 0x01, kOnlyContainsUserCerts = 0x02, kOnlyContainsCACerts = 0x04,
    kOnlySomeReasons = 0x08, kIndirectCRL = 0x10, kOnlyContainsAttributeCerts = 0x20
  };

  RIssuingDistributionPoint();
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

  RDistributionPointName& getDistributionPoint() { return m_distributionPoint; }
  bool getOnlyContainsUserCerts() { return isTrue(m_onlyContainsUserCerts); }
  bool getOnlyContainsCACerts() { return isTrue(m_onlyContainsCACerts); }
  bool getIndirectCRL() { return isTrue(m_indirectCRL); }
  bool getOnlyContainsAttributeCerts() { return isTrue(m_onlyContainsAttributeCerts); }
  // The ReasonFlags bit string, empty when absent.
  ASN1BitString& getOnlySomeReasons() { return m_reasons; }

 private:
  // A scope flag counts only as the DER TRUE, FF.
  static bool isTrue(ASN1Boolean& b);

  // The record is read only; the codec's table asks each member for an
  // encoder all the same, and this one has none.
  class DecodedName : public RDistributionPointName {
   public:
    const BinStr& toASN1Object() {
      m_nStatus = 1;
      m_bsResult.clear();
      return m_bsResult;
    }
  };

  static const zd::rec::RecordLayout& layout();
  DecodedName m_distributionPoint;
  ASN1Boolean m_onlyContainsUserCerts;
  ASN1Boolean m_onlyContainsCACerts;
  ASN1BitString m_reasons;
  ASN1Boolean m_indirectCRL;
  ASN1Boolean m_onlyContainsAttributeCerts;
};
