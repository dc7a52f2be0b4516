// libcrypto keys for the benchmarks, made once per run: DER blobs of a key
// for the provider classes, DSA keys of given sizes and EC keys by curve.
#pragma once
#include <openssl/dsa.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "base/BinStr.h"

namespace zdbench {

inline BinStr derOf(EVP_PKEY* k, bool priv) {
  unsigned char* p = nullptr;
  const int n = priv ? i2d_PrivateKey(k, &p) : i2d_PublicKey(k, &p);
  BinStr out(p, n);
  OPENSSL_free(p);
  return out;
}

inline EVP_PKEY* dsaKey(int pbits, int qbits) {
  EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new_id(EVP_PKEY_DSA, nullptr);
  EVP_PKEY* params = nullptr;
  EVP_PKEY_paramgen_init(pc);
  EVP_PKEY_CTX_set_dsa_paramgen_bits(pc, pbits);
  EVP_PKEY_CTX_set_dsa_paramgen_q_bits(pc, qbits);
  EVP_PKEY_paramgen(pc, &params);
  EVP_PKEY_CTX* kc = EVP_PKEY_CTX_new(params, nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_keygen_init(kc);
  EVP_PKEY_keygen(kc, &key);
  EVP_PKEY_CTX_free(kc);
  EVP_PKEY_free(params);
  EVP_PKEY_CTX_free(pc);
  return key;
}

inline EVP_PKEY* ecKey(int nid) {
  EVP_PKEY_CTX* kc = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_keygen_init(kc);
  EVP_PKEY_CTX_set_ec_paramgen_curve_nid(kc, nid);
  EVP_PKEY_keygen(kc, &key);
  EVP_PKEY_CTX_free(kc);
  return key;
}

}  // namespace zdbench
