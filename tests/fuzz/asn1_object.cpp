// Arbitrary bytes into the ASN.1 object model: whatever decodes must write
// back, and what it writes must read again to the same value.
#include <cstddef>
#include <cstdint>

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Tree.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// A tag number below 31 in the high-tag form is no canonical identifier:
// it is read, but written back in the one-octet form, which may then read
// differently (a constructed class bit turns IMPLICIT into EXPLICIT).
bool canonicalIdentifier(const BinStr& in) {
  unsigned char first = 0;
  if (in.getAt(0, &first) != 0 || (first & 0x1F) != 0x1F) return true;
  ASN1Object probe;
  int tagNo = 0;
  return probe.GetHighTag(zd::ByteReader(in), tagNo, true) == 0 || tagNo >= 31;
}

// Decoded once, written, read again: the second writing equals the first.
template <class T>
void roundTrip(const BinStr& in) {
  T v;
  if (!canonicalIdentifier(in) || v.fromASN1Object(in) != 0) return;
  BinStr der = v.toASN1Object();
  if (v.getStatus() != 0) return;
  T again;
  require(again.fromASN1Object(der) == 0);
  require(again.toASN1Object() == der);
}

}  // namespace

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
    // Written under a low implicit tag, a SEQUENCE is constructed and reads
    // as an explicit tag: records rewrite it to 30 first, and so do we.
    if (seq.getTaggedType() == ASN1Object::kImplicit && seq.getOptionTagNo() < 31) der.setAt(0, 0x30);
    if (seq.getStatus() == 0) {
      ASN1Sequence again;
      require(again.fromASN1Object(der) == 0);
      require(again.getComponentCount() == seq.getComponentCount());
    }
  }
  ASN1Set set(in);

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
