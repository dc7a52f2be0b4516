// Single fields of a certificate without keeping a parsed certificate: each
// one-shot getter takes the certificate DER, decodes it, reads one field and
// forgets it; the member getters read the TBSCertificate kept by the last
// setCertificate.  Extensions are searched by OID on each call, not indexed
// (that is PCertUtil's business).
//
// BinStr& getters return the result buffer, valid until the next call, with
// their outcome in getStatus(), which each call sets afresh.  Data that is
// no certificate gives 1, but 4107 from getSubject and
// getValidityNotAfter_value; an absent extension gives 4096.
#pragma once
#include <ctime>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RCertificate.h"

class PCertUtil2 : public PObject {
 public:
  PCertUtil2() = default;
  ~PCertUtil2() override;
  PCertUtil2(const PCertUtil2&) = delete;
  PCertUtil2& operator=(const PCertUtil2&) = delete;

  // One-shot forms.
  // The serial's contents without one leading 00 or FF octet (display form;
  // never compare serials in this form).
  BinStr& getSerialNo(const BinStr& certDer);
  BinStr& getIssuerDN(const BinStr& certDer);
  BinStr& getSubject(const BinStr& certDer);
  BinStr& getSubjectDN(const BinStr& certDer);
  BinStr& getSubjectPublicKeyInfo(const BinStr& certDer);
  // The key algorithm's OID text.
  BinStr& getPublicKeyAlgorithm(const BinStr& certDer);
  BinStr& getSubjectPublicKey(const BinStr& certDer);
  // SHA-1 of the subjectPublicKey bytes (RFC 5280 4.2.1.2 method 1),
  // computed; the certificate's own subjectKeyIdentifier is not read.
  BinStr& getSubjectKeyId(const BinStr& certDer);
  // 0 and notAfter (seconds since 1970 UTC); 4107 when no certificate.
  int getValidityNotAfter_value(const BinStr& certDer, time_t& notAfter);

  // Keeps the certificate's TBSCertificate for the member forms.  0; 1 no
  // certificate; 2 it does not encode; 3 no memory; 4 it does not decode
  // again (a half-filled one is then kept).
  int setCertificate(const BinStr& certDer);

  // Member forms: 1 "The certificate does not set." before setCertificate.
  BinStr& getSerialNo();
  BinStr& getIssuer();
  BinStr& getIssuerDN();
  BinStr& getSubject();
  BinStr& getSubjectDN();
  BinStr& getPublicKeyAlgorithm();
  BinStr& getSubjectPublicKey();
  BinStr& getSubjectKeyId();
  // The extnValue of the first extension with that OID (blank-separated);
  // 4096 when none has it, 2 when an extension before it does not decode.
  BinStr& getExtensionValue(const char* oid);

 private:
  enum class Field { Serial, Issuer, IssuerDN, Subject, SubjectDN, PublicKeyInfo, PublicKeyAlgorithm, PublicKey };
  // The field of tbs into the result buffer; 0 or 2 (with the report).
  int readField(RTBSCertificate& tbs, Field field, const char* method);
  BinStr& oneShot(const BinStr& certDer, Field field, const char* method, int noCertCode);
  BinStr& member(Field field, const char* method);
  bool requireKept(const char* method);
  // result := SHA-1 of the result buffer; 0 or 1.
  int digestKey(const char* method, int code);
  BinStr& fail(int code, const char* method, const char* var, const char* inner);

  RTBSCertificate* m_pTBSCert = nullptr;
};
