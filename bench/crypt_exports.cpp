// The cryptography exports beside OpenSSL's libcrypto, each through the C
// interface as an application calls it (the frame, the copies into
// TAVO_BINSTR) against libcrypto's fastest path for the same work:
//   - TAVO_CRYPT_Encrypt of 1 MiB (SEED-CBC, triple DES, ARIA-128) beside
//     EVP_EncryptUpdate/Final on a context set up once (the IV reset per
//     call, as each of our calls starts from the session IV);
//   - TAVO_CRYPT_Hash of 64 B and 1 MiB (SHA-256) beside EVP_Digest;
//   - TAVO_CRYPT_GenMAC HMAC-SHA-256 of 64 B beside EVP_MAC on a context
//     made once, keyed on every call (as ours is handed the key) and keyed
//     once;
//   - TAVO_CRYPT_Sign with RSA-2048 over 1 KiB (SHA-256) beside EVP_Digest
//     and EVP_PKEY_sign with the key decoded and the context made once;
//   - TAVO_CRYPT_Verify2 of that signature with the SubjectPublicKeyInfo
//     beside EVP_DigestVerify with the key decoded once;
//   - TAVO_CRYPT_Encrypt_File of 256 MiB (SEED-CBC) beside an EVP loop that
//     reads the same file in 1 MiB pieces and writes the result.
// Both sides alternate in short slices; each row gives the median of the
// slices' ratios.  An argument runs only the groups whose name it names
// (encrypt, hash, mac, sign, file).  On a host with the vector kernel the
// signing rows run a second time on the 64-bit word kernel, beside OpenSSL
// held to its BMI2/ADX path (common/kernels.h).
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/kernels.h"

namespace {

constexpr int kMiB = 1 << 20;

struct Buf {
  TAVO_BINSTR b{};
  Buf() = default;
  explicit Buf(const std::vector<unsigned char>& d) { TAVO_BINSTR_SetData(d.data(), static_cast<int>(d.size()), &b); }
  ~Buf() { TAVO_BINSTR_Delete(&b); }
};

std::vector<unsigned char> pattern(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 131 + 7);
  return v;
}

void encryptRow(TAVO_CTX* ctx, const char* what, int api, const char* evpName, size_t keyLen, size_t ivLen) {
  const std::vector<unsigned char> key = pattern(keyLen), iv(ivLen, 0x5a), data = pattern(kMiB);
  Buf k(key), v(iv), in(data);
  if (TAVO_CRYPT_SetKeyAndIV(ctx, api, &k.b, &v.b) != 0) std::printf("SetKeyAndIV failed!\n");
  EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, evpName, nullptr);
  EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex2(e, c, key.data(), iv.data(), nullptr);
  std::vector<unsigned char> out(data.size() + 32);
  auto ours = [&] {
    Buf r;
    if (TAVO_CRYPT_Encrypt(ctx, &in.b, &r.b) != 0) std::printf("ours failed!\n");
  };
  auto theirs = [&] {
    int n = 0, m = 0;
    EVP_EncryptInit_ex2(e, nullptr, nullptr, iv.data(), nullptr);
    if (!EVP_EncryptUpdate(e, out.data(), &n, data.data(), static_cast<int>(data.size())) ||
        !EVP_EncryptFinal_ex(e, out.data() + n, &m)) {
      std::printf("openssl failed!\n");
    }
  };
  zdbench::compare(what, ours, theirs, "MB/s", kMiB / 1e6, 9, 0.2);
  EVP_CIPHER_CTX_free(e);
  EVP_CIPHER_free(c);
}

void hashRow(TAVO_CTX* ctx, const char* what, size_t len) {
  const std::vector<unsigned char> data = pattern(len);
  Buf in(data);
  const EVP_MD* md = EVP_sha256();
  unsigned char digest[32];
  auto ours = [&] {
    Buf r;
    if (TAVO_CRYPT_Hash(ctx, TAVO_HASH_SHA256, &in.b, &r.b) != 0) std::printf("ours failed!\n");
  };
  auto theirs = [&] {
    unsigned int n = 0;
    if (!EVP_Digest(data.data(), data.size(), digest, &n, md, nullptr)) std::printf("openssl failed!\n");
  };
  zdbench::compare(what, ours, theirs, len >= static_cast<size_t>(kMiB) ? "MB/s" : "op/s",
                   len >= static_cast<size_t>(kMiB) ? len / 1e6 : 1.0, 9, 0.2);
}

void macRow(TAVO_CTX* ctx) {
  const std::vector<unsigned char> data = pattern(64);
  const char* key = "0123456789abcdef0123456789abcdef";
  const size_t keyLen = std::strlen(key);
  Buf in(data);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* m = EVP_MAC_CTX_new(mac);
  char sha256[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha256, 0), OSSL_PARAM_END};
  EVP_MAC_init(m, reinterpret_cast<const unsigned char*>(key), keyLen, params);
  unsigned char out[32];
  auto ours = [&] {
    Buf r;
    if (TAVO_CRYPT_GenMAC(ctx, 3, key, &in.b, &r.b) != 0) std::printf("ours failed!\n");
  };
  auto theirs = [&](bool keyed) {
    size_t n = 0;
    if (!EVP_MAC_init(m, keyed ? nullptr : reinterpret_cast<const unsigned char*>(key), keyed ? 0 : keyLen, nullptr) ||
        !EVP_MAC_update(m, data.data(), data.size()) || !EVP_MAC_final(m, out, &n, sizeof out)) {
      std::printf("openssl failed!\n");
    }
  };
  zdbench::compare("TAVO_CRYPT_GenMAC HMAC-SHA-256 (64 B), keyed per call", ours, [&] { theirs(false); }, "op/s",
                   1.0, 9, 0.2);
  zdbench::compare("TAVO_CRYPT_GenMAC HMAC-SHA-256 (64 B), theirs keyed once", ours, [&] { theirs(true); }, "op/s",
                   1.0, 9, 0.2);
  EVP_MAC_CTX_free(m);
  EVP_MAC_free(mac);
}

std::string makeKey(const std::string& dir) {
  const std::string cmd = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 2>/dev/null | "
                          "openssl pkcs8 -topk8 -nocrypt -outform DER -out " + dir + "/k.p8";
  if (std::system(cmd.c_str()) != 0) return std::string();
  std::ifstream in(dir + "/k.p8", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void signRow(TAVO_CTX* ctx, const std::string& dir) {
  const std::string der = makeKey(dir);
  if (der.empty()) {
    std::printf("openssl could not make the key\n");
    return;
  }
  const std::vector<unsigned char> keyBytes(der.begin(), der.end()), data = pattern(1024);
  Buf key(keyBytes), in(data), none;
  const unsigned char* p = keyBytes.data();
  EVP_PKEY* pkey = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(keyBytes.size()));
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pkey, nullptr);
  EVP_PKEY_sign_init(pctx);
  EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING);
  EVP_PKEY_CTX_set_signature_md(pctx, EVP_sha256());
  unsigned char sig[512], digest[32];
  auto ours = [&] {
    Buf s;
    if (TAVO_CRYPT_Sign(ctx, &none.b, &key.b, TAVO_HASH_SHA256, &in.b, &s.b) != 0) std::printf("ours failed!\n");
  };
  auto theirs = [&] {
    unsigned int n = 0;
    size_t len = sizeof sig;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
    if (EVP_PKEY_sign(pctx, sig, &len, digest, n) != 1) std::printf("openssl failed!\n");
  };
  zdbench::compare("TAVO_CRYPT_Sign RSA-2048 SHA-256 (1 KiB)", ours, theirs, "op/s", 1.0, 9, 0.25);

  unsigned char* spkiDer = nullptr;
  const int spkiLen = i2d_PUBKEY(pkey, &spkiDer);
  const std::vector<unsigned char> spki(spkiDer, spkiDer + spkiLen);
  OPENSSL_free(spkiDer);
  Buf pub(spki), signature;
  if (TAVO_CRYPT_Sign(ctx, &none.b, &key.b, TAVO_HASH_SHA256, &in.b, &signature.b) != 0) std::printf("ours failed!\n");
  EVP_MD_CTX* vctx = EVP_MD_CTX_new();
  auto oursVerify = [&] {
    if (TAVO_CRYPT_Verify2(ctx, &pub.b, TAVO_HASH_SHA256, &in.b, &signature.b) != 0) std::printf("ours failed!\n");
  };
  auto theirsVerify = [&] {
    if (EVP_DigestVerifyInit_ex(vctx, nullptr, "SHA256", nullptr, nullptr, pkey, nullptr) != 1 ||
        EVP_DigestVerify(vctx, signature.b.pData, static_cast<size_t>(signature.b.nDataLen), data.data(),
                         data.size()) != 1) {
      std::printf("openssl failed!\n");
    }
  };
  zdbench::compare("TAVO_CRYPT_Verify2 RSA-2048 SHA-256 (1 KiB)", oursVerify, theirsVerify, "op/s", 1.0, 9, 0.25);
  EVP_MD_CTX_free(vctx);
  EVP_PKEY_CTX_free(pctx);
  EVP_PKEY_free(pkey);
}

void fileRow(TAVO_CTX* ctx, const std::string& dir) {
  const std::string plain = dir + "/plain.bin", ours = dir + "/ours.enc", theirs = dir + "/theirs.enc";
  const std::vector<unsigned char> block = pattern(kMiB), key = pattern(16), iv(16, 0x5a);
  {
    FILE* f = std::fopen(plain.c_str(), "wb");
    for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  Buf k(key), v(iv);
  TAVO_CRYPT_SetKeyAndIV(ctx, 48, &k.b, &v.b);
  EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "SEED-CBC", nullptr);
  EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex2(e, c, key.data(), iv.data(), nullptr);
  std::vector<unsigned char> inBuf(kMiB), outBuf(kMiB + 32);
  auto oursFn = [&] {
    if (TAVO_CRYPT_Encrypt_File(ctx, plain.c_str(), ours.c_str()) != 0) std::printf("ours failed!\n");
  };
  auto theirsFn = [&] {
    FILE* in = std::fopen(plain.c_str(), "rb");
    FILE* out = std::fopen(theirs.c_str(), "wb");
    EVP_EncryptInit_ex2(e, nullptr, nullptr, iv.data(), nullptr);
    int n = 0;
    size_t got = 0;
    while ((got = std::fread(inBuf.data(), 1, inBuf.size(), in)) > 0) {
      EVP_EncryptUpdate(e, outBuf.data(), &n, inBuf.data(), static_cast<int>(got));
      std::fwrite(outBuf.data(), 1, static_cast<size_t>(n), out);
    }
    EVP_EncryptFinal_ex(e, outBuf.data(), &n);
    std::fwrite(outBuf.data(), 1, static_cast<size_t>(n), out);
    std::fclose(in);
    std::fclose(out);
  };
  zdbench::compare("TAVO_CRYPT_Encrypt_File SEED-CBC (256 MiB)", oursFn, theirsFn, "MB/s", 256.0 * kMiB / 1e6, 5, 0.01);
  if (std::system(("cmp -s " + ours + " " + theirs).c_str()) != 0) std::printf("the two files differ!\n");
  EVP_CIPHER_CTX_free(e);
  EVP_CIPHER_free(c);
}

}  // namespace

int main(int argc, char** argv) {
  auto want = [&](const char* group) { return argc < 2 || std::strstr(argv[1], group) != nullptr; };
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  char dirTemplate[] = "/tmp/zdbench.XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;
  TAVO_CTX* ctx = nullptr;
  TAVO_API_Init(&ctx, dir.c_str());
  // Only the signing and verification rows depend on the Montgomery kernel.
  const int rc = zdbench::eachKernel(argv, [&](bool wordPass) {
    if (!wordPass) {
      if (want("encrypt")) {
        encryptRow(ctx, "TAVO_CRYPT_Encrypt SEED-CBC (1 MiB)", 48, "SEED-CBC", 16, 16);
        encryptRow(ctx, "TAVO_CRYPT_Encrypt triple DES CBC (1 MiB)", 32, "DES-EDE3-CBC", 24, 8);
        encryptRow(ctx, "TAVO_CRYPT_Encrypt ARIA-128-CBC (1 MiB)", 80, "ARIA-128-CBC", 16, 16);
      }
      if (want("hash")) {
        hashRow(ctx, "TAVO_CRYPT_Hash SHA-256 (64 B)", 64);
        hashRow(ctx, "TAVO_CRYPT_Hash SHA-256 (1 MiB)", kMiB);
      }
      if (want("mac")) macRow(ctx);
    }
    if (want("sign")) signRow(ctx, dir);
    if (!wordPass && want("file")) fileRow(ctx, dir);
  });
  TAVO_API_Finish(&ctx);
  std::system(("rm -rf " + dir).c_str());
  return rc;
}
