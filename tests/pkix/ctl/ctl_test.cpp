// Certificate trust lists built with `openssl asn1parse -genconf` and
// signed with `openssl cms -sign`, read back through the SignedData.
#include <gtest/gtest.h>

#include <fstream>

#include "common/testutil.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/ctl/RCertificateTrustList.h"

using namespace zdtest;

namespace {

BinStr bs(const Bytes& b) { return BinStr(b.data(), static_cast<int>(b.size())); }

void writeText(const std::string& path, const std::string& text) {
  // Truncating matters because a later case writes the same path again. The stream closes when the
  // function returns, so openssl reads a complete file.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// 20 octets, the size of a SHA-1 digest. The two differ in every octet, so mixing up the subjects
// would show.
const char* const kHash1 = "a1a2a3a4a5a6a7a8a9aab1b2b3b4b5b6b7b8b9ba";
const char* const kHash2 = "c1c2c3c4c5c6c7c8c9cad1d2d3d4d5d6d7d8d9da";

// The trust list's DER from an asn1parse config; version and the first
// subject's attributes as the caller asks.
Bytes genconf(const std::string& dir, const std::string& head, const std::string& tail) {
  // The order of the lines under [ctl] is the order of the components in the DER. head therefore
  // goes in front of the usage, where a version belongs, and tail after the algorithm and before
  // the next section starts. Sections that nothing refers to are left out of the output, so they
  // can stay here for all callers.
  writeText(dir + "/ctl.cnf",
            "asn1=SEQUENCE:ctl\n[ctl]\n" + head +
                "usage=SEQUENCE:usage\nlistid=FORMAT:HEX,OCTETSTRING:0a0b0c\nseq=INTEGER:200\n"
                "this=UTCTIME:260101000000Z\nnext=GENTIME:20270201000000Z\nalg=SEQUENCE:sha1\n" + tail +
                "[usage]\np1=OID:1.3.6.1.5.5.7.3.1\np2=OID:1.3.6.1.5.5.7.3.4\n"
                "[sha1]\na=OID:1.3.14.3.2.26\nn=NULL\n"
                "[subjects]\ns1=SEQUENCE:subj1\ns2=SEQUENCE:subj2\n"
                "[subj1]\nh=FORMAT:HEX,OCTETSTRING:" + std::string(kHash1) + "\nattrs=SEQUENCE:attrs\n"
                "[subj2]\nh=FORMAT:HEX,OCTETSTRING:" + std::string(kHash2) + "\nattrs=SET:attrset\n"
                "[attrs]\na1=SEQUENCE:friendly\n[attrset]\na1=SEQUENCE:friendly\n"
                "[friendly]\nt=OID:1.3.6.1.4.1.311.10.11.11\nv=SET:fv\n[fv]\no=FORMAT:HEX,OCTETSTRING:0041\n"
                "[ext0]\ne=SEQUENCE:ext\n[exts]\ne=SEQUENCE:ext\n[ext]\nid=OID:2.5.29.19\nv=OCTETSTRING:x\n");
  // The file stays on disk, since the signing test passes the same ctl.der to openssl cms.
  openssl("asn1parse -genconf " + shellQuote(dir + "/ctl.cnf") + " -noout -out " + shellQuote(dir + "/ctl.der"));
  return readFile(dir + "/ctl.der");
}

}  // namespace

TEST(TrustList, SignedListDecodesIntoItsRecords) {
  const std::string dir = scratchDir() + "/ctl";
  run("mkdir -p " + shellQuote(dir));
  // A config with an empty name section keeps the certificate independent of the system's
  // openssl.cnf. The name comes from -subj.
  writeText(dir + "/x.cnf", "[req]\ndistinguished_name = dn\n[dn]\n");
  openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + shellQuote(dir + "/s.key") + " -out " +
          shellQuote(dir + "/s.pem") + " -days 30 -subj /CN=CTL-Signer -config " + shellQuote(dir + "/x.cnf"));
  // Neither a version nor extensions are given, so the checks below also cover the default
  // version.
  const Bytes list = genconf(dir, "", "subjects=SEQUENCE:subjects\n");
  // -nodetach puts the list inside the SignedData, and -binary stops openssl from converting line
  // ends in it, which would change the DER.
  openssl("cms -sign -in " + shellQuote(dir + "/ctl.der") + " -signer " + shellQuote(dir + "/s.pem") + " -inkey " +
          shellQuote(dir + "/s.key") + " -econtent_type 1.3.6.1.4.1.311.10.1 -nodetach -binary -outform DER -out " +
          shellQuote(dir + "/ctl.p7"));
  const Bytes signedList = readFile(dir + "/ctl.p7");

  RContentInfo ci;
  // The layers are opened from the outside in: ContentInfo, SignedData, the encapsulated content,
  // then the list. Each decoder takes what the one before it returned, so a failure ends the test.
  ASSERT_EQ(ci.fromASN1Object(bs(signedList)), 0);
  RSignedData sd;
  ASSERT_EQ(sd.fromASN1Object(ci.getContent()), 0) << sd.getErrorMessage().c_str();
  EXPECT_EQ(std::string(sd.getEncapContentInfo().getContentType().c_str()), "1 3 6 1 4 1 311 10 1");
  const BinStr content = sd.getEncapContentInfo().getContent();
  // The content has to equal the generated list octet for octet, without the header of the OCTET
  // STRING around it.
  EXPECT_EQ(toHex(content.data(), content.getLength()), toHex(list));

  RCertificateTrustList ctl;
  ASSERT_EQ(ctl.fromASN1Object(content), 0) << ctl.getErrorMessage().c_str();
  EXPECT_EQ(ctl.getBitMask(), RCertificateTrustList::kListIdentifier | RCertificateTrustList::kTrustedSubjects);
  // The list was written without a version, and 1 is what an absent one reads as.
  EXPECT_EQ(ctl.getVersion(), 1);
  RSubjectUsage usage;
  // The usage is re-encoded and read again by a decoder for its own type, so this checks the
  // encoding as well as the values. The trusted subjects are handled in the same way.
  ASSERT_EQ(usage.fromASN1Object(ctl.getSubjectUsage().toASN1Object()), 0);
  ASSERT_EQ(usage.getCount(), 2);
  EXPECT_EQ(toHex(ctl.getListIdentifier().data(), ctl.getListIdentifier().getLength()), "0a0b0c");
  // 200 is encoded as 02 02 00 c8. The value is returned without the sign octet.
  EXPECT_EQ(toHex(ctl.getSequenceNumber().data(), ctl.getSequenceNumber().getLength()), "c8");
  // 2026-01-01 from a UTCTime and, in the next check, 2027-02-01 from a GeneralizedTime.
  EXPECT_EQ(ctl.getThisUpdate().getTime(), 1767225600);
  EXPECT_EQ(ctl.getNextUpdate().getTime(), 1801440000);
  EXPECT_EQ(std::string(ctl.getSubjectAlgorithm().getAlgorithm().c_str()), "1 3 14 3 2 26");
  RTrustedSubjects subjects;
  ASSERT_EQ(subjects.fromASN1Object(ctl.getTrustedSubjects().toASN1Object()), 0);
  ASSERT_EQ(subjects.getCount(), 2);
  RTrustedCertificate first, second;
  ASSERT_EQ(first.fromASN1Object(subjects.getTrustedSubject(0)), 0);
  ASSERT_EQ(second.fromASN1Object(subjects.getTrustedSubject(1)), 0) << second.getErrorMessage().c_str();
  EXPECT_EQ(first.getBitMask(), RTrustedCertificate::kAttributes);
  EXPECT_EQ(first.getTrustedCertificateAttributes().getCount(), 1);
  EXPECT_EQ(second.getBitMask(), 0);  // a SET of attributes is not read
  // The 20 is the length of the hashes written by genconf; only that many octets are looked at.
  EXPECT_EQ(toHex(first.getTrustedCertificateHash().data(), 20), kHash1);
  EXPECT_EQ(toHex(second.getTrustedCertificateHash().data(), 20), kHash2);
  // One past the last subject. The call reports this through the status of the list, not through
  // its return value.
  subjects.getTrustedSubject(2);
  EXPECT_EQ(subjects.getStatus(), 1);

  // Every truncation of the signed list and of the list fails cleanly.
  for (size_t n = 0; n < signedList.size(); ++n) {
    RContentInfo cut;
    RSignedData cutSd;
    RCertificateTrustList cutCtl;
    // A cut that an outer layer refuses is done. Where both outer layers still accept it, the list
    // inside must be the one to fail.
    if (cut.fromASN1Object(bs(Bytes(signedList.begin(), signedList.begin() + n))) == 0 &&
        cutSd.fromASN1Object(cut.getContent()) == 0) {
      EXPECT_NE(cutCtl.fromASN1Object(cutSd.getEncapContentInfo().getContent()), 0) << n;
    }
  }
  // Cuts the list itself, from empty to one octet short, so the length of the outer SEQUENCE
  // promises more than is there.
  for (int n = 0; n < content.getLength(); ++n) {
    RCertificateTrustList cut;
    EXPECT_NE(cut.fromASN1Object(BinStr(content.data(), n)), 0) << n;
  }
}

TEST(TrustList, OptionalFieldsAndFailures) {
  const std::string dir = scratchDir() + "/ctl2";
  run("mkdir -p " + shellQuote(dir));
  // In the masks 02 is the list identifier, 04 the trusted subjects and 08 the extensions, so 0e
  // has all three. The extensions are read as a plain SEQUENCE; under an explicit [0] they are
  // passed over and the list is still accepted.
  struct Case {
    const char* what;
    std::string head, tail;
    int rc, version, bits;
  } cases[] = {
      {"version 0, extensions", "v=INTEGER:0\n", "subjects=SEQUENCE:subjects\nx=SEQUENCE:exts\n", 0, 0, 0x0e},
      {"[0] ctlExtensions not read", "", "subjects=SEQUENCE:subjects\nx=EXPLICIT:0,SEQUENCE:ext0\n", 0, 1, 0x06},
      {"no trusted subjects", "", "", 0, 1, 0x02},
  };
  for (const Case& c : cases) {
    RCertificateTrustList ctl;
    // Each row overwrites the config and the DER in the same directory. That works because genconf
    // reads the result back before the next row starts.
    EXPECT_EQ(ctl.fromASN1Object(bs(genconf(dir, c.head, c.tail))), c.rc) << c.what;
    EXPECT_EQ(ctl.getVersion(), c.version) << c.what;
    EXPECT_EQ(ctl.getBitMask(), c.bits) << c.what;
  }
  // Without sequenceNumber: 12; without nextUpdate the algorithm is read as a
  // time: 16; a hash that is no OCTET STRING: 5.
  const Bytes usage = hex("300a06082b06010505070301");
  // The SHA-1 algorithm with NULL parameters. In the two lists below it also stands where the
  // subjects would be.
  const Bytes alg = hex("300906052b0e03021a0500");
  const Bytes t1 = hex("170d3236303130313030303030305a");
  RCertificateTrustList noSeq;
  // The list identifier is optional, so going from the usage straight to the next field is no
  // fault. That next field has to be an INTEGER, and here it is a time.
  EXPECT_EQ(noSeq.fromASN1Object(bs(tlv(0x30, cat({usage, t1, t1, alg, alg})))), 12);
  RCertificateTrustList noNext;
  EXPECT_EQ(noNext.fromASN1Object(bs(tlv(0x30, cat({usage, hex("020101"), t1, alg, alg})))), 16);
  RTrustedCertificate badHash;
  // The entry is a sound SEQUENCE, but its first component is the INTEGER 1.
  EXPECT_EQ(badHash.fromASN1Object(bs(hex("3003020101"))), 5);
}
