// What every fuzz target asks of a decoder: whatever it accepts it writes
// back, and what it writes reads again and writes the same octets; what the
// decoders of certificates, CRLs, OCSP responses, messages, names and PFXs
// accept is also valid BER (the generic rules of X.690 hold for every
// value; the structure's own are the decoder's).
#pragma once
#include "base/BinStr.h"
#include "base/ByteReader.h"
#include "src/ASN1/BerCheck.h"

namespace zdfuzz {

inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

// The value in v, decoded from some input, written, read into a fresh T and
// written again: both writings are equal.  A value that cannot be written
// (its status says so) is left alone.
template <class T>
void rewritesItself(T& v) {
  BinStr der = v.toASN1Object();
  if (v.getStatus() != 0) return;
  T again;
  require(again.fromASN1Object(der) == 0);
  require(again.toASN1Object() == der);
}

// The value at the start of what a decoder accepted is valid BER.
inline void acceptedIsBer(const BinStr& in) {
  size_t size = 0;
  require(zd::ber::wellFormedValue(zd::ByteReader(in), size));
}

// What a reader of one input (a certificate, key, CRL, PFX, response or
// message) accepted is one value: nothing follows its last octet.
inline void acceptedIsOneValue(const BinStr& in) { require(zd::ber::wellFormed(zd::ByteReader(in))); }

// v, decoded from in: in was valid BER, and v rewrites itself.
template <class T>
void rewritesItself(T& v, const BinStr& in) {
  acceptedIsBer(in);
  rewritesItself(v);
}

// A value decoded from in writes itself back.  (The universal types read
// alone are held to this only: an empty INTEGER still reads.)
template <class T>
void roundTrip(const BinStr& in) {
  T v;
  if (v.fromASN1Object(in) == 0) rewritesItself(v);
}

}  // namespace zdfuzz
