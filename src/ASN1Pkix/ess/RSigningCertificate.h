// The signing-certificate attribute of the Enhanced Security Services
// (RFC 2634):
//   SigningCertificate ::= SEQUENCE { certs SEQUENCE OF ESSCertID,
//       policies SEQUENCE OF PolicyInformation OPTIONAL }
//   ESSCertID ::= SEQUENCE { certHash OCTET STRING,
//       issuerSerial IssuerSerial OPTIONAL }
//   IssuerSerial ::= SEQUENCE { issuer GeneralNames, serialNumber INTEGER }
// Hashes are neither computed nor compared here.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/names/RGeneralName.h"

// Exactly two components: the issuerUID of the attribute-certificate
// profile's IssuerSerial is refused.
class RIssuerSerial : public RObject {
 public:
  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RGeneralNames m_issuer;
  ASN1Integer m_serialNumber;
};

// The issuerSerial is only read and written back.
class RESSCertID : public RObject {
 public:
  enum : uint8_t { kIssuerSerial = 1 };

  // The hash of the whole certificate.
  int setCertHash(const BinStr& hash);
  BinStr& getCertHash() { return m_certHash.getValue(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_certHash;
  RIssuerSerial m_issuerSerial;
};

// The ESSCertIDs are kept as their DER, in the order added or met, and
// decoded by the caller; the policies are kept unread.
class RSigningCertificate : public RObject {
 public:
  enum : uint8_t { kPolicies = 1 };

  // 1 ("data") when id does not encode, 2 when the list cannot grow.
  int addCerts(const RESSCertID& id);
  // ESSCertID i in the list's own buffer, valid until the next request;
  // out of range it is empty and the list holds the report.
  BinStr& getCerts(int i) { return m_essCertID.getComponent(i); }
  int getCertsCount() const { return m_essCertID.getComponentCount(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Sequence m_essCertID;
  ASN1Sequence m_policyInfo;
};
