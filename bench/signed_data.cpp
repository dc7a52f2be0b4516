// SignedData signing and verification, RSA-2048 with SHA-256, content
// embedded, signed attributes (contentType, signingTime, messageDigest),
// 1 KiB and 1 MiB: PSignedData / PSignedDataProcess from the DER key and
// certificate beside libcrypto's CMS_sign / CMS_verify with key,
// certificate and store set up once (no S/MIME capabilities, which we do
// not write; no certificate path check, which the processor does not do).
// Both run alternately in short slices; the ratio is the median over the
// slices of ours / OpenSSL (above 1: we are faster).
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/openssl_der.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

namespace {

using zdbench::median;
using zdbench::slice;
using zdbench::toBin;

}  // namespace

static int runRows() {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x5D01);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * 30);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench signer"), -1,
                             -1, 0);
  X509_set_issuer_name(cert, name);
  X509_set_pubkey(cert, pkey);
  X509_sign(cert, pkey, EVP_sha256());
  const BinStr certDer = toBin([&](unsigned char** p) { return i2d_X509(cert, p); });
  const BinStr keyDer = toBin([&](unsigned char** p) {
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(pkey);
    int n = i2d_PKCS8_PRIV_KEY_INFO(p8, p);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return n;
  });
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, cert);
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, cert);

  for (size_t size : {size_t(1024), size_t(1) << 20}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + 7);
    const BinStr bsContent(content.data(), static_cast<int>(size));
    const std::string label = size == 1024 ? "1 KiB" : "1 MiB";

    auto ourSign = [&]() {
      PSignedData sd;
      sd.setOption(PSignedData::kContentInfo);
      sd.setContent(bsContent, nullptr);
      sd.setSigningTime(nullptr);
      BinStr out;
      if (sd.addSignerCert(certDer, keyDer, 6) != 0 || sd.makeSignedData(out) != 0) std::abort();
      return out;
    };
    auto sslSign = [&]() {
      BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(size));
      CMS_ContentInfo* cms = CMS_sign(cert, pkey, nullptr, in, CMS_BINARY | CMS_NOSMIMECAP);
      BinStr out = toBin([&](unsigned char** p) { return i2d_CMS_ContentInfo(cms, p); });
      CMS_ContentInfo_free(cms);
      BIO_free(in);
      if (out.isEmpty()) std::abort();
      return out;
    };
    const BinStr ourMessage = ourSign();
    const BinStr sslMessage = sslSign();
    zdbench::compare("sign " + label, [&]() { ourSign(); }, [&]() { sslSign(); }, "op/s", 1.0, 15, 0.15);

    // Each side reads the message it would be handed: the other's.
    auto ourVerify = [&](const BinStr& der) {
      PSignedDataProcess p;
      if (p.parseSignedData(der, true) != 0) std::abort();
    };
    auto sslVerify = [&](const BinStr& der) {
      const unsigned char* p = der.data();
      CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, der.getLength());
      BIO* out = BIO_new(BIO_s_null());
      if (!cms || CMS_verify(cms, certs, store, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        std::abort();
      BIO_free(out);
      CMS_ContentInfo_free(cms);
    };
    zdbench::compare("verify " + label, [&]() { ourVerify(sslMessage); }, [&]() { sslVerify(ourMessage); }, "op/s",
                     1.0, 15, 0.15);
  }
  X509_STORE_free(store);
  sk_X509_free(certs);
  X509_free(cert);
  EVP_PKEY_free(pkey);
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
