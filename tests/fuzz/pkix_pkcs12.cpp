// Fuzz target: any input given to the PKCS#8 decryption and to the PFX
// records, down to the bags.  Each decodes or fails with a code; what
// decodes re-encodes; nothing reads outside the input.  (A count near the
// work-factor bound makes one input slow, not wrong.)
#include <cstddef>
#include <cstdint>

#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/pkcs12/RCertBag.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"
#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"
#include "tests/fuzz/roundtrip.h"

namespace {

BinStr octets(const BinStr& tlv) {
  ASN1OctetString o;
  return o.fromASN1Object(tlv) == 0 ? o.getValue() : BinStr();
}

void safeContents(const BinStr& der) {
  RSafeContents sc;
  if (sc.fromASN1Object(der) != 0) return;
  zdfuzz::rewritesItself(sc);
  for (int i = 0; i < sc.getCount(); ++i) {
    RSafeBag bag;
    if (bag.fromASN1Object(BinStr(sc.get(i))) != 0) continue;
    zdfuzz::rewritesItself(bag);
    bag.getBagId();
    for (int a = 0; a <= bag.getBagAttributeCount(); ++a) bag.getBagAttributes(a);
    RCertBag cert;
    if (cert.fromASN1Object(bag.getBagValue()) == 0) zdfuzz::rewritesItself(cert);
    RCRLBag crl;
    if (crl.fromASN1Object(bag.getBagValue()) == 0) zdfuzz::rewritesItself(crl);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr der(data, static_cast<int>(size));

  PPKCS8 p8;
  p8.setPassword("pw");
  BinStr key;
  p8.getPrivateKeyInfo(der, key);

  RPFX pfx;
  if (pfx.fromASN1Object(der) == 0) {
    zdfuzz::rewritesItself(pfx, der);
    zdfuzz::acceptedIsOneValue(der);
    pfx.getMacData().getIterations();
    RAuthenticatedSafe as;
    if (as.fromASN1Object(octets(pfx.getAuthSafe().getContent())) == 0) {
      for (int i = 0; i < as.getCount(); ++i) {
        RContentInfo ci;
        if (ci.fromASN1Object(BinStr(as.get(i))) == 0) safeContents(octets(ci.getContent()));
      }
    }
  }
  safeContents(der);

  RPBES2_params pbes2;
  if (pbes2.fromASN1Object(der) == 0) zdfuzz::rewritesItself(pbes2);
  RPBKDF2_params kdf;
  if (kdf.fromASN1Object(der) == 0) zdfuzz::rewritesItself(kdf);
  RPBEParameter pbe(der);
  if (pbe.getStatus() == 0) zdfuzz::rewritesItself(pbe);
  return 0;
}
