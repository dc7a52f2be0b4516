// Helpers of the record tests: the walk over the certificate corpus (and,
// through binstr.h, the conversions between byte vectors and BinStr).
#pragma once
#include "common/binstr.h"
#include "common/corpus.h"

#include <string>
#include <vector>

namespace zdtest {

std::string upperHex(const Bytes& b);
inline std::string upperHex(const BinStr& s) { return upperHex(bytesOf(s)); }

// FNV-1a 64 of the bytes, as 16 hex digits: the key of a certificate in
// cert_corpus.txt.
std::string fnv64(const Bytes& b);

// Decodes der as the named record class ("RCertificate", "RTime", ...) and,
// when the record encodes, encodes it again.
struct Decoded {
  int code = -1;            // fromASN1Object's result
  std::string error;        // the record's error text
  bool encodes = false;     // the record has an encoder
  std::string reencoded;    // hex of the encoding after a successful decode
};
Decoded decodeAs(const std::string& record, const BinStr& der);

}  // namespace zdtest
