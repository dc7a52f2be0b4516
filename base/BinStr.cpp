#include "base/BinStr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/ByteReader.h"
#include "platform/platform.h"

namespace {

// The one shared empty text; never written.
const char kEmptyText[1] = {0};

// Lengths are 32-bit; a sum that leaves that range cannot be held.
constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max() - 1;

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BinStr::BinStr() = default;

BinStr::BinStr(const char* text) { m_nStatus = setData(text, text ? static_cast<int>(std::strlen(text)) : 0); }

BinStr::BinStr(const void* p, int n) { m_nStatus = setData(p, n); }

BinStr::BinStr(const BinStr& other) {
  m_nStatus = other.m_pData ? setData(other.m_pData, other.m_nLength) : 0;
}

BinStr::BinStr(BinStr&& other) noexcept
    : m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity), m_pData(other.m_pData),
      m_nStatus(other.m_nStatus) {
  other.m_nLength = other.m_nCapacity = other.m_nStatus = 0;
  other.m_pData = nullptr;
}

BinStr::~BinStr() { release(); }

void BinStr::release() {
  if (m_pData) {
    // Past the length every byte is still as allocated (zero) or was wiped
    // when the length fell, so the bytes held are all there is to wipe.
    zd::secureWipe(m_pData, static_cast<size_t>(m_nLength) + 1);
    std::free(m_pData);
  }
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
}

bool BinStr::allocate(int n) {
  release();
  auto* p = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
  if (!p) return false;
  m_pData = p;
  m_nCapacity = n;
  return true;
}

int BinStr::setData(const void* p, int n) {
  const auto* src = static_cast<const unsigned char*>(p);
  if (src && n >= 1 && m_pData && src >= m_pData && src < m_pData + m_nLength &&
      n <= m_pData + m_nLength - src) {
    // A part of our own contents: move it to the front, then wipe the rest
    // (wiping first would destroy the source).
    std::memmove(m_pData, src, static_cast<size_t>(n));
    zd::secureWipe(m_pData + n, static_cast<size_t>(m_nLength - n));
    m_nLength = n;
    m_pData[n] = 0;
    m_nStatus = kOk;
    return kOk;
  }
  clear();
  if (src == nullptr || n < 1) return kOk;
  if (m_nCapacity < n && !allocate(n)) return kNoMemory;
  std::memcpy(m_pData, src, static_cast<size_t>(n));
  m_pData[n] = 0;
  m_nLength = n;
  return kOk;
}

BinStr& BinStr::operator=(const BinStr& other) {
  m_nStatus = kOk;
  if (this == &other) return *this;
  clear();
  if (other.m_pData && other.m_nLength >= 1) m_nStatus = setData(other.m_pData, other.m_nLength);
  return *this;
}

BinStr& BinStr::operator=(BinStr&& other) noexcept {
  if (this == &other) return *this;
  release();
  m_nLength = other.m_nLength;
  m_nCapacity = other.m_nCapacity;
  m_pData = other.m_pData;
  m_nStatus = other.m_nStatus;
  other.m_nLength = other.m_nCapacity = other.m_nStatus = 0;
  other.m_pData = nullptr;
  return *this;
}

BinStr& BinStr::operator=(const char* text) {
  m_nStatus = kOk;
  if (text == nullptr || *text == 0) {
    clear();
    return *this;
  }
  m_nStatus = setData(text, static_cast<int>(std::strlen(text)));
  return *this;
}

BinStr& BinStr::operator=(char c) {
  m_nStatus = setData(&c, 1);
  return *this;
}

int BinStr::append(const void* p, int n) {
  m_nStatus = kOk;
  if (p == nullptr || n < 1) return kOk;
  int64_t newLength = static_cast<int64_t>(m_nLength) + n;
  if (newLength > kMaxLength) return m_nStatus = kNoMemory;
  if (newLength > m_nCapacity) {
    auto* q = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(newLength) + 1, 1));
    if (!q) return m_nStatus = kNoMemory;
    if (m_nLength > 0) std::memcpy(q, m_pData, static_cast<size_t>(m_nLength));
    // p may point into the old buffer (appending a string to itself).
    std::memcpy(q + m_nLength, p, static_cast<size_t>(n));
    int32_t oldLength = m_nLength;
    release();
    m_pData = q;
    m_nCapacity = static_cast<int32_t>(newLength);
    m_nLength = oldLength;
  } else {
    std::memmove(m_pData + m_nLength, p, static_cast<size_t>(n));
  }
  m_nLength = static_cast<int32_t>(newLength);
  m_pData[m_nLength] = 0;
  return kOk;
}

BinStr& BinStr::operator+=(const BinStr& other) {
  if (!other.m_pData || other.m_nLength < 1) {
    m_nStatus = kOk;
    return *this;
  }
  append(other.m_pData, other.m_nLength);
  return *this;
}

BinStr& BinStr::operator+=(const char* text) {
  if (text == nullptr || *text == 0) return *this;
  append(text, static_cast<int>(std::strlen(text)));
  return *this;
}

BinStr& BinStr::operator+=(char c) {
  append(&c, 1);
  return *this;
}

const char* BinStr::c_str() const {
  if (!m_pData || m_nLength == 0) return kEmptyText;
  return reinterpret_cast<const char*>(m_pData);
}

const unsigned char* BinStr::rawData() const {
  if (m_nCapacity > 0 && m_pData) return m_pData;
  return reinterpret_cast<const unsigned char*>(kEmptyText);
}

int BinStr::getAt(int i, unsigned char* out) const {
  if (i < 0 || i >= m_nLength || out == nullptr) return 1;
  *out = m_pData[i];
  return 0;
}

int BinStr::setAt(int i, unsigned char b) {
  if (i < 0 || i >= m_nLength) return 1;
  m_pData[i] = b;
  return 0;
}

void BinStr::wipe() {
  if (m_pData && m_nLength > 0) zd::secureWipe(m_pData, static_cast<size_t>(m_nLength));
}

void BinStr::clear() {
  wipe();
  m_nLength = 0;
  m_nStatus = kOk;
}

int BinStr::reserve(int n) {
  if (m_nCapacity >= n) {
    clear();
    return kOk;
  }
  if (!allocate(n)) return kNoMemory;
  return kOk;
}

int BinStr::writeAt(int offset, const void* src, int n) {
  if (src == nullptr || n < 1) return kOk;
  if (!m_pData) {
    m_nLength = m_nCapacity = 0;
    return kNoMemory;
  }
  if (offset < 0 || static_cast<int64_t>(offset) + n > m_nCapacity) return 1;
  std::memmove(m_pData + offset, src, static_cast<size_t>(n));
  if (offset + n > m_nLength) m_nLength = offset + n;
  m_pData[m_nLength] = 0;
  return kOk;
}

int BinStr::find(const void* needle, int n) const {
  if (needle == nullptr || n < 1 || n > m_nLength) return -1;
  return static_cast<int>(zd::ByteReader(m_pData, static_cast<size_t>(m_nLength)).find(needle, static_cast<size_t>(n)));
}

int BinStr::find(const char* text) const {
  if (text == nullptr) return -1;
  return find(text, static_cast<int>(std::strlen(text)));
}

bool BinStr::operator==(const BinStr& other) const {
  if (this == &other) return true;
  if (m_nLength != other.m_nLength) return false;
  if (m_nLength == 0) return true;
  return std::memcmp(m_pData, other.m_pData, static_cast<size_t>(m_nLength)) == 0;
}

bool BinStr::operator==(const char* text) const {
  if (text == nullptr) return m_pData == nullptr;
  size_t n = std::strlen(text);
  if (n != static_cast<size_t>(m_nLength)) return false;
  return n == 0 || std::memcmp(m_pData, text, n) == 0;
}

BinStr BinStr::toHex() {
  static const char digits[] = "0123456789abcdef";
  m_nStatus = kOk;
  BinStr out;
  if (m_nLength == 0) return out;
  if (static_cast<int64_t>(m_nLength) * 2 > kMaxLength || out.reserve(m_nLength * 2) != kOk) {
    m_nStatus = kNoMemory;
    return BinStr();
  }
  for (int i = 0; i < m_nLength; ++i) {
    char pair[2] = {digits[m_pData[i] >> 4], digits[m_pData[i] & 15]};
    out.writeAt(2 * i, pair, 2);
  }
  return out;
}

BinStr BinStr::fromHex() {
  BinStr out;
  int n = m_nLength / 2;
  if (n < 1) {
    m_nStatus = kBadHex;
    return out;
  }
  // Every character counts, the ignored odd last one included.
  for (int i = 0; i < m_nLength; ++i) {
    if (hexValue(m_pData[i]) < 0) {
      m_nStatus = kBadHex;
      return out;
    }
  }
  if (out.reserve(n) != kOk) {
    m_nStatus = kNoMemory;
    return BinStr();
  }
  for (int i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(hexValue(m_pData[2 * i]) * 16 + hexValue(m_pData[2 * i + 1]));
    out.writeAt(i, &b, 1);
  }
  return out;
}

int BinStr::format(const char* fmt, ...) {
  if (fmt == nullptr) return kTooLong;
  char area[kFormatMax] = {0};
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(area, sizeof area, fmt, ap);
  va_end(ap);
  int rc = kTooLong;
  if (n >= 0 && n < kFormatMax) {
    rc = setData(area, n);
    m_nStatus = rc;
  }
  // The text may have carried a secret.
  zd::secureWipe(area, sizeof area);
  return rc;
}
