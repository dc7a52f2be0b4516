// Fuzz target: any input read as a Name renders, compares with itself and
// contains itself; read as DN text it compares with itself and turns into
// the directory form, never reading past the text.
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/names/UDNSettings.h"
#include "tests/fuzz/roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr input(data, static_cast<int>(size));
  RRDNSequence name;
  if (name.fromASN1Object(input) == 0) {
    zdfuzz::rewritesItself(name, input);
    BinStr text, ldap, value;
    UDNSettings::RDN2Str(name, text);
    if (UDNSettings::CompareByName(name, name) == 16 || UDNSettings::IncludeByName(name, name) == 16) __builtin_trap();
    UDNSettings::IncludeAttribute("2 5 4 3", name, value);
    // Rendered text reads back as itself.
    if (!text.isEmpty() && UDNSettings::CompareDNString(text, text) != 0) __builtin_trap();
    UDNSettings::DNStr2LdapDN(text, ldap);
  }
  BinStr ldap, copy(input);
  int rc = UDNSettings::CompareDNString(input, copy);
  if (!input.isEmpty() && rc == 1) __builtin_trap();
  UDNSettings::DNStr2LdapDN(input, ldap);
  BinStr normal(input);
  UDNSettings::NormalizeSpaces(false, normal);
  return 0;
}
