/*
 * Produces certificates for tests in two ways: assembled octet by octet from a CertSpec, with a
 * filler key and signature so that single fields can be odd or broken, or issued by the openssl
 * command. OIDs and extensions are encoded first and nested into the certificate from the inside
 * out. Lengths come from tlv, so a damaged value still sits in a sound frame. Certificates from
 * openssl share one key in the scratch directory.
 */
#include "tests/process/common/cert_der.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace zdtest {

Bytes oidDer(const std::string& dotted) {
  std::vector<uint64_t> arcs;
  std::stringstream ss(dotted);
  std::string part;
  while (std::getline(ss, part, '.')) arcs.push_back(std::stoull(part));
  Bytes body;
  auto put = [&](uint64_t v) {
    Bytes groups;
    // The loop runs at least once, so arc 0 still gives one octet. 840 gives 06 48, and the high
    // bit set below makes it 86 48.
    do {
      groups.insert(groups.begin(), static_cast<uint8_t>(v & 0x7F));
      v >>= 7;
    } while (v);
    for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
    body.insert(body.end(), groups.begin(), groups.end());
  };
  // The first two arcs share one number, 2.5 giving 85, so dotted needs at least two arcs.
  put(arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
  return tlv(0x06, body);
}

Bytes extensionDer(const std::string& dottedOid, const Bytes& value, bool critical) {
  return tlv(0x30, cat({oidDer(dottedOid), critical ? hex("01 01 FF") : Bytes{}, tlv(0x04, value)}));
}

Bytes buildCert(const CertSpec& certSpec) {
  const Bytes cn = tlv(0x30, tlv(0x31, tlv(0x30, cat({oidDer("2.5.4.3"), tlvS(0x0C, "Test")}))));
  const Bytes alg = tlv(0x30, cat({oidDer(certSpec.sigAlg)}));
  const Bytes validity = tlv(0x30, cat({tlvS(0x17, "200101000000Z"), tlvS(0x17, "300101000000Z")}));
  // Unused-bits octet 00, then 04 and 64 filler octets: the shape of an uncompressed P-256 point.
  const Bytes point = cat({Bytes{0x00, 0x04}, Bytes(64, 0x11)});
  const Bytes spki = tlv(0x30, cat({tlv(0x30, cat({oidDer(certSpec.keyAlg), oidDer("1.2.840.10045.3.1.7")})),
                                    tlv(0x03, point)}));
  Bytes exts;
  if (!certSpec.extensions.empty()) {
    Bytes list;
    for (const Bytes& e : certSpec.extensions) list = cat({list, e});
    exts = tlv(0xA3, tlv(0x30, list));
  }
  // An empty issuer, validity or subject in the spec selects the default.
  const Bytes tbs = tlv(0x30, cat({certSpec.v3 ? tlv(0xA0, hex("02 01 02")) : Bytes{}, tlv(0x02, certSpec.serialContents),
                                   alg, certSpec.issuer.empty() ? cn : certSpec.issuer, certSpec.validity.empty() ? validity : certSpec.validity,
                                   certSpec.subject.empty() ? cn : certSpec.subject, spki, certSpec.extraTbs, exts}));
  return tlv(0x30, cat({tbs, alg, tlv(0x03, hex("00 01 02 03"))}));
}

Bytes opensslCert(const std::string& extSection, const std::string& subj) {
  // Numbered file names keep one call from overwriting another's files.
  static std::atomic<int> counter{0};
  const std::string dir = scratchDir();
  const std::string n = std::to_string(counter++);
  const std::string key = dir + "/p256.key";
  if (!fileExists(key)) openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + shellQuote(key));
  const std::string cfg = dir + "/req" + n + ".cnf";
  const std::string text =
      "[req]\ndistinguished_name=dn\nstring_mask=utf8only\nutf8=yes\n[dn]\n[ext]\n" + extSection + "\n";
  writeFile(cfg, bytes(text));
  const std::string out = dir + "/cert" + n + ".der";
  openssl("req -x509 -new -key " + shellQuote(key) + " -config " + shellQuote(cfg) + " -extensions ext -subj " +
          shellQuote(subj) + " -utf8 -days 30 -set_serial 4660 -outform DER -out " + shellQuote(out));
  return readFile(out);
}

Bytes extensionValue(const Bytes& certDer, const std::string& dottedOid) {
  const Bytes id = oidDer(dottedOid);
  const Bytes der = certDer;
  // The extnID TLV followed by an optional BOOLEAN and the OCTET STRING.
  for (size_t i = 0; i + id.size() < der.size(); ++i) {
    if (!std::equal(id.begin(), id.end(), der.begin() + static_cast<long>(i))) continue;
    size_t p = i + id.size();
    // The critical flag takes three octets: tag, length and value.
    if (der[p] == 0x01) p += 3;
    // The same octets may occur elsewhere, so the search goes on.
    if (der[p] != 0x04) continue;
    size_t len = der[p + 1], hdr = 2;
    if (len & 0x80) {
      size_t n = len & 0x7F;
      len = 0;
      // Long form: 82 01 2C gives 256 + 44 = 300, with a four-octet header.
      for (size_t k = 0; k < n; ++k) len = (len << 8) | der[p + 2 + k];
      hdr = 2 + n;
    }
    return Bytes(der.begin() + static_cast<long>(p + hdr), der.begin() + static_cast<long>(p + hdr + len));
  }
  return {};
}

}  // namespace zdtest
