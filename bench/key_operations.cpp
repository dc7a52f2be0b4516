// The key operations of the class library (PPrivateKey signing from a
// PKCS#8 key, PPublicKey verification from a certificate), RSA-2048 with
// SHA-256, beside the raw provider call on a ready key blob and beside
// libcrypto's EVP_DigestSign/EVP_DigestVerify with the key and context set
// up once.  Ours keeps its keys decoded in a key memo, as the exports keep
// one per context, so both sides decode the key once; a second row of each
// decodes the PKCS#8 key or the certificate on every call.  The three run
// alternately in short slices; the ratios are the medians over the slices.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/openssl_der.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKCrypto/QKSign.h"

namespace {

using zdbench::median;
using zdbench::slice;
using zdbench::toBin;

constexpr int kRsaSha256_2048 = 59;
constexpr int kSHA256 = 6;

struct Rates {
  double ours, raw, ssl;       // medians of the rates
  double rawRatio, sslRatio;   // medians of ours/raw and ours/ssl per slice
};

Rates alternate(const std::function<void()>& ours, const std::function<void()>& raw,
                const std::function<void()>& ssl, int slices = 21, double seconds = 0.1) {
  ours(), raw(), ssl();
  std::vector<double> o, r, s, rr, sr;
  for (int i = 0; i < slices; ++i) {
    o.push_back(slice(ours, seconds));
    r.push_back(slice(raw, seconds));
    s.push_back(slice(ssl, seconds));
    rr.push_back(o.back() / r.back());
    sr.push_back(o.back() / s.back());
  }
  return {median(o), median(r), median(s), median(rr), median(sr)};
}

void print(const char* what, const Rates& r) {
  std::printf("%-36s ours %9.1f op/s  provider %9.1f op/s (ours/provider %.3f)  openssl %9.1f op/s  ratio %.2f\n",
              what, r.ours, r.raw, r.rawRatio, r.ssl, r.sslRatio);
}

void rows() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  const BinStr pkcs8 = toBin([&](unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(p8, p); });
  PKCS8_PRIV_KEY_INFO_free(p8);
  const BinStr rsaPriv = toBin([&](unsigned char** p) { return i2d_PrivateKey(key, p); });
  const BinStr rsaPub = toBin([&](unsigned char** p) { return i2d_PublicKey(key, p); });

  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  X509_sign(x, key, EVP_sha256());
  const BinStr cert = toBin([&](unsigned char** p) { return i2d_X509(x, p); });

  const BinStr data("The road of a signature: PKCS#8 key, hash, pad, exponentiate.");
  BinStr sig, rawSig;
  PPrivateKey pri;
  PPublicKey pub;
  QKSign qk;
  if (pri.genSignature(pkcs8, kSHA256, data, sig, nullptr, false, 0) != 0)
    std::printf("sign failed: %s\n", pri.getErrorMessage().c_str());
  if (pub.verifySignatureWithCert(cert, data, sig, kSHA256) != 0)
    std::printf("verify failed: %s\n", pub.getErrorMessage().c_str());

  EVP_MD_CTX* signTemplate = EVP_MD_CTX_new();
  EVP_DigestSignInit(signTemplate, nullptr, EVP_sha256(), nullptr, key);
  EVP_MD_CTX* verifyTemplate = EVP_MD_CTX_new();
  EVP_DigestVerifyInit(verifyTemplate, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(x));
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  std::vector<unsigned char> osig(256);

  auto sslSign = [&] {
    size_t n = osig.size();
    EVP_MD_CTX_copy_ex(c, signTemplate);
    EVP_DigestSign(c, osig.data(), &n, data.data(), data.getLength());
  };
  auto sslVerify = [&] {
    EVP_MD_CTX_copy_ex(c, verifyTemplate);
    EVP_DigestVerify(c, osig.data(), osig.size(), data.data(), data.getLength());
  };
  auto rawSign = [&] { qk.SignData(kRsaSha256_2048, rsaPriv, data, rawSig); };
  auto rawVerify = [&] { qk.VerifyData(kRsaSha256_2048, rsaPub, data, sig); };
  KeyMemo memo;
  const Rates sign = alternate([&] { pri.genSignature(pkcs8, kSHA256, data, sig, nullptr, false, 0, &memo); },
                               rawSign, sslSign);
  const Rates signDecoding =
      alternate([&] { pri.genSignature(pkcs8, kSHA256, data, sig, nullptr, false, 0); }, rawSign, sslSign);
  const Rates verify =
      alternate([&] { pub.verifySignatureWithCert(cert, data, sig, kSHA256, &memo); }, rawVerify, sslVerify);
  const Rates verifyDecoding =
      alternate([&] { pub.verifySignatureWithCert(cert, data, sig, kSHA256); }, rawVerify, sslVerify);
  if (BinStr(osig.data(), 256) != sig) std::printf("signatures differ!\n");
  print("RSA-2048 sign, PKCS#8 (SHA-256)", sign);
  print("  key decoded on every call", signDecoding);
  print("RSA-2048 verify, certificate", verify);
  print("  certificate decoded on every call", verifyDecoding);

  EVP_MD_CTX_free(c);
  EVP_MD_CTX_free(signTemplate);
  EVP_MD_CTX_free(verifyTemplate);
  X509_free(x);
  EVP_PKEY_free(key);
}

}  // namespace

int main(int, char** argv) {
  return zdbench::eachKernel(argv, [](bool) { rows(); });
}
