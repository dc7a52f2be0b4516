// A signer for the signing benchmarks: a self-signed RSA certificate whose
// keyUsage allows digital signatures (or, for the enveloping ones, a
// recipient's with the keyUsage given), made by libcrypto, and a caller's
// TAVO_BINSTR holding bytes for the C interface.
#pragma once
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "api/zadadod_ed.h"
#include "base/BinStr.h"

namespace zdbench {

inline X509* selfSigned(EVP_PKEY* key, const char* commonName, long serial, const char* keyUsage) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 30);
  X509_set_pubkey(cert, key);
  X509_EXTENSION* ku = X509V3_EXT_conf_nid(nullptr, nullptr, NID_key_usage, keyUsage);
  X509_add_ext(cert, ku, -1);
  X509_EXTENSION_free(ku);
  X509_sign(cert, key, EVP_sha256());
  return cert;
}

inline X509* selfSignedSigner(EVP_PKEY* key, const char* commonName, long serial) {
  return selfSigned(key, commonName, serial, "critical,digitalSignature");
}

struct Bin {
  TAVO_BINSTR b{};
  explicit Bin(const BinStr& s = BinStr()) {
    if (!s.isEmpty()) TAVO_BINSTR_SetData(s.data(), s.getLength(), &b);
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
  Bin(const Bin&) = delete;
  Bin& operator=(const Bin&) = delete;
};

}  // namespace zdbench
