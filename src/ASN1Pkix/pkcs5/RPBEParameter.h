// PBEParameter ::= SEQUENCE { salt OCTET STRING (SIZE(8)),
//     iterationCount INTEGER }   (RFC 8018 A.3)
// Also the pkcs-12PbeParams of RFC 7292 Appendix C, whose salt has any
// length; the size is not checked here.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/RecordCodec.h"

class RPBEParameter : public RObject {
 public:
  RPBEParameter() = default;
  explicit RPBEParameter(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  int setSalt(const BinStr& salt);
  int setIterationCount(int count);
  BinStr& getSalt();
  // 0 when the INTEGER has more than 4 octets.
  int getIterationCount();

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  ASN1OctetString m_salt;
  ASN1Integer m_iterationCount;
};
