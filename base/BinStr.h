// The byte string every layer passes: DER, keys, digests, texts, file
// contents and error texts.  A value type: a change to one string never
// shows in another, and the bytes are wiped whenever they are replaced and
// whenever their buffer is released (growth, reassignment, destruction), so
// secrets do not linger in freed memory.
//
// Small strings own their buffer and copies are deep.  A buffer of
// kShareMin bytes or more is a shared block: a copy of the string, or a
// part of it taken through a ByteReader over it, views the same block
// (reference-counted, atomically) instead of copying it, and any change
// through a string that is not the block's only holder first gives that
// string bytes of its own.  The last holder of a block wipes every byte the
// block held.  A string viewing a block may also grow in place into bytes
// of the block no holder views (prepend, or appending at the end of what
// the block holds), so an encoder can write headers in front of contents
// already in place.
//
// c_str() always gives a C string (for a part of a block that does not end
// where the block's bytes end, by taking bytes of its own first); data()
// gives the bytes without that guarantee.  Growth is exact-fit.
// Status codes: 0 ok, 2 out of memory, 3 bad hexadecimal text (4 is returned
// by format when the text does not fit).
#pragma once
#include <cstdint>

#ifndef ZD_BINSTR_SHARE_MIN
#define ZD_BINSTR_SHARE_MIN 4096
#endif

class BinStr {
 public:
  enum : int32_t { kOk = 0, kNoMemory = 2, kBadHex = 3, kTooLong = 4 };
  // Size of the work area of format(); texts of kFormatMax characters or
  // more do not fit.
  static constexpr int kFormatMax = 4096;
  // Buffers of this many bytes or more are shared blocks (a build may set
  // it lower, so that its tests and fuzzers run every value through them).
  static constexpr int kShareMin = ZD_BINSTR_SHARE_MIN;

  BinStr();
  BinStr(const char* text);  // NOLINT: implicit on purpose, texts travel as BinStr
  BinStr(const void* p, int n);
  BinStr(const BinStr& other);
  BinStr(BinStr&& other) noexcept;
  virtual ~BinStr();

  // Assignment; the old bytes are wiped first.  setData/assign return their
  // outcome without storing it in the status.
  int setData(const void* p, int n);
  int assign(const void* p, int n) { return setData(p, n); }
  BinStr& operator=(const BinStr& other);
  BinStr& operator=(BinStr&& other) noexcept;
  BinStr& operator=(const char* text);
  BinStr& operator=(char c);

  // Appending; on allocation failure status 2 and the string is unchanged.
  BinStr& operator+=(const BinStr& other);
  BinStr& operator+=(const char* text);
  BinStr& operator+=(char c);

  // Never null: the shared empty text stands in when nothing is held.
  const char* c_str() const;
  // The bytes held (never null); the byte after them is not always 0.
  const unsigned char* data() const;
  // The buffer whenever one exists, even when empty.
  const unsigned char* rawData() const;
  int getLength() const { return m_nLength; }
  int getCapacity() const { return m_nCapacity; }
  int getStatus() const { return m_nStatus; }
  bool isEmpty() const { return m_nLength == 0; }
  int getAt(int i, unsigned char* out) const;
  int setAt(int i, unsigned char b);

  void wipe();
  void clear();
  // Prepares the string to receive n bytes through writeAt.
  int reserve(int n);
  int writeAt(int offset, const void* src, int n);

  int find(const void* needle, int n) const;
  int find(const char* text) const;
  bool operator==(const BinStr& other) const;
  bool operator==(const char* text) const;
  bool operator!=(const BinStr& other) const { return !(*this == other); }
  bool operator!=(const char* text) const { return !(*this == text); }

  // Lower-case hexadecimal text of the bytes.
  BinStr toHex();
  // Bytes of this string read as hexadecimal text; bad text sets status 3 on
  // this string and gives an empty result.
  BinStr fromHex();

  // printf-style; 4 (string unchanged) when the text has kFormatMax
  // characters or more.
  int format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // Like reserve(n), with head bytes of room in front of the string and
  // tail bytes behind its capacity, for the bytes prepend and appending
  // may later add in place (n + head + tail of kShareMin or more makes a
  // block; below, the room is not kept).
  int reserveWithRoom(int n, int head, int tail);
  // Puts n bytes in front of the string without moving it, when the room
  // in front is free (the string's own block, or no holder views it);
  // false (nothing changed) otherwise.
  bool prepend(const void* p, int n);
  // Hands the bytes over as a buffer from malloc of at least n + 1 bytes,
  // the last of them 0, for the receiver to wipe and free(); the string is
  // left empty.  Null (string unchanged) when the string is empty or its
  // bytes are not its own alone.  A block's bytes move to the start of its
  // buffer, and what the block held past them is wiped.
  unsigned char* handOver(int& n);
  // The string views a shared block (tests and encoders that decide by it).
  bool isShared() const;
  // A string viewing the n bytes at p when they lie inside owner's bytes
  // and owner is a block (no copy); otherwise a copy of them.
  static BinStr partOf(const BinStr& owner, const void* p, int n);
  // For a decoder's scratch values that live inside one call: the n bytes
  // at p inside owner, viewed without a copy even when owner is small.
  // owner must outlive the view and stay unchanged meanwhile.  A copy of
  // such a view (copy construction or assignment, a part through a
  // ByteReader) is a string of its own; any change first copies.
  static BinStr viewOf(const BinStr& owner, const void* p, int n);

  struct Block;

 private:
  // Releases the buffer, wiping it first (a block: when no other holder is
  // left).
  void release();
  // Replaces the buffer by one of n + 1 bytes (a small one zeroed, as the
  // old exact-fit buffers were); false when it cannot be had (then there is
  // no buffer).
  bool allocate(int n, int head = 0, int tail = 0);
  int append(const void* p, int n);
  // Gives the string bytes of its own (same length and capacity) when it
  // shares its block; false without memory.
  bool unshare() const;
  // Adds n bytes at the end of the string in place, when its capacity (its
  // own buffer) or the free end of its block allows; false otherwise.
  bool growInPlace(int n);
  // The block's record of the bytes written through this string.
  void noteWritten() const;

  mutable int32_t m_nLength = 0;
  mutable int32_t m_nCapacity = 0;
  mutable unsigned char* m_pData = nullptr;
  int32_t m_nStatus = 0;
  mutable Block* m_pBlock = nullptr;
};
