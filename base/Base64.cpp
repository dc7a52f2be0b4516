/*
 * Converts bytes to Base64 text and back, and wraps or unwraps that text between PEM markers.
 * Encoding runs base64Encode first, then copies its text into one buffer sized beforehand. Both
 * PEM decoders locate the body and finish in decodeBody, which strips line breaks and blanks
 * because base64Decode refuses them. Results are built in local buffers and reach the caller's
 * string last.
 */
#include "base/Base64.h"

#include <cstring>
#include <initializer_list>

#include "base/WipedBuffer.h"

using zd::WipedBuffer;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each character, -1 for characters outside the alphabet.
struct DecodeTable {
  int8_t v[256];
  constexpr DecodeTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr DecodeTable kDecode;

// Indexed by PemType, so the order must follow that enum; slot 0 is null because no type has that
// number.
constexpr const char* kLabels[] = {
    nullptr,       "CERTIFICATE", "WTLS CERTIFICATE", "RSA PRIVATE KEY",         "PRIVATE KEY",
    "ENCRYPTED PRIVATE KEY",      "X509 CRL",         "PKCS7", "NEW CERTIFICATE REQUEST", "PKCS7",
};
// Requests are also read under the label other tools write.
constexpr char kRequestLabelAlt[] = "CERTIFICATE REQUEST";

// Offset of needle in [hay, hay + n), or -1.
long findIn(const uint8_t* hay, size_t n, const char* needle) {
  size_t k = std::strlen(needle);
  if (k == 0 || k > n) return -1;
  // Written as i + k <= n so that no unsigned subtraction can wrap.
  for (size_t i = 0; i + k <= n; ++i)
    if (std::memcmp(hay + i, needle, k) == 0) return static_cast<long>(i);
  return -1;
}

// Drops CR, LF and blanks from the body and decodes it.
int decodeBody(const uint8_t* body, size_t n, BinStr& der) {
  // Filtering only removes characters, so n bytes are enough.
  WipedBuffer clean(n);
  if (!clean.ok()) return 6;
  size_t w = 0;
  for (size_t i = 0; i < n; ++i)
    if (body[i] != '\r' && body[i] != '\n' && body[i] != ' ') clean.data()[w++] = body[i];
  BinStr text;
  if (text.setData(clean.data(), static_cast<int>(w)) != 0) return 6;
  BinStr bytes;
  if (base64Decode(text, bytes) != 0) return 2;
  // Assigned only once decoding has succeeded, so bad text leaves der as it was.
  der = bytes;
  return der.getStatus() == 0 ? 0 : 6;
}

// The input as a C string: everything up to its first zero byte.
size_t textLength(const BinStr& s) { return strnlen(s.c_str(), static_cast<size_t>(s.getLength())); }

}  // namespace

int base64Encode(const BinStr& in, BinStr& out) {
  const size_t n = static_cast<size_t>(in.getLength());
  if (n == 0) {
    out.clear();
    return 0;
  }
  // Each started group of 3 bytes gives 4 characters: 4 bytes make (4 + 2) / 3 * 4 = 8.
  const size_t outLen = (n + 2) / 3 * 4;
  if (outLen > static_cast<size_t>(INT32_MAX) - 1) return 1;
  WipedBuffer buf(outLen);
  if (!buf.ok()) return 1;
  const uint8_t* p = in.data();
  char* o = reinterpret_cast<char*>(buf.data());
  size_t w = 0;
  for (size_t i = 0; i < n; i += 3) {
    // Missing bytes of the last group count as zero bits. The single byte 0x4D gives indexes 19
    // and 16, then two pads: "TQ==".
    uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    o[w++] = kAlphabet[(v >> 18) & 63];
    o[w++] = kAlphabet[(v >> 12) & 63];
    o[w++] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    o[w++] = i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  return out.setData(o, static_cast<int>(w)) == 0 ? 0 : 1;
}

int base64Decode(const BinStr& in, BinStr& out) {
  size_t n = static_cast<size_t>(in.getLength());
  if (n % 4) return 1;
  if (n == 0) {
    out.clear();
    return 0;
  }
  const uint8_t* p = in.data();
  // Strips at most two pads; a third, or one further forward, stays among the characters and fails
  // the table lookup.
  size_t pad = 0;
  while (pad < 2 && p[n - 1 - pad] == '=') ++pad;
  const size_t chars = n - pad;
  WipedBuffer buf(n / 4 * 3);
  if (!buf.ok()) return 1;
  uint8_t* o = buf.data();
  size_t w = 0;
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < chars; ++i) {
    int v = kDecode.v[p[i]];
    if (v < 0) return 1;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // At most one byte is ready per character. For "TQ==", 19 * 64 + 16 = 1232 holds 12 bits;
    // shifting out 4 yields 77, which is 0x4D.
    if (bits >= 8) {
      bits -= 8;
      o[w++] = static_cast<uint8_t>(acc >> bits);
      acc &= (1u << bits) - 1;  // unused low bits of a last character are not checked
    }
  }
  return out.setData(o, static_cast<int>(w)) == 0 ? 0 : 1;
}

const char* pemLabel(int type) {
  if (type < 1 || type >= static_cast<int>(sizeof kLabels / sizeof kLabels[0])) return nullptr;
  return kLabels[type];
}

int pemEncode(int type, const BinStr& der, BinStr& out) {
  BinStr b64;
  if (base64Encode(der, b64) != 0) return 1;
  const char* label = pemLabel(type);
  // Both stay empty for a type without a label, so the bare Base64 lines are written.
  BinStr begin, end;
  if (label && (begin.format("-----BEGIN %s-----\r\n", label) != 0 || end.format("\r\n-----END %s-----", label) != 0))
    return 1;
  // Assembled once at its final size: Base64 lines of 64 with CR LF between.
  const size_t n = static_cast<size_t>(b64.getLength());
  const size_t lines = (n + 63) / 64;
  // Must equal what the put calls below write, as put checks no bounds. For 100 bytes, n is 136 in
  // 3 lines, adding 2 * 2 break characters; the test on lines keeps empty input from wrapping.
  const size_t total = begin.getLength() + n + (lines ? 2 * (lines - 1) : 0) + end.getLength();
  if (total > static_cast<size_t>(INT32_MAX) - 1) return 1;
  WipedBuffer buf(total);
  if (!buf.ok()) return 1;
  uint8_t* o = buf.data();
  size_t w = 0;
  auto put = [&](const void* src, size_t k) {
    std::memcpy(o + w, src, k);
    w += k;
  };
  put(begin.data(), begin.getLength());
  for (size_t i = 0; i < n; i += 64) {
    if (i > 0) put("\r\n", 2);
    put(b64.data() + i, n - i < 64 ? n - i : 64);
  }
  put(end.data(), end.getLength());
  return out.setData(o, static_cast<int>(w)) == 0 ? 0 : 1;
}

int pemDecodeTyped(int type, const BinStr& pem, BinStr& der) {
  const uint8_t* p = pem.data();
  const size_t n = textLength(pem);
  const char* label = pemLabel(type);
  if (!label) return decodeBody(p, static_cast<size_t>(pem.getLength()), der);
  // Only a request has a second label, tried when the first BEGIN is absent. A BEGIN without its
  // END returns 4 at once.
  for (const char* l : {label, type == PEM_CERTIFICATE_REQUEST ? kRequestLabelAlt : nullptr}) {
    if (!l) break;
    BinStr begin, end;
    if (begin.format("-----BEGIN %s-----", l) != 0 || end.format("-----END %s-----", l) != 0) return 6;
    long b = findIn(p, n, begin.c_str());
    if (b < 0) continue;
    const uint8_t* rest = p + b + begin.getLength();
    const size_t restLen = n - static_cast<size_t>(b) - static_cast<size_t>(begin.getLength());
    long e = findIn(rest, restLen, end.c_str());
    if (e < 0) return 4;
    return decodeBody(rest, static_cast<size_t>(e), der);
  }
  return 3;
}

int pemDecode(const BinStr& pem, BinStr& der) {
  const uint8_t* p = pem.data();
  const size_t n = textLength(pem);
  if (findIn(p, n, "-----") < 0) return decodeBody(p, static_cast<size_t>(pem.getLength()), der);
  // Whatever the label, the body lies after a BEGIN line and before an END
  // line: an END line first and a BEGIN line after it frame nothing.
  long first = findIn(p, n, "-----BEGIN");
  if (first < 0) return 3;
  // 10 is the length of "-----BEGIN"; the 5 added below skips the dashes closing that line. For
  // "-----BEGIN X-----" the dashes are found at 2, so the body starts at 17.
  size_t from = static_cast<size_t>(first) + 10;
  long second = findIn(p + from, n - from, "-----");
  if (second < 0) return 3;
  size_t bodyStart = from + static_cast<size_t>(second) + 5;
  // The END label is not compared with the BEGIN label.
  long third = findIn(p + bodyStart, n - bodyStart, "-----END");
  if (third < 0) return 4;
  return decodeBody(p + bodyStart, static_cast<size_t>(third), der);
}
