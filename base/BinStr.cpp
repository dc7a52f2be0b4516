#include "base/BinStr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <limits>
#include <new>
#include <utility>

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

// A shared block: the header, then the bytes.  [lo, hi) covers every byte
// a holder has viewed or written (a terminator may sit at hi); holders view
// parts of it and never change bytes another may view.  A holder whose view
// starts at lo or ends at hi may claim the free bytes next to it.
struct BinStr::Block {
  std::atomic<int32_t> refs{1};
  std::atomic<int64_t> lo{0};
  std::atomic<int64_t> hi{0};
  int64_t size = 0;  // bytes after the header, a terminator's included
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this + 1); }
  bool unique() const { return refs.load(std::memory_order_acquire) == 1; }
};

namespace {

// The block that stands for bytes a string views without holding them (see
// viewOf): never unique, never freed, never counted.
// Constant-initialized, so that strings made while other files initialize
// already see it.
BinStr::Block g_borrowedBlock{{0x40000000}, {0}, {0}, 0};
BinStr::Block* const g_borrowed = &g_borrowedBlock;

void lowerTo(std::atomic<int64_t>& a, int64_t v) {
  int64_t cur = a.load(std::memory_order_relaxed);
  while (v < cur && !a.compare_exchange_weak(cur, v, std::memory_order_acq_rel)) {
  }
}

void raiseTo(std::atomic<int64_t>& a, int64_t v) {
  int64_t cur = a.load(std::memory_order_relaxed);
  while (v > cur && !a.compare_exchange_weak(cur, v, std::memory_order_acq_rel)) {
  }
}

}  // namespace

BinStr::BinStr() = default;

BinStr::BinStr(const char* text) { m_nStatus = setData(text, text ? static_cast<int>(std::strlen(text)) : 0); }

BinStr::BinStr(const void* p, int n) { m_nStatus = setData(p, n); }

BinStr::BinStr(const BinStr& other) {
  if (other.m_pBlock && other.m_pBlock != g_borrowed && other.m_nLength > 0) {
    other.m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
    m_pBlock = other.m_pBlock;
    m_pData = other.m_pData;
    m_nLength = other.m_nLength;
    // A copy has no room beyond its bytes, as a deep copy had none.
    m_nCapacity = other.m_nLength;
    m_nStatus = other.m_nStatus;
    return;
  }
  m_nStatus = other.m_pData ? setData(other.m_pData, other.m_nLength) : 0;
}

BinStr::BinStr(BinStr&& other) noexcept
    : m_nLength(other.m_nLength), m_nCapacity(other.m_nCapacity), m_pData(other.m_pData),
      m_nStatus(other.m_nStatus), m_pBlock(other.m_pBlock) {
  other.m_nLength = other.m_nCapacity = other.m_nStatus = 0;
  other.m_pData = nullptr;
  other.m_pBlock = nullptr;
}

BinStr::~BinStr() { release(); }

void BinStr::release() {
  if (m_pBlock == g_borrowed) {
    // Viewed, not held: nothing to wipe or free.
  } else if (m_pBlock) {
    if (m_pBlock->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Every byte a holder wrote lies in [lo, hi], the terminator at hi
      // included.
      const int64_t lo = m_pBlock->lo.load(std::memory_order_relaxed);
      int64_t hi = m_pBlock->hi.load(std::memory_order_relaxed) + 1;
      if (hi > m_pBlock->size) hi = m_pBlock->size;
      if (hi > lo) zd::secureWipe(m_pBlock->bytes() + lo, static_cast<size_t>(hi - lo));
      m_pBlock->~Block();
      std::free(m_pBlock);
    }
  } else if (m_pData) {
    // Past the length every byte is still as allocated (zero) or was wiped
    // when the length fell, so the bytes held are all there is to wipe.
    zd::secureWipe(m_pData, static_cast<size_t>(m_nLength) + 1);
    std::free(m_pData);
  }
  m_pBlock = nullptr;
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nLength = 0;
}

bool BinStr::allocate(int n, int head, int tail) {
  release();
  const int64_t total = static_cast<int64_t>(head) + n + tail + 1;
  if (total < kShareMin || total > kMaxLength + 1) {
    auto* p = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
    if (!p) return false;
    m_pData = p;
    m_nCapacity = n;
    return true;
  }
  // Written before it is read (writeAt zeroes any gap it leaves), so not
  // zeroed here.
  void* raw = std::malloc(sizeof(Block) + static_cast<size_t>(total));
  if (!raw) return false;
  m_pBlock = new (raw) Block;
  m_pBlock->size = total;
  m_pBlock->lo.store(head, std::memory_order_relaxed);
  m_pBlock->hi.store(head, std::memory_order_relaxed);
  m_pData = m_pBlock->bytes() + head;
  m_pData[0] = 0;
  m_nCapacity = n + tail;
  return true;
}

void BinStr::noteWritten() const {
  if (!m_pBlock || m_pBlock == g_borrowed) return;
  const int64_t off = m_pData - m_pBlock->bytes();
  lowerTo(m_pBlock->lo, off);
  raiseTo(m_pBlock->hi, off + m_nLength);
}

bool BinStr::isShared() const { return m_pBlock && !m_pBlock->unique(); }

bool BinStr::unshare() const {
  if (!m_pBlock || m_pBlock->unique()) return true;
  BinStr own;
  if (!own.allocate(m_nCapacity > m_nLength ? m_nCapacity : m_nLength)) return false;
  if (m_nLength > 0) std::memcpy(own.m_pData, m_pData, static_cast<size_t>(m_nLength));
  own.m_nLength = m_nLength;
  own.m_pData[m_nLength] = 0;
  own.noteWritten();
  // The block stays with its other holders: dropping this one's hold wipes
  // nothing.
  const_cast<BinStr*>(this)->release();
  std::swap(m_pData, own.m_pData);
  std::swap(m_pBlock, own.m_pBlock);
  std::swap(m_nLength, own.m_nLength);
  std::swap(m_nCapacity, own.m_nCapacity);
  return true;
}

bool BinStr::growInPlace(int n) {
  if (!m_pData) return false;
  if (!m_pBlock) return static_cast<int64_t>(m_nLength) + n <= m_nCapacity;
  if (m_pBlock == g_borrowed) return false;
  const int64_t end = (m_pData - m_pBlock->bytes()) + m_nLength;
  // The terminator needs the byte after the new end.
  if (end + n > m_pBlock->size - 1) return false;
  if (!m_pBlock->unique()) {
    int64_t expected = end;
    if (!m_pBlock->hi.compare_exchange_strong(expected, end + n, std::memory_order_acq_rel)) return false;
  }
  if (m_nCapacity < m_nLength + n) m_nCapacity = m_nLength + n;
  return true;
}

bool BinStr::prepend(const void* p, int n) {
  if (p == nullptr || n < 1) return true;
  if (!m_pBlock || m_pBlock == g_borrowed || !m_pData || static_cast<int64_t>(m_nLength) + n > kMaxLength) {
    return false;
  }
  const int64_t off = m_pData - m_pBlock->bytes();
  if (off < n) return false;
  if (!m_pBlock->unique()) {
    int64_t expected = off;
    if (!m_pBlock->lo.compare_exchange_strong(expected, off - n, std::memory_order_acq_rel)) return false;
  }
  std::memmove(m_pData - n, p, static_cast<size_t>(n));
  m_pData -= n;
  m_nLength += n;
  m_nCapacity += n;
  noteWritten();
  return true;
}

unsigned char* BinStr::handOver(int& n) {
  if (!m_pData || m_nLength < 1 || isShared()) return nullptr;
  auto* out = m_pData;
  n = m_nLength;
  if (m_pBlock) {
    auto* chunk = reinterpret_cast<unsigned char*>(m_pBlock);
    int64_t held = static_cast<int64_t>(sizeof(Block)) + m_pBlock->hi.load(std::memory_order_relaxed) + 1;
    const int64_t end = static_cast<int64_t>(sizeof(Block)) + m_pBlock->size;
    if (held > end) held = end;
    m_pBlock->~Block();
    std::memmove(chunk, m_pData, static_cast<size_t>(n));
    chunk[n] = 0;
    if (held > n + 1) zd::secureWipe(chunk + n + 1, static_cast<size_t>(held - n - 1));
    out = chunk;
  }
  m_pBlock = nullptr;
  m_pData = nullptr;
  m_nLength = m_nCapacity = 0;
  return out;
}

BinStr BinStr::partOf(const BinStr& owner, const void* p, int n) {
  const auto* q = static_cast<const unsigned char*>(p);
  if (q == nullptr || n < 1) return BinStr();
  if (owner.m_pBlock && owner.m_pBlock != g_borrowed && n >= kShareMin && q >= owner.m_pData && n <= owner.m_pData + owner.m_nLength - q) {
    BinStr part;
    owner.m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
    part.m_pBlock = owner.m_pBlock;
    part.m_pData = const_cast<unsigned char*>(q);
    part.m_nLength = n;
    part.m_nCapacity = n;
    return part;
  }
  return BinStr(p, n);
}

BinStr BinStr::viewOf(const BinStr& owner, const void* p, int n) {
  const auto* q = static_cast<const unsigned char*>(p);
  if (q == nullptr || n < 1) return BinStr();
  if (!owner.m_pData || q < owner.m_pData || n > owner.m_pData + owner.m_nLength - q) return BinStr(p, n);
  if (owner.m_pBlock && owner.m_pBlock != g_borrowed) return partOf(owner, p, n);
  BinStr view;
  view.m_pBlock = g_borrowed;
  view.m_pData = const_cast<unsigned char*>(q);
  view.m_nLength = n;
  view.m_nCapacity = n;
  return view;
}

int BinStr::setData(const void* p, int n) {
  const auto* src = static_cast<const unsigned char*>(p);
  if (src && n >= 1 && m_pData && src >= m_pData && src < m_pData + m_nLength &&
      n <= m_pData + m_nLength - src) {
    m_nStatus = kOk;
    if (isShared()) {
      // The block's other holders keep the bytes around: the part is
      // viewed, not moved.
      m_pData = const_cast<unsigned char*>(src);
      m_nLength = n;
      m_nCapacity = n;
      return kOk;
    }
    // A part of our own contents: move it to the front, then wipe the rest
    // (wiping first would destroy the source).
    std::memmove(m_pData, src, static_cast<size_t>(n));
    zd::secureWipe(m_pData + n, static_cast<size_t>(m_nLength - n));
    m_nLength = n;
    m_pData[n] = 0;
    return kOk;
  }
  clear();
  if (src == nullptr || n < 1) return kOk;
  if ((!m_pData || m_nCapacity < n) && !allocate(n)) return kNoMemory;
  std::memmove(m_pData, src, static_cast<size_t>(n));
  m_pData[n] = 0;
  m_nLength = n;
  noteWritten();
  return kOk;
}

BinStr& BinStr::operator=(const BinStr& other) {
  m_nStatus = kOk;
  if (this == &other) return *this;
  if (other.m_pBlock && other.m_pBlock != g_borrowed && other.m_nLength > 0) {
    if (other.m_pBlock != m_pBlock) {
      other.m_pBlock->refs.fetch_add(1, std::memory_order_relaxed);
      release();
      m_pBlock = other.m_pBlock;
    }
    m_pData = other.m_pData;
    m_nLength = other.m_nLength;
    m_nCapacity = other.m_nLength;
    return *this;
  }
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
  m_pBlock = other.m_pBlock;
  other.m_nLength = other.m_nCapacity = other.m_nStatus = 0;
  other.m_pData = nullptr;
  other.m_pBlock = nullptr;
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
  if (growInPlace(n)) {
    // p may point into our own bytes (appending a string to itself); the
    // new bytes lie past them.
    std::memmove(m_pData + m_nLength, p, static_cast<size_t>(n));
  } else {
    BinStr grown;
    if (!grown.allocate(static_cast<int>(newLength))) return m_nStatus = kNoMemory;
    if (m_nLength > 0) std::memcpy(grown.m_pData, m_pData, static_cast<size_t>(m_nLength));
    // p may point into the old buffer (appending a string to itself).
    std::memcpy(grown.m_pData + m_nLength, p, static_cast<size_t>(n));
    grown.m_nLength = m_nLength;
    int32_t status = m_nStatus;
    *this = std::move(grown);
    m_nStatus = status;
  }
  m_nLength = static_cast<int32_t>(newLength);
  m_pData[m_nLength] = 0;
  noteWritten();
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
  if (m_pBlock) {
    // Only a block's sole holder may put a terminator after its bytes;
    // another takes bytes of its own first.
    if (!unshare()) return kEmptyText;
    m_pData[m_nLength] = 0;
  }
  return reinterpret_cast<const char*>(m_pData);
}

const unsigned char* BinStr::data() const {
  if (!m_pData || m_nLength == 0) return reinterpret_cast<const unsigned char*>(kEmptyText);
  return m_pData;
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
  if (!unshare()) return kNoMemory;
  m_pData[i] = b;
  return 0;
}

void BinStr::wipe() {
  if (!m_pData || m_nLength <= 0) return;
  if (isShared()) {
    // The other holders keep their bytes; this string reads as zeros.
    const int32_t n = m_nLength;
    const int32_t capacity = m_nCapacity;
    if (!allocate(capacity > n ? capacity : n)) return;
    std::memset(m_pData, 0, static_cast<size_t>(n) + 1);
    m_nLength = n;
    noteWritten();
    return;
  }
  zd::secureWipe(m_pData, static_cast<size_t>(m_nLength));
}

void BinStr::clear() {
  if (isShared()) {
    release();
  } else {
    wipe();
    m_nLength = 0;
  }
  m_nStatus = kOk;
}

int BinStr::reserve(int n) {
  if (m_nCapacity >= n && m_pData && !isShared()) {
    clear();
    return kOk;
  }
  if (!allocate(n)) return kNoMemory;
  return kOk;
}

int BinStr::reserveWithRoom(int n, int head, int tail) {
  if (n < 0 || head < 0 || tail < 0 || static_cast<int64_t>(n) + head + tail > kMaxLength) return kNoMemory;
  if (!allocate(n, head, tail)) return kNoMemory;
  return kOk;
}

int BinStr::writeAt(int offset, const void* src, int n) {
  if (src == nullptr || n < 1) return kOk;
  if (!m_pData) {
    m_nLength = m_nCapacity = 0;
    return kNoMemory;
  }
  // Writing on at the end of a shared block claims its free bytes instead
  // of copying it.
  const bool atEnd = offset == m_nLength && isShared() && static_cast<int64_t>(offset) + n <= kMaxLength &&
                     growInPlace(n);
  if (!atEnd) {
    if (offset < 0 || static_cast<int64_t>(offset) + n > m_nCapacity) return 1;
    if (!unshare()) return kNoMemory;
  }
  // A block's bytes are not zeroed when it is made: a gap reads as zeros
  // as it did in a zeroed buffer.
  if (m_pBlock && offset > m_nLength) std::memset(m_pData + m_nLength, 0, static_cast<size_t>(offset - m_nLength));
  std::memmove(m_pData + offset, src, static_cast<size_t>(n));
  if (offset + n > m_nLength) m_nLength = offset + n;
  m_pData[m_nLength] = 0;
  noteWritten();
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
