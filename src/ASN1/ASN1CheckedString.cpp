/*
 * Filters string values through a byte predicate that each instance holds beside its refusal text.
 * Text is measured and passed to the byte setter, which stores through the base class only after
 * the whole scan succeeds.
 */
#include "src/ASN1/ASN1CheckedString.h"

#include <cstring>

namespace zd::charset {

namespace {
bool alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
// strchr also matches the set's terminating NUL, so without the zero test a 00 byte would be
// accepted.
bool oneOf(unsigned char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
}  // namespace

bool numeric(unsigned char c) { return (c >= '0' && c <= '9') || c == ' '; }
bool printable(unsigned char c) { return alnum(c) || oneOf(c, " '()+,-./:=?"); }
bool ia5(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool visible(unsigned char c) { return alnum(c) || oneOf(c, " !%&'()*+,-./:;<=>?\\^_~\"@|"); }
bool any(unsigned char) { return true; }

}  // namespace zd::charset

ASN1CheckedString::ASN1CheckedString(uint8_t tag, const char* cls, CharSet accepts, const char* refusal)
    : m_cls(cls), m_accepts(accepts), m_refusal(refusal) {
  m_ucPrimitiveTag = tag;
}

int ASN1CheckedString::setValue(const unsigned char* p, int n) {
  // A null p skips the scan and reaches the base setter with n unchanged.
  for (int i = 0; p && i < n; ++i) {
    if (!m_accepts(p[i])) {
      // m_refusal serves as the format string, so it must have one conversion, for the byte.
      return ZD_FAIL(m_cls, "setValue", "data", 1, zd::format(m_refusal, p[i]));
    }
  }
  return ASN1Object::setValue(p, n);
}

int ASN1CheckedString::setValue(const char* text) {
  return setValue(reinterpret_cast<const unsigned char*>(text), text ? static_cast<int>(std::strlen(text)) : 0);
}
