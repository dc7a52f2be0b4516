// Builds the RFC 3161 TimeStampReq that an application sends to a
// time-stamp authority: the message imprint (the data hashed here with the
// algorithm named by its OID text), and when their setters ran the
// requested policy, the nonce and certReq.
//
// Use: create on the stack, setMessageImprint (and the others as needed),
// makeTimeStampReq, destroy.  Every method returns 0 or the code of its
// failing step with the trail in getErrorMessage(); a failing setter leaves
// what earlier setters set.
#pragma once
#include <memory>

#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/tsp/RTimeStamp.h"

class PTimeStampRequest : public PObject {
 public:
  PTimeStampRequest();
  ~PTimeStampRequest() override;
  PTimeStampRequest(const PTimeStampRequest&) = delete;
  PTimeStampRequest& operator=(const PTimeStampRequest&) = delete;

  // hashOID: "1 3 14 3 2 26" SHA-1, "1 2 840 113549 2 5" MD5,
  // "2 16 840 1 101 3 4 2 1" SHA-256 or "1 2 410 200004 1 2" HAS-160.
  // 1 an OID without an algorithm number, 2 a number that is no hash.
  int setMessageImprint(const BinStr& data, const char* hashOID);
  // policyOID: OID text of blank-separated arcs.
  int setReqPolicy(const BinStr& policyOID);
  // nonce: unsigned big-endian octets (written as a positive INTEGER).
  int setNonce(const BinStr& nonce);
  int setCertReq(bool certReq);
  int makeTimeStampReq(BinStr& out);

 private:
  bool ensureRequest(const char* method, int code);

  std::unique_ptr<RTimeStampReq> m_pTimeStampReq;
  // Written into the request when present; nothing sets it today, so
  // requests carry no extensions.
  std::unique_ptr<RExtensions> m_pExtensions;
};
