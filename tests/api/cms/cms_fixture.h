// Certificates and keys of the CMS export tests, made once per test program
// by the openssl command line: a root CA, two signers, a certificate whose
// keyUsage does not allow signing, one without keyUsage and a time-stamp
// authority, each with its PEM files for openssl and its DER for the
// exports.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/api_ctx.h"

namespace cmstest {

using zdtest::Bytes;

struct Party {
  std::string certPem, keyPem;
  Bytes cert;   // DER
  Bytes pkcs8;  // decrypted PrivateKeyInfo, DER
};

struct Fixture {
  std::string dir;
  Party ca, signer1, signer2, noSign, noKeyUsage, tsa;
  Bytes encryptedKey;       // signer1's key as EncryptedPrivateKeyInfo
  std::string tsaConfig;    // configuration of `openssl ts -reply`
};

const Fixture& fixture();

// A scratch file of the fixture's directory holding data; its path.
std::string file(const std::string& name, const Bytes& data);

// rc is code and the context's text begins with "[fn] " and the UTF-8
// text in CP949.
inline ::testing::AssertionResult failedWith(const Ctx& c, int rc, int code, const char* fn, const std::string& utf8) {
  if (rc != code) return ::testing::AssertionFailure() << "code " << rc << ", wanted " << code << ": " << c.err();
  const std::string want = "[" + std::string(fn) + "] " + zdtest::cp949(utf8);
  if (c.err().compare(0, want.size(), want) != 0) return ::testing::AssertionFailure() << "text " << c.err();
  return ::testing::AssertionSuccess();
}

}  // namespace cmstest
