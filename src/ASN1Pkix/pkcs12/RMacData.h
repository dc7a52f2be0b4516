// MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING,
//     iterations INTEGER DEFAULT 1 }   (RFC 7292 section 4)
// kIterations: the iterations field is written (set, or met while decoding);
// getIterations gives 1 when it is absent.
#pragma once
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/pkcs12/RDigestInfo.h"

class RMacData : public RObject {
 public:
  enum : uint8_t { kIterations = 1 };

  RMacData() { m_iterations.setInteger(1); }

  int setMac(const RDigestInfo& mac);
  int setMacSalt(const BinStr& salt);
  // Written whatever the value, 1 included.
  void setIterations(int iterations);
  RDigestInfo& getMac() { return m_mac; }
  BinStr& getMacSalt() { return m_macSalt.getValue(); }
  int getIterations() const { return (m_ucBitMask & kIterations) ? m_iterations.getInteger() : 1; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RDigestInfo m_mac;
  ASN1OctetString m_macSalt;
  ASN1Integer m_iterations;
};
