// The DER that RSA key blobs need: a reader that can never run past the
// bytes it was given, and a writer of SEQUENCE headers and INTEGERs.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

class RsaDerReader {
 public:
  RsaDerReader() = default;
  RsaDerReader(const uint8_t* p, int len) : m_p(p), m_end(p + (len > 0 ? len : 0)) {}

  bool atEnd() const { return m_p == m_end; }
  bool nextIsSequence() const { return m_p < m_end && *m_p == 0x30; }
  // Reads a SEQUENCE (definite length) and gives a reader over its contents.
  bool sequence(RsaDerReader* body);
  // Reads a non-negative INTEGER; *mag/*len: its magnitude without the sign octet.
  bool integer(const uint8_t** mag, int* len);

 private:
  bool element(uint8_t tag, const uint8_t** content, int* len);
  const uint8_t* m_p = nullptr;
  const uint8_t* m_end = nullptr;
};

// Up to three INTEGERs of one inner SEQUENCE.
struct RsaDerSequence {
  const BigNum* values[3] = {};
  int count = 0;
  int bodySize() const;
};

class RsaDerWriter {
 public:
  explicit RsaDerWriter(uint8_t* out) : m_p(out) {}
  static int lengthSize(int len);
  static int sequenceSize(int body) { return 1 + lengthSize(body) + body; }
  static int integerSize(const BigNum* v);
  static int smallIntegerSize() { return 3; }

  void sequenceHeader(int body);
  void integer(const BigNum* v);
  void smallInteger(int v);

 private:
  void length(int len);
  uint8_t* m_p;
};
