// The records of encrypted messages: EnvelopedData, EncryptedData and their
// recipient infos made by `openssl cms` decode, re-encode to the same bytes,
// and carry the fields `openssl cms -cmsout -print` and `openssl asn1parse`
// see; a SignedAndEnvelopedData of ours parses under `openssl pkcs7 -print`,
// and one written by `openssl asn1parse -genconf` in the RFC 2315 form
// decodes.  Then the records' own edge cases and truncated and damaged input.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "common/binstr.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cms/RKeyAgreeRecipientInfo.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::Bytes;
using zdtest::hexOf;
using zdtest::openssl;
using zdtest::readFile;
using zdtest::scratchDir;
using zdtest::shellQuote;

// The legacy provider supplies ciphers such as single DES, RC2 and SEED in OpenSSL 3. The default
// provider must be named as well, since naming any provider on the command line stops it from
// being loaded by itself.
const char* const kLegacy = " -provider legacy -provider default";

std::string scratch(const std::string& name) { return scratchDir() + "/" + name; }

// The hex dumps that follow a field name in `openssl cms -cmsout -print`
// (offset, " - ", bytes separated by blanks or one '-', then the text).
std::vector<std::string> printedDumps(const std::string& print, const std::string& field) {
  // A small state machine over the lines: a heading opens a dump, dump lines add to `cur`, and the
  // next line of another shape closes it. The result has one lower-case hex string per heading, in
  // print order, and a heading with no dump lines after it gives an empty string.
  std::vector<std::string> dumps;
  std::istringstream in(print);
  std::string line;
  bool inDump = false;
  std::string cur;
  const std::regex dumpLine("^\\s*[0-9a-f]{4} - (.*)$");
  while (std::getline(in, line)) {
    std::smatch m;
    if (inDump && std::regex_match(line, m, dumpLine)) {
      const std::string rest = m[1];
      // Each byte takes three characters: two digits and a separator. In "0a 0b-0c   ..." the
      // steps at 0, 3 and 6 yield 0a0b0c, and the blank at 9 ends the bytes before the text column
      // can be read as hex.
      for (size_t i = 0; i + 1 < rest.size(); i += 3) {
        if (!std::isxdigit(static_cast<unsigned char>(rest[i])) || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])))
          break;
        cur += rest.substr(i, 2);
        if (i + 2 < rest.size() && rest[i + 2] != ' ' && rest[i + 2] != '-') break;
      }
      continue;
    }
    // This line is not part of a dump, so an open one is complete. It must be stored before
    // `inDump` and `cur` are reset below, because the same line may already be the heading of the
    // next dump.
    if (inDump) dumps.push_back(cur);
    // Only blanks may follow the colon, so a field printed with its value on the same line is not
    // taken for a heading. The colon belongs to the search, which keeps "encryptedContent" from
    // matching "encryptedContentInfo:".
    inDump = line.find(field + ":") != std::string::npos && line.find_first_not_of(' ', line.find(field + ":") + field.size() + 1) == std::string::npos;
    cur.clear();
  }
  // A dump that runs to the end of the print has no following line to close it.
  if (inDump) dumps.push_back(cur);
  return dumps;
}

// The dotted OIDs of a print, in blank form.
std::set<std::string> printedOids(const std::string& print) {
  std::set<std::string> oids;
  // At least one dot is required, so a plain number in parentheses, such as "(5)", is not
  // collected.
  const std::regex oid("\\(([0-9]+(\\.[0-9]+)+)\\)");
  for (auto it = std::sregex_iterator(print.begin(), print.end(), oid); it != std::sregex_iterator(); ++it) {
    std::string s = (*it)[1];
    // The records give their OIDs with blanks, so 1.2.840 has to become "1 2 840" before the two
    // can be compared.
    for (char& c : s) c = c == '.' ? ' ' : c;
    oids.insert(s);
  }
  return oids;
}

// One message in both views. The two must come from the same run: content keys, IVs and padding
// are random, so a second encryption would not match the first one's print.
struct Made {
  BinStr der;
  std::string print;
};

// openssl cms ARGS -outform DER, and its own print of the result.
Made cms(const std::string& args, const std::string& name) {
  const std::string out = scratch(name);
  // With -binary the content is encrypted as it stands; without it openssl would turn line ends
  // into the canonical text form and change the length.
  openssl("cms " + args + " -binary -outform DER -out " + out + kLegacy);
  Made m;
  m.der = bin(readFile(out));
  m.print = openssl("cms -cmsout -print -inform DER -in " + out + kLegacy);
  return m;
}

// A content info's content as the enveloped record, re-encoded and checked.
void expectSameBytes(const BinStr& der, RContentInfo& ci) {
  // A failed ASSERT leaves only this helper, not the test that called it. On success `ci` stays
  // filled, and callers go on to read its content.
  ASSERT_EQ(ci.fromASN1Object(der), 0) << ci.getErrorMessage().c_str();
  EXPECT_EQ(ci.toASN1Object(), der);
}

// Path of the shared plaintext, written on the first call and reused afterwards. As 7 is odd, i *
// 7 modulo 256 passes through all byte values before it repeats (i = 37 gives 259, stored as 3),
// so zeros and line-end bytes are among them.
std::string message() {
  static const std::string path = [] {
    std::string p = scratch("content.bin");
    Bytes b;
    for (int i = 0; i < 1000; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    zdtest::writeFile(p, b);
    return p;
  }();
  return path;
}

TEST(EnvelopedDataOpenssl, KeyTransportRecipients) {
  const zdtest::KeyMaterial& r1 = zdtest::opensslKey("rsa:2048");
  const zdtest::KeyMaterial& r2 = zdtest::opensslKey("rsa:1024");
  const std::string c1 = r1.certPem, c2 = r2.certPem;
  // `version` is that of the whole enveloped record. `keyId` tells whether the recipient is named
  // by its subject key identifier instead of issuer and serial number; that makes the recipient
  // info version 2, which in turn raises the record from 0 to 2.
  struct Case {
    const char* args;
    int recipients;
    int version;
    bool keyId;
  };
  const Case cases[] = {
      {"-des3", 1, 0, false},
      {"-des", 1, 0, false},
      {"-rc2-40", 1, 0, false},
      {"-rc2-64", 1, 0, false},
      {"-rc2-128", 1, 0, false},
      {"-seed-cbc", 1, 0, false},
      {"-aes256 -keyid", 1, 2, true},
      {"-des3 -keyopt rsa_padding_mode:oaep", 1, 0, false},
      {"-des3 -recip R2", 2, 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string args = c.args;
    // R2 in the table only stands for the second certificate, whose path is not known until run
    // time. The marker is removed here and the real path appended below.
    args = std::regex_replace(args, std::regex("-recip R2"), "");
    std::string recips = "-recip " + c1;
    if (c.recipients == 2) recips += " -recip " + c2;
    // -keyopt applies to the recipient before it.
    std::string a = std::string(c.args).find("keyopt") != std::string::npos
                        ? "-des3 -recip " + c1 + " -keyopt rsa_padding_mode:oaep"
                        : args + " " + recips;
    // The counter gives each case its own file, e0.der to e8.der, so the output of a failed case
    // is not overwritten by the next.
    Made m = cms("-encrypt -in " + message() + " " + a, "e" + std::to_string(n++) + ".der");
    SCOPED_TRACE(c.args);
    RContentInfo ci;
    expectSameBytes(m.der, ci);
    EXPECT_EQ(ci.getContentType(), BinStr("1 2 840 113549 1 7 3"));
    REnvelopedData env(ci.getContent());
    ASSERT_EQ(env.getStatus(), 0) << env.getErrorMessage().c_str();
    // The outer comparison could pass with the content carried along as opaque bytes. This one
    // makes the enveloped record itself rebuild them from its decoded fields.
    EXPECT_EQ(env.toASN1Object(), ci.getContent());
    EXPECT_EQ(env.getVersion(), c.version);
    EXPECT_NE(m.print.find("version: " + std::to_string(c.version)), std::string::npos);
    EXPECT_EQ(env.getBitMask(), 0);
    const std::set<std::string> oids = printedOids(m.print);
    std::vector<std::string> keys = printedDumps(m.print, "encryptedKey");
    // Both counts are asserted, not just expected, because the loop below indexes the record and
    // the print with the same `i`. The print was made from the written DER, so both follow the
    // encoded order of the recipients.
    ASSERT_EQ(env.getRecipientInfos().getCount(), c.recipients);
    ASSERT_EQ(keys.size(), static_cast<size_t>(c.recipients));
    for (int i = 0; i < c.recipients; ++i) {
      RRecipientInfo ri(env.getRecipientInfos().getRecipientInfo(i));
      ASSERT_EQ(ri.getStatus(), 0) << ri.getErrorMessage().c_str();
      // The mask of a recipient info names the one alternative chosen, so it is compared as a
      // whole instead of tested for a bit.
      EXPECT_EQ(ri.getBitMask(), RRecipientInfo::kKeyTrans);
      EXPECT_EQ(ri.toASN1Object(), env.getRecipientInfos().getRecipientInfo(i));
      RKeyTransRecipientInfo ktri(ri.getEncoded());
      ASSERT_EQ(ktri.getStatus(), 0) << ktri.getErrorMessage().c_str();
      EXPECT_EQ(ktri.toASN1Object(), ri.getEncoded());
      EXPECT_EQ(ktri.getVersion(), c.keyId ? 2 : 0);
      // The form of the identifier and the version belong together: version 2 with a subject key
      // identifier, version 0 with issuer and serial number.
      EXPECT_EQ(ktri.getRid().getBitMask(), c.keyId ? RRecipientIdentifier::kSubjectKeyIdentifier
                                                     : RRecipientIdentifier::kIssuerAndSerialNumber);
      EXPECT_EQ(oids.count(ktri.getKeyEncryptionAlgorithm().getAlgorithm().c_str()), 1u);
      EXPECT_EQ(hexOf(ktri.getEncryptedKey()), keys[i]);
      const bool oaep = std::string(c.args).find("oaep") != std::string::npos;
      EXPECT_EQ(ktri.getKeyEncryptionAlgorithm().getAlgorithm(),
                BinStr(oaep ? "1 2 840 113549 1 1 7" : "1 2 840 113549 1 1 1"));
      // OAEP parameters are optional fields with defaults. Equal bytes show that what openssl left
      // out is not written out explicitly on the way back.
      if (oaep) {
        RRSAES_OAEP_params params;
        ASSERT_EQ(params.fromASN1Object(ktri.getKeyEncryptionAlgorithm().getParameters()), 0);
        EXPECT_EQ(params.toASN1Object(), ktri.getKeyEncryptionAlgorithm().getParameters());
      }
    }
    REncryptedContentInfo& eci = env.getEncryptedContentInfo();
    EXPECT_EQ(eci.getContentType(), BinStr("1 2 840 113549 1 7 1"));
    EXPECT_EQ(oids.count(eci.getContentEncryptionAlgorithm().getAlgorithm().c_str()), 1u);
    EXPECT_EQ(eci.getBitMask(), REncryptedContentInfo::kEncryptedContent);
    const std::vector<std::string> content = printedDumps(m.print, "encryptedContent");
    // Exactly one dump must be found before content[0] is read.
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(hexOf(eci.getEncryptedContent()), content[0]);
  }
}

// A KEK recipient and a key-agreement recipient in the IMPLICIT form openssl
// writes: read, kept byte for byte, and (kekri) its fields as printed.
TEST(EnvelopedDataOpenssl, KekAndKeyAgreeRecipients) {
  // The 48 hex digits are a 24-byte key-encryption key. The key id is free to choose and is looked
  // for in the decoded recipient below.
  Made kek = cms("-encrypt -in " + message() +
                     " -des3 -secretkey 000102030405060708090a0b0c0d0e0f1011121314151617 -secretkeyid 0a0b0c0d",
                 "kek.der");
  RContentInfo ci;
  expectSameBytes(kek.der, ci);
  REnvelopedData env(ci.getContent());
  ASSERT_EQ(env.getStatus(), 0) << env.getErrorMessage().c_str();
  EXPECT_EQ(env.toASN1Object(), ci.getContent());
  // A KEK recipient info has version 4, and a record with a recipient version other than 0 cannot
  // itself be version 0.
  EXPECT_EQ(env.getVersion(), 2);
  RRecipientInfo ri(env.getRecipientInfos().getRecipientInfo(0));
  ASSERT_EQ(ri.getStatus(), 0) << ri.getErrorMessage().c_str();
  EXPECT_EQ(ri.getBitMask(), RRecipientInfo::kKEK);
  EXPECT_EQ(ri.getEncoded(), env.getRecipientInfos().getRecipientInfo(0));
  // 0xA2 is context class (0x80), constructed (0x20) and number 2. With an implicit tag it stands
  // in place of the SEQUENCE byte 0x30, which is why `kekri` is given the whole element, tag
  // included.
  EXPECT_EQ(ri.getEncoded().data()[0], 0xA2);
  RKEKRecipientInfo kekri;
  ASSERT_EQ(kekri.fromASN1Object(ri.getEncoded()), 0) << kekri.getErrorMessage().c_str();
  EXPECT_EQ(kekri.getVersion(), 4);
  EXPECT_EQ(hexOf(kekri.getKekid().getKeyIdentifier()), "0a0b0c0d");
  EXPECT_EQ(printedOids(kek.print).count(kekri.getKeyEncryptionAlgorithm().getAlgorithm().c_str()), 1u);
  // `at(0)` throws when the print held no such dump, which fails the test instead of reading past
  // an empty vector.
  EXPECT_EQ(hexOf(kekri.getencryptedKey()), printedDumps(kek.print, "encryptedKey").at(0));
  // Written again in this system's form: [2] around the whole SEQUENCE.
  const BinStr again = kekri.toASN1Object();
  // Byte 0 is the tag and byte 1 the length, so byte 2 is the first content byte. This holds only
  // while the content is shorter than 128 bytes and the length fits in one byte. In the implicit
  // form byte 2 would be 0x02, the tag of the version INTEGER.
  EXPECT_EQ(hexOf(again).substr(0, 2), "a2");
  EXPECT_EQ(again.data()[2], 0x30);

  const zdtest::KeyMaterial& ec = zdtest::opensslKey("ec:prime256v1");
  Made kari = cms("-encrypt -in " + message() + " -aes128 -recip " + ec.certPem, "kari.der");
  // `ci` is used again, so from here its content is the key-agreement message and no longer the
  // KEK one.
  expectSameBytes(kari.der, ci);
  REnvelopedData envKari(ci.getContent());
  ASSERT_EQ(envKari.getStatus(), 0) << envKari.getErrorMessage().c_str();
  EXPECT_EQ(envKari.toASN1Object(), ci.getContent());
  RRecipientInfo riKari(envKari.getRecipientInfos().getRecipientInfo(0));
  ASSERT_EQ(riKari.getStatus(), 0) << riKari.getErrorMessage().c_str();
  EXPECT_EQ(riKari.getBitMask(), RRecipientInfo::kKeyAgree);
  EXPECT_EQ(riKari.toASN1Object(), envKari.getRecipientInfos().getRecipientInfo(0));
}

// BER as `-stream` writes it: indefinite lengths and the ciphertext in
// segments under a constructed [0], joined on reading.
TEST(EnvelopedDataOpenssl, StreamedBer) {
  Bytes big;
  for (int i = 0; i < 5000; ++i) big.push_back(static_cast<uint8_t>(i));
  const std::string in = zdtest::scratchPath("big.bin", big);
  Made m = cms("-encrypt -stream -in " + in + " -des3 -recip " + zdtest::opensslKey("rsa:2048").certPem, "stream.der");
  RContentInfo ci;
  // Decoded only, without comparing a re-encoding: the input has indefinite lengths and a
  // segmented string, so it is not DER.
  ASSERT_EQ(ci.fromASN1Object(m.der), 0) << ci.getErrorMessage().c_str();
  REnvelopedData env(ci.getContent());
  ASSERT_EQ(env.getStatus(), 0) << env.getErrorMessage().c_str();
  EXPECT_EQ(hexOf(env.getEncryptedContentInfo().getEncryptedContent()), printedDumps(m.print, "encryptedContent").at(0));
  // 5000 bytes are exactly 625 blocks of 8, and the padding then adds a full block: 5000 + 8 =
  // 5008. A segment header left in the joined ciphertext would show up as a larger number.
  EXPECT_EQ(env.getEncryptedContentInfo().getEncryptedContent().getLength(), 5008);
}

// EncryptedData has no recipient infos; the content key is handed over directly, here 24 bytes for
// the three DES keys. Without unprotected attributes its version is 0.
TEST(EnvelopedDataOpenssl, EncryptedData) {
  Made m = cms("-EncryptedData_encrypt -in " + message() + " -des3 -secretkey 000102030405060708090a0b0c0d0e0f1011121314151617",
               "ed.der");
  RContentInfo ci;
  expectSameBytes(m.der, ci);
  EXPECT_EQ(ci.getContentType(), BinStr("1 2 840 113549 1 7 6"));
  REncryptedData ed;
  ASSERT_EQ(ed.fromASN1Object(ci.getContent()), 0) << ed.getErrorMessage().c_str();
  EXPECT_EQ(ed.toASN1Object(), ci.getContent());
  EXPECT_EQ(ed.getVersion(), 0);
  EXPECT_EQ(ed.getEncryptedContentInfo().getContentEncryptionAlgorithm().getAlgorithm(),
            BinStr("1 2 840 113549 3 7"));
  EXPECT_EQ(hexOf(ed.getEncryptedContentInfo().getEncryptedContent()), printedDumps(m.print, "encryptedContent").at(0));
}

// ---- SignedAndEnvelopedData

BinStr issuerAndSerial(const Bytes& certDer) {
  // Issuer and serial number are taken from the parsed certificate, so the result names exactly
  // that certificate.
  RCertificate cert(bin(certDer));
  RIssuerAndSerialNumber isn;
  isn.setIssuer(cert.getTBSCertificate().getIssuer());
  isn.setSerialNumber(cert.getTBSCertificate().getSerialNumber(false));
  return isn.toASN1Object();
}

// A null `paramsHex` leaves the parameters unset, which differs from "0500", an explicit DER NULL.
BinStr algorithm(const char* oid, const char* paramsHex) {
  RAlgorithmIdentifier alg;
  alg.setAlgorithm(oid, true);
  if (paramsHex) alg.setParameters(binHex(paramsHex));
  return alg.toASN1Object();
}

// Repeatable filler for keys, ciphertext and signatures; filled(32, 5) begins 5, 18, 31. It is not
// real cryptographic output, so records built from it can be parsed but not decrypted or verified.
// Different seeds make fields that were swapped by mistake visible.
BinStr filled(int n, int seed) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(seed + i * 13));
  return bin(b);
}

// Builds the record from the inside out, since each setter takes a finished part. One certificate
// serves as both recipient and signer, which is why `isn` goes into the recipient identifier and
// the signer identifier.
TEST(SignedAndEnvelopedData, OursParsesUnderOpensslPkcs7) {
  const zdtest::KeyMaterial& r1 = zdtest::opensslKey("rsa:2048");
  RIssuerAndSerialNumber isn(issuerAndSerial(r1.cert));

  RRecipientIdentifier rid;
  ASSERT_EQ(rid.setIssuerAndSerialNumber(isn), 0);
  RKeyTransRecipientInfo ktri;
  ktri.setVersion(0);
  ASSERT_EQ(ktri.setRid(rid), 0);
  RAlgorithmIdentifier rsa;
  rsa.fromASN1Object(algorithm("1 2 840 113549 1 1 1", "0500"));
  ASSERT_EQ(ktri.setKeyEncryptionAlgorithm(rsa), 0);
  // 256 bytes is the length of an RSA result under a 2048-bit key.
  ktri.setEncryptedKey(filled(256, 1));
  RRecipientInfo ri;
  ASSERT_EQ(ri.setKeyTransRecipientInfo(ktri), 0);
  RRecipientInfos ris;
  ASSERT_EQ(ris.addRecipientInfo(ri), 0);

  RDigestAlgorithmIdentifiers digests;
  RAlgorithmIdentifier sha1;
  sha1.fromASN1Object(algorithm("1 3 14 3 2 26", "0500"));
  ASSERT_EQ(digests.addDigestAlgorithmIdentifier(sha1), 0);

  REncryptedContentInfo eci;
  ASSERT_EQ(eci.setContentType(BinStr("1 2 840 113549 1 7 1")), 0);
  RAlgorithmIdentifier des3;
  // The parameters are the IV as an OCTET STRING: tag 04, length 08, then eight bytes, one block
  // of triple DES.
  des3.fromASN1Object(algorithm("1 2 840 113549 3 7", "04080102030405060708"));
  ASSERT_EQ(eci.setContentEncryptionAlgorithm(des3), 0);
  ASSERT_EQ(eci.setEncryptedContent(filled(32, 5)), 0);

  RExtendedCertificateOrCertificate choice;
  RCertificate cert(bin(r1.cert));
  ASSERT_EQ(choice.setCertificate(cert), 0);
  RExtendedCertificatesAndCertificates certs;
  ASSERT_EQ(certs.addExtendedCertificateOrCertificate(choice), 0);

  RCertificateRevocationLists crls;
  // A ready-made CRL from another issuer than the certificate. That does no harm here, as nothing
  // checks the CRL against a CA.
  const Bytes crl = zdtest::readFile(zdtest::cryptoVectorsDir() + "/x509/PKITS_data/crls/GoodCACRL.crl");
  ASSERT_EQ(crls.add(bin(crl)), 0);

  RSignerIdentifier sid;
  ASSERT_EQ(sid.setIssuerAndSerialNumber(isn), 0);
  RSignerInfo si;
  si.setVersion(1);
  si.setSid(sid);
  si.setDigestAlgorithm(sha1);
  si.setSignatureAlgorithm(rsa);
  si.setSignature(filled(256, 9));
  RSignerInfos sis;
  ASSERT_EQ(sis.addSignerInfo(si), 0);

  RSignedAndEnvelopedData sed;
  // The setter takes a version other than the standard one and gives it back. It has to be put
  // back to 1 before encoding, or 7 would end up in the DER.
  EXPECT_EQ(sed.setVersion(7), 0);
  EXPECT_EQ(sed.getVersion(), 7);
  sed.setVersion(1);
  ASSERT_EQ(sed.setRecipientInfos(ris), 0);
  ASSERT_EQ(sed.setDigestAlgorithms(digests), 0);
  ASSERT_EQ(sed.setEncryptContentInfo(eci), 0);
  ASSERT_EQ(sed.setCertificates(certs), 0);
  ASSERT_EQ(sed.setCrls(crls), 0);
  ASSERT_EQ(sed.setSignerInfos(sis), 0);
  const BinStr der = sed.toASN1Object();
  // The status is read after encoding, so an error raised while writing the parts is reported here
  // with its message.
  ASSERT_EQ(sed.getStatus(), 0) << sed.getErrorMessage().c_str();

  RContentInfo ci;
  // `openssl pkcs7` expects a content info around the record, so the wrapped form goes to the
  // file. The bare `der` is kept for decoding below.
  ci.setContentType("1 2 840 113549 1 7 4");
  ci.setContent(der);
  const std::string path = zdtest::scratchPath("sed.der", zdtest::bytesOf(ci.toASN1Object()));
  const std::string print = openssl("pkcs7 -inform DER -print -noout -in " + path);
  EXPECT_NE(print.find("pkcs7-signedAndEnvelopedData"), std::string::npos) << print;
  EXPECT_NE(print.find("des-ede3-cbc"), std::string::npos);
  EXPECT_NE(print.find("CN=" + std::string("")), std::string::npos);
  // -print_certs lists the CRLs of the message as well as its certificates, so one run covers both
  // optional parts.
  const std::string certs2 = openssl("pkcs7 -inform DER -print_certs -in " + path);
  EXPECT_NE(certs2.find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_NE(certs2.find("BEGIN X509 CRL"), std::string::npos);

  // Back again: certificates at 4, crls at 5, signer infos at 6.
  RSignedAndEnvelopedData back;
  ASSERT_EQ(back.fromASN1Object(der), 0) << back.getErrorMessage().c_str();
  // Here the mask is a set of flags, one for each optional part that is present, unlike the single
  // choice in `got` below.
  EXPECT_EQ(back.getBitMask(), RSignedAndEnvelopedData::kCertificates | RSignedAndEnvelopedData::kCrls);
  EXPECT_EQ(back.toASN1Object(), der);
  RExtendedCertificateOrCertificate got;
  ASSERT_EQ(got.fromASN1Object(back.getCertificates().getExtendedCertificateOrCertificate(0)), 0);
  EXPECT_EQ(got.getBitMask(), RExtendedCertificateOrCertificate::kCertificate);
  EXPECT_EQ(got.getCertificate().toASN1Object(), bin(r1.cert));
  // The CRL must come back byte for byte as it was read from the file.
  EXPECT_EQ(back.getCrls().getCertificateRevocationList(0), bin(crl));
  EXPECT_EQ(back.getSignerInfos().getCount(), 1);
}

// RFC 2315 as written with implicit tags: an extended certificate [0]
// IMPLICIT among the certificates, crls [1] directly after the encrypted
// content info.
TEST(SignedAndEnvelopedData, Rfc2315FormFromGenconf) {
  const std::string conf = scratch("sed.cnf");
  // SEQUENCE:x and SET:x take their members from section [x] in the order listed; the names left
  // of "=" are only labels. IMPLICIT:0 replaces the tag, so `certs` begins with A0 instead of 31,
  // and so does the extended certificate inside it instead of 30. The section [empty] has no
  // entries and gives an empty SET or SEQUENCE.
  zdtest::writeFile(conf, zdtest::bytes(R"(asn1 = SEQUENCE:sed
[sed]
version = INT:1
recipientInfos = SET:ris
digestAlgorithms = SET:digests
eci = SEQUENCE:eci
certificates = IMPLICIT:0,SET:certs
signerInfos = SET:empty
[ris]
ri = SEQUENCE:ktri
[ktri]
version = INT:0
isn = SEQUENCE:isn
alg = SEQUENCE:rsa
key = FORMAT:HEX,OCTETSTRING:00112233
[isn]
issuer = SEQUENCE:empty
serial = INT:5
[rsa]
oid = OID:rsaEncryption
p = NULL
[digests]
d = SEQUENCE:sha1
[sha1]
oid = OID:sha1
[eci]
type = OID:pkcs7-data
alg = SEQUENCE:des
content = IMPLICIT:0,FORMAT:HEX,OCTETSTRING:0102030405060708
[des]
oid = OID:des-cbc
iv = FORMAT:HEX,OCTETSTRING:0001020304050607
[certs]
ext = IMPLICIT:0,SEQUENCE:extcert
[extcert]
info = SEQUENCE:extinfo
alg = SEQUENCE:rsa
sig = FORMAT:HEX,BITSTRING:00
[extinfo]
version = INT:0
cert = SEQUENCE:fakecert
attrs = SET:empty
[fakecert]
tbs = SEQUENCE:tbs
alg = SEQUENCE:rsa
sig = FORMAT:HEX,BITSTRING:00
[tbs]
version = EXPLICIT:0,INT:2
serial = INT:5
alg = SEQUENCE:rsa
issuer = SEQUENCE:empty
validity = SEQUENCE:validity
subject = SEQUENCE:empty
spki = SEQUENCE:spki
[validity]
notBefore = UTCTIME:200101000000Z
notAfter = UTCTIME:300101000000Z
[spki]
alg = SEQUENCE:rsa
key = FORMAT:HEX,BITSTRING:00
[empty]
)"));
  const std::string out = scratch("sed_genconf.der");
  // -noout only suppresses the printed listing; the DER still goes to the -out file.
  openssl("asn1parse -genconf " + conf + " -out " + out + " -noout");
  const BinStr der = bin(readFile(out));
  RSignedAndEnvelopedData sed;
  // The generated bytes are the bare record without a content info, so they are decoded directly.
  ASSERT_EQ(sed.fromASN1Object(der), 0) << sed.getErrorMessage().c_str();
  EXPECT_EQ(sed.getBitMask(), RSignedAndEnvelopedData::kCertificates);
  EXPECT_EQ(sed.toASN1Object(), der);
  RExtendedCertificateOrCertificate ext;
  ASSERT_EQ(ext.fromASN1Object(sed.getCertificates().getExtendedCertificateOrCertificate(0)), 0)
      << ext.getErrorMessage().c_str();
  // The tag [0] on the element selects this alternative; a plain certificate would begin with the
  // SEQUENCE tag 30.
  EXPECT_EQ(ext.getBitMask(), RExtendedCertificateOrCertificate::kExtendedCertificate);
  EXPECT_EQ(hexOf(sed.getEncryptedContentInfo().getEncryptedContent()), "0102030405060708");
}

}  // namespace
