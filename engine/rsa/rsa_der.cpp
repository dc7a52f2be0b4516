/*
 * Parses and emits DER SEQUENCE and INTEGER elements over raw memory. On the reading side,
 * sequence and integer both go through element, which checks tag and length against the end before
 * it moves the cursor. The writer checks no bounds: callers add up the size functions first,
 * allocate, then write each header before its contents.
 */
#include "engine/rsa/rsa_der.h"

#include <cstring>

bool RsaDerReader::element(uint8_t tag, const uint8_t** content, int* len) {
  const uint8_t* p = m_p;
  if (m_end - p < 2 || p[0] != tag) return false;
  ++p;
  uint32_t n = *p++;
  // A set top bit means the low bits count the length octets: 82 01 0A gives count 2 and n = 266.
  if (n & 0x80) {
    const int count = n & 0x7f;
    // No indefinite length, at most four length octets.
    if (count < 1 || count > 4 || m_end - p < count) return false;
    n = 0;
    for (int i = 0; i < count; ++i) n = (n << 8) | *p++;
  }
  if (n > static_cast<uint32_t>(m_end - p)) return false;
  *content = p;
  *len = static_cast<int>(n);
  m_p = p + n;
  return true;
}

bool RsaDerReader::sequence(RsaDerReader* body) {
  const uint8_t* c = nullptr;
  int len = 0;
  if (!element(0x30, &c, &len)) return false;
  *body = RsaDerReader(c, len);
  return true;
}

bool RsaDerReader::integer(const uint8_t** mag, int* len) {
  const uint8_t* c = nullptr;
  int n = 0;
  // element may succeed on an INTEGER that is then refused as negative, so the cursor is put back
  // by hand.
  const uint8_t* start = m_p;
  if (!element(0x02, &c, &n) || n < 1 || (c[0] & 0x80)) {
    m_p = start;
    return false;
  }
  // Stops at one octet, so 00 80 becomes 80 while a plain 00 stays as zero.
  while (n > 1 && c[0] == 0) {
    ++c;
    --n;
  }
  *mag = c;
  *len = n;
  return true;
}

int RsaDerSequence::bodySize() const {
  int s = 0;
  for (int i = 0; i < count; ++i) s += RsaDerWriter::integerSize(values[i]);
  return s;
}

// 127 takes one octet, 128 takes two (81 80) and 256 takes three (82 01 00).
int RsaDerWriter::lengthSize(int len) {
  if (len < 128) return 1;
  int n = 0;
  for (int v = len; v > 0; v >>= 8) ++n;
  return 1 + n;
}

int RsaDerWriter::integerSize(const BigNum* v) {
  const int bits = BN_BitLength(v);
  // bits / 8 + 1 covers the sign octet that a set top bit needs.
  const int content = bits == 0 ? 1 : bits / 8 + 1;
  return 1 + lengthSize(content) + content;
}

void RsaDerWriter::length(int len) {
  if (len < 128) {
    *m_p++ = static_cast<uint8_t>(len);
    return;
  }
  const int n = lengthSize(len) - 1;
  *m_p++ = static_cast<uint8_t>(0x80 | n);
  for (int i = n - 1; i >= 0; --i) *m_p++ = static_cast<uint8_t>(len >> (8 * i));
}

void RsaDerWriter::sequenceHeader(int body) {
  *m_p++ = 0x30;
  length(body);
}

void RsaDerWriter::integer(const BigNum* v) {
  const int bits = BN_BitLength(v);
  const int content = bits == 0 ? 1 : bits / 8 + 1;
  *m_p++ = 0x02;
  length(content);
  std::memset(m_p, 0, content);
  if (bits > 0) BN_ToBytesFixed(m_p, v, content);
  m_p += content;
}

// The single content octet limits v to 0 through 127; a set top bit would read as negative.
void RsaDerWriter::smallInteger(int v) {
  *m_p++ = 0x02;
  *m_p++ = 0x01;
  *m_p++ = static_cast<uint8_t>(v);
}
