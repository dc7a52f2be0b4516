// The byte string every layer passes: DER, keys, digests, texts, file
// contents and error texts.  A value type: copies are deep, each object owns
// its buffer, and the buffer is wiped whenever its contents are replaced and
// whenever it is released (growth, reassignment, destruction), so secrets do
// not linger in freed memory.
//
// While a buffer exists the byte after the last byte held is 0, so the
// contents can always be read as a C string.  Growth is exact-fit.
// Status codes: 0 ok, 2 out of memory, 3 bad hexadecimal text (4 is returned
// by format when the text does not fit).
#pragma once
#include <cstdint>

class BinStr {
 public:
  enum : int32_t { kOk = 0, kNoMemory = 2, kBadHex = 3, kTooLong = 4 };
  // Size of the work area of format(); texts of kFormatMax characters or
  // more do not fit.
  static constexpr int kFormatMax = 4096;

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
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(c_str()); }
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

 private:
  // Releases the buffer, wiping it first.
  void release();
  // Replaces the buffer by one of exactly n + 1 zeroed bytes; false when it
  // cannot be had (then there is no buffer).
  bool allocate(int n);
  int append(const void* p, int n);

  int32_t m_nLength = 0;
  int32_t m_nCapacity = 0;
  unsigned char* m_pData = nullptr;
  int32_t m_nStatus = 0;
};
