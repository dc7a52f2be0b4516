// Certificates and keys of the CMS export tests, made once per test program
// by the openssl command line: a root CA, two signers, a certificate whose
// keyUsage does not allow signing, one without keyUsage and a time-stamp
// authority, each with its PEM files for openssl and its DER for the
// exports.
#pragma once
#include <string>

#include "common/openssl_party.h"
#include "common/testutil.h"

namespace cmstest {

using zdtest::Bytes;
using zdtest::Party;

struct Fixture {
  std::string dir;
  // recipient: keyEncipherment and a subject key identifier, for the
  // enveloping tests.
  Party ca, signer1, signer2, noSign, noKeyUsage, tsa, recipient;
  Bytes encryptedKey;       // signer1's key as EncryptedPrivateKeyInfo
  std::string tsaConfig;    // configuration of `openssl ts -reply`
};

const Fixture& fixture();

// A scratch file of the fixture's directory holding data; its path.
std::string file(const std::string& name, const Bytes& data);

}  // namespace cmstest
