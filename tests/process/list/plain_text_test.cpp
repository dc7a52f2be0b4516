// The list that crosses the C interface as one SEQUENCE OF OCTET STRING,
// checked against openssl's own reading of it.
#include <gtest/gtest.h>

#include <string>

#include "common/testutil.h"
#include "src/QKProcess/list/PPlainText.h"

namespace {
// Goes by the length and not by a terminator, so zero octets inside the DER are shown too.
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
  // 30 14 announces 20 content octets: 5 for "abc", 4 for 12, 4 for -7, 2 for the empty item and 5
  // for the second "abc". Numbers travel as their decimal text, so -7 is 2d 37.
  EXPECT_EQ(hexOf(der), "3014040361626304023132040"
                        "22d3704000403616263");
  PPlainText back;
  ASSERT_EQ(back.fromASN1Object(der), 0);
  ASSERT_EQ(back.getCount(), 5);
  EXPECT_EQ(std::string(back.get(0).c_str()), "abc");
  EXPECT_EQ(back.getInt(1), 12);
  EXPECT_EQ(back.getInt(2), -7);
  EXPECT_EQ(back.get(3).getLength(), 0);
  // getInt gives 0 both for text that is no number and for an index past the end, and leaves the
  // status at 0. A caller cannot tell either from a stored zero.
  EXPECT_EQ(back.getInt(0), 0);
  EXPECT_EQ(back.getInt(9), 0);
  EXPECT_EQ(back.getStatus(), 0);
  // Unlike getInt, get records a bad index in the status and the error message.
  back.get(5);  // one past the end
  EXPECT_EQ(back.getStatus(), 1);
  EXPECT_NE(std::string(back.getErrorMessage().c_str()).find("PPlainText::get-m_pText(1)"), std::string::npos);

  PPlainText empty;
  // The explicit length is needed because the value itself ends in a zero octet.
  ASSERT_EQ(empty.fromASN1Object(BinStr("\x30\x00", 2)), 0);
  EXPECT_EQ(empty.getCount(), 0);
  EXPECT_EQ(empty.fromASN1Object(BinStr("\x04\x00", 2)), 2);
  // The header promises five content octets and one follows, which gives the same code as a wrong
  // outer tag.
  EXPECT_EQ(empty.fromASN1Object(BinStr("\x30\x05\x04", 3)), 2);
}

TEST(PPlainText, LargeAndBinaryItemsReadByOpenssl) {
  PPlainText list;
  std::string big(70000, '\0');
  // The pattern starts with a zero octet and runs through every octet value, since 31 is odd. The
  // size needs the long length form, 83 01 11 70.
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
  // The length must be passed, because a string made from c_str() alone would end at the first
  // octet, which is zero.
  EXPECT_EQ(std::string(back.get(0).c_str(), back.get(0).getLength()), big);
}

TEST(PPlainText, ListWrittenByOpensslGenconfReadsBack) {
  // The list of the items "abc" and 12, an empty item and one of 70,000
  // octets, as openssl's generator writes it.
  const std::string dir = zdtest::scratchDir();
  std::string big(70000, '\0');
  // The first zero octet falls at index 73 (73 * 7 + 1 = 512), so reading the item back by
  // terminator would lose the rest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 1);
  const std::string conf = "asn1=SEQUENCE:list\n[list]\na=OCTETSTRING:abc\nb=OCTETSTRING:12\nc=OCTETSTRING:\n"
                           "d=FORMAT:HEX,OCTETSTRING:" + zdtest::toHex(reinterpret_cast<const uint8_t*>(big.data()), big.size()) + "\n";
  zdtest::writeFile(dir + "/list.conf", zdtest::bytes(conf));
  zdtest::openssl("asn1parse -genconf " + dir + "/list.conf -noout -out " + dir + "/list.der");
  const zdtest::Bytes der = zdtest::readFile(dir + "/list.der");
  PPlainText list;
  ASSERT_EQ(list.fromASN1Object(BinStr(der.data(), static_cast<int>(der.size()))), 0);
  ASSERT_EQ(list.getCount(), 4);
  EXPECT_EQ(std::string(list.get(0).c_str()), "abc");
  EXPECT_EQ(list.getInt(1), 12);
  EXPECT_EQ(list.get(2).getLength(), 0);
  EXPECT_EQ(std::string(list.get(3).c_str(), list.get(3).getLength()), big);
  EXPECT_EQ(list.getStatus(), 0);
  // Written back, the same octets; the first two alone as the short list.
  EXPECT_EQ(hexOf(list.toASN1Object()), zdtest::toHex(der));
  PPlainText two;
  two.add(BinStr("abc"));
  two.add(12);
  EXPECT_EQ(hexOf(two.toASN1Object()), "30090403616263040231" "32");
}
