// RSA-2048, RSA-3072 and RSA-4096 signing and verification (PKCS#1 v1.5
// with SHA-256) and HMAC-SHA-256 over 16 KiB, through the provider classes,
// beside libcrypto; the RSA rows on each Montgomery kernel the host has.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <vector>

#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/sslkeys.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKSign.h"

using zdbench::compare;
using zdbench::rate;
using zdbench::row;

namespace {

constexpr int kRsaSha256_2048 = 59;  // the number also carries larger keys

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
