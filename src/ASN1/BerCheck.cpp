#include "src/ASN1/BerCheck.h"

#include "src/ASN1/BerLength.h"

namespace zd::ber {
namespace {

constexpr int kMaxDepth = 64;

struct Id {
  uint8_t cls = 0;  // the two class bits
  bool constructed = false;
  uint32_t number = 0;
};

bool readId(ByteReader& r, Id& id) {
  uint8_t b = 0;
  if (!r.readByte(b)) return false;
  id.cls = static_cast<uint8_t>(b & 0xC0);
  id.constructed = (b & 0x20) != 0;
  id.number = b & 0x1Fu;
  if (id.number != 0x1F) return true;
  // High-tag form: at most three groups, the first not 0x80, a number the
  // one-octet form cannot hold.
  uint32_t v = 0;
  for (int groups = 1;; ++groups) {
    if (!r.readByte(b) || (groups == 1 && b == 0x80) || groups > 3) return false;
    v = (v << 7) | (b & 0x7Fu);
    if (!(b & 0x80)) break;
  }
  if (v < 31) return false;
  id.number = v;
  return true;
}

bool isUniversalType(uint32_t t) { return (t >= 1 && t <= 12) || (t >= 16 && t <= 28) || t == 30; }

bool mustBePrimitive(uint32_t t) { return t == 1 || t == 2 || t == 3 || t == 5 || t == 6 || t == 9 || t == 10; }
bool mustBeConstructed(uint32_t t) { return t == 8 || t == 11 || t == 16 || t == 17; }

// UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool validUtf8(const ByteReader& contents) {
  ByteReader c = contents;
  uint8_t b = 0;
  while (c.readByte(b)) {
    if (b < 0x80) continue;
    int more = 0;
    uint32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) more = 1, cp = b & 0x1Fu, min = 0x80;
    else if ((b & 0xF0) == 0xE0) more = 2, cp = b & 0x0Fu, min = 0x800;
    else if ((b & 0xF8) == 0xF0) more = 3, cp = b & 0x07u, min = 0x10000;
    else return false;
    for (int i = 0; i < more; ++i) {
      if (!c.readByte(b) || (b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  }
  return true;
}

bool primitiveContents(uint32_t t, const ByteReader& c) {
  switch (t) {
    case 12:
      return validUtf8(c);
    case 1:
      return c.remaining() == 1;
    case 2:
    case 10:
      return c.remaining() >= 1;
    case 3:
      return validBitStringContents(c);
    case 5:
      return c.remaining() == 0;
    case 6:
      return validOidContents(c);
    default:
      return true;
  }
}

bool value(ByteReader& r, int depth, const Id* segmentOf);

// Moves past one value by its identifier and length octets alone (through
// the nested values of an indefinite length); false when they do not read.
bool skipValue(ByteReader& r, int depth) {
  Id id;
  Length len;
  if (depth > kMaxDepth || !readId(r, id) || readLength(r, len) != LengthFault::None) return false;
  if (len.form != LengthForm::Indefinite) return r.skip(len.value);
  for (;;) {
    uint8_t b0 = 0, b1 = 0;
    if (!r.peek(b0) || !r.peek(b1, 1)) return false;
    if (b0 == 0 && b1 == 0) return r.skip(2);
    if (!skipValue(r, depth + 1)) return false;
  }
}

// The values of constructed contents: to the end of `c` (definite) or to
// the end-of-contents octets, which `c` then moves past (indefinite).
bool contents(ByteReader& c, bool indefinite, int depth, const Id* segmentOf) {
  for (;;) {
    if (indefinite) {
      uint8_t b0 = 0, b1 = 0;
      if (!c.peek(b0) || !c.peek(b1, 1)) return false;
      if (b0 == 0 && b1 == 0) return c.skip(2);
    } else if (c.empty()) {
      return true;
    }
    if (!value(c, depth + 1, segmentOf)) return false;
  }
}

// One value; segmentOf names the string type whose segment it must be.
bool value(ByteReader& r, int depth, const Id* segmentOf) {
  if (depth > kMaxDepth) return false;
  Id id;
  if (!readId(r, id)) return false;
  if (segmentOf && (id.cls != 0 || id.number != segmentOf->number)) return false;
  const bool universal = id.cls == 0;
  if (universal) {
    if (!isUniversalType(id.number)) return false;
    if (id.constructed ? mustBePrimitive(id.number) : mustBeConstructed(id.number)) return false;
  }
  Length len;
  if (readLength(r, len) != LengthFault::None) return false;
  if (len.form == LengthForm::Indefinite) {
    if (!id.constructed) return false;
    ByteReader rest = r.rest();
    const size_t before = rest.remaining();
    const bool ok = contents(rest, true, depth, universal && !mustBeConstructed(id.number) ? &id : nullptr);
    return ok && r.skip(before - rest.remaining());
  }
  ByteReader c;
  if (!r.split(len.value, c)) return false;
  if (!id.constructed) return !universal || primitiveContents(id.number, c);
  // A constructed string (OCTET STRING, the character strings, the times)
  // is made of segments of its own type.
  const bool segmented = universal && !mustBeConstructed(id.number);
  return contents(c, false, depth, segmented ? &id : nullptr);
}

}  // namespace

bool validOidContents(const ByteReader& contents) {
  ByteReader c = contents;
  if (c.empty()) return false;
  bool start = true;
  uint8_t b = 0;
  while (c.readByte(b)) {
    if (start && b == 0x80) return false;
    start = !(b & 0x80);
  }
  return start;
}

bool validBitStringContents(const ByteReader& contents) {
  uint8_t unused = 0;
  if (!contents.peek(unused)) return false;
  return unused <= 7 && (unused == 0 || contents.remaining() > 1);
}

bool wellFormedValue(const ByteReader& in, size_t& size) {
  ByteReader r = in.rest();
  if (!value(r, 0, nullptr)) return false;
  size = r.offset();
  return true;
}

bool wellFormed(const ByteReader& in) {
  size_t size = 0;
  return wellFormedValue(in, size) && size == in.remaining();
}

bool nothingAfter(const ByteReader& in) {
  ByteReader r = in.rest();
  return !skipValue(r, 0) || r.empty();
}

}  // namespace zd::ber
