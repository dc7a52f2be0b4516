/*
 * Cuts the first TLV out of a buffer by walking its identifier and length octets, and gives back
 * the whole buffer when its extent cannot be read or runs past the end.
 */
#include "src/ASN1Pkix/ReceivedDer.h"

#include "src/ASN1/ASN1Object.h"
#include "src/ASN1/BerLength.h"

BinStr ReceivedDer::firstValue(const BinStr& der) {
  zd::ByteReader in(der);
  uint8_t id = 0;
  if (!in.readByte(id)) return der;
  if ((id & 0x1F) == 0x1F) {  // high tag number: base-128 octets follow
    uint8_t b = 0x80;
    while ((b & 0x80) && in.readByte(b)) {
    }
  }
  zd::ber::Length len;
  if (zd::ber::readLength(in, len) != zd::ber::LengthFault::None) return der;
  uint64_t contents = len.value;
  if (len.form == zd::ber::LengthForm::Indefinite) {
    ASN1Object finder;
    uint64_t end = 0;
    if (finder.findIndefiniteLengEnd(in.rest(), end) != 0) return der;
    // The two end-of-contents octets (00 00) belong to the value.
    contents = end + 2;
  }
  if (contents > in.remaining()) return der;
  return BinStr(der.data(), static_cast<int>(in.offset() + contents));
}
