// The PKCS#5 parameter records: PBES2-params, PBKDF2-params and
// PBEParameter, built and read, with the codes of their failures.  What
// openssl writes is read in the PKCS#8 tests (tests/pkix/pkcs8).
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"
#include "src/ASN1Pkix/pkcs5/RPBES2_params.h"
#include "src/ASN1Pkix/pkcs5/RPBKDF2_params.h"

using zdtest::binHex;
using zdtest::hexOf;

namespace {

// find gives a negative value when the text is absent, and a match at position 0 counts as found.
// The parameter is a non-const reference, so it takes the message of a named record but no
// temporary.
bool has(BinStr& text, const char* what) { return text.find(what) >= 0; }

const char* const kSalt = "0102030405060708";

TEST(PBKDF2Params, Builds) {
  RPBKDF2_params p;
  // With no salt chosen there is nothing valid to write, so the result is empty and the reason is
  // left in the status and the message.
  EXPECT_TRUE(p.toASN1Object().isEmpty());
  EXPECT_EQ(p.getStatus(), 3);
  EXPECT_TRUE(has(p.getErrorMessage(), "RPBKDF2_params::toASN1Object-m_ucBitMask(3),Any component does not chosen."));
  p.setSalt(binHex(kSalt));
  p.setIterationCount(2048);
  // The content is 10 octets of salt (04 08 and eight octets) and 4 of count (02 02 08 00, since
  // 2048 is 0x0800), 14 in all, hence 30 0e. The key length set below adds 02 01 10, which makes
  // it 17, or 0x11.
  EXPECT_EQ(hexOf(p.toASN1Object()), std::string("300e0408") + kSalt + "02020800");
  p.setKeyLength(16);
  EXPECT_EQ(hexOf(p.toASN1Object()), std::string("30110408") + kSalt + "02020800020110");
  // The mask records which salt form was chosen and which optional members are present. The
  // iteration count is required and has no bit of its own.
  EXPECT_EQ(p.getBitMask(), RPBKDF2_params::kSpecified | RPBKDF2_params::kKeyLength);
}

TEST(PBKDF2Params, Decodes) {
  const std::string salt = std::string("0408") + kSalt;
  const std::string sha256 = "300c06082a864886f70d020905 00";
  // The bits are 1 for a salt given as octets, 2 for a salt from another source and 4 for a key
  // length, so 5 is octets with a key length. Rows with a non-zero code are compared by code and
  // text only, and their remaining fields are not used.
  struct Case {
    std::string der;
    int code;
    uint8_t bits;
    int iter, keyLen;
    const char* prf;
    const char* text;
  } cases[] = {
      {"300e" + salt + "02020800", 0, 1, 2048, 0, "1 2 840 113549 2 7", nullptr},
      {"3011" + salt + "02020800020110", 0, 5, 2048, 16, "1 2 840 113549 2 7", nullptr},
      {"301c" + salt + "02020800" + sha256, 0, 1, 2048, 0, "1 2 840 113549 2 9", nullptr},
      {"301f" + salt + "02020800020120" + sha256, 0, 5, 2048, 32, "1 2 840 113549 2 9", nullptr},
      // A salt from another source: no specified octets.
      {"30 0c 30 07 06 03 2a 03 04 05 00 02 01 01", 0, 2, 1, 0, "1 2 840 113549 2 7", nullptr},
      // A trailing component of another type is no member.
      {"3010" + salt + "02020800 0500", 1, 0, 0, 0, nullptr, "Component No(2) is no member of the record."},
      {"300a" + salt, 2, 0, 0, 0, nullptr, "At least 2 components are required."},
      {"3008 0101ff 020101 0500", 7, 0, 0, 0, nullptr, "Any component does not choesen(salt component)."},
      {"300f" + salt + "0500 020101", 10, 0, 0, 0, nullptr, "iterationCount component is not ASN1_TAG_INTEGER."},
      // Never both alternatives of the salt.
      {"301b" + salt + "300c06082a864886f70d02070500 020101", 10, 0, 0, 0, nullptr, nullptr},
      {"", 1, 0, 0, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh record for each row, so that no member or bit from the row before can make a wrong
    // decoding look right.
    RPBKDF2_params p;
    ASSERT_EQ(p.fromASN1Object(binHex(c.der)), c.code) << c.der << p.getErrorMessage().c_str();
    if (c.text) {
      EXPECT_TRUE(has(p.getErrorMessage(), c.text)) << p.getErrorMessage().c_str();
    }
    if (c.code) continue;
    EXPECT_EQ(p.getBitMask(), c.bits) << c.der;
    EXPECT_EQ(p.getIterationCount(), c.iter);
    // The key length is compared only when its bit is set; without the bit the getter's value says
    // nothing about the input.
    if (c.bits & RPBKDF2_params::kKeyLength) {
      EXPECT_EQ(p.getKeyLength(), c.keyLen);
    }
    EXPECT_EQ(p.getPrf().getAlgorithm(), BinStr(c.prf)) << c.der;
    EXPECT_EQ(p.getSalt().isEmpty(), !(c.bits & RPBKDF2_params::kSpecified));
    // HMAC with SHA-1 is the default and is not written in these inputs, yet the record has to
    // hand out a complete identifier, including the NULL parameters (05 00).
    if (std::string(c.prf) == "1 2 840 113549 2 7") {
      EXPECT_EQ(hexOf(p.getPrf().getParameters()), "0500");
    }
  }
}

TEST(PBES2Params, BuildsAndDecodes) {
  RAlgorithmIdentifier kdf, es;
  RPBKDF2_params kp;
  kp.setSalt(binHex(kSalt));
  kp.setIterationCount(1024);
  ASSERT_EQ(kdf.setAlgorithm("1 2 840 113549 1 5 12", true), 0);
  kdf.setParameters(kp.toASN1Object());
  ASSERT_EQ(es.setAlgorithm("1 2 410 200004 1 4", true), 0);
  es.setParameters(binHex("0410 00112233445566778899aabbccddeeff"));
  RPBES2_params p;
  ASSERT_EQ(p.setKeyDerivationFunc(kdf), 0);
  ASSERT_EQ(p.setEncryptionScheme(es), 0);
  const BinStr der = p.toASN1Object();
  // The lengths add up from the inside: the first identifier holds 11 octets of OID and 16 of
  // PBKDF2 parameters, 27 or 0x1b; the second holds 10 of OID and 18 of IV, 28 or 0x1c. With their
  // two-octet headers that is 29 + 30 = 59, or 0x3b.
  EXPECT_EQ(hexOf(der),
            "303b301b06092a864886f70d01050c300e0408" + std::string(kSalt) +
                "02020400301c06082a831a8c9a44010404100011" "2233445566778899aabbccddeeff");

  RPBES2_params back;
  ASSERT_EQ(back.fromASN1Object(der), 0);
  EXPECT_EQ(back.getKeyDerivationFunc().getAlgorithm(), BinStr("1 2 840 113549 1 5 12"));
  EXPECT_EQ(back.getEncryptionScheme().getAlgorithm(), BinStr("1 2 410 200004 1 4"));
  // Encoding the decoded record again has to give the same octets, so nothing was dropped or
  // normalised on the way in.
  EXPECT_EQ(back.toASN1Object(), der);

  // The codes follow the order of the checks: the number of components first, then the type and
  // content of the key derivation function, then the encryption scheme. A row that aims at a later
  // check therefore needs everything before it to pass.
  struct Bad {
    const char* der;
    int code;
    const char* text;
  } bad[] = {
      {"3006 3000 3000 3000", 2, "The number of components is not 2."},
      {"3007 020101 3002 0600", 5, "keyDerivationFunc component is not ASN1_TAG_SEQUENCE."},
      {"3008 3003 060100 020101", 8, "encryptionScheme component is not ASN1_TAG_SEQUENCE."},
      {"3004 3000 3000", 4, nullptr},  // an empty identifier
  };
  for (const Bad& b : bad) {
    RPBES2_params q;
    EXPECT_EQ(q.fromASN1Object(binHex(b.der)), b.code) << b.der;
    if (b.text) {
      EXPECT_TRUE(has(q.getErrorMessage(), b.text)) << q.getErrorMessage().c_str();
    }
  }
}

TEST(PBEParameter, BuildsAndDecodes) {
  RPBEParameter p;
  p.setSalt(binHex(kSalt));
  p.setIterationCount(2048);
  const BinStr der = p.toASN1Object();
  EXPECT_EQ(hexOf(der), std::string("300e0408") + kSalt + "02020800");
  RPBEParameter back(der);
  // A constructor cannot return a code, so the outcome of decoding has to be asked for with
  // getStatus.
  EXPECT_EQ(back.getStatus(), 0);
  EXPECT_EQ(back.getIterationCount(), 2048);
  EXPECT_EQ(hexOf(back.getSalt()), kSalt);
  // Under an explicit tag the record keeps it.
  const std::string tagged = std::string("a010300e0408") + kSalt + "02020800";
  RPBEParameter t(binHex(tagged));
  EXPECT_EQ(t.getStatus(), 0);
  EXPECT_EQ(hexOf(t.toASN1Object()), tagged);
  // A count of more than 4 octets reads as 0.
  RPBEParameter big(binHex(std::string("3011 0408") + kSalt + "0205 0100000000"));
  EXPECT_EQ(big.getStatus(), 0);
  EXPECT_EQ(big.getIterationCount(), 0);

  // An empty SEQUENCE and empty input are told apart: the first decodes but has too few components
  // (2), the second is no object at all (1).
  struct Bad {
    std::string der;
    int code;
    const char* text;
  } bad[] = {
      {"300a0408" + std::string(kSalt), 2, "The number of components is not 2."},
      {"3006 020101 020101", 5, "salt component is not ASN1_TAG_OCTETSTRING."},
      {"3006 040101 040101", 8, "iterationCount component is not ASN1_TAG_INTEGER."},
      {"3000", 2, nullptr},
      {"", 1, nullptr},
  };
  for (const Bad& b : bad) {
    RPBEParameter q;
    EXPECT_EQ(q.fromASN1Object(binHex(b.der)), b.code) << b.der;
    if (b.text) {
      EXPECT_TRUE(has(q.getErrorMessage(), b.text)) << q.getErrorMessage().c_str();
    }
  }
}

}  // namespace
