// One-step signing and verification through the C interface
// (TAVO_CMS_MakeSignedData, TAVO_CMS_ProcessSignedData, each alone at 1 KiB
// and 1 MiB, and the two together at 1 MiB) beside libcrypto's
// CMS_sign + i2d and d2i + CMS_verify over the same key, certificate and
// content, RSA-2048 with SHA-256, content embedded.  Neither side validates
// the signer's certificate path (CMS_NO_SIGNER_CERT_VERIFY): the exports
// leave that to TAVO_CERT_Verify.  Both sides alternate in short slices; the
// row gives the median of the slices' ratios.
//
// Both sides allocate and free several buffers of the content's size per
// message; with glibc's default thresholds the heap top is trimmed and
// grown again on every message, and the page faults weigh on the side that
// holds more copies.  A last row runs with the trim and mmap thresholds
// raised for the whole process (both sides alike).
//
// The limit of 1 MiB signing on this host is printed first: one SHA-256
// pass over the content plus one RSA-2048 signature, by libcrypto.
#include <malloc.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/openssl_der.h"
#include "common/openssl_signer.h"

using zdbench::compare;
using zdbench::Bin;
using zdbench::toBin;

namespace {

constexpr int kContentSize = 1 << 20;

}  // namespace

static int runRows() {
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
  STACK_OF(X509)* signerCerts = sk_X509_new_null();
  sk_X509_push(signerCerts, cert);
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
  {
    // The physical limit: SHA-256 of the content and one signature.
    unsigned char digest[32];
    const double hashes = zdbench::rate([&] { SHA256(content.data(), content.size(), digest); });
    EVP_PKEY_CTX* sctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(sctx);
    EVP_PKEY_CTX_set_signature_md(sctx, EVP_sha256());
    std::vector<unsigned char> sig(256);
    const double signs = zdbench::rate([&] {
      size_t n = sig.size();
      EVP_PKEY_sign(sctx, sig.data(), &n, digest, sizeof digest);
    });
    EVP_PKEY_CTX_free(sctx);
    std::printf("limit of 1 MiB signing: SHA-256 of 1 MiB %.3f ms + RSA-2048 signature %.3f ms = %.3f ms\n",
                1e3 / hashes, 1e3 / signs, 1e3 / hashes + 1e3 / signs);
  }
  // Messages in a ContentInfo, as libcrypto writes them.
  TAVO_API_SetOption(ctx, 0x22 | 0x200);
  for (int size : {1024, kContentSize}) {
    const char* label = size == 1024 ? "1 KiB" : "1 MiB";
    Bin part(BinStr(content.data(), size));
    Bin ourMsg;
    if (TAVO_CMS_MakeSignedData(ctx, &c.b, &k.b, &part.b, nullptr, &ourMsg.b) != 0) return 1;
    const BinStr ourDer(ourMsg.b.pData, ourMsg.b.nDataLen);
    BIO* partIn = BIO_new_mem_buf(content.data(), size);
    CMS_ContentInfo* sslCms = CMS_sign(cert, key, nullptr, partIn, CMS_BINARY | CMS_NOSMIMECAP);
    const BinStr sslDer = toBin([&](unsigned char** p) { return i2d_CMS_ContentInfo(sslCms, p); });
    CMS_ContentInfo_free(sslCms);
    auto ourSign = [&] {
      Bin msg;
      if (TAVO_CMS_MakeSignedData(ctx, &c.b, &k.b, &part.b, nullptr, &msg.b) != 0) std::exit(1);
    };
    auto sslSign = [&] {
      BIO_reset(partIn);
      CMS_ContentInfo* cms = CMS_sign(cert, key, nullptr, partIn, CMS_BINARY | CMS_NOSMIMECAP);
      unsigned char* der = nullptr;
      if (!cms || i2d_CMS_ContentInfo(cms, &der) <= 0) std::exit(1);
      CMS_ContentInfo_free(cms);
      OPENSSL_free(der);
    };
    // Each side reads the message the other made (the signer's certificate
    // given to libcrypto as well, for a message that may not carry it).
    Bin sslMsg(sslDer);
    auto ourVerify = [&] {
      Bin out, signer;
      const int rc = TAVO_CMS_ProcessSignedData(ctx, &sslMsg.b, &out.b, &signer.b, nullptr);
      if (rc != 0 || out.b.nDataLen != size) {
        char err[2048] = "";
        TAVO_API_GetErrInfo(ctx, sizeof err, err);
        std::printf("our verification failed: %d %s\n", rc, err);
        std::exit(1);
      }
    };
    auto sslVerify = [&] {
      const unsigned char* q = ourDer.data();
      CMS_ContentInfo* back = d2i_CMS_ContentInfo(nullptr, &q, ourDer.getLength());
      BIO* out = BIO_new(BIO_s_mem());
      if (!back || CMS_verify(back, signerCerts, store, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1 ||
          BIO_pending(out) != size) {
        std::printf("openssl verification failed\n");
        std::exit(1);
      }
      BIO_free(out);
      CMS_ContentInfo_free(back);
    };
    compare(std::string("TAVO_CMS_MakeSignedData ") + label, ourSign, sslSign, "msg/s", 1.0, 15, 0.15);
    compare(std::string("TAVO_CMS_ProcessSignedData ") + label, ourVerify, sslVerify, "msg/s", 1.0, 15, 0.15);
    BIO_free(partIn);
  }
  TAVO_API_SetOption(ctx, 0x22);
  compare("sign + verify 1 MiB", ours, theirs, "msg/s");
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  compare("... heap kept (mallopt)", ours, theirs, "msg/s");

  BIO_free(in);
  sk_X509_free(signerCerts);
  X509_STORE_free(store);
  TAVO_API_Finish(&ctx);
  X509_free(cert);
  EVP_PKEY_free(key);
  return 0;
}

// The RSA work of these rows runs on the Montgomery kernel: where the host
// has the vector kernel, the rows run again on the word kernel beside
// OpenSSL held to its BMI2/ADX path.
int main(int, char** argv) {
  return zdbench::eachKernel(argv, [](bool) {
    if (runRows() != 0) std::exit(1);
  });
}
