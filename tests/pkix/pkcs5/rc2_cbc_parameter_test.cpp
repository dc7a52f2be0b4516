/*
 * Checks how the RC2-CBC parameters are written and read as DER: an optional version INTEGER
 * followed by the IV in an OCTET STRING. The encoding test fills one record step by step, so each
 * expected result depends on the setters called before it. The decoding test gives each table row
 * to a fresh record and looks at the members only where the code is 0. The two directions differ
 * in strictness: setIV takes 8 octets, while decoding also accepts an IV of 16.
 */
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"

using zdtest::binHex;
using zdtest::hexOf;

namespace {

const char* const kIv = "0102030405060708";

TEST(RC2CBCParameter, Encodes) {
  RRC2_CBC_Parameter p;
  for (const char* bad : {"01020304050607", "0102030405060708090a0b0c0d0e0f10", ""}) {
    EXPECT_EQ(p.setIV(binHex(bad)), 1) << bad;
    EXPECT_NE(std::string(p.getErrorMessage().c_str()).find("RRC2_CBC_Parameter::setIV-data(1),iv's length must be 8."),
              std::string::npos);
  }
  EXPECT_EQ(hexOf(p.toASN1Object()), "30020400") << "the refused IVs left the IV empty";
  ASSERT_EQ(p.setIV(binHex(kIv)), 0);
  EXPECT_EQ(hexOf(p.toASN1Object()), std::string("300a0408") + kIv);
  p.setRC2ParameterVersion(58);
  // 58 is 0x3a, so the version adds 02 01 3a in front of the IV and the content grows from 10 to
  // 13 octets.
  EXPECT_EQ(hexOf(p.toASN1Object()), std::string("300d02013a0408") + kIv);
  EXPECT_EQ(p.getBitMask(), 1);
}

TEST(RC2CBCParameter, Decodes) {
  // The version 160 is written as 02 02 00 a0, because a lone a0 has its top bit set and would be
  // a negative INTEGER. It has to come back as 160.
  struct {
    const char* der;
    int code;
    uint8_t bits;
    int version;
    const char* iv;
  } cases[] = {
      {"30 0a 04 08 01 02 03 04 05 06 07 08", 0, 0, 0, kIv},
      {"30 0d 02 01 3a 04 08 01 02 03 04 05 06 07 08", 0, 1, 58, kIv},
      {"30 0e 02 02 00 a0 04 08 01 02 03 04 05 06 07 08", 0, 1, 160, kIv},
      // The IV's length is the reader's business.
      {"30 15 02 01 78 04 10 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff", 0, 1, 120,
       "00112233445566778899aabbccddeeff"},
      {"30 0f 02 01 3a 04 08 01 02 03 04 05 06 07 08 05 00", 1, 0, 0, nullptr},  // no member takes the NULL
      {"30 03 02 01 3a", 7, 0, 0, nullptr},  // a lone INTEGER is read as the IV
      {"30 00", 2, 0, 0, nullptr},
      {"04 02 00 00", 1, 0, 0, nullptr},
      {"", 1, 0, 0, nullptr},
  };
  for (auto& c : cases) {
    RRC2_CBC_Parameter p;
    ASSERT_EQ(p.fromASN1Object(binHex(c.der)), c.code) << c.der;
    if (c.code) continue;
    EXPECT_EQ(p.getBitMask(), c.bits) << c.der;
    EXPECT_EQ(p.getRC2ParameterVersion(), c.version) << c.der;
    EXPECT_EQ(hexOf(p.getIV()), c.iv) << c.der;
  }
  RRC2_CBC_Parameter p;
  p.fromASN1Object(binHex("30 03 02 01 3a"));
  EXPECT_NE(std::string(p.getErrorMessage().c_str()).find("iv component is not ASN1_TAG_OCTETSTRING."), std::string::npos);
  p.fromASN1Object(binHex("30 00"));
  EXPECT_NE(std::string(p.getErrorMessage().c_str()).find("At least 1 component is required."), std::string::npos);
}

}  // namespace
