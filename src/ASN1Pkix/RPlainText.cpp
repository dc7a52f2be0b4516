/*
 * Wraps each byte string in an OCTET STRING of its own before it joins the list, and unwraps it
 * again on reading, so the elements may hold arbitrary bytes.
 */
#include "src/ASN1Pkix/RPlainText.h"

#include "src/ASN1/ASN1OctetString.h"

int RPlainText::add(const BinStr& bytes) {
  ASN1OctetString asnOctetStr;
  asnOctetStr.setValue(bytes);
  const BinStr& der = asnOctetStr.toASN1Object();
  if (asnOctetStr.getStatus() != 0 || m_SEQ.addComponent(der, -1) != 0) {
    return ZD_FAIL("RPlainText", "add", "asnOctetStr", 2, asnOctetStr.getErrorMessage());
  }
  return 0;
}

BinStr& RPlainText::get(int i) {
  // Copied, so the element stays intact while m_bsResult is rewritten below.
  BinStr element = RList::get(i);
  if (m_nStatus != 0) return m_bsResult;
  ASN1OctetString asnOctetStr;
  if (asnOctetStr.fromASN1Object(element) != 0) {
    ZD_REPORT("RPlainText", "get", "asnOctetStr", 2, asnOctetStr.getErrorMessage());
    m_nStatus = 2;
    // Emptied so that a failed read hands back no octets.
    m_bsResult.clear();
    return m_bsResult;
  }
  m_bsResult = asnOctetStr.getValue();
  return m_bsResult;
}
