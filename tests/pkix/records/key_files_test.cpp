// Key, parameter and signature files made by the openssl command line
// (tests/vectors/pkix/keys, see make_fixtures.sh) and those of Debian's
// python3-cryptography-vectors (asymmetric/DER_Serialization and PKCS8):
// each decodes into its record, the key inside decodes into its own, and
// both re-encode to the bytes of the file.
#include "src/ASN1Pkix/RDSAPrivateKey.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RecpkParameters.h"
#include "tests/pkix/records/record_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

using zdtest::Bytes;
using zdtest::hexOf;

// One decode to try: the DER, the class name handed to decodeAs, and the path, which both labels a
// failure and picks the source. A PEM file with several blocks yields several entries under one
// path.
struct KeyFile {
  std::string path;
  std::string record;
  Bytes der;
};

// Object identifiers are spelled with spaces because getAlgorithm() returns them that way and the
// comparison is by whole string.
const char* const kRsa = "1 2 840 113549 1 1 1";
const char* const kRsaPss = "1 2 840 113549 1 1 10";
const char* const kEc = "1 2 840 10045 2 1";

// The record a file holds, by the name make_fixtures.sh gave it.
std::string fixtureRecord(const std::string& name) {
  // regex_match needs the whole name to fit, so "x_pkcs1_pub.der" cannot fall under the
  // "_pkcs1.der" rule. The order matters too: a name such as "ec_secp160r1_spki.der" fits both the
  // "_spki.der" rule and the later "ec_" one, and has to meet the first.
  static const std::pair<std::regex, const char*> rules[] = {
      {std::regex(".*_pkcs1\\.der"), "RRSAPrivateKey"},
      {std::regex(".*_pkcs1_pub\\.der"), "RRSAPublicKey"},
      {std::regex(".*_spki\\.der"), "RSubjectPublicKeyInfo"},
      {std::regex(".*_pkcs8\\.der"), "RPrivateKeyInfo"},
      {std::regex(".*_pkcs8_enc\\.der"), "REncryptedPrivateKeyInfo"},
      {std::regex("ecparam_.*"), "RecpkParameters"},
      {std::regex("ec_(secp|sect|prime).*"), "RECPrivateKey"},
      {std::regex("ecdsa_sig_.*"), "RECDSA_Sig_Value"},
      {std::regex("kcdsa_params.*"), "RKCDSAParameters"},
      {std::regex("kcdsa_pub\\.der"), "RDSAPublicKey"},
  };
  for (const auto& r : rules)
    if (std::regex_match(name, r.first)) return r.second;
  // An empty name tells keyFiles() to leave the file out, as happens to kcdsa_x.der and
  // kcdsa_y.der, which the tests below read by name.
  return "";
}

// Serves two callers: DER files come with a name and an empty label, PEM blocks with a label and
// an empty name. An empty name fits none of the name tests, so an unknown label ends in the empty
// string.
std::string vectorRecord(const std::string& name, const std::string& pemLabel) {
  if (pemLabel == "PRIVATE KEY") return "RPrivateKeyInfo";
  if (pemLabel == "ENCRYPTED PRIVATE KEY") return "REncryptedPrivateKeyInfo";
  if (pemLabel == "PUBLIC KEY") return "RSubjectPublicKeyInfo";
  if (name == "testrsa.der") return "RRSAPrivateKey";
  if (name == "ec_private_key.der") return "RECPrivateKey";
  // "enc" is tested as a prefix, not searched for: "unenc-..." has it at offset 2 and must get
  // past this line to reach the "unenc-" test below.
  if (name.find("encrypted") != std::string::npos || name.compare(0, 3, "enc") == 0) return "REncryptedPrivateKeyInfo";
  if (name.find("public_key") != std::string::npos || name.find(".pub.") != std::string::npos) return "RSubjectPublicKeyInfo";
  if (name.compare(0, 6, "unenc-") == 0) return "RPrivateKeyInfo";
  return "";  // DSA keys in OpenSSL's own form: no record of ours
}

// Gathers the three sources into one list, reading the files anew on each call. Whatever has no
// record name is dropped here, so the tests need no case for it.
std::vector<KeyFile> keyFiles() {
  std::vector<KeyFile> out;
  for (const std::string& p : zdtest::listFiles(zdtest::vectorsDir() + "/pkix/keys", ".der")) {
    // The part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps to 0,
    // which keeps the whole string.
    std::string rec = fixtureRecord(p.substr(p.rfind('/') + 1));
    if (!rec.empty()) out.push_back({p, rec, zdtest::readFile(p)});
  }
  const std::string asym = zdtest::cryptoVectorsDir() + "/asymmetric/";
  for (const std::string& p : zdtest::listFiles(asym + "DER_Serialization", ".der")) {
    std::string rec = vectorRecord(p.substr(p.rfind('/') + 1), "");
    if (!rec.empty()) out.push_back({p, rec, zdtest::readFile(p)});
  }
  for (const std::string& p : zdtest::listFiles(asym + "PKCS8", ".pem")) {
    Bytes data = zdtest::readFile(p);
    // The label of a block is in first and its decoded bytes are in second; the label alone
    // decides the record.
    for (const auto& b : zdtest::pemBlocks(std::string(data.begin(), data.end()))) {
      std::string rec = vectorRecord("", b.first);
      if (!rec.empty()) out.push_back({p, rec, b.second});
    }
  }
  return out;
}

// Round trip of one DER as the named record, under the caller's trace.
void roundTrip(const std::string& record, const BinStr& der) {
  // The inner calls come from innerKeys() under the path of the outer file, so the record name is
  // what tells a failure of the container from one of the key in it.
  SCOPED_TRACE(record);
  zdtest::Decoded d = zdtest::decodeAs(record, der);
  // ASSERT leaves this function only. The caller carries on, so one bad file does not hide the
  // results of the others.
  ASSERT_EQ(0, d.code) << d.error;
  EXPECT_EQ(hexOf(der), d.reencoded);
}

// The key inside a container, decoded by the record its algorithm names.
void innerKeys(const KeyFile& f) {
  // Three of the records have something inside to check. Parameters, signatures, bare RSA keys and
  // encrypted keys match no branch, and roundTrip() is their whole test.
  if (f.record == "RPrivateKeyInfo") {
    RPrivateKeyInfo pki(zdtest::bin(f.der));
    ASSERT_EQ(0, pki.getStatus());
    std::string alg = pki.getPrivateKeyAlgorithm().getAlgorithm().c_str();
    BinStr key(pki.getPrivateKey());
    // RSA and RSA-PSS keys differ in the algorithm identifier but hold the same RSAPrivateKey
    // structure in the OCTET STRING.
    if (alg == kRsa || alg == kRsaPss) roundTrip("RRSAPrivateKey", key);
    if (alg == kEc) {
      roundTrip("RECPrivateKey", key);
      // For an EC key the algorithm's parameters are the curve, a complete DER value that decodes
      // by itself.
      roundTrip("RecpkParameters", pki.getPrivateKeyAlgorithm().getParameters());
    }
  } else if (f.record == "RSubjectPublicKeyInfo") {
    RSubjectPublicKeyInfo spki;
    ASSERT_EQ(0, spki.fromASN1Object(zdtest::bin(f.der)));
    std::string alg = spki.getAlgorithm().getAlgorithm().c_str();
    if (alg == kRsa) roundTrip("RRSAPublicKey", BinStr(spki.getSubjectPublicKey()));
    // An EC public key is a bare point, not DER, so the curve is the part that can make a round
    // trip here.
    if (alg == kEc) roundTrip("RecpkParameters", spki.getAlgorithm().getParameters());
  } else if (f.record == "RECPrivateKey") {
    RECPrivateKey ec;
    ASSERT_EQ(0, ec.fromASN1Object(zdtest::bin(f.der)));
    EXPECT_FALSE(ec.getPrivateKey().isEmpty());
  }
}

// The parameter is a piece of a path, which selects the entries of one source directory.
class KeyFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(KeyFiles, DecodeAndReencodeAsReceived) {
  int n = 0;
  for (const KeyFile& f : keyFiles()) {
    if (f.path.find(GetParam()) == std::string::npos) continue;
    SCOPED_TRACE(f.path);
    roundTrip(f.record, zdtest::bin(f.der));
    innerKeys(f);
    ++n;
  }
  // Guards against an empty run: if a directory were missing or its files no longer matched a
  // rule, the loop would check nothing and the test would still pass.
  EXPECT_GT(n, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, KeyFiles, ::testing::Values("/pkix/keys/", "/DER_Serialization/", "/PKCS8/"));

Bytes key(const std::string& name) { return zdtest::readFile(zdtest::vectorsDir() + "/pkix/keys/" + name); }

TEST(KeyRecords, RsaModulusAgreesAcrossTheForms) {
  RRSAPrivateKey priv;
  ASSERT_EQ(0, priv.fromASN1Object(zdtest::bin(key("rsa_pkcs1.der"))));
  BinStr n(priv.getModulus());
  // The status is read after the getter because it is the getter, not the decoding, that looks at
  // the sign of the number.
  EXPECT_EQ(0, priv.getStatus());
  // 256 octets are 2048 bits. The top bit of such a modulus is set, so its INTEGER has 257 octets
  // with the leading 00, which the getter takes off.
  EXPECT_EQ(256, n.getLength());
  RRSAPublicKey pub;
  ASSERT_EQ(0, pub.fromASN1Object(zdtest::bin(key("rsa_pkcs1_pub.der"))));
  EXPECT_EQ(hexOf(n), hexOf(pub.getModulus()));
  EXPECT_EQ("010001", hexOf(pub.getPublicExponent()));

  // Eight INTEGERs: no version, written back with version 0 first.
  RRSAPrivateKey eight;
  // Eight INTEGERs of three octets make 24, the 0x18 of the header. The usual RSAPrivateKey has
  // nine, with the version in front.
  ASSERT_EQ(0, eight.fromASN1Object(zdtest::binHex("30 18 02 01 01 02 01 02 02 01 03 02 01 04 02 01 05 02 01 06 02 01 07 02 01 08")));
  // Passing false adds the version: 24 + 3 = 27 = 0x1b, with 020100 leading. Passing true, on the
  // next line, gives back the eight.
  EXPECT_EQ("301b020100020101020102020103020104020105020106020107020108", hexOf(BinStr(eight.toASN1Object(false))));
  EXPECT_EQ("3018020101020102020103020104020105020106020107020108", hexOf(BinStr(eight.toASN1Object(true))));

  // A modulus whose first octet has its top bit set is negative.
  RRSAPublicKey neg;
  // Decoding accepts the negative number. The getter still hands out its octets, and status 1 is
  // the sign that they are not a valid magnitude.
  ASSERT_EQ(0, neg.fromASN1Object(zdtest::binHex("30 07 02 02 80 01 02 01 03")));
  EXPECT_EQ("8001", hexOf(neg.getModulus()));
  EXPECT_EQ(1, neg.getStatus());
  RRSAPublicKey built;
  // The setter takes a magnitude, so 80 00 01 needs a 00 in front to stay positive: 02 04 00 80 00
  // 01, six octets, and three for the exponent make the 09 of the header.
  built.setModulus(zdtest::binHex("80 00 01"));
  built.setPublicExponent(zdtest::binHex("03"));
  EXPECT_EQ("300902040080000102010" "3", hexOf(BinStr(built.toASN1Object())));
}

TEST(KeyRecords, PrivateKeyInfoAttributesAndVersion) {
  RPrivateKeyInfo withAttrs(zdtest::binHex("30 13 02 01 00 30 03 06 01 00 04 01 00 A0 06 30 04 06 02 2A 03"));
  ASSERT_EQ(0, withAttrs.getStatus()) << withAttrs.getErrorMessage().c_str();
  // Bit 0 of the mask stands for the optional attributes.
  EXPECT_EQ(1, withAttrs.getBitMask() & 1);
  EXPECT_EQ(1, withAttrs.getAttributes().getCount());
  EXPECT_EQ("3013020100300306010004010" "0a006300406022a03", hexOf(BinStr(withAttrs.toASN1Object())));
  // The attributes of a decoded key, set on another key, stay whole.
  RPrivateKeyInfo copied(zdtest::binHex("30 0B 02 01 00 30 03 06 01 00 04 01 00"));
  ASSERT_EQ(0, copied.setAttributes(withAttrs.getAttributes()));
  EXPECT_EQ(1, copied.getBitMask() & 1);
  // The two inputs agree in version, algorithm and key, so once the attributes are copied the
  // encodings have to be equal.
  EXPECT_EQ(hexOf(BinStr(withAttrs.toASN1Object())), hexOf(BinStr(copied.toASN1Object())));
  // A component under another tag than the attributes' [0] is no member.
  RPrivateKeyInfo otherTag(zdtest::binHex("30 0F 02 01 00 30 03 06 01 00 04 01 00 A1 02 05 00"));
  EXPECT_NE(0, otherTag.getStatus());

  RPrivateKeyInfo pki;
  // A refused version returns 1 and leaves a message made of the variable, the code in brackets
  // and the text.
  for (int v : {5, -1}) {
    EXPECT_EQ(1, pki.setVersion(v));
    EXPECT_NE(std::string::npos, std::string(pki.getErrorMessage().c_str()).find("-version(1),Data version is incorrect."));
  }
  EXPECT_EQ(0, pki.setVersion(0));
  EXPECT_EQ(0, pki.getVersion());
  RPKCS12Attributes none;
  none.get(0);
  EXPECT_EQ(1, none.getStatus());
}

TEST(KeyRecords, EllipticCurveParametersKeysAndSignatures) {
  RecpkParameters named(zdtest::bin(key("ecparam_secp160r1_named.der")));
  ASSERT_EQ(0, named.getStatus());
  // Here the mask is the number of the chosen alternative, not a set of flags: 1 is explicit
  // parameters, 2 a named curve, 3 the NULL of implicitCA. A 3 does not mean 1 and 2 together.
  EXPECT_EQ(2, named.getBitMask());
  EXPECT_STREQ("1 3 132 0 8", named.getNamedCurve().c_str());
  for (const char* f : {"ecparam_prime256v1_explicit.der", "ecparam_sect163k1_explicit.der"}) {
    RecpkParameters explicitForm(zdtest::bin(key(f)));
    ASSERT_EQ(0, explicitForm.getStatus()) << f;
    EXPECT_EQ(1, explicitForm.getBitMask()) << f;
  }
  RecpkParameters implicitCA(zdtest::binHex("05 00"));
  EXPECT_EQ(3, implicitCA.getBitMask());
  EXPECT_EQ("0500", hexOf(BinStr(implicitCA.toASN1Object())));
  RecpkParameters fresh;
  // With no alternative chosen there is nothing to encode; the call reports it through status 3.
  fresh.toASN1Object();
  EXPECT_EQ(3, fresh.getStatus());
  ASSERT_EQ(0, fresh.setNamedCurve(BinStr("1 3 132 0 1")));
  // The choice adds no wrapper, so the output is the bare identifier: 1 3 gives 0x2b (40 + 3), 132
  // gives 81 04, then 00 and 01.
  EXPECT_EQ("06052b81040001", hexOf(BinStr(fresh.toASN1Object())));

  struct Case {
    const char* file;
    // Bit 0 is the parameters and bit 1 the public key: 3 has both, and the file without a public
    // key has 1.
    int bits;
    int choice;  // of the parameters, when bit 0 is set
  } keys[] = {{"ec_secp160r1.der", 3, 2}, {"ec_secp160r1_nopub.der", 1, 2}, {"ec_sect163k1.der", 3, 2},
              {"ec_prime256v1_explicit.der", 3, 1}};
  for (const Case& c : keys) {
    RECPrivateKey k;
    ASSERT_EQ(0, k.fromASN1Object(zdtest::bin(key(c.file)))) << c.file;
    EXPECT_EQ(c.bits, k.getBitMask()) << c.file;
    EXPECT_EQ(c.choice, k.getParameters().getBitMask()) << c.file;
  }
  RECPrivateKey bare;
  ASSERT_EQ(0, bare.fromASN1Object(zdtest::binHex("30 06 02 01 01 04 01 07")));
  EXPECT_EQ(0, bare.getBitMask());
  EXPECT_EQ("07", hexOf(bare.getPrivateKey()));

  // Signatures with r's top bit set and clear: r and s read back as
  // magnitudes and rebuild the same DER.
  for (const char* f : {"ecdsa_sig_rhi_1.der", "ecdsa_sig_rhi_2.der", "ecdsa_sig_rlo_1.der", "ecdsa_sig_rlo_2.der"}) {
    SCOPED_TRACE(f);
    Bytes der = key(f);
    RECDSA_Sig_Value sig;
    ASSERT_EQ(0, sig.fromASN1Object(zdtest::bin(der)));
    BinStr r(sig.getParam_r()), s(sig.getParam_s());
    EXPECT_EQ(0, sig.getStatus());
    // A non-zero first octet shows that the sign octet is gone. For the "rhi" files the setter has
    // to put it back, or the rebuilt DER would hold a negative r.
    EXPECT_NE(0, r.data()[0]);
    EXPECT_EQ(std::string(f).find("rhi") != std::string::npos, (r.data()[0] & 0x80) != 0);
    RECDSA_Sig_Value again;
    ASSERT_EQ(0, again.setParam_r(r));
    ASSERT_EQ(0, again.setParam_s(s));
    EXPECT_EQ(zdtest::toHex(der), hexOf(BinStr(again.toASN1Object())));
  }
}

TEST(KeyRecords, KcdsaParametersAndKeyBlobs) {
  struct Case {
    const char* file;
    // j has bit 0, while seed and count share the value 6, so the full file gives 7 and one with
    // just p, q and g gives 0.
    int bits;
  } params[] = {{"kcdsa_params.der", 0}, {"kcdsa_params_full.der", 7}, {"kcdsa_params_seed_count.der", 6}};
  for (const Case& c : params) {
    RKCDSAParameters p;
    ASSERT_EQ(0, p.fromASN1Object(zdtest::bin(key(c.file)))) << c.file;
    EXPECT_EQ(c.bits, p.getBitMask()) << c.file;
  }
  // A lone INTEGER after g is j.
  RKCDSAParameters count;
  ASSERT_EQ(0, count.fromASN1Object(zdtest::binHex("30 0C 02 01 05 02 01 03 02 01 02 02 01 47")));
  EXPECT_EQ(1, count.getBitMask());

  RKCDSAParameters p;
  ASSERT_EQ(0, p.fromASN1Object(zdtest::bin(key("kcdsa_params.der"))));
  BinStr prime(p.getOddPrime());
  EXPECT_EQ(128, prime.getLength());
  RKCDSAParameters negative;
  // 0x85 has its top bit set and reads as -123. As with RSA, the decoding succeeds and
  // getOddPrime() reports it.
  ASSERT_EQ(0, negative.fromASN1Object(zdtest::binHex("30 09 02 01 85 02 01 03 02 01 02")));
  negative.getOddPrime();
  EXPECT_EQ(1, negative.getStatus());
  negative.getOddPrimeQ();  // succeeds, and leaves the status as it was
  EXPECT_EQ(1, negative.getStatus());

  RDSAPublicKey pub;
  ASSERT_EQ(0, pub.fromASN1Object(zdtest::bin(key("kcdsa_pub.der"))));
  // The blob is one flat SEQUENCE of p, q, g and y. getKey() returns y as a whole INTEGER, and
  // getParam() wraps the first three in a SEQUENCE of their own.
  EXPECT_EQ(zdtest::toHex(key("kcdsa_y.der")), hexOf(pub.getKey()));
  EXPECT_EQ(zdtest::toHex(key("kcdsa_params.der")), hexOf(pub.getParam()));
  EXPECT_EQ(hexOf(prime), hexOf(pub.getParam_p()));

  RDSAPublicKey assembled;
  ASSERT_EQ(0, assembled.setParam(zdtest::bin(key("kcdsa_params.der"))));
  ASSERT_EQ(0, assembled.setKey(zdtest::bin(key("kcdsa_y.der"))));
  EXPECT_EQ(zdtest::toHex(key("kcdsa_pub.der")), hexOf(BinStr(assembled.toASN1Object())));
  // The public key refuses parameters with more than the three numbers, whereas the private key
  // below takes them.
  EXPECT_EQ(2, assembled.setParam(zdtest::bin(key("kcdsa_params_full.der"))));

  RDSAPrivateKey priv;
  ASSERT_EQ(0, priv.setParam(zdtest::bin(key("kcdsa_params_full.der"))));  // the full parameters' first three
  EXPECT_EQ(8, priv.setParam(zdtest::binHex("30 03 02 01 05")));
  // Replaces the parameters set before, so that the blob compared below is built from the plain
  // file.
  ASSERT_EQ(0, priv.setParam(zdtest::bin(key("kcdsa_params.der"))));
  ASSERT_EQ(0, priv.setKey(zdtest::bin(key("kcdsa_x.der")), zdtest::bin(key("kcdsa_y.der"))));
  EXPECT_EQ(zdtest::toHex(key("kcdsa_priv.der")), hexOf(BinStr(priv.toASN1Object())));
  // 04 00 is an OCTET STRING, and y has to be an INTEGER.
  EXPECT_EQ(2, priv.setKey(zdtest::bin(key("kcdsa_x.der")), zdtest::binHex("04 00")));
}

// A negative value is reported under the getter that met it (the three
// KCDSA parameter getters share one name), with the variable and the text.
TEST(KeyRecords, NegativeValuesReportedByTheirGetter) {
  const BinStr pqgy = zdtest::binHex("30 0C 02 01 85 02 01 86 02 01 87 02 01 01");
  const BinStr rs = zdtest::binHex("30 06 02 01 85 02 01 86");
  RKCDSAParameters kcdsa;
  ASSERT_EQ(0, kcdsa.fromASN1Object(zdtest::binHex("30 09 02 01 85 02 01 86 02 01 87")));
  RDSAPublicKey pub;
  ASSERT_EQ(0, pub.fromASN1Object(pqgy));
  RECDSA_Sig_Value sig;
  ASSERT_EQ(0, sig.fromASN1Object(rs));
  // The records are seen through their common base, so one loop can read the status and message of
  // all three classes. The lambdas hold references to the locals above, which outlive the table.
  struct Case {
    RObject* record;
    std::function<void()> get;
    const char* report;
  } cases[] = {
      {&kcdsa, [&] { kcdsa.getOddPrime(); }, "RKCDSAParameters::getOddPrime-m_p(1),OddPrime(P) is negative."},
      {&kcdsa, [&] { kcdsa.getOddPrimeQ(); }, "RKCDSAParameters::getOddPrime-m_q(1),OddPrime(Q) is negative."},
      {&kcdsa, [&] { kcdsa.getGenerator(); }, "RKCDSAParameters::getOddPrime-m_g(1),Generator(G) is negative."},
      {&pub, [&] { pub.getParam_p(); }, "RDSAPublicKey::getParam_p-m_p(1),p is negative."},
      {&pub, [&] { pub.getParam_q(); }, "RDSAPublicKey::getParam_q-m_q(1),q is negative."},
      {&pub, [&] { pub.getParam_g(); }, "RDSAPublicKey::getParam_g-m_g(1),g is negative."},
      {&sig, [&] { sig.getParam_r(); }, "RECDSA_Sig_Value::getParam_r-m_r(1),r is negative."},
      {&sig, [&] { sig.getParam_s(); }, "RECDSA_Sig_Value::getParam_s-m_s(1),s is negative."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    c.get();
    EXPECT_EQ(1, c.record->getStatus());
    // The text is the real check. A record serves several rows and its status may still be 1 from
    // the row before, so the status alone would not show which getter spoke.
    EXPECT_NE(std::string::npos, std::string(c.record->getErrorMessage().c_str()).find(c.report))
        << c.record->getErrorMessage().c_str();
  }
}

}  // namespace
