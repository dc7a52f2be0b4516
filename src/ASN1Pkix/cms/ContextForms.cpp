/*
 * Recognises the IMPLICIT form by putting a SEQUENCE identifier on a copy and test-decoding it.
 */
#include "src/ASN1Pkix/cms/ContextForms.h"

#include "src/ASN1/ASN1Sequence.h"

namespace zd::cms {

bool implicitFields(const BinStr& der, int firstTag, int secondTag, BinStr& plain) {
  unsigned char id = 0;
  // Keeps the class and constructed bits: A2 gives A0 and passes, primitive 82 gives 80.
  if (der.getAt(0, &id) != 0 || (id & 0xE0) != 0xA0) return false;
  BinStr copy(der);
  copy.setAt(0, 0x30);
  ASN1Sequence probe;
  if (probe.fromASN1Object(copy) != 0 || probe.getComponentTag(0) != firstTag) return false;
  if (secondTag != -1 && probe.getComponentTag(1) != secondTag) return false;
  plain = copy;
  return true;
}

}  // namespace zd::cms
