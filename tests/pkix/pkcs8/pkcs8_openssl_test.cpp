// PKCS#8 private-key encryption against the openssl command line, both
// ways: keys openssl encrypts (RSA 2048 and EC secp224r1; every -v1 scheme
// and every -v2 cipher with both PRFs and iteration counts 1, 2048, 100000)
// decrypt to the PrivateKeyInfo openssl gives without encryption, and what
// we encrypt openssl decrypts to the same bytes.
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

#include <gtest/gtest.h>

#include "common/binstr.h"

namespace {

using zdtest::bin;
using zdtest::openssl;

const char* const kLegacy = " -provider legacy -provider default";
const char* const kPassword = "Pass phrase 1";

struct Keys {
  std::string dir;
  std::string names[2] = {"rsa", "ec"};
  BinStr plain[2];        // PrivateKeyInfo
  BinStr traditional[2];  // what openssl writes when it decrypts one
};

const Keys& keys() {
  static Keys* k = [] {
    auto* keys = new Keys;
    keys->dir = zdtest::scratchDir();
    openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -outform DER -out " + keys->dir + "/rsa.der");
    openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp224r1 -outform DER -out " + keys->dir + "/ec.der");
    // genpkey writes the traditional form; the PrivateKeyInfo is pkcs8's.
    for (int i = 0; i < 2; ++i) {
      const std::string base = keys->dir + "/" + keys->names[i];
      openssl("pkcs8 -topk8 -nocrypt -inform DER -outform DER -in " + base + ".der -out " + base + ".p8");
      keys->plain[i] = bin(zdtest::readFile(base + ".p8"));
      keys->traditional[i] = bin(zdtest::readFile(base + ".der"));
    }
    return keys;
  }();
  return *k;
}

// openssl's encryption of key i with the given options, and our result.
int decryptTheirs(int i, const std::string& opts, BinStr& out, std::string* trail = nullptr) {
  const Keys& k = keys();
  const std::string enc = k.dir + "/enc.der";
  openssl("pkcs8 -topk8 -inform DER -outform DER -in " + k.dir + "/" + k.names[i] + ".der -passout pass:'" +
          kPassword + "' -out " + enc + " " + opts + kLegacy);
  PPKCS8 p;
  p.setPassword(kPassword);
  const int rc = p.getPrivateKeyInfo(bin(zdtest::readFile(enc)), out);
  if (trail) *trail = p.getErrorMessage().c_str();
  return rc;
}

TEST(PKCS8Openssl, TheirsV1) {
  struct V1 {
    const char* scheme;
    int code;  // 8: a scheme this system does not read
  } v1[] = {
      {"PBE-MD5-DES", 0},      {"PBE-SHA1-DES", 0},  {"PBE-SHA1-RC2-64", 0},  {"PBE-SHA1-3DES", 0},
      {"PBE-SHA1-2DES", 0},    {"PBE-SHA1-RC2-40", 8}, {"PBE-SHA1-RC4-128", 8},
  };
  for (int i = 0; i < 2; ++i) {
    for (const V1& v : v1) {
      for (const char* iter : {"1", "2048"}) {
        BinStr out;
        std::string trail;
        EXPECT_EQ(decryptTheirs(i, std::string("-v1 ") + v.scheme + " -iter " + iter, out, &trail), v.code)
            << v.scheme << " " << keys().names[i] << "\n" << trail;
        if (v.code == 0) {
          EXPECT_EQ(out, keys().plain[i]) << v.scheme;
        } else {
          EXPECT_NE(trail.find("is unknown OID."), std::string::npos) << trail;
        }
      }
    }
  }
}

TEST(PKCS8Openssl, TheirsV2) {
  const char* ciphers[] = {"des-cbc", "des3", "rc2-40-cbc", "rc2-64-cbc", "rc2-cbc", "seed-cbc"};
  for (int i = 0; i < 2; ++i) {
    for (const char* cipher : ciphers) {
      for (const char* prf : {"hmacWithSHA1", "hmacWithSHA256"}) {
        for (const char* iter : {"1", "2048", "100000"}) {
          // The large count once per PRF is enough.
          if (std::string(iter) == "100000" && std::string(cipher) != "des3") continue;
          BinStr out;
          std::string trail;
          ASSERT_EQ(decryptTheirs(i, std::string("-v2 ") + cipher + " -v2prf " + prf + " -iter " + iter, out, &trail),
                    0)
              << cipher << " " << prf << " " << iter << " " << keys().names[i] << "\n" << trail;
          EXPECT_EQ(out, keys().plain[i]) << cipher;
        }
      }
    }
  }
  // A PRF it does not have is refused as an algorithm, not as a password.
  BinStr out;
  std::string trail;
  EXPECT_EQ(decryptTheirs(1, "-v2 des3 -v2prf hmacWithSHA512", out, &trail), 6);
  EXPECT_NE(trail.find("The PRF(1 2 840 113549 2 11) is not supported."), std::string::npos) << trail;
  // So is AES, which has no scheme here.
  EXPECT_EQ(decryptTheirs(1, "-v2 aes-256-cbc", out, &trail), 7);
  EXPECT_NE(trail.find("is unknown OID."), std::string::npos) << trail;
}

TEST(PKCS8Openssl, OursReadByOpenssl) {
  // Schemes openssl has; 4 and 6 write the 40-bit form this system's files
  // use, which openssl reads the RFC 8018 way, 19 is RC2 with 256 bits,
  // which openssl refuses, and 7 to 12 and 25 to 27 are national schemes it
  // does not know.
  const int schemes[] = {3, 5, 13, 14, 15, 16, 17, 18, 24};
  const Keys& k = keys();
  for (int i = 0; i < 2; ++i) {
    for (int scheme : schemes) {
      PPKCS8 p;
      p.setPassword(kPassword);
      p.setAlgorithm(scheme);
      ASSERT_EQ(p.setPrivateKeyInfo(k.plain[i]), 0);
      BinStr enc;
      ASSERT_EQ(p.getPKCS8Data(enc), 0) << scheme << p.getErrorMessage().c_str();
      zdtest::writeFile(k.dir + "/ours.der", zdtest::bytesOf(enc));
      openssl("pkcs8 -inform DER -outform DER -in " + k.dir + "/ours.der -out " + k.dir + "/back.der -passin pass:'" +
              kPassword + "'" + kLegacy);
      EXPECT_EQ(bin(zdtest::readFile(k.dir + "/back.der")), k.traditional[i]) << "scheme " << scheme;
      // And we read it back ourselves.
      PPKCS8 q;
      q.setPassword(kPassword);
      BinStr back;
      ASSERT_EQ(q.getPrivateKeyInfo(enc, back), 0) << scheme << q.getErrorMessage().c_str();
      EXPECT_EQ(back, k.plain[i]);
    }
  }
}

}  // namespace
