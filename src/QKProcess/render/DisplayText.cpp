/*
 * Turns labels, outside strings, IP octets and wide-character strings into text for display. The
 * functions work only on their arguments and keep no state between calls. Escaping goes through
 * one loop that copies printable runs whole, and both wide-character forms share one converter
 * that differs only in its unit size.
 */
#include "src/QKProcess/render/DisplayText.h"

#include <cstdio>
#include <vector>

#include "base/KscConv.h"

namespace zd::display {

BinStr ksc(const char* utf8) {
  BinStr out;
  // A label that does not convert is shown as its UTF-8 bytes.
  if (Utf8ToKsc(BinStr(utf8), out) != 0) out = utf8;
  return out;
}

void appendSafe(BinStr& out, const BinStr& value) {
  const unsigned char* p = value.data();
  int start = 0;
  // start marks the first byte not yet copied. For A CR LF B the run A goes out, then \x0d and
  // \x0a with no empty run between them, and B follows after the loop. Bytes from 0x80 up pass
  // unchanged, so two-byte CP949 characters stay whole.
  for (int i = 0; i < value.getLength(); ++i) {
    if (p[i] >= 0x20 && p[i] != 0x7F) continue;
    if (i > start) out += BinStr(p + start, i - start);
    char esc[5];
    std::snprintf(esc, sizeof esc, "\\x%02x", p[i]);
    out += esc;
    start = i + 1;
  }
  if (value.getLength() > start) out += BinStr(p + start, value.getLength() - start);
}

BinStr safe(const BinStr& value) {
  BinStr out;
  appendSafe(out, value);
  return out;
}

namespace {

void appendV4(BinStr& out, const unsigned char* p) {
  char b[16];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  out += b;
}

void appendV6(BinStr& out, const unsigned char* p) {
  char b[8];
  for (int g = 0; g < 8; ++g) {
    std::snprintf(b, sizeof b, g ? ":%x" : "%x", (p[2 * g] << 8) | p[2 * g + 1]);
    out += b;
  }
}

}  // namespace

BinStr ipAddressText(const BinStr& octets) {
  const unsigned char* p = octets.data();
  BinStr out;
  switch (octets.getLength()) {
    case 4: appendV4(out, p); break;
    case 8: appendV4(out, p); out += '/'; appendV4(out, p + 4); break;
    case 16: appendV6(out, p); break;
    case 32: appendV6(out, p); out += '/'; appendV6(out, p + 16); break;
    default: out = BinStr(octets).toHex(); break;
  }
  return out;
}

BinStr shownValue(unsigned char choice, const BinStr& value) {
  return choice == 1 ? BinStr(value).toHex() : value;
}

namespace {

int unitsToKsc(const BinStr& in, int unit, BinStr& out) {
  if (in.getLength() % unit != 0) return 1;
  std::vector<unsigned char> ucs2;
  ucs2.reserve(static_cast<size_t>(in.getLength() / unit * 2));
  const unsigned char* p = in.data();
  for (int i = 0; i < in.getLength(); i += unit) {
    uint32_t c = 0;
    for (int k = 0; k < unit; ++k) c = (c << 8) | p[i + k];
    // Ucs2ToKsc gets two bytes per character, low byte first: 0xAC00 goes in as 00 AC. A UCS-4
    // value such as 0x1F600 has no 16-bit form and becomes ?.
    if (c > 0xFFFF) c = '?';
    ucs2.push_back(static_cast<unsigned char>(c & 0xFF));
    ucs2.push_back(static_cast<unsigned char>(c >> 8));
  }
  BinStr le(ucs2.data(), static_cast<int>(ucs2.size()));
  return Ucs2ToKsc(le, out) == 0 ? 0 : 2;
}

}  // namespace

int bmpToKsc(const BinStr& utf16be, BinStr& out) { return unitsToKsc(utf16be, 2, out); }
int universalToKsc(const BinStr& ucs4be, BinStr& out) { return unitsToKsc(ucs4be, 4, out); }

}  // namespace zd::display
