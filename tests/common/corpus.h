// The certificate corpus of the tests: Debian's CA bundle, the x509 files
// of python3-cryptography-vectors and our own openssl-made fixtures.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/testutil.h"

namespace zdtest {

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

}  // namespace zdtest
