/*
 * Adds or removes the last value deep inside nested DER without decoding the structures around it.
 * Both public functions first call walk, which follows the last value of each level down and notes
 * identifiers and the octets before it. They then call rebuild, which works out the new lengths
 * from the inside out and writes the headers from the outside in. The levels are views into the
 * caller's der, which must stay unchanged until the work is done.
 */
#include "src/ASN1Pkix/envelopeddata/LastValue.h"

#include <utility>

#include "src/ASN1/BerLength.h"

namespace zd::env {

namespace {

// Sizes the level and length arrays, so walk accepts depths 0 to 7.
constexpr int kMaxDepth = 8;

// One structure on the chain: its identifier and its contents before the
// value that continues the chain.
struct Level {
  uint8_t tag = 0;
  // Left unset for the deepest level, whose contents are handed to rebuild separately.
  ByteReader prefix;
};

bool readTlv(ByteReader& in, uint8_t& tag, ByteReader& contents) {
  ber::Length len;
  // Low tag bits of 0x1F announce an identifier of several octets, which the one-octet tag of
  // Level cannot hold.
  if (!in.readByte(tag) || (tag & 0x1F) == 0x1F) return false;
  if (ber::readLength(in, len) != ber::LengthFault::None || len.form == ber::LengthForm::Indefinite) return false;
  return in.split(len.value, contents);
}

// The chain of depth + 1 structures of der; last: the contents of the
// deepest one.
bool walk(const BinStr& der, int depth, Level* levels, ByteReader& last) {
  if (depth < 0 || depth >= kMaxDepth) return false;
  ByteReader in(der);
  ByteReader contents;
  // The outermost value must fill der exactly and be constructed (bit 0x20), or there is no chain
  // to follow.
  if (!readTlv(in, levels[0].tag, contents) || !in.empty() || !(levels[0].tag & 0x20)) return false;
  for (int i = 1; i <= depth; ++i) {
    // The last value of the contents, found by walking its values.
    ByteReader rest = contents;
    size_t lastAt = 0;
    uint8_t tag = 0;
    ByteReader inner;
    bool any = false;
    while (!rest.empty()) {
      // DER cannot be read backwards, so each start is noted until the values run out. For
      // contents 02 01 00 30 03 04 01 AA the starts are 0 and 3: the prefix is the first three
      // octets and the walk goes on inside 04 01 AA.
      lastAt = rest.offset();
      if (!readTlv(rest, tag, inner)) return false;
      any = true;
    }
    if (!any || !(tag & 0x20)) return false;
    levels[i - 1].prefix = contents.first(lastAt);
    levels[i].tag = tag;
    contents = inner;
  }
  last = contents;
  return true;
}

// Has to agree with appendHeader, since rebuild compares the predicted total with what was
// written. A length of 300 gives 4: the tag, 82, 01 and 2C.
uint64_t headerLength(uint64_t n) {
  if (n < 0x80) return 2;
  uint64_t h = 2;
  for (uint64_t v = n; v > 0; v >>= 8) ++h;
  return h;
}

void appendHeader(BinStr& out, uint8_t tag, uint64_t n) {
  // Six octets suffice: rebuild refuses totals above 0x7FFFFFFF, so a length takes at most four
  // octets after the tag and the count octet.
  unsigned char h[6];
  int k = 0;
  h[k++] = tag;
  if (n < 0x80) {
    h[k++] = static_cast<unsigned char>(n);
  } else {
    int bytes = 0;
    for (uint64_t v = n; v > 0; v >>= 8) ++bytes;
    h[k++] = static_cast<unsigned char>(0x80 | bytes);
    for (int i = bytes - 1; i >= 0; --i) h[k++] = static_cast<unsigned char>(n >> (8 * i));
  }
  out += BinStr(h, k);
}

// out := the headers and prefixes of the chain around a deepest contents
// of innerLength octets followed by tail (a TLV of tailTag, tailLength).
bool rebuild(const Level* levels, int depth, const ByteReader& deepest, bool withTail, uint8_t tailTag,
             const BinStr* tail, BinStr& out) {
  uint64_t lengths[kMaxDepth];
  uint64_t inner = deepest.remaining();
  if (withTail) inner += headerLength(static_cast<uint64_t>(tail->getLength())) + static_cast<uint64_t>(tail->getLength());
  // Each length depends on the header size of the one inside it, so the order is innermost first.
  // With depth 1, a prefix of 3, a deepest contents of 10 and a tail of 200 octets, lengths[1] is
  // 10 + 3 + 200 = 213, lengths[0] is 3 + 3 + 213 = 219 and the total is 222.
  for (int i = depth; i >= 0; --i) {
    lengths[i] = inner;
    if (i > 0) inner = levels[i - 1].prefix.remaining() + headerLength(inner) + inner;
  }
  const uint64_t total = headerLength(lengths[0]) + lengths[0];
  if (total > 0x7FFFFFFF) return false;
  BinStr result;
  if (result.reserve(static_cast<int>(total)) != 0) return false;
  for (int i = 0; i <= depth; ++i) {
    appendHeader(result, levels[i].tag, lengths[i]);
    if (i < depth) levels[i].prefix.appendTo(result);
  }
  deepest.appendTo(result);
  if (withTail) {
    appendHeader(result, tailTag, static_cast<uint64_t>(tail->getLength()));
    result += *tail;
  }
  if (result.getStatus() != 0 || result.getLength() != static_cast<int>(total)) return false;
  // Assigned only at the end, so out is untouched on failure.
  out = std::move(result);
  return true;
}

}  // namespace

bool appendToLast(const BinStr& der, int depth, uint8_t tag, const BinStr& value, BinStr& out) {
  Level levels[kMaxDepth];
  ByteReader deepest;
  if (!walk(der, depth, levels, deepest)) return false;
  return rebuild(levels, depth, deepest, true, tag, &value, out);
}

bool splitLast(const BinStr& der, int depth, uint8_t tag, BinStr& head, ByteReader& value) {
  Level levels[kMaxDepth];
  ByteReader deepest;
  if (!walk(der, depth, levels, deepest)) return false;
  ByteReader rest = deepest;
  size_t lastAt = 0;
  uint8_t lastTag = 0;
  ByteReader contents;
  bool any = false;
  while (!rest.empty()) {
    lastAt = rest.offset();
    if (!readTlv(rest, lastTag, contents)) return false;
    any = true;
  }
  // The whole identifier octet is compared, so a constructed 0xA0 does not pass for a primitive
  // 0x80.
  if (!any || lastTag != tag) return false;
  if (!rebuild(levels, depth, deepest.first(lastAt), false, 0, nullptr, head)) return false;
  // value still points into der, so head must not be the same object as der.
  value = contents;
  return true;
}

}  // namespace zd::env
