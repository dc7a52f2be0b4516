// Certificates and keys of the WAP message tests, made once per test
// program by the openssl command line: an RSA root, an RSA-2048 and a
// sect163k1 signer, RSA-1024 recipients with and without a subject key
// identifier, an RSA-2048 recipient (whose encrypted key no longer fits the
// format) and an EC recipient; and the runner of the second writer and
// reader of the formats, tests/vectors/wap/wap_vectors.py.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "openssl_party.h"
#include "testutil.h"

namespace zdtest::wap {

using zdtest::Party;

struct Pki {
  std::string dir;
  Party ca, rsaSigner, ecSigner, recipient, recipientNoSki, recipient2048, ecRecipient;
};

const Pki& pki();

// A file of the fixture's folder holding data; its path.
std::string file(const std::string& name, const Bytes& data);

// Runs wap_vectors.py with the arguments (each quoted) and returns its
// "name=value" lines; fails the current test when it exits non-zero.
std::map<std::string, std::string> script(const std::vector<std::string>& args);

}  // namespace zdtest::wap
