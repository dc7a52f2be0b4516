/*
 * Converts text between CP949, little-endian UCS-2 and UTF-8, with UCS-2 as the step between the
 * other two. The buffer functions do the CP949 table lookups into memory the caller sizes, and the
 * string functions wrap them with a scratch area. Input that cannot be converted is treated by
 * direction: a CP949 byte pair outside the table stops with an error, while writing CP949 or
 * reading UTF-8 puts a question mark and goes on.
 */
#include <cstdint>
#include "base/KscConv.h"

#include "base/KscTables.h"
#include "base/WipedBuffer.h"

using zd::WipedBuffer;

namespace {

constexpr uint8_t kQuestion = '?';

bool isHangul(uint32_t u) { return u >= zd::kHangulFirst && u <= zd::kHangulLast; }

// Runs a buffer conversion into a scratch area of `capacity` bytes and, on
// success, moves the result into out.  `noMemory` is the caller's code for a
// failed allocation.
template <typename Convert>
int convertInto(const BinStr& in, BinStr& out, size_t capacity, int noMemory, Convert convert) {
  // Empty input must end here, since the converters refuse a capacity below 1.
  if (in.getLength() == 0) {
    out.clear();
    return 0;
  }
  WipedBuffer work(capacity);
  if (!work.ok()) return noMemory;
  int n = static_cast<int>(capacity);
  int rc = convert(in.data(), in.getLength(), work.data(), &n);
  if (rc != 0) return rc;
  if (out.setData(work.data(), n) != 0) return noMemory;
  return 0;
}

}  // namespace

int KscToUcs2Buffer(const uint8_t* in, int len, uint8_t* out, int* outLen) {
  if (!outLen || !out || *outLen < 1) return 1;
  const int cap = *outLen;
  int w = 0;
  *outLen = 0;
  for (int i = 0; in && i < len;) {
    uint16_t unit;
    if (in[i] < 0x80) {
      unit = in[i++];
    } else {
      if (i + 1 >= len) return 2;  // lead byte without trail byte
      // The two bytes read as one big-endian number, less kCp949First, are the table index: 0xB0
      // 0xA1 gives 45217 - kCp949First.
      int index = in[i] * 256 + in[i + 1] - zd::kCp949First;
      if (index < 0 || index >= zd::kCp949TableSize) return 2;
      unit = zd::kCp949ToUcs2[index];
      i += 2;
    }
    if (cap - w < 2) return 3;
    out[w++] = static_cast<uint8_t>(unit & 0xFF);
    out[w++] = static_cast<uint8_t>(unit >> 8);
    *outLen = w;
  }
  return 0;
}

int Ucs2ToKscBuffer(const uint8_t* in, int len, uint8_t* out, int* outLen) {
  if (!outLen || !out || *outLen < 1) return 1;
  const int cap = *outLen;
  int w = 0;
  *outLen = 0;
  for (int i = 0; in && i < len; i += 2) {
    if (w >= cap) return 2;
    if (i + 1 >= len) {  // a last byte without partner is no character
      out[w++] = kQuestion;
    } else {
      uint16_t u = static_cast<uint16_t>(in[i] | (in[i + 1] << 8));
      if (u < 0x80) {
        out[w++] = static_cast<uint8_t>(u);
      } else if (isHangul(u)) {
        // Both bytes must fit before either is written, so on failure *outLen still ends at a
        // whole character.
        if (cap - w < 2) return 3;
        out[w++] = zd::kHangulToCp949[u - zd::kHangulFirst][0];
        out[w++] = zd::kHangulToCp949[u - zd::kHangulFirst][1];
      } else {
        out[w++] = kQuestion;
      }
    }
    *outLen = w;
  }
  return 0;
}

int KscToUcs2(const BinStr& cp949, BinStr& ucs2le) {
  // A single byte grows to two, as 41 becomes 41 00, and a pair stays two, so twice the length is
  // enough.
  int rc = convertInto(cp949, ucs2le, 2 * static_cast<size_t>(cp949.getLength()), 3, KscToUcs2Buffer);
  return rc == 2 ? 2 : (rc == 0 ? 0 : 3);
}

int Ucs2ToKsc(const BinStr& ucs2le, BinStr& cp949) {
  // Every unit gives at most two bytes, so the input's length always suffices.
  int rc = convertInto(ucs2le, cp949, static_cast<size_t>(ucs2le.getLength()), 3, Ucs2ToKscBuffer);
  return rc == 0 ? 0 : 3;
}

// Finds the longest prefix within limit that splits no two-byte character: for 41 B0 A1, limit 2
// gives 1 and limit 3 gives 3.
int KscCutLength(const uint8_t* in, int len, int limit) {
  if (limit > len) limit = len;
  int i = 0;
  while (i < limit) {
    const int w = in[i] < 0x80 ? 1 : 2;
    if (i + w > limit) break;
    i += w;
  }
  return i;
}

int SwapUcs2Bytes(uint8_t* buf, int len) {
  if (!buf || len < 1) return 0;
  // An odd length is refused before any byte moves.
  if (len % 2) return 1;
  for (int i = 0; i + 1 < len; i += 2) {
    uint8_t t = buf[i];
    buf[i] = buf[i + 1];
    buf[i + 1] = t;
  }
  return 0;
}

// The two strings must be different objects, since utf8 is cleared before the input is read. Three
// bytes per unit is the worst case: AC00 becomes EA B0 80.
int Ucs2ToUtf8(const BinStr& ucs2le, BinStr& utf8) {
  utf8.clear();
  const int len = ucs2le.getLength();
  if (len % 2) return 1;
  if (len == 0) return 0;
  WipedBuffer work(static_cast<size_t>(len / 2) * 3);
  if (!work.ok()) return 3;
  const uint8_t* in = ucs2le.data();
  uint8_t* o = work.data();
  size_t w = 0;
  for (int i = 0; i < len; i += 2) {
    uint32_t u = in[i] | (in[i + 1] << 8);
    if (u < 0x80) {
      o[w++] = static_cast<uint8_t>(u);
    } else if (u < 0x800) {
      o[w++] = static_cast<uint8_t>(0xC0 | (u >> 6));
      o[w++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
    } else {
      o[w++] = static_cast<uint8_t>(0xE0 | (u >> 12));
      o[w++] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
      o[w++] = static_cast<uint8_t>(0x80 | (u & 0x3F));
    }
  }
  if (w > static_cast<size_t>(INT32_MAX)) return 3;  // more than a BinStr can hold
  return utf8.setData(o, static_cast<int>(w)) == 0 ? 0 : 3;
}

// Keeps ASCII and Hangul syllables; any other byte becomes a question mark of its own, so C3 A9
// gives two. Each step consumes at least one byte and writes two, which bounds the buffer. Input
// and output must be different objects here too.
int Utf8ToUcs2(const BinStr& utf8, BinStr& ucs2le) {
  ucs2le.clear();
  const int len = utf8.getLength();
  if (len == 0) return 0;
  WipedBuffer work(2 * static_cast<size_t>(len));
  if (!work.ok()) return 3;
  const uint8_t* in = utf8.data();
  uint8_t* o = work.data();
  size_t w = 0;
  auto cont = [&](int k) { return k < len && (in[k] & 0xC0) == 0x80; };
  for (int i = 0; i < len;) {
    uint32_t u = kQuestion;
    int used = 1;
    if (in[i] < 0x80) {
      u = in[i];
    } else if ((in[i] & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
      uint32_t v = ((in[i] & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
      if (isHangul(v)) {
        u = v;
        used = 3;
      }
    }
    o[w++] = static_cast<uint8_t>(u & 0xFF);
    o[w++] = static_cast<uint8_t>(u >> 8);
    i += used;
  }
  if (w > static_cast<size_t>(INT32_MAX)) return 3;  // more than a BinStr can hold
  return ucs2le.setData(o, static_cast<int>(w)) == 0 ? 0 : 3;
}

// utf8 is assigned only after both steps succeed, so a failure leaves it unchanged, and it may be
// the input string itself.
int KscToUtf8(const BinStr& cp949, BinStr& utf8) {
  BinStr ucs2;
  if (KscToUcs2(cp949, ucs2) != 0) return 1;
  BinStr result;
  if (Ucs2ToUtf8(ucs2, result) != 0) return 2;
  utf8 = result;
  return 0;
}

int Utf8ToKsc(const BinStr& utf8, BinStr& cp949) {
  BinStr ucs2;
  if (Utf8ToUcs2(utf8, ucs2) != 0) return 1;
  BinStr result;
  if (Ucs2ToKsc(ucs2, result) != 0) return 2;
  cp949 = result;
  return 0;
}
