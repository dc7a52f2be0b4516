// Helpers of the record tests: the walk over the certificate corpus (and,
// through binstr.h, the conversions between byte vectors and BinStr).
#pragma once
#include "common/binstr.h"

#include <string>
#include <vector>

namespace zdtest {

std::string upperHex(const Bytes& b);
inline std::string upperHex(const BinStr& s) { return upperHex(bytesOf(s)); }

// FNV-1a 64 of the bytes, as 16 hex digits: the key of a certificate in
// cert_corpus.txt.
std::string fnv64(const Bytes& b);

// Every PEM block of a text: its label and its decoded body.
std::vector<std::pair<std::string, Bytes>> pemBlocks(const std::string& text);

struct CorpusCert {
  std::string source;  // "bundle", "vectors/<path under x509/>", "fixtures/<file>"
  int index;           // the certificate's place among the PEM blocks of its file
  Bytes der;
};

// The certificates of one group of the corpus: "bundle" (Debian's CA
// bundle), "vectors/PKITS_data", "vectors/custom", "vectors/single" (the other
// files of python3-cryptography-vectors x509/) or "fixtures" (the
// openssl-made certificates in tests/vectors/pkix/certs).
std::vector<CorpusCert> corpusCertificates(const std::string& group);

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
