// The attribute list of a PrivateKeyInfo ([0] IMPLICIT SET OF Attribute),
// held as a SEQUENCE of attribute encodings and never interpreted here.
// add(der) appends one Attribute's DER (the key operations rewrite the list
// when they set or remove the VID random number).
#pragma once
#include "src/ASN1/RList.h"

class RPKCS12Attributes : public zd::rec::RList<ASN1Sequence> {
 public:
  RPKCS12Attributes() : RList("RPKCS12Attributes", "m_SEQ") {}
};
