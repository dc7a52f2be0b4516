// The directory form of rendered names parses with libldap's LDAPv3 DN
// parser into the same RDNs, types and UTF-8 values: escapes survive, and a
// value holding separators stays one value.
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "tests/pkix/names/name_der.h"

#include <gtest/gtest.h>

#ifdef ZD_HAVE_LDAP
#include <ldap.h>

namespace {

using namespace zdtest;

// Each case goes through the whole chain: DER is decoded into a name, RDN2Str renders it,
// DNStr2LdapDN turns that text into the directory form, and libldap parses it back. Comparing at
// the far end shows a missing or doubled escape as a wrong value or a wrong number of parts.
TEST(LdapDn, RenderedNamesParseBackIntoTheirValues) {
  struct Ava {
    std::string type, value;
  };
  struct Case {
    Bytes der;
    // The inner list has more than one entry for a multi-valued RDN: cn=a with sn=b must stay one
    // RDN of two values.
    std::vector<std::vector<Ava>> rdns;  // as libldap lists them: last RDN first
  } cases[] = {
      {nameDer({{P("c", "KR")}, {U("o", "\xed\x95\x9c\xea\xb5\xad")}, {U("cn", "\xed\x99\x8d\xea\xb8\xb8\xeb\x8f\x99")}}),
       {{{"cn", "\xed\x99\x8d\xea\xb8\xb8\xeb\x8f\x99"}}, {{"o", "\xed\x95\x9c\xea\xb5\xad"}}, {{"c", "KR"}}}},
      {nameDer({{P("c", "KR")}, {U("cn", "x,o=Other")}}), {{{"cn", "x,o=Other"}}, {{"c", "KR"}}}},
      {nameDer({{U("cn", "a+b\"c\\d<e>f;g")}}), {{{"cn", "a+b\"c\\d<e>f;g"}}}},
      {nameDer({{U("cn", "#lead")}, {U("o", " both ")}}), {{{"o", " both "}}, {{"cn", "#lead"}}}},
      {nameDer({{P("c", "KR")}, {P("cn", "a"), P("sn", "b")}}), {{{"cn", "a"}, {"sn", "b"}}, {{"c", "KR"}}}},
      {nameDer({{{"cn", 0x1E, hex("AE 40 00 2C")}}}), {{{"cn", "\xea\xb9\x80,"}}}},
  };
  for (const Case& c : cases) {
    BinStr text, ldapText;
    RRDNSequence name(bin(c.der));
    ASSERT_EQ(0, UDNSettings::RDN2Str(name, text));
    ASSERT_EQ(0, UDNSettings::DNStr2LdapDN(text, ldapText));
    SCOPED_TRACE(ldapText.c_str());
    LDAPDN dn = nullptr;
    ASSERT_EQ(LDAP_SUCCESS, ldap_str2dn(ldapText.c_str(), &dn, LDAP_DN_FORMAT_LDAPV3));
    size_t r = 0;
    // libldap ends both the RDN array and each RDN's value array with a null pointer. The
    // assertions inside stop the walk before an extra element would index past the expected lists.
    for (; dn && dn[r]; ++r) {
      ASSERT_LT(r, c.rdns.size());
      size_t a = 0;
      for (; dn[r][a]; ++a) {
        ASSERT_LT(a, c.rdns[r].size());
        const LDAPAVA* ava = dn[r][a];
        EXPECT_EQ(c.rdns[r][a].type, std::string(ava->la_attr.bv_val, ava->la_attr.bv_len));
        EXPECT_EQ(c.rdns[r][a].value, std::string(ava->la_value.bv_val, ava->la_value.bv_len));
      }
      EXPECT_EQ(c.rdns[r].size(), a);
    }
    // The assertions in the loop catch too many RDNs; the final count catches too few.
    EXPECT_EQ(c.rdns.size(), r);
    ldap_dnfree(dn);
  }
}

}  // namespace
#endif
