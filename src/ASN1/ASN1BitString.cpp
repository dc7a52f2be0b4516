/*
 * Converts between a BIT STRING's contents, held in m_bsValue with the unused-bits octet first,
 * and plain bit bytes. Decoding validates the contents, setBitString builds them, and getBitString
 * splits them again into m_bsEncoding. The octet variant builds on that and refuses a value whose
 * bits do not fill whole octets.
 */
#include "src/ASN1/ASN1BitString.h"

#include "src/ASN1/BerCheck.h"

int ASN1BitString::fromASN1Object(const BinStr& der) {
  const int rc = ZD_DECODE_AS(der, 3, "ASN1BitString", "TagType(%d) is not ASN1_TAG_BITSTRING");
  if (rc != 0) return rc;
  // The unused-bits octet says 0 to 7, and 0 when no bits follow (X.690
  // 8.6.2).
  if (!zd::ber::validBitStringContents(zd::ByteReader(m_bsValue))) {
    return ZD_FAIL("ASN1BitString", "fromASN1Object", "m_bsValue", 3, "ASN1BitString Format Error(unused bits)");
  }
  return 0;
}

int ASN1BitString::setBitString(const BinStr& bits, unsigned char namedBits) {
  int n = bits.getLength();
  unsigned char unused = 0;
  // Named bits drop trailing zero octets, then count the zero bits at the end of the last one
  // left. A0 00 shrinks to A0, which ends in five zero bits, so the contents become 05 A0.
  if (namedBits == 1 && n > 0) {
    unsigned char last = 0;
    while (n > 0 && bits.getAt(n - 1, &last) == 0 && last == 0) --n;
    // A list of zeros only is refused and m_bsValue stays as it was. An empty input skips this
    // block and is stored as the single octet 00.
    if (n == 0) {
      return ZD_FAIL("ASN1BitString", "setBitString", "nLen", 1, "The input data value is null.");
    }
    while (!(last & (1u << unused))) ++unused;
  }
  // The explicit length matters because the octet is often zero, which would read as an empty C
  // string.
  BinStr v(reinterpret_cast<const char*>(&unused), 1);
  v += zd::ByteReader(bits).first(static_cast<uint64_t>(n)).copy();
  m_bsValue = v;
  return 0;
}

BinStr& ASN1BitString::getBitString(unsigned int* unusedBits) {
  m_nStatus = 0;
  unsigned int dummy = 0;
  if (!unusedBits) unusedBits = &dummy;
  *unusedBits = 0;
  m_bsEncoding.clear();
  zd::ByteReader r(m_bsValue);
  uint8_t count = 0;
  if (!r.readByte(count)) {
    ZD_REPORT("ASN1BitString", "getBitString", "m_bsValue", 1, "ASN1BitString Format Error(Length = 0)");
    m_nStatus = 1;
    return m_bsEncoding;
  }
  *unusedBits = count;
  m_bsEncoding = r.copy();
  // BER leaves the padding bits free; they are no bits of the value, so
  // they never read as named bits or key octets.
  const int n = m_bsEncoding.getLength();
  unsigned char last = 0;
  // With a count of 3, a last octet of FF is masked to F8. Counts of 8 or more are left alone.
  if (count > 0 && count < 8 && n > 0 && m_bsEncoding.getAt(n - 1, &last) == 0) {
    m_bsEncoding.setAt(n - 1, static_cast<unsigned char>(last & (0xFFu << count)));
  }
  return m_bsEncoding;
}

BinStr& ASN1OctetBits::getBitString(unsigned int* unusedBits) {
  unsigned int unused = 0;
  BinStr& bits = ASN1BitString::getBitString(&unused);
  if (unusedBits) *unusedBits = unused;
  // The caller's count is already set at this point, so it shows why the bits came back empty.
  if (m_nStatus == 0 && unused != 0) {
    ZD_REPORT("ASN1BitString", "getBitString", "m_bsValue", 1,
              zd::format("ASN1BitString Format Error(%u unused bits in octets)", unused));
    m_nStatus = 1;
    bits.clear();
  }
  return bits;
}
