// Fuzz target: any input given to the OCSP response decoders and the
// response processor decodes or fails with a code.  The input is read as an
// OCSPResponse, as a BasicOCSPResponse (re-encoding its ResponseData) and
// as a SingleResponse, and the processor walks it whole.
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/ocsp/ROCSPResponse.h"
#include "src/QKProcess/ocsp/POCSPResProcess.h"
#include "tests/fuzz/roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));

  ROCSPResponse resp;
  if (resp.fromASN1Object(der) == 0 && (resp.getBitMask() & ROCSPResponse::kResponseBytes)) {
    zdfuzz::acceptedIsBer(der);
    zdfuzz::acceptedIsOneValue(der);
    resp.getResponseBytes().getResponseType();
  }
  RBasicOCSPResponse basic(der);
  if (basic.getStatus() == 0) {
    zdfuzz::acceptedIsBer(der);
    RResponseData& rd = basic.getTBSResponseData();
    rd.toASN1Object();
    for (int i = 0; i < rd.getResponseCount() && i < 8; ++i) {
      RSingleResponse single;
      if (single.fromASN1Object(rd.getResponses(i)) == 0) single.getCertID().getSerialNumber();
    }
    basic.getSignature();
    basic.getCerts(0);
  }
  RSingleResponse single;
  single.fromASN1Object(der);

  POCSPResProcess proc;
  proc.setCheckTime(1700000000);
  if (proc.parseOcspResponse(der) == 0) {
    proc.getResponderCert();
    for (int i = 0; i < proc.getSingleResponseCount(); ++i) proc.findSingleResult(proc.getSingleResult(i)->certID);
  }
  return 0;
}
