// File-streamed CMS with an RSA-2048 key: a 256 MiB file (page cache warm)
// signed (SHA-256) with its content embedded and verified back into a
// content file through TAVO_CMS_MakeSignedData_File and
// TAVO_CMS_ProcessSignedData_File, and encrypted (ARIA-128-CBC, the fastest
// content cipher both sides have) and decrypted through
// TAVO_CMS_MakeEnvelopedData_File and TAVO_CMS_ProcessEnvelopedData_File,
// beside libcrypto streaming the same work: CMS_sign and CMS_encrypt with
// CMS_STREAM and i2d_CMS_bio_stream to a file BIO, d2i_CMS_bio with
// CMS_verify and CMS_decrypt to a file BIO.  Each row alternates one whole
// round per side and slice.  Both write real files in the same folder; ours
// also flushes each output to the device before it renames it into place.
//
// Then the peak resident size of a fresh process that makes one round over
// a 16 MiB and a 1 GiB file through the exports: the difference shows
// whether memory grows with the file.
//
// Usage: bench_cms_file [folder]   (default /tmp; needs about 1.5 GiB there)
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/openssl_der.h"

namespace {

using zdbench::toBin;

void writeContent(const std::string& path, uint64_t n) {
  std::ofstream f(path, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
  for (uint64_t done = 0; done < n; done += chunk.size()) {
    f.write(chunk.data(), static_cast<std::streamsize>(n - done < chunk.size() ? n - done : chunk.size()));
  }
}

struct Keys {
  EVP_PKEY* pkey = nullptr;
  X509* cert = nullptr;
  BinStr certDer, keyDer;
};

Keys makeKeys() {
  Keys k;
  k.pkey = EVP_RSA_gen(2048);
  k.cert = X509_new();
  X509_set_version(k.cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(k.cert), 0x5D02);
  X509_gmtime_adj(X509_getm_notBefore(k.cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(k.cert), 86400L * 30);
  X509_NAME* name = X509_get_subject_name(k.cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench signer"), -1,
                             -1, 0);
  X509_set_issuer_name(k.cert, name);
  X509_set_pubkey(k.cert, k.pkey);
  X509_sign(k.cert, k.pkey, EVP_sha256());
  k.certDer = toBin([&](unsigned char** p) { return i2d_X509(k.cert, p); });
  k.keyDer = toBin([&](unsigned char** p) {
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(k.pkey);
    int n = i2d_PKCS8_PRIV_KEY_INFO(p8, p);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return n;
  });
  return k;
}

// Our rounds: sign (or encrypt) into msg, verify (or decrypt) msg into data.
void ourRound(const Keys& k, bool envelope, const std::string& content, const std::string& msg,
              const std::string& data) {
  TAVO_CTX* ctx = nullptr;
  TAVO_API_Init(&ctx, "/tmp/");
  TAVO_BINSTR cert{}, key{}, signer{};
  TAVO_BINSTR_SetData(k.certDer.data(), k.certDer.getLength(), &cert);
  TAVO_BINSTR_SetData(k.keyDer.data(), k.keyDer.getLength(), &key);
  const bool ok =
      envelope ? TAVO_CMS_MakeEnvelopedData_File(ctx, &cert, content.c_str(), 80, msg.c_str()) == 0 &&
                     TAVO_CMS_ProcessEnvelopedData_File(ctx, &cert, &key, msg.c_str(), data.c_str()) == 0
               : TAVO_CMS_MakeSignedData_File(ctx, &cert, &key, content.c_str(), nullptr, msg.c_str()) == 0 &&
                     TAVO_CMS_ProcessSignedData_File(ctx, msg.c_str(), data.c_str(), &signer, nullptr) == 0;
  if (!ok) {
    char err[4096] = "";
    TAVO_API_GetErrInfo(ctx, sizeof err, err);
    std::fprintf(stderr, "our round failed: %s\n", err);
    std::abort();
  }
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&key);
  TAVO_BINSTR_Delete(&signer);
  TAVO_API_Finish(&ctx);
}

// libcrypto's round: make streams the content file into a message written
// to msg, then open reads msg back and writes the content to data.
void sslRound(const std::string& content, const std::string& msg, const std::string& data, int flags,
              const std::function<CMS_ContentInfo*(BIO*)>& make, const std::function<int(CMS_ContentInfo*, BIO*)>& open) {
  BIO* in = BIO_new_file(content.c_str(), "rb");
  CMS_ContentInfo* cms = make(in);
  BIO* out = BIO_new_file(msg.c_str(), "wb");
  if (!cms || i2d_CMS_bio_stream(out, cms, in, flags) != 1) std::abort();
  BIO_free(out);
  BIO_free(in);
  CMS_ContentInfo_free(cms);

  in = BIO_new_file(msg.c_str(), "rb");
  cms = d2i_CMS_bio(in, nullptr);
  out = BIO_new_file(data.c_str(), "wb");
  if (!cms || open(cms, out) != 1) std::abort();
  BIO_free(out);
  BIO_free(in);
  CMS_ContentInfo_free(cms);
}

// The peak resident size of this process so far (KiB), from its own
// memory map (the high-water mark of the process before exec is not in it).
long ownPeakResident() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The peak resident size (KiB) of a fresh copy of this program that makes
// one round over a file of n bytes.
long peakResident(const std::string& dir, uint64_t n, const char* round) {
  const std::string content = dir + "/rss-content.bin";
  writeContent(content, n);
  char self[4096] = "";
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return -1;
  self[len] = 0;
  FILE* p = popen(("'" + std::string(self) + "' --" + round + " '" + content + "'").c_str(), "r");
  long kib = -1;
  if (p && std::fscanf(p, "%ld", &kib) != 1) kib = -1;
  if (p) pclose(p);
  std::remove(content.c_str());
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (std::strcmp(argv[1], "--sign") == 0 || std::strcmp(argv[1], "--envelope") == 0)) {
    const Keys k = makeKeys();
    const std::string content = argv[2];
    ourRound(k, std::strcmp(argv[1], "--envelope") == 0, content, content + ".p7", content + ".out");
    std::remove((content + ".p7").c_str());
    std::remove((content + ".out").c_str());
    std::printf("%ld\n", ownPeakResident());
    return 0;
  }
  const std::string dir = std::string(argc > 1 ? argv[1] : "/tmp") + "/zd-bench-cms-file";
  std::system(("mkdir -p '" + dir + "'").c_str());
  const Keys k = makeKeys();
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, k.cert);
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, k.cert);

  const uint64_t size = uint64_t(256) << 20;
  const std::string content = dir + "/content.bin";
  writeContent(content, size);
  const int signFlags = CMS_BINARY | CMS_STREAM | CMS_NOSMIMECAP, envFlags = CMS_BINARY | CMS_STREAM;
  zdbench::compare(
      "sign+verify 256 MiB file", [&]() { ourRound(k, false, content, dir + "/ours.p7", dir + "/ours.out"); },
      [&]() {
        sslRound(
            content, dir + "/ssl.p7", dir + "/ssl.out", signFlags,
            [&](BIO* in) { return CMS_sign(k.cert, k.pkey, nullptr, in, signFlags); },
            [&](CMS_ContentInfo* cms, BIO* out) {
              return CMS_verify(cms, certs, store, nullptr, out, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
            });
      },
      "MiB/s", 256.0, 5, 0.01);
  zdbench::compare(
      "encrypt+decrypt 256 MiB file (ARIA)",
      [&]() { ourRound(k, true, content, dir + "/ours.p7", dir + "/ours.out"); },
      [&]() {
        sslRound(
            content, dir + "/ssl.p7", dir + "/ssl.out", envFlags,
            [&](BIO* in) { return CMS_encrypt(certs, in, EVP_aria_128_cbc(), envFlags); },
            [&](CMS_ContentInfo* cms, BIO* out) { return CMS_decrypt(cms, k.pkey, k.cert, nullptr, out, CMS_BINARY); });
      },
      "MiB/s", 256.0, 5, 0.01);
  for (const char* f : {"/content.bin", "/ours.p7", "/ours.out", "/ssl.p7", "/ssl.out"}) std::remove((dir + f).c_str());

  for (const char* round : {"sign", "envelope"}) {
    const long small = peakResident(dir, uint64_t(16) << 20, round);
    const long large = peakResident(dir, uint64_t(1) << 30, round);
    std::printf("peak resident size, %-13s 16 MiB file %ld KiB, 1 GiB file %ld KiB, difference %ld KiB\n",
                std::strcmp(round, "sign") == 0 ? "sign+verify" : "encrypt+decrypt", small, large, large - small);
  }
  std::system(("rmdir '" + dir + "'").c_str());
  X509_STORE_free(store);
  sk_X509_free(certs);
  X509_free(k.cert);
  EVP_PKEY_free(k.pkey);
  return 0;
}
