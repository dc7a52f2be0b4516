// Interoperability: values made by the openssl command line, a copy of
// Debian's CA bundle, the certificates and CRLs of python3-cryptography-vectors
// (PKITS included), a CRL from `openssl ca` and streamed (indefinite-length)
// CMS, all walked as ASN.1 trees and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/common/asn1test.h"
#include "common/testutil.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Tree.h"

using asn1test::bin;
using asn1test::hexOf;
using asn1test::withoutSites;

namespace {

// The length is passed beside the pointer, so zero octets inside a DER file are kept. Taken as a C
// string, a file holding 05 00 would end after its first octet.
BinStr load(const std::string& path) {
  zdtest::Bytes b = zdtest::readFile(path);
  return BinStr(b.data(), static_cast<int>(b.size()));
}

// Runs shell text inside the scratch directory, so scripts name files relatively while load() is
// given the full path. set -e ends the script at the first plain command that fails. A non-zero
// exit is recorded with EXPECT, which does not end the calling test, so that test goes on with
// whatever files exist.
std::string sh(const std::string& script) {
  std::string out;
  int rc = zdtest::run("set -e; cd " + zdtest::shellQuote(zdtest::scratchDir()) + "; " + script + " 2>&1", &out);
  EXPECT_EQ(rc, 0) << out;
  return out;
}

// Walks a file as a tree; every OID met must read back as the same text
// it writes.  Returns the re-encoding.
BinStr walkChecked(const BinStr& der, const std::string& name) {
  BinStr out, err;
  int oids = 0;
  int rc = zd::asn1::walkTree(der, out, err, [&](const zd::asn1::TreeNode& n) {
    // Only the universal, primitive identifier 06 is looked at. An OID under an implicit tag shows
    // another identifier octet and is passed over.
    if (n.identifier != 0x06) return;
    ASN1ObjectIdentifier oid(*n.tlv);
    std::string text = oid.getOID(' ').c_str();
    if (oid.getStatus() != 0) return;  // subidentifiers beyond four octets are not read as text
    ASN1ObjectIdentifier again;
    // The text goes back in with the same space between the numbers: "2 999 3" has to give the
    // contents 88 37 03 again.
    EXPECT_EQ(again.setOID(text.c_str()), 0) << name << " " << text;
    EXPECT_EQ(hexOf(again.getValue()), hexOf(oid.getValue())) << name << " " << text;
    ++oids;
  });
  // The return code is checked after the visitor has run for the nodes the walk reached. On
  // failure out is still returned, so the caller's own comparison runs as well.
  EXPECT_EQ(rc, 0) << name << ": " << withoutSites(err);
  return out;
}

// Holds two writers to the same octets: the tree walk, which rebuilds the nested values, and
// ASN1Sequence, which reads the outer level. atLeast keeps the test from passing on nothing, since
// with an empty list the loop would check no file and report no failure.
void expectDerRoundTrip(const std::vector<std::string>& files, size_t atLeast) {
  EXPECT_GE(files.size(), atLeast);
  for (const std::string& f : files) {
    BinStr der = load(f);
    EXPECT_TRUE(walkChecked(der, f) == der) << f;
    ASN1Sequence top(der);
    EXPECT_EQ(top.getStatus(), 0) << f;
    EXPECT_TRUE(top.toASN1Object() == der) << f;
  }
}

// The values are made in one shell run as g0.der, g1.der and so on, numbered by their place in the
// table. The checks at the end open g0, g1 and g4 by number, so new rows belong at the end of the
// table.
TEST(OpensslGenerated, GenstrKnownAnswers) {
  const std::string longHex(600, 'a');  // 300 octets: two length octets
  // An empty der means the octets are not spelt out and the value is only checked by reading and
  // rewriting it. Two rows traced: -129 is two's complement, as ff7f is 65407 and 65407 - 65536 =
  // -129; tag 200 is 1 * 128 + 72, so bf is followed by 81 48.
  struct {
    std::string genstr;
    const char* der;
  } cases[] = {
      {"INTEGER:-129", "0202ff7f"},
      {"IMPLICIT:1C,INTEGER:5", "810105"},
      {"EXPLICIT:1C,INTEGER:5", "a103020105"},
      {"IMPLICIT:31C,INTEGER:5", "9f1f0105"},
      {"OID:2.999.3", "06038837 03"},
      {"EXPLICIT:200C,INTEGER:5", "bf814803020105"},
      {"BOOLEAN:TRUE", "0101ff"},
      {"INTEGER:0x0123456789ABCDEF0123", "020a0123456789abcdef0123"},
      {"OID:1.2.840.113549.1.7.2", "06092a864886f70d010702"},
      {"FORMAT:UTF8,UTF8String:caf\xc3\xa9", "0c05636166c3a9"},
      {"FORMAT:HEX,OCTETSTRING:" + longHex, ""},
      {"FORMAT:HEX,BITSTRING:0a0b", "0303000a0b"},
      {"NULL", "0500"},
      {"ENUMERATED:7", "0a0107"},
  };
  std::string script;
  int k = 0;
  for (auto& c : cases) {
    // The semicolon ends each command, so set -e in sh() stops at the first value openssl refuses.
    script += "openssl asn1parse -genstr " + zdtest::shellQuote(c.genstr) + " -noout -out g" + std::to_string(k++) + ".der;";
  }
  sh(script);
  k = 0;
  for (auto& c : cases) {
    BinStr der = load(zdtest::scratchDir() + "/g" + std::to_string(k++) + ".der");
    if (*c.der) {
      EXPECT_EQ(hexOf(der), hexOf(bin(c.der))) << c.genstr;
    }
    ASN1Object any;
    // Values under an implicit tag are read as a type, as their records do.
    unsigned char first = 0;
    der.getAt(0, &first);
    // The mask keeps the class bits and the constructed bit, so 81 and 9f match (context-specific,
    // primitive) and a1 does not. Such a tag hides the type of the value, and a fresh object would
    // read it but refuse to write it back. Tag 2 stands in for the hidden type here, whatever it
    // is.
    if ((first & 0xE0) == 0x80) any.setPrimitiveTag(2);
    ASSERT_EQ(any.fromASN1Object(der), 0) << c.genstr << withoutSites(any.getErrorMessage());
    EXPECT_EQ(hexOf(any.toASN1Object()), hexOf(der)) << c.genstr;
    EXPECT_TRUE(walkChecked(der, c.genstr) == der) << c.genstr;
  }
  ASN1Integer i;
  ASSERT_EQ(i.fromASN1Object(load(zdtest::scratchDir() + "/g0.der")), 0);
  EXPECT_EQ(i.getInteger(), -129);
  // The same object now reads 81 01 05. ASN1Integer supplies the type the implicit tag leaves out,
  // so the value is still 5 and the tagging shows as kImplicit.
  ASSERT_EQ(i.fromASN1Object(load(zdtest::scratchDir() + "/g1.der")), 0);
  EXPECT_EQ(i.getInteger(), 5);
  EXPECT_EQ(i.getTaggedType(), ASN1Object::kImplicit);
  // The first two numbers share one subidentifier: 2 * 40 + 999 = 1079 = 8 * 128 + 55, written 88
  // 37. Reading has to split it into 2 and 999 again.
  ASN1ObjectIdentifier oid(load(zdtest::scratchDir() + "/g4.der"));
  EXPECT_EQ(std::string(oid.getOID(' ').c_str()), "2 999 3");
}

// The component numbers checked below are places in [top], counted from 0: version is 0, names 3,
// implicitSeq 4, high 8, and bmp, the last, 14. A line added before one of these shifts the
// numbers, and any added line changes the count of 15.
TEST(OpensslGenerated, GenconfNestedStructure) {
  const char* conf =
      "asn1 = SEQUENCE:top\n"
      "[top]\n"
      "version = EXPLICIT:0C,INTEGER:2\n"
      "serial = INTEGER:0x00FF00FF00FF00FF00FF00FF00FF\n"
      "alg = SEQUENCE:alg\n"
      "names = SET:names\n"
      "implicitSeq = IMPLICIT:1C,SEQUENCE:alg\n"
      "implicitSet = IMPLICIT:2C,SETWRAP,INTEGER:9\n"
      "app = IMPLICIT:3A,OCTETSTRING:app\n"
      "priv = EXPLICIT:40P,BOOLEAN:FALSE\n"
      "high = IMPLICIT:1000C,UTF8String:x\n"
      "when = GENTIME:20500101000000Z\n"
      "then = UTCTIME:491231235959Z\n"
      "bits = FORMAT:BITLIST,BITSTRING:0,5,9\n"
      "empty = SEQUENCE:empty\n"
      "ia5 = IA5STRING:a@b.c\n"
      "bmp = BMPSTRING:AB\n"
      "[alg]\n"
      "oid = OID:1.2.840.10045.4.3.2\n"
      "nul = NULL\n"
      "[names]\n"
      "a = PRINTABLESTRING:Zadadod\n"
      "b = T61STRING:x\n"
      "[empty]\n";
  zdtest::writeFile(zdtest::scratchDir() + "/nested.cnf", zdtest::bytes(conf));
  sh("openssl asn1parse -genconf nested.cnf -noout -out nested.der");
  BinStr der = load(zdtest::scratchDir() + "/nested.der");
  // Stops here if openssl left next to nothing, before the component checks index into it.
  ASSERT_GT(der.getLength(), 60);
  EXPECT_TRUE(walkChecked(der, "nested") == der);
  ASN1Sequence top(der);
  ASSERT_EQ(top.getStatus(), 0);
  EXPECT_EQ(top.getComponentCount(), 15);
  EXPECT_EQ(top.getComponentOptionTagNo(0), 0);     // [0] EXPLICIT
  EXPECT_EQ(top.getComponentTag(3), 17);            // SET
  EXPECT_EQ(top.getComponentOptionTagNo(4), 1);     // [1] IMPLICIT SEQUENCE, read as a tag
  // 1000 = 7 * 128 + 104, so this tag number takes two octets, 87 68, after the first identifier
  // octet.
  EXPECT_EQ(top.getComponentOptionTagNo(8), 1000);  // high tag number
  EXPECT_TRUE(top.toASN1Object() == der);
}

// awk opens a new numbered file at each BEGIN line and clears f after the END line, so text
// between certificates is dropped. Closing each file keeps the number of open ones small. openssl
// then converts eight at a time into names such as c001.pem.der.
std::vector<std::string> caBundleAsDer() {
  sh("mkdir -p ca && cd ca && awk '/BEGIN CERT/{n++; f=sprintf(\"c%03d.pem\",n)} {if(f) print > f} /END CERT/{close(f); f=\"\"}' " +
     zdtest::shellQuote(zdtest::vectorsDir() + "/pkix/ca_bundle.pem") + " && ls c*.pem | xargs -P8 -I{} openssl x509 -in {} -outform DER -out {}.der");
  return zdtest::listFiles(zdtest::scratchDir() + "/ca", ".der", false);
}

TEST(RealFiles, DebianCaBundle) { expectDerRoundTrip(caBundleAsDer(), 100); }

TEST(RealFiles, CryptographyVectorsCertificatesAndCrls) {
  const std::string dir = zdtest::cryptoVectorsDir() + "/x509";
  std::vector<std::string> files;
  for (const char* ext : {".der", ".crt", ".crl"}) {
    auto more = zdtest::listFiles(dir, ext);
    files.insert(files.end(), more.begin(), more.end());
  }
  // Each comparison adds 0 or 1, so this counts the paths with PKITS in them. It has its own
  // minimum because the total of 600 alone would not show that those files were found.
  size_t pkits = 0;
  for (auto& f : files) pkits += f.find("PKITS") != std::string::npos;
  EXPECT_GE(pkits, 300u);
  expectDerRoundTrip(files, 600);

  // The certificates kept as PEM, converted by openssl.
  sh("mkdir -p pem && grep -rl 'BEGIN CERTIFICATE' " + zdtest::shellQuote(dir) +
     " --include='*.pem' | xargs -P8 -I{} sh -c 'openssl x509 -in {} -outform DER "
     "-out pem/$(echo {} | md5sum | cut -c1-12).der 2>/dev/null || true'");
  // The DER files are named by the first 12 hex digits of the MD5 of the source path, so equal
  // file names in different directories do not overwrite each other. Files openssl cannot convert
  // are let through by "|| true", which is why only a minimum of 80 is asked for.
  expectDerRoundTrip(zdtest::listFiles(zdtest::scratchDir() + "/pem", ".der", false), 80);
}

// The order of the commands matters: index.txt and crlnumber must exist before openssl ca runs,
// and the leaf has to be revoked before -gencrl, which takes the revoked serials from index.txt.
// The serial 8f01 has its top bit set, so its INTEGER needs a leading 00 and becomes 02 03 00 8f
// 01.
TEST(RealFiles, CrlFromOpensslCa) {
  sh("mkdir -p crl && cd crl && : > index.txt && echo 1000 > crlnumber && "
     "printf '[ca]\\ndefault_ca=d\\n[d]\\ndatabase=index.txt\\ncrlnumber=crlnumber\\ndefault_md=sha256\\n"
     "default_crl_days=30\\nprivate_key=ca.key\\ncertificate=ca.pem\\n' > ca.cnf && "
     "openssl ecparam -name prime256v1 -genkey -noout -out ca.key && "
     "openssl req -x509 -new -key ca.key -subj /CN=Test-CA -days 10 -out ca.pem && "
     "openssl ecparam -name prime256v1 -genkey -noout -out leaf.key && "
     "openssl req -new -key leaf.key -subj /CN=leaf -out leaf.csr && "
     "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 0x8f01 -days 5 -out leaf.pem && "
     "openssl ca -config ca.cnf -revoke leaf.pem -crl_reason keyCompromise && "
     "openssl ca -config ca.cnf -gencrl -out crl.pem && openssl crl -in crl.pem -outform DER -out crl.der");
  BinStr der = load(zdtest::scratchDir() + "/crl/crl.der");
  ASN1Sequence crl(der);
  ASSERT_EQ(crl.getStatus(), 0);
  // A CRL is a SEQUENCE of the signed list, the signature algorithm and the signature.
  EXPECT_EQ(crl.getComponentCount(), 3);
  EXPECT_TRUE(walkChecked(der, "crl") == der);
  // The revoked serial is in there as the INTEGER openssl wrote.
  EXPECT_GE(der.find("\x02\x03\x00\x8f\x01", 5), 0);
}

TEST(RealFiles, StreamedCmsIsWalkedAndFlattened) {
  // 3000 + 14 octets, so the length of the flattened string needs the two-octet form checked at
  // the end.
  std::string content(3000, 'z');
  content += "end of content";
  zdtest::writeFile(zdtest::scratchDir() + "/content.txt", zdtest::bytes(content));
  sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout s.key -subj /CN=s -days 2 "
     "-out s.pem && openssl cms -sign -stream -outform DER -in content.txt -signer s.pem -inkey s.key -out cms.der");
  BinStr ber = load(zdtest::scratchDir() + "/cms.der");
  ASSERT_NE(ber.find("\x30\x80", 2), -1);  // indefinite lengths there
  BinStr der, err;
  BinStr eContent;
  ASSERT_EQ(zd::asn1::walkTree(ber, der, err,
                               [&](const zd::asn1::TreeNode& n) {
                                 // 24 is an OCTET STRING (04) with the constructed bit (20), the
                                 // form streamed content takes. The isEmpty() test keeps the first
                                 // one met; a later one would otherwise replace it.
                                 if (n.identifier == 0x24 && eContent.isEmpty()) eContent = *n.tlv;
                               }),
            0)
      << withoutSites(err);
  // Written back with definite lengths: walked again it stays the same, and
  // openssl still verifies it and finds the content.
  BinStr again, err2;
  // The second walk gets input that is already in definite form, so a difference would mean the
  // writer does not settle on one encoding.
  ASSERT_EQ(zd::asn1::walkTree(der, again, err2), 0);
  EXPECT_TRUE(again == der);
  // Definite lengths now: the outer length is no longer 80, and the
  // encoding changed.  (Searching for 30 80 would also
  // hit random key and signature octets.)
  EXPECT_NE(static_cast<unsigned char>(der.c_str()[1]), 0x80);
  EXPECT_FALSE(der == ber);
  zdtest::writeFile(zdtest::scratchDir() + "/cms-definite.der",
                    zdtest::Bytes(der.data(), der.data() + der.getLength()));
  // -noverify skips the check of the signer's certificate chain, as s.pem is self-signed. The
  // signature and the content digest are still checked, so the rewritten lengths must leave the
  // signed octets as they were.
  sh("openssl cms -verify -noverify -inform DER -in cms-definite.der -out verified.txt");
  EXPECT_EQ(zdtest::readFile(zdtest::scratchDir() + "/verified.txt"), zdtest::bytes(content));

  // The constructed OCTET STRING of the content, flattened.
  ASSERT_FALSE(eContent.isEmpty());
  ASN1OctetString flat(eContent);
  ASSERT_EQ(flat.getStatus(), 0) << withoutSites(flat.getErrorMessage());
  EXPECT_EQ(std::string(flat.getValue().c_str(), static_cast<size_t>(flat.getValue().getLength())), content);
  // 3014 is 0bc6, so the header is 04 82 0b c6: four octets before the content.
  EXPECT_EQ(flat.toASN1Object().getLength(), static_cast<int>(content.size()) + 4);
}

TEST(BadInput, EveryPrefixOfACertificateIsRefused) {
  const std::string dir = zdtest::cryptoVectorsDir() + "/x509/PKITS_data/certs";
  BinStr der = load(dir + "/GoodCACert.crt");
  ASSERT_GT(der.getLength(), 500);
  // Starts at 0, so empty input has to be refused too. In the longer prefixes the outer length
  // promises more octets than are there.
  for (int n = 0; n < der.getLength(); ++n) {
    BinStr prefix = zd::ByteReader(der).first(static_cast<uint64_t>(n)).copy();
    ASN1Sequence s;
    EXPECT_NE(s.fromASN1Object(prefix), 0) << n;
    BinStr out, err;
    EXPECT_NE(zd::asn1::walkTree(prefix, out, err), 0) << n;
  }
  // Octets after the value are not part of it.
  BinStr trailing = der;
  // The length 4 is given because the literal starts with a zero octet. The tail ends in 30 80, an
  // opening without an end, which would fail if the walk went on past the certificate.
  trailing += BinStr("\x00\xff\x30\x80", 4);
  BinStr out, err;
  ASSERT_EQ(zd::asn1::walkTree(trailing, out, err), 0);
  EXPECT_TRUE(out == der);
}

TEST(BadInput, DeepNestingIsRefusedWithoutRecursingIntoIt) {
  // 100000 definite-length SEQUENCEs inside each other: the sequence reads
  // its outer level only; the tree walk stops at the depth limit.
  const int levels = 100000;
  std::vector<uint8_t> buf;
  std::vector<uint32_t> lengths(levels);
  uint32_t len = 2;  // 05 00 at the bottom
  // Works from the innermost level out, since a header needs the size of what it encloses. A level
  // adds its tag, one length octet and any long-form octets: 126 grows by 2 to 128, and 128 grows
  // by 3 to 131 because its length is written 81 80.
  for (int i = levels - 1; i >= 0; --i) {
    lengths[i] = len;
    len += 2 + (len < 128 ? 0 : len < 256 ? 1 : len < 65536 ? 2 : 3);
  }
  // The headers are written outermost first, the other way round from the sizes, and the NULL at
  // the bottom follows them.
  for (int i = 0; i < levels; ++i) {
    uint8_t l[5];
    int n = ASN1Object::lengthOctets(lengths[i], l);
    buf.push_back(0x30);
    buf.insert(buf.end(), l, l + n);
  }
  buf.push_back(0x05);
  buf.push_back(0x00);
  BinStr deep(buf.data(), static_cast<int>(buf.size()));
  ASN1Sequence s(deep);
  EXPECT_EQ(s.getStatus(), 0);
  EXPECT_EQ(s.getComponentCount(), 1);
  BinStr out, err;
  // The definite-length input is well formed, so only the depth limit can stop the walk, and the
  // trail has to name that limit.
  EXPECT_EQ(zd::asn1::walkTree(deep, out, err), 1);
  EXPECT_EQ(withoutSites(err), "ASN1Tree::walk-depth(1),Nesting too deep(>64)");

  std::string indefinite;
  for (int i = 0; i < levels; ++i) indefinite += "\x30\x80";
  BinStr deep2(indefinite.data(), static_cast<int>(indefinite.size()));
  // Without end marks the outer value has no known end, so unlike the definite form above it
  // cannot be read by its outer level alone. A constructor has no return code, so the refusal
  // shows in getStatus().
  ASN1Sequence s2(deep2);
  EXPECT_EQ(s2.getStatus(), 1);
  EXPECT_NE(zd::asn1::walkTree(deep2, out, err), 0);
}

}  // namespace
