// What the certificate, name, extension, algorithm-identifier and list
// records do with well-formed input: the fields they read, the bits they
// set, and the bytes they write back.
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RCertificates.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RPlainText.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "tests/pkix/records/record_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using zdtest::binHex;
using zdtest::Bytes;
using zdtest::hexOf;

Bytes fixture(const std::string& name) { return zdtest::readFile(zdtest::vectorsDir() + "/pkix/certs/" + name); }

// Length of the TLV at off (definite lengths only).
size_t tlvSize(const Bytes& b, size_t off) {
  // off must be at a one-octet tag. For 30 82 03 10 the length octet 82 announces two more, len
  // becomes 0x0310 = 784, hl becomes 4, and the result is 788.
  size_t len = b[off + 1], hl = 2;
  if (len & 0x80) {
    size_t n = len & 0x7F;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | b[off + 2 + i];
    hl += n;
  }
  return hl + len;
}
// Two octets in the short form, plus the number of length octets in the long form: 4 for 30 82 hh
// ll.
size_t headerSize(const Bytes& b, size_t off) { return b[off + 1] & 0x80 ? 2 + (b[off + 1] & 0x7F) : 2; }

// Offset of the first occurrence of needle in b.
size_t find(const Bytes& b, const Bytes& needle) {
  auto it = std::search(b.begin(), b.end(), needle.begin(), needle.end());
  // A miss is recorded as a failure but does not stop the test, and the value returned is then
  // b.size().
  EXPECT_NE(it, b.end());
  return static_cast<size_t>(it - b.begin());
}

TEST(NameRecords, ReadAttributeByAttributeInTheOrderEncoded) {
  // A name without attributes is valid input, status 0. It is the read past its end that sets
  // status 1.
  RRDNSequence empty(binHex("30 00"));
  EXPECT_EQ(0, empty.getStatus());
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(0, empty.getCount());
  empty.get(0);
  EXPECT_EQ(1, empty.getStatus());

  RAttributeTypeAndValue atv;
  ASSERT_EQ(0, atv.fromASN1Object(binHex("30 09 06 03 55 04 03 13 02 41 42")));
  EXPECT_STREQ("2 5 4 3", atv.getType().c_str());
  // The value comes with its own tag and length, 13 02, so the string type is not lost.
  EXPECT_EQ("13024142", hexOf(atv.getValue()));

  // The multi-valued RDN of the fixture holds OU=Records, then OU=인증센터.
  RCertificate cert(zdtest::bin(fixture("ec_utf8_multivalued.der")));
  ASSERT_EQ(0, cert.getStatus()) << cert.getErrorMessage().c_str();
  // This is a reference into cert, which therefore has to stay alive while subject is used.
  RRDNSequence& subject = cert.getTBSCertificate().getSubject();
  ASSERT_EQ(4, subject.getCount());
  RRelativeDistinguishedName rdn;
  // get() yields the encoded element, and a record of its own decodes it: name to RDN here, RDN to
  // attribute below.
  ASSERT_EQ(0, rdn.fromASN1Object(BinStr(subject.get(2))));
  ASSERT_EQ(2, rdn.getCount());
  ASSERT_EQ(0, atv.fromASN1Object(BinStr(rdn.get(0))));
  // 0c is the UTF8String tag and 07 the length. The escape \x07 ends where it should because R is
  // no hex digit; a letter from A to F there would be swallowed by it.
  EXPECT_EQ(zdtest::toHex(zdtest::bytes("\x0c\x07Records")), hexOf(atv.getValue()));
  ASSERT_EQ(0, atv.fromASN1Object(BinStr(rdn.get(1))));
  // Four Hangul syllables of three UTF-8 octets each make 12, so the length octet happens to equal
  // the tag 0c.
  EXPECT_EQ("0c0c" + zdtest::toHex(zdtest::bytes("인증센터")), hexOf(atv.getValue()));
  rdn.get(2);
  EXPECT_EQ(1, rdn.getStatus());
  // The fixture names the same party as subject and issuer, so both must encode alike.
  EXPECT_EQ(hexOf(BinStr(subject.toASN1Object())), hexOf(BinStr(cert.getTBSCertificate().getIssuer().toASN1Object())));
}

TEST(ExtensionRecords, CriticalFlagReadAsBerAndWrittenAsDer) {
  // The third row carries an explicit FALSE. That is the default, which DER leaves out, so three
  // octets vanish and the length falls from 0B to 08.
  struct Case {
    const char* in;
    bool critical;
    const char* out;  // re-encoding
  } cases[] = {
      {"30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 05 A0", true, "300e0603551d0f0101ff0404030205a0"},
      {"30 0B 06 03 55 1D 0F 04 04 03 02 05 A0", false, "300b0603551d0f0404030205a0"},
      {"30 0B 06 03 55 1D 0F 01 01 00 04 01 00", false, "30080603551d0f040100"},
      // Any non-zero BOOLEAN is TRUE; it is written back as FF.
      {"30 0E 06 03 55 1D 0F 01 01 01 04 04 03 02 05 A0", true, "300e0603551d0f0101ff0404030205a0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    RExtension ext;
    ASSERT_EQ(0, ext.fromASN1Object(binHex(c.in)));
    EXPECT_STREQ("2 5 29 15", ext.getExtensionID().c_str());
    EXPECT_EQ(c.critical, ext.isCritical());
    EXPECT_EQ(c.out, hexOf(BinStr(ext.toASN1Object())));
  }
  RExtension built;
  // The setter accepts dots, although the getter returns the arcs with spaces between them.
  ASSERT_EQ(0, built.setExtensionID("2.5.29.19"));
  built.setCritical(true);
  // An identifier needs at least two arcs, as the first octet is made from both.
  EXPECT_EQ(1, built.setExtensionID("1"));
  RExtensions list;
  EXPECT_EQ("3000", hexOf(BinStr(list.toASN1Object())));
  list.get(0);
  EXPECT_EQ(1, list.getStatus());
}

// One instance of an extension per list (RFC 5280 4.2): a second with the
// same extnID, however its value or flag differs, makes the list refused,
// and with it a CRL entry that carries it.
TEST(ExtensionRecords, RepeatedExtnIdIsRefused) {
  const std::string san1 = "300f0603551d1104083006820461622e63";
  const std::string san2 = "30160603551d11040f300d820b7777772e612e622e6e6574";
  // crit and usage share the identifier 55 1d 0f and the value; the flag is all that differs. san1
  // and san2 share 55 1d 11 and differ in value.
  const std::string crit = "300e0603551d0f0101ff0404030205a0";
  const std::string usage = "300b0603551d0f0404030205a0";
  // The third row puts another extension between the two equal ones, so a check of neighbours
  // alone would not be enough.
  struct Case {
    std::string items;
    int code;
  } cases[] = {
      {san1 + crit, 0},
      {san1 + san2, 2},
      {san1 + crit + san2, 2},
      {crit + usage, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    const Bytes items = zdtest::hex(c.items);
    RExtensions list;
    // tlv() works out the length, which lets the rows be joined freely.
    EXPECT_EQ(c.code, list.fromASN1Object(zdtest::bin(zdtest::tlv(0x30, items))));
    if (c.code != 0) {
      EXPECT_NE(std::string(list.getErrorMessage().c_str()).find("repeats the extnID"), std::string::npos);
    }
    // A revoked entry: serial, revocationDate, crlEntryExtensions.
    RRevokedCertificate entry;
    const Bytes der = zdtest::tlv(0x30, zdtest::cat({zdtest::hex("02 01 05 17 0d 32 35 30 31 30 31 30 30 30 30 30 30 5a"),
                                                     zdtest::tlv(0x30, items)}));
    // Compares just acceptance with refusal, because the entry may report the fault under a code
    // other than the list's.
    EXPECT_EQ(c.code == 0, entry.fromASN1Object(zdtest::bin(der)) == 0);
  }
}

TEST(AlgorithmIdentifier, ParametersKeptAsTheyStand) {
  // The parameters may be of any type, so the rows try a NULL, none, an INTEGER and a tagged
  // value. NULL and none must stay apart: the first sets bit 0 and is written back as 0500.
  struct Case {
    const char* in;
    bool params;
    const char* paramsHex;
    const char* out;
  } cases[] = {
      {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00", true, "0500", "300d06092a864886f70d0101010500"},
      {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 05", false, "", "300b06092a864886f70d010105"},
      {"30 06 06 01 00 02 01 07", true, "020107", "3006060100020107"},
      {"30 07 06 01 00 A3 02 05 00", true, "a3020500", "3007060100a3020500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    RAlgorithmIdentifier alg;
    ASSERT_EQ(0, alg.fromASN1Object(binHex(c.in)));
    EXPECT_EQ(c.params, (alg.getBitMask() & 1) != 0);
    EXPECT_EQ(c.paramsHex, hexOf(alg.getParameters()));
    EXPECT_EQ(c.out, hexOf(BinStr(alg.toASN1Object())));
  }
  // A third component is no part of an AlgorithmIdentifier.
  RAlgorithmIdentifier three;
  EXPECT_NE(0, three.fromASN1Object(binHex("30 08 06 01 00 30 00 02 01 01")));
  RAlgorithmIdentifier fresh;
  EXPECT_TRUE(fresh.getParameters().isEmpty());

  RAlgorithmIdentifier alg;
  ASSERT_EQ(0, alg.fromASN1Object(binHex(cases[0].in)));
  // With false the parameters stay, here the 0500 at the end. With true, below, they go, and the
  // length drops from 0c to 0a.
  ASSERT_EQ(0, alg.setAlgorithm("1 2 410 200004 1 21", false));
  // 410 is 3 * 128 + 26, giving 83 1a, and 200004 is 12 * 16384 + 26 * 128 + 68, giving 8c 9a 44.
  EXPECT_EQ("300c06082a831a8c9a4401150500", hexOf(BinStr(alg.toASN1Object())));
  ASSERT_EQ(0, alg.setAlgorithm("1 2 410 200004 1 21", true));
  EXPECT_STREQ("1 2 410 200004 1 21", alg.getAlgorithm().c_str());
  EXPECT_EQ("300a06082a831a8c9a440115", hexOf(BinStr(alg.toASN1Object())));
  // The refused value leaves the old identifier in place, as the encodings below show.
  EXPECT_EQ(1, alg.setAlgorithm("x", true));

  // The record's own tagging is applied on encoding and kept from decoding.
  alg.setImplicit(2, 0x80);
  EXPECT_EQ("a20a06082a831a8c9a440115", hexOf(BinStr(alg.toASN1Object())));
  alg.setExplicit(2, 0x80);
  EXPECT_EQ("a20c300a06082a831a8c9a440115", hexOf(BinStr(alg.toASN1Object())));
  RAlgorithmIdentifier tagged;
  // Nothing tells the record to expect a tag; it finds the A1 wrapper itself and writes it again.
  ASSERT_EQ(0, tagged.fromASN1Object(binHex("A1 07 30 05 06 03 2A 03 04")));
  EXPECT_EQ("a107300506032a0304", hexOf(BinStr(tagged.toASN1Object())));

  RSubjectPublicKeyInfo spki;
  ASSERT_EQ(0, spki.setAlgorithm(alg));
  ASSERT_EQ(0, spki.setSubjectPublicKey(binHex("01 02 03 04")));
  EXPECT_EQ("01020304", hexOf(spki.getSubjectPublicKey()));
  std::string enc = hexOf(BinStr(spki.toASN1Object()));
  // The last 14 digits are seven octets: the BIT STRING tag, length 05, the count of unused bits
  // 00, and the four key octets. The getter above returns the key without that count.
  EXPECT_EQ("030500" "01020304", enc.substr(enc.size() - 14));
}

TEST(CertificateRecord, VersionsAndOptionalMembers) {
  RCertificate v1(zdtest::bin(fixture("ec_v1.der")));
  ASSERT_EQ(0, v1.getStatus()) << v1.getErrorMessage().c_str();
  RTBSCertificate& t1 = v1.getTBSCertificate();
  EXPECT_EQ(0, t1.getVersion());
  // A version 1 certificate leaves the version field out, so the value reads 0 and no bit is set.
  EXPECT_EQ(0, t1.getBitMask());
  // 46 digits cover the headers and the algorithm with its curve, and stop short of the key
  // itself.
  EXPECT_EQ("3059301306072a8648ce3d020106082a8648ce3d030107", hexOf(BinStr(t1.getSubjectPublicKeyInfo().toASN1Object())).substr(0, 46));

  Bytes der = fixture("rsa_v3.der");
  RCertificate v3(zdtest::bin(der));
  ASSERT_EQ(0, v3.getStatus()) << v3.getErrorMessage().c_str();
  RTBSCertificate& t3 = v3.getTBSCertificate();
  EXPECT_EQ(2, t3.getVersion());
  // 1 marks the version and 8 the extensions; 2 and 4 belong to the two unique identifiers.
  EXPECT_EQ(1 | 8, t3.getBitMask());
  // Skips the four octets of the outer header, then takes seven: the version in its [0] wrapper
  // and the tag and length of the serial number.
  EXPECT_EQ("a0030201020203", hexOf(BinStr(t3.toASN1Object())).substr(8, 14));
  // The extensions record keeps the [3] wrapper it has inside the certificate.
  EXPECT_EQ("a3", hexOf(BinStr(t3.getExtensions().toASN1Object())).substr(0, 2));
  EXPECT_EQ(3, t3.getExtensions().getCount());
  EXPECT_STREQ("1 2 840 113549 1 1 11", v3.getSignatureAlgorithm().getAlgorithm().c_str());
  EXPECT_EQ(256, v3.getSignature().getLength());

  // The serial 00 FF 01: raw, and with one sign octet dropped.
  EXPECT_EQ("00ff01", hexOf(t3.getSerialNumber(true)));
  EXPECT_EQ("ff01", hexOf(t3.getSerialNumber(false)));
  RCertificate bmp(zdtest::bin(fixture("rsa_bmp_2051.der")));
  ASSERT_EQ(0, bmp.getStatus());
  EXPECT_EQ("8f01", hexOf(bmp.getTBSCertificate().getSerialNumber(false)));
  EXPECT_EQ("008f01", hexOf(bmp.getTBSCertificate().getSerialNumber(true)));
  // notAfter in 2051 is a GeneralizedTime and reads past 2038.
  EXPECT_GT(bmp.getTBSCertificate().getValidity().getNotAfter(), INT64_C(0x7FFFFFFF));
}

TEST(CertificateRecord, UniqueIdentifiers) {
  // The TBS of a real certificate with [1] and [2] put before its [3].
  RCertificate base(zdtest::bin(fixture("rsa_v3.der")));
  ASSERT_EQ(0, base.getStatus());
  ASN1Sequence in(BinStr(base.getTBSCertificate().toASN1Object()));
  ASSERT_EQ(0, in.getStatus());
  ASN1Sequence out;
  for (int i = 0; i < in.getComponentCount(); ++i) {
    // The extensions come last and the members have a fixed order, so [1] and [2] have to go in
    // just before the final component.
    if (i == in.getComponentCount() - 1) {
      // These are BIT STRINGs under implicit tags, so the first content octet counts unused bits:
      // 00 before AB, and 04 before CD E0, whose last four bits are zero. The getters below return
      // the octets after the count.
      out.addComponent(binHex("81 02 00 AB"));
      out.addComponent(binHex("82 03 04 CD E0"));
    }
    out.addComponent(BinStr(in.getComponent(i)));
  }
  const BinStr der(out.toASN1Object());
  RTBSCertificate tbs;
  ASSERT_EQ(0, tbs.fromASN1Object(der)) << tbs.getErrorMessage().c_str();
  EXPECT_EQ(15, tbs.getBitMask());
  EXPECT_EQ("ab", hexOf(tbs.getIssuerUniqueID()));
  EXPECT_EQ("cde0", hexOf(tbs.getSubjectUniqueID()));
  EXPECT_EQ(3, tbs.getExtensions().getCount());
  EXPECT_EQ(hexOf(der), hexOf(BinStr(tbs.toASN1Object())));
  RTBSCertificate none;
  // Asking for an absent identifier is reported by status 1.
  none.getIssuerUniqueID();
  EXPECT_EQ(1, none.getStatus());
}

// Mutations of a real certificate: serial numbers of every form keep their
// octets (compared whole, sign octet included), a critical flag 01 is
// critical, and the certificate re-encodes to the bytes received.
TEST(CertificateRecord, KeepsWhatItReceived) {
  const Bytes base = fixture("rsa_v3.der");
  // Skips tag and length to reach the contents. The serials tried are all three octets long, so no
  // length in the file has to change.
  const size_t serialAt = find(base, zdtest::hex("02 03 00 FF 01")) + 2;
  struct Case {
    const char* serial;  // three contents octets
    const char* cooked;  // getSerialNumber(false)
  } serials[] = {{"FF 01 02", "0102"}, {"00 FF 01", "ff01"}, {"00 00 01", "0001"}, {"FF FF 80", "ff80"}};
  for (const Case& c : serials) {
    SCOPED_TRACE(c.serial);
    Bytes der = base;
    Bytes s = zdtest::hex(c.serial);
    std::copy(s.begin(), s.end(), der.begin() + static_cast<long>(serialAt));
    RCertificate cert(zdtest::bin(der));
    ASSERT_EQ(0, cert.getStatus());
    EXPECT_EQ(zdtest::toHex(s), hexOf(cert.getTBSCertificate().getSerialNumber(true)));
    EXPECT_EQ(c.cooked, hexOf(cert.getTBSCertificate().getSerialNumber(false)));
    EXPECT_EQ(zdtest::toHex(der), hexOf(BinStr(cert.toASN1Object(false))));
  }

  Bytes der = base;
  // Turns the first TRUE in the file into another non-zero value. The check of the identifier
  // below confirms that it was the flag of the first extension.
  der[find(der, zdtest::hex("01 01 FF")) + 2] = 0x01;
  RCertificate cert(zdtest::bin(der));
  ASSERT_EQ(0, cert.getStatus());
  RExtension first;
  ASSERT_EQ(0, first.fromASN1Object(BinStr(cert.getTBSCertificate().getExtensions().get(0))));
  EXPECT_STREQ("2 5 29 19", first.getExtensionID().c_str());
  EXPECT_TRUE(first.isCritical());
  // An RExtension decoded by itself writes FF for such a flag. The certificate still returns the
  // 01, because an unchanged one gives back the bytes it received.
  EXPECT_EQ(zdtest::toHex(der), hexOf(BinStr(cert.toASN1Object(false))));
  size_t tbsLen = tlvSize(der, headerSize(der, 0));
  EXPECT_EQ(zdtest::toHex(der.data() + headerSize(der, 0), tbsLen),
            hexOf(BinStr(cert.getTBSCertificate().toASN1Object())));
  RPCaPubs cas;
  // The list has to keep the certificate's bytes as well, the odd flag included.
  ASSERT_EQ(0, cas.add(cert));
  EXPECT_EQ(zdtest::toHex(der), hexOf(BinStr(cas.get(0))));

  // A length written in more octets than needed is BER, not DER: it still
  // re-encodes as received.
  Bytes ber = zdtest::hex("30 84");
  // The fixture's header is 30 82 and two length octets, so its contents start at offset 4. The
  // new header gives the same length in four octets, highest first.
  uint32_t n = static_cast<uint32_t>(base.size() - 4);
  for (int sh = 24; sh >= 0; sh -= 8) ber.push_back(static_cast<uint8_t>(n >> sh));
  ber.insert(ber.end(), base.begin() + 4, base.end());
  RCertificate longForm(zdtest::bin(ber));
  ASSERT_EQ(0, longForm.getStatus()) << longForm.getErrorMessage().c_str();
  EXPECT_EQ(zdtest::toHex(ber), hexOf(BinStr(longForm.toASN1Object(false))));

  // Once a member changes, the record is written from its members.
  longForm.getSignatureAlgorithm().setAlgorithm("1 2 840 113549 1 1 5", false);
  std::string changed = hexOf(BinStr(longForm.toASN1Object(false)));
  // Built afresh, the length takes its shortest form again, 82 and two octets.
  EXPECT_EQ("3082", changed.substr(0, 4));
  EXPECT_NE(std::string::npos, changed.find("06092a864886f70d010105"));
}

TEST(CertificateRecord, WrongTagsAndTruncationsOfARealFile) {
  const Bytes der = fixture("rsa_v3.der");
  // A certificate is three values in a row, so each offset is the one before plus that value's
  // full size.
  const size_t tbsAt = headerSize(der, 0), algAt = tbsAt + tlvSize(der, tbsAt), sigAt = algAt + tlvSize(der, algAt);
  const size_t serialAt = tbsAt + headerSize(der, tbsAt) + 5;  // after A0 03 02 01 02
  struct Case {
    size_t at;
    uint8_t tag;
    int code;
  } cases[] = {{0, 0x31, 1}, {tbsAt, 0x31, 5}, {algAt, 0x31, 8}, {sigAt, 0x04, 11}, {serialAt, 0x04, 4}};
  for (const Case& c : cases) {
    Bytes bad = der;
    bad[c.at] = c.tag;
    RCertificate cert(zdtest::bin(bad));
    EXPECT_EQ(c.code, cert.getStatus()) << c.at << " " << cert.getErrorMessage().c_str();
  }
  Bytes bad = der;
  bad[serialAt] = 0x04;
  RCertificate cert(zdtest::bin(bad));
  // The message names the inner record and its own code 7, while the status of the certificate for
  // this same input is 4.
  EXPECT_NE(std::string::npos, std::string(cert.getErrorMessage().c_str()).find("RTBSCertificate::fromASN1Object-asnSeq(7),serialNumber component is not ASN1_TAG_INTEGER."));

  // Starts with empty input and stops before the full size, so every prefix tried must be refused.
  for (size_t n = 0; n < der.size(); n += 7) {
    RCertificate cut(zdtest::bin(Bytes(der.begin(), der.begin() + static_cast<long>(n))));
    EXPECT_NE(0, cut.getStatus()) << n;
  }
}

TEST(TimeRecord, ChoiceAndSixtyFourBitSeconds) {
  RTime t;
  ASSERT_EQ(0, t.fromASN1Object(binHex("17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A")));
  EXPECT_EQ(1, t.getBitMask());
  // Forty years with ten leap days are 14610 days, times 86400 seconds.
  EXPECT_EQ(1262304000, t.getTime());
  // Both spellings can be had whichever one was decoded; the long one takes its century from the
  // two-digit year.
  EXPECT_STREQ("20100101000000Z", t.getGeneralizedTime().c_str());
  EXPECT_STREQ("100101000000Z", t.getUTCTime().c_str());
  RTime none;
  // No time has been set, so there is no alternative to encode.
  none.toASN1Object();
  EXPECT_EQ(3, none.getStatus());

  // Up to 2049 a time is written as UTCTime, from 2050 on as GeneralizedTime.
  struct Case {
    // The last two rows lie on either side of the switch, one second apart. In UTCTime the years
    // 50 to 99 mean 19xx and 00 to 49 mean 20xx, so the 60 of the first row reads back as 1960, a
    // negative count.
    int64_t t;
    const char* der;
  } cases[] = {
      {-315619200, "170d3630303130313030303030305a"},           // 1960-01-01
      {2147483648LL, "170d3338303131393033313430385a"},         // 2038-01-19 03:14:08
      {2524607999LL, "170d3439313233313233353935395a"},         // 2049-12-31 23:59:59
      {2524608000LL, "180f32303530303130313030303030305a"},     // 2050-01-01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    RTime w;
    // Despite its name the setter takes any of these times, and the encoder picks the form. The
    // values past 2038 need a time_t of 64 bits.
    ASSERT_EQ(0, w.setUTCTime(static_cast<time_t>(c.t)));
    EXPECT_EQ(c.der, hexOf(BinStr(w.toASN1Object())));
    RTime r;
    ASSERT_EQ(0, r.fromASN1Object(binHex(c.der)));
    EXPECT_EQ(c.t, r.getTime());
  }
}

TEST(Lists, CertificatesPlainTextAndRevokedEntries) {
  Bytes a = fixture("rsa_v3.der"), b = fixture("ec_v1.der"), c = fixture("ec_2049.der");
  RPCaPubs cas;
  for (const Bytes* d : {&a, &b, &c}) {
    RCertificate cert(zdtest::bin(*d));
    ASSERT_EQ(0, cas.add(cert));
  }
  EXPECT_EQ(3, cas.getCount());
  std::string enc = hexOf(BinStr(cas.toASN1Object()));
  // The certificates follow one another in the order added, with their octets untouched.
  EXPECT_NE(std::string::npos, enc.find(zdtest::toHex(a) + zdtest::toHex(b) + zdtest::toHex(c)));
  EXPECT_EQ(zdtest::toHex(b), hexOf(BinStr(cas.get(1))));
  // Three entries have the indexes 0 to 2, so 3 is the first one outside.
  cas.get(3);
  EXPECT_EQ(1, cas.getStatus());
  RPCaPubs back;
  ASSERT_EQ(0, back.fromASN1Object(BinStr(cas.toASN1Object())));
  EXPECT_EQ(3, back.getCount());

  // A certificate with its path.
  BinStr cs;
  {
    RPCaPubs path;
    RCertificate cb(zdtest::bin(b)), cc(zdtest::bin(c));
    path.add(cb);
    path.add(cc);
    BinStr pathDer(path.toASN1Object());
    // The header is written with an empty length, which is filled in once the certificate and its
    // path have been appended.
    Bytes all = zdtest::hex("30 82 00 00");
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), pathDer.data(), pathDer.data() + pathDer.getLength());
    size_t len = all.size() - 4;
    // Two octets in the 82 form hold lengths up to 65535; the 4 taken off above is the header
    // itself.
    all[2] = static_cast<uint8_t>(len >> 8);
    all[3] = static_cast<uint8_t>(len);
    cs = zdtest::bin(all);
  }
  RCertificates withPath(cs);
  ASSERT_EQ(0, withPath.getStatus()) << withPath.getErrorMessage().c_str();
  EXPECT_EQ(zdtest::toHex(a), hexOf(BinStr(withPath.getUserCertificate().toASN1Object(false))));
  EXPECT_EQ(2, withPath.getCertificationPath().getCount());
  RCertificates oneComponent(binHex("30 02 30 00"));
  // 30 00 alone can be at most one of the two members, so the record is refused.
  EXPECT_EQ(2, oneComponent.getStatus());

  RPlainText text;
  // An empty text is an entry all the same, 04 00. Reading it gives an empty string with status 0,
  // which is how it differs from a failed read.
  ASSERT_EQ(0, text.add(BinStr()));
  EXPECT_EQ("30020400", hexOf(BinStr(text.toASN1Object())));
  EXPECT_TRUE(text.get(0).isEmpty());
  EXPECT_EQ(0, text.getStatus());
  // Decoding replaces what the list held: index 0 is now 41, not the empty text.
  ASSERT_EQ(0, text.fromASN1Object(binHex("30 06 04 01 41 04 01 42")));
  EXPECT_EQ("41", hexOf(text.get(0)));
  EXPECT_EQ("42", hexOf(text.get(1)));
  // The list takes a NULL as an element. Its type is looked at when the element is read, and get()
  // then sets status 2.
  ASSERT_EQ(0, text.fromASN1Object(binHex("30 02 05 00")));
  text.get(0);
  EXPECT_EQ(2, text.getStatus());

  struct Entry {
    const char* der;
    bool exts;
    int64_t date;
    const char* serial;
  } entries[] = {
      {"30 05 02 01 05 17 00", false, 0, "05"},
      {"30 13 02 02 FF 01 17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A", false, 1262304000, "ff01"},
      {"30 23 02 02 00 FF 17 0D 31 30 30 31 30 31 30 30 30 30 30 30 5A 30 0E 30 0C 06 03 55 1D 15 04 05 0A 03 0A 01 01",
       true, 1262304000, "00ff"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.der);
    RRevokedCertificate r;
    ASSERT_EQ(0, r.fromASN1Object(binHex(e.der))) << r.getErrorMessage().c_str();
    EXPECT_EQ(e.exts, (r.getBitMask() & 1) != 0);
    EXPECT_EQ(1, r.getRevocationDate().getBitMask());
    EXPECT_EQ(e.date, r.getRevocationDate().getTime());
    EXPECT_EQ(e.serial, hexOf(r.getUserCertificate()));
    if (e.exts) {
      EXPECT_EQ(1, r.getCrlEntryExtensions().getCount());
    }
  }
}

}  // namespace
