// RSA-2048, RSA-3072 and RSA-4096 signing and verification (PKCS#1 v1.5
// with SHA-256) and HMAC-SHA-256 over 16 KiB, through the provider classes,
// beside libcrypto; the RSA rows on each Montgomery kernel the host has.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <vector>

#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/sslkeys.h"
#include "engine/bn/modarith.h"
#include "engine/rsa/rsa.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKSign.h"

using zdbench::compare;
using zdbench::rate;
using zdbench::row;

namespace {

constexpr int kRsaSha256_2048 = 59;  // the number also carries larger keys

// The private operation without DER or hashing: ours blinded and checked
// beside libcrypto's raw private operation, which blinds and checks as
// well; then the two exponentiations by the CRT halves alone, each side
// reducing the input by the primes first.
void rsaEngine(EVP_PKEY* key, const BinStr& priv, const std::string& name) {
  RsaKey rk;
  if (RSA_DecodePrivateKey(&rk, priv.data(), priv.getLength()) != 1) return;
  const int k = RSA_ModulusLength(&rk);
  std::vector<uint8_t> in(k), ours(k), theirs(k);
  for (int i = 0; i < k; ++i) in[i] = static_cast<uint8_t>(i * 37 + 11);
  in[0] = 0x3a;  // below n, whose top octet is at least 0x80
  BigNum c, m;
  BN_FromBytes(&c, in.data(), k);
  EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_sign_init(pc);
  EVP_PKEY_CTX_set_rsa_padding(pc, RSA_NO_PADDING);
  auto sslPrivate = [&] {
    size_t n = theirs.size();
    EVP_PKEY_sign(pc, theirs.data(), &n, in.data(), in.size());
  };
  auto ourPrivate = [&] { RSA_PrivateBlinded(&m, &c, &rk); };
  sslPrivate();
  ourPrivate();
  BN_ToBytesFixed(ours.data(), &m, k);
  if (ours != theirs) std::printf("%s private operations differ!\n", name.c_str());
  compare(name + " private operation (engine)", ourPrivate, sslPrivate, "op/s", 1.0, 9, 0.2);

  BIGNUM *p = nullptr, *q = nullptr, *dp = nullptr, *dq = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_FACTOR1, &p);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_FACTOR2, &q);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_EXPONENT1, &dp);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_EXPONENT2, &dq);
  BN_CTX* bc = BN_CTX_new();
  BN_MONT_CTX *mp = BN_MONT_CTX_new(), *mq = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mp, p, bc);
  BN_MONT_CTX_set(mq, q, bc);
  BIGNUM *oc = BN_bin2bn(in.data(), k, nullptr), *t = BN_new(), *r1 = BN_new(), *r2 = BN_new();
  auto sslHalves = [&] {
    BN_mod(t, oc, p, bc);
    BN_mod_exp_mont_consttime(r1, t, dp, p, bc, mp);
    BN_mod(t, oc, q, bc);
    BN_mod_exp_mont_consttime(r2, t, dq, q, bc, mq);
  };
  BigNum m1, m2;
  const int bp = BN_BitLength(&rk.p), bq = BN_BitLength(&rk.q);
  auto ourHalves = [&] {
    BN_ModExpSecretPair(&m1, &c, &rk.dP, &rk.p, bp, &m2, &c, &rk.dQ, &rk.q, bq);
  };
  sslHalves();
  ourHalves();
  std::vector<uint8_t> a(k / 2), b(k / 2);
  BN_ToBytesFixed(a.data(), &m1, k / 2);
  BN_bn2binpad(r1, b.data(), k / 2);
  if (a != b) std::printf("%s CRT halves differ!\n", name.c_str());
  compare(name + " CRT exponentiations (engine)", ourHalves, sslHalves, "op/s", 1.0, 9, 0.2);
  for (BIGNUM* x : {p, q, dp, dq, oc, t, r1, r2}) BN_clear_free(x);
  BN_MONT_CTX_free(mp);
  BN_MONT_CTX_free(mq);
  BN_CTX_free(bc);
  EVP_PKEY_CTX_free(pc);
}

void rsa(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(bits);
  const BinStr priv = zdbench::derOf(key, true), pub = zdbench::derOf(key, false);
  const BinStr data("The road of a signature: hash, pad, exponentiate.");
  BinStr sig;
  QKSign s;
  if (s.SignData(kRsaSha256_2048, priv, data, sig) != 0) std::printf("sign failed: %s\n", s.getErrorMsg().c_str());
  std::vector<unsigned char> osig(bits / 8);
  // OpenSSL keeps its key object (and with it its blinding) across calls;
  // ours arrives as DER on every call, as it does through the interfaces.
  auto sslSign = [&] {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    size_t n = osig.size();
    EVP_DigestSignInit(c, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSign(c, osig.data(), &n, data.data(), data.getLength());
    EVP_MD_CTX_free(c);
  };
  auto sslVerify = [&] {
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(c, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestVerify(c, osig.data(), osig.size(), data.data(), data.getLength());
    EVP_MD_CTX_free(c);
  };
  auto ourSign = [&] { s.SignData(kRsaSha256_2048, priv, data, sig); };
  auto ourVerify = [&] { s.VerifyData(kRsaSha256_2048, pub, data, sig); };
  sslSign();
  ourSign();
  if (BinStr(osig.data(), static_cast<int>(osig.size())) != sig) std::printf("RSA-%d signatures differ!\n", bits);
  const std::string name = "RSA-" + std::to_string(bits);
  compare(name + " sign (SHA-256)", ourSign, sslSign, "op/s", 1.0, 9, 0.2);
  compare(name + " verify (SHA-256)", ourVerify, sslVerify, "op/s", 1.0, 9, 0.1);
  rsaEngine(key, priv, name);
  EVP_PKEY_free(key);
}

void hmac() {
  std::vector<unsigned char> buf(16384, 0x3c);
  const BinStr key("0123456789abcdef0123456789abcdef"), data(buf.data(), static_cast<int>(buf.size()));
  BinStr mac;
  QKMac m;
  const double ours = rate([&] { m.GenerateMAC(45, key, data, mac); });
  unsigned char out[32];
  unsigned int n = 0;
  const double ssl = rate([&] { HMAC(EVP_sha256(), key.data(), key.getLength(), buf.data(), buf.size(), out, &n); });
  if (BinStr(out, 32) != mac) std::printf("HMAC results differ!\n");
  row("HMAC-SHA-256 16 KiB", ours * buf.size() / 1e6, ssl * buf.size() / 1e6, "MB/s");
}

}  // namespace

int main(int, char** argv) {
  return zdbench::eachKernel(argv, [](bool wordPass) {
    rsa(2048);
    rsa(3072);
    rsa(4096);
    if (!wordPass) hmac();
  });
}
