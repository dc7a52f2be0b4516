/*
 * Turns bytes into text that tests can compare, and decodes DER by the name of a record class. A
 * lookup in one static table gives a function that builds a fresh record, hands it the DER, copies
 * out the result code and error text and, where an encoder is wired in, turns the record back into
 * hex. The outcome travels in a Decoded, and nothing is kept between calls but the constant table.
 */
#include "tests/pkix/records/record_testutil.h"

#include <cstdio>

namespace zdtest {

// Shifts the letters a to f by the distance between 'a' and 'A'; digits stay, so 3f becomes 3F.
std::string upperHex(const Bytes& b) {
  std::string s = toHex(b);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The xor comes before the multiplication, and the product wraps modulo 2^64. Empty input gives
// the starting value, cbf29ce484222325.
std::string fnv64(const Bytes& b) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t c : b) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // Sixteen digits and the terminator; zero padding keeps the keys at one width.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace zdtest

// ---- decoding by record name ----------------------------------------------

#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RCertificates.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RECParameters.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RPKCS12Attributes.h"
#include "src/ASN1Pkix/RPlainText.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RecpkParameters.h"

#include <functional>
#include <map>

namespace zdtest {

namespace {

// encodes is set even when the decode fails, so a caller can tell a refused input from a record
// without an encoder. The encoder runs on code 0 alone and reencoded stays empty otherwise.
template <class R, class Enc>
Decoded run(const BinStr& der, Enc enc) {
  R r;
  Decoded d;
  d.code = r.fromASN1Object(der);
  d.error = r.getErrorMessage().c_str();
  d.encodes = true;
  if (d.code == 0) d.reencoded = hexOf(enc(r));
  return d;
}

// Leaves encodes false, which tells the caller not to expect a round trip.
template <class R>
Decoded decodeOnly(const BinStr& der) {
  R r;
  Decoded d;
  d.code = r.fromASN1Object(der);
  d.error = r.getErrorMessage().c_str();
  return d;
}

// Fits classes whose toASN1Object needs no argument; those given a flag have their own lambda in
// the table.
template <class R>
Decoded plain(const BinStr& der) {
  return run<R>(der, [](R& r) -> BinStr { return r.toASN1Object(); });
}

}  // namespace

Decoded decodeAs(const std::string& record, const BinStr& der) {
  static const std::map<std::string, std::function<Decoded(const BinStr&)>> table = {
      {"RCertificate", [](const BinStr& d) { return run<RCertificate>(d, [](RCertificate& r) -> BinStr { return r.toASN1Object(false); }); }},
      {"RTBSCertificate", plain<RTBSCertificate>},
      {"RValidity", plain<RValidity>},
      {"RTime", plain<RTime>},
      {"RRDNSequence", plain<RRDNSequence>},
      {"RRelativeDistinguishedName", decodeOnly<RRelativeDistinguishedName>},
      {"RAttributeTypeAndValue", decodeOnly<RAttributeTypeAndValue>},
      {"RExtension", plain<RExtension>},
      {"RExtensions", plain<RExtensions>},
      {"RAlgorithmIdentifier", plain<RAlgorithmIdentifier>},
      {"RSubjectPublicKeyInfo", plain<RSubjectPublicKeyInfo>},
      {"RRSAPublicKey", plain<RRSAPublicKey>},
      {"RRSAPrivateKey", [](const BinStr& d) { return run<RRSAPrivateKey>(d, [](RRSAPrivateKey& r) -> BinStr { return r.toASN1Object(false); }); }},
      {"RKCDSAParameters", plain<RKCDSAParameters>},
      {"RDSAPublicKey", plain<RDSAPublicKey>},
      {"RPrivateKeyInfo", plain<RPrivateKeyInfo>},
      {"REncryptedPrivateKeyInfo", plain<REncryptedPrivateKeyInfo>},
      {"RPKCS12Attributes", plain<RPKCS12Attributes>},
      {"RecpkParameters", plain<RecpkParameters>},
      {"RECParameters", plain<RECParameters>},
      {"RFieldID", plain<RFieldID>},
      {"RCurve", plain<RCurve>},
      {"RECPrivateKey", plain<RECPrivateKey>},
      {"RECDSA_Sig_Value", plain<RECDSA_Sig_Value>},
      {"RPCaPubs", plain<RPCaPubs>},
      {"RCertificates", decodeOnly<RCertificates>},
      {"RPlainText", plain<RPlainText>},
      {"RRevokedCertificate", decodeOnly<RRevokedCertificate>},
  };
  auto it = table.find(record);
  // An unknown name keeps code at -1 and is reported in error, instead of throwing as at() would.
  if (it == table.end()) {
    Decoded d;
    d.error = "no such record in the test table: " + record;
    return d;
  }
  return it->second(der);
}

}  // namespace zdtest
