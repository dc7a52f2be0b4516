// The password-based derivations at 2048 iterations beside libcrypto:
// PBKDF2-HMAC-SHA1 (one 20-octet block: the chain PPKCS8's PBKDF2 runs per
// block) against PKCS5_PBKDF2_HMAC, and the PKCS#12 function (24 octets,
// two rounds) against PKCS12_key_gen_uni.  Both sides alternate in short
// slices; the row gives the median of the slices' ratios.
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/benchutil.h"
#include "engine/hash/shani.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/QKCrypto/QKMac.h"

using zdbench::rate;

namespace {

constexpr int kIterations = 2048;
constexpr int kSlices = 9;

void run() {
  const BinStr password("correct horse battery");
  const BinStr salt("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71", 8);

  // PBKDF2: block 1 is F(P, S, c, 1) over S || 00 00 00 01.
  BinStr block1(salt);
  block1 += BinStr("\x00\x00\x00\x01", 4);
  QKMac mac;
  BinStr ours;
  unsigned char theirs[24];
  mac.GenerateMACChain(44, password, block1, kIterations, ours);
  PKCS5_PBKDF2_HMAC(password.c_str(), password.getLength(), salt.data(), salt.getLength(), kIterations, EVP_sha1(),
                    20, theirs);
  if (ours != BinStr(theirs, 20)) std::printf("PBKDF2 results differ!\n");
  zdbench::compare("PBKDF2-HMAC-SHA1, 2048 iterations", [&] { mac.GenerateMACChain(44, password, block1, kIterations, ours); },
          [&] {
            PKCS5_PBKDF2_HMAC(password.c_str(), password.getLength(), salt.data(), salt.getLength(), kIterations,
                              EVP_sha1(), 20, theirs);
          },
          "op/s", 1.0, kSlices, 0.15);

  PPKCS12 p;
  BinStr uni, key;
  p.asc2uniWithByteString(password, uni);
  p.keyGenUni(uni, salt, 1, kIterations, 24, key);
  PKCS12_key_gen_uni(const_cast<unsigned char*>(uni.data()), uni.getLength(), const_cast<unsigned char*>(salt.data()),
                     salt.getLength(), 1, kIterations, 24, theirs, EVP_sha1());
  if (key != BinStr(theirs, 24)) std::printf("PKCS#12 KDF results differ!\n");
  zdbench::compare("PKCS#12 KDF (SHA-1), 2048 iterations", [&] { p.keyGenUni(uni, salt, 1, kIterations, 24, key); },
          [&] {
            PKCS12_key_gen_uni(const_cast<unsigned char*>(uni.data()), uni.getLength(),
                               const_cast<unsigned char*>(salt.data()), salt.getLength(), 1, kIterations, 24, theirs,
                               EVP_sha1());
          },
          "op/s", 1.0, kSlices, 0.15);
}

}  // namespace

int main() {
  run();
  // Processors without the SHA extensions run the portable compression.
  if (zd::hash::shaExtensions()) {
    zd::hash::setShaExtensions(false);
    std::printf("without the SHA extensions:\n");
    run();
    zd::hash::setShaExtensions(true);
  }
  return 0;
}
