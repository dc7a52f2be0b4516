/*
 * Reads and writes a GeneralName inside an outer context tag by treating the wrapper as a
 * SEQUENCE. Decoding leaves the tag number in the record's own tag fields and encoding takes it
 * from there, so a decoded name goes back out under the number it came with.
 */
#include "src/ASN1Pkix/names/RExplicitGeneralName.h"

#include "src/ASN1/ASN1Sequence.h"

static const char* const kCls = "RExplicitGeneralName";

int RExplicitGeneralName::setGeneralName(const RGeneralName& name) {
  return ZD_SET_MEMBER(kCls, "setGeneralName", name, m_name, 0);
}

int RExplicitGeneralName::fromASN1Object(const BinStr& der) {
  BinStr copy(der);
  // Just the identifier octet changes: A1 becomes 30, while the length and contents stay as
  // received.
  if (!copy.isEmpty()) copy.setAt(0, 0x30);
  ASN1Sequence wrapper;
  if (wrapper.fromASN1Object(copy) != 0) {
    return ZD_FAIL(kCls, "fromASN1Object", "asnSeq", 1, wrapper.getErrorMessage());
  }
  if (wrapper.getComponentCount() < 1) {
    return ZD_FAIL(kCls, "fromASN1Object", "asnSeq", 2, "At least 1 component is required.");
  }
  if (m_name.fromASN1Object(wrapper.getComponent(0)) != 0) {
    return ZD_FAIL(kCls, "fromASN1Object", "m_name", 3, m_name.getErrorMessage());
  }
  // The tag number met stands for the field this name fills.
  if (!der.isEmpty()) {
    m_ucTaggedType = ASN1Object::kExplicit;
    // The low five bits are the number: A1 gives 1.
    m_nTagNo = der.data()[0] & 0x1F;
    m_ucTagClass = ASN1Object::kContextClass;
  }
  return 0;
}

const BinStr& RExplicitGeneralName::toASN1Object() {
  m_nStatus = 0;
  m_bsResult.clear();
  const BinStr& name = m_name.toASN1Object();
  if (m_name.getStatus() != 0) {
    ZD_REPORT(kCls, "toASN1Object", "m_name", 1, m_name.getErrorMessage());
    m_nStatus = 1;
    return m_bsResult;
  }
  ASN1Sequence wrapper;
  wrapper.addComponent(name, -1);
  // Replacing the SEQUENCE's 30 leaves the name's whole TLV inside, which is what an explicit tag
  // requires.
  wrapper.setImplicit(m_nTagNo, ASN1Object::kContextClass);
  m_bsResult = wrapper.toASN1Object();
  if (wrapper.getStatus() != 0) {
    ZD_REPORT(kCls, "toASN1Object", "asnSeq", 2, wrapper.getErrorMessage());
    m_nStatus = 2;
    m_bsResult.clear();
  }
  return m_bsResult;
}
