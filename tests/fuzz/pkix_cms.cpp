// Fuzz target: any input read as a signed message, from the ContentInfo
// down through the SignedData, its certificates and signer infos to the
// attributes and a signing-certificate value, decodes or fails with a code;
// what decodes re-encodes, and every getter stays inside the input.
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RExtendedCertificate.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/ess/RSigningCertificate.h"
#include "tests/fuzz/roundtrip.h"

namespace {

void readAttributes(RAttributes& attrs) {
  attrs.getSetEncoding();
  for (int i = 0; i < attrs.getCount(); ++i) {
    RAttribute attr;
    // A member that does not decode is passed over, so one bad attribute does not keep the later
    // ones from being read.
    if (attr.fromASN1Object(BinStr(attrs.get(i))) != 0) continue;
    zdfuzz::rewritesItself(attr);
    attr.getAttrType();
    for (int j = 0; j < attr.getAttrValueCount(); ++j) {
      BinStr value(attr.getAttrValue(j));
      RSigningCertificate sc;
      // The attribute's type is not consulted: each value is offered to this decoder, and a
      // refusal just moves on to the next value.
      if (sc.fromASN1Object(value) != 0) continue;
      zdfuzz::rewritesItself(sc);
      for (int k = 0; k < sc.getCertsCount(); ++k) {
        RESSCertID id;
        if (id.fromASN1Object(BinStr(sc.getCerts(k))) == 0) {
          id.getCertHash();
          zdfuzz::rewritesItself(id);
        }
      }
    }
  }
}

// Runs on the content of a ContentInfo and again on the raw input, so a refusal here is an
// ordinary outcome and returns quietly. Once the record is accepted, a broken round trip or octets
// after the value trap.
void readSignedData(const BinStr& der) {
  RSignedData sd;
  if (sd.fromASN1Object(der) != 0) return;
  zdfuzz::rewritesItself(sd, der);
  zdfuzz::acceptedIsOneValue(der);
  sd.getEncapContentInfo().getContent();
  sd.getContentInfo().getContentType();
  for (int i = 0; i < sd.getDigestAlgorithms().getCount(); ++i) sd.getDigestAlgorithms().getDigestAlgorithmIdentifier(i);
  for (int i = 0; i < sd.getCertificates().getCount(); ++i) {
    RCertificateChoices choice(BinStr(sd.getCertificates().getCertificateChoices(i)));
    if (choice.getStatus() != 0) continue;
    zdfuzz::rewritesItself(choice);
    // The extended certificate is fetched only when it is the alternative that was decoded; the
    // other alternatives are covered by the rewrite above.
    if (choice.getBitMask() == RCertificateChoices::kExtendedCertificate) {
      RExtendedCertificate ec;
      if (ec.fromASN1Object(BinStr(choice.getExtendedCertificate())) == 0) zdfuzz::rewritesItself(ec);
    }
  }
  for (int i = 0; i < sd.getSignerInfos().getCount(); ++i) {
    RSignerInfo si(BinStr(sd.getSignerInfos().getSignerInfo(i)));
    if (si.getStatus() != 0) continue;
    zdfuzz::rewritesItself(si);
    si.getSignature();
    RSignerIdentifier& sid = si.getSid();
    // The mask says which form of signer identifier was read, and only that form's getters are
    // called. The serial number is fetched with the default argument and with true, to run both
    // ways of asking.
    if (sid.getBitMask() == RSignerIdentifier::kIssuerAndSerialNumber) {
      sid.getIssuerAndSerialNumber().getSerialNumber();
      sid.getIssuerAndSerialNumber().getSerialNumber(true);
    } else {
      sid.getSubjectKeyIdentifier();
    }
    readAttributes(si.getSignedAttrs());
    readAttributes(si.getUnsignedAttrs());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An input of exactly 1048576 octets is still read. The bound also keeps the cast to int below
  // from changing the size.
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));
  RContentInfo ci;
  if (ci.fromASN1Object(der) == 0) {
    zdfuzz::rewritesItself(ci, der);
    zdfuzz::acceptedIsOneValue(der);
    ci.getContentType();
    // The content type is not compared with anything first, so content of another kind reaches the
    // SignedData decoder too and has to be refused there.
    readSignedData(BinStr(ci.getContent()));
  }
  // The inner records also straight from the input.
  readSignedData(der);
  RSignerInfo si(der);
  if (si.getStatus() == 0) readAttributes(si.getSignedAttrs());
  RExtendedCertificate ec;
  if (ec.fromASN1Object(der) == 0) zdfuzz::rewritesItself(ec);
  return 0;
}
