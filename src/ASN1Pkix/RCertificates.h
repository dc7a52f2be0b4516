// SEQUENCE { userCertificate Certificate,
//            certificationPath SEQUENCE OF Certificate }: a certificate with
// its CA path.
#pragma once
#include "src/ASN1Pkix/RPCaPubs.h"

// Joins a certificate and its path, both held by value, and hands reading and writing to the
// single table from layout(). The constructor that takes DER cannot return a result code, so it
// leaves the code in m_nStatus, to be checked before the getters are used.
class RCertificates : public RObject {
 public:
  RCertificates() = default;
  explicit RCertificates(const BinStr& der) { m_nStatus = fromASN1Object(der); }

  RCertificate& getUserCertificate() { return m_userCertificate; }
  RPCaPubs& getCertificationPath() { return m_certificationPath; }

  const BinStr& toASN1Object() { return encodeRecord(layout()); }
  int fromASN1Object(const BinStr& der) { return decodeRecord(layout(), der); }

 private:
  static const zd::rec::RecordLayout& layout();
  RCertificate m_userCertificate;
  RPCaPubs m_certificationPath;
};
