// Private-key operations on PKCS#8 keys made by the openssl command line,
// checked by openssl's own signatures, verifications and encryptions.
#include <gtest/gtest.h>

#include "asn1/common/asn1test.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/keys/PCryptUtil.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKCrypto/QKHash.h"

using asn1test::withoutSites;
using zdtest::Bytes;
using zdtest::bin;
using zdtest::binHex;
using zdtest::bytesOf;
using zdtest::hexOf;
using zdtest::KeyMaterial;
using zdtest::opensslKey;

namespace {

// Both sides sign these same bytes: the library gets them in memory, openssl from a file written
// from this constant.
const Bytes kData = zdtest::bytes("Signed by the private key, byte for byte as openssl signs it.");

std::string trail(PObject& p) { return withoutSites(p.getErrorMessage()); }

std::string path(const std::string& name, const BinStr& data) { return zdtest::scratchPath(name, bytesOf(data)); }

// openssl signs with PKCS#1 v1.5 here, which has no random part, so equal keys, data and digests
// must give equal signature octets. Five keys times three digests make fifteen comparisons.
TEST(PPrivateKeyOpenssl, RsaSignaturesEqualOpenssls) {
  const std::string in = zdtest::scratchPath("data.bin", kData);
  for (const char* keyKind : {"rsa:1024", "rsa:2048", "rsa:3072", "rsa:4096", "rsa:2048:3"}) {
    const KeyMaterial& k = opensslKey(keyKind);
    // Each pair gives one digest twice, as openssl's name and as the library's number; a wrong
    // pairing would show up as unequal signatures.
    for (auto [md, hash] : {std::pair<const char*, int>{"md5", 3}, {"sha1", 5}, {"sha256", 6}}) {
      PPrivateKey pri;
      BinStr sig;
      ASSERT_EQ(pri.genSignature(bin(k.pkcs8), hash, bin(kData), sig, nullptr, false, 0), 0) << keyKind << trail(pri);
      const std::string sigPath = zdtest::scratchDir() + "/theirs.sig";
      zdtest::openssl(std::string("dgst -") + md + " -sign " + k.keyPem + " -out " + sigPath + " " + in);
      EXPECT_EQ(hexOf(sig), zdtest::toHex(zdtest::readFile(sigPath))) << keyKind << " " << md;
    }
  }
}

// md and hash must mean the same digest: the library signs by the number and openssl verifies by
// the name. hash also decides what the test expects for hash number 0: success where it is 5, code
// 39 where it is 6.
struct EcCase {
  const char* keyKind;
  const char* md;
  int hash;
};
const EcCase kEcCases[] = {{"ec:secp160r1", "sha1", 5},  {"ec:c2pnb163v1", "sha1", 5},  {"ec:sect163k1", "sha1", 5},
                           {"ec:sect233k1", "sha256", 6}, {"ec:sect233r1", "sha256", 6}, {"ec:secp224r1", "sha256", 6}};

// openssl puts a fresh random value into an ECDSA signature, so the octets cannot be compared as
// for RSA. Instead openssl verifies the library's signature with the public key.
TEST(PPrivateKeyOpenssl, EcdsaSignaturesVerifyUnderOpenssl) {
  const std::string in = zdtest::scratchPath("data.bin", kData);
  for (const EcCase& c : kEcCases) {
    const KeyMaterial& k = opensslKey(c.keyKind);
    PPrivateKey pri;
    BinStr sig;
    ASSERT_EQ(pri.genSignature(bin(k.pkcs8), c.hash, bin(kData), sig, nullptr, false, 0), 0) << c.keyKind << trail(pri);
    std::string out;
    EXPECT_EQ(zdtest::run(std::string("openssl dgst -") + c.md + " -keyform DER -verify " +
                              zdtest::scratchPath("ec_pub.der", k.spki) + " -signature " + path("ec.sig", sig) +
                              " " + in + " 2>&1",
                          &out),
              0)
        << c.keyKind << " " << out;
    // Hash 0 is SHA-1 for the small curves; the larger refuse SHA-1.
    EXPECT_EQ(pri.genSignature(bin(k.pkcs8), 0, bin(kData), sig, nullptr, false, 0), c.hash == 5 ? 0 : 39) << c.keyKind;
  }
}

TEST(PPrivateKeyOpenssl, KcdsaSignsWithItsPublicKey) {
  for (auto [keyKind, hash] : {std::pair<const char*, int>{"kcdsa:1024", 9}, {"kcdsa:1024", 5}, {"kcdsa:2048", 6},
                            {"kcdsa:2048", 9}, {"kcdsa:2048", 5}}) {
    const KeyMaterial& k = opensslKey(keyKind);
    PPrivateKey pri;
    BinStr sig;
    // Held in a variable because genSignature takes the address of the public key, which KCDSA
    // signing needs; the same bytes then serve the verification.
    const BinStr spki = bin(k.spki);
    ASSERT_EQ(pri.genSignature(bin(k.pkcs8), hash, bin(kData), sig, &spki, false, 0), 0) << keyKind << trail(pri);
    PPublicKey pub;
    EXPECT_EQ(pub.verifySignature(spki, bin(kData), sig, hash), 0) << keyKind << " " << hash << trail(pub);
    // A verifier that accepted everything would pass the check above, so one flipped bit in the
    // data has to be refused.
    Bytes other = kData;
    other[0] ^= 1;
    EXPECT_NE(pub.verifySignature(spki, bin(other), sig, hash), 0);
  }
}

TEST(PPrivateKeyOpenssl, DecryptsWhatOpensslEncrypted) {
  // These 24 octets fit both paddings at the smallest key: 1024 bits leave 128 - 11 = 117 octets
  // for PKCS#1 v1.5 and 128 - 42 = 86 for OAEP with SHA-1.
  const Bytes key = zdtest::hex("0123456789abcdeffedcba98765432100123456789abcdef");
  const std::string in = zdtest::scratchPath("cek.bin", key);
  for (const char* keyKind : {"rsa:1024", "rsa:2048", "rsa:4096", "rsa:2048:3"}) {
    const KeyMaterial& k = opensslKey(keyKind);
    // Option 0 is PKCS#1 v1.5, which openssl uses when no padding is named, and 1 is OAEP.
    for (int option : {0, 1}) {
      const std::string out = zdtest::scratchDir() + "/cek.enc";
      zdtest::openssl("pkeyutl -encrypt -inkey " + k.keyPem + " -in " + in + " -out " + out +
                      (option ? " -pkeyopt rsa_padding_mode:oaep" : ""));
      PPrivateKey pri;
      BinStr plain;
      ASSERT_EQ(pri.decrypt(bin(k.pkcs8), bin(zdtest::readFile(out)), plain, option), 0) << keyKind << trail(pri);
      EXPECT_EQ(bytesOf(plain), key) << keyKind << " option " << option;
      // The other padding does not open it.  Read as OAEP, a PKCS#1 v1.5
      // block always fails its hash check; an OAEP block read as v1.5 has the
      // shape of one about once in 256 (its first octet is 0), and then
      // yields bytes that are not the key.
      BinStr wrong("unchanged");
      const int rc = pri.decrypt(bin(k.pkcs8), bin(zdtest::readFile(out)), wrong, 1 - option);
      // With option 0 the refusal is required whatever rc is. With option 1 it is checked only if
      // the call failed, since a chance success is allowed there.
      if (option == 0 || rc != 0) {
        EXPECT_EQ(rc, 4116) << keyKind;
        EXPECT_EQ(wrong, BinStr("unchanged"));
      } else {
        EXPECT_NE(bytesOf(wrong), key) << keyKind;
      }
    }
  }
  PPrivateKey pri;
  BinStr plain;
  // An empty ciphertext is turned away with 1 and a message; the overload with four inputs answers
  // empty ones with its own code, 19.
  EXPECT_EQ(pri.decrypt(bin(opensslKey("rsa:1024").pkcs8), BinStr(), plain, 0), 1);
  EXPECT_EQ(trail(pri), "PPrivateKey::decrypt-bsData(1),Data length error");
  EXPECT_EQ(pri.decrypt(bin(opensslKey("rsa:1024").pkcs8), BinStr(), BinStr(), BinStr(), plain), 19);
}

TEST(PPrivateKeyOpenssl, PrivateKeyOperationAndWtlsForm) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  PPrivateKey pri;
  BinStr out;
  // Begins with a 00 octet, so the comparison after recovery also shows that leading zeros are
  // kept.
  const BinStr secret = binHex("00112233445566778899");
  ASSERT_EQ(pri.encrypt(bin(k.pkcs8), secret, out), 0) << trail(pri);
  const std::string recovered = zdtest::scratchDir() + "/recovered.bin";
  // verifyrecover applies the public key and strips the signature padding, so what it writes must
  // be exactly what went in under the private key.
  zdtest::openssl("pkeyutl -verifyrecover -inkey " + k.keyPem + " -in " + path("raw.sig", out) + " -out " + recovered);
  EXPECT_EQ(zdtest::toHex(zdtest::readFile(recovered)), hexOf(secret));

  // RSA WTLS form: the bare digest under the private key.
  for (int hash : {0, 6}) {
    BinStr sig;
    ASSERT_EQ(pri.genWTLSSignature(bin(k.pkcs8), hash, bin(kData), sig), 0) << trail(pri);
    zdtest::openssl("pkeyutl -verifyrecover -inkey " + k.keyPem + " -in " + path("wtls.sig", sig) + " -out " +
                    recovered);
    QKHash h;
    BinStr digest;
    // genWTLSSignature takes hash 0 as SHA-1, while DigestData is given the number itself, so 0 is
    // mapped to 5. Recovery must yield just those 20 octets, or 32 for hash 6, with no digest
    // identifier in front.
    ASSERT_EQ(h.DigestData(hash == 0 ? 5 : hash, bin(kData), digest), 0);
    EXPECT_EQ(zdtest::toHex(zdtest::readFile(recovered)), hexOf(digest));
    PPublicKey pub;
    EXPECT_EQ(pub.verifyWTLSSignatureWithCert(bin(k.cert), bin(kData), sig, hash), 0) << trail(pub);
  }
  BinStr sig;
  EXPECT_EQ(pri.genWTLSSignature(bin(k.pkcs8), 0, BinStr(), sig), 1);
  EXPECT_EQ(trail(pri), "PPrivateKey::genWTLSSignature-bsData(1),The bsData is empty.");

  // EC WTLS form: r || s of 20 octets on secp160r1, 21 on the 163-bit curves.
  for (auto [keyKind, width] : {std::pair<const char*, int>{"ec:secp160r1", 20}, {"ec:sect163k1", 21}}) {
    const KeyMaterial& ec = opensslKey(keyKind);
    // Every round makes a new signature, and r or s may come out as a shorter number. Both must
    // still fill their width, so the length is 2 * 20 = 40 or 2 * 21 = 42 each time.
    for (int round = 0; round < 4; ++round) {
      ASSERT_EQ(pri.genWTLSSignature(bin(ec.pkcs8), 6, bin(kData), sig), 0) << trail(pri);
      EXPECT_EQ(sig.getLength(), 2 * width) << keyKind;
      PPublicKey pub;
      // Signed with hash number 6 but verified with 0: on these curves the two arguments need not
      // agree.
      EXPECT_EQ(pub.verifyWTLSSignature(bin(ec.spki), bin(kData), sig, 0), 0) << keyKind << trail(pub);
    }
  }
  // Only RSA keys run the private-key operation.
  EXPECT_EQ(pri.encrypt(bin(opensslKey("ec:secp160r1").pkcs8), secret, out), 1);
  EXPECT_EQ(trail(pri), "PPrivateKey::encrypt-bsPriKeyAlg(1),The privateKey encryption only supported for RSA key.");
  EXPECT_EQ(pri.encrypt(bin(opensslKey("kcdsa:1024").pkcs8), secret, out), 9);
}

// Sends combinations of key, digest and option through GetPrivateKeyAlgorithm. An accepted row is
// checked for its algorithm number, a refused one for untouched outputs and the last message.
TEST(PPrivateKeyOpenssl, NumbersAndRefusals) {
  struct {
    const char* keyKind;
    // The two are read together: for RSA with option 1, hash 0 asks for OAEP and another number
    // for PSS. On rsa:1024 the first gives algorithm 40 and the second, with hash 5, is refused.
    int hash, option;
    bool withPublicKey;
    int code;
    // Compared only when code is 0. The 0 in the other rows is a filler, since there alg must keep
    // its initial -1.
    int alg;
    // nullptr is allowed only with code 0, because the check of a refused row builds a std::string
    // from it.
    const char* text;  // the trail's last message
  } cases[] = {
      {"rsa:512", 5, 0, false, 0, 55, nullptr},
      {"rsa:512", 3, 0, false, 0, 52, nullptr},
      {"rsa:512", 6, 0, false, 11, 0, "The Hash algorithm (6) is not suppoted for RSA signature."},
      {"rsa:512", 0, 1, false, 5, 0, "The RSA OAEP supported only for 1024, 2048bit"},
      {"rsa:1024", 6, 0, false, 0, 58, nullptr},
      {"rsa:1024", 9, 0, false, 11, 0, "The Hash algorithm (9) is not suppoted for RSA signature."},
      {"rsa:1024", 0, 1, false, 0, 40, nullptr},
      {"rsa:1024", 5, 1, false, 5, 0, "The RSA-PSS is not supported."},
      {"rsa:768", 5, 0, false, 5, 0, "The RSA 768bit is not supported."},
      {"rsa:2048", 0, 0, false, 0, 38, nullptr},
      {"rsa:4096", 0, 1, false, 0, 41, nullptr},
      {"kcdsa:2048", 6, 0, true, 0, 68, nullptr},
      {"kcdsa:1024", 6, 0, true, 12, 0, "The SHA256 with KCDSA 1024bit is not supported."},
      {"kcdsa:1024", 9, 0, true, 0, 70, nullptr},
      {"kcdsa:1024", 0, 0, true, 9, 0, "Only support sha1WithKCDSA, has160WithKCDSA."},
      {"kcdsa:1024", 3, 0, false, 9, 0, "Only support sha1WithKCDSA, has160WithKCDSA."},
      {"kcdsa:1024", 5, 0, false, 4098, 0, "You must set certificate or PublicKeyInfo."},
      {"ec:secp160r1", 0, 0, false, 0, 74, nullptr},
      {"ec:c2pnb163v1", 5, 0, false, 0, 73, nullptr},
      {"ec:secp160r1", 6, 0, false, 39, 0, "The ECC curve \"1 3 132 0 8\" is not supported."},
      {"ec:prime256v1", 5, 0, false, 39, 0, "The ECC curve \"1 2 840 10045 3 1 7\" is not supported."},
  };
  for (auto& c : cases) {
    const KeyMaterial& k = opensslKey(c.keyKind);
    const BinStr spki = bin(k.spki);
    PPrivateKey pri;
    // -1 here and "unchanged" below are start values that make any write by a refused call
    // visible.
    int alg = -1;
    BinStr blob("unchanged"), oid;
    ASSERT_EQ(pri.GetPrivateKeyAlgorithm(bin(k.pkcs8), alg, blob, oid, c.option, c.hash,
                                         c.withPublicKey ? &spki : nullptr, false),
              c.code)
        << c.keyKind << " " << c.hash << trail(pri);
    if (c.code == 0) {
      EXPECT_EQ(alg, c.alg) << c.keyKind << " " << c.hash;
      continue;
    }
    EXPECT_EQ(alg, -1);
    EXPECT_EQ(blob, BinStr("unchanged"));
    EXPECT_FALSE(oid.isEmpty()) << "the key's OID is out as soon as it is read";
    const std::string t = trail(pri);
    // The trail may hold earlier messages too, so only its end is compared, over the length of the
    // expected text.
    EXPECT_EQ(t.substr(t.size() - std::string(c.text).size()), c.text) << t;
  }
  // A 512-bit key has no MD5 signature number in the provider.
  PPrivateKey pri;
  BinStr sig("unchanged");
  // The table above accepts the same key and hash as algorithm 52, so this refusal comes from the
  // signing step and not from the choice of algorithm.
  EXPECT_EQ(pri.genSignature(bin(opensslKey("rsa:512").pkcs8), 3, bin(kData), sig, nullptr, false, 0), 30);
  EXPECT_EQ(sig, BinStr("unchanged"));
}

TEST(PPrivateKey, OtherKeyAlgorithms) {
  struct {
    const char* alg;
    int code;
  } cases[] = {{"300b06072a8648ce38040105 00", 26},
               {"300b06072a8648ce3e020105 00", 34},
               {"30050603 2a0304", 50},
               {"3013060a 2a831a8c9a4401640201 06052b81040008", 43},
               // parameters the family cannot read: KCDSA, EC not decoded, EC naming no curve
               {"300c0608 2a831a8c9a440101 0500", 8},
               {"300c0607 2a8648ce3d0201 0101ff", 35},
               {"300b0607 2a8648ce3d0201 0500", 36}};
  for (auto& c : cases) {
    // The outer SEQUENCE uses the indefinite length form, 3080 up to 0000, so identifiers of
    // different sizes can be put in without working out a length. Spaces in the hex only separate
    // the parts.
    const BinStr pki = binHex(std::string("3080 020100") + c.alg + "0403020101 0000");
    PPrivateKey pri;
    int alg = 0;
    BinStr blob, oid;
    EXPECT_EQ(pri.GetPrivateKeyAlgorithm(pki, alg, blob, oid, 0, 5, nullptr, false), c.code) << c.alg << trail(pri);
  }
  PPrivateKey pri;
  int alg = 0;
  BinStr blob, oid;
  pri.GetPrivateKeyAlgorithm(binHex("3080020100 30050603 2a0304 0403020101 0000"), alg, blob, oid, 0, 5, nullptr, false);
  // The OID octets 2a 03 04 read as 1 2 3 4 because the first one holds two numbers: 42 = 1 * 40 +
  // 2.
  EXPECT_EQ(trail(pri), "PPrivateKey::GetPrivateKeyAlgorithm-pPriKeyAlg(50),*pPriKeyAlg(1 2 3 4) is unknwon algorithm.");
}

TEST(PPrivateKeyOpenssl, BadPrivateKeyInfo) {
  for (const char* keyKind : {"rsa:1024", "ec:secp160r1", "kcdsa:1024"}) {
    const KeyMaterial& k = opensslKey(keyKind);
    const BinStr spki = bin(k.spki);
    // Cuts at every length below 60, then in steps of 29: 60, 89, 118 and so on. The full length
    // is never reached, so each cut has to fail.
    for (size_t n = 0; n < k.pkcs8.size(); n += (n < 60 ? 1 : 29)) {
      Bytes cut(k.pkcs8.begin(), k.pkcs8.begin() + static_cast<long>(n));
      PPrivateKey pri;
      BinStr sig;
      EXPECT_NE(pri.genSignature(bin(cut), 5, bin(kData), sig, &spki, false, 0), 0) << keyKind << " cut at " << n;
    }
    for (size_t i = 0; i < k.pkcs8.size(); i += 2) {
      Bytes bad = k.pkcs8;
      // Changes one octet at a time, at every second position. The results are ignored because a
      // changed octet need not stop the key from working; the calls only have to return without
      // crashing.
      bad[i] ^= 0x5a;
      PPrivateKey pri;
      BinStr sig, plain;
      pri.genSignature(bin(bad), 5, bin(kData), sig, &spki, false, 0);
      pri.decrypt(bin(bad), bin(kData), plain, 0);
    }
  }
  PPrivateKey pri;
  int alg = 0;
  BinStr blob, oid;
  EXPECT_EQ(pri.GetPrivateKeyAlgorithm(binHex("3003020100"), alg, blob, oid, 0, 5, nullptr, false), 4108);
  // A KCDSA key with a certificate that does not decode.
  const BinStr notCert = binHex("3003020100");
  // The last argument says how the given bytes are read: as a certificate with true, which fails
  // with 4107, and as public key info with false, which fails with 8.
  EXPECT_EQ(pri.GetPrivateKeyAlgorithm(bin(opensslKey("kcdsa:1024").pkcs8), alg, blob, oid, 0, 5, &notCert, true), 4107);
  EXPECT_EQ(pri.GetPrivateKeyAlgorithm(bin(opensslKey("kcdsa:1024").pkcs8), alg, blob, oid, 0, 5, &notCert, false), 8);
}

// The VID random number lives in the key's attributes.
TEST(PPrivateKeyOpenssl, RandomNumberAttribute) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  const BinStr random = binHex("00a1b2c3d4e5f60718293a4b5c6d7e8f9001");  // begins with 00
  // A working copy: setRandomNumber and getRandomNumber rewrite it in place, and k.pkcs8 stays as
  // the original to compare with.
  BinStr info = bin(k.pkcs8);
  PPrivateKey pri;
  BinStr got("stale");
  EXPECT_EQ(pri.getRandomNumber(info, got, false), 4096);
  EXPECT_TRUE(got.isEmpty());
  ASSERT_EQ(pri.setRandomNumber(info, random), 0) << trail(pri);
  const std::string parsed =
      zdtest::openssl("asn1parse -inform DER -i -in " + path("vid.der", info) + " -dump");
  EXPECT_NE(parsed.find("cont [ 0 ]"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find(":1.2.410.200004.10.1.1.3"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("BIT STRING"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("00 00 a1 b2 c3 d4 e5 f6-07 18"), std::string::npos) << parsed;  // unused bits, then 00 a1...

  // Read, kept: the key info stays as it is.
  const BinStr withRandom = info;
  ASSERT_EQ(pri.getRandomNumber(info, got, true), 0);
  EXPECT_EQ(got, random);
  EXPECT_EQ(info, withRandom);
  // Read and removed: the only attribute gone, no attributes field left,
  // and the key still signs.
  ASSERT_EQ(pri.getRandomNumber(info, got, false), 0);
  EXPECT_EQ(got, random);
  // Equality with the original shows that removal restores every octet, including the outer length
  // that grew when the attribute was added.
  EXPECT_EQ(bytesOf(info), k.pkcs8);

  // Two other attributes keep their order; a second random number replaces
  // the first and goes last.
  BinStr attrs = bin(k.pkcs8);
  RPrivateKeyInfo pki(attrs);
  RPKCS12Attributes two;
  two.add(binHex("300f06092a864886f70d0109143102 0400"));
  two.add(binHex("301006092a864886f70d0109153103 0401aa"));
  ASSERT_EQ(pki.setAttributes(two), 0);
  attrs = pki.toASN1Object();
  ASSERT_EQ(pri.setRandomNumber(attrs, binHex("01")), 0);
  ASSERT_EQ(pri.setRandomNumber(attrs, random), 0);
  RPrivateKeyInfo check(attrs);
  ASSERT_EQ(check.getStatus(), 0);
  // Two other attributes plus one: the value 01 was replaced, otherwise the count would be 4.
  ASSERT_EQ(check.getAttributes().getCount(), 3);
  EXPECT_EQ(hexOf(check.getAttributes().get(0)), "300f06092a864886f70d01091431020400");
  EXPECT_EQ(hexOf(check.getAttributes().get(1)), "301006092a864886f70d01091531030401aa");
  ASSERT_EQ(pri.getRandomNumber(attrs, got, false), 0);
  EXPECT_EQ(got, random);
  RPrivateKeyInfo left(attrs);
  ASSERT_EQ(left.getAttributes().getCount(), 2);
  EXPECT_EQ(hexOf(left.getAttributes().get(1)), "301006092a864886f70d01091531030401aa");
  BinStr sig;
  EXPECT_EQ(pri.genSignature(attrs, 5, bin(kData), sig, nullptr, false, 0), 0) << trail(pri);

  BinStr bad = binHex("3003020100");
  EXPECT_EQ(pri.getRandomNumber(bad, got, false), 4108);
  EXPECT_EQ(pri.setRandomNumber(bad, random), 1);
}

TEST(PPrivateKeyUtil, ParsesTheAlgorithm) {
  const KeyMaterial& k = opensslKey("ec:secp160r1");
  PPrivateKeyUtil util;
  // util keeps what it parsed, so this call has to come before getPrivateKeyAlgorithm.
  ASSERT_EQ(util.parsePriKeyInfo(bin(k.pkcs8)), 0);
  BinStr oid, params;
  EXPECT_EQ(util.getPrivateKeyAlgorithm(oid, params), 0);
  EXPECT_EQ(oid, BinStr("1 2 840 10045 2 1"));
  // The parameters come back as complete DER, tag and length included: 06, 05, then the five
  // octets of the curve OID.
  EXPECT_EQ(hexOf(params), "06052b81040008");
  EXPECT_EQ(util.parsePriKeyInfo(binHex("3000")), 1);
}

// Tries each of six private keys against each of six certificates: 6 pairs belong together and 30
// do not. The cache in opensslKey is what makes two equal names a matching pair.
TEST(PCryptUtilOpenssl, KeyPairCheck) {
  const char* specs[] = {"rsa:1024", "rsa:2048", "rsa:4096", "ec:secp160r1", "ec:sect163k1", "ec:secp224r1"};
  for (const char* a : specs) {
    for (const char* b : specs) {
      PCryptUtil check;
      const int rc = check.verifySignatureWithCert(bin(opensslKey(b).cert), bin(opensslKey(a).pkcs8));
      if (a == b) {
        EXPECT_EQ(rc, 0) << a << withoutSites(check.getErrorMessage());
      } else {
        EXPECT_NE(rc, 0) << a << " with the certificate of " << b;
      }
    }
  }
  // Same algorithm, another subject's certificate: the verification fails.
  PCryptUtil check;
  EXPECT_EQ(check.verifySignatureWithCert(bin(opensslKey("rsa:1024").cert), bin(opensslKey("rsa:2048:3").pkcs8)), 2);
  EXPECT_EQ(check.verifySignatureWithCert(bin(opensslKey("rsa:1024").cert), binHex("3000")), 1);
}

// The check before signing: the public part a key carries against the
// certificate, and a trial signature where it carries none (an EC key
// written without its point).
TEST(PCryptUtilOpenssl, KeyFitsCertificate) {
  const KeyMaterial& ec = opensslKey("ec:secp224r1");
  const std::string noPoint = zdtest::scratchDir() + "/ec-no-point.der";
  // zdtest::openssl supplies the program name only for the first command, so the second one in the
  // pipe has to name it itself.
  zdtest::openssl("ec -in " + ec.keyPem + " -no_public 2>/dev/null | openssl pkcs8 -topk8 -nocrypt -outform DER -out " +
                  noPoint);
  const Bytes ecBare = zdtest::readFile(noPoint);
  ASSERT_FALSE(ecBare.empty());
  // The shorter file shows that the point is really gone. If it were still there, the rows without
  // a point could pass by comparing public parts, and the trial signature would go untested.
  ASSERT_LT(ecBare.size(), ec.pkcs8.size());
  struct Row {
    const char* what;
    Bytes cert, key;
    int want;
  };
  // The rows cover keys with a public part, the key without one, mixed key types and unreadable
  // input, where certificate and key have a result each. The unreadable certificate announces 7fff
  // = 32767 octets of content, but only six follow.
  const Row rows[] = {
      {"rsa, its own", opensslKey("rsa:2048").cert, opensslKey("rsa:2048").pkcs8, PCryptUtil::kFits},
      {"rsa, three primes", opensslKey("rsa:2048:3").cert, opensslKey("rsa:2048:3").pkcs8, PCryptUtil::kFits},
      {"rsa, another's", opensslKey("rsa:1024").cert, opensslKey("rsa:2048").pkcs8, PCryptUtil::kStranger},
      {"ec with its point", ec.cert, ec.pkcs8, PCryptUtil::kFits},
      {"ec, another curve", opensslKey("ec:secp160r1").cert, ec.pkcs8, PCryptUtil::kStranger},
      {"ec without point", ec.cert, ecBare, PCryptUtil::kFits},
      {"ec without point, another's", opensslKey("ec:sect233k1").cert, ecBare, PCryptUtil::kStranger},
      {"rsa key, ec certificate", ec.cert, opensslKey("rsa:2048").pkcs8, PCryptUtil::kStranger},
      {"ec key, rsa certificate", opensslKey("rsa:2048").cert, ec.pkcs8, PCryptUtil::kStranger},
      {"no certificate", zdtest::hex("30 82 7f ff 02 01 00 41 42 43"), ec.pkcs8, PCryptUtil::kNoCertificate},
      {"no key", ec.cert, zdtest::hex("30 00"), PCryptUtil::kUnreadable},
  };
  for (const Row& r : rows) {
    PCryptUtil check;
    EXPECT_EQ(check.keyFitsCertificate(bin(r.cert), bin(r.key)), r.want) << r.what << withoutSites(check.getErrorMessage());
  }
}

}  // namespace
