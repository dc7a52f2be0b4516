// Public-key operations against signatures, certificates and decryptions of
// the openssl command line.
#include <gtest/gtest.h>

#include "asn1/common/asn1test.h"
#include "pkix/keys/key_material.h"
#include "pkix/records/record_testutil.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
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

// Message that the sign and verify tests share. The mismatch test flips a bit at index 3 of a
// copy, so it must stay at least four octets long.
const Bytes kData = zdtest::bytes("The data that was signed, and a little more of it.");

// Expected error texts are written without what withoutSites removes, so compare them through this
// helper and not with getErrorMessage() directly.
std::string trail(PObject& p) { return withoutSites(p.getErrorMessage()); }

// Hashes and signs in one openssl call. An RSA key gives a PKCS#1 v1.5 signature with a
// DigestInfo, an EC key a DER SEQUENCE of r and s. The files are reused between calls, but the
// result is read back before returning, so a later call cannot change it.
Bytes opensslSign(const KeyMaterial& k, const std::string& md, const Bytes& data) {
  const std::string in = zdtest::scratchPath("data.bin", data);
  const std::string sig = zdtest::scratchDir() + "/" + k.name + "_" + md + ".sig";
  zdtest::openssl("dgst -" + md + " -sign " + k.keyPem + " -out " + sig + " " + in);
  return zdtest::readFile(sig);
}

// One key and digest pair. The fields md and hash must name the same digest, once for openssl and
// once for PPublicKey: md5 is 3, sha1 is 5 and sha256 is 6.
struct SignCase {
  const char* key;
  const char* md;
  int hash;
  int alg;  // the number GetPublicKeyAlgorithm gives
};
// For RSA the algorithm number depends on both the size and the hash: sha1 gives 56 at 1024 bits
// and 57 at 2048, while 2048, 3072 and 4096 bits share 59 for sha256. For EC it goes with the
// curve.
const SignCase kSignCases[] = {
    {"rsa:1024", "md5", 3, 53},     {"rsa:1024", "sha1", 5, 56},     {"rsa:1024", "sha256", 6, 58},
    {"rsa:2048", "md5", 3, 54},     {"rsa:2048", "sha1", 5, 57},     {"rsa:2048", "sha256", 6, 59},
    {"rsa:3072", "sha256", 6, 59},  {"rsa:4096", "sha1", 5, 57},     {"rsa:4096", "sha256", 6, 59},
    {"rsa:2048:3", "sha256", 6, 59}, {"ec:secp160r1", "sha1", 5, 74}, {"ec:c2pnb163v1", "sha1", 5, 73},
    {"ec:sect163k1", "sha1", 5, 72}, {"ec:sect233k1", "sha256", 6, 75}, {"ec:sect233r1", "sha256", 6, 76},
    {"ec:secp224r1", "sha256", 6, 77},
};

TEST(PPublicKeyOpenssl, VerifiesOpensslSignaturesFromCertificateAndKeyInfo) {
  for (const SignCase& c : kSignCases) {
    const KeyMaterial& k = opensslKey(c.key);
    const BinStr sig = bin(opensslSign(k, c.md, kData));
    PPublicKey pub;
    int alg = 0;
    BinStr blob, oid;
    // A fatal assertion, since the verifications below make no sense for a key whose algorithm is
    // refused; it ends the whole test, so the remaining rows do not run.
    ASSERT_EQ(pub.GetPublicKeyAlgorithm(bin(k.spki), alg, blob, oid, c.hash, 0), 0) << c.key << trail(pub);
    EXPECT_EQ(alg, c.alg) << c.key << " " << c.md;
    EXPECT_EQ(pub.verifySignature(bin(k.spki), bin(kData), sig, c.hash), 0) << c.key << " " << c.md << trail(pub);
    EXPECT_EQ(pub.verifySignatureWithCert(bin(k.cert), bin(kData), sig, c.hash), 0) << c.key << trail(pub);
    // The self-signed certificate is its own issuer.
    EXPECT_EQ(pub.isIssuerCert(bin(k.cert), bin(k.cert), false), 0) << c.key << trail(pub);
    // With the last argument true, the issuer is given as a bare SubjectPublicKeyInfo instead of a
    // certificate.
    EXPECT_EQ(pub.isIssuerCert(bin(k.spki), bin(k.cert), true), 0) << c.key << trail(pub);

    // One changed bit in the message must break the signature. The two entry points report this
    // mismatch with different codes, 21 for the key and 3 for the certificate, so a caller cannot
    // share one check for both.
    Bytes other = kData;
    other[3] ^= 1;
    EXPECT_EQ(pub.verifySignature(bin(k.spki), bin(other), sig, c.hash), 21) << c.key;
    EXPECT_EQ(pub.verifySignatureWithCert(bin(k.cert), bin(other), sig, c.hash), 3) << c.key;
  }
  // Hash 0 stands for SHA-1.
  const KeyMaterial& k = opensslKey("rsa:2048");
  PPublicKey pub;
  EXPECT_EQ(pub.verifySignature(bin(k.spki), bin(kData), bin(opensslSign(k, "sha1", kData)), 0), 0);
  // An empty signature has its own code, 1, distinct from the 21 of a signature that does not
  // match.
  EXPECT_EQ(pub.verifySignature(bin(k.spki), bin(kData), BinStr(), 0), 1);
  EXPECT_EQ(trail(pub), "PPublicKey::verifySignature-bsSignature(1),signature length error.");
}

TEST(PPublicKeyOpenssl, KeyNumbersAndRefusals) {
  // Hash and option go in; code, alg and text are expected back. For RSA, hash 0 selects an
  // encryption number, where option 1 means OAEP: rsa:2048 gives 38 without it and 41 with it. For
  // ec:secp160r1, hash 0 gives the same 74 as SHA-1. Code 4 covers several refusals whose inner
  // step, such as nLen(2) or nHashAlgo(35), shows only in the trail.
  struct {
    const char* key;
    int hash, option;
    int code;
    int alg;
    const char* text;  // the start of the trail of a refusal
  } cases[] = {
      {"rsa:512", 0, 0, 0, 36, nullptr},
      {"rsa:512", 5, 0, 0, 55, nullptr},
      {"rsa:512", 3, 0, 0, 52, nullptr},
      {"rsa:512", 6, 0, 6, 0,
       "PPublicKey::GetPublicKeyAlgorithm-nHashAlgo(6),The Hash algorithm (6) does not suppoted for RSA signature."},
      {"rsa:512", 0, 1, 4, 0,
       "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nLen(2),The RSA_OAEP 512bit does "
       "not supported."},
      {"rsa:1024", 0, 1, 0, 40, nullptr},
      {"rsa:1024", 9, 0, 7, 0, nullptr},
      {"rsa:2048", 0, 0, 0, 38, nullptr},
      {"rsa:2048", 0, 1, 0, 41, nullptr},
      {"rsa:4096", 0, 1, 0, 41, nullptr},
      {"rsa:4096", 9, 0, 8, 0, nullptr},
      {"rsa:768", 5, 0, 4, 0,
       "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nLen(2),nLen(768) is not proper RSA "
       "public key length."},
      {"kcdsa:1024", 0, 0, 0, 65, nullptr},
      {"kcdsa:1024", 9, 0, 0, 70, nullptr},
      {"kcdsa:1024", 6, 0, 4, 0,
       "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nHashAlgo(8),The "
       "hash(6)withKCDSA is not supported."},
      {"kcdsa:2048", 6, 0, 0, 68, nullptr},
      {"kcdsa:2048", 9, 0, 0, 71, nullptr},
      {"kcdsa:2048", 3, 0, 4, 0, "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nHashAlgo(14)"},
      {"ec:secp160r1", 0, 0, 0, 74, nullptr},
      {"ec:secp160r1", 6, 0, 4, 0,
       "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nHashAlgo(35),The ECDSA algorithm "
       "only support SHA1 algorithm."},
      {"ec:secp224r1", 5, 0, 4, 0, "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-nHashAlgo(35)"},
      {"ec:prime256v1", 6, 0, 4, 0,
       "PPublicKey::GetPublicKeyAlgorithm-this(4),PPublicKey::GetPublicKeyAlgorithm-bsNamedCurve(36),bsNamedCurve(1 2 "
       "840 10045 3 1 7) does not supported named curve."},
  };
  for (auto& c : cases) {
    const KeyMaterial& k = opensslKey(c.key);
    PPublicKey pub;
    int alg = -1;
    // Marker values, so that a refused call can be shown to leave alg and blob as they were.
    BinStr blob("unchanged"), oid;
    ASSERT_EQ(pub.GetPublicKeyAlgorithm(bin(k.spki), alg, blob, oid, c.hash, c.option), c.code)
        << c.key << " " << c.hash << " " << trail(pub);
    // Checked before the split into success and refusal: the option is remembered even when the
    // key is refused.
    EXPECT_EQ(pub.getOption(), c.option);
    if (c.code == 0) {
      EXPECT_EQ(alg, c.alg) << c.key << " " << c.hash;
      continue;
    }
    EXPECT_EQ(alg, -1);
    EXPECT_EQ(blob, BinStr("unchanged"));
    if (c.text) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the trail may vary.
      EXPECT_EQ(trail(pub).rfind(c.text, 0), 0u) << trail(pub);
    }
  }
  // An EC key signs with SHA-256 only on its curve: verifySignature says 5.
  const KeyMaterial& ec = opensslKey("ec:secp160r1");
  PPublicKey pub;
  // The signature is well-formed DER with r = 1 and s = 1, so its encoding is not what gets
  // refused.
  EXPECT_EQ(pub.verifySignature(bin(ec.spki), bin(kData), binHex("3006020101020101"), 6), 5);
}

TEST(PPublicKey, OtherKeyAlgorithms) {
  // These rows use the overload that takes the OID, key and parameters separately. The key octets
  // are the same in each row, so the differing codes come from the OID and the parameters. For the
  // EC OID, 0500 is a complete NULL and gives 33, while 0201 is an INTEGER cut off before its
  // content and gives 32.
  struct {
    const char* oid;
    const char* params;
    int code;
    const char* text;
  } cases[] = {
      {"1 2 840 10040 4 1", "", 23, "PPublicKey::GetPublicKeyAlgorithm-bsPublicKeyAlgorithm(23),DSA is not supported"},
      {"1 2 840 10046 2 1", "", 31, "PPublicKey::GetPublicKeyAlgorithm-bsPublicKeyAlgorithm(31),DH is not supported"},
      {"1 2 3 4", "", 46,
       "PPublicKey::GetPublicKeyAlgorithm-bsPublicKeyAlgorithm(46),bsPublicKeyAlgorithm(1 2 3 4) is unknwon algorithm."},
      {"1 2 410 200004 1 100 2 1", "06052b81040008", 40,
       "PPublicKey::GetPublicKeyAlgorithm-bsPublicKeyAlgorithm(40),The ECKCDSA algorithm does not supported."},
      {"1 2 840 10045 2 1", "0500", 33, nullptr},  // implicitlyCA: no named curve
      {"1 2 840 10045 2 1", "0201", 32, nullptr},
  };
  for (auto& c : cases) {
    PPublicKey pub;
    int alg = 0;
    BinStr blob;
    EXPECT_EQ(pub.GetPublicKeyAlgorithm(alg, BinStr(c.oid), binHex("0401aa"), binHex(c.params), blob, 5), c.code)
        << c.oid;
    if (c.text) {
      // Full equality here, unlike the prefix test above, so any added step in the trail fails the
      // row.
      EXPECT_EQ(trail(pub), c.text);
    }
  }
}

TEST(PPublicKeyOpenssl, EncryptsForOpensslToDecrypt) {
  // 24 octets, short enough for the smallest modulus under either padding: 1024 bits leave 117
  // octets with PKCS#1 v1.5 and 86 with SHA-1 OAEP. The leading 00 would reveal a decryption that
  // drops leading zeros.
  const Bytes key = zdtest::hex("00112233445566778899aabbccddeeff0011223344556677");
  for (const char* keyKind : {"rsa:1024", "rsa:2048", "rsa:4096"}) {
    const KeyMaterial& k = opensslKey(keyKind);
    for (int option : {0, 1}) {
      PPublicKey pub;
      BinStr out;
      ASSERT_EQ(pub.encryptWithCert(bin(k.cert), bin(key), out, option), 0) << keyKind << trail(pub);
      const std::string in = zdtest::scratchPath("wrapped.bin", bytesOf(out));
      const std::string dec = zdtest::scratchDir() + "/unwrapped.bin";
      // Without the extra option pkeyutl expects PKCS#1 v1.5 padding, which matches option 0. Both
      // sides must agree or the decryption fails.
      zdtest::openssl("pkeyutl -decrypt -inkey " + k.keyPem + (option ? " -pkeyopt rsa_padding_mode:oaep" : "") +
                      " -in " + in + " -out " + dec);
      EXPECT_EQ(zdtest::readFile(dec), key) << keyKind << " option " << option;
      BinStr again;
      // The same key and data are encrypted again, this time from the key info instead of the
      // certificate. Equal ciphertexts would mean that the padding did not change between calls.
      ASSERT_EQ(pub.encrypt(bin(k.spki), bin(key), again, option), 0);
      EXPECT_NE(again, out) << "random padding";
    }
  }
  PPublicKey pub;
  // The marker is carried through all the refusals below and checked once at the end, so none of
  // them may write to it.
  BinStr out("unchanged");
  const KeyMaterial& k = opensslKey("rsa:1024");
  EXPECT_EQ(pub.encrypt(bin(k.spki), BinStr(), out, 0), 1);
  EXPECT_EQ(trail(pub), "PPublicKey::encrypt-bsData(1),data length error");
  EXPECT_EQ(pub.decrypt(bin(k.spki), BinStr(), out), 1);
  EXPECT_EQ(pub.decryptWithCert(bin(k.cert), BinStr(), out), 1);
  // A signature key does not encrypt.
  EXPECT_EQ(pub.encryptWithCert(bin(opensslKey("ec:secp160r1").cert), bin(key), out, 0), 7);
  // This overload is refused even with an RSA certificate. The same out is passed twice, so the
  // final check covers both arguments.
  EXPECT_EQ(pub.encryptWithCert(bin(k.cert), BinStr(), bin(key), out, out), 4);
  EXPECT_EQ(trail(pub), "PPublicKey::encryptWithCert-Algorithm(4),The ECDH and DH algorithms are not supported.");
  EXPECT_EQ(out, BinStr("unchanged"));
}

// The RSA public operation recovers what the private operation of openssl
// signed without a DigestInfo (the WTLS form, and decrypt()).
TEST(PPublicKeyOpenssl, WtlsSignatures) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  QKHash hash;
  BinStr digest;
  ASSERT_EQ(hash.DigestData(5, bin(kData), digest), 0);
  const std::string in = zdtest::scratchPath("digest.bin", bytesOf(digest));
  const std::string sigPath = zdtest::scratchDir() + "/wtls.sig";
  // Here pkeyutl gets the finished digest and no digest option, so it pads the 20 octets as they
  // are. Using dgst would add a DigestInfo, and the recovered value would no longer equal the
  // digest.
  zdtest::openssl("pkeyutl -sign -inkey " + k.keyPem + " -in " + in + " -out " + sigPath);
  const BinStr sig = bin(zdtest::readFile(sigPath));
  PPublicKey pub;
  // Hash 0 is accepted for a signature made over the digest of hash 5, so SHA-1 is the default
  // here too.
  EXPECT_EQ(pub.verifyWTLSSignature(bin(k.spki), bin(kData), sig, 0), 0) << trail(pub);
  EXPECT_EQ(pub.verifyWTLSSignatureWithCert(bin(k.cert), bin(kData), sig, 5), 0) << trail(pub);
  BinStr recovered;
  // Decrypting with the public key undoes the private operation and strips the padding, leaving
  // the bare digest.
  ASSERT_EQ(pub.decrypt(bin(k.spki), sig, recovered), 0);
  EXPECT_EQ(recovered, digest);
  // The signature holds a 20-octet SHA-1 digest, which cannot equal the 32-octet SHA-256 digest
  // computed for hash 6.
  EXPECT_EQ(pub.verifyWTLSSignature(bin(k.spki), bin(kData), sig, 6), 9);
  EXPECT_EQ(trail(pub), "PPublicKey::verifyWTLSSignature-encrypt(9),The hash value is different.");
  EXPECT_EQ(pub.verifyWTLSSignatureWithCert(bin(k.cert), BinStr(), sig, 5), 1);

  // EC: r || s, 20 octets each on secp160r1, from openssl's DER signature.
  const KeyMaterial& ec = opensslKey("ec:secp160r1");
  // ECDSA picks a fresh random number for each signature, so repeating gives r and s of varying
  // values and sometimes shorter lengths, which exercises the zero padding below.
  for (int round = 0; round < 8; ++round) {
    RECDSA_Sig_Value v;
    ASSERT_EQ(v.fromASN1Object(bin(opensslSign(ec, "sha1", kData))), 0);
    BinStr r = v.getParam_r(), s = v.getParam_s();
    ASSERT_LE(r.getLength(), 21);
    // Such a value does not fit the fixed 20-octet field, so the round is skipped; fewer than
    // eight rounds may therefore reach the checks.
    if (r.getLength() == 21 || s.getLength() == 21) continue;  // the order has 161 bits
    Bytes wtls(40, 0);
    // Both numbers are right-aligned in their half, with zeros in front. An r of 19 octets starts
    // at offset 1 and an s of 19 octets at offset 21; left-aligned, they would be different
    // numbers.
    std::copy(r.data(), r.data() + r.getLength(), wtls.begin() + (20 - r.getLength()));
    std::copy(s.data(), s.data() + s.getLength(), wtls.begin() + (40 - s.getLength()));
    EXPECT_EQ(pub.verifyWTLSSignature(bin(ec.spki), bin(kData), bin(wtls), 0), 0) << trail(pub);
    wtls.pop_back();
    EXPECT_EQ(pub.verifyWTLSSignature(bin(ec.spki), bin(kData), bin(wtls), 0), 10) << "short: refused, not read past";
  }
}

// Tells whether two certificates carry the same key. A failed extraction counts as different. The
// bundle test needs this because an issuer check by key rightly succeeds between two roots that
// share one.
bool samePublicKey(const BinStr& a, const BinStr& b) {
  PPublicKey pub;
  BinStr ka, kb;
  return pub.getPublicKeyInfoFromCert(a, ka) == 0 && pub.getPublicKeyInfoFromCert(b, kb) == 0 && ka == kb;
}

// Every self-signed root of the Debian bundle whose algorithms the system
// has is its own issuer; the others are refused with the step that lacks
// them, never a crash or a false "issuer".
TEST(PPublicKeyOpenssl, IssuerTestOverTheCaBundle) {
  auto certs = zdtest::corpusCertificates("bundle");
  // Guards against an empty or missing corpus, with which the loop would check nothing and still
  // pass.
  ASSERT_GT(certs.size(), 50u);
  int own = 0, refused = 0;
  // RSA signatures with MD5, SHA-1 and SHA-256. RSA with SHA-384, ending in 1 1 12, is not listed
  // and so falls into the group expected to give 4.
  const char* rsaSigs[] = {"1 2 840 113549 1 1 4", "1 2 840 113549 1 1 5", "1 2 840 113549 1 1 11"};
  BinStr previous;
  for (auto& c : certs) {
    RCertificate cert;
    ASSERT_EQ(cert.fromASN1Object(bin(c.der)), 0);
    const std::string sigAlg = cert.getSignatureAlgorithm().getAlgorithm().c_str();
    const std::string keyAlg =
        cert.getTBSCertificate().getSubjectPublicKeyInfo().getAlgorithm().getAlgorithm().c_str();
    bool hashKnown = false;
    for (const char* s : rsaSigs) hashKnown |= sigAlg == s;
    const bool ecdsaSha256 = sigAlg == "1 2 840 10045 4 3 2";
    int modulusBits = 0;
    if (keyAlg == "1 2 840 113549 1 1 1") {
      PPublicKeyUtil util;
      BinStr n, e;
      ASSERT_EQ(util.parseRSAPubKey(cert.getTBSCertificate().getSubjectPublicKeyInfo().getSubjectPublicKey(), n, e), 0);
      // Relies on n coming without the DER sign octet. A 4096-bit modulus is 512 octets; with a
      // leading zero it would count as 4104 bits and land in the refused group.
      modulusBits = n.getLength() * 8;
    }
    PPublicKey pub;
    const int code = pub.isIssuerCert(bin(c.der), bin(c.der), false);
    if (hashKnown && modulusBits >= 1024 && modulusBits <= 4096) {
      EXPECT_EQ(code, 0) << c.index << " " << trail(pub);
      ++own;
    } else if (hashKnown || ecdsaSha256) {
      EXPECT_EQ(code, 8) << c.index << " " << sigAlg << " " << trail(pub);  // the key is refused
      ++refused;
    } else {
      EXPECT_EQ(code, 4) << c.index << " " << sigAlg << " " << trail(pub);  // the hash is unknown
      ++refused;
    }
    // A root is not the issuer of another root.
    if (code == 0 && !previous.isEmpty() && !samePublicKey(previous, bin(c.der))) {
      // Each accepted root is compared only with the accepted one before it, not with the whole
      // bundle.
      EXPECT_NE(pub.isIssuerCert(previous, bin(c.der), false), 0) << c.index;
    }
    // Only roots that verified themselves are kept, so a later failure as issuer cannot be blamed
    // on an unsupported key.
    if (code == 0) previous = bin(c.der);
  }
  // Lower bounds on both groups, so that neither the accepting nor the refusing branch can quietly
  // go unused.
  EXPECT_GT(own, 30);
  EXPECT_GT(refused, 5);
}

TEST(PPublicKeyOpenssl, IssuerOfAnIssuedCertificate) {
  const KeyMaterial& ca = opensslKey("rsa:2048");
  const KeyMaterial& leaf = opensslKey("ec:secp160r1");
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -new -key " + leaf.keyPem + " -subj /CN=leaf -out " + dir + "/leaf.csr");
  // The request carries the leaf's key, but the certificate is signed by the CA. SHA-1 is chosen
  // explicitly, so the result does not depend on openssl's default digest.
  zdtest::openssl("x509 -req -in " + dir + "/leaf.csr -CA " + ca.certPem + " -CAkey " + ca.keyPem +
                  " -sha1 -days 1 -set_serial 7 -outform DER -out " + dir + "/leaf.der");
  const BinStr issued = bin(zdtest::readFile(dir + "/leaf.der"));
  PPublicKey pub;
  EXPECT_EQ(pub.isIssuerCert(bin(ca.cert), issued, false), 0) << trail(pub);
  EXPECT_EQ(pub.isIssuerCert(bin(ca.spki), issued, true), 0) << trail(pub);
  // Three wrong issuers all give 8: another RSA key, the leaf's own key, and the right pair in
  // reversed order. The issuer comes first and the certificate to test second.
  EXPECT_EQ(pub.isIssuerCert(bin(opensslKey("rsa:1024").cert), issued, false), 8);
  EXPECT_EQ(pub.isIssuerCert(bin(leaf.cert), issued, false), 8);
  EXPECT_EQ(pub.isIssuerCert(issued, bin(ca.cert), false), 8);
  // The signed part is verified as it stands in the DER: a tbsCertificate
  // whose length is written in a longer form than DER, signed so, is
  // verified over those very bytes (a re-encoding would not match), and
  // the same content under the minimal length no longer matches.
  ASN1Sequence seq;
  ASSERT_EQ(seq.fromASN1Object(issued), 0);
  const Bytes tbs = bytesOf(seq.getComponent(0));
  // Tag and first length octet, plus the further length octets that a long form announces. For 30
  // 82 01 2c, 0x82 & 0x7f is 2, so the header is 4 octets and the body 300.
  const size_t header = 2 + ((tbs[1] & 0x80) ? (tbs[1] & 0x7f) : 0);
  const size_t body = tbs.size() - header;
  // 0x84 announces four length octets, of which only the low two are filled, so the body must stay
  // below 65536. A body of 300 octets starts with 30 84 00 00 01 2c.
  const Bytes longForm = zdtest::cat({Bytes{0x30, 0x84, 0, 0, static_cast<uint8_t>(body >> 8), static_cast<uint8_t>(body)},
                                      Bytes(tbs.begin() + static_cast<long>(header), tbs.end())});
  const std::string sigPath = zdtest::scratchDir() + "/long_tbs.sig";
  zdtest::openssl("dgst -sha1 -sign " + ca.keyPem + " -out " + sigPath + " " +
                  zdtest::scratchPath("long_tbs.der", longForm));
  const Bytes sigAlg = bytesOf(seq.getComponent(1));
  // Builds a certificate around the given signed part. The signature file is made over longForm
  // and is used for both calls, so only the signed part differs between them. The leading 0 in
  // bits is the BIT STRING's count of unused bits.
  auto certOf = [&](const Bytes& signedPart) {
    Bytes bits = {0};
    const Bytes sig = zdtest::readFile(sigPath);
    bits.insert(bits.end(), sig.begin(), sig.end());
    return zdtest::tlv(0x30, zdtest::cat({signedPart, sigAlg, zdtest::tlv(0x03, bits)}));
  };
  EXPECT_EQ(pub.isIssuerCert(bin(ca.cert), bin(certOf(longForm)), false), 0) << trail(pub);
  EXPECT_EQ(pub.isIssuerCert(bin(ca.cert), bin(certOf(tbs)), false), 8);
  // A valid SEQUENCE holding a single INTEGER decodes as ASN.1 but not as a certificate, and gives
  // 2; empty input gives 1.
  EXPECT_EQ(pub.isIssuerCert(bin(ca.cert), binHex("3003020101"), false), 2);
  EXPECT_EQ(trail(pub), "PPublicKey::isIssuerCert-cert(2),The TBVCert is wrong certifcate.");
  EXPECT_EQ(pub.isIssuerCert(bin(ca.cert), BinStr(), false), 1);
}

TEST(PPublicKeyOpenssl, BadKeyInfoAndCertificateBlobs) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  // The signature is good for the intact blobs, so a failure below comes from the damage to the
  // blob.
  const BinStr sig = bin(opensslSign(k, "sha256", kData));
  for (const Bytes* blob : {&k.spki, &k.cert}) {
    const bool isCert = blob == &k.cert;
    // Tries each length from 0 to 40, where the outer headers lie, then steps by 37 (77, 114 and
    // so on). The loop stops before the full size, so the intact blob is never expected to fail.
    for (size_t n = 0; n < blob->size(); n += (n < 40 ? 1 : 37)) {
      Bytes cut(blob->begin(), blob->begin() + static_cast<long>(n));
      PPublicKey pub;
      const int code = isCert ? pub.verifySignatureWithCert(bin(cut), bin(kData), sig, 6)
                              : pub.verifySignature(bin(cut), bin(kData), sig, 6);
      EXPECT_NE(code, 0) << "cut at " << n;
    }
    for (size_t i = 0; i < blob->size(); i += 3) {
      Bytes bad = *blob;
      // Flips two bits, 0x40 and 0x01, at every third offset.
      bad[i] ^= 0x41;
      PPublicKey pub;
      const int code = isCert ? pub.verifySignatureWithCert(bin(bad), bin(kData), sig, 6)
                              : pub.verifySignature(bin(bad), bin(kData), sig, 6);
      // Only the certificate's own signature and fields outside the key
      // may change without the verification failing (and the unused-bits
      // octet of the key's BIT STRING, which is no part of the key).
      if (!isCert && i != 21) {
        EXPECT_NE(code, 0) << "byte " << i;
      }
    }
  }
  PPublicKey pub;
  BinStr spki("unchanged");
  // The first octet selects the certificate kind: 30 is read as X.509 and 01 as WTLS, and anything
  // else, including empty input, gives 6. Broken content then has a code for each kind, 1 for
  // X.509 and 3 for WTLS.
  EXPECT_EQ(pub.getPublicKeyInfoFromCert(binHex("0201"), spki), 6);
  EXPECT_EQ(trail(pub), "PPublicKey::getPublicKeyInfoFromCert-unCertKind(6),Unknown certificate type.");
  EXPECT_EQ(pub.getPublicKeyInfoFromCert(BinStr(), spki), 6);
  EXPECT_EQ(pub.getPublicKeyInfoFromCert(binHex("3003020101"), spki), 1);
  EXPECT_EQ(pub.getPublicKeyInfoFromCert(binHex("0102"), spki), 3);
  EXPECT_EQ(spki, BinStr("unchanged"));
  ASSERT_EQ(pub.getPublicKeyInfoFromCert(bin(k.cert), spki), 0);
  EXPECT_EQ(bytesOf(spki), k.spki);
}

// A WTLS certificate's RSA key comes out as the X.509 SubjectPublicKeyInfo
// openssl writes for the same key, and verifies WTLS-form signatures.
TEST(PPublicKeyOpenssl, WtlsCertificateKey) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  RCertificate x509;
  ASSERT_EQ(x509.fromASN1Object(bin(k.cert)), 0);
  PPublicKeyUtil util;
  BinStr n, e;
  ASSERT_EQ(util.parseRSAPubKey(x509.getTBSCertificate().getSubjectPublicKeyInfo().getSubjectPublicKey(), n, e), 0);
  // Appends a 16-bit number with the high octet first, as the length fields here need; a value
  // above 65535 would lose its upper bits.
  auto u16 = [](Bytes& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  // version 1, rsa_sha, issuer and subject texts, validity, rsa key with
  // parameter index 0, exponent, modulus, signature.
  Bytes wtls = {1, 2, 1, 0, 4, 2, uint8_t('C'), uint8_t('A')};
  // The validity is two four-octet numbers, 1000 and 2000.
  for (uint8_t b : zdtest::hex("000003e8000007d0")) wtls.push_back(b);
  for (uint8_t b : Bytes{1, 0, 4, 2, uint8_t('E'), uint8_t('E'), 2, 0}) wtls.push_back(b);
  // Exponent and modulus each follow their own length: 65537 becomes 00 03 01 00 01, and a
  // 128-octet modulus starts with 00 80.
  u16(wtls, static_cast<size_t>(e.getLength()));
  wtls.insert(wtls.end(), e.data(), e.data() + e.getLength());
  u16(wtls, static_cast<size_t>(n.getLength()));
  wtls.insert(wtls.end(), n.data(), n.data() + n.getLength());
  // The certificate's own signature is four arbitrary octets. Extraction still succeeds, which
  // shows that getPublicKeyInfoFromCert does not verify it.
  u16(wtls, 4);
  for (uint8_t b : Bytes{1, 2, 3, 4}) wtls.push_back(b);
  PPublicKey pub;
  BinStr spki;
  ASSERT_EQ(pub.getPublicKeyInfoFromCert(bin(wtls), spki), 0) << trail(pub);
  EXPECT_EQ(bytesOf(spki), k.spki);
  QKHash hash;
  BinStr digest;
  ASSERT_EQ(hash.DigestData(5, bin(kData), digest), 0);
  const std::string sigPath = zdtest::scratchDir() + "/wtls_cert.sig";
  zdtest::openssl("pkeyutl -sign -inkey " + k.keyPem + " -in " + zdtest::scratchPath("d.bin", bytesOf(digest)) +
                  " -out " + sigPath);
  EXPECT_EQ(pub.verifyWTLSSignatureWithCert(bin(wtls), bin(kData), bin(zdtest::readFile(sigPath)), 0), 0)
      << trail(pub);
  // The signature now has three octets where its length says four. The whole certificate is
  // refused, although the key in front of it is intact.
  wtls.pop_back();
  EXPECT_EQ(pub.getPublicKeyInfoFromCert(bin(wtls), spki), 3);
}

TEST(PPublicKeyUtil, SplitsKeysIntoNumbers) {
  const KeyMaterial& k = opensslKey("rsa:1024");
  std::string out = zdtest::openssl("rsa -in " + k.keyPem + " -noout -modulus");
  PPublicKeyUtil util;
  RCertificate cert;
  ASSERT_EQ(cert.fromASN1Object(bin(k.cert)), 0);
  BinStr n, e;
  ASSERT_EQ(util.parseRSAPubKey(cert.getTBSCertificate().getSubjectPublicKeyInfo().getSubjectPublicKey(), n, e), 0);
  // Openssl prints the modulus in upper-case hex without a sign octet, so this also fixes that
  // parseRSAPubKey removes it.
  EXPECT_EQ("Modulus=" + zdtest::upperHex(n) + "\n", out);
  EXPECT_EQ(hexOf(e), "010001");
  EXPECT_EQ(util.parseRSAPubKey(binHex("3003020101"), n, e), 1);

  BinStr y;
  // The 00 only keeps the INTEGER positive and is dropped, leaving ff01. Without it, as in 020180,
  // the top bit makes the number negative, and that is refused with 2.
  ASSERT_EQ(util.parseKCDSAPubKey(binHex("020300ff01"), y), 0);
  EXPECT_EQ(hexOf(y), "ff01");
  EXPECT_EQ(util.parseKCDSAPubKey(binHex("020180"), y), 2);
  EXPECT_EQ(util.parseKCDSAPubKey(binHex("0401"), y), 1);
  // Both refusals above left y with its earlier value.
  EXPECT_EQ(hexOf(y), "ff01");

  BinStr p, q, g;
  // Three INTEGERs in order, p = 0x17, q = 5 and g = 2. A fourth one makes the sequence
  // unacceptable instead of being ignored.
  ASSERT_EQ(util.parseKCDSAParam(binHex("3009020117020105020102"), p, q, g), 0);
  EXPECT_EQ(hexOf(p) + hexOf(q) + hexOf(g), "170502");
  EXPECT_EQ(util.parseKCDSAParam(binHex("300c020117020105020102020101"), p, q, g), 1) << "j is not taken";
}

}  // namespace
