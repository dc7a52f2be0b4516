// SEQUENCE OF Certificate: the CA certificates the validation service
// caches and exchanges.  Each certificate is stored as received (its own
// encoding hands back the bytes it was decoded from).
#pragma once
#include "src/ASN1/RList.h"
#include "src/ASN1Pkix/RCertificate.h"

class RPCaPubs : public zd::rec::RList<ASN1Sequence> {
 public:
  RPCaPubs() : RList("RPCaPubs", "m_SEQ") {}
};
