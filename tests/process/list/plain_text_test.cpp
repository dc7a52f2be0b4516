// The list that crosses the C interface as one SEQUENCE OF OCTET STRING,
// checked against openssl's own reading of it.
#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "src/QKProcess/list/PPlainText.h"

namespace {
std::string hexOf(const BinStr& b) { return zdtest::toHex(b.data(), static_cast<size_t>(b.getLength())); }
}  // namespace

TEST(PPlainText, ItemsAndNumbersBothWays) {
  PPlainText list;
  EXPECT_EQ(list.getCount(), 0);
  ASSERT_EQ(list.add(BinStr("abc")), 0);
  ASSERT_EQ(list.add(12), 0);
  ASSERT_EQ(list.add(-7), 0);
  ASSERT_EQ(list.add(BinStr()), 0);
  ASSERT_EQ(list.add(BinStr("abc")), 0);  // equal items both stay
  BinStr der = list.toASN1Object();
  ASSERT_EQ(list.getStatus(), 0);
  EXPECT_EQ(hexOf(der), "3014040361626304023132040"
                        "22d3704000403616263");
  PPlainText back;
  ASSERT_EQ(back.fromASN1Object(der), 0);
  ASSERT_EQ(back.getCount(), 5);
  EXPECT_EQ(std::string(back.get(0).c_str()), "abc");
  EXPECT_EQ(back.getInt(1), 12);
  EXPECT_EQ(back.getInt(2), -7);
  EXPECT_EQ(back.get(3).getLength(), 0);
  EXPECT_EQ(back.getInt(0), 0);
  EXPECT_EQ(back.getInt(9), 0);
  EXPECT_EQ(back.getStatus(), 0);
  back.get(5);  // one past the end
  EXPECT_EQ(back.getStatus(), 1);
  EXPECT_NE(std::string(back.getErrorMessage().c_str()).find("PPlainText::get-m_pText(1)"), std::string::npos);

  PPlainText empty;
  ASSERT_EQ(empty.fromASN1Object(BinStr("\x30\x00", 2)), 0);
  EXPECT_EQ(empty.getCount(), 0);
  EXPECT_EQ(empty.fromASN1Object(BinStr("\x04\x00", 2)), 2);
  EXPECT_EQ(empty.fromASN1Object(BinStr("\x30\x05\x04", 3)), 2);
}

TEST(PPlainText, LargeAndBinaryItemsReadByOpenssl) {
  PPlainText list;
  std::string big(70000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  ASSERT_EQ(list.add(BinStr(big.data(), static_cast<int>(big.size()))), 0);
  ASSERT_EQ(list.add(BinStr()), 0);
  BinStr der = list.toASN1Object();
  std::string path = zdtest::scratchDir() + "/list.der";
  zdtest::writeFile(path, zdtest::Bytes(der.data(), der.data() + der.getLength()));
  std::string out = zdtest::openssl("asn1parse -inform DER -in " + path);
  EXPECT_NE(out.find("cons: SEQUENCE"), std::string::npos) << out;
  EXPECT_NE(out.find("prim: OCTET STRING      [HEX DUMP]:"), std::string::npos) << out;
  EXPECT_NE(out.find("l=70000 prim: OCTET STRING"), std::string::npos) << out;
  EXPECT_NE(out.find("l=   0 prim: OCTET STRING"), std::string::npos) << out;
  PPlainText back;
  ASSERT_EQ(back.fromASN1Object(der), 0);
  EXPECT_EQ(std::string(back.get(0).c_str(), back.get(0).getLength()), big);
}
