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

// A caller's buffer, released when it goes.
struct Bin {
  TAVO_BINSTR b{};
  Bin() = default;
  explicit Bin(const Bytes& d) {
    if (!d.empty()) {
      EXPECT_EQ(TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b), 0);
    }
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
  Bin(const Bin&) = delete;
  Bin& operator=(const Bin&) = delete;
  TAVO_BINSTR* p() { return &b; }
  Bytes bytes() const { return b.pData ? Bytes(b.pData, b.pData + b.nDataLen) : Bytes(); }
};

// The stored text of the last failure, starting with "[export] text".
::testing::AssertionResult failedWith(const Ctx& c, int rc, int code, const char* fn, const std::string& utf8);

}  // namespace cmstest
