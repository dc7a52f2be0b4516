// A GeneralName under an [n] EXPLICIT tag (an OCSP requestor name, a
// time-stamp authority's name).  The name itself is a CHOICE told apart by
// context tags, so the wrapper cannot be left to the name's own decoder: it
// is read as a SEQUENCE (on a copy) whose one component is the name, and
// written as A0+n, length, the name's TLV.  setExplicit names n.
#pragma once
#include "src/ASN1Pkix/names/RGeneralName.h"

class RExplicitGeneralName : public RObject {
 public:
  RGeneralName& getGeneralName() { return m_name; }
  // Copy of name through its DER; 1 ("data") when it does not encode, 2
  // when it does not decode again.
  int setGeneralName(const RGeneralName& name);

  // 1 the wrapper does not decode ("asnSeq"), 2 it holds no component, 3 the
  // name does not decode ("m_name").
  int fromASN1Object(const BinStr& der);
  const BinStr& toASN1Object();

 private:
  RGeneralName m_name;
};
