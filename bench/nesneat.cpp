// NES and NEAT CBC throughput over 16 KiB.  Neither cipher exists in
// libcrypto; each is shown beside AES-CBC with the same key size (NES
// against AES-256, NEAT against AES-128), libcrypto's AES-NI path included.
#include <openssl/evp.h>

#include <vector>

#include "common/benchutil.h"
#include "engine/cipher/neat.h"
#include "engine/cipher/nes.h"

using zdbench::rate;
using zdbench::row;

namespace {

std::vector<uint8_t> buf(16384, 0x3c), out(16384 + 32);
uint8_t key[32] = {1, 2, 3}, iv[32] = {4, 5, 6};

double mbps(double callsPerSecond) { return callsPerSecond * static_cast<double>(buf.size()) / 1e6; }

double aes(const EVP_CIPHER* c) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  double r = mbps(rate([&] {
    int n = 0;
    EVP_EncryptInit_ex(ctx, c, nullptr, key, iv);
    EVP_EncryptUpdate(ctx, out.data(), &n, buf.data(), static_cast<int>(buf.size()));
    EVP_EncryptFinal_ex(ctx, out.data() + n, &n);
  }));
  EVP_CIPHER_CTX_free(ctx);
  return r;
}

}  // namespace

int main() {
  // Includes the key schedule of every call, as the provider does.
  const double nes = mbps(rate([] {
    int n = static_cast<int>(out.size());
    uint8_t v[32] = {};
    zd::EncryptNesCBC(key, 32, v, 32, buf.data(), static_cast<int>(buf.size()), out.data(), &n, 0);
  }));
  row("NES-CBC vs AES-256-CBC encrypt 16 KiB", nes, aes(EVP_aes_256_cbc()), "MB/s");

  zd::NeatSubkeys s;
  zd::QK_NeatKeySchedule(&s, key);
  const double neat = mbps(rate([&s] {
    int n = static_cast<int>(out.size());
    uint8_t v[16] = {};
    zd::QK_EncryptNeatCBC(&s, v, 16, buf.data(), static_cast<int>(buf.size()), out.data(), &n, 2);
  }));
  row("NEAT-CBC vs AES-128-CBC encrypt 16 KiB", neat, aes(EVP_aes_128_cbc()), "MB/s");
  return 0;
}
