// KCDSA with a 2048-bit p and a 256-bit q (SHA-256), beside libcrypto's DSA
// of the same sizes: both sign with one exponentiation modulo p and verify
// with two, so DSA is the nearest counterpart libcrypto has.
#include <openssl/dsa.h>
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "common/sslkeys.h"
#include "engine/kcdsa/kcdsa.h"

using zdbench::rate;
using zdbench::row;

namespace {

uint8_t digest[32];

// Reads two hex digits per byte, most significant first. A last unpaired digit would be dropped by
// the loop condition, so callers pass an even number of digits.
void fromHex(BigNum* r, const std::string& h) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  BN_FromBytes(r, b.data(), static_cast<int>(b.size()));
}

// Takes lines of the form "name = value" and skips comments and anything without the separator. A
// repeated name overwrites the earlier value and counts once towards the five needed.
bool loadKey(KcdsaKey* k) {
  std::ifstream in(std::string(ZD_SOURCE_DIR) + "/tests/vectors/kcdsa/kcdsa2048_key.txt");
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find(" = ");
    if (!line.empty() && line[0] != '#' && eq != std::string::npos) {
      std::string val = line.substr(eq + 3);
      // Pads to whole bytes: "abc" becomes "0abc" and is read as 0a bc, where fromHex would
      // otherwise read ab and lose the c.
      if (val.size() % 2) val = "0" + val;
      v[line.substr(0, eq)] = val;
    }
  }
  if (v.size() < 5) return false;
  fromHex(&k->p, v["p"]);
  fromHex(&k->q, v["q"]);
  fromHex(&k->g, v["g"]);
  fromHex(&k->x, v["x"]);
  fromHex(&k->y, v["y"]);
  return true;
}

// Returns libcrypto's signing or verifying rate. Key and context are made outside the timed part,
// while the sign or verify init is inside it.
double dsa(bool sign) {
  EVP_PKEY* key = zdbench::dsaKey(2048, 256);
  static unsigned char sig[128];
  static size_t sigLen;
  EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(key, nullptr);
  auto doSign = [&] {
    EVP_PKEY_sign_init(c);
    // Restores the full capacity, because the previous call left the length of its own DER
    // signature here.
    sigLen = sizeof sig;
    EVP_PKEY_sign(c, sig, &sigLen, digest, sizeof digest);
  };
  // One untimed signature, so that the verifying run has something valid to check even when
  // signing is not timed.
  doSign();
  double r = sign ? rate(doSign) : rate([&] {
    EVP_PKEY_verify_init(c);
    EVP_PKEY_verify(c, sig, sigLen, digest, sizeof digest);
  });
  EVP_PKEY_CTX_free(c);
  EVP_PKEY_free(key);
  return r;
}

}  // namespace

int main() {
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 5 + 1);
  // Static, like r and s below, so that the timed lambdas can name it without a capture.
  static KcdsaKey key;
  if (!loadKey(&key)) {
    std::printf("kcdsa2048_key.txt not found\n");
    return 1;
  }
  static BigNum r, s;
  double ourSign = rate([] { KCDSA_Sign(&key, 2, &r, &s, digest, 32); });
  // Uses the r and s of the last timed signature; the verify timing then works on the same pair.
  if (KCDSA_Verify(&key, 2, digest, 32, &r, &s) != 1) std::printf("own KCDSA signature refused\n");
  double ourVerify = rate([] { KCDSA_Verify(&key, 2, digest, 32, &r, &s); });
  row("KCDSA-2048/SHA-256 sign (vs DSA)", ourSign, dsa(true), "op/s");
  row("KCDSA-2048/SHA-256 verify (vs DSA)", ourVerify, dsa(false), "op/s");
  return 0;
}
