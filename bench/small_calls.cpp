// The cost of one small call: 64-octet digests and HMAC-SHA-256 through the
// engine functions and through the provider classes, beside libcrypto's
// reused-context EVP path (context, digest and key fetched once), 16 KiB
// digests through QKHash, and one RSA-2048 verification through QKSign.  Both sides alternate in short
// slices; the ratio is the median of the per-slice ratios.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "common/sslkeys.h"
#include "engine/core/zeft.h"
#include "engine/hash/hash.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKSign.h"

using zdbench::compare;
using zdbench::row;

namespace {

// Input and output live at namespace scope so that lambdas without captures can reach them;
// digest() takes its engine side as a plain function pointer, which a capturing lambda cannot
// become.
std::vector<uint8_t> data(64, 0x3c);
// Both sides write their raw results here; 64 octets leave room for the 32 of SHA-256, the longest
// result in this benchmark.
uint8_t out[64];

// libcrypto with one context and a fetched digest, reinitialised per call.
struct EvpDigest {
  EVP_MD* md;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  explicit EvpDigest(const char* name) : md(EVP_MD_fetch(nullptr, name, nullptr)) {}
  ~EvpDigest() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
  void operator()() {
    unsigned int n;
    // Reinitialising resets the context in place, so a call pays for init, update and final but
    // not for allocation or the digest lookup.
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, out, &n);
  }
};

// evpName, apiId and engine must all select the same algorithm, or the ratio would compare
// different work.
void digest(const char* name, const char* evpName, int apiId, void (*engine)()) {
  EvpDigest theirs(evpName);
  const BinStr in(data.data(), static_cast<int>(data.size()));
  // The result string and the provider object outlive the timed calls, so constructing them is not
  // part of the measured cost.
  BinStr got;
  QKHash h;
  // The factor 1e-6 scales calls per second to millions: 5,000,000 calls become 5 Mcall/s.
  row(std::string(name) + " 64 B, engine function", compare(engine, [&] { theirs(); }), "Mcall/s", 1e-6);
  row(std::string(name) + " 64 B, QKHash", compare([&] { h.DigestData(apiId, in, got); }, [&] { theirs(); }),
      "Mcall/s", 1e-6);
}

// 16 KiB through the provider: the fixed cost of a call against the work.
void digest16k(const char* name, const char* evpName, int apiId) {
  std::vector<uint8_t> big(16384, 0x3c);
  EVP_MD* md = EVP_MD_fetch(nullptr, evpName, nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  const BinStr in(big.data(), static_cast<int>(big.size()));
  BinStr got;
  QKHash h;
  // Each call digests 16384 octets, so the factor 16384 / 1e6 turns calls per second into
  // megabytes: 100,000 calls per second give 1638.4 MB/s.
  row(std::string(name) + " 16 KiB, QKHash", compare([&] { h.DigestData(apiId, in, got); },
                                                     [&] {
                                                       unsigned int n;
                                                       EVP_DigestInit_ex2(ctx, md, nullptr);
                                                       EVP_DigestUpdate(ctx, big.data(), big.size());
                                                       EVP_DigestFinal_ex(ctx, out, &n);
                                                     }),
      "MB/s", 16384 / 1e6);
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}

void has160() {
  // No libcrypto counterpart: the provider beside the engine function.
  const BinStr in(data.data(), static_cast<int>(data.size()));
  BinStr got;
  QKHash h;
  // The engine function takes the second place, where the other rows have libcrypto, so this row
  // shows what the provider layer adds to the same digest.
  row("HAS-160 64 B, QKHash beside the engine",
      compare([&] { h.DigestData(9, in, got); }, [] { HAS160_Digest(out, data.data(), data.size()); }), "Mcall/s",
      1e-6);
}

void hmac() {
  const std::string k = "0123456789abcdef0123456789abcdef";
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  // The parameter constructor takes a pointer to non-const char, hence a writable array; its
  // length argument of 0 makes it measure the string itself.
  char sha256[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha256, 0), OSSL_PARAM_END};
  // Key and digest are set once, outside the timed part; the later init with a null key relies on
  // this one having run.
  EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(k.data()), k.size(), params);
  auto theirs = [&] {
    size_t n;
    EVP_MAC_init(ctx, nullptr, 0, nullptr);  // the same key again
    EVP_MAC_update(ctx, data.data(), data.size());
    EVP_MAC_final(ctx, out, &n, sizeof out);
  };
  auto engine = [&] {
    // The size is passed by address, so it is set to the full buffer again before each call.
    int n = sizeof out;
    ZEFT_GenerateMAC(reinterpret_cast<const unsigned char*>(k.data()), static_cast<int>(k.size()), 31500, out, &n,
                     data.data(), static_cast<int>(data.size()));
  };
  // k holds no zero octet, so its C string carries the same 32 characters that k.size() counts for
  // the other two sides.
  const BinStr key(k.c_str()), in(data.data(), static_cast<int>(data.size()));
  BinStr got;
  QKMac m;
  row("HMAC-SHA-256 64 B, engine one-shot", compare(engine, theirs), "Mcall/s", 1e-6);
  row("HMAC-SHA-256 64 B, QKMac", compare([&] { m.GenerateMAC(45, key, in, got); }, theirs), "Mcall/s", 1e-6);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
}

void rsaVerify() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  const BinStr priv = zdbench::derOf(key, true), pub = zdbench::derOf(key, false), msg(data.data(), static_cast<int>(data.size()));
  BinStr sig;
  QKSign s;
  // Signing happens once, before the timing; both sides then verify this same signature over the
  // same message.
  s.SignData(59, priv, msg, sig);
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  auto theirs = [&] {
    // The key is already a decoded EVP_PKEY on this side, while QKSign is handed the public key as
    // DER on each call.
    EVP_DigestVerifyInit_ex(c, nullptr, "SHA256", nullptr, nullptr, key, nullptr);
    EVP_DigestVerify(c, sig.data(), sig.getLength(), data.data(), data.size());
  };
  row("RSA-2048 verify 64 B, QKSign", compare([&] { s.VerifyData(59, pub, msg, sig); }, theirs), "op/s");
  EVP_MD_free(md);
  EVP_MD_CTX_free(c);
  EVP_PKEY_free(key);
}

}  // namespace

int main() {
  // MD5 goes through its three context steps with a new context per call; the other digests use a
  // one-call function.
  digest("MD5", "MD5", 3, [] {
    Md5Context c;
    MD5_Init(&c);
    MD5_Update(&c, data.data(), data.size());
    MD5_Final(&c, out);
  });
  digest("SHA-1", "SHA1", 5, [] { SHA1_Digest(out, data.data(), data.size()); });
  digest("SHA-256", "SHA256", 6, [] { SHA256_Digest(out, data.data(), data.size()); });
  has160();
  digest16k("SHA-1", "SHA1", 5);
  digest16k("SHA-256", "SHA256", 6);
  hmac();
  rsaVerify();
  return 0;
}
