// GeneralName: the alternative chosen by its context tag, read by the typed
// getter of that alternative; the tagged forms other records hold; and the
// X.400 address and EDI party name alternatives.
#include "src/ASN1Pkix/names/RGeneralName.h"
#include "src/ASN1Pkix/names/RORAddress.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "src/ASN1/ASN1OctetString.h"

namespace {

using namespace zdtest;

// Passes the length explicitly so that a zero octet inside a value takes part in the comparison
// instead of ending it.
std::string text(const BinStr& s) { return std::string(s.c_str(), static_cast<size_t>(s.getLength())); }

// Each row goes through decoding, the getter for its alternative and encoding again. The
// registered identifier shows the value conversion: the first octet 2A is 42, or 1 * 40 + 2, which
// gives "1 2", and the octets 03 and 04 add "3 4".
TEST(GeneralName, EachAlternativeThroughItsGetter) {
  const Bytes dir = nameDer({{P("c", "KR")}, {P("cn", "Hong")}});
  struct Case {
    Bytes der;
    int choice;
    std::string value;  // what the typed getter yields (hex for octets)
  } cases[] = {
      {tlv(0x81, "a@b.kr"), RGeneralName::kRfc822Name, "a@b.kr"},
      {tlv(0x82, "www.test.kr"), RGeneralName::kDnsName, "www.test.kr"},
      {tlv(0xA4, dir), RGeneralName::kDirectoryName, "cn=Hong,c=KR"},
      {tlv(0xA4, hex("30 00")), RGeneralName::kDirectoryName, ""},
      {tlv(0x86, "http://x.kr/a"), RGeneralName::kUri, "http://x.kr/a"},
      {tlv(0x87, hex("C0 A8 01 01")), RGeneralName::kIpAddress, "c0a80101"},
      {tlv(0x87, hex("20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01")), RGeneralName::kIpAddress,
       "20010db8000000000000000000000001"},
      {tlv(0x88, hex("2A 03 04")), RGeneralName::kRegisteredId, "1 2 3 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toHex(c.der));
    RGeneralName gn;
    ASSERT_EQ(0, gn.fromASN1Object(bin(c.der)));
    // Has to stop the test on a mismatch, since the switch below picks the getter from the
    // expected choice and a getter for another alternative would reinterpret the octets.
    ASSERT_EQ(c.choice, gn.getBitMask());
    BinStr got;
    switch (c.choice) {
      case RGeneralName::kRfc822Name: got = gn.getRFC822Name(); break;
      case RGeneralName::kDnsName: got = gn.getDNSName(); break;
      case RGeneralName::kDirectoryName: got = gn.getDNformDirectoryName(); break;
      case RGeneralName::kUri: got = gn.getUniformResourceIdentifier(); break;
      // Addresses are compared as hex because they hold zero octets, as the IPv6 row does in most
      // of its length.
      case RGeneralName::kIpAddress: got = BinStr(hexOf(gn.getIPAddress()).c_str()); break;
      case RGeneralName::kRegisteredId: got = gn.getRegisteredID(); break;
    }
    // Getters return their value directly and report failure through the status, so it must be
    // read right after the call. The empty directory name gives empty text, and the status is what
    // marks it as a success.
    EXPECT_EQ(0, gn.getStatus());
    EXPECT_EQ(c.value, text(got));
    EXPECT_EQ(toHex(c.der), hexOf(BinStr(gn.toASN1Object())));
    // The raw value is the complete element including its context tag; the vector test at the end
    // of the file relies on this when it replaces the first octet.
    EXPECT_EQ(toHex(c.der), hexOf(gn.getRawValue()));
  }
}

// Code 3 means a readable element whose tag is no alternative: a universal SEQUENCE, context tag
// [9] when the last one is [8], or an application tag. Code 2 means that no element could be read,
// as with 82 05 41, which announces five octets and has one.
TEST(GeneralName, RefusesWhatIsNoAlternative) {
  struct Case {
    const char* der;
    int rc;
  } cases[] = {{"30 03 02 01 00", 3}, {"89 01 00", 3}, {"41 01 00", 3}, {"82 05 41", 2}, {"", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    RGeneralName gn;
    EXPECT_EQ(c.rc, gn.fromASN1Object(binHex(c.der)));
    EXPECT_EQ(0, gn.getBitMask());
  }
  // Encoding an object that never received a value yields empty output plus status 1, so a caller
  // that ignores the status would write nothing where a name belongs.
  RGeneralName fresh;
  EXPECT_TRUE(fresh.toASN1Object().isEmpty());
  EXPECT_EQ(1, fresh.getStatus());
  EXPECT_NE(nullptr, std::strstr(fresh.getErrorMessage().c_str(), "Any component does not chosen."));

  // A getter for another alternative reinterprets and fails.
  RGeneralName ip;
  // Decoding succeeds although [4] holds an INTEGER instead of a name: the tag alone settles the
  // choice, and the content is examined when a getter asks for it. A decode code of 0 thus says
  // nothing about the inner value.
  ASSERT_EQ(0, ip.fromASN1Object(binHex("A4 03 02 01 00")));
  ip.getDNformDirectoryName();
  EXPECT_EQ(1, ip.getStatus());
  ip.getRegisteredID();
  EXPECT_EQ(1, ip.getStatus());
}

TEST(GeneralName, TaggedFormsAndDirectoryNames) {
  // Marked [1] EXPLICIT: the alternative is the one component of the tag.
  RGeneralName tagged;
  // The tagging has to be set before decoding, because it tells the decoder to expect an outer
  // element. Tag number 1 in the context class 0x80, with the constructed bit 0x20, gives the
  // octet A1.
  tagged.setExplicit(1, 0x80);
  const Bytes der = tlv(0xA1, tlv(0x82, "host.kr"));
  ASSERT_EQ(0, tagged.fromASN1Object(bin(der)));
  EXPECT_EQ(RGeneralName::kDnsName, tagged.getBitMask());
  EXPECT_EQ("host.kr", text(tagged.getDNSName()));
  EXPECT_EQ(toHex(der), hexOf(BinStr(tagged.toASN1Object())));

  // The comma and equals sign inside the value make the text comparison below depend on escaping:
  // both paths must give "o=x\,o\=y,c=KR".
  const Bytes name = nameDer({{P("c", "KR")}, {U("o", "x,o=y")}});
  RRDNSequence rdn(bin(name));
  RGeneralName dir;
  // The name keeps its own SEQUENCE tag inside the A4 element, since a Name is a CHOICE and its
  // context tag is therefore explicit.
  ASSERT_EQ(0, dir.setDirectoryName(rdn));
  EXPECT_EQ(RGeneralName::kDirectoryName, dir.getBitMask());
  EXPECT_EQ(toHex(tlv(0xA4, name)), hexOf(BinStr(dir.toASN1Object())));
  BinStr expected;
  ASSERT_EQ(0, UDNSettings::RDN2Str(rdn, expected));
  EXPECT_EQ(text(expected), text(dir.getDNformDirectoryName()));

  // otherName: the type-id and the whole [0] value.
  const Bytes value = tlv(0xA0, tlv(0x0C, "id"));
  RGeneralName other;
  ASSERT_EQ(0, other.fromASN1Object(bin(tlv(0xA0, cat({hex("06 03 2A 03 04"), value})))));
  EXPECT_EQ(RGeneralName::kOtherName, other.getBitMask());
  BinStr typeId;
  EXPECT_EQ(toHex(value), hexOf(other.getOtherName(typeId)));
  EXPECT_STREQ("1 2 3 4", typeId.c_str());
  RGeneralName notOther;
  // An INTEGER stands where the type-id should be. As with the directory name, decoding accepts it
  // and getOtherName reports the failure.
  ASSERT_EQ(0, notOther.fromASN1Object(bin(tlv(0xA0, hex("02 01 00")))));
  notOther.getOtherName(typeId);
  EXPECT_EQ(1, notOther.getStatus());
  // Under a primitive [0] the otherName SEQUENCE is refused, not read as one.
  RGeneralName primitive;
  // The first octet 80 differs from A0 in the constructed bit alone; the content is the same as in
  // the good case, so the refusal comes from that bit.
  ASSERT_EQ(0, primitive.fromASN1Object(bin(tlv(0x80, cat({hex("06 03 2A 03 04"), value})))));
  primitive.getOtherName(typeId);
  EXPECT_EQ(1, primitive.getStatus());

  RGeneralNames list;
  ASSERT_EQ(0, list.fromASN1Object(bin(tlv(0x30, cat({tlv(0x82, "a"), tlv(0x86, "b")})))));
  EXPECT_EQ(2, list.getCount());
  EXPECT_EQ(toHex(tlv(0x86, "b")), hexOf(list.get(1)));
  // Indexes start at 0, so 2 is one past the end of this two-element list. The returned value is
  // ignored because the status carries the error.
  list.get(2);
  EXPECT_EQ(1, list.getStatus());
}

TEST(X400Address, BuiltInStandardAttributesAndTheirCodes) {
  const Bytes country = tlv(0x61, tlv(0x13, "KR"));
  const Bytes personal = tlv(0xA5, cat({tlv(0x80, "Hong"), tlv(0x81, "Gil")}));
  const Bytes standard = tlv(0x30, cat({country, tlv(0x83, "Org"), personal}));
  RORAddress address;
  ASSERT_EQ(0, address.fromASN1Object(bin(tlv(0x30, standard)))) << address.getErrorMessage().c_str();
  // The mask records optional components. The standard attributes are mandatory, so it is 0
  // although they are present.
  EXPECT_EQ(0, address.getBitMask());
  RBuiltInStandardAttributes& bsa = address.getBuiltInStandardAttributes();
  // 0x0A1 is 0x01 + 0x20 + 0x80, one bit for each of the three components supplied, by their
  // position in the structure: country name first, organization name sixth, personal name eighth.
  EXPECT_EQ(0x0A1u, bsa.getBitMask());
  EXPECT_EQ(RCountryName::kPrintable, bsa.getCountry_name().getBitMask());
  EXPECT_EQ("KR", text(bsa.getCountry_name().getIso_3166_alpha2_code()));
  EXPECT_EQ("Org", text(bsa.getOrganization_name()));
  // The surname is mandatory and has no share in the mask, even though it was decoded; leaving it
  // out is an error, as the first case below shows.
  EXPECT_EQ(RPersonalName::kGivenName, bsa.getPersonal_name().getBitMask());
  EXPECT_EQ("Hong", text(bsa.getPersonal_name().getSurName()));
  EXPECT_EQ("Gil", text(bsa.getPersonal_name().getGiven_name()));

  // Handed in with its [3] identifier: not rewritten, refused.
  EXPECT_EQ(5, RORAddress().fromASN1Object(bin(tlv(0xA3, standard))));

  // The outer object returns its own code for the component that failed, 22 for the personal name
  // and 6 for the country name, and passes on the inner message. The number in the message is the
  // tag number without its class: 84 is reported as 4, the universal tag 13 hex as 19.
  struct Case {
    const char* what;
    Bytes der;
    int rc;
    const char* text;
  } cases[] = {
      {"personal name without surname", tlv(0x30, tlv(0xA5, tlv(0x81, "Gil"))), 22, "surname component does not exist."},
      {"personal name with [4]", tlv(0x30, tlv(0xA5, cat({tlv(0x80, "H"), tlv(0x84, "x")}))), 22,
       "Unknown optionNumber(4)."},
      {"personal name with a bare PrintableString", tlv(0x30, tlv(0xA5, cat({tlv(0x80, "H"), tlv(0x13, "x")}))), 22,
       "Unknown optionNumber(19)."},
      {"country name IA5String", tlv(0x30, tlv(0x61, tlv(0x16, "KR"))), 6, "Unknown string(22) chosen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RBuiltInStandardAttributes b;
    EXPECT_EQ(c.rc, b.fromASN1Object(bin(c.der)));
    EXPECT_NE(nullptr, std::strstr(b.getErrorMessage().c_str(), c.text)) << b.getErrorMessage().c_str();
  }

  RExtensionAttribute ext;
  // The type must carry [0]; here it carries [1] and gives 5. The next call adds a third element
  // after a valid pair and gives 2.
  EXPECT_EQ(5, ext.fromASN1Object(bin(tlv(0x30, cat({tlv(0x81, hex("01")), tlv(0xA1, hex("05 00"))})))));
  EXPECT_EQ(2, ext.fromASN1Object(bin(tlv(0x30, cat({tlv(0x80, hex("01")), tlv(0xA1, hex("05 00")), hex("05 00")})))));
  ASSERT_EQ(0, ext.fromASN1Object(bin(tlv(0x30, cat({tlv(0x80, hex("00 80")), tlv(0xA1, hex("05 00"))})))));
  BinStr type;
  EXPECT_EQ(0, ext.getExtensionAttributeType(type));
  // The leading 00 keeps the INTEGER 128 positive in its encoding. The getter drops it, whereas
  // getValue below keeps its A1 tag and length.
  EXPECT_EQ("80", hexOf(type));
  EXPECT_EQ("a1020500", hexOf(ext.getValue()));

  RBuiltInDomainDefinedAttribute dda;
  EXPECT_EQ(8, dda.fromASN1Object(bin(tlv(0x30, cat({tlv(0x13, "t"), tlv(0x16, "v")})))));
  EXPECT_NE(nullptr, std::strstr(dda.getErrorMessage().c_str(), "m_value component is not ASN1_TAG_PRINTIBLESTRING."));
}

TEST(EdiPartyName, PartyNameAndDirectoryStrings) {
  REDIPartyName edi;
  // The [5] tag of the GeneralName is accepted here in place of the SEQUENCE tag used further
  // down, so no octet has to be replaced first, unlike with RORAddress.
  ASSERT_EQ(0, edi.fromASN1Object(bin(tlv(0xA5, tlv(0xA1, tlv(0x0C, "Party"))))));
  EXPECT_EQ(0, edi.getBitMask());
  EXPECT_EQ(RDirectoryString::kUTF8, edi.getPartyName().getBitMask());
  // The UTF-8 alternative comes back with two octets per character, low octet first: "Party" is 10
  // octets starting 50 00. The BMPString below is returned as stored, high octet first.
  EXPECT_EQ(toHex(bytes(std::string("P\0a\0r\0t\0y\0", 10))), hexOf(edi.getPartyName().getUTF8String()));

  ASSERT_EQ(0, edi.fromASN1Object(bin(tlv(0x30, cat({tlv(0xA0, tlv(0x13, "As")), tlv(0xA1, tlv(0x1E, hex("00 41")))})))));
  EXPECT_EQ(REDIPartyName::kNameAssigner, edi.getBitMask());
  EXPECT_EQ("As", text(edi.getNameAssigner().getPrintableString()));
  EXPECT_EQ("0041", hexOf(edi.getPartyName().getBMPString()));

  // The assigner alone is not enough, since the party name is mandatory.
  EXPECT_EQ(7, edi.fromASN1Object(bin(tlv(0x30, tlv(0xA0, tlv(0x13, "As"))))));
  RDirectoryString ds;
  EXPECT_EQ(7, ds.fromASN1Object(bin(tlv(0x16, "x"))));
  EXPECT_NE(nullptr, std::strstr(ds.getErrorMessage().c_str(), "Unknown component is chosen."));
}

// The two files of python3-cryptography-vectors whose subject alternative
// name holds these alternatives.  Both are malformed inside: the address is
// a bare PrintableString (A3 03 13 01 61), the party name a primitive [1]
// around a PrintableString; each fails with its code.
TEST(GeneralName, CryptographyVectorsX400AndEdiPartyName) {
  struct Case {
    const char* file;
    int choice;
    int rc;
  } cases[] = {{"san_x400address.der", RGeneralName::kX400Address, 5},
               {"san_edipartyname.der", RGeneralName::kEdiPartyName, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes cert = readFile(cryptoVectorsDir() + "/x509/" + c.file);
    // The extension value: the one GeneralNames in the certificate.
    const Bytes sanOid = hex("06 03 55 1D 11");
    // Searches the raw octets for the encoded identifier instead of decoding the certificate, and
    // takes the first hit.
    auto at = std::search(cert.begin(), cert.end(), sanOid.begin(), sanOid.end());
    ASSERT_NE(at, cert.end());
    size_t off = static_cast<size_t>(at - cert.begin()) + sanOid.size();
    // The optional critical flag is a BOOLEAN of three octets, tag, length and value, standing
    // between the identifier and the OCTET STRING.
    if (cert[off] == 0x01) off += 3;  // critical
    ASSERT_EQ(0x04, cert[off]);
    ASN1OctetString value;
    // The input runs to the end of the certificate because the length of the value is not known
    // here; the decoder takes the first element and tolerates what follows it.
    ASSERT_EQ(0, value.fromASN1Object(bin(Bytes(cert.begin() + static_cast<long>(off), cert.end()))));
    RGeneralNames names;
    ASSERT_EQ(0, names.fromASN1Object(value.getValue()));
    ASSERT_GE(names.getCount(), 1);
    RGeneralName gn;
    ASSERT_EQ(0, gn.fromASN1Object(BinStr(names.get(0))));
    ASSERT_EQ(c.choice, gn.getBitMask());
    BinStr raw(gn.getRawValue());
    if (c.choice == RGeneralName::kX400Address) {
      // Turns A3 03 13 01 61 into 30 03 13 01 61, so that decoding gets past the outer tag to the
      // bare PrintableString. An unreplaced [3] tag also gives 5, so the code alone would not
      // reveal that this step was lost.
      raw.setAt(0, 0x30);
      RORAddress address;
      EXPECT_EQ(c.rc, address.fromASN1Object(raw)) << address.getErrorMessage().c_str();
    } else {
      REDIPartyName edi;
      EXPECT_EQ(c.rc, edi.fromASN1Object(raw)) << edi.getErrorMessage().c_str();
    }
  }
}

}  // namespace
