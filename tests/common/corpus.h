// The certificate corpus of the tests: a copy of Debian's CA bundle, the
// x509 files of python3-cryptography-vectors and our own openssl-made
// fixtures; and, for the tests that also read it, the machine's own bundle.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "common/testutil.h"

namespace zdtest {

// Every PEM block of a text: its label and its decoded body.
std::vector<std::pair<std::string, Bytes>> pemBlocks(const std::string& text);

struct CorpusCert {
  std::string source;  // "bundle", "machine bundle", "vectors/<path under x509/>", "fixtures/<file>"
  int index;           // the certificate's place among the PEM blocks of its file
  Bytes der;
};

// The certificates of one group of the corpus: "bundle" (the copy of
// Debian's CA bundle in tests/vectors/pkix/ca_bundle.pem), "vectors/PKITS_data",
// "vectors/custom", "vectors/single" (the other files of
// python3-cryptography-vectors x509/), "fixtures" (the openssl-made
// certificates in tests/vectors/pkix/certs), or "machine bundle" (the CA
// bundle of this machine, see machineBundlePath; none when it has none).
std::vector<CorpusCert> corpusCertificates(const std::string& group);
// The certificates of a PEM file, each under the given source name.
std::vector<CorpusCert> pemCertificates(const std::string& source, const std::string& path);
// $ZD_CA_BUNDLE, else Debian's /etc/ssl/certs/ca-certificates.crt.
std::string machineBundlePath();

}  // namespace zdtest
