// A cursor over bytes that came from outside.  Every decoder walks its input
// through one of these: it knows how many bytes remain and refuses to move
// past them, so a wrong length can make a read fail but never make it leave
// the buffer.  Counts are 64-bit so that no bound computation can wrap.
// A reader made over a BinStr knows it (and so do the readers split from
// it): what copy() gives of a large part then views the string's shared
// block instead of copying it.
#pragma once
#include <cstring>
#include <cstddef>
#include <cstdint>

#include "base/BinStr.h"

namespace zd {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* p, size_t n) : m_p(static_cast<const uint8_t*>(p)), m_n(p ? n : 0) {}
  explicit ByteReader(const BinStr& s) : ByteReader(s.data(), static_cast<size_t>(s.getLength())) { m_owner = &s; }

  size_t remaining() const { return m_n - m_pos; }
  bool empty() const { return m_pos >= m_n; }
  // Bytes consumed since the reader was made.
  size_t offset() const { return m_pos; }

  // The byte `ahead` places past the cursor, without consuming it.
  bool peek(uint8_t& b, uint64_t ahead = 0) const {
    if (ahead >= remaining()) return false;
    b = m_p[m_pos + ahead];
    return true;
  }
  bool readByte(uint8_t& b) {
    if (!peek(b)) return false;
    ++m_pos;
    return true;
  }
  bool skip(uint64_t n) {
    if (n > remaining()) return false;
    m_pos += static_cast<size_t>(n);
    return true;
  }
  // head := the next n bytes, which are consumed; false (nothing consumed)
  // when fewer remain.
  bool split(uint64_t n, ByteReader& head) {
    if (n > remaining()) return false;
    head = ByteReader(m_p + m_pos, static_cast<size_t>(n), m_owner);
    m_pos += static_cast<size_t>(n);
    return true;
  }
  // A fresh reader over what remains: its offsets count from here.
  ByteReader rest() const { return ByteReader(m_p + m_pos, remaining(), m_owner); }
  // A reader over the first n bytes that remain (n capped), not consumed.
  ByteReader first(uint64_t n) const {
    return ByteReader(m_p + m_pos, n < remaining() ? static_cast<size_t>(n) : remaining(), m_owner);
  }
  // A reader over n bytes at offset off of what remains; empty when that
  // range does not lie wholly inside.
  ByteReader slice(uint64_t off, uint64_t n) const {
    if (off > remaining() || n > remaining() - off) return ByteReader();
    return ByteReader(m_p + m_pos + off, static_cast<size_t>(n), m_owner);
  }
  // Where the n bytes at needle first occur among the remaining bytes
  // (offset from the current position); -1 when nowhere.  memchr finds the
  // candidates for the first byte at its own speed.
  long find(const void* needle, size_t n) const {
    const auto* q = static_cast<const uint8_t*>(needle);
    if (q == nullptr || n == 0 || n > remaining()) return -1;
    const uint8_t* const start = m_p + m_pos;
    const uint8_t* const last = m_p + m_n - n;
    for (const uint8_t* p = start; p <= last; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, q[0], static_cast<size_t>(last - p) + 1));
      if (p == nullptr) return -1;
      if (std::memcmp(p, q, n) == 0) return static_cast<long>(p - start);
    }
    return -1;
  }
  bool contains(const void* needle, size_t n) const { return find(needle, n) >= 0; }
  // Whether the unread bytes of both readers are the same.
  bool sameBytes(const ByteReader& other) const {
    return remaining() == other.remaining() &&
           (remaining() == 0 || std::memcmp(m_p + m_pos, other.m_p + other.m_pos, remaining()) == 0);
  }
  // The remaining bytes as a string (empty when there are none): a view of
  // the owning string's block when they are many, else a copy.
  BinStr copy() const {
    if (empty()) return BinStr();
    if (m_owner) return BinStr::partOf(*m_owner, m_p + m_pos, static_cast<int>(remaining()));
    return BinStr(m_p + m_pos, static_cast<int>(remaining()));
  }
  // The remaining bytes viewed in the owning string without a copy
  // (BinStr::viewOf: only for values that do not outlive that string);
  // a copy when the reader knows no owner.
  BinStr view() const {
    if (empty()) return BinStr();
    if (m_owner) return BinStr::viewOf(*m_owner, m_p + m_pos, static_cast<int>(remaining()));
    return copy();
  }
  // Appends the remaining bytes to out.
  void appendTo(BinStr& out) const {
    if (!empty()) out += BinStr(m_p + m_pos, static_cast<int>(remaining()));
  }

 private:
  ByteReader(const uint8_t* p, size_t n, const BinStr* owner) : m_p(p), m_n(p ? n : 0), m_owner(owner) {}

  const uint8_t* m_p = nullptr;
  size_t m_n = 0;
  size_t m_pos = 0;
  // The string the bytes lie in, when the reader was made over one.
  const BinStr* m_owner = nullptr;
};

}  // namespace zd
