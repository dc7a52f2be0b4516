// SEQUENCE OF Certificate: the CA certificates the validation service
// caches and exchanges.  Each certificate is stored as received (its own
// encoding hands back the bytes it was decoded from).
#pragma once
#include "base/ByteReader.h"
#include "base/ErrorTrail.h"
#include "src/ASN1/BerCheck.h"
#include "src/ASN1/RList.h"
#include "src/ASN1Pkix/RCertificate.h"

class RPCaPubs : public zd::rec::RList<ASN1Sequence> {
 public:
  RPCaPubs() : RList("RPCaPubs", "m_SEQ") {}
  // A bundle is always given whole (by a caller, the cache or the
  // directory), so nothing may follow the list.
  int fromASN1Object(const BinStr& der) {
    if (!zd::ber::nothingAfter(zd::ByteReader(der))) {
      return ZD_FAIL("RPCaPubs", "fromASN1Object", "m_SEQ", 1, "Octets follow the list.");
    }
    return RList::fromASN1Object(der);
  }
};
