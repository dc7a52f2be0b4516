// RC2-CBC-Parameter ::= SEQUENCE { rc2ParameterVersion INTEGER OPTIONAL,
//     iv OCTET STRING (SIZE(8)) }
// The parameters of an RC2 content-encryption algorithm.  The version
// encodes the effective key bits (RFC 8018 B.2.3: 160 for 40 bits, 120 for
// 64, 58 for 128, the bits themselves from 256 on).  Only setIV enforces the
// 8-octet IV; a decoded IV of any length is kept for the caller to judge.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"

class RRC2_CBC_Parameter : public RObject {
 public:
  enum : uint8_t { kVersion = 1 };

  void setRC2ParameterVersion(int version);
  // 1 "iv's length must be 8." unless iv holds 8 octets; nothing changes then.
  int setIV(const BinStr& iv);
  // 0 when the version is absent.
  int getRC2ParameterVersion() const;
  BinStr& getIV();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1Integer m_rc2ParameterVersion;
  ASN1OctetString m_iv;
};
