// The certificate inspector: one X.509 certificate parsed once, then read
// field by field (version, serial, algorithms, names, validity, public key)
// and, for the common extensions, value by value.  The parse indexes the
// extensions by type, so an extension getter finds its extension directly.
//
// Getters returning BinStr& hand out the result buffer (valid until the next
// call) and leave their outcome in getStatus(); getters returning int report
// by that value only.  An absent extension gives 4096, data that is no
// certificate 4107 from parseCertificate.
#pragma once
#include <ctime>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"

class PCertUtil : public PObject {
 public:
  // Extensions of types outside the known table that one certificate may
  // carry.
  static constexpr int kReserveSlots = 10;

  PCertUtil();
  ~PCertUtil() override;
  PCertUtil(const PCertUtil&) = delete;
  PCertUtil& operator=(const PCertUtil&) = delete;

  // 0; 1 the input is no SEQUENCE (or no memory); 2 it has no first
  // component; 4107 no certificate; 4 serial unreadable; 5/6 issuer/subject
  // unique ID unreadable; 7/8 an extension unreadable; 9 more than
  // kReserveSlots extensions of unknown types.
  int parseCertificate(const BinStr& der);

  // 0 for version 1, 2 for version 3: the field as encoded.
  int getVersion() const { return m_nVersion; }
  // raw: the INTEGER contents as encoded; otherwise without a leading 00
  // sign octet (a leading FF is kept).
  BinStr& getSerialNumber(bool raw);
  // The signatureAlgorithm OID text; displayName := its name.
  BinStr& getCertSignatureAlgorithmValue(BinStr& displayName);
  BinStr& getCertSignatureValue();
  BinStr& getIssuer();
  BinStr& getSubject();
  BinStr& getIssuerDN();
  BinStr& getSubjectDN();
  // Seconds since 1970 UTC; 0 when no parse reached the validity.
  time_t getNotBefore() const;
  time_t getNotAfter() const;
  BinStr& getSubjectPublicKeyInfo();
  // The key algorithm's display name; oid and parameters (each may be null)
  // := the OID text and the parameters DER.
  BinStr& getSubjectPublicKeyAlgorithm(BinStr* oid, BinStr* parameters);
  BinStr& getSubjectPublicKey();

  // Extension values (extnValue octets unless said otherwise).
  BinStr& getAuthorityKeyIdentifier();
  // The keyIdentifier octets.
  BinStr& get_SubjectKeyIdentifier_value();
  // The key-usage bit bytes; *unusedBits := the unused-bit count.
  BinStr& get_KeyUsage_value(unsigned int* unusedBits);
  BinStr& getCertPolicy();
  int getcertPolicyCNT(int* count);
  // The policyIdentifier of policy i as OID text.
  BinStr& getPolicyIdentifier(int i);
  BinStr& getSubjectAltNames();
  int getBasicConstraints_cA(bool* cA);
  int getBasicConstraints_pathLenConstraint(int* length);
  BinStr& getExtendedKeyUsage();
  BinStr& getCRLDistributionPoints();
  BinStr& getAuthorityInformationAccess();

 private:
  // result := extnValue of the extension at that position; 1 when it does
  // not decode.
  int getExtensionValue(int position);
  // result := extnValue of the indexed extension, or 4096 with absentVar
  // and absentText; the status tells.
  BinStr& indexedValue(int index, const char* method, const char* absentVar, const char* absentText);
  // The same for the int getters: an absent extension is their returned
  // code, not their status.
  int intGetterValue(int index, const char* method, const char* absentVar, const char* absentText, BinStr& value);
  int readBasicConstraints(const char* method, RBasicConstraints& basicConstraints);
  int getDN(const BinStr& nameDer, BinStr& text);
  BinStr& nameDer(RRDNSequence* name, const char* method, const char* var, const char* nullText);
  BinStr& nameText(bool subject, const char* method);
  BinStr& fail(int code, const char* method, const char* var, const char* inner);
  void reset();

  RCertificate* m_pCert = nullptr;
  RTBSCertificate* m_pTBSCert = nullptr;
  int m_nVersion = 0;
  BinStr m_bsSerialNumber;
  RRDNSequence* m_pIssuer = nullptr;
  RRDNSequence* m_pSubject = nullptr;
  RValidity* m_pValidity = nullptr;
  RSubjectPublicKeyInfo* m_pSubjectPublicKeyInfo = nullptr;
  RExtensions* m_pExtensions = nullptr;
  int m_nExtCount = 0;

  int m_nAuthorityKeyIdentifier = -1;
  int m_nSubjectKeyIdentifier = -1;
  int m_nKeyUsage = -1;
  int m_nPrivateKeyUsagePeriod = -1;
  int m_nCertificatePolicies = -1;
  int m_nRecognised_2_5_29_5 = -1;
  int m_nIssuerAlternativeNames = -1;
  int m_nSubjectAlternativeNames = -1;
  int m_nSubjectDirectoryAttributes = -1;
  int m_nBasicConstraints = -1;
  int m_nNameConstraints = -1;
  int m_nPolicyConstraints = -1;
  int m_nExtendedKeyUsage = -1;
  int m_nCRLDistributionPoints = -1;
  int m_nAuthorityInformationAccess = -1;
  int m_nKoreanProfile_200004_4_1 = -1;
  int m_nWapProfile_2_23_43_3_1 = -1;
  int m_nInhibitAnyPolicy = -1;
  int m_nFreshestCRL = -1;
  int m_nSubjectInfoAccess = -1;
  int m_nQcStatements = -1;
  int m_nKoreanProfile_200012_1_2_1 = -1;

  int m_nExtReserve[kReserveSlots];
  int m_nExtReserveCount = 0;
};
