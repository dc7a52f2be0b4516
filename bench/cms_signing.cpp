// One-step signing and verification of 1 MiB through the C interface
// (TAVO_CMS_MakeSignedData + TAVO_CMS_ProcessSignedData) beside libcrypto's
// CMS_sign + i2d and d2i + CMS_verify over the same key, certificate and
// content, RSA-2048 with SHA-256, content embedded.  Neither side validates
// the signer's certificate path (CMS_NO_SIGNER_CERT_VERIFY): the exports
// leave that to TAVO_CERT_Verify.  Both sides alternate in short slices; the
// row gives the median of the slices' ratios.
//
// Both sides allocate and free several buffers of the content's size per
// message; with glibc's default thresholds the heap top is trimmed and
// grown again on every message, and the page faults weigh on the side that
// holds more copies.  A second row runs with the trim and mmap thresholds
// raised for the whole process (both sides alike).
#include <malloc.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/openssl_der.h"
#include "common/openssl_signer.h"

using zdbench::compare;
using zdbench::Bin;
using zdbench::toBin;

namespace {

constexpr int kContentSize = 1 << 20;

}  // namespace

int main() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = zdbench::selfSignedSigner(key, "Bench CMS signer", 7);
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  const BinStr certDer = toBin([&](unsigned char** p) { return i2d_X509(cert, p); });
  const BinStr keyDer = toBin([&](unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(p8, p); });
  PKCS8_PRIV_KEY_INFO_free(p8);
  std::vector<unsigned char> content(kContentSize);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  const BinStr contentBin(content.data(), kContentSize);

  TAVO_CTX* ctx = nullptr;
  if (TAVO_API_Init(&ctx, "/tmp") != 0) return 1;
  Bin c(certDer), k(keyDer), data(contentBin);
  auto ours = [&] {
    Bin msg, out, signer;
    int rc = TAVO_CMS_MakeSignedData(ctx, &c.b, &k.b, &data.b, nullptr, &msg.b);
    if (rc == 0) rc = TAVO_CMS_ProcessSignedData(ctx, &msg.b, &out.b, &signer.b, nullptr);
    if (rc != 0 || out.b.nDataLen != kContentSize) {
      std::printf("our side failed: %d\n", rc);
      std::exit(1);
    }
  };

  X509_STORE* store = X509_STORE_new();
  BIO* in = BIO_new_mem_buf(content.data(), kContentSize);
  auto theirs = [&] {
    BIO_reset(in);
    CMS_ContentInfo* cms = CMS_sign(cert, key, nullptr, in, CMS_BINARY | CMS_NOSMIMECAP);
    unsigned char* der = nullptr;
    const int n = i2d_CMS_ContentInfo(cms, &der);
    CMS_ContentInfo_free(cms);
    const unsigned char* q = der;
    CMS_ContentInfo* back = d2i_CMS_ContentInfo(nullptr, &q, n);
    BIO* out = BIO_new(BIO_s_mem());
    const int ok = CMS_verify(back, nullptr, store, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    if (ok != 1 || BIO_pending(out) != kContentSize) {
      std::printf("openssl side failed\n");
      std::exit(1);
    }
    BIO_free(out);
    CMS_ContentInfo_free(back);
    OPENSSL_free(der);
  };

  std::printf("SignedData of %d bytes, RSA-2048 with SHA-256, embedded content\n", kContentSize);
  compare("sign + verify 1 MiB", ours, theirs, "msg/s");
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  compare("... heap kept (mallopt)", ours, theirs, "msg/s");

  BIO_free(in);
  X509_STORE_free(store);
  TAVO_API_Finish(&ctx);
  X509_free(cert);
  EVP_PKEY_free(key);
  return 0;
}
