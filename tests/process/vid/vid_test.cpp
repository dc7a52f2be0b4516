// VID verification against certificates made by `openssl req` whose
// subjectAltName carries an identifyData otherName, with virtual IDs
// computed by the openssl command line: the HashContent DER made by
// `openssl asn1parse -genconf` and digested twice by `openssl dgst`.
#include "src/QKProcess/vid/PIdentifyDataUtil.h"

#include <gtest/gtest.h>

#include "tests/process/common/cert_der.h"
#include "tests/process/common/identify_data.h"

namespace {

using namespace zdtest;

std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

const char* const kSha1 = "1.3.14.3.2.26";
const char* const kSha256 = "2.16.840.1.101.3.4.2.1";
const char* const kIdn = "8001011234567";

TEST(Vid, VerifiesTheHoldersNumberAndRandomValue) {
  const Bytes random = hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 02 03 04");  // leading 00 counts
  struct Case {
    const char* hashName;
    const char* hashOid;
  } hashes[] = {{"sha1", kSha1}, {"sha256", kSha256}};
  for (const Case& h : hashes) {
    SCOPED_TRACE(h.hashName);
    const Bytes cert = opensslCert(identifyDataExt(h.hashOid, opensslVid(kIdn, random, h.hashName)));
    PIdentifyDataUtil u;
    EXPECT_EQ(0, u.verifyVIDWithCert(kIdn, bin(random), bin(cert))) << u.getErrorMessage().c_str();

    Bytes otherRandom = random;
    otherRandom[7] ^= 0x01;
    EXPECT_EQ(4097, u.verifyVIDWithCert(kIdn, bin(otherRandom), bin(cert)));
    EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("VID is different."));
    EXPECT_EQ(std::string::npos, text(u.getErrorMessage()).find(kIdn)) << "the number is personal data";
    EXPECT_EQ(4097, u.verifyVIDWithCert("8001011234568", bin(random), bin(cert)));
    // Without its leading 00 the random value is another value.
    EXPECT_EQ(4097, u.verifyVIDWithCert(kIdn, bin(Bytes(random.begin() + 1, random.end())), bin(cert)));
    // A hyphen is hashed as given.
    EXPECT_EQ(4097, u.verifyVIDWithCert("800101-1234567", bin(random), bin(cert)));
    EXPECT_EQ(3, u.verifyVIDWithCert("800101*1234567", bin(random), bin(cert)));
  }
}

TEST(Vid, HyphenAndEmptyRandomValue) {
  const Bytes cert = opensslCert(identifyDataExt(kSha1, opensslVid("800101-1234567", {}, "sha1")));
  PIdentifyDataUtil u;
  EXPECT_EQ(0, u.verifyVIDWithCert("800101-1234567", BinStr(), bin(cert))) << u.getErrorMessage().c_str();
  EXPECT_EQ(4097, u.verifyVIDWithCert(kIdn, BinStr(), bin(cert)));
}

TEST(Vid, RefusedHashesAndCertificatesWithoutIdentifyData) {
  const Bytes random = hex("01 02 03");
  PIdentifyDataUtil u;
  // MD2 is refused by the algorithm table.
  const Bytes md2 = opensslCert(identifyDataExt("1.2.840.113549.2.2", Bytes(16, 0)));
  EXPECT_EQ(2, u.verifyVIDWithCert(kIdn, bin(random), bin(md2)));
  EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("verifyVID-algUtil(2)"));

  CertSpec certSpec;
  certSpec.v3 = false;
  EXPECT_EQ(4096, u.verifyVIDWithCert(kIdn, bin(random), bin(buildCert(certSpec))));
  EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("does not have identifyData"));
  EXPECT_EQ(4096, u.verifyVIDWithCert(kIdn, bin(random), bin(opensslCert("subjectAltName=email:a@b.kr\n"))));
  EXPECT_EQ(4107, u.verifyVIDWithCert(kIdn, bin(random), binHex("30 03 02 01 00")));

  // A first userInfo element of another type.
  const Bytes otherType = opensslCert(identifyDataExt(kSha1, Bytes(20, 0), "1.2.3.4"));
  EXPECT_EQ(7, u.verifyVIDWithCert(kIdn, bin(random), bin(otherType)));
  EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("verifyVIDWithCert-this(7)"));
  EXPECT_NE(std::string::npos, text(u.getErrorMessage()).find("AttrType is not OID_id_VID"));
}

TEST(Vid, VerifyVidDirectly) {
  PIdentifyDataUtil u;
  EXPECT_EQ(1, u.verifyVID(kIdn, BinStr(), binHex("04 00")));
  // A VID record by hand: SHA-1 of nothing twice is not it.
  const Bytes vid = tlv(0x30, cat({tlv(0x30, oidDer(kSha1)), tlv(0xA0, tlv(0x04, Bytes(20, 0)))}));
  EXPECT_EQ(4097, u.verifyVID(kIdn, BinStr(), bin(vid)));
}

TEST(Vid, ParseIdentifyDataGivesNameAndVid) {
  // Characters outside ASCII and the Hangul syllables come back as "?"
  // (one for each of their UTF-8 octets).
  struct Case {
    const char* realName;
    std::string shown;  // UTF-8 of what is expected in CP949
  } cases[] = {{"홍길동 Hong", "홍길동 Hong"}, {"Zoë 李", "Zo?? ???"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.realName);
    const Bytes cert = opensslCert(identifyDataExt(kSha1, hex("AB CD"), "1.2.410.200004.10.1.1.1", c.realName));
    // The otherName value: after the type-id in the subjectAltName value.
    const Bytes san = extensionValue(cert, "2.5.29.17");
    const Bytes typeId = oidDer("1.2.410.200004.10.1.1");
    auto at = std::search(san.begin(), san.end(), typeId.begin(), typeId.end());
    ASSERT_NE(at, san.end());
    const Bytes wrapper(at + static_cast<long>(typeId.size()), san.end());
    PIdentifyDataUtil u;
    BinStr name, vid;
    ASSERT_EQ(0, u.parseIdentifyData(bin(wrapper), name, vid)) << u.getErrorMessage().c_str();
    EXPECT_EQ(cp949(c.shown), text(name));
    EXPECT_EQ(toHex(tlv(0x30, cat({tlv(0x30, oidDer(kSha1)), tlv(0xA0, tlv(0x04, hex("AB CD")))}))), hexOf(vid));
  }
  PIdentifyDataUtil u;
  BinStr name, vid;
  EXPECT_EQ(1, u.parseIdentifyData(binHex("30 00"), name, vid));
  EXPECT_EQ(4, u.parseIdentifyData(bin(tlv(0x30, cat({tlvS(0x0C, "a"), tlv(0x30, Bytes{})}))), name, vid));
}

}  // namespace
