// Fuzz target: any input given to the time-stamp response records decodes
// or fails with a code: as a TimeStampResp (with its status texts), as a
// TSTInfo and as an Accuracy.
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/tsp/RTimeStamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));

  RTimeStampResp resp;
  if (resp.fromASN1Object(der) == 0) {
    RPKIFreeText& text = resp.getStatus().getStatusString();
    for (int i = 0; i < text.getCount() && i < 8; ++i) {
      text.get(i, false);
      text.get(i, true);
    }
    resp.getTimeStampToken().getContent();
  }
  RTSTInfo info;
  if (info.fromASN1Object(der) == 0) {
    BinStr serial;
    info.getSerialNumber(serial);
    info.getNonce();
    info.getPolicy();
    info.getMessageImprint().getHashAlgorithm();
  }
  RAccuracy accuracy;
  accuracy.fromASN1Object(der);
  return 0;
}
