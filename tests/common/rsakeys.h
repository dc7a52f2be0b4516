// RSA keys made by the openssl command line, once per test program, in the
// blob forms the engine takes (PKCS#1 DER) and as PEM files for openssl.
#pragma once
#include <string>

#include "testutil.h"

namespace zdtest {

struct RsaTestKey {
  int bits = 0;
  Bytes privateDer;     // RSAPrivateKey
  Bytes publicDer;      // RSAPublicKey
  std::string pemPath;  // the private key, PKCS#8 PEM
  std::string pubPath;  // the public key, SubjectPublicKeyInfo PEM
};

// Cached per (bits, primes).
const RsaTestKey& rsaTestKey(int bits, int primes = 2);

// Writes data to a new file in the scratch directory and returns its path.
std::string scratchFile(const std::string& name, const Bytes& data);

}  // namespace zdtest
