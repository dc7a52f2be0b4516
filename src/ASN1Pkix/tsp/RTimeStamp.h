// The time-stamp protocol of RFC 3161 (IMPLICIT tags):
//   TimeStampReq ::= SEQUENCE { version INTEGER, messageImprint MessageImprint,
//       reqPolicy TSAPolicyId OPTIONAL, nonce INTEGER OPTIONAL,
//       certReq BOOLEAN DEFAULT FALSE, extensions [0] IMPLICIT Extensions OPTIONAL }
//   MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING }
//   TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken ContentInfo OPTIONAL }
//   PKIStatusInfo ::= SEQUENCE { status PKIStatus, statusString PKIFreeText OPTIONAL,
//       failInfo PKIFailureInfo OPTIONAL }
//   PKIFreeText ::= SEQUENCE OF UTF8String
//   TSTInfo ::= SEQUENCE { version INTEGER, policy TSAPolicyId,
//       messageImprint MessageImprint, serialNumber INTEGER, genTime GeneralizedTime,
//       accuracy Accuracy OPTIONAL, ordering BOOLEAN DEFAULT FALSE, nonce INTEGER OPTIONAL,
//       tsa [0] GeneralName OPTIONAL, extensions [1] IMPLICIT Extensions OPTIONAL }
//   Accuracy ::= SEQUENCE { seconds INTEGER OPTIONAL, millis [0] INTEGER OPTIONAL,
//       micros [1] INTEGER OPTIONAL }
// The request is only written and the response only read.  The status of a
// PKIStatusInfo must be present with one to four contents octets: a missing
// or malformed one is a decoding error, never "granted".
#pragma once
#include <ctime>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Boolean.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Time.h"
#include "src/ASN1/RList.h"
#include "src/ASN1/RecordCodec.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/names/RExplicitGeneralName.h"

class RMessageImprint : public RObject {
 public:
  int setHashAlgorithm(const RAlgorithmIdentifier& alg);
  int setHashedMessage(const BinStr& digest);
  // The hash algorithm's OID text.
  BinStr& getHashAlgorithm();
  BinStr& getHashedMessage();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_hashAlgorithm;
  ASN1OctetString m_hashedMessage;
};

class RTimeStampReq : public RObject {
 public:
  enum : uint8_t { kReqPolicy = 0x01, kNonce = 0x02, kCertReq = 0x04, kExtensions = 0x08 };

  int setVersion(int version);
  int setMessageImprint(const RMessageImprint& imprint);
  int setReqPolicy(const ASN1ObjectIdentifier& policy);
  // nonce: unsigned big-endian magnitude; written as a positive INTEGER.
  int setNonce(const BinStr& nonce);
  // Written whenever set, FALSE included.
  int setCertReq(bool certReq);
  int setExtensions(const RExtensions& exts);

  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  RMessageImprint m_messageImprint;
  ASN1ObjectIdentifier m_reqPolicy;
  ASN1Integer m_nonce;
  ASN1Boolean m_certReq;
  RExtensions m_extensions;
};

class RPKIFreeText : public zd::rec::RList<ASN1Sequence> {
 public:
  RPKIFreeText() : RList("RPKIFreeText", "m_SEQ") {}
  using RList::get;
  // String i: its UTF-8 octets, or with convert its text as UCS-2
  // little-endian.
  BinStr& get(int i, bool convert);
};

class RPKIStatusInfo : public RObject {
 public:
  enum : uint8_t { kStatusString = 0x01, kFailInfo = 0x02 };
  enum : int { kGranted = 0, kGrantedWithMods = 1, kRejection = 2, kWaiting = 3 };

  int getStatus() const { return m_status.getInteger(); }
  RPKIFreeText& getStatusString() { return m_statusString; }
  // The failure bits as the BIT STRING carries them (bit 0 first).
  BinStr& getFailInfo(unsigned int* unusedBits) { return m_failInfo.getBitString(unusedBits); }

  // 9 when the status is absent, 10 when it has no or more than four
  // contents octets.
  int fromASN1Object(const BinStr& der);
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_status;
  RPKIFreeText m_statusString;
  ASN1BitString m_failInfo;
};

class RTimeStampResp : public RObject {
 public:
  enum : uint8_t { kTimeStampToken = 0x01 };

  RPKIStatusInfo& getStatus() { return m_status; }
  RContentInfo& getTimeStampToken() { return m_timeStampToken; }

  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RPKIStatusInfo m_status;
  RContentInfo m_timeStampToken;
};

class RAccuracy : public RObject {
 public:
  enum : uint8_t { kSeconds = 0x01, kMillis = 0x02, kMicros = 0x04 };

  int getSeconds() const { return m_seconds.getInteger(); }
  int getMillis() const { return m_millis.getInteger(); }
  int getMicros() const { return m_micros.getInteger(); }

  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_seconds;
  ASN1Integer m_millis;
  ASN1Integer m_micros;
};

class RTSTInfo : public RObject {
 public:
  enum : uint8_t { kAccuracy = 0x01, kOrdering = 0x02, kNonce = 0x04, kTsa = 0x08, kExtensions = 0x10 };

  int getVersion() const { return m_version.getInteger(); }
  BinStr& getPolicy();
  // 0 and out := the serial's octets without a leading 00; 1 for a
  // negative serial (out unchanged).
  int getSerialNumber(BinStr& out);
  time_t getGenTime() const { return m_genTime.getGMTTime(); }
  // The digits after genTime's decimal point as a number (.25 gives 25).
  int getGenTimeFraction() const { return m_genTime.getFraction(); }
  // How many digits that fraction has (.025 gives 25 and 3).
  int getGenTimeFractionDigits() const { return m_genTime.getFractionDigits(); }
  // The nonce's octets without a leading sign octet.
  BinStr& getNonce();
  bool getOrdering() const { return m_ordering.getBoolean(); }
  RMessageImprint& getMessageImprint() { return m_messageImprint; }
  RAccuracy& getAccuracy() { return m_accuracy; }
  RGeneralName& getTsa() { return m_tsa.getGeneralName(); }
  RExtensions& getExtensions() { return m_extensions; }

  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_version;
  ASN1ObjectIdentifier m_policy;
  RMessageImprint m_messageImprint;
  ASN1Integer m_serialNumber;
  ASN1GeneralizedTime m_genTime;
  RAccuracy m_accuracy;
  ASN1Boolean m_ordering;
  ASN1Integer m_nonce;
  RExplicitGeneralName m_tsa;
  RExtensions m_extensions;
};
