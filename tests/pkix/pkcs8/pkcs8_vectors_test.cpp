// The frozen PKCS#8 vectors of the schemes no outside tool writes
// (tests/vectors/pkix/pkcs8, made once by tools/make_pkcs8_vectors.cpp from
// tests/vectors/pkix/keys/ec_pkcs8.der under "Golden 1").  Each decrypts to
// the key, and each is checked by a second path that does not run PPKCS8:
// the salt and count read from the file, key and IV derived here from
// outside hashes (python3's hashlib, which is libcrypto's, for MD5 and
// SHA-1; `openssl kdf` for PBKDF2 and the PKCS#12 function; HAS-160, which
// no outside tool has, by the provider digest looped here), and the
// ciphertext deciphered with `openssl enc` where openssl has the cipher.
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/binstr.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"
#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::hexOf;

const char* const kPassword = "Golden 1";

// `openssl kdf` prints its bytes as pairs joined by colons and python3 prints bare hex, both with
// a newline at the end. AB:CD becomes abcd, so binHex gets one form from either tool.
std::string trimHex(std::string s) {
  s = std::regex_replace(s, std::regex("[:\\s]"), "");
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// H^count(data) for an outside hash.
BinStr outsideRepeat(const char* hash, const BinStr& data, int count) {
  std::string out;
  // The data travels as hex in argv, so its bytes need no shell quoting. With count 0 the loop
  // would hand the data back unhashed.
  EXPECT_EQ(zdtest::run("python3 -c 'import hashlib,sys\nd=bytes.fromhex(sys.argv[1])\nfor _ in range(int(sys.argv[2])): "
                        "d=hashlib.new(\"" + std::string(hash) + "\", d).digest()\nprint(d.hex())' " +
                        hexOf(data) + " " + std::to_string(count),
                        &out),
            0);
  return binHex(trimHex(out));
}

BinStr has160Repeat(const BinStr& data, int count) {
  QKHash h;
  BinStr d(data);
  // d is both the input and the place the digest is written, so each round passes a copy of it as
  // the input.
  for (int i = 0; i < count; ++i) EXPECT_EQ(h.DigestData(9, BinStr(d), d, 1), 0);
  return d;
}

// args must end with the name of the KDF, which openssl expects after the options. n is the output
// length, for a key or an IV alike.
BinStr opensslKdf(const std::string& args, int n) {
  return binHex(trimHex(zdtest::openssl("kdf -keylen " + std::to_string(n) + " " + args)));
}

struct Vector {
  int scheme;
  const char* hash;  // PBKDF1's: "md5", "sha1", "has160"; nullptr otherwise
  int cipher;        // QKAlgID
  const char* enc;   // openssl enc's name, or nullptr when openssl lacks it
  // Bytes cut from the derived material. Scheme 4 takes 5 + 8 = 13 of MD5's 16 bytes. Scheme 7's
  // 16-byte key leaves 4 of SHA-1's 20, too few for a 16-byte IV, so the test hashes those 4
  // again.
  int keyLen, ivLen;
};

// The test picks the derivation by ranges of the scheme number, so a new row has to fall into the
// right branch as well as carry the right lengths.
const Vector kVectors[] = {
    {4, "md5", 23, "rc2-40-cbc", 5, 8},       {6, "sha1", 23, "rc2-40-cbc", 5, 8},
    {7, "sha1", 17, "seed-cbc", 16, 16},       {8, "sha1", 17, "seed-cbc", 16, 16},
    {9, nullptr, 18, nullptr, 16, 16},         {10, "has160", 18, nullptr, 16, 16},
    {11, "sha1", 20, "aria-128-cbc", 16, 16},  {12, "has160", 20, "aria-128-cbc", 16, 16},
    {19, nullptr, 27, nullptr, 32, 8},         {24, nullptr, 17, "seed-cbc", 16, 16},
    {25, nullptr, 18, nullptr, 16, 16},        {26, nullptr, 20, "aria-128-cbc", 16, 16},
    {27, nullptr, 19, nullptr, 32, 32},
};

TEST(PKCS8Vectors, DecryptAndSecondPath) {
  const BinStr key = bin(zdtest::readFile(zdtest::vectorsDir() + "/pkix/keys/ec_pkcs8.der"));
  const std::string dir = zdtest::scratchDir();
  const BinStr password(kPassword);
  for (const Vector& v : kVectors) {
    const std::string name = "scheme_" + std::to_string(v.scheme);
    const BinStr der = bin(zdtest::readFile(zdtest::vectorsDir() + "/pkix/pkcs8/" + name + ".der"));
    PPKCS8 p;
    p.setPassword(kPassword);
    BinStr out;
    ASSERT_EQ(p.getPrivateKeyInfo(der, out), 0) << name << p.getErrorMessage().c_str();
    EXPECT_EQ(out, key) << name;

    // The file is parsed a second time here, so that salt, count and IV do not come from PPKCS8's
    // own state.
    REncryptedPrivateKeyInfo epki(der);
    ASSERT_EQ(epki.getStatus(), 0);
    BinStr salt, dk, iv;
    int iter = 0;
    // Up to 13 the parameters are one salt and count, and the IV is derived or fixed. Above that
    // they are PBES2, which names the KDF and the cipher separately and carries the IV in the
    // file.
    if (v.scheme <= 13) {
      RPBEParameter pbe(epki.getEncryptionAlgorithm().getParameters());
      salt = pbe.getSalt();
      iter = pbe.getIterationCount();
      BinStr ps(password);
      // The order matters: the hash runs over the password followed by the salt.
      ps += salt;
      // This has to be tested before v.hash is read, since scheme 9 has a null hash and
      // std::string cannot be built from null.
      if (v.scheme == 9) {
        PPKCS12 conv;
        BinStr uni;
        // PKCS12KDF takes the password bytes as given, so the conversion to two-byte characters
        // has to happen first.
        ASSERT_EQ(conv.asc2uniWithByteString(password, uni), 0);
        const std::string common = "-kdfopt digest:SHA1 -kdfopt hexpass:" + hexOf(uni) + " -kdfopt hexsalt:" +
                                   hexOf(salt) + " -kdfopt iter:" + std::to_string(iter);
        // The id separates the two outputs of the same password, salt and count: 1 yields the key,
        // 2 the IV.
        dk = opensslKdf(common + " -kdfopt id:1 PKCS12KDF", v.keyLen);
        iv = opensslKdf(common + " -kdfopt id:2 PKCS12KDF", v.ivLen);
      } else {
        const BinStr t = std::string(v.hash) == "has160" ? has160Repeat(ps, iter) : outsideRepeat(v.hash, ps, iter);
        dk = BinStr(t.data(), v.keyLen);
        if (v.scheme <= 6) {
          iv = BinStr(t.data() + v.keyLen, v.ivLen);
        } else if (v.scheme == 8) {
          // Scheme 8 derives only its key; the IV is these 16 characters taken as bytes, not as
          // hex.
          iv = BinStr("5190374628153046");
        } else {
          // What the key leaves over, 20 - 16 = 4 bytes, is hashed once more, and the first 16
          // bytes of that digest are the IV.
          const BinStr tail(t.data() + v.keyLen, t.getLength() - v.keyLen);
          const BinStr d = std::string(v.hash) == "has160" ? has160Repeat(tail, 1) : outsideRepeat(v.hash, tail, 1);
          iv = BinStr(d.data(), v.ivLen);
        }
      }
    } else {
      RPBES2_params pbes2;
      ASSERT_EQ(pbes2.fromASN1Object(epki.getEncryptionAlgorithm().getParameters()), 0);
      RPBKDF2_params kdf;
      ASSERT_EQ(kdf.fromASN1Object(pbes2.getKeyDerivationFunc().getParameters()), 0);
      salt = kdf.getSalt();
      iter = kdf.getIterationCount();
      // The password holds a space, hence the shell quotes. The PRF is fixed to SHA-1 and not read
      // from the file.
      dk = opensslKdf("-kdfopt digest:SHA1 -kdfopt pass:'" + std::string(kPassword) + "' -kdfopt hexsalt:" +
                          hexOf(salt) + " -kdfopt iter:" + std::to_string(iter) + " PBKDF2",
                      v.keyLen);
      const BinStr& params = pbes2.getEncryptionScheme().getParameters();
      // RC2's parameters are a SEQUENCE of version and IV, where the other ciphers have a bare
      // OCTET STRING. The version of 256 and the key length of 32 bytes describe the same key
      // size.
      if (v.cipher == 27) {
        RRC2_CBC_Parameter rc2;
        ASSERT_EQ(rc2.fromASN1Object(params), 0);
        EXPECT_EQ(rc2.getRC2ParameterVersion(), 256);
        EXPECT_EQ(kdf.getKeyLength(), 32);
        iv = rc2.getIV();
      } else {
        ASN1OctetString o;
        ASSERT_EQ(o.fromASN1Object(params), 0);
        iv = o.getValue();
      }
    }
    EXPECT_EQ(iter, 1024) << name;
    EXPECT_EQ(salt.getLength(), 8) << name;
    // Fatal, because `openssl enc` would fill up a short IV with zeros and the mistake would show
    // only as wrong plaintext.
    ASSERT_EQ(iv.getLength(), v.ivLen) << name;

    const BinStr cipherText = epki.getEncryptedData();
    BinStr plain;
    if (v.enc) {
      zdtest::writeFile(dir + "/ct", zdtest::bytesOf(cipherText));
      zdtest::openssl("enc -d -provider legacy -provider default -" + std::string(v.enc) + " -K " + hexOf(dk) +
                      " -iv " + hexOf(iv) + " -in " + dir + "/ct -out " + dir + "/pt");
      plain = bin(zdtest::readFile(dir + "/pt"));
    } else {
      // For schemes 9, 10, 19, 25 and 27 the cipher is the project's own, so what is independent
      // here is the derivation of key and IV.
      QKEncrypt e;
      ASSERT_EQ(e.DecryptData(v.cipher, 4, dk, iv, cipherText, plain, 2), 0) << name << e.getErrorMsg().c_str();
    }
    EXPECT_EQ(plain, key) << name << " by the second path";
  }
}

}  // namespace
