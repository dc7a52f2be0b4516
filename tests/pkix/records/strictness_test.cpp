// What the structure does not allow is refused, by the decoder of every
// family of signed or protected records alike: one table of identifier,
// length and BIT STRING damages, each applied to an openssl-made (or real)
// certificate, CRL, OCSP response, SignedData, encrypted PKCS#8 key and
// PFX.  Undamaged, each decodes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/crl/TCertificateList.h"
#include "src/ASN1Pkix/ocsp/ROCSPResponse.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"
#include "src/QKProcess/ocsp/POCSPResProcess.h"

namespace {

using zdtest::bin;
using zdtest::Bytes;
using zdtest::openssl;
using zdtest::shellQuote;

using Tlv = zdtest::DerTlv;

std::vector<Tlv> tlvs(const Bytes& der) { return zdtest::derWalk(der); }

// Skips the outermost element (at 0), so the damage lands inside it. The pointer refers into all:
// a row that uses it in a later statement must hold the vector in a variable, as a temporary lasts
// just to the end of the full expression.
const Tlv* first(const std::vector<Tlv>& all, uint8_t id, size_t minLength = 0) {
  for (const Tlv& t : all)
    if (t.id == id && t.length >= minLength && t.at > 0) return &t;
  return nullptr;
}

// A damage: the changed input, or empty when the family has no such part.
using Damage = std::function<Bytes(const Bytes&)>;

// The offset counts from the element's identifier octet: 0 is the tag, header the first content
// octet. One octet changes and no length does. A null element gives empty bytes, which the test
// takes as a row that does not apply.
Bytes setAt(const Bytes& der, const Tlv* t, size_t offset, uint8_t value) {
  if (!t) return {};
  Bytes out = der;
  out[t->at + offset] = value;
  return out;
}

struct Row {
  const char* what;
  Damage damage;
};

// Bit 20 of an identifier marks it constructed: 30 to 10 clears it, while 06 to 26, 02 to 22 and
// 05 to 25 set it. The lengths still fit, so the identifier is the single thing wrong.
const Row kRows[] = {
    {"primitive SEQUENCE (10)", [](const Bytes& d) { return setAt(d, &tlvs(d).at(0), 0, 0x10); }},
    {"under [5] EXPLICIT", [](const Bytes& d) { return zdtest::tlv(0xA5, d); }},
    {"under [APPLICATION 5]", [](const Bytes& d) { return zdtest::tlv(0x65, d); }},
    {"a component after the last member",
     [](const Bytes& d) {
       // The outer header is dropped and built again around the contents plus a NULL (05 00), so
       // the lengths agree and the extra component is the one thing to object to.
       const std::vector<Tlv> all = tlvs(d);
       const Tlv& outer = all.at(0);
       Bytes contents(d.begin() + static_cast<long>(outer.header), d.end());
       contents.push_back(0x05);
       contents.push_back(0x00);
       return zdtest::tlv(d[0], contents);
     }},
    {"first inner SEQUENCE as a SET", [](const Bytes& d) { return setAt(d, first(tlvs(d), 0x30), 0, 0x31); }},
    {"constructed OBJECT IDENTIFIER", [](const Bytes& d) { return setAt(d, first(tlvs(d), 0x06), 0, 0x26); }},
    {"OBJECT IDENTIFIER ending in a continuation",
     [](const Bytes& d) {
       const std::vector<Tlv> all = tlvs(d);
       // The high bit of an octet promises another one. Setting it on the last content octet, 03
       // to 83 for instance, leaves the final subidentifier unfinished.
       const Tlv* t = first(all, 0x06, 2);
       return t ? setAt(d, t, t->header + t->length - 1, static_cast<uint8_t>(d[t->at + t->header + t->length - 1] | 0x80))
                : Bytes();
     }},
    {"OBJECT IDENTIFIER subidentifier led by 80",
     [](const Bytes& d) {
       const std::vector<Tlv> all = tlvs(d);
       // With the high bit of the first content octet clear, the second one begins a new
       // subidentifier, and 80 there is a leading zero: 2A 86 48 becomes 2A 80 48. With it set,
       // the row is passed over.
       const Tlv* t = first(all, 0x06, 3);
       return t && !(d[t->at + t->header] & 0x80) ? setAt(d, t, t->header + 1, 0x80) : Bytes();
     }},
    {"constructed INTEGER", [](const Bytes& d) { return setAt(d, first(tlvs(d), 0x02), 0, 0x22); }},
    {"INTEGER under a context tag", [](const Bytes& d) { return setAt(d, first(tlvs(d), 0x02), 0, 0x82); }},
    {"constructed NULL", [](const Bytes& d) { return setAt(d, first(tlvs(d), 0x05), 0, 0x25); }},
    {"BIT STRING of 8 unused bits", [](const Bytes& d) {
       const std::vector<Tlv> all = tlvs(d);
       // The first content octet counts the unused bits, 0 to 7, so 8 is the first value out of
       // range. The minimum length of 2 asks for a data octet after it.
       const Tlv* t = first(all, 0x03, 2);
       return setAt(d, t, t ? t->header : 0, 0x08);
     }},
    {"BIT STRING of 56 unused bits", [](const Bytes& d) {
       const std::vector<Tlv> all = tlvs(d);
       const Tlv* t = first(all, 0x03, 2);
       return setAt(d, t, t ? t->header : 0, 0x38);
     }},
};

struct Family {
  std::string name;
  Bytes der;
  std::function<int(const BinStr&)> decode;
};

std::vector<Family> families() {
  const std::string dir = zdtest::scratchDir() + "/strict";
  zdtest::run("mkdir -p " + shellQuote(dir));
  const std::string q = shellQuote(dir);
  // req wants a distinguished_name section even when -subj gives the name, so an empty one is
  // enough.
  zdtest::writeFile(dir + "/x.cnf", zdtest::bytes("[req]\ndistinguished_name = dn\n[dn]\n"));
  zdtest::writeFile(dir + "/data", zdtest::bytes("signed"));
  openssl("ecparam -name prime256v1 -genkey -noout -out " + q + "/k.pem");
  openssl("req -x509 -new -key " + q + "/k.pem -subj /CN=Strict -days 30 -config " + q + "/x.cnf -out " + q + "/c.pem");
  openssl("x509 -in " + q + "/c.pem -outform DER -out " + q + "/c.der");
  openssl("cms -sign -in " + q + "/data -signer " + q + "/c.pem -inkey " + q +
          "/k.pem -nodetach -binary -outform DER -out " + q + "/s.der");
  openssl("pkcs8 -topk8 -in " + q + "/k.pem -v2 des3 -v2prf hmacWithSHA256 -passout pass:pw -outform DER -out " + q +
          "/k8.der");
  openssl("pkcs12 -export -legacy -inkey " + q + "/k.pem -in " + q + "/c.pem -passout pass:pw -out " + q + "/p.p12");

  // The SignedData and OCSP samples are inner structures cut out of their wrappers, so the damages
  // hit what each family's decoder reads. The checks are EXPECT since ASSERT cannot be used in a
  // function that returns a value.
  RContentInfo ci;
  EXPECT_EQ(ci.fromASN1Object(bin(zdtest::readFile(dir + "/s.der"))), 0);
  ROCSPResponse response;
  EXPECT_EQ(response.fromASN1Object(bin(zdtest::readFile(zdtest::cryptoVectorsDir() +
                                                         "/x509/ocsp/ocsp-army.deps.mil-resp.der"))),
            0);
  return {
      {"certificate", zdtest::readFile(dir + "/c.der"), [](const BinStr& b) { return RCertificate().fromASN1Object(b); }},
      {"CRL", zdtest::readFile(zdtest::cryptoVectorsDir() + "/x509/PKITS_data/crls/GoodCACRL.crl"),
       [](const BinStr& b) { return TCertificateList().fromASN1Object(b); }},
      {"OCSP", zdtest::bytesOf(response.getResponseBytes().getResponse()),
       // As the response processor reads it: every single response too.
       [](const BinStr& b) {
         // The constructor decodes and leaves its result in getStatus. The parts are then decoded
         // one by one, and the first non-zero code among them is the answer.
         RBasicOCSPResponse basic(b);
         if (basic.getStatus() != 0) return basic.getStatus();
         RResponseData& data = basic.getTBSResponseData();
         for (int i = 0; i < data.getResponseCount(); ++i) {
           RSingleResponse single;
           if (int rc = single.fromASN1Object(data.getResponses(i))) return rc;
         }
         // And every certificate it carries, whole.
         for (int i = 0; i < basic.getCertCount(); ++i) {
           if (int rc = RCertificate().fromASN1Object(basic.getCerts(i))) return rc;
         }
         return 0;
       }},
      {"SignedData", zdtest::bytesOf(ci.getContent()), [](const BinStr& b) { return RSignedData().fromASN1Object(b); }},
      {"PKCS#8", zdtest::readFile(dir + "/k8.der"),
       // As the key is opened: the scheme's parameters too.
       [](const BinStr& b) {
         PPKCS8 p8;
         // Must match the -passout of the pkcs8 command, or the undamaged key would be refused as
         // well.
         p8.setPassword("pw");
         BinStr key;
         return p8.getPrivateKeyInfo(b, key);
       }},
      {"PKCS#12", zdtest::readFile(dir + "/p.p12"), [](const BinStr& b) { return RPFX().fromASN1Object(b); }},
  };
}

TEST(Strictness, EveryFamilyRefusesWhatItsStructureDoesNotAllow) {
  for (const Family& f : families()) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.der.empty());
    ASSERT_EQ(f.decode(bin(f.der)), 0);
    int applied = 0;
    for (const Row& r : kRows) {
      const Bytes bad = r.damage(f.der);
      if (bad.empty()) continue;
      ++applied;
      EXPECT_NE(f.decode(bin(bad)), 0) << r.what;
    }
    // Keeps a family from passing because its rows were skipped. Without a NULL and a BIT STRING,
    // three of the thirteen rows drop out and ten remain.
    EXPECT_GE(applied, 8);
  }
}

// The certificate an OCSP response carries, with its serialNumber under
// the tag of an OBJECT IDENTIFIER: the response as the processor reads it
// is refused.
TEST(Strictness, OcspResponseCarryingABrokenCertificate) {
  const Bytes response = zdtest::readFile(zdtest::cryptoVectorsDir() + "/x509/ocsp/ocsp-army.deps.mil-resp.der");
  const std::string h = zdtest::toHex(response);
  const size_t at = h.find("a003020102020303e862");  // the carried certificate's version and serial
  ASSERT_NE(at, std::string::npos);
  // An odd position would mean the match began in the middle of an octet.
  ASSERT_EQ(at % 2, 0u);
  Bytes bad = response;
  // Half the hex position is the byte position; five octets on, past a0 03 02 01 02, stands the
  // serial's tag 02.
  bad[at / 2 + 5] = 0x06;
  POCSPResProcess good, broken;
  // Rules out code 12 and nothing more: the test is about the carried certificate, not about full
  // acceptance of the response.
  EXPECT_NE(good.parseOcspResponse(bin(response)), 12);
  EXPECT_EQ(broken.parseOcspResponse(bin(bad)), 12) << broken.getErrorMessage().c_str();
}

}  // namespace
