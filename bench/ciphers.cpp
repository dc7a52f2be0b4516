// Throughput of our block ciphers in CBC (RC4: the stream) over 16 KiB
// buffers, beside OpenSSL's libcrypto EVP on the same data in the same run.
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "engine/cipher/aria.h"
#include "engine/cipher/des.h"
#include "engine/cipher/rc2.h"
#include "engine/cipher/rc4.h"
#include "engine/cipher/seed.h"

namespace {

// Measures single-threaded-style loops of in-place encryption: for each cipher a block in main
// sets up our key schedule, times our call on the shared buffer, then hands the same key bytes to
// opensslMbps and prints both rates as one row. Key setup stays outside the timed calls, so the
// rates cover bulk processing only. The buffer is filled once and never reset, so each run starts
// from the bytes the previous one left.
constexpr size_t kLen = 16384;

// MB/s of fn, one call processing kLen bytes.
double mbps(const std::function<void()>& fn) { return zdbench::rate(fn) * kLen / 1e6; }

// Returns 0 when no loaded provider offers the cipher, so the row is still printed. The size of
// key sets the key length.
double opensslMbps(const char* name, const std::vector<uint8_t>& key, const uint8_t* iv, std::vector<uint8_t>& buf,
                   int rc2Bits = 0) {
  EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!c) {
    std::printf("openssl has no %s\n", name);
    return 0;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Selects the cipher without a key, because the key length and RC2's effective bits must be set
  // before the key is expanded.
  EVP_EncryptInit_ex2(ctx, c, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size()));
  if (rc2Bits) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_RC2_KEY_BITS, rc2Bits, nullptr);
  EVP_EncryptInit_ex2(ctx, nullptr, key.data(), iv, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  double r = mbps([&] {
    int outl = 0;
    // kLen is a multiple of both block sizes, 8 and 16, so no partial block stays behind in the
    // context. The chaining value carries over from call to call.
    EVP_EncryptUpdate(ctx, buf.data(), &outl, buf.data(), static_cast<int>(kLen));
  });
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
  return r;
}

}  // namespace

int main() {
  OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading a provider explicitly turns off the automatic fallback to the default one, so ARIA and
  // triple DES need this line.
  OSSL_PROVIDER_load(nullptr, "default");
  std::vector<uint8_t> buf(kLen), key(32);
  for (size_t i = 0; i < kLen; ++i) buf[i] = static_cast<uint8_t>(i * 131 + 7);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 29 + 3);
  uint8_t iv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The first n bytes of the key; n must not exceed 32.
  auto k = [&](size_t n) { return std::vector<uint8_t>(key.begin(), key.begin() + static_cast<long>(n)); };

  std::printf("CBC encryption (RC4: stream) over %zu-byte buffers, MB/s\n", kLen);
  {
    zd::DesKeySchedule ks;
    zd::DES_SetKey(&ks, key.data());
    uint8_t v[8];
    // A copy, so that iv still holds its initial bytes for the OpenSSL run.
    std::memcpy(v, iv, 8);
    double ours = mbps([&] { zd::DES_EncryptCBC(&ks, buf.data(), buf.data(), kLen, v); });
    zdbench::row("DES-CBC", ours, opensslMbps("DES-CBC", k(8), iv, buf), "MB/s");
  }
  {
    zd::Des3KeySchedule ks;
    zd::DES3_SetKey(&ks, key.data());
    uint8_t v[8];
    std::memcpy(v, iv, 8);
    double ours = mbps([&] { zd::DES3_EncryptCBC(&ks, buf.data(), buf.data(), kLen, v); });
    zdbench::row("DES-EDE3-CBC", ours, opensslMbps("DES-EDE3-CBC", k(24), iv, buf), "MB/s");
  }
  {
    zd::Rc2KeySchedule ks;
    zd::RC2_SetKey(&ks, key.data(), 16, 128);
    uint8_t v[8];
    std::memcpy(v, iv, 8);
    double ours = mbps([&] { zd::RC2_EncryptCBC(&ks, buf.data(), buf.data(), kLen, v); });
    zdbench::row("RC2-128-CBC", ours, opensslMbps("RC2-CBC", k(16), iv, buf, 128), "MB/s");
  }
  {
    zd::Rc4State st;
    zd::RC4_SetKey(&st, key.data(), 16);
    double ours = mbps([&] { zd::RC4_Crypt(&st, buf.data(), buf.data(), kLen); });
    zdbench::row("RC4", ours, opensslMbps("RC4", k(16), nullptr, buf), "MB/s");
  }
  {
    zd::SeedRoundKeys rk;
    zd::SEED_KeySchedule(&rk, key.data());
    uint8_t v[16];
    std::memcpy(v, iv, 16);
    double ours = mbps([&] { zd::SEED_EncryptCBC(&rk, buf.data(), buf.data(), kLen, v); });
    zdbench::row("SEED-CBC", ours, opensslMbps("SEED-CBC", k(16), iv, buf), "MB/s");
  }
  for (int bits : {128, 192, 256}) {
    zd::AriaKeySchedule ks;
    zd::ARIA_KeySetup(&ks, key.data(), bits);
    uint8_t v[16];
    std::memcpy(v, iv, 16);
    double ours = mbps([&] { zd::ARIA_EncryptCBC(&ks, buf.data(), buf.data(), kLen, v); });
    // Serves as both row label and OpenSSL fetch name; 192 bits give "ARIA-192-CBC" and a 24-byte
    // key.
    std::string name = "ARIA-" + std::to_string(bits) + "-CBC";
    zdbench::row(name, ours, opensslMbps(name.c_str(), k(static_cast<size_t>(bits / 8)), iv, buf), "MB/s");
  }
  {  // decryption too, where CBC can overlap blocks
    zd::AriaKeySchedule ks;
    zd::ARIA_KeySetup(&ks, key.data(), 128);
    zd::SeedRoundKeys rk;
    zd::SEED_KeySchedule(&rk, key.data());
    uint8_t v[16];
    std::memcpy(v, iv, 16);
    // A CBC plaintext block depends on two ciphertext blocks only, so decryption need not wait for
    // the previous result as encryption must.
    double ours = mbps([&] { zd::SEED_DecryptCBC(&rk, buf.data(), buf.data(), kLen, v); });
    // No OpenSSL rate is measured for decryption; 0 takes its place.
    zdbench::row("SEED-CBC decrypt", ours, 0, "MB/s");
    ours = mbps([&] { zd::ARIA_DecryptCBC(&ks, buf.data(), buf.data(), kLen, v); });
    zdbench::row("ARIA-128-CBC decrypt", ours, 0, "MB/s");
  }
  return 0;
}
