// The attribute list of a PrivateKeyInfo ([0] IMPLICIT SET OF Attribute),
// held as a SEQUENCE of attribute encodings and never interpreted here.
// Nothing adds to it: the list is read from keys and copied whole.
#pragma once
#include "src/ASN1/RList.h"

class RPKCS12Attributes : public zd::rec::RList<ASN1Sequence> {
 public:
  RPKCS12Attributes() : RList("RPKCS12Attributes", "m_SEQ") {}

 private:
  using RList::add;
};
