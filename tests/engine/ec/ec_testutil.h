// Helpers of the curve tests: the six curves by name, numbers from hex, and
// the labelled hex blocks of `openssl ... -text` output.
#pragma once
#include <string>
#include <vector>

#include "common/testutil.h"
#include "engine/ec/ec.h"
#include "engine/bn/modarith.h"
#include "engine/gf2m/gf2m.h"

namespace ectest {

// The tests pass id to the engine calls as the algorithm number, and read binary to tell the
// GF(2^m) curves from the prime ones.
struct NamedCurve {
  const char* name;  // openssl's name
  int id;            // engine id
  void (*setup)(EcCurve*);
  bool binary;
};

// The table is built on first use, so test registration can call this before main, and it then
// lives to the end of the run, so pointers and references into it stay valid.
inline const std::vector<NamedCurve>& curves() {
  static const std::vector<NamedCurve> all = {
      {"sect163k1", 171401, EC_SetCurveK163, true},     {"c2pnb163v1", 171404, EC_SetCurveC2pnb163v1, true},
      {"secp160r1", 171402, EC_SetCurveSecp160r1, false}, {"sect233k1", 171410, EC_SetCurveK233, true},
      {"sect233r1", 171411, EC_SetCurveB233, true},     {"secp224r1", 171412, EC_SetCurveP224, false},
  };
  return all;
}

// Zero is forced to one limb holding 0, so a caller that reads or flips limb[0] finds a defined
// value.
inline void bnFrom(BigNum* r, const zdtest::Bytes& b) {
  BN_FromBytes(r, b.data(), static_cast<int>(b.size()));
  if (r->used == 0) r->used = 1, r->limb[0] = 0;
}
// An odd digit count gets a leading 0: "abc" is read as 0abc, two octets.
inline void bnHex(BigNum* r, const std::string& h) { bnFrom(r, zdtest::hex(h.size() % 2 ? "0" + h : h)); }

inline zdtest::Bytes bnBytes(const BigNum* a) {
  zdtest::Bytes out(static_cast<size_t>(BN_MAX_BYTES));
  out.resize(static_cast<size_t>(BN_ToBytes(out.data(), a)));
  return out;
}
inline std::string bnHexOf(const BigNum* a) { return zdtest::toHex(bnBytes(a)); }

// The hex block under `label` ("priv:", "Prime:"), or the value of a
// one-line "A:    1 (0x1)".
inline zdtest::Bytes textBlock(const std::string& text, const std::string& label) {
  // The newline in the search ties the label to the start of a line; a label at the very start of
  // the text has none and is compared separately.
  size_t at = text.find("\n" + label);
  if (at == std::string::npos && text.compare(0, label.size(), label) == 0) at = 0; else if (at != std::string::npos) ++at;
  if (at == std::string::npos) return {};
  size_t eol = text.find('\n', at);
  std::string first = text.substr(at + label.size(), eol - at - label.size());
  // "1 (0x1)" takes the digits between "(0x" and ")", padded to "01", giving the single octet 01.
  size_t paren = first.find("(0x");
  if (paren != std::string::npos) {
    std::string h = first.substr(paren + 3, first.find(')', paren) - paren - 3);
    if (h.size() % 2) h = "0" + h;
    return zdtest::hex(h);
  }
  // A plain value without a hex form is understood only as "0"; other text without a colon gives
  // an empty result.
  if (first.find_first_not_of(" \t") != std::string::npos && first.find(':') == std::string::npos) {
    std::string v = first.substr(first.find_first_not_of(" \t"));
    return v == "0" ? zdtest::Bytes{0} : zdtest::Bytes{};
  }
  std::string hexText;
  size_t pos = eol + 1;
  // The block ends at the first line that is not indented, normally the next label.
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
    size_t e = text.find('\n', pos);
    hexText += text.substr(pos, e - pos);
    pos = e == std::string::npos ? text.size() : e + 1;
  }
  return zdtest::hex(hexText);
}

}  // namespace ectest
