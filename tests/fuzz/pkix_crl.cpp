// Fuzz target: any input given to the CRL records and the validator decodes
// or fails with a code.  The input is read as a whole CRL, as a TBSCertList,
// as an issuing distribution point, and as the revoked list of a fixed TBS,
// so the raw walk over entries (count and lookups) sees arbitrary lengths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/ASN1Pkix/crl/RIssuingDistributionPoint.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"
#include "tests/fuzz/roundtrip.h"

namespace {

void lookups(TTBSCertList& tbs, const uint8_t* data, size_t size) {
  int count = 0;
  tbs.getRevokedCertificateCount(count);
  bool revoked = false;
  BinStr entry;
  // Serials taken from the input itself, so some are found.
  for (size_t n : {size_t(1), size_t(3), size_t(20)}) {
    if (size >= n) {
      tbs.isRevoked(BinStr(data + size - n, static_cast<int>(n)), &revoked, &entry, false);
      tbs.isRevoked(BinStr(data, static_cast<int>(n)), &revoked, &entry, true);
    }
  }
  zdfuzz::rewritesItself(tbs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));

  TCertificateList list;
  if (list.fromASN1Object(der) == 0) {
    zdfuzz::acceptedIsOneValue(der);
    zdfuzz::acceptedIsBer(der);
    list.getSignature();
    lookups(list.getTBSCertList(), data, size);
  }
  TTBSCertList tbs;
  if (tbs.fromASN1Object(der) == 0) lookups(tbs, data, size);

  // The input as the revoked list of a TBS.
  static const uint8_t head[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0b,
                                 0x05, 0x00, 0x30, 0x00, 0x17, 0x0d, '2', '5', '0', '1', '0', '1', '0', '0',
                                 '0', '0', '0', '0', 'Z'};
  std::vector<uint8_t> body(head, head + sizeof head);
  body.insert(body.end(), data, data + size);
  std::vector<uint8_t> outer = {0x30, 0x84, static_cast<uint8_t>(body.size() >> 24),
                                static_cast<uint8_t>(body.size() >> 16), static_cast<uint8_t>(body.size() >> 8),
                                static_cast<uint8_t>(body.size())};
  outer.insert(outer.end(), body.begin(), body.end());
  TTBSCertList wrapped;
  if (wrapped.fromASN1Object(BinStr(outer.data(), static_cast<int>(outer.size()))) == 0) lookups(wrapped, data, size);

  RIssuingDistributionPoint idp;
  idp.fromASN1Object(der);

  TCertListProcess p;
  p.parseCertList(der, nullptr, nullptr);
  bool revoked = false;
  p.isRevoked(BinStr(data, size < 4 ? static_cast<int>(size) : 4), &revoked, nullptr);
  return 0;
}
