// Arbitrary bytes into the ASN.1 object model: whatever decodes must write
// back, and what it writes must read again to the same value.
#include <cstddef>
#include <cstdint>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Time.h"
#include "src/ASN1/ASN1Tree.h"
#include "tests/fuzz/roundtrip.h"

using zdfuzz::require;
using zdfuzz::roundTrip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  BinStr in(data, static_cast<int>(size));

  roundTrip<ASN1Object>(in);
  roundTrip<ASN1Integer>(in);
  roundTrip<ASN1OctetString>(in);
  roundTrip<ASN1BitString>(in);

  ASN1Sequence seq;
  if (seq.fromASN1Object(in) == 0) {
    ASN1Sequence rebuilt;
    for (int i = 0; i < seq.getComponentCount(); ++i) {
      require(seq.getComponentTag(i) != -1);
      BinStr c = seq.getComponent(i);
      require(seq.getStatus() == 0 && !c.isEmpty());
      rebuilt.addComponent(c, seq.getComponentOptionTagNo(i));
    }
    require(rebuilt.getValue() == seq.getValue());
    BinStr der = seq.toASN1Object();
    if (seq.getStatus() == 0) {
      ASN1Sequence again;
      require(again.fromASN1Object(der) == 0);
      require(again.getComponentCount() == seq.getComponentCount());
      require(again.toASN1Object() == der);
    }
  }
  roundTrip<ASN1Set>(in);
  roundTrip<ASN1UTCTime>(in);
  roundTrip<ASN1GeneralizedTime>(in);

  roundTrip<ASN1ObjectIdentifier>(in);
  ASN1ObjectIdentifier oid;
  if (oid.fromASN1Object(in) == 0) {
    BinStr text = oid.getOID(' ');
    // Text read back from its own writing is the same text (the octets may
    // differ: non-minimal subidentifiers are read, never written).
    ASN1ObjectIdentifier back;
    if (oid.getStatus() == 0 && back.setOID(text) == 0) require(back.getOID(' ') == text);
  }
  unsigned int unused = 0;
  ASN1BitString bits;
  if (bits.fromASN1Object(in) == 0) bits.getBitString(&unused);

  BinStr out, err;
  if (zd::asn1::walkTree(in, out, err) == 0) {
    BinStr again;
    require(zd::asn1::walkTree(out, again, err) == 0);
    require(again == out);
  }
  return 0;
}
