// The character-string types: tags, character sets checked on every way of
// setting a value (and never when decoding), and UTF-8 read as UCS-2.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/ASN1/ASN1String.h"

using zdtest::bin;
using zdtest::hex;
using zdtest::hexOf;
using zdtest::toHex;

namespace {

// One row of the parameterised suite. The tests reach each class through an ASN1Object pointer, so
// a new string type needs only a row here.
struct Type {
  const char* name;
  std::unique_ptr<ASN1Object> (*make)();
  uint8_t tag;
  const char* accepted;  // a value every way of setting takes
  const char* refused;   // one that is refused (null: any bytes are taken)
  const char* message;   // the refusal's message, the bad byte filled in
};

// A plain function template, so that its address for each class can sit in the constant table.
template <typename T>
std::unique_ptr<ASN1Object> make() {
  return std::make_unique<T>();
}

// The accepted values are C strings, except that the BMP one starts with a zero byte and strlen
// would see it as empty. CharacterSetOnEverySetter gives that row its length by name.
const Type kTypes[] = {
    {"utf8", make<ASN1UTF8String>, 12, "\xea\xb0\x80 any", nullptr, nullptr},
    {"numeric", make<ASN1NumericString>, 18, "12 34", "12-34", "Value(2d)is not ASN1NumericString"},
    {"printable", make<ASN1PrintableString>, 19, "Ab1 '()+,-./:=?", "A*B", "Value(2a)is not ASN1PrintableString"},
    {"t61", make<ASN1T61String>, 20, "\x01\xff any", nullptr, nullptr},
    {"ia5", make<ASN1IA5String>, 22, "~ @ x", "a\tb", "Value(9)is not ASN1IA5String"},
    {"visible", make<ASN1VisibleString>, 26, "*!\"@|\\^_~;<>", "a#b", "Char (232d)does not in ASN1_TAG_VISIBLESTRING"},
    {"bmp", make<ASN1BMPString>, 30, "\x00\x41", nullptr, nullptr},
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes, so
// it has to share a namespace with Type.
void PrintTo(const Type& t, std::ostream* os) { *os << t.name; }

class StringTypes : public ::testing::TestWithParam<Type> {};

}  // namespace

TEST_P(StringTypes, EncodeDecodeAndTagCheck) {
  const Type& t = GetParam();
  auto obj = t.make();
  // Digits lie in every character set of the table. For BMP the three bytes also show that an odd
  // length is taken.
  ASSERT_EQ(obj->setValue("123"), 0);
  const BinStr der = obj->toASN1Object();
  EXPECT_EQ(hexOf(der), toHex({t.tag, 3, '1', '2', '3'}));
  auto back = t.make();
  ASSERT_EQ(back->fromASN1Object(der), 0);
  EXPECT_TRUE(back->getValue() == "123");
  // [1] IMPLICIT takes the class's own tag.
  EXPECT_EQ(back->fromASN1Object(bin(hex("81 01 41"))), 0);
  EXPECT_EQ(back->getPrimitiveTag(), t.tag);
  // Another universal tag is refused with the class's text.
  EXPECT_EQ(back->fromASN1Object(bin(hex("04 01 41"))), 2);
  EXPECT_NE(std::string(back->getErrorMessage().c_str()).find("m_ucPrimitiveTag(2)"), std::string::npos);
  // A lone tag byte has no length. Code 1 is expected from every type, though 0c is the tag of
  // only one, so the header check must run before the tag check.
  EXPECT_EQ(back->fromASN1Object(bin(hex("0c"))), 1);
}

TEST_P(StringTypes, CharacterSetOnEverySetter) {
  const Type& t = GetParam();
  const std::string good(t.accepted, t.name == std::string("bmp") ? 2 : std::strlen(t.accepted));
  auto obj = t.make();
  EXPECT_EQ(obj->setValue(reinterpret_cast<const unsigned char*>(good.data()), static_cast<int>(good.size())), 0);
  EXPECT_TRUE(obj->getValue() == BinStr(good.data(), static_cast<int>(good.size())));
  // Types without a refused value take any bytes, so nothing is left to test for them.
  if (!t.refused) return;
  EXPECT_EQ(obj->setValue(std::string(t.accepted).c_str()), 0);
  const std::string bad(t.refused);
  const BinStr badBin(bad.data(), static_cast<int>(bad.size()));
  // The three ways are pointer with length, BinStr and C string; each overload has to apply the
  // character check itself or pass through one that does.
  for (int way = 0; way < 3; ++way) {
    int rc = way == 0   ? obj->setValue(reinterpret_cast<const unsigned char*>(bad.data()), static_cast<int>(bad.size()))
             : way == 1 ? obj->setValue(badBin)
                        : obj->setValue(bad.c_str());
    EXPECT_EQ(rc, 1) << way;
    EXPECT_TRUE(obj->getValue() == t.accepted) << way;  // the old contents stay
    const std::string err = obj->getErrorMessage().c_str();
    EXPECT_NE(err.find("::setValue-data(1),"), std::string::npos) << err;
    EXPECT_NE(err.find(t.message), std::string::npos) << err;
  }
  // A null pointer with length 0 is a valid empty value and clears the old contents.
  EXPECT_EQ(obj->setValue(static_cast<const unsigned char*>(nullptr), 0), 0);
  EXPECT_TRUE(obj->getValue().isEmpty());
  // Decoding takes any bytes.
  const std::string tlv = std::string{static_cast<char>(t.tag), static_cast<char>(bad.size())} + bad;
  const BinStr der(tlv.data(), static_cast<int>(tlv.size()));
  EXPECT_EQ(obj->fromASN1Object(der), 0);
  EXPECT_TRUE(obj->getValue() == bad.c_str());
}

INSTANTIATE_TEST_SUITE_P(String, StringTypes, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<Type>& i) { return std::string(i.param.name); });

TEST(StringTypes, ConstructorsFromDer) {
  ASN1UTF8String u(bin(hex("0c 02 c3 a9")));
  EXPECT_EQ(u.getStatus(), 0);
  EXPECT_EQ(hexOf(u.getValue()), "c3a9");
  // The length says five bytes and only one follows.
  ASN1IA5String bad(bin(hex("16 05 61")));
  EXPECT_NE(bad.getStatus(), 0);
  ASN1UTF8String wrong(bin(hex("13 01 41")));
  EXPECT_EQ(wrong.getStatus(), 2);
  EXPECT_NE(std::string(wrong.getErrorMessage().c_str()).find("Tag(132d) is not ASN1_TAG_UTF8STRING"),
            std::string::npos);
}

// The result is little-endian: ea b0 80 decodes to U+AC00 and is written 00 ac. In the other rows
// each byte of a non-ASCII or cut-off sequence becomes its own question mark, 3f 00, so c3 a9
// gives two of them.
TEST(StringTypes, Utf8ValueAsUcs2) {
  struct Row {
    const char* utf8;
    const char* ucs2;
  } rows[] = {
      {"41 ea b0 80 42", "41 00 00 ac 42 00"},
      {"c3 a9", "3f 00 3f 00"},
      {"e4 b8 80", "3f 00 3f 00 3f 00"},
      {"41 e1", "41 00 3f 00"},
      {"", ""},
  };
  for (const Row& r : rows) {
    ASN1UTF8String s;
    s.setValue(bin(hex(r.utf8)));
    EXPECT_EQ(hexOf(s.getValueAsUCS2()), toHex(hex(r.ucs2))) << r.utf8;
  }
}
