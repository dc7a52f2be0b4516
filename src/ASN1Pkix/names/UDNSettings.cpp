#include "src/ASN1Pkix/names/UDNSettings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/KscConv.h"
#include "src/ASN1/ASN1String.h"

namespace {

// The attribute types DN text knows: the OID text the records give, the
// short name written, and the code under which keys of DN text compare.
struct Attribute {
  const char* oid;
  const char* shortName;
  int code;
};
constexpr Attribute kAttributes[] = {
    {"2 5 4 6", "c", 3},
    {"2 5 4 10", "o", 2},
    {"2 5 4 11", "ou", 1},
    {"2 5 4 3", "cn", 0},
    {"2 5 4 7", "l", 4},
    {"1 2 840 113549 1 9 1", "e", 5},
    {"2 5 4 8", "s", 6},
    {"2 5 4 9", "street", 7},
    {"2 5 4 4", "sn", 8},
    {"2 5 4 5", "serialNumber", 9},
    {"2 5 4 12", "title", 10},
    {"2 5 4 15", "businessCategory", 11},
    {"2 5 4 42", "givenName", 12},
    {"2 5 4 43", "initials", 13},
    {"2 5 4 44", "generationQualifier", 14},
    {"2 5 4 46", "dnQualifier", 15},
    {"0 9 2342 19200300 100 1 25", "dc", 16},
};
constexpr int kMaxKey = 15;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(unsigned char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isPrintableChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr(" '()+,-./:=?", c);
}
// Characters a value may not hold bare in DN text.
bool isSpecial(unsigned char c) { return c && std::strchr(",+\"\\<>;=", c); }

const Attribute* byOid(const BinStr& oid) {
  for (const Attribute& a : kAttributes)
    if (oid == a.oid) return &a;
  return nullptr;
}

// The code of a key of DN text, compared without case; -1 outside the table.
int keyCode(const unsigned char* key, int n) {
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
  auto is = [&](const char* name) {
    int k = 0;
    for (; k < n && name[k]; ++k)
      if (upper(key[k]) != upper(static_cast<unsigned char>(name[k]))) return false;
    return k == n && name[k] == 0;
  };
  if (is("ST")) return 7;
  for (const Attribute& a : kAttributes)
    if (is(a.shortName)) return a.code;
  return -1;
}
int keyCode(const BinStr& key) { return keyCode(key.data(), key.getLength()); }

// Appends a value to DN text with the RFC 4514 escapes; control
// characters as \HH so that no rendered name can break a line or a field.
void appendEscaped(BinStr& out, const BinStr& value) {
  const unsigned char* p = value.data();
  const int n = value.getLength();
  for (int i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c < 0x20 || c == 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "\\%02X", c);
      out += hex;
      continue;
    }
    if (isSpecial(c) || (i == 0 && (c == '#' || c == ' ')) || (i == n - 1 && c == ' ')) out += '\\';
    out += static_cast<char>(c);
  }
}

// One item of DN text: [keyStart, keyEnd) and [valStart, valEnd) index the
// text; sep is the separator after the value ("," or "+"), 0 for the last.
struct Item {
  int keyStart, keyEnd, valStart, valEnd;
  char sep;
};

// Reads the items of DN text (up to its first zero byte), the one way
// every reader splits it.  Items end at an unescaped "," or "+"; a piece
// without an unescaped "=" continues the value before it (so "cn=Kim, Lee"
// is one item), and a value is everything after the first unescaped "=".
// A backslash takes a special character or two hex digits with it.
// 2 for malformed text: a backslash before anything else, text that does
// not begin with an item, a key made of blanks, or a key longer than 15
// bytes and none of the table.
int readItems(const BinStr& text, std::vector<Item>& items) {
  const unsigned char* t = text.data();
  const int n = static_cast<int>(strnlen(text.c_str(), static_cast<size_t>(text.getLength())));
  std::vector<bool> plain(static_cast<size_t>(n) + 1, true);
  for (int i = 0; i < n;) {
    if (t[i] != '\\') {
      ++i;
      continue;
    }
    int take = 0;
    if (i + 2 < n && isHex(t[i + 1]) && isHex(t[i + 2])) {
      take = 2;
    } else if (i + 1 < n && (isSpecial(t[i + 1]) || t[i + 1] == '#' || t[i + 1] == ' ')) {
      take = 1;
    } else {
      return 2;
    }
    for (int k = 0; k <= take; ++k) plain[i + k] = false;
    i += 1 + take;
  }
  auto trimEnd = [&](int start, int end) {
    while (end > start && plain[end - 1] && isBlank(t[end - 1])) --end;
    return end;
  };

  for (int start = 0; start <= n;) {
    int end = start;
    while (end < n && !(plain[end] && (t[end] == ',' || t[end] == '+'))) ++end;
    const char sep = end < n ? static_cast<char>(t[end]) : 0;
    int eq = start;
    while (eq < end && !(plain[eq] && t[eq] == '=')) ++eq;
    if (eq == end) {
      if (items.empty()) return 2;
      Item& last = items.back();
      last.valEnd = trimEnd(last.valStart, end);
      last.sep = sep;
    } else {
      Item it{};
      it.keyStart = start;
      while (it.keyStart < eq && isBlank(t[it.keyStart])) ++it.keyStart;
      it.keyEnd = trimEnd(it.keyStart, eq);
      // Keys are short, but for the longest names of the table itself
      // ("businessCategory", "generationQualifier"), which RDN2Str writes.
      const int keyLen = it.keyEnd - it.keyStart;
      if (eq != start && (keyLen == 0 || (keyLen > kMaxKey && keyCode(t + it.keyStart, keyLen) < 0))) return 2;
      int vs = eq + 1;
      while (vs < end && plain[vs] && isBlank(t[vs])) ++vs;
      it.valStart = vs;
      it.valEnd = trimEnd(vs, end);
      it.sep = sep;
      items.push_back(it);
    }
    start = end + 1;
  }
  return 0;
}

bool hasZero(const BinStr& s) { return std::memchr(s.data(), 0, static_cast<size_t>(s.getLength())) != nullptr; }

// UCS-2 between byte orders, in place; false for an odd length.
bool swapUnits(BinStr& s) {
  const int n = s.getLength();
  if (n % 2 != 0) return false;
  std::vector<uint8_t> units(s.data(), s.data() + n);
  if (n > 0) SwapUcs2Bytes(units.data(), n);
  s.setData(units.data(), n);
  return true;
}

BinStr slice(const BinStr& text, int start, int end) { return BinStr(text.data() + start, end - start); }

// The value of an item as it compares: escapes resolved, runs of blanks
// collapsed, upper-cased when it holds PrintableString characters only.
BinStr comparableItemValue(const BinStr& text, const Item& it) {
  const unsigned char* t = text.data();
  BinStr raw;
  for (int i = it.valStart; i < it.valEnd;) {
    if (t[i] == '\\' && i + 1 < it.valEnd) {
      if (i + 2 < it.valEnd && isHex(t[i + 1]) && isHex(t[i + 2])) {
        raw += static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
        i += 3;
      } else {
        raw += static_cast<char>(t[i + 1]);
        i += 2;
      }
    } else {
      raw += static_cast<char>(t[i++]);
    }
  }
  BinStr out;
  for (int i = 0; i < raw.getLength(); ++i) {
    unsigned char c = raw.data()[i];
    if (isBlank(c)) {
      if (i > 0 && isBlank(raw.data()[i - 1])) continue;
      c = ' ';
    }
    out += static_cast<char>(c);
  }
  UDNSettings::UpperIfPrintable(out);
  return out;
}

struct KeyedValue {
  int code;
  BinStr value;
};

// 0, 2 (bad key) or notInTable (a key outside the attribute table),
// whichever the items meet first.
int readKeyedValues(const BinStr& text, int notInTable, std::vector<KeyedValue>& out) {
  std::vector<Item> items;
  // The items before a bad key are read all the same: a key outside the
  // table among them is met first.
  const int badKey = readItems(text, items);
  for (const Item& it : items) {
    int code = keyCode(slice(text, it.keyStart, it.keyEnd));
    if (code < 0) return notInTable;
    out.push_back({code, comparableItemValue(text, it)});
  }
  return badKey != 0 ? 2 : 0;
}

// One attribute of an RDN as the name comparisons read it.
struct RdnAttribute {
  BinStr type;
  BinStr value;  // the value's DER
};

// The attributes of RDN i of name, for the name comparisons: an RDN is a
// set, so a multi-valued one (CN+serialNumber) is read whole.  Codes, in
// order: RDN not decodable, no attribute, attribute not decodable, type
// unreadable, value unreadable (first + 0 .. first + 4).
int rdnAttributes(RRDNSequence& name, int i, int first, std::vector<RdnAttribute>& out) {
  out.clear();
  RRelativeDistinguishedName rdn;
  if (rdn.fromASN1Object(BinStr(name.get(i))) != 0 || name.getStatus() != 0) return first;
  if (rdn.getCount() < 1) return first + 1;
  for (int j = 0; j < rdn.getCount(); ++j) {
    RAttributeTypeAndValue atv;
    if (atv.fromASN1Object(BinStr(rdn.get(j))) != 0 || rdn.getStatus() != 0) return first + 2;
    RdnAttribute a;
    a.type = atv.getType();
    if (atv.getStatus() != 0) return first + 3;
    a.value = atv.getValue();
    if (atv.getStatus() != 0) return first + 4;
    out.push_back(a);
  }
  return 0;
}

// Whether two attribute values name the same thing: the same string type,
// equal decoded octets (or equal once blanks are collapsed).  0 equal, 16 not,
// else the failing step's code.
int compareValues(const BinStr& outerDer, const BinStr& innerDer) {
  ASN1Object outer, inner;
  if (outer.fromASN1Object(outerDer) != 0) return 12;
  if (inner.fromASN1Object(innerDer) != 0) return 13;
  if (outer.getTaggedType() != inner.getTaggedType() || outer.getPrimitiveTag() != inner.getPrimitiveTag()) return 16;
  BinStr a(outerDer), b(innerDer);
  if (UDNSettings::GetComparableValue(outer.getPrimitiveTag(), a) != 0) return 14;
  if (UDNSettings::GetComparableValue(inner.getPrimitiveTag(), b) != 0) return 15;
  if (a == b) return 0;
  UDNSettings::NormalizeSpaces(true, a);
  UDNSettings::NormalizeSpaces(true, b);
  return a == b ? 0 : 16;
}

// RDN i of outer against RDN i of inner: the same number of attributes, and
// each attribute of outer equal to its own attribute of inner, in any
// order (value equality is an equivalence, so taking the first free equal
// one never misses a pairing).
int compareRdnAt(RRDNSequence& outer, RRDNSequence& inner, int i) {
  std::vector<RdnAttribute> outerAttrs, innerAttrs;
  int rc = rdnAttributes(outer, i, 2, outerAttrs);
  if (rc != 0) return rc;
  rc = rdnAttributes(inner, i, 7, innerAttrs);
  if (rc != 0) return rc;
  if (outerAttrs.size() != innerAttrs.size()) return 16;
  std::vector<bool> used(innerAttrs.size(), false);
  for (const RdnAttribute& o : outerAttrs) {
    bool found = false;
    for (size_t k = 0; k < innerAttrs.size() && !found; ++k) {
      if (used[k] || innerAttrs[k].type != o.type) continue;
      rc = compareValues(o.value, innerAttrs[k].value);
      if (rc != 0 && rc != 16) return rc;
      if (rc == 0) used[k] = found = true;
    }
    if (!found) return 16;
  }
  return 0;
}

bool sameEncoding(const RRDNSequence& a, const RRDNSequence& b) {
  if (a.getCount() != b.getCount()) return false;
  for (int i = 0; i < a.getCount(); ++i) {
    if (!a.view(i).sameBytes(b.view(i))) return false;
  }
  return true;
}

// compareRdnAt of every RDN of name against itself: each step of the first
// side, whose failure decides first, and 0 when all read.
int readsAsComparable(const RRDNSequence& nameIn) {
  RRDNSequence name(nameIn);
  std::vector<RdnAttribute> attrs;
  for (int i = 0; i < name.getCount(); ++i) {
    const int rc = rdnAttributes(name, i, 2, attrs);
    if (rc != 0) return rc;
    for (RdnAttribute& a : attrs) {
      ASN1Object parsed;
      if (parsed.fromASN1Object(a.value) != 0) return 12;
      if (UDNSettings::GetComparableValue(parsed.getPrimitiveTag(), a.value) != 0) return 14;
    }
  }
  return 0;
}

// The rendering of one value by its string type: the CP949 text, or the
// code of the step that failed.  A value holding a zero octet is refused:
// it would cut the text short of what the certificate says.
int valueText(const BinStr& der, int tag, BinStr& text) {
  // T61String, PrintableString and IA5String: the contents as they are.
  if (tag == 20 || tag == 19 || tag == 22) {
    ASN1T61String t61;
    ASN1PrintableString printable;
    ASN1IA5String ia5;
    ASN1Object& s = tag == 20 ? static_cast<ASN1Object&>(t61)
                    : tag == 19 ? static_cast<ASN1Object&>(printable)
                                : static_cast<ASN1Object&>(ia5);
    const int decodeCode = tag == 20 ? 6 : tag == 19 ? 8 : 19;
    if (s.fromASN1Object(der) != 0) return decodeCode;
    text = s.getValue();
    if (s.getStatus() != 0 || hasZero(text)) return decodeCode + 1;
    return 0;
  }
  BinStr ucs2;
  int convertCode = 0;
  if (tag == 12) {
    ASN1UTF8String u;
    if (u.fromASN1Object(der) != 0) return 12;
    ucs2 = u.getValueAsUCS2();
    if (u.getStatus() != 0) return 13;
    convertCode = 14;
  } else if (tag == 30) {
    ASN1BMPString b;
    if (b.fromASN1Object(der) != 0) return 15;
    ucs2 = b.getValue();
    if (b.getStatus() != 0) return 16;
    if (!swapUnits(ucs2)) return 17;
    convertCode = 18;
  } else {
    return tag == 28 ? 10 : 21;
  }
  if (Ucs2ToKsc(ucs2, text) != 0 || hasZero(text)) return convertCode;
  return 0;
}

}  // namespace

int UDNSettings::RDN2Str(const RRDNSequence& nameIn, BinStr& text) {
  text.clear();
  RRDNSequence name(nameIn);
  for (int i = name.getCount() - 1; i >= 0; --i) {
    RRelativeDistinguishedName rdn;
    if (rdn.fromASN1Object(BinStr(name.get(i))) != 0 || name.getStatus() != 0) return 1;
    for (int j = 0; j < rdn.getCount(); ++j) {
      RAttributeTypeAndValue atv;
      if (atv.fromASN1Object(BinStr(rdn.get(j))) != 0 || rdn.getStatus() != 0) return 2;
      BinStr type(atv.getType());
      if (atv.getStatus() != 0) return 3;
      const Attribute* attr = byOid(type);
      if (!attr) return 4;
      BinStr der(atv.getValue());
      ASN1Object any;
      if (any.fromASN1Object(der) != 0) return 5;
      BinStr value;
      int rc = valueText(der, any.getPrimitiveTag(), value);
      if (rc != 0) return rc;
      if (!text.isEmpty()) text += j > 0 ? '+' : ',';
      text += attr->shortName;
      text += '=';
      appendEscaped(text, value);
    }
  }
  return 0;
}

int UDNSettings::CompareDNString(const BinStr& a, const BinStr& b) {
  if (a.isEmpty() || b.isEmpty()) return 1;
  if (a == b) return 0;
  std::vector<KeyedValue> itemsA, itemsB;
  int rc = readKeyedValues(a, 3, itemsA);
  if (rc != 0) return rc;
  rc = readKeyedValues(b, 4, itemsB);
  if (rc != 0) return rc;
  if (itemsA.size() != itemsB.size()) return 1;
  // Each item of a serves as the match of one item of b at most.
  std::vector<bool> used(itemsA.size(), false);
  for (const KeyedValue& kb : itemsB) {
    bool found = false;
    for (size_t k = 0; k < itemsA.size() && !found; ++k) {
      if (used[k] || itemsA[k].code != kb.code || itemsA[k].value != kb.value) continue;
      used[k] = true;
      found = true;
    }
    if (!found) return 1;
  }
  return 0;
}

int UDNSettings::CompareByName(const RRDNSequence& aIn, const RRDNSequence& bIn) {
  // Equal bytes (the usual case: an issuer against its CA's subject) name
  // the same thing; what the comparison of a name with itself can still
  // refuse is the first side's reading, checked on that side alone.
  if (sameEncoding(aIn, bIn)) return readsAsComparable(aIn);
  RRDNSequence a(aIn), b(bIn);
  if (a.getCount() != b.getCount()) return 1;
  for (int i = 0; i < a.getCount(); ++i) {
    int rc = compareRdnAt(a, b, i);
    if (rc != 0) return rc;
  }
  return 0;
}

int UDNSettings::IncludeByName(const RRDNSequence& nameIn, const RRDNSequence& baseIn) {
  RRDNSequence name(nameIn), base(baseIn);
  if (name.getCount() < base.getCount()) return 1;
  for (int i = 0; i < base.getCount(); ++i) {
    int rc = compareRdnAt(base, name, i);
    if (rc != 0) return rc;
  }
  return 0;
}

int UDNSettings::IncludeAttribute(const char* typeOid, const RRDNSequence& nameIn, BinStr& value) {
  RRDNSequence name(nameIn);
  std::vector<RdnAttribute> attrs;
  for (int i = 0; i < name.getCount(); ++i) {
    const int rc = rdnAttributes(name, i, 1, attrs);
    if (rc != 0) return rc;
    for (const RdnAttribute& a : attrs) {
      if (a.type != typeOid) continue;
      value = a.value;
      return 0;
    }
  }
  return 0;
}

int UDNSettings::DNStr2LdapDN(const BinStr& text, BinStr& ldapDN) {
  if (text.isEmpty()) return 1;
  std::vector<Item> items;
  if (readItems(text, items) != 0) return 2;
  BinStr out;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    const int n = it.valEnd - it.valStart;
    std::vector<char> escaped(static_cast<size_t>(n) * 3 + 1);
    int written = EscapeDNValue(text.c_str() + it.valStart, n, escaped.data());
    BinStr value(escaped.data(), written), utf8;
    out += slice(text, it.keyStart, it.keyEnd);
    out += '=';
    out += KscToUtf8(value, utf8) == 0 ? utf8 : value;
    if (k + 1 < items.size()) out += it.sep ? it.sep : ',';
  }
  ldapDN = out;
  return 0;
}

int UDNSettings::EscapeDNValue(const char* src, int len, char* dst) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  int w = 0;
  for (int i = 0; i < len; ++i) {
    unsigned char c = s[i];
    if (c == '\\' && i + 1 < len) {
      // An escape already made (DN text from RDN2Str) is kept as it is.
      unsigned char next = s[i + 1];
      if (i + 2 < len && isHex(next) && isHex(s[i + 2])) {
        std::memcpy(dst + w, s + i, 3);
        w += 3;
        i += 2;
        continue;
      }
      if (isSpecial(next) || next == '#' || next == ' ') {
        dst[w++] = '\\';
        dst[w++] = static_cast<char>(next);
        ++i;
        continue;
      }
    }
    if (c == 0) {
      std::memcpy(dst + w, "\\00", 3);
      w += 3;
      continue;
    }
    if ((isSpecial(c) && c != '=') || (i == 0 && (c == '#' || c == ' ')) || (i == len - 1 && c == ' ')) dst[w++] = '\\';
    dst[w++] = static_cast<char>(c);
  }
  return w;
}

void UDNSettings::UpperIfPrintable(BinStr& value) {
  const int n = value.getLength();
  for (int i = 0; i < n; ++i)
    if (!isPrintableChar(value.data()[i])) return;
  for (int i = 0; i < n; ++i) {
    unsigned char c = value.data()[i];
    if (c >= 'a' && c <= 'z') value.setAt(i, static_cast<unsigned char>(c - 32));
  }
}

int UDNSettings::GetComparableValue(unsigned char tag, BinStr& value) {
  switch (tag) {
    case 20: {
      ASN1T61String s;
      if (s.fromASN1Object(value) != 0) return 1;
      value = s.getValue();
      return s.getStatus() != 0 ? 2 : 0;
    }
    case 19: {
      ASN1PrintableString s;
      if (s.fromASN1Object(value) != 0) return 3;
      BinStr v(s.getValue());
      if (s.getStatus() != 0) return 4;
      for (int i = 0; i < v.getLength(); ++i) {
        unsigned char c = v.data()[i];
        if (c >= 'A' && c <= 'Z') v.setAt(i, static_cast<unsigned char>(c + 32));
      }
      value = v;
      return 0;
    }
    case 22: {
      ASN1IA5String s;
      if (s.fromASN1Object(value) != 0) return 12;
      value = s.getValue();
      return s.getStatus() != 0 ? 13 : 0;
    }
    case 12: {
      // The UTF-8 octets themselves: the CP949 form would turn every
      // character outside ASCII and Hangul into "?", and two different
      // Hanja names into one.
      ASN1UTF8String s;
      if (s.fromASN1Object(value) != 0) return 5;
      value = s.getValue();
      return s.getStatus() != 0 ? 6 : 0;
    }
    case 30: {
      ASN1BMPString s;
      if (s.fromASN1Object(value) != 0) return 8;
      BinStr v(s.getValue());
      if (s.getStatus() != 0) return 9;
      if (!swapUnits(v)) return 10;
      // UTF-8 keeps every unit and lets blanks be found byte by byte.
      BinStr utf8;
      if (Ucs2ToUtf8(v, utf8) != 0) return 11;
      value = utf8;
      return 0;
    }
    default:
      return 14;
  }
}

void UDNSettings::NormalizeSpaces(bool keepSeparatorBlanks, BinStr& text) {
  BinStr collapsed;
  const unsigned char* p = text.data();
  for (int i = 0; i < text.getLength(); ++i) {
    if (isBlank(p[i])) {
      if (i > 0 && isBlank(p[i - 1])) continue;
      collapsed += ' ';
    } else {
      collapsed += static_cast<char>(p[i]);
    }
  }
  BinStr out;
  const unsigned char* c = collapsed.data();
  const int n = collapsed.getLength();
  for (int i = 0; i < n; ++i) {
    if (c[i] == ' ') {
      if (i == 0 || i == n - 1) continue;
      if (!keepSeparatorBlanks && (c[i - 1] == '=' || c[i + 1] == ',')) continue;
    }
    out += static_cast<char>(c[i]);
  }
  text = out;
}

bool UDNSettings::SameName(const RRDNSequence& a, const RRDNSequence& b) {
  if (CompareByName(a, b) == 0) return true;
  BinStr ta, tb;
  if (RDN2Str(a, ta) != 0 || RDN2Str(b, tb) != 0) return false;
  return !ta.isEmpty() && ta == tb && ta.find("?") < 0;
}
