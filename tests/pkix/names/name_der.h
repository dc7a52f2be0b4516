// Building DER by hand in the name and extension tests: TLVs, attributes
// and Names from (type, string tag, value) triples.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/pkix/records/record_testutil.h"

namespace zdtest {

inline Bytes tlv(uint8_t tag, const std::string& content) { return tlv(tag, bytes(content)); }

// Attribute types by short name.
inline Bytes typeOid(const std::string& t) {
  if (t == "e") return hex("06 09 2A 86 48 86 F7 0D 01 09 01");
  if (t == "x") return hex("06 03 55 04 41");  // pseudonym: outside the DN table
  static const char* const names[] = {"cn", "sn", "serialNumber", "c", "l", "s", "street", "o", "ou"};
  for (int i = 0; i < 9; ++i)
    if (t == names[i]) return Bytes{0x06, 0x03, 0x55, 0x04, static_cast<uint8_t>(3 + i)};
  return {};
}

struct Attr {
  std::string type;
  uint8_t tag;  // 0x13 PrintableString, 0x0C UTF8String, 0x1E BMPString ...
  Bytes value;
};
inline Attr P(const std::string& t, const std::string& v) { return {t, 0x13, bytes(v)}; }
inline Attr U(const std::string& t, const std::string& v) { return {t, 0x0C, bytes(v)}; }

inline Bytes atv(const Attr& a) { return tlv(0x30, cat({typeOid(a.type), tlv(a.tag, a.value)})); }
// One RDN per inner list, in encoding order.
inline Bytes nameDer(std::initializer_list<std::vector<Attr>> rdns) {
  Bytes seq;
  for (const auto& rdn : rdns) {
    Bytes set;
    for (const Attr& a : rdn) {
      Bytes one = atv(a);
      set.insert(set.end(), one.begin(), one.end());
    }
    Bytes s = tlv(0x31, set);
    seq.insert(seq.end(), s.begin(), s.end());
  }
  return tlv(0x30, seq);
}

}  // namespace zdtest
