// The test oracle for PKCS#7 SignedAndEnvelopedData, on OpenSSL's libcrypto.
// libcrypto reads and writes the structure (PKCS7_dataDecode,
// PKCS7_dataInit/PKCS7_dataFinal) but keeps the encrypted digest as the bare
// signature, where RFC 2315 11.2 encrypts it once more under the content key;
// so this program does that step itself with libcrypto's cipher, from the
// content key it recovers with the recipient's private key.
//
//   pkcs7_sae open MSG.der RECIP.pem RECIPKEY.pem OUT
//     decrypts the content (PKCS7_dataDecode), decrypts every signer's
//     encrypted digest under the content key and verifies it over the content
//     with the carried signer certificate; writes the content to OUT and
//     exits 0 only when every signer verified.
//   pkcs7_sae make IN SIGNER.pem SIGNERKEY.pem RECIP.pem RECIPKEY.pem CIPHER OUT
//     a SignedAndEnvelopedData of IN (SHA-256), its encrypted digest
//     encrypted under the content key as RFC 2315 says, in a ContentInfo.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "pkcs7_sae: %s\n", what);
  ERR_print_errors_fp(stderr);
  std::exit(2);
}

Bytes readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die(path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const char* path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) die(path);
}

X509* readCert(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) die(path);
  X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!x) die(path);
  return x;
}

EVP_PKEY* readKey(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) die(path);
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!k) die(path);
  return k;
}

// The content key from the RecipientInfo that names cert.
Bytes contentKey(PKCS7* p7, X509* cert, EVP_PKEY* key) {
  STACK_OF(PKCS7_RECIP_INFO)* ris = p7->d.signed_and_enveloped->recipientinfo;
  for (int i = 0; i < sk_PKCS7_RECIP_INFO_num(ris); ++i) {
    PKCS7_RECIP_INFO* ri = sk_PKCS7_RECIP_INFO_value(ris, i);
    if (X509_NAME_cmp(ri->issuer_and_serial->issuer, X509_get_issuer_name(cert)) != 0 ||
        ASN1_INTEGER_cmp(ri->issuer_and_serial->serial, X509_get_serialNumber(cert)) != 0) {
      continue;
    }
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    size_t n = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx) <= 0 ||
        EVP_PKEY_decrypt(ctx, nullptr, &n, ri->enc_key->data, static_cast<size_t>(ri->enc_key->length)) <= 0) {
      die("content key");
    }
    Bytes cek(n);
    if (EVP_PKEY_decrypt(ctx, cek.data(), &n, ri->enc_key->data, static_cast<size_t>(ri->enc_key->length)) <= 0) {
      die("content key");
    }
    cek.resize(n);
    EVP_PKEY_CTX_free(ctx);
    return cek;
  }
  die("no RecipientInfo for the certificate");
}

// The content cipher's digest step: in under the content key and the IV of
// the content-encryption algorithm, either way.
Bytes cipherStep(PKCS7* p7, const Bytes& cek, const unsigned char* in, int inLen, int enc) {
  X509_ALGOR* alg = p7->d.signed_and_enveloped->enc_data->algorithm;
  const EVP_CIPHER* cipher = EVP_get_cipherbyobj(alg->algorithm);
  if (!cipher) die("unknown content cipher");
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, enc) <= 0 ||
      EVP_CIPHER_asn1_to_param(ctx, alg->parameter) <= 0 ||
      EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(cek.size())) <= 0 ||
      EVP_CipherInit_ex(ctx, nullptr, nullptr, cek.data(), nullptr, enc) <= 0) {
    die("cipher init");
  }
  Bytes out(static_cast<size_t>(inLen) + 64);
  int n1 = 0, n2 = 0;
  if (EVP_CipherUpdate(ctx, out.data(), &n1, in, inLen) <= 0 || EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) <= 0) {
    die("cipher");
  }
  out.resize(static_cast<size_t>(n1 + n2));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

int open(char** argv) {
  const Bytes der = readFile(argv[2]);
  X509* recip = readCert(argv[3]);
  EVP_PKEY* key = readKey(argv[4]);
  const unsigned char* p = der.data();
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(der.size()));
  if (!p7 || !PKCS7_type_is_signedAndEnveloped(p7)) die("not a SignedAndEnvelopedData");

  BIO* bio = PKCS7_dataDecode(p7, key, nullptr, recip);
  if (!bio) die("PKCS7_dataDecode");
  Bytes content;
  unsigned char buf[4096];
  for (int n; (n = BIO_read(bio, buf, sizeof buf)) > 0;) content.insert(content.end(), buf, buf + n);
  BIO_free_all(bio);

  const Bytes cek = contentKey(p7, recip, key);
  STACK_OF(PKCS7_SIGNER_INFO)* sis = PKCS7_get_signer_info(p7);
  if (sk_PKCS7_SIGNER_INFO_num(sis) < 1) die("no signer");
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(sis); ++i) {
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(sis, i);
    X509* signer = X509_find_by_issuer_and_serial(p7->d.signed_and_enveloped->cert, si->issuer_and_serial->issuer,
                                                  si->issuer_and_serial->serial);
    if (!signer) die("signer certificate not carried");
    const Bytes signature = cipherStep(p7, cek, si->enc_digest->data, si->enc_digest->length, 0);
    const EVP_MD* md = EVP_get_digestbyobj(si->digest_alg->algorithm);
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    if (!md || EVP_DigestVerifyInit(mctx, nullptr, md, nullptr, X509_get0_pubkey(signer)) <= 0 ||
        EVP_DigestVerify(mctx, signature.data(), signature.size(), content.data(), content.size()) != 1) {
      die("signature does not verify");
    }
    EVP_MD_CTX_free(mctx);
  }
  writeFile(argv[5], content);
  PKCS7_free(p7);
  EVP_PKEY_free(key);
  X509_free(recip);
  return 0;
}

int make(char** argv) {
  const Bytes content = readFile(argv[2]);
  X509* signer = readCert(argv[3]);
  EVP_PKEY* signerKey = readKey(argv[4]);
  X509* recip = readCert(argv[5]);
  EVP_PKEY* recipKey = readKey(argv[6]);
  const EVP_CIPHER* cipher = EVP_get_cipherbyname(argv[7]);
  if (!cipher) die("unknown cipher");

  PKCS7* p7 = PKCS7_new();
  if (!p7 || !PKCS7_set_type(p7, NID_pkcs7_signedAndEnveloped) ||
      !PKCS7_add_signature(p7, signer, signerKey, EVP_sha256()) || !PKCS7_add_certificate(p7, signer) ||
      !PKCS7_add_recipient(p7, recip) || !PKCS7_set_cipher(p7, cipher)) {
    die("set up");
  }
  BIO* bio = PKCS7_dataInit(p7, nullptr);
  if (!bio || BIO_write(bio, content.data(), static_cast<int>(content.size())) != static_cast<int>(content.size()) ||
      BIO_flush(bio) != 1 || !PKCS7_dataFinal(p7, bio)) {
    die("PKCS7_dataFinal");
  }
  BIO_free_all(bio);

  // The RFC 2315 step libcrypto leaves out.
  const Bytes cek = contentKey(p7, recip, recipKey);
  PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
  const Bytes encrypted = cipherStep(p7, cek, si->enc_digest->data, si->enc_digest->length, 1);
  ASN1_OCTET_STRING_set(si->enc_digest, encrypted.data(), static_cast<int>(encrypted.size()));

  unsigned char* der = nullptr;
  const int n = i2d_PKCS7(p7, &der);
  if (n <= 0) die("i2d_PKCS7");
  writeFile(argv[8], Bytes(der, der + n));
  OPENSSL_free(der);
  PKCS7_free(p7);
  EVP_PKEY_free(signerKey);
  EVP_PKEY_free(recipKey);
  X509_free(signer);
  X509_free(recip);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // DES and SEED live in the legacy provider.
  if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) die("providers");
  if (argc == 6 && std::strcmp(argv[1], "open") == 0) return open(argv);
  if (argc == 9 && std::strcmp(argv[1], "make") == 0) return make(argv);
  std::fprintf(stderr, "usage: pkcs7_sae open MSG RECIP RECIPKEY OUT | make IN SIGNER SIGNERKEY RECIP RECIPKEY CIPHER OUT\n");
  return 2;
}
