// Fuzz target: any input given to the certificate record, and to the key
// records a certificate leads to, decodes or fails with a code; what
// decodes re-encodes, and reading its fields stays inside the input.
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "tests/fuzz/roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));
  RCertificate cert(der);
  if (cert.getStatus() == 0) {
    zdfuzz::rewritesItself(cert, der);
    zdfuzz::acceptedIsOneValue(der);
    RTBSCertificate& tbs = cert.getTBSCertificate();
    tbs.getSerialNumber(false);
    tbs.getValidity().getNotAfter();
    RRDNSequence& subject = tbs.getSubject();
    for (int i = 0; i < subject.getCount(); ++i) {
      RRelativeDistinguishedName rdn;
      if (rdn.fromASN1Object(BinStr(subject.get(i))) != 0) continue;
      for (int j = 0; j < rdn.getCount(); ++j) {
        RAttributeTypeAndValue atv;
        if (atv.fromASN1Object(BinStr(rdn.get(j))) == 0) atv.getType();
      }
    }
    if (tbs.getBitMask() & RTBSCertificate::kExtensions) {
      for (int i = 0; i < tbs.getExtensions().getCount(); ++i) {
        RExtension ext;
        if (ext.fromASN1Object(BinStr(tbs.getExtensions().get(i))) == 0) ext.getExtensionID();
      }
    }
    RRSAPublicKey rsa;
    if (rsa.fromASN1Object(BinStr(tbs.getSubjectPublicKeyInfo().getSubjectPublicKey())) == 0) zdfuzz::rewritesItself(rsa);
    RecpkParameters ec(tbs.getSubjectPublicKeyInfo().getAlgorithm().getParameters());
  }
  RPrivateKeyInfo pki(der);
  if (pki.getStatus() == 0) {
    zdfuzz::acceptedIsOneValue(der);
    zdfuzz::rewritesItself(pki);
  }
  zdfuzz::roundTrip<RECPrivateKey>(der);
  zdfuzz::roundTrip<RTBSCertificate>(der);
  return 0;
}
