// The OCSP response (RFC 2560/6960), read only; ResponseData keeps the
// bytes it was decoded from, which its signature covers.  EXPLICIT tags, but for the three IMPLICIT alternatives of
// CertStatus:
//   OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED,
//       responseBytes [0] EXPLICIT ResponseBytes OPTIONAL }
//   ResponseBytes ::= SEQUENCE { responseType OBJECT IDENTIFIER, response OCTET STRING }
//   BasicOCSPResponse ::= SEQUENCE { tbsResponseData ResponseData,
//       signatureAlgorithm AlgorithmIdentifier, signature BIT STRING,
//       certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
//   ResponseData ::= SEQUENCE { version [0] EXPLICIT Version DEFAULT v1,
//       responderID ResponderID, producedAt GeneralizedTime,
//       responses SEQUENCE OF SingleResponse,
//       responseExtensions [1] EXPLICIT Extensions OPTIONAL }
//   ResponderID ::= CHOICE { byName [1] Name, byKey [2] KeyHash }
//   SingleResponse ::= SEQUENCE { certID CertID, certStatus CertStatus,
//       thisUpdate GeneralizedTime, nextUpdate [0] EXPLICIT GeneralizedTime OPTIONAL,
//       singleExtensions [1] EXPLICIT Extensions OPTIONAL }
//   CertStatus ::= CHOICE { good [0] IMPLICIT NULL,
//       revoked [1] IMPLICIT RevokedInfo, unknown [2] IMPLICIT NULL }
//   RevokedInfo ::= SEQUENCE { revocationTime GeneralizedTime,
//       revocationReason [0] EXPLICIT CRLReason OPTIONAL }
// A status value (responseStatus) must be present with one to four
// contents octets: a missing or malformed one is a decoding error, never
// "successful".
#pragma once
#include <cstdint>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1Null.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Time.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/ReceivedDer.h"
#include "src/ASN1Pkix/ocsp/ROCSPRequest.h"

class RResponseBytes : public RObject {
 public:
  // "1 3 6 1 5 5 7 48 1 1" for the basic response.
  BinStr& getResponseType();
  BinStr& getResponse() { return m_response.getValue(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1ObjectIdentifier m_responseType;
  ASN1OctetString m_response;
};

class ROCSPResponse : public RObject {
 public:
  enum : uint8_t { kResponseBytes = 0x01 };
  enum : int {
    kSuccessful = 0, kMalformedRequest = 1, kInternalError = 2, kTryLater = 3, kSigRequired = 5, kUnauthorized = 6
  };

  int getResponseStatus() const { return m_responseStatus.getEnumerated(); }
  RResponseBytes& getResponseBytes() { return m_responseBytes; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  // 8 when the responseStatus has no or more than four contents octets.
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Enumerated m_responseStatus;
  RResponseBytes m_responseBytes;
};

class RResponderID : public RObject {
 public:
  enum : uint8_t { kNone = 0, kByName = 1, kByKey = 2 };

  RRDNSequence& getByName() { return m_byName; }
  BinStr& getByKey() {
    m_nStatus = 0;
    return m_byKey.getValue();
  }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RRDNSequence m_byName;
  ASN1OctetString m_byKey;
};

class RResponseData : public RObject {
 public:
  enum : uint8_t { kVersion = 0x01, kResponseExtensions = 0x02 };

  int getVersion() const { return m_version.getInteger(); }
  RResponderID& getResponderID() { return m_responderID; }
  uint32_t getProducedAt() const { return static_cast<uint32_t>(m_producedAt.getGMTTime()); }
  int getResponseCount() const { return m_responses.getComponentCount(); }
  BinStr& getResponses(int i) { return ZD_MEMBER_ELEMENT("RResponseData", "getResponses", m_responses, i); }
  RExtensions& getResponseExtensions() { return m_responseExtensions; }

  // While unchanged, the bytes it was decoded from (BER as received too).
  const BinStr& toASN1Object();
  int fromASN1Object(const BinStr& der);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RResponderID m_responderID;
  ASN1GeneralizedTime m_producedAt;
  ASN1Sequence m_responses;
  RExtensions m_responseExtensions;
  ReceivedDer m_received;
};

class RBasicOCSPResponse : public RObject {
 public:
  enum : uint8_t { kCerts = 0x01 };

  // The decoder's code goes into the status.
  explicit RBasicOCSPResponse(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  RResponseData& getTBSResponseData() { return m_tbsResponseData; }
  RAlgorithmIdentifier& getSignatureAlgorithm() { return m_signatureAlgorithm; }
  // The signature bytes after the unused-bits octet.
  BinStr& getSignature();
  int getCertCount() const { return m_certs.getComponentCount(); }
  BinStr& getCerts(int i) { return ZD_MEMBER_ELEMENT("RBasicOCSPResponse", "getCerts", m_certs, i); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RResponseData m_tbsResponseData;
  RAlgorithmIdentifier m_signatureAlgorithm;
  ASN1OctetBits m_signature;
  ASN1Sequence m_certs;
};

class RRevokedInfo : public RObject {
 public:
  enum : uint8_t { kRevocationReason = 0x01 };

  // The GeneralizedTime text as received, such as 20110304052312Z.
  BinStr& getRevocationTime() { return m_revocationTime.getValue(); }
  int64_t getRevocationTimeValue() const { return m_revocationTime.getGMTTime(); }
  // 0 when absent: test bit kRevocationReason first.
  int getRevocationReason() const { return m_revocationReason.getEnumerated(); }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1GeneralizedTime m_revocationTime;
  ASN1Enumerated m_revocationReason;
};

class RCertStatus : public RObject {
 public:
  enum : uint8_t { kNone = 0, kGood = 1, kRevoked = 2, kUnknown = 3 };

  RRevokedInfo& getRevoked() { return m_revoked; }

  // The alternative by its context tag; good and unknown must be an empty
  // NULL.  1 no TLV, 2 the RevokedInfo does not decode, 3 no alternative.
  int fromASN1Object(const BinStr& der);
  // 80 00, A1 RevokedInfo or 82 00; 1 with nothing chosen.
  const BinStr& toASN1Object();

 private:
  ASN1Null m_good;
  RRevokedInfo m_revoked;
  ASN1Null m_unknown;
};

class RSingleResponse : public RObject {
 public:
  enum : uint8_t { kNextUpdate = 0x01, kSingleExtensions = 0x02 };

  ROCSPCertID& getCertID() { return m_certID; }
  RCertStatus& getCertStatus() { return m_certStatus; }
  uint32_t getThisUpdate() const { return static_cast<uint32_t>(m_thisUpdate.getGMTTime()); }
  // 0 when absent.
  uint32_t getNextUpdate() const {
    return (m_ucBitMask & kNextUpdate) ? static_cast<uint32_t>(m_nextUpdate.getGMTTime()) : 0;
  }
  RExtensions& getSingleExtensions() { return m_singleExtensions; }

  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ROCSPCertID m_certID;
  RCertStatus m_certStatus;
  ASN1GeneralizedTime m_thisUpdate;
  ASN1GeneralizedTime m_nextUpdate;
  RExtensions m_singleExtensions;
};
