#include "src/ASN1/ASN1ObjectIdentifier.h"

#include <cstdio>

#include "src/ASN1/BerCheck.h"

int ASN1ObjectIdentifier::fromASN1Object(const BinStr& der) {
  const int rc = ZD_DECODE_AS(der, 6, "ASN1ObjectIdentifier", "TagType(%d) is not ASN1_TAG_OID");
  if (rc != 0) return rc;
  // An identifier has at least one subidentifier (X.690 8.19.2).
  // Its last octet ends a subidentifier, and none begins with a padding
  // group 0x80 (X.690 8.19.2).
  if (!zd::ber::validOidContents(zd::ByteReader(m_bsValue))) {
    return ZD_FAIL("ASN1ObjectIdentifier", "fromASN1Object", "m_bsValue", 3, "ASN1 OID Format Error");
  }
  return 0;
}

int ASN1ObjectIdentifier::setOID(const char* text) {
  const char* cls = "ASN1ObjectIdentifier";
  if (text == nullptr) text = "";
  uint64_t arcs[kMaxArcs + 1];
  int count = 0;
  bool tooLarge = false;
  for (const char* p = text; *p;) {
    if (*p < '0' || *p > '9') {
      ++p;
      continue;
    }
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      if (v > 0xFFFFFFFFu) tooLarge = true, v = 0xFFFFFFFFu;
    }
    if (count <= kMaxArcs) arcs[count] = v;
    ++count;
  }
  if (count > kMaxArcs) {
    return ZD_FAIL(cls, "setOID", "nOID", 2, zd::format("Value(%s) is not ASN1 OID Format", text));
  }
  uint64_t first = count >= 2 ? arcs[0] * 40 + arcs[1] : 0;
  // Arcs are held in 32 bits; larger ones are not identifiers we can carry.
  if (count < 2 || tooLarge || first > 0xFFFFFFFFu) {
    return ZD_FAIL(cls, "setOID", "nOID", 3, zd::format("Value(%s) is not ASN1 OID Format", text));
  }
  // Gathered on the stack and stored once: identifiers are set for every
  // algorithm and attribute of every message made.
  uint8_t contents[kMaxArcs * 5];
  int len = 0;
  for (int i = 1; i < count; ++i) {
    uint32_t sub = static_cast<uint32_t>(i == 1 ? first : arcs[i]);
    len += base128(sub, contents + len);
  }
  m_bsValue = BinStr(contents, len);
  return 0;
}

BinStr& ASN1ObjectIdentifier::getOID(char separator) {
  const char* cls = "ASN1ObjectIdentifier";
  m_nStatus = 0;
  m_bsEncoding.clear();
  if (m_bsValue.isEmpty()) {
    ZD_REPORT(cls, "getOID", "nOID", 2, "ASN1 OID Format Error");
    m_nStatus = 2;
    return m_bsEncoding;
  }
  zd::ByteReader r(m_bsValue);
  // Every arc is at most ten digits and a separator; the text is written
  // by hand, as identifiers are rendered on every signature checked.
  char text[(kMaxArcs + 1) * 12];
  int len = 0;
  auto put = [&](uint32_t v) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) text[len++] = digits[--n];
  };
  for (int count = 0; !r.empty(); ++count) {
    int sub = 0;
    int n = GetHighTagQuiet(r, sub, false, false);
    if (n == 0 || count >= kMaxArcs) {
      ZD_REPORT(cls, "getOID", "nOID", 1, "ASN1 OID Format Error");
      m_nStatus = 1;
      return m_bsEncoding;
    }
    r.skip(static_cast<uint64_t>(n));
    const uint32_t x = static_cast<uint32_t>(sub);
    if (count == 0) {
      const uint32_t a = x < 40 ? 0 : x < 80 ? 1 : 2;
      put(a);
      text[len++] = separator;
      put(x - 40 * a);
    } else {
      text[len++] = separator;
      put(x);
    }
  }
  m_bsEncoding.setData(text, len);
  return m_bsEncoding;
}
