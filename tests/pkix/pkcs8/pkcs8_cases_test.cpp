// PPKCS8's own cases: what encryption writes, wrong passwords, refused
// algorithms and work factors, and damaged input at every octet.
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

#include <gtest/gtest.h>

#include <chrono>

#include "common/binstr.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"
#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::hexOf;

bool has(BinStr& text, const char* what) { return text.find(what) >= 0; }

// The unencrypted key is read from disk on the first call and then shared by the tests, both as
// the input to encryption and as the expected result of decryption.
const BinStr& key() {
  static const BinStr k = bin(zdtest::readFile(zdtest::vectorsDir() + "/pkix/keys/ec_pkcs8.der"));
  return k;
}

BinStr encrypt(int scheme, const char* password = "pw") {
  PPKCS8 p;
  p.setPassword(password);
  // A scheme of 0 means that setAlgorithm is not called, which leaves the defaults of PPKCS8 in
  // force.
  if (scheme) p.setAlgorithm(scheme);
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
  // in a function that returns one.
  EXPECT_EQ(p.setPrivateKeyInfo(key()), 0);
  BinStr out;
  EXPECT_EQ(p.getPKCS8Data(out), 0) << scheme << p.getErrorMessage().c_str();
  return out;
}

int decrypt(const BinStr& der, BinStr& out, const char* password = "pw", std::string* trail = nullptr) {
  PPKCS8 p;
  // A null password leaves the password unset, which is a different case from setting an empty
  // one.
  if (password) p.setPassword(password);
  const int rc = p.getPrivateKeyInfo(der, out);
  // The message belongs to the local object, so it is copied out before that object goes away.
  if (trail) *trail = p.getErrorMessage().c_str();
  return rc;
}

// The parts of a PBES2 encryption.
struct Pbes2 {
  REncryptedPrivateKeyInfo epki;
  RPBES2_params params;
  RPBKDF2_params kdf;
  // Unpacks the record from the outside in: the parameters of the encryption algorithm are the
  // PBES2 record, and those of its key derivation function are the PBKDF2 record. Each step needs
  // the one before it. A constructor cannot use ASSERT, so a failure is reported here and the test
  // carries on.
  explicit Pbes2(const BinStr& der) : epki(der) {
    EXPECT_EQ(epki.getEncryptionAlgorithm().getAlgorithm(), BinStr("1 2 840 113549 1 5 13"));
    EXPECT_EQ(params.fromASN1Object(epki.getEncryptionAlgorithm().getParameters()), 0);
    EXPECT_EQ(kdf.fromASN1Object(params.getKeyDerivationFunc().getParameters()), 0);
  }
  // The record with its key derivation or encryption scheme replaced.
  BinStr with(const BinStr* kdfParams, const RAlgorithmIdentifier* scheme) {
    // Works on a copy, so the parsed record can serve several changes in a row. A null argument
    // keeps the original part. The encrypted data is carried over unchanged, so the result still
    // decrypts only if the replacement leads to the same key and IV.
    RAlgorithmIdentifier k = params.getKeyDerivationFunc();
    if (kdfParams) k.setParameters(*kdfParams);
    RPBES2_params p;
    EXPECT_EQ(p.setKeyDerivationFunc(k), 0);
    EXPECT_EQ(p.setEncryptionScheme(scheme ? *scheme : params.getEncryptionScheme()), 0);
    RAlgorithmIdentifier alg;
    alg.setAlgorithm("1 2 840 113549 1 5 13", true);
    alg.setParameters(p.toASN1Object());
    REncryptedPrivateKeyInfo e;
    EXPECT_EQ(e.setEncryptionAlgorithm(alg), 0);
    e.setEncryptedData(epki.getEncryptedData());
    return e.toASN1Object();
  }
};

TEST(PKCS8Cases, DefaultsWritePbes2Seed) {
  const BinStr a = encrypt(0), b = encrypt(0);
  Pbes2 pa(a), pb(b);
  EXPECT_EQ(pa.params.getKeyDerivationFunc().getAlgorithm(), BinStr("1 2 840 113549 1 5 12"));
  EXPECT_EQ(pa.params.getEncryptionScheme().getAlgorithm(), BinStr("1 2 410 200004 1 4"));
  EXPECT_EQ(pa.kdf.getIterationCount(), 1024);
  // The mask has to be equal to kSpecified, not merely contain it; that is what shows the key
  // length to be absent.
  EXPECT_EQ(pa.kdf.getBitMask(), RPBKDF2_params::kSpecified) << "no keyLength, no prf";
  EXPECT_EQ(pa.kdf.getSalt().getLength(), 8);
  ASN1OctetString ivA, ivB;
  // The cipher's parameters are just the IV wrapped in an OCTET STRING, so it has to be unwrapped
  // before its length can be checked.
  ASSERT_EQ(ivA.fromASN1Object(pa.params.getEncryptionScheme().getParameters()), 0);
  ASSERT_EQ(ivB.fromASN1Object(pb.params.getEncryptionScheme().getParameters()), 0);
  EXPECT_EQ(ivA.getValue().getLength(), 16);
  // Salt and IV are drawn for every encryption.
  EXPECT_NE(pa.kdf.getSalt(), pb.kdf.getSalt());
  EXPECT_NE(ivA.getValue(), ivB.getValue());
  EXPECT_NE(a, b);
}

TEST(PKCS8Cases, WhatSchemesWrite) {
  Pbes2 rc2(encrypt(16));
  // The key length is in octets, so 5 means 40 bits. The version 160 below is RC2's code for 40
  // effective key bits and not a size, so the two values have to agree through that coding.
  EXPECT_EQ(rc2.kdf.getKeyLength(), 5);
  RRC2_CBC_Parameter param;
  ASSERT_EQ(param.fromASN1Object(rc2.params.getEncryptionScheme().getParameters()), 0);
  EXPECT_EQ(param.getRC2ParameterVersion(), 160);
  EXPECT_EQ(param.getIV().getLength(), 8);

  // Scheme 8 does not use PBES2: the cipher's OID stands directly as the encryption algorithm, and
  // its parameters are a salt and a count.
  REncryptedPrivateKeyInfo fixed(encrypt(8));
  EXPECT_EQ(fixed.getEncryptionAlgorithm().getAlgorithm(), BinStr("1 2 410 200004 1 4"));
  RPBEParameter pbe(fixed.getEncryptionAlgorithm().getParameters());
  EXPECT_EQ(pbe.getStatus(), 0);
  EXPECT_EQ(pbe.getIterationCount(), 1024);
  // Every scheme reads back.
  for (int scheme : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27}) {
    BinStr out;
    EXPECT_EQ(decrypt(encrypt(scheme), out), 0) << scheme;
    EXPECT_EQ(out, key()) << scheme;
  }
}

TEST(PKCS8Cases, WrongPasswordIs4109) {
  for (int scheme : {3, 6, 9, 11, 13, 15, 24, 26, 27}) {
    const BinStr der = encrypt(scheme, "right");
    // The second password differs from the real one only in case. The empty one is set like the
    // others, so it fails as a wrong password with 4109 and not as a missing one.
    for (const char* wrong : {"wrong", "Right", ""}) {
      BinStr out("untouched");
      EXPECT_EQ(decrypt(der, out, wrong), 4109) << scheme << " " << wrong;
      EXPECT_EQ(out, BinStr("untouched"));
    }
  }
}

TEST(PKCS8Cases, Refusals) {
  BinStr out;
  std::string trail;
  EXPECT_EQ(decrypt(encrypt(24), out, nullptr, &trail), 1);
  EXPECT_NE(trail.find("Password is not found."), std::string::npos);
  // A well-formed SEQUENCE holding a single INTEGER: valid DER, but not an encrypted key. Empty
  // input gives the same code.
  EXPECT_EQ(decrypt(binHex("3003020100"), out, "pw", &trail), 4106);
  EXPECT_EQ(decrypt(BinStr(), out, "pw", &trail), 4106);

  // pbeWithMD2AndDES-CBC is refused before anything is decrypted.
  RPBEParameter pbe;
  pbe.setSalt(binHex("0102030405060708"));
  pbe.setIterationCount(1);
  RAlgorithmIdentifier md2;
  md2.setAlgorithm("1 2 840 113549 1 5 1", true);
  md2.setParameters(pbe.toASN1Object());
  REncryptedPrivateKeyInfo e;
  ASSERT_EQ(e.setEncryptionAlgorithm(md2), 0);
  // Sixteen octets are whole cipher blocks, so the length of the data cannot be the reason for the
  // refusal.
  e.setEncryptedData(binHex("00112233445566778899aabbccddeeff"));
  EXPECT_EQ(decrypt(e.toASN1Object(), out, "pw", &trail), 8);
  EXPECT_NE(trail.find("The MD2 or DES algorithm does not supported."), std::string::npos) << trail;

  PPKCS8 p;
  // The SEQUENCE holds one octet, too short for a complete element. The refused value is not kept:
  // once a password is set, getPKCS8Data gets past its first check (1) and reports the missing key
  // (2).
  EXPECT_EQ(p.setPrivateKeyInfo(binHex("300100")), 1);
  EXPECT_EQ(p.getPKCS8Data(out), 1);
  EXPECT_TRUE(has(p.getErrorMessage(), "The Password does not setted."));
  p.setPassword("pw");
  EXPECT_EQ(p.getPKCS8Data(out), 2);
  EXPECT_TRUE(has(p.getErrorMessage(), "The PrivateKeyInfo or Data does not setted."));
}

// Work factors and lengths named by a file are checked before any work.
TEST(PKCS8Cases, DecodedParametersBounded) {
  // One valid encryption is the base for the changes below, so each refusal can only come from the
  // part that was replaced.
  Pbes2 p(encrypt(24));
  struct Change {
    int iter, keyLength;
    int code;
    const char* text;
  } changes[] = {
      {2147483647, 0, 14, "The iteration count(2147483647) is out of range."},
      {10000001, 0, 14, nullptr},
      {0, 0, 14, nullptr},
      {-5, 0, 14, nullptr},
      {1024, 24, 15, "The key length(24) does not fit the algorithm."},
  };
  for (const Change& c : changes) {
    RPBKDF2_params k;
    k.setSalt(p.kdf.getSalt());
    k.setIterationCount(c.iter);
    if (c.keyLength) k.setKeyLength(c.keyLength);
    const BinStr kdf = k.toASN1Object();
    BinStr out;
    std::string trail;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(decrypt(p.with(&kdf, nullptr), out, "pw", &trail), c.code) << c.iter;
    // Two thousand million rounds would take far longer than a second, so the limit shows that the
    // count is refused before the derivation starts and not after it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (c.text) {
      EXPECT_NE(trail.find(c.text), std::string::npos) << trail;
    }
  }
  // An IV of the wrong size, a cipher with no scheme, a KDF other than PBKDF2.
  RAlgorithmIdentifier shortIv, aes, scrypt;
  // This cipher takes a 16-octet IV, as the defaults test shows. Here the OCTET STRING is well
  // formed but holds 8 octets, which is caught as code 16.
  shortIv.setAlgorithm("1 2 410 200004 1 4", true);
  shortIv.setParameters(binHex("0408 0102030405060708"));
  // The AES-256-CBC identifier with an IV of the proper size, so only the OID can be the reason
  // for code 7.
  aes.setAlgorithm("2 16 840 1 101 3 4 1 42", true);
  aes.setParameters(binHex("0410 00112233445566778899aabbccddeeff"));
  BinStr out;
  std::string trail;
  EXPECT_EQ(decrypt(p.with(nullptr, &shortIv), out, "pw", &trail), 16);
  EXPECT_EQ(decrypt(p.with(nullptr, &aes), out, "pw", &trail), 7);
  EXPECT_NE(trail.find("bsOID(2 16 840 1 101 3 4 1 42) is unknown OID."), std::string::npos) << trail;

  // Built by hand because with() replaces the parameters of the key derivation function but keeps
  // its OID. Here it is the other way round: the OID becomes that of scrypt, while the PBKDF2
  // parameters stay readable.
  RAlgorithmIdentifier kdf = p.params.getKeyDerivationFunc();
  kdf.setAlgorithm("1 3 6 1 4 1 11591 4 11", false);
  RPBES2_params params;
  params.setKeyDerivationFunc(kdf);
  params.setEncryptionScheme(p.params.getEncryptionScheme());
  RAlgorithmIdentifier alg;
  alg.setAlgorithm("1 2 840 113549 1 5 13", true);
  alg.setParameters(params.toASN1Object());
  REncryptedPrivateKeyInfo e;
  e.setEncryptionAlgorithm(alg);
  e.setEncryptedData(p.epki.getEncryptedData());
  EXPECT_EQ(decrypt(e.toASN1Object(), out, "pw", &trail), 6);
  EXPECT_NE(trail.find("The key derivation function(1 3 6 1 4 1 11591 4 11) is not supported."), std::string::npos);
}

// RC2 parameters without a version: the key length of the PBKDF2
// parameters chooses the scheme (16 octets: 128 bits).
TEST(PKCS8Cases, Rc2WithoutVersion) {
  Pbes2 p(encrypt(18));
  RRC2_CBC_Parameter withVersion, bare;
  ASSERT_EQ(withVersion.fromASN1Object(p.params.getEncryptionScheme().getParameters()), 0);
  // The IV is carried over from the real encryption, so the ciphertext still decrypts to the key
  // once the right cipher is chosen.
  ASSERT_EQ(bare.setIV(withVersion.getIV()), 0);
  RAlgorithmIdentifier scheme;
  scheme.setAlgorithm("1 2 840 113549 3 2", true);
  scheme.setParameters(bare.toASN1Object());
  BinStr out;
  ASSERT_EQ(decrypt(p.with(nullptr, &scheme), out), 0);
  EXPECT_EQ(out, key());
  // Without a key length either, nothing tells the key size.
  RPBKDF2_params k;
  // Salt and count stay as they were and only the key length is left out. With the version missing
  // too, the file is refused with 7 rather than read with a guessed size.
  k.setSalt(p.kdf.getSalt());
  k.setIterationCount(p.kdf.getIterationCount());
  const BinStr noLength = k.toASN1Object();
  std::string trail;
  EXPECT_EQ(decrypt(p.with(&noLength, &scheme), out, "pw", &trail), 7);
  EXPECT_NE(trail.find("Key information does not enough."), std::string::npos) << trail;
}

// Scheme 9 files of old were made with PBKDF1 and the digest-tail IV: when
// the PKCS#12 reading decrypts to something that is no key, that one is
// tried.  The salt is searched until the first reading's padding holds.
TEST(PKCS8Cases, Scheme9SecondReading) {
  QKHash h;
  QKEncrypt enc;
  // A random last block passes a padding check about once in 256 times, so 5000 salts leave almost
  // no chance of finding none. The counter fills the last two octets of the salt: 300 becomes 01
  // 2c.
  for (int salt = 0; salt < 5000; ++salt) {
    const unsigned char s[8] = {1, 2, 3, 4, 5, 6, static_cast<unsigned char>(salt >> 8),
                                static_cast<unsigned char>(salt)};
    BinStr ps("pw");
    ps += BinStr(s, 8);
    BinStr t, d;
    // One round of the digest over password and salt gives 20 octets. The first 16 are the key;
    // the remaining four are hashed once more, and the first 16 octets of that digest are the IV.
    ASSERT_EQ(h.DigestData(5, ps, t, 1), 0);
    ASSERT_EQ(h.DigestData(5, BinStr(t.data() + 16, 4), d, 1), 0);
    BinStr ct;
    ASSERT_EQ(enc.EncryptData(18, 4, BinStr(t.data(), 16), BinStr(d.data(), 16), key(), ct, 2), 0);
    RPBEParameter pbe;
    pbe.setSalt(BinStr(s, 8));
    // The count has to be 1 to match the single digest round above; any other would make the
    // second reading derive another key.
    pbe.setIterationCount(1);
    RAlgorithmIdentifier alg;
    alg.setAlgorithm("1 2 410 100001 1 7", true);
    alg.setParameters(pbe.toASN1Object());
    REncryptedPrivateKeyInfo e;
    ASSERT_EQ(e.setEncryptionAlgorithm(alg), 0);
    e.setEncryptedData(ct);
    BinStr out;
    const int rc = decrypt(e.toASN1Object(), out);
    if (rc == 4109) continue;  // the first reading's padding failed: no second one
    // Once the first padding holds, the only accepted outcome is success with the original key.
    // The first such salt settles the test, and the FAIL below is reached only when the loop runs
    // out.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(out, key());
    return;
  }
  FAIL() << "no salt let the first reading pass its padding";
}

// Every truncation and every changed octet of an encrypted key: a code, or
// the key itself (a change that does not matter), or, since CBC carries no
// integrity, a changed key after a change inside the IV or the ciphertext;
// never an overrun.
TEST(PKCS8Cases, DamagedInput) {
  for (int scheme : {5, 24}) {
    const BinStr der = encrypt(scheme);
    // The encrypted data is the last member of the record, so the total length less its own length
    // gives the offset where it starts.
    const int cipherAt = der.getLength() - REncryptedPrivateKeyInfo(der).getEncryptedData().getLength();
    // Past the end of the record by default, so for scheme 5, whose IV is not looked up, the IV
    // range below matches no octet.
    int ivAt = der.getLength();
    if (scheme == 24) {
      Pbes2 p(der);
      ASN1OctetString iv;
      ASSERT_EQ(iv.fromASN1Object(p.params.getEncryptionScheme().getParameters()), 0);
      // The IV is found by searching for its value in the whole encoding, which avoids working out
      // the offsets of the nested records.
      ivAt = der.find(iv.getValue().data(), iv.getValue().getLength());
      ASSERT_GT(ivAt, 0);
    }
    // The loop stops short of the full length, so each input is a true prefix, starting with the
    // empty one. None of them may decrypt, since the length in the outer header no longer fits.
    for (int n = 0; n < der.getLength(); ++n) {
      BinStr out;
      EXPECT_NE(decrypt(BinStr(der.data(), n), out), 0) << scheme << " cut at " << n;
    }
    for (int i = 0; i < der.getLength(); ++i) {
      // Three kinds of damage for each octet: the lowest bit, the highest bit and all bits. The
      // highest bit matters for DER, where it turns a short length into the long form.
      for (unsigned char x : {0x01, 0x80, 0xff}) {
        BinStr bad(der);
        bad.setAt(i, static_cast<unsigned char>(der.data()[i] ^ x));
        BinStr out;
        // A refusal passes, and so does success with the unchanged key. Only success with a
        // different key is looked into, and it has to come from the ciphertext or from the 16
        // octets of the IV; anywhere else it would mean that a damaged header or parameter went
        // unnoticed.
        if (decrypt(bad, out) == 0 && out != key()) {
          EXPECT_TRUE(i >= cipherAt || (i >= ivAt && i < ivAt + 16)) << scheme << " octet " << i;
        }
      }
    }
  }
}

}  // namespace
