// Keys and self-signed certificates made by the openssl command line once
// per test program (in its scratch directory), as the key operations take
// them: PKCS#8 PrivateKeyInfo, SubjectPublicKeyInfo and certificate DER.
// KCDSA keys, which openssl does not make, are assembled with
// `openssl asn1parse -genconf` from the KCDSA keys of tests/vectors/kcdsa.
#pragma once
#include <string>

#include "common/binstr.h"

namespace zdtest {

struct KeyMaterial {
  std::string name;     // "rsa2048", "rsa2048x3", "ec-secp160r1", "kcdsa2048"
  std::string keyPem;   // private key, PEM (not for KCDSA)
  std::string certPem;  // self-signed certificate, PEM (not for KCDSA)
  Bytes pkcs8;          // PrivateKeyInfo
  Bytes spki;           // SubjectPublicKeyInfo
  Bytes cert;           // self-signed certificate (not for KCDSA)
};

// "rsa:2048", "rsa:2048:3" (three primes), "ec:secp160r1", "kcdsa:1024",
// "kcdsa:2048".  The certificate of an EC key on a SHA-256 curve (233-bit
// and P-224) is signed with SHA-256, every other with SHA-1 (EC) or
// SHA-256 (RSA).
const KeyMaterial& opensslKey(const std::string& keyKind);

// The file path of a byte string written into the scratch directory.
std::string scratchPath(const std::string& name, const Bytes& data);

}  // namespace zdtest
