/*
 * Holds the entries as components of one ASN1Sequence, which the first addCert or setCerts creates
 * and the destructor deletes. getCerts encodes the whole sequence and setCerts decodes such an
 * encoding. The readers never create it: before the first write getCount gives 0, while getCert
 * and getCerts fail with 1.
 */
#include "src/QKProcess/cert/PCertificates.h"

#include <new>

PCertificates::~PCertificates() { delete m_pCerts; }

bool PCertificates::ensureList(const char* method) {
  if (m_pCerts) return true;
  m_pCerts = new (std::nothrow) ASN1Sequence();
  if (m_pCerts) return true;
  ZD_REPORT("PCertificates", method, "m_pCerts", 1, "The memory allocation is failed.");
  return false;
}

int PCertificates::addCert(const BinStr& certDer) {
  if (!ensureList("addCert")) return 1;
  // Position -1 appends, so entries keep the order of the calls.
  if (m_pCerts->addComponent(certDer, -1) != 0) {
    return ZD_FAIL("PCertificates", "addCert", "m_pCerts", 2, m_pCerts->getErrorMessage());
  }
  return 0;
}

int PCertificates::setCerts(const BinStr& certsDer) {
  if (!ensureList("setCerts")) return 1;
  if (m_pCerts->fromASN1Object(certsDer) != 0) {
    return ZD_FAIL("PCertificates", "setCerts", "m_pCerts", 2, m_pCerts->getErrorMessage());
  }
  return 0;
}

int PCertificates::getCount() const { return m_pCerts ? m_pCerts->getComponentCount() : 0; }

int PCertificates::getCert(int i, BinStr& out) {
  if (!m_pCerts) {
    return ZD_FAIL("PCertificates", "getCert", "m_pCerts", 1, "At first, set Certificates");
  }
  // With three entries 0 to 2 pass, while -1 and 3 give 2 and leave out untouched.
  if (i < 0 || i >= m_pCerts->getComponentCount()) {
    return ZD_FAIL("PCertificates", "getCert", "m_pCerts", 2,
                   zd::format("The cert count is %d.", m_pCerts->getComponentCount()));
  }
  out = m_pCerts->getComponent(i);
  return 0;
}

int PCertificates::getCerts(BinStr& out) {
  if (!m_pCerts) {
    return ZD_FAIL("PCertificates", "getCerts", "m_pCerts", 1, "At first, add Cert");
  }
  const BinStr& der = m_pCerts->toASN1Object();
  // The status belongs to the encoding just made and is read before the copy, so a failure leaves
  // out unchanged.
  if (m_pCerts->getStatus() != 0) {
    return ZD_FAIL("PCertificates", "getCerts", "m_pCerts", 2, m_pCerts->getErrorMessage());
  }
  out = der;
  return 0;
}
