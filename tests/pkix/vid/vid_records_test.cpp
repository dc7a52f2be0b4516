// Identity-verification records: the hash content against openssl's
// encoding of the same structure, its double digest against openssl dgst,
// and the identity data of a certificate made by openssl (see
// tests/vectors/pkix/ext/make_fixtures.sh) read down to the virtual ID.
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/names/RGeneralName.h"
#include "src/ASN1Pkix/vid/RVID.h"
#include "src/QKCrypto/QKHash.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace zdtest;

// The number and the random value below must be those from which identity.der was made, because
// its virtual ID is recomputed from them.
const char* const kIdn = "8001011234567";
const char* const kRandom = "000102030405060708090a0b0c0d0e0f10111213";
// The number by which DigestData selects SHA-256; the comparison with openssl dgst confirms it.
constexpr int kSha256 = 6;

// Uses EXPECT because a gtest ASSERT cannot return from a function that yields a value.
// toASN1Object gives back the encoding, so its success is read from getStatus.
BinStr hashContent() {
  RHashContent hc;
  EXPECT_EQ(0, hc.setIdn(BinStr(kIdn)));
  EXPECT_EQ(0, hc.setRandomNum(binHex(kRandom)));
  BinStr der(hc.toASN1Object());
  EXPECT_EQ(0, hc.getStatus()) << hc.getErrorMessage().c_str();
  return der;
}

TEST(VidRecords, HashContentAndItsDigestAsOpensslMakesThem) {
  const BinStr der = hashContent();
  // 30 26 announces 38 bytes: 2 + 13 for the PrintableString and 2 + 21 for the BIT STRING, whose
  // leading 00 says that no bits are unused.
  EXPECT_EQ("3026130d" + toHex(bytes(kIdn)) + "031500" + kRandom, hexOf(der));

  const std::string dir = scratchDir();
  writeFile(dir + "/hc.cnf", bytes(std::string("asn1=SEQUENCE:hc\n[hc]\nidn=PRINTABLESTRING:") + kIdn +
                                   "\nrnd=FORMAT:HEX,BITSTRING:" + kRandom + "\n"));
  openssl("asn1parse -genconf " + dir + "/hc.cnf -noout -out " + dir + "/hc.der");
  EXPECT_EQ(toHex(readFile(dir + "/hc.der")), hexOf(der));

  std::string digest;
  // The first digest is passed on as raw bytes; in hex the second run would hash 64 characters
  // instead of 32 bytes. sed removes the label in front of the result.
  ASSERT_EQ(0, run("openssl dgst -sha256 -binary " + dir + "/hc.der | openssl dgst -sha256 -hex | sed 's/.*= //'", &digest));
  QKHash hash;
  BinStr twice;
  ASSERT_EQ(0, hash.DigestData(kSha256, der, twice, 2));
  EXPECT_EQ(digest.substr(0, 64), hexOf(twice));
}

// Follows the chain from the subjectAltName extension through otherName and the identity data to
// the RVID, asserting each step because the next one decodes its result.
TEST(VidRecords, IdentityDataOfACertificate) {
  RCertificate cert(bin(readFile(vectorsDir() + "/pkix/ext/identity.der")));
  ASSERT_EQ(0, cert.getStatus());
  RExtensions& exts = cert.getTBSCertificate().getExtensions();
  BinStr san;
  for (int i = 0; i < exts.getCount(); ++i) {
    RExtension ext;
    ASSERT_EQ(0, ext.fromASN1Object(BinStr(exts.get(i))));
    if (ext.getExtensionID() == "2 5 29 17") san = ext.getExtensionValue();
  }
  RGeneralNames names;
  ASSERT_EQ(0, names.fromASN1Object(san));
  RGeneralName gn;
  ASSERT_EQ(0, gn.fromASN1Object(BinStr(names.get(0))));
  ASSERT_EQ(RGeneralName::kOtherName, gn.getBitMask());
  BinStr typeId;
  // The type identifier comes back through the argument and the value as the result.
  BinStr value(gn.getOtherName(typeId));
  EXPECT_STREQ("1 2 410 200004 10 1 1", typeId.c_str());

  RIdentifyData id;
  ASSERT_EQ(0, id.fromASN1Object(value)) << id.getErrorMessage().c_str();
  EXPECT_EQ("4dd638aed9b3", hexOf(id.getRealName()));  // 홍길동 in UCS-2LE
  // A user info entry is a SEQUENCE of a type identifier and the value it announces, here the
  // RVID.
  ASN1Sequence entry;
  ASSERT_EQ(0, entry.fromASN1Object(BinStr(id.getUserInfo(0))));
  ASN1ObjectIdentifier type;
  ASSERT_EQ(0, type.fromASN1Object(BinStr(entry.getComponent(0))));
  EXPECT_STREQ(kVidTypeOid, type.getOID(' ').c_str());
  RVID vid;
  ASSERT_EQ(0, vid.fromASN1Object(BinStr(entry.getComponent(1)))) << vid.getErrorMessage().c_str();
  EXPECT_STREQ("2 16 840 1 101 3 4 2 1", vid.getHashAlg().getAlgorithm().c_str());

  QKHash hash;
  BinStr twice;
  ASSERT_EQ(0, hash.DigestData(kSha256, hashContent(), twice, 2));
  // The virtual ID is the double SHA-256 of the hash content, so number and random value together
  // reproduce it.
  EXPECT_EQ(hexOf(twice), hexOf(vid.getVirtualID()));
  // Only one entry exists; index 1 is reported through the status.
  id.getUserInfo(1);
  EXPECT_EQ(1, id.getStatus());
}

TEST(VidRecords, RefusalsKeepTheRegistrationNumberOutOfTheirTexts) {
  const Bytes alg = hex("30 0B 06 09 60 86 48 01 65 03 04 02 01");
  // Both readers use 2 for a wrong number of components, 5 for a bad first one and 8 for a bad
  // second one. RVID wants its OCTET STRING inside [0], so a bare one gives 8; RIdentifyData wants
  // a UTF8String, so a PrintableString gives 5.
  struct Case {
    Bytes der;
    bool identify;  // RIdentifyData, else RVID
    int rc;
  } cases[] = {
      {tlv(0x30, cat({alg, tlv(0x04, Bytes(32, 1))})), false, 8},
      {tlv(0x30, cat({alg, tlv(0xA0, tlv(0x04, Bytes(32, 1))), hex("05 00")})), false, 2},
      {tlv(0x30, cat({hex("05 00"), tlv(0xA0, tlv(0x04, Bytes(32, 1)))})), false, 5},
      {tlv(0x30, cat({tlv(0x13, "Hong"), tlv(0x30, Bytes{})})), true, 5},
      {tlv(0x30, cat({tlv(0x0C, "Hong"), hex("05 00")})), true, 8},
      {tlv(0x30, tlv(0x0C, "Hong")), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.der));
    if (c.identify) {
      RIdentifyData r;
      EXPECT_EQ(c.rc, r.fromASN1Object(bin(c.der)));
    } else {
      RVID r;
      EXPECT_EQ(c.rc, r.fromASN1Object(bin(c.der)));
    }
  }
  RHashContent hc;
  // The underscore is not a PrintableString character. The message may show neither the digits nor
  // the refused byte, whose hex is 5f.
  EXPECT_EQ(1, hc.setIdn(BinStr("800101_1234567")));
  EXPECT_EQ(nullptr, std::strstr(hc.getErrorMessage().c_str(), "800101")) << hc.getErrorMessage().c_str();
  EXPECT_EQ(nullptr, std::strstr(hc.getErrorMessage().c_str(), "5f")) << hc.getErrorMessage().c_str();
}

}  // namespace
