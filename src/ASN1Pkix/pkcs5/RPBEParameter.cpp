/*
 * Holds the salt and iteration count of a password-based encryption scheme and maps them to DER
 * and back. Both components are required, and neither the salt length nor the range of the count
 * is tested here.
 */
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"

static const char* const kClass = "RPBEParameter";

const zd::rec::RecordLayout& RPBEParameter::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      ZD_FIELD(RPBEParameter, m_salt).universal(Tag::kOctetString)
          .check(5, "salt component is not ASN1_TAG_OCTETSTRING.").decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPBEParameter, m_iterationCount).universal(Tag::kInteger)
          .check(8, "iterationCount component is not ASN1_TAG_INTEGER.").decodeCodes(6, 7).encodeCode(2),
  };
  static const zd::rec::RecordLayout s = ZD_RECORD_LAYOUT(kClass, fields)
      .exactly(2, 2, "The number of components is not 2.").taggingAfterCount().encodeCode(3);
  return s;
}

int RPBEParameter::setSalt(const BinStr& salt) {
  m_salt.setValue(salt);
  return 0;
}

int RPBEParameter::setIterationCount(int count) { return m_iterationCount.setInteger(count); }

BinStr& RPBEParameter::getSalt() {
  // The constructor that takes DER leaves its result in m_nStatus, so check the status before
  // calling either getter; this reset erases it.
  m_nStatus = 0;
  return m_salt.getValue();
}

int RPBEParameter::getIterationCount() {
  // The status is 0 even when the count returned is the 0 of an oversized INTEGER, so callers have
  // to test the number itself.
  m_nStatus = 0;
  return m_iterationCount.getInteger();
}
