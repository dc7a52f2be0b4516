// The operations with secret exponents and scalars, beside libcrypto's
// constant-time ones with contexts and keys set up once: RSA signing
// through QKSign (2048, 3072, 4096 bits), KCDSA-2048/256 signing beside
// DSA of the same sizes, ECDSA signing on every curve of the engine and
// verification on the two 233-bit and the 224-bit curves.  Both sides
// alternate in short slices; the ratio is the median of the slices' ratios.
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/benchutil.h"
#include "common/sslkeys.h"
#include "engine/ec/ecdsa.h"
#include "engine/kcdsa/kcdsa.h"
#include "src/QKCrypto/QKSign.h"

using zdbench::compare;
using zdbench::row;

namespace {

// Shared input of the DSA, KCDSA and ECDSA rows. It has static storage, so lambdas without
// captures can read it, and main fills it before calling any of them.
uint8_t digest[32];

// Both sides sign the same message with the same key. PKCS#1 v1.5 padding has no random part, so
// the two signatures can be compared octet for octet after the timing.
void rsa(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(bits);
  const BinStr priv = zdbench::derOf(key, true), msg("The road of a signature: hash, pad, exponentiate.");
  BinStr sig;
  QKSign s;
  std::vector<unsigned char> osig(static_cast<size_t>(bits / 8));
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  auto theirs = [&] {
    size_t n = osig.size();
    // Initialising again on each pass lets one context serve many signatures; the key object stays
    // loaded, while our side takes the DER key on every call.
    EVP_DigestSignInit_ex(c, nullptr, "SHA256", nullptr, nullptr, key, nullptr);
    EVP_DigestSign(c, osig.data(), &n, msg.data(), msg.getLength());
  };
  row("RSA-" + std::to_string(bits) + " sign (SHA-256), QKSign",
      compare([&] { s.SignData(59, priv, msg, sig); }, theirs, 4.0, 0.2), "op/s");
  // sig and osig hold what the last timed pass of each side wrote, so this check has to follow the
  // row.
  if (BinStr(osig.data(), static_cast<int>(osig.size())) != sig) std::printf("RSA-%d signatures differ!\n", bits);
  EVP_MD_CTX_free(c);
  EVP_PKEY_free(key);
}

// Reads two hex digits per octet, most significant first. A last unpaired digit is not read, so
// callers pass an even count: "0abc" gives 0a bc, while "abc" would give only ab.
void fromHex(BigNum* r, const std::string& h) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  BN_FromBytes(r, b.data(), static_cast<int>(b.size()));
}

void kcdsa() {
  // Static, like r and s below, so that the signing lambda can use it without a capture.
  static KcdsaKey key;
  std::ifstream in(std::string(ZD_SOURCE_DIR) + "/tests/vectors/kcdsa/kcdsa2048_key.txt");
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find(" = ");
    if (!line.empty() && line[0] != '#' && eq != std::string::npos) {
      std::string val = line.substr(eq + 3);
      // An odd count of digits gets a leading zero, which keeps the value and gives fromHex whole
      // octets: "abc" becomes "0abc".
      v[line.substr(0, eq)] = val.size() % 2 ? "0" + val : val;
    }
  }
  fromHex(&key.p, v["p"]);
  fromHex(&key.q, v["q"]);
  fromHex(&key.g, v["g"]);
  fromHex(&key.x, v["x"]);
  fromHex(&key.y, v["y"]);
  EVP_PKEY* dsa = zdbench::dsaKey(2048, 256);
  EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(dsa, nullptr);
  EVP_PKEY_sign_init(c);
  unsigned char sig[128];
  static BigNum r, s;
  row("KCDSA-2048/256 sign (beside DSA)", compare([] { KCDSA_Sign(&key, 2, &r, &s, digest, 32); },
                                                  [&] {
                                                    // EVP_PKEY_sign reads n as the buffer's capacity and
                                                    // overwrites it with the signature's length, so it
                                                    // is set again for each call.
                                                    size_t n = sizeof sig;
                                                    EVP_PKEY_sign(c, sig, &n, digest, sizeof digest);
                                                  }),
      "op/s");
  // A signature here depends on a random nonce and cannot be matched against a fixed value;
  // verifying the r and s of the last pass shows the timed work was sound.
  if (KCDSA_Verify(&key, 2, digest, 32, &r, &s) != 1) std::printf("own KCDSA signature refused\n");
  EVP_PKEY_CTX_free(c);
  EVP_PKEY_free(dsa);
}

// The statics are reused from curve to curve: setup and key generation overwrite them on each
// call. setup and nid must name the same curve, or the row compares different work.
void ecdsa(const char* name, void (*setup)(EcCurve*), int nid, bool verify) {
  static EcCurve c;
  static EcKey key;
  static BigNum r, s;
  setup(&c);
  EC_GenerateKeyPair(&c, &key);
  EVP_PKEY* their = zdbench::ecKey(nid);
  EVP_PKEY_CTX* sc = EVP_PKEY_CTX_new(their, nullptr);
  EVP_PKEY_sign_init(sc);
  unsigned char sig[160];
  size_t sigLen = sizeof sig;
  row(std::string("ECDSA ") + name + " sign",
      compare([] { ECDSA_Sign(&c, &key.d, &r, &s, digest, sizeof digest); },
              [&] {
                // The DER length varies with r and s. The value left by the last signature is the
                // one the verify row passes on.
                sigLen = sizeof sig;
                EVP_PKEY_sign(sc, sig, &sigLen, digest, sizeof digest);
              }),
      "op/s");
  if (ECDSA_Verify(&c, &key, digest, sizeof digest, &r, &s) != 1) std::printf("%s: own signature refused\n", name);
  if (verify) {
    EVP_PKEY_CTX* vc = EVP_PKEY_CTX_new(their, nullptr);
    EVP_PKEY_verify_init(vc);
    // Each side verifies its own last signature under its own key, so the sign row must have run
    // first.
    row(std::string("ECDSA ") + name + " verify",
        compare([] { ECDSA_Verify(&c, &key, digest, sizeof digest, &r, &s); },
                [&] { EVP_PKEY_verify(vc, sig, sigLen, digest, sizeof digest); }),
        "op/s");
    EVP_PKEY_CTX_free(vc);
  }
  EVP_PKEY_CTX_free(sc);
  EVP_PKEY_free(their);
}

}  // namespace

int main(int argc, char** argv) {
  // Gives 3, 10, 17 and so on up to 220, all within one octet.
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 7 + 3);
  // The first argument picks one group of rows; without it all groups run, and an unknown name
  // runs none.
  const std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "rsa")
    for (int bits : {2048, 3072, 4096}) rsa(bits);
  if (only.empty() || only == "kcdsa") kcdsa();
  if (only.empty() || only == "ecdsa") {
    ecdsa("sect163k1", EC_SetCurveK163, NID_sect163k1, false);
    ecdsa("c2pnb163v1", EC_SetCurveC2pnb163v1, NID_X9_62_c2pnb163v1, false);
    ecdsa("secp160r1", EC_SetCurveSecp160r1, NID_secp160r1, false);
    ecdsa("sect233k1", EC_SetCurveK233, NID_sect233k1, true);
    ecdsa("sect233r1", EC_SetCurveB233, NID_sect233r1, true);
    ecdsa("secp224r1", EC_SetCurveP224, NID_secp224r1, true);
  }
  return 0;
}
