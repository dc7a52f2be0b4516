// DN text, name comparison and containment, including names built to make
// one entity pass for another: a value holding a separator, RDNs reordered
// or repeated, Hanja names that a lossy rendering would merge, a zero octet.
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

namespace {

using namespace zdtest;

// A failed decode is recorded as a test failure but the sequence is still returned, so the case
// goes on. The status covers the outer structure: a name whose attribute value cannot be read
// still passes here and fails later, in the comparison.
RRDNSequence name(const Bytes& der) {
  RRDNSequence n(bin(der));
  EXPECT_EQ(0, n.getStatus());
  return n;
}

// Hands back the text whatever the code was, so that refusals can be checked for the part rendered
// before the stop. The length is passed explicitly, since a zero octet in the text would otherwise
// cut it short unnoticed.
std::string rdn2str(const Bytes& der, int expectRc = 0) {
  BinStr text;
  EXPECT_EQ(expectRc, UDNSettings::RDN2Str(name(der), text));
  return std::string(text.c_str(), static_cast<size_t>(text.getLength()));
}

// The same syllable appears below as the BMPString octets AE 40: U+AE40 is EA B9 80 in UTF-8, so
// both string types must lead to the one CP949 text.
const std::string kKim = "\xea\xb9\x80";     // 김 (Hangul)
const std::string kKimCp949 = "\xb1\xe8";    // 김 in CP949
const std::string kHanjaKim = "\xe9\x87\x91";  // 金
const std::string kHanjaLee = "\xe6\x9d\x8e";  // 李

// Rendering starts from the last RDN, which decides what a refusal leaves behind. With the unknown
// type in the first RDN and c=KR in the second, c=KR is already written when code 4 stops the
// work; a name whose sole RDN is refused leaves empty text. The attributes inside one RDN keep
// their stored order and are joined by a plus sign.
TEST(DnText, RendersLastRdnFirstWithEscapedValues) {
  struct Case {
    Bytes der;
    std::string text;
    // The code tells the refusals apart by string type and cause: a zero octet gives 9 in a
    // PrintableString and 14 in a UTF8String, while a BMPString gives 18 for a zero character and
    // 17 for an odd number of octets.
    int rc;
  } cases[] = {
      {nameDer({{P("c", "KR")}, {P("o", "Org")}, {P("ou", "Unit")}, {P("cn", "Hong")}}), "cn=Hong,ou=Unit,o=Org,c=KR", 0},
      {nameDer({{P("c", "KR")}, {P("cn", "a"), P("sn", "b")}}), "cn=a+sn=b,c=KR", 0},
      {nameDer({{P("c", "KR")}, {U("cn", kKim)}}), "cn=" + kKimCp949 + ",c=KR", 0},
      {nameDer({{P("c", "KR")}, {{"cn", 0x1E, hex("AE 40")}}}), "cn=" + kKimCp949 + ",c=KR", 0},
      // A value can never pass for further RDNs or attributes.
      {nameDer({{P("c", "KR")}, {U("cn", "x,o=Other")}}), "cn=x\\,o\\=Other,c=KR", 0},
      {nameDer({{U("cn", "a+b\"c\\d<e>f;g")}}), "cn=a\\+b\\\"c\\\\d\\<e\\>f\\;g", 0},
      {nameDer({{U("cn", "#lead")}, {U("o", " both ")}}), "o=\\ both\\ ,cn=\\#lead", 0},
      {nameDer({{U("cn", "line\nbreak\x7f")}}), "cn=line\\0Abreak\\7F", 0},
      {nameDer({{{"e", 0x16, bytes("a@b.kr")}}, {{"cn", 0x14, bytes("t61")}}}), "cn=t61,e=a@b.kr", 0},
      // Refusals: the items made so far stay.
      {nameDer({{P("x", "alias")}, {P("c", "KR")}}), "c=KR", 4},
      {nameDer({{{"cn", 0x13, bytes(std::string("a\0b", 3))}}, {P("c", "KR")}}), "c=KR", 9},
      {nameDer({{U("cn", std::string("a\0b", 3))}}), "", 14},
      {nameDer({{{"cn", 0x1E, hex("00 41 00 00")}}}), "", 18},
      {nameDer({{{"cn", 0x1E, hex("00 41 00")}}}), "", 17},
      {nameDer({{{"cn", 0x1C, hex("00 00 00 41")}}}), "", 10},
      {nameDer({{{"cn", 0x02, hex("01")}}}), "", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, rdn2str(c.der, c.rc));
  }
  // A name without RDNs is valid and gives empty text with code 0, so empty text alone does not
  // signal a refusal.
  EXPECT_EQ("", rdn2str(hex("30 00")));
}

// Items match in any order here, unlike in CompareByName. Code 0 is a match and 1 a difference
// between well-formed texts; 2 is malformed text on either side, 3 an unknown key in the first
// text and 4 one in the second. ST pairs with STREET and not with S. Case is ignored for values
// within the PrintableString set, so the ampersand in "A&B Corp" makes its case count.
TEST(DnText, CompareDNStringMatchesItemsOneToOne) {
  struct Case {
    const char* a;
    const char* b;
    // Key length matters for the code: the unknown two-letter XX gives 3 or 4, but the unknown
    // 16-letter and 20-letter keys give 2, although table names of 16 and 19 letters are accepted.
    int rc;
  } cases[] = {
      {"CN=Hong Gil Dong, O=Org", "o = ORG ,cn=Hong  Gil Dong", 0},
      {"O=A&B Corp", "O=a&b corp", 1},
      {"ST=Main Road", "STREET=Main Road", 0},
      {"ST=x", "S=x", 1},
      {"CN=a,CN=b", "CN=a,CN=a", 1},  // an item of the first text serves once
      {"CN=a,CN=a", "CN=a,CN=a", 0},
      {"CN=a,O=b", "CN=a", 1},
      {"CN=x", "", 1},
      // Text with no item is malformed, never an empty name: two such texts
      // do not match.
      {"abc", "xyz", 2},
      {" ", "garbage text", 2},
      {"CN=x", "garbage text", 2},
      {"garbage,cn=x", "cn=x", 2},
      // A value runs to the separator; an unescaped "=" in it is literal.
      {"cn=a=b", "cn=a\\=b", 0},
      {"cn=a=b", "cn=a", 1},
      // A backslash escapes a special character or gives two hex digits.
      {"cn=\\q", "cn=q", 2},
      {"cn=q", "cn=\\q", 2},
      {"cn=q\\", "cn=q", 2},
      {"cn=\\#q\\ ", "cn=\\23q\\20", 0},
      {"ABCDEFGHIJKLMNOP=x", "CN=x", 2},
      // The table's own long names are keys all the same.
      {"businessCategory=Private Organization,cn=x", "BUSINESSCATEGORY=private organization, CN=X", 0},
      {"generationQualifier=Jr", "GENERATIONQUALIFIER=JR", 0},
      {"GENERATIONQUALIFIERS=Jr", "generationQualifier=Jr", 2},
      {"CN=x", "ABCDEFGHIJKLMNOP=x", 2},
      {"  =x", "CN=x", 2},
      {"XX=x", "CN=x", 3},
      {"CN=x", "XX=x", 4},
      // Each code as the items meet it, in order.
      {"XX=x,ABCDEFGHIJKLMNOP=y", "CN=x", 3},
      {"CN=x", "XX=x,ABCDEFGHIJKLMNOP=y", 4},
      {"CN=x,ABCDEFGHIJKLMNOP=y", "XX=x", 2},
      // Escaped separators belong to the value.
      {"cn=x\\,o\\=Other,c=KR", "cn=x,o=Other,c=KR", 1},
      {"cn=x\\,o=Other,c=KR", "cn=x,o=Other,c=KR", 1},  // a bare "=" in a value is literal
      {"cn=a\\,b", "cn=a\\2Cb", 0},
      {"cn=a+sn=b,c=KR", "sn=b,cn=a,c=KR", 0},
      {"cn=a\\+sn\\=b", "cn=a,sn=b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(c.rc, UDNSettings::CompareDNString(BinStr(c.a), BinStr(c.b)));
  }
}

// Escaping on output and parsing on input must stay inverse to each other. The samples put a
// comma, plus, equals sign, semicolon, backslash and outer blanks into values, the characters that
// would change the item structure or be trimmed if they were written bare.
TEST(DnText, EveryRenderedTextReadsBackAsItself) {
  const Bytes names[] = {
      nameDer({{P("c", "KR")}, {U("cn", "x,o=Other")}}),
      nameDer({{P("c", "KR")}, {P("o", "A")}, {U("cn", "a+b=c; \\d")}}),
      nameDer({{P("c", "KR")}, {U("cn", " x ")}}),
  };
  for (const Bytes& der : names) {
    BinStr text;
    ASSERT_EQ(0, UDNSettings::RDN2Str(name(der), text));
    BinStr other(text);
    // The added blank makes the two texts differ as octets, so the match has to come from parsing.
    // It follows KR unescaped and is trimmed, whereas the escaped blanks around x in the third
    // name belong to the value.
    EXPECT_EQ(0, UDNSettings::CompareDNString(text, BinStr(std::string(text.c_str()).append(" ").c_str())))
        << text.c_str();
    // Code 1 rather than 2 shows that the rendered text was parsed and found different. For the
    // first name this is the forgery itself: two items, one with the value "x,o=Other", against
    // three items.
    EXPECT_EQ(1, UDNSettings::CompareDNString(text, BinStr("cn=x,o=Other,c=KR"))) << text.c_str();
  }
}

// Both comparisons on pairs of names: CompareByName(a, b) and
// IncludeByName(name a, base b).
TEST(NameComparison, InOrderOnDecodedValues) {
  // RDNs are stored from the country down, so a subtree base is a prefix: org holds the first two
  // RDNs of hong, which gives 1 for the comparison and 0 for containment.
  const Bytes hong = nameDer({{P("c", "KR")}, {P("o", "Org")}, {P("cn", "Hong")}});
  const Bytes org = nameDer({{P("c", "KR")}, {P("o", "Org")}});
  const Bytes mv = nameDer({{P("c", "KR")}, {P("cn", "Hong"), P("serialNumber", "12345")}});
  struct Case {
    const char* what;
    // The last row leaves a empty because it is filled in after the table through the index
    // std::size(cases) - 1. New rows therefore go before it, or the undecodable name lands in the
    // wrong case.
    Bytes a, b;
    // The two codes are separate expectations because a pair can differ as names and still be
    // contained; the undecodable attribute also has its own code in each function, 4 and 9.
    int compare, include;
  } cases[] = {
      {"same", hong, hong, 0, 0},
      {"printable case and blanks",
       nameDer({{P("c", "kr")}, {P("o", "ORG")}, {P("cn", "hong")}}), hong, 0, 0},
      {"blanks collapse", nameDer({{P("cn", "Hong  Gil ")}}), nameDer({{P("cn", "Hong Gil")}}), 0, 0},
      {"rdns reordered", nameDer({{P("o", "Org")}, {P("c", "KR")}, {P("cn", "Hong")}}), hong, 16, 16},
      {"rdn repeated", nameDer({{P("c", "KR")}, {P("cn", "x")}, {P("cn", "x")}}),
       nameDer({{P("c", "KR")}, {P("cn", "x")}, {P("cn", "y")}}), 16, 16},
      {"string types differ", nameDer({{P("cn", "abc")}}), nameDer({{U("cn", "abc")}}), 16, 16},
      {"utf8 keeps case", nameDer({{U("cn", "abc")}}), nameDer({{U("cn", "ABC")}}), 16, 16},
      {"hanja names", nameDer({{U("cn", kHanjaKim)}}), nameDer({{U("cn", kHanjaLee)}}), 16, 16},
      {"bmp hanja names", nameDer({{{"cn", 0x1E, hex("91 D1")}}}), nameDer({{{"cn", 0x1E, hex("67 4E")}}}), 16, 16},
      {"bmp blanks", nameDer({{{"cn", 0x1E, hex("00 61 00 20 00 20 00 62")}}}),
       nameDer({{{"cn", 0x1E, hex("00 61 00 20 00 62")}}}), 0, 0},
      {"hangul", nameDer({{U("cn", kKim)}}), nameDer({{U("cn", kKim)}}), 0, 0},
      {"subtree", hong, org, 1, 0},
      {"other subtree", hong, nameDer({{P("c", "KR")}, {P("o", "Other")}}), 1, 16},
      {"base longer", org, hong, 1, 1},
      {"not a prefix", nameDer({{P("c", "KR")}, {P("ou", "x")}, {P("o", "Org")}}), org, 1, 16},
      {"types differ", nameDer({{P("o", "x")}}), nameDer({{P("ou", "x")}}), 16, 16},
      // An RDN is a set: the same attributes in any order, one to one.
      {"multi-valued", mv, mv, 0, 0},
      {"multi-valued in another order", nameDer({{P("c", "KR")}, {P("serialNumber", "12345"), P("cn", "hong")}}),
       mv, 0, 0},
      {"multi-valued in a subtree", mv, nameDer({{P("c", "KR")}}), 1, 0},
      {"multi-valued value differs", nameDer({{P("c", "KR")}, {P("cn", "Hong"), P("serialNumber", "12346")}}), mv,
       16, 16},
      {"multi-valued against one", nameDer({{P("cn", "a"), P("sn", "b")}}), nameDer({{P("cn", "a")}}), 16, 16},
      {"one against multi-valued", nameDer({{P("cn", "a")}}), nameDer({{P("cn", "a"), P("sn", "b")}}), 16, 16},
      {"multi-valued repeated", nameDer({{P("cn", "a"), P("cn", "a")}}), nameDer({{P("cn", "a"), P("cn", "b")}}), 16,
       16},
      {"multi-valued split", nameDer({{P("cn", "a"), P("sn", "b")}}), nameDer({{P("cn", "a")}, {P("sn", "b")}}), 1,
       1},
      {"attribute not decodable", {}, nameDer({{P("cn", "a")}}), 4, 9},
  };
  // An attribute holding a value no ASN.1 reader accepts (tag 14).
  cases[std::size(cases) - 1].a = hex("30 0C 31 0A 30 08 06 03 55 04 03 0E 01 41");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.compare, UDNSettings::CompareByName(name(c.a), name(c.b)));
    EXPECT_EQ(c.include, UDNSettings::IncludeByName(name(c.a), name(c.b)));
  }
  // An empty base is a prefix of any name, so containment succeeds for hong. A caller that takes a
  // base from outside has to decide for itself whether an empty one is acceptable.
  RRDNSequence empty(bin(hex("30 00")));
  EXPECT_EQ(0, UDNSettings::CompareByName(empty, empty));
  EXPECT_EQ(0, UDNSettings::IncludeByName(name(hong), empty));
}

TEST(NameComparison, IncludeAttributeFindsTheFirstOfAType) {
  RRDNSequence n = name(nameDer({{P("c", "KR")}, {{"e", 0x16, bytes("a@b.kr")}}, {{"e", 0x16, bytes("c@d.kr")}}}));
  BinStr value("untouched");
  EXPECT_EQ(0, UDNSettings::IncludeAttribute("1 2 840 113549 1 9 1", n, value));
  EXPECT_EQ(toHex(tlv(0x16, "a@b.kr")), hexOf(value));
  value = "untouched";
  // A missing type also returns 0. The sole sign of it is that the output keeps its old content,
  // so callers must set a known value beforehand, as the line above does.
  EXPECT_EQ(0, UDNSettings::IncludeAttribute("2 5 4 3", n, value));
  EXPECT_STREQ("untouched", value.c_str());
  // Inside a multi-valued RDN too.
  const RRDNSequence mv = name(nameDer({{P("c", "KR")}, {P("cn", "a"), {"e", 0x16, bytes("m@b.kr")}}}));
  EXPECT_EQ(0, UDNSettings::IncludeAttribute("1 2 840 113549 1 9 1", mv, value));
  EXPECT_EQ(toHex(tlv(0x16, "m@b.kr")), hexOf(value));
}

// A comma ends a value when a key and an equals sign follow it: in "cn=Kim, Lee,o=Org" the first
// comma becomes part of the value and is escaped, the second separates items. Text that is already
// escaped comes out the same, and CP949 values become UTF-8.
TEST(DnText, LdapFormEscapesAndConvertsValues) {
  struct Case {
    std::string in, out;
    int rc;
  } cases[] = {
      {"cn=Kim, Lee,o=Org", "cn=Kim\\, Lee,o=Org", 0},
      {"cn=" + kKimCp949 + ",o=Org", "cn=" + kKim + ",o=Org", 0},
      {"cn=x\\,o\\=Other,c=KR", "cn=x\\,o\\=Other,c=KR", 0},
      {"cn=a+sn=b,c=KR", "cn=a+sn=b,c=KR", 0},
      {"cn=#x;y<z>\"q\"", "cn=\\#x\\;y\\<z\\>\\\"q\\\"", 0},
      {"no equals sign", "unchanged", 2},
      {" ", "unchanged", 2},
      {"cn=a=b", "cn=a=b", 0},
      {"cn=\\q", "unchanged", 2},
      {"ABCDEFGHIJKLMNOP=x", "unchanged", 2},
      {"businessCategory=a,generationQualifier=b", "businessCategory=a,generationQualifier=b", 0},
      {"", "unchanged", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The preset text proves that a refusal, code 1 for empty input or 2 for malformed input,
    // leaves the output as it was.
    BinStr out("unchanged");
    EXPECT_EQ(c.rc, UDNSettings::DNStr2LdapDN(BinStr(c.in.c_str()), out));
    EXPECT_EQ(c.out, std::string(out.c_str()));
  }
}

TEST(DnText, Helpers) {
  BinStr v("a1 'b'(c)+,-./:=?");
  UDNSettings::UpperIfPrintable(v);
  EXPECT_STREQ("A1 'B'(C)+,-./:=?", v.c_str());
  // One character outside the PrintableString set, here the ampersand, keeps the entire value from
  // being upper-cased, not just that character.
  v = "a&b";
  UDNSettings::UpperIfPrintable(v);
  EXPECT_STREQ("a&b", v.c_str());

  struct Case {
    const char* in;
    bool keep;
    const char* out;
  } spaces[] = {{"  a \t b  ", true, "a b"}, {"cn = a , o", true, "cn = a , o"}, {"cn= a ,o", false, "cn=a,o"}};
  // Both modes trim the ends and reduce a run of blanks to one. With keep false the blanks beside
  // the separators go as well, so "cn= a ,o" becomes "cn=a,o".
  for (const Case& c : spaces) {
    BinStr t(c.in);
    UDNSettings::NormalizeSpaces(c.keep, t);
    EXPECT_STREQ(c.out, t.c_str());
  }

  // The call replaces the encoded value by its comparable text in place, which is why der is built
  // anew before each check. PrintableString is folded to lower case here, while UpperIfPrintable
  // folds upwards, so the two results must not be mixed.
  BinStr der = bin(tlv(0x13, "AbC"));
  EXPECT_EQ(0, UDNSettings::GetComparableValue(0x13, der));
  EXPECT_STREQ("abc", der.c_str());
  der = bin(tlv(0x1E, hex("91 D1")));
  EXPECT_EQ(0, UDNSettings::GetComparableValue(0x1E, der));
  // The BMPString is turned into UTF-8 rather than CP949, so distinct Hanja remain distinct when
  // names are compared.
  EXPECT_EQ(kHanjaKim, std::string(der.c_str()));
  der = bin(tlv(0x1E, hex("91")));
  EXPECT_EQ(10, UDNSettings::GetComparableValue(0x1E, der));
  der = bin(tlv(0x04, "x"));
  EXPECT_EQ(14, UDNSettings::GetComparableValue(0x04, der));
}

}  // namespace
