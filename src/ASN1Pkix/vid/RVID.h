// The records of identity verification (VID): a certificate's subject
// alternative name carries RIdentifyData (holder's name and user
// information), whose first user-information element holds an RVID (hash
// algorithm and virtual ID).  The check digests the DER of an RHashContent
// built from the registration number and the holder's random number twice
// and compares the result with the virtual ID.
#pragma once
#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1String.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

// The type of the user-information element that holds the VID.
inline constexpr const char* kVidTypeOid = "1 2 410 200004 10 1 1 1";

// SEQUENCE { realName UTF8String, userInfo SEQUENCE }; decode only.
class RIdentifyData : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  // The name as UCS-2LE (ASCII and Hangul kept, others "?").
  BinStr& getRealName();
  // The DER of user-information element i.
  BinStr& getUserInfo(int i);

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1UTF8String m_realName;
  ASN1Sequence m_userInfo;
};

// SEQUENCE { hashAlg AlgorithmIdentifier, virtualID [0] EXPLICIT OCTET STRING }
class RVID : public RObject {
 public:
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }
  RAlgorithmIdentifier& getHashAlg() { return m_hashAlg; }
  BinStr& getVirtualID();

 private:
  static const zd::rec::RecordLayout& layout();
  RAlgorithmIdentifier m_hashAlg;
  ASN1OctetString m_virtualID;
};

// SEQUENCE { idn PrintableString, randomNum BIT STRING }; encode only.  The
// registration number is personal data: no error text carries it.
class RHashContent : public RObject {
 public:
  int setIdn(const BinStr& idn);
  int setRandomNum(const BinStr& random);
  const BinStr& toASN1Object() { return encodeRecord(layout()); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1PrintableString m_idn;
  ASN1BitString m_randomNum;
};
