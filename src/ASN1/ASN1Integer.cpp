/*
 * Converts between C++ integers or raw magnitude bytes and two's-complement contents octets held
 * in m_bsValue. Decoding only fills that value; the getters interpret it on demand, taking the
 * sign from the top bit of its first octet.
 */
#include "src/ASN1/ASN1Integer.h"

int ASN1Integer::fromASN1Object(const BinStr& der) {
  return ZD_DECODE_AS(der, 2, "ASN1Integer", "TagType(%d)is not ASN1_TAG_INTEGER");
}

int ASN1Enumerated::fromASN1Object(const BinStr& der) {
  return ZD_DECODE_AS(der, 10, "ASN1Enumerated", "TagType(%d) is not ASN1_TAG_ENUMERATED.");
}

int ASN1Integer::setInteger(int v) {
  uint8_t b[4];
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
  // Drop leading octets that only repeat the sign of the next one.
  int start = 0;
  // Stopping at 3 keeps one octet for 0 and -1. 128 is 00 00 00 80 and becomes 00 80, since
  // dropping the last 00 would make it negative.
  while (start < 3 && ((b[start] == 0x00 && !(b[start + 1] & 0x80)) || (b[start] == 0xFF && (b[start + 1] & 0x80))))
    ++start;
  m_bsValue.setData(b + start, 4 - start);
  return 0;
}

int ASN1Integer::getInteger() const {
  int n = m_bsValue.getLength();
  if (n < 1 || n > 4) return 0;
  unsigned char c = 0;
  m_bsValue.getAt(0, &c);
  // Seeding with the sign extends short values: FF 7F gives FFFFFF7F, which is -129.
  uint32_t u = (c & 0x80) ? 0xFFFFFFFFu : 0;
  for (int i = 0; i < n; ++i) {
    m_bsValue.getAt(i, &c);
    u = (u << 8) | c;
  }
  return static_cast<int>(u);
}

int ASN1Integer::setBigInteger(const unsigned char* bytes, int n, int sign) {
  if (bytes == nullptr || n <= 0) {
    m_bsValue.clear();
    return 0;
  }
  BinStr v;
  if (sign == 0 && bytes[0] >= 0x80) {
    v = '\0';
  } else if (sign == -1 && bytes[0] < 0x80) {
    v = static_cast<char>(0xFF);
  }
  v += BinStr(bytes, n);
  m_bsValue = v;
  return 0;
}

int ASN1Integer::getBigInteger(BinStr& out, bool raw) const {
  out.clear();
  int n = m_bsValue.getLength();
  if (n == 0) return 0;
  unsigned char first = 0;
  m_bsValue.getAt(0, &first);
  // A lone 00 or FF is the value itself and stays.
  int skip = (!raw && n >= 2 && (first == 0x00 || first == 0xFF)) ? 1 : 0;
  out = zd::ByteReader(m_bsValue).slice(static_cast<uint64_t>(skip), static_cast<uint64_t>(n - skip)).copy();
  return (first & 0x80) ? -1 : 0;
}
