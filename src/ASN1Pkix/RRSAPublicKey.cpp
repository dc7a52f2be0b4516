/*
 * Reads and writes an RSA public key as a record of exactly two INTEGERs, and gives its numbers as
 * magnitudes. Both getters fill the same buffer, so copy the modulus before asking for the
 * exponent.
 */
#include "src/ASN1Pkix/RRSAPublicKey.h"

static const char* const kClass = "RRSAPublicKey";

const zd::rec::RecordLayout& RRSAPublicKey::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RRSAPublicKey, m_modulus).universal(Tag::kInteger)
          .check(5, "modulus component is not ASN1_TAG_INTEGER.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RRSAPublicKey, m_publicExponent).universal(Tag::kInteger)
          .check(8, "publicExponent component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

void RRSAPublicKey::setModulus(const BinStr& magnitude) { m_modulus.setBigInteger(magnitude, 0); }
void RRSAPublicKey::setPublicExponent(const BinStr& magnitude) { m_publicExponent.setBigInteger(magnitude, 0); }

BinStr& RRSAPublicKey::getModulus() {
  // Zeroes the status, which getPublicExponent does not do. Called in the order modulus, exponent,
  // one status check at the end covers both; in the other order, a good modulus wipes out the
  // exponent's failure.
  m_nStatus = 0;
  if (m_modulus.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT(kClass, "getModulus", "m_modulus", 1, m_modulus.getErrorMessage());
    m_nStatus = 1;
  }
  return m_bsResult;
}

BinStr& RRSAPublicKey::getPublicExponent() {
  if (m_publicExponent.getBigInteger(m_bsResult, false) < 0) {
    ZD_REPORT(kClass, "getPublicExponent", "m_publicExponent", 1, m_publicExponent.getErrorMessage());
    m_nStatus = 1;
  }
  return m_bsResult;
}
