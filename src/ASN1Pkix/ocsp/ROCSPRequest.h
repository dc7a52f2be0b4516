// The OCSP request (RFC 2560/6960) and the certificate identifier requests
// and responses share.  The module's tags are EXPLICIT:
//   OCSPRequest ::= SEQUENCE { tbsRequest TBSRequest,
//       optionalSignature [0] EXPLICIT Signature OPTIONAL }
//   TBSRequest ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
//       requestorName [1] EXPLICIT GeneralName OPTIONAL,
//       requestList SEQUENCE OF Request,
//       requestExtensions [2] EXPLICIT Extensions OPTIONAL }
//   Signature ::= SEQUENCE { signatureAlgorithm AlgorithmIdentifier,
//       signature BIT STRING, certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
//   Request ::= SEQUENCE { reqCert CertID,
//       singleRequestExtensions [0] EXPLICIT Extensions OPTIONAL }
//   CertID ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
//       issuerNameHash OCTET STRING, issuerKeyHash OCTET STRING,
//       serialNumber CertificateSerialNumber }
//   ServiceLocator ::= SEQUENCE { issuer Name, locator AuthorityInfoAccessSyntax }
//   AcceptableResponses ::= SEQUENCE OF OBJECT IDENTIFIER
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/names/RExplicitGeneralName.h"

class ROCSPCertID : public RObject {
 public:
  int setHashAlgorithm(const RAlgorithmIdentifier& alg);
  void setIssuerNameHash(const BinStr& octets) { m_issuerNameHash.setValue(octets); }
  void setIssuerKeyHash(const BinStr& octets) { m_issuerKeyHash.setValue(octets); }
  // bytes: big-endian; 00 is put in front of a first byte >= 0x80.
  int setSerialNumber(const BinStr& bytes);

  RAlgorithmIdentifier& getHashAlgorithm() { return m_hashAlgorithm; }
  BinStr& getIssuerNameHash() { return m_issuerNameHash.getValue(); }
  BinStr& getIssuerKeyHash() { return m_issuerKeyHash.getValue(); }
  // The serial's contents without one leading sign octet (display form).
  BinStr& getSerialNumber();
  // Every contents octet of the serial, sign octet included: the form in
  // which two CertIDs are compared.
  BinStr& getRawSerialNumber() { return m_serialNumber.getValue(); }
  // Same hash algorithm (OID), issuer name hash, issuer key hash and serial.
  bool matches(ROCSPCertID& other);

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_hashAlgorithm;
  ASN1OctetString m_issuerNameHash;
  ASN1OctetString m_issuerKeyHash;
  ASN1Integer m_serialNumber;
};

class RRequest : public RObject {
 public:
  enum : uint8_t { kSingleRequestExtensions = 0x01 };

  int setReqCert(const ROCSPCertID& certId);
  int setSingleRequestExtensions(const RExtensions& exts);
  ROCSPCertID& getReqCert() { return m_reqCert; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ROCSPCertID m_reqCert;
  RExtensions m_singleRequestExtensions;
};

class RTBSRequest : public RObject {
 public:
  enum : uint8_t { kVersion = 0x01, kRequestorName = 0x02, kRequestExtensions = 0x04 };

  int setRequestorName(const RGeneralName& name);
  int setRequestExtensions(const RExtensions& exts);
  // 1 ("data") when the request does not encode.
  int addRequestList(RRequest& request);

  int getVersion() const { return m_version.getInteger(); }
  RGeneralName& getRequestorName() { return m_requestorName.getGeneralName(); }
  int getRequestCount() const { return m_requestList.getComponentCount(); }
  BinStr& getRequest(int i);
  RExtensions& getRequestExtensions() { return m_requestExtensions; }

  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  ASN1Integer m_version;
  RExplicitGeneralName m_requestorName;
  ASN1Sequence m_requestList;
  RExtensions m_requestExtensions;
};

class RSignature : public RObject {
 public:
  enum : uint8_t { kCerts = 0x01 };

  int setSignatureAlgorithm(const RAlgorithmIdentifier& alg);
  // BIT STRING of no unused bits followed by the bytes as they stand.
  void setSignature(const BinStr& bytes);
  int addCert(const BinStr& certDer);

  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  // The signature bytes after the unused-bits octet.
  BinStr& getSignature();
  int getCertCount() const { return m_certs.getComponentCount(); }
  BinStr& getCert(int i) { return ZD_MEMBER_ELEMENT("RSignature", "getCert", m_certs, i); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetBits m_signature;
  ASN1Sequence m_certs;
};

class ROCSPRequest : public RObject {
 public:
  enum : uint8_t { kOptionalSignature = 0x01 };

  int setTBSRequest(const RTBSRequest& tbs);
  // The TBSRequest's DER decoded straight into the member; 1 on failure.
  int setTBSRequest(const BinStr& der);
  int setSignature(const RSignature& signature);

  RTBSRequest& getTBSRequest() { return m_tbsRequest; }
  RSignature& getSignature() { return m_optionalSignature; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RTBSRequest m_tbsRequest;
  RSignature m_optionalSignature;
};

class RServiceLocator : public RObject {
 public:
  enum : uint8_t { kLocator = 0x01 };

  int setIssuer(const RRDNSequence& issuer);
  int setLocator(const RAuthorityInfoAccessSyntax& locator);

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RRDNSequence m_issuer;
  RAuthorityInfoAccessSyntax m_locator;
};

class RAcceptableResponses : public zd::rec::RList<ASN1Sequence> {
 public:
  RAcceptableResponses() : RList("RAcceptableResponses", "m_SEQ") {}
  using RList::add;
  // oidText: decimal arcs separated by blanks.  1 no OID, 2 it does not
  // encode (both "asnOid").
  int add(const char* oidText);
};
