#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"

#include "src/ASN1/ASN1Sequence.h"

static const char* const kClass = "RPBKDF2_params";

// hmacWithSHA1 with NULL parameters, the prf of a record that names none.
static const char kDefaultPrf[] = "\x30\x0c\x06\x08\x2a\x86\x48\x86\xf7\x0d\x02\x07\x05\x00";

const zd::rec::RecordLayout& RPBKDF2_params::layout() {
  using zd::rec::Tag;
  static const zd::rec::Field fields[] = {
      // The two alternatives of the salt; which one stands is checked before
      // the walk (fromASN1Object).
      ZD_FIELD(RPBKDF2_params, m_specified).universal(Tag::kOctetString).optional(kSpecified)
          .decodeCodes(3, 4).encodeCode(1),
      ZD_FIELD(RPBKDF2_params, m_otherSource).universal(Tag::kSequence).optional(kOtherSource)
          .decodeCodes(5, 6).encodeCode(2),
      ZD_FIELD(RPBKDF2_params, m_iterationCount).universal(Tag::kInteger)
          .check(10, "iterationCount component is not ASN1_TAG_INTEGER.").decodeCodes(8, 9).encodeCode(4),
      ZD_FIELD(RPBKDF2_params, m_keyLength).universal(Tag::kInteger).optional(kKeyLength)
          .decodeCodes(11, 12).encodeCode(5),
      ZD_FIELD(RPBKDF2_params, m_prf).universal(Tag::kSequence).optional(kPrf)
          .resetTo(kDefaultPrf, sizeof kDefaultPrf - 1).decodeCodes(13, 14).encodeCode(6),
  };
  static const zd::rec::RecordLayout s =
      ZD_RECORD_LAYOUT(kClass, fields).atLeast(2, 2, "At least 2 components are required.", "asnSeq").encodeCode(7);
  return s;
}

void RPBKDF2_params::setSalt(const BinStr& salt) {
  m_specified.setValue(salt);
  m_ucBitMask = static_cast<uint8_t>((m_ucBitMask | kSpecified) & ~kOtherSource);
}

void RPBKDF2_params::setIterationCount(int count) { m_iterationCount.setInteger(count); }

void RPBKDF2_params::setKeyLength(int length) {
  m_keyLength.setInteger(length);
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | kKeyLength);
}

BinStr& RPBKDF2_params::getSalt() {
  m_nStatus = 0;
  if (m_ucBitMask & kSpecified) return m_specified.getValue();
  m_bsResult.clear();
  return m_bsResult;
}

const BinStr& RPBKDF2_params::toASN1Object() {
  if (!(m_ucBitMask & (kSpecified | kOtherSource))) {
    m_bsResult.clear();
    ZD_REPORT(kClass, "toASN1Object", "m_ucBitMask", 3, "Any component does not chosen.");
    m_nStatus = 3;
    return m_bsResult;
  }
  return encodeRecord(layout());
}

int RPBKDF2_params::fromASN1Object(const BinStr& der) {
  // The salt is one alternative or the other, never neither and never both:
  // the walk takes each optional member where its tag stands, so the choice
  // is settled on the components first.
  ASN1Sequence peek;
  if (peek.fromASN1Object(der) == 0 && peek.getComponentCount() >= 2) {
    const int first = peek.getComponentTag(0);
    if (first != zd::rec::Tag::kOctetString && first != zd::rec::Tag::kSequence) {
      return ZD_FAIL(kClass, "fromASN1Object", "asnSeq", 7, "Any component does not choesen(salt component).");
    }
    if (peek.getComponentTag(1) != zd::rec::Tag::kInteger) {
      return ZD_FAIL(kClass, "fromASN1Object", "asnSeq", 10, "iterationCount component is not ASN1_TAG_INTEGER.");
    }
  }
  const int rc = decodeRecord(layout(), der);
  // A prf met is held, not marked for writing.
  m_ucBitMask = static_cast<uint8_t>(m_ucBitMask & ~kPrf);
  return rc;
}
