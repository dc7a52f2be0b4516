// EnvelopedData made and opened through the C interface
// (TAVO_CMS_MakeEnvelopedData + TAVO_CMS_ProcessEnvelopedData) beside
// libcrypto's CMS_encrypt + i2d and d2i + CMS_decrypt, for one RSA-2048
// recipient with PKCS#1 v1.5 key transport, of 1 KiB and 1 MiB, with triple
// DES and with SEED.  libcrypto gets the recipient's key and certificate
// decoded once; the exports take them as DER on every call.  Both sides
// alternate in short slices; each row gives the median of the slices'
// ratios.
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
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
using zdbench::toBin;
using zdbench::Bin;

static int runRows() {
  // SEED lives in libcrypto's legacy provider.
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = zdbench::selfSigned(key, "Bench recipient", 9, "critical,keyEncipherment");
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  const BinStr certDer = toBin([&](unsigned char** p) { return i2d_X509(cert, p); });
  const BinStr keyDer = toBin([&](unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(p8, p); });
  PKCS8_PRIV_KEY_INFO_free(p8);
  STACK_OF(X509)* recips = sk_X509_new_null();
  sk_X509_push(recips, cert);

  TAVO_CTX* ctx = nullptr;
  if (TAVO_API_Init(&ctx, "/tmp") != 0) return 1;
  // PKCS#1 v1.5 key transport, as libcrypto's default.
  TAVO_API_SetOption(ctx, 0x21);
  Bin c(certDer), k(keyDer);

  const struct {
    const char* name;
    int nSymAlg;
    const EVP_CIPHER* cipher;
  } kCiphers[] = {{"triple DES", 32, EVP_des_ede3_cbc()}, {"SEED", 48, EVP_seed_cbc()}};
  for (const auto& cipher : kCiphers) {
    if (!cipher.cipher) {
      std::printf("libcrypto has no %s here\n", cipher.name);
      continue;
    }
    for (int size : {1 << 10, 1 << 20}) {
      std::vector<unsigned char> content(static_cast<size_t>(size));
      for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
      Bin data(BinStr(content.data(), size));
      auto ours = [&] {
        Bin msg, out;
        int rc = TAVO_CMS_MakeEnvelopedData(ctx, &c.b, &data.b, cipher.nSymAlg, &msg.b);
        if (rc == 0) rc = TAVO_CMS_ProcessEnvelopedData(ctx, &c.b, &k.b, &msg.b, &out.b);
        if (rc != 0 || out.b.nDataLen != size) {
          std::printf("our side failed: %d\n", rc);
          std::exit(1);
        }
      };
      BIO* in = BIO_new_mem_buf(content.data(), size);
      auto theirs = [&] {
        BIO_reset(in);
        CMS_ContentInfo* cms = CMS_encrypt(recips, in, cipher.cipher, CMS_BINARY);
        unsigned char* der = nullptr;
        const int n = i2d_CMS_ContentInfo(cms, &der);
        CMS_ContentInfo_free(cms);
        const unsigned char* q = der;
        CMS_ContentInfo* back = d2i_CMS_ContentInfo(nullptr, &q, n);
        BIO* out = BIO_new(BIO_s_mem());
        if (CMS_decrypt(back, key, cert, nullptr, out, CMS_BINARY) != 1 || BIO_pending(out) != size) {
          std::printf("openssl side failed\n");
          std::exit(1);
        }
        BIO_free(out);
        CMS_ContentInfo_free(back);
        OPENSSL_free(der);
      };
      const std::string what =
          std::string(cipher.name) + (size == 1024 ? ", 1 KiB" : ", 1 MiB") + ": make + process";
      compare(what, ours, theirs, "msg/s");
      BIO_free(in);
    }
  }

  TAVO_API_Finish(&ctx);
  sk_X509_free(recips);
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
