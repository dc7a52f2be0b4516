// PKCS#12 import beside libcrypto's PKCS12_parse: a PFX of a 2048-bit RSA
// key and two certificates as `openssl pkcs12 -export -legacy` writes it
// (triple-DES shrouded key, RC2-40 certificate safe, key-bag and MAC
// iterations 2048).  Ours reads the PFX and hands out the pair; OpenSSL's
// decodes it and parses key and certificates.  Both sides alternate in
// short slices; the row gives the median of the slices' ratios.
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "engine/hash/shani.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"

using zdbench::rate;

namespace {

constexpr int kSlices = 9;
const char* const kPassword = "bench password";

std::string makePfx() {
  char dir[] = "/tmp/zdbench.XXXXXX";
  if (!mkdtemp(dir)) return std::string();
  const std::string d = dir;
  const std::string cmd =
      "cd " + d +
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -subj /CN=bench -days 1 2>/dev/null"
      " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k2.pem -out c2.pem -subj /CN=ca -days 1 2>/dev/null"
      " && openssl pkcs12 -export -legacy -inkey k.pem -in c.pem -certfile c2.pem -iter 2048 -maciter"
      " -passout 'pass:" + std::string(kPassword) + "' -out b.p12";
  if (std::system(cmd.c_str()) != 0) return std::string();
  std::ifstream in(d + "/b.p12", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::system(("rm -rf " + d).c_str());
  return bytes;
}

}  // namespace

int main() {
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  const std::string pfx = makePfx();
  if (pfx.empty()) {
    std::printf("openssl could not make the PFX\n");
    return 1;
  }
  const BinStr der(pfx.data(), static_cast<int>(pfx.size()));

  auto ours = [&] {
    PPKCS12 p;
    p.setPassword(kPassword);
    BinStr key, cert;
    if (p.setPKCS12Data(der) != 0 || p.getKeyAndCert(0, key, cert) != 0) std::printf("ours failed!\n");
  };
  auto theirs = [&] {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &in, static_cast<long>(pfx.size()));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (!p12 || !PKCS12_parse(p12, kPassword, &key, &cert, &ca)) std::printf("openssl failed!\n");
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    PKCS12_free(p12);
  };
  ours();
  theirs();
  zdbench::compare("PKCS#12 import (RSA-2048, 2 certs, 2048 iter)", ours, theirs, "op/s", 1.0, kSlices, 0.2);
  // Processors without the SHA extensions run the portable compression.
  if (zd::hash::shaExtensions()) {
    zd::hash::setShaExtensions(false);
    zdbench::compare("the same without the SHA extensions", ours, theirs, "op/s", 1.0, kSlices, 0.2);
    zd::hash::setShaExtensions(true);
  }
  return 0;
}
