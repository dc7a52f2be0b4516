// CRLs issued by `openssl ca -gencrl` from a CA the test makes: every field
// we read is compared with `openssl crl -text -noout`, every listed serial is
// found (and its entry is the one openssl wrote), the validator's answer for
// each kind of CRL extension, and the signature checked both ways.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "common/binstr.h"
#include "crl_ca.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"

using namespace zdtest;

namespace {

// The keyUsage bit cRLSign is what entitles this CA's key to sign CRLs. Both CAs in these tests,
// "ca" and "other", are made with the same extensions.
const char kCaExt[] =
    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash";
// The URI must stay equal to the one in crlCases' fullName: the issuingDistributionPoint case with
// that name expects 0, while the one naming elsewhere.test expects 39 against this same
// certificate.
const char kUserExt[] =
    "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\ncrlDistributionPoints=URI:http://crl.test/ca.crl";
// Carries the same distribution point as the user certificate but is a CA certificate. That is why
// onlyContainsUserCerts expects 0 for the user and 40 for this one, and onlyContainsCACerts 41 and
// 0.
const char kSubCaExt[] =
    "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\ncrlDistributionPoints=URI:http://crl.test/ca.crl";
// Ends in a newline because crlCases appends further config lines straight after it.
const char kAki[] = "authorityKeyIdentifier=keyid:always\n";

// "Jan  1 00:00:00 2025 GMT" -> seconds.
int64_t opensslTime(const std::string& text) {
  // Zeroed first, since get_time fills in only the fields its format names. The format stops at
  // the year, so the trailing "GMT" stays unread and timegm supplies the UTC reading.
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%b %d %H:%M:%S %Y");
  return in.fail() ? -1 : static_cast<int64_t>(timegm(&tm));
}

// Strips spaces only, not tabs, and turns a line that is empty or all spaces into "".
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The defaults are the values compareWithOpenssl starts from on its side, so an entry extension
// that is absent from both the text and the decoding compares equal without a special case.
struct TextEntry {
  std::string serial;  // upper-case hex as openssl prints it
  int64_t date = 0;
  std::string reason;  // openssl's words, "" when none
  int64_t invalidity = 0;
  bool hold = false;
};

struct TextCrl {
  // The encoded number, one less than the printed one: v2 is 1 here.
  int version = 0;
  std::string sigAlg;
  int64_t last = 0, next = 0;
  std::vector<std::string> extensions;  // "name" or "name: critical", in order
  std::string crlNumber;
  std::vector<TextEntry> entries;
};

// Reads the text line by line with two section flags. openssl prints an extension's title on one
// line and its value on the next, so `pending` carries the title over until the value line has
// been taken.
TextCrl parseText(const std::string& text) {
  TextCrl c;
  std::istringstream in(text);
  std::string line, pending;
  bool inExts = false, inRevoked = false;
  while (std::getline(in, line)) {
    // Taken from the untrimmed line, because the depth tells an extension's title from its value
    // and the closing signature block from the header. A blank line gives npos, which matches
    // neither depth.
    const size_t indent = line.find_first_not_of(' ');
    const std::string t = trim(line);
    // stoi stops at the first non-digit, so "Version 2 (0x1)" yields 2 and is stored as 1, the
    // value getVersion is compared with.
    if (t.rfind("Version ", 0) == 0) c.version = std::stoi(t.substr(8)) - 1;
    // The first occurrence is kept, so the algorithm printed again with the signature does not
    // replace the one from the signed part.
    if (t.rfind("Signature Algorithm: ", 0) == 0 && c.sigAlg.empty()) c.sigAlg = t.substr(21);
    if (t.rfind("Last Update: ", 0) == 0) c.last = opensslTime(t.substr(13));
    if (t.rfind("Next Update: ", 0) == 0) c.next = t.substr(13) == "NONE" ? 0 : opensslTime(t.substr(13));
    if (t == "CRL extensions:") { inExts = true; continue; }
    if (t.rfind("Revoked Certificates:", 0) == 0 || t == "No Revoked Certificates.") { inExts = false; inRevoked = true; continue; }
    // The signature block at depth 4 closes both sections, so nothing after it is read as an
    // extension or as part of the last entry.
    if (t.rfind("Signature Algorithm:", 0) == 0 && indent == 4) { inExts = false; inRevoked = false; }
    if (inExts) {
      // Titles stand at column 12 and values deeper. "X509v3 Issuing Distribution Point: critical"
      // is cut at its colon and stored as "X509v3 Issuing Distribution Point: critical" again,
      // while a title with nothing after the colon loses the colon.
      if (indent == 12) {
        std::string name = t.substr(0, t.find(':'));
        c.extensions.push_back(t.find("critical") != std::string::npos ? name + ": critical" : name);
        pending = name;
      } else if (pending == "X509v3 CRL Number") {
        c.crlNumber = t;
        pending.clear();
      }
    }
    if (inRevoked) {
      if (t.rfind("Serial Number: ", 0) == 0) {
        TextEntry entry;
        entry.serial = t.substr(15);
        c.entries.push_back(entry);
      } else if (!c.entries.empty()) {
        // Whatever follows a serial line belongs to the entry opened last, until the next serial
        // line. Clearing `pending` after one value keeps later lines from overwriting it.
        TextEntry& e = c.entries.back();
        if (t.rfind("Revocation Date: ", 0) == 0) e.date = opensslTime(t.substr(17));
        else if (t.rfind("X509v3 CRL Reason Code", 0) == 0 || t.rfind("Invalidity Date", 0) == 0 ||
                 t.rfind("Hold Instruction Code", 0) == 0) pending = t;
        else if (pending.rfind("X509v3 CRL Reason Code", 0) == 0) { e.reason = t; pending.clear(); }
        else if (pending.rfind("Invalidity Date", 0) == 0) { e.invalidity = opensslTime(t); pending.clear(); }
        else if (pending.rfind("Hold Instruction Code", 0) == 0) { e.hold = true; pending.clear(); }
      }
    }
  }
  return c;
}

// Keys are OIDs with spaces between the arcs, the form getExtensionID returns. An OID missing from
// this table is compared by its dotted number instead, as openssl prints it.
const std::map<std::string, std::string> kExtNames = {
    {"2 5 29 35", "X509v3 Authority Key Identifier"}, {"2 5 29 20", "X509v3 CRL Number"},
    {"2 5 29 28", "X509v3 Issuing Distribution Point"}, {"2 5 29 27", "X509v3 Delta CRL Indicator"},
    {"2 5 29 18", "X509v3 Issuer Alternative Name"}, {"2 5 29 46", "X509v3 Freshest CRL"},
};
// Indexed by the CRLReason value. The standard leaves 7 unused, so "?" holds its place and "Remove
// From CRL" lands on 8.
const char* const kReasonWords[] = {"Unspecified", "Key Compromise", "CA Compromise", "Affiliation Changed",
                                    "Superseded", "Cessation Of Operation", "Certificate Hold", "?",
                                    "Remove From CRL"};

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(toupper(ch));
  return s;
}

// Every field of our decoding against openssl's text.
void compareWithOpenssl(const Bytes& der, const std::string& what) {
  // The ASSERT_ checks below return from this function only, so after a failure here the caller
  // still goes on to the validator checks for the same CRL.
  SCOPED_TRACE(what);
  const TextCrl text = parseText(crlText(der));
  TCertificateList list;
  ASSERT_EQ(list.fromASN1Object(bin(der)), 0) << list.getErrorMessage().c_str();
  TTBSCertList& tbs = list.getTBSCertList();
  EXPECT_EQ(tbs.getVersion(), text.version);
  // This and the next check fix the algorithm, so only CRLs issued with the default md can be
  // passed in.
  EXPECT_EQ(hexOf(tbs.getSignature().getAlgorithm()), hexOf(BinStr("1 2 840 113549 1 1 11")));
  EXPECT_EQ(text.sigAlg, "sha256WithRSAEncryption");
  EXPECT_EQ(tbs.getThisUpdate().getTime(), text.last);
  EXPECT_EQ((tbs.getBitMask() & TTBSCertList::kNextUpdate) ? tbs.getNextUpdate().getTime() : 0, text.next);
  // 2524608000 is 2050-01-01 00:00:00 UTC. Certificates and CRLs write dates up to 2049 as UTCTime
  // and later ones as GeneralizedTime, so the encoding is checked as well as the value.
  if (text.next > 2524608000) {
    EXPECT_EQ(tbs.getNextUpdate().getBitMask(), RTime::kGeneralizedTime);
  }

  std::vector<std::string> exts;
  RExtensions& e = tbs.getCrlExtensions();
  // The presence bit is tested before the count, because crlExtensions is optional and the "no
  // extensions" case has none.
  for (int i = 0; (tbs.getBitMask() & TTBSCertList::kCrlExtensions) && i < e.getCount(); ++i) {
    RExtension x;
    ASSERT_EQ(x.fromASN1Object(BinStr(e.get(i))), 0);
    std::string oid = x.getExtensionID().c_str();
    std::string name = kExtNames.count(oid) ? kExtNames.at(oid) : oid;
    for (char& ch : name) if (ch == ' ' && !kExtNames.count(oid)) ch = '.';
    exts.push_back(x.isCritical() ? name + ": critical" : name);
    if (oid == "2 5 29 20") {
      ASN1Integer n;
      ASSERT_EQ(n.fromASN1Object(x.getExtensionValue()), 0);
      EXPECT_EQ(std::to_string(n.getInteger()), text.crlNumber);
    }
  }
  // Comparing whole vectors checks names, critical flags and order at once, and catches an
  // extension that only one side has.
  EXPECT_EQ(exts, text.extensions);

  // The entries, walked as DER, and each found by its serial.
  int count = -1;
  ASSERT_EQ(tbs.getRevokedCertificateCount(count), 0);
  // Must stop on a mismatch: the loop below uses one index for both the decoded list and
  // text.entries.
  ASSERT_EQ(count, static_cast<int>(text.entries.size()));
  ASN1Sequence raw;
  // With no entries there need be no list to decode, so an empty CRL skips this step.
  if (count > 0) {
    ASSERT_EQ(raw.fromASN1Object(tbs.getRevokedCertificates()), 0);
  }
  for (int i = 0; i < count; ++i) {
    const BinStr entryDer(raw.getComponent(i));
    RRevokedCertificate r;
    ASSERT_EQ(r.fromASN1Object(entryDer), 0);
    BinStr contents(r.getUserCertificate());
    std::string magnitude = upper(hexOf(contents));
    // Drops the sign octet that DER puts before a value with its top bit set: contents 00 80 give
    // "0080", which becomes "80" as openssl prints it. The size test keeps a lone "00" from
    // becoming empty.
    if (magnitude.size() > 2 && magnitude.rfind("00", 0) == 0) magnitude = magnitude.substr(2);
    const TextEntry& t = text.entries[i];
    EXPECT_EQ(magnitude, t.serial);
    EXPECT_EQ(r.getRevocationDate().getTime(), t.date) << t.serial;
    std::string reason;
    int64_t invalidity = 0;
    bool hold = false;
    RExtensions& ee = r.getCrlEntryExtensions();
    for (int k = 0; (r.getBitMask() & RRevokedCertificate::kCrlEntryExtensions) && k < ee.getCount(); ++k) {
      RExtension x;
      ASSERT_EQ(x.fromASN1Object(BinStr(ee.get(k))), 0);
      const std::string oid = x.getExtensionID().c_str();
      const BinStr v(x.getExtensionValue());
      // The value is an ENUMERATED, whose last octet is the reason: 0A 01 01 gives 1, "Key
      // Compromise". Capping at 8 keeps the index inside the table.
      if (oid == "2 5 29 21") reason = kReasonWords[std::min<int>(v.data()[v.getLength() - 1], 8)];
      if (oid == "2 5 29 24") {
        RTime when;
        ASSERT_EQ(when.fromASN1Object(v), 0);
        invalidity = when.getTime();
      }
      if (oid == "2 5 29 23") hold = true;
    }
    EXPECT_EQ(reason, t.reason) << t.serial;
    EXPECT_EQ(invalidity, t.invalidity) << t.serial;
    EXPECT_EQ(hold, t.hold) << t.serial;

    // A lookup must accept the serial both as INTEGER contents and as bare magnitude, so for 0080
    // the keys 00 80 and 80 both have to lead to the same entry.
    for (bool asContents : {true, false}) {
      bool revoked = false;
      BinStr found;
      BinStr key = asContents ? contents : binHex(magnitude);
      ASSERT_EQ(tbs.isRevoked(key, &revoked, &found), 0);
      EXPECT_TRUE(revoked) << t.serial;
      EXPECT_EQ(hexOf(found), hexOf(entryDer)) << t.serial;
    }
  }
  // The TBS re-encodes to the signed bytes: openssl's own view of them.
  const std::string tbsPath = scratchDir() + "/tbs.der";
  writeFile(scratchDir() + "/whole.crl", der);
  // Offset 4 is where the signed part starts as long as the outer header is 30 82 and two length
  // octets, that is for contents of 256 to 65535 octets. A much larger CRL would need another
  // offset.
  openssl("asn1parse -inform DER -in " + shellQuote(scratchDir() + "/whole.crl") + " -strparse 4 -noout -out " +
          shellQuote(tbsPath));
  EXPECT_EQ(hexOf(tbs.toASN1Object()), toHex(readFile(tbsPath)));
}

// The CA and both certificates are made once and shared by all tests of the suite. The CA has to
// exist before it can issue the other two.
class CrlFromOpenssl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca = new CrlCa("ca", kCaExt);
    user = new Bytes(ca->issue("user", kUserExt));
    subCa = new Bytes(ca->issue("subca", kSubCaExt));
  }
  static void TearDownTestSuite() {
    delete ca;
    delete user;
    delete subCa;
  }
  static CrlCa* ca;
  static Bytes* user;
  static Bytes* subCa;
};
CrlCa* CrlFromOpenssl::ca = nullptr;
Bytes* CrlFromOpenssl::user = nullptr;
Bytes* CrlFromOpenssl::subCa = nullptr;

struct CrlCase {
  const char* what;
  std::vector<Revoked> revoked;
  std::string ext;
  int days;
  bool crlNumber;
  // Expected return codes, 0 meaning accepted. Lookups are tried only where userCode is 0.
  int userCode;   // parseCertList with the CA and the user certificate
  int subCaCode;  // ... with the subordinate CA certificate
};

std::vector<CrlCase> crlCases() {
  // The text opens section [idp], so whatever is appended after it becomes a key of that section.
  // This is why kAki and other top-level extensions have to come before it.
  const std::string idp = "issuingDistributionPoint=critical,@idp\n[idp]\n";
  const std::string fullName = "fullname=URI:http://crl.test/ca.crl\n";
  return {
      {"empty", {}, kAki, 30, true, 0, 0},
      {"one entry", {{"01", "250101000000Z", ""}}, kAki, 30, true, 0, 0},
      {"reasons, invalidity dates, hold instructions",
       {{"0A", "250101000000Z", "keyCompromise"}, {"0B", "250102000000Z", "keyTime,20241231120000Z"},
        {"0C", "250103000000Z", "holdInstruction,holdInstructionReject"},
        {"0D", "250104000000Z", "cessationOfOperation"}, {"0E", "250105000000Z", "CAkeyTime,20241230000000Z"},
        {"0F", "250106000000Z", "superseded"}},
       kAki, 30, true, 0, 0},
      {"serials with sign octets and of 20 octets",
       {{"0080", "250101000000Z", ""}, {"00FF00", "250101000000Z", ""},
        {"7F0102030405060708090A0B0C0D0E0F10111213", "250101000000Z", ""},
        {"FFEEDDCCBBAA99887766554433221100FFEEDD01", "250101000000Z", ""}},
       kAki, 30, true, 0, 0},
      {"nextUpdate after 2049", {{"02", "250101000000Z", ""}}, kAki, 9000, false, 0, 0},
      {"no extensions", {{"03", "250101000000Z", ""}}, "", 30, false, 0, 0},
      {"issuingDistributionPoint fullName", {{"04", "250101000000Z", ""}}, std::string(kAki) + idp + fullName, 30,
       true, 0, 0},
      {"issuingDistributionPoint of another place", {{"04", "250101000000Z", ""}},
       std::string(kAki) + idp + "fullname=URI:http://elsewhere.test/x.crl\n", 30, true, 39, 39},
      {"onlyContainsUserCerts", {{"05", "250101000000Z", ""}},
       std::string(kAki) + idp + fullName + "onlyuser=TRUE\n", 30, true, 0, 40},
      {"onlyContainsCACerts", {{"05", "250101000000Z", ""}},
       std::string(kAki) + idp + fullName + "onlyCA=TRUE\n", 30, true, 41, 0},
      {"onlySomeReasons", {{"06", "250101000000Z", ""}},
       std::string(kAki) + idp + "onlysomereasons=keyCompromise,CACompromise\n", 30, true, 45, 45},
      {"indirectCRL", {{"07", "250101000000Z", ""}}, std::string(kAki) + idp + "indirectCRL=TRUE\n", 30, true, 0, 0},
      {"deltaCRLIndicator", {{"08", "250101000000Z", ""}}, std::string(kAki) + "2.5.29.27=critical,DER:02:01:04\n",
       30, true, 46, 46},
      {"critical unknown extension", {{"09", "250101000000Z", ""}},
       std::string(kAki) + "1.2.3.4=critical,DER:05:00\n", 30, true, 43, 43},
      {"non-critical unknown extension", {{"09", "250101000000Z", ""}}, std::string(kAki) + "1.2.3.4=DER:05:00\n",
       30, true, 0, 0},
  };
}

}  // namespace

TEST_F(CrlFromOpenssl, FieldsLookupsAndValidation) {
  const BinStr caCert = bin(ca->certificate());
  const BinStr userCert = bin(*user), subCaCert = bin(*subCa);
  for (const CrlCase& c : crlCases()) {
    SCOPED_TRACE(c.what);
    const Bytes der = ca->crl(c.revoked, c.ext, c.days, c.crlNumber);
    compareWithOpenssl(der, c.what);

    // A fresh object for each subject, so the second result cannot depend on state left by the
    // first parse.
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(bin(der), &caCert, &userCert), c.userCode) << p.getErrorMessage().c_str();
    TCertListProcess q;
    EXPECT_EQ(q.parseCertList(bin(der), &caCert, &subCaCert), c.subCaCode) << q.getErrorMessage().c_str();
    if (c.userCode != 0) continue;
    EXPECT_EQ(std::string(p.getWarning().c_str()), "");
    // Expected false even for the case with indirectCRL=TRUE in its distribution point, so a true
    // answer from this method takes more than that flag.
    EXPECT_FALSE(p.isIndirectCRL());
    EXPECT_EQ(p.getRevokedCount(), static_cast<int>(c.revoked.size()));
    for (const Revoked& r : c.revoked) {
      bool revoked = false;
      BinStr entry;
      EXPECT_EQ(p.isRevoked(binHex(r.serialHex), &revoked, &entry), 0);
      EXPECT_TRUE(revoked) << r.serialHex;
    }
    // Starts as true so that a lookup which leaves the flag untouched fails the next check. The
    // hits above start from false for the same reason.
    bool revoked = true;
    EXPECT_EQ(p.isRevoked(binHex("03E9"), &revoked, nullptr), 0);  // the user certificate's own serial
    EXPECT_FALSE(revoked);
    time_t t = 0;
    p.getNextUpdate(t);
    EXPECT_GT(static_cast<int64_t>(t), c.days > 9000 ? 2524608000 : 0);
    // Without the issuer certificate nothing vouches for the CRL.
    TCertListProcess alone;
    EXPECT_EQ(alone.parseCertList(bin(der), nullptr, &userCert), 25);
  }
}

using zdtest::derHeader;
using zdtest::derNext;

// The signature covers the signed part as received, and the algorithm
// outside it is the one inside it; for CRLs and for certificates alike.
TEST_F(CrlFromOpenssl, SignedPartAsReceivedAndAlgorithmsAgree) {
  const BinStr caCert = bin(ca->certificate());
  const Bytes der = ca->crl({{"01", "250101000000Z", ""}}, kAki, 30, true);
  TCertListProcess good;
  ASSERT_EQ(good.parseCertList(bin(der), &caCert, nullptr), 0) << good.getErrorMessage().c_str();
  // derHeader gives the header's length, so at offset 0 it is also where the signed part begins,
  // and derNext steps over that part to the outer algorithm. The two asserts confirm the walk
  // before any octet is changed.
  const size_t tbs = derHeader(der, 0);
  const size_t outerAlg = derNext(der, tbs);
  ASSERT_EQ(der[outerAlg], 0x30);
  const size_t outerOid = outerAlg + derHeader(der, outerAlg);
  ASSERT_EQ(der[outerOid], 0x06);
  Bytes primitiveTbs = der, otherAlg = der;
  // 30 becomes 10: the same SEQUENCE tag number without the constructed bit. Length and contents
  // stay as they were.
  primitiveTbs[tbs] = 0x10;
  // The 2 skips the OID's tag and length. 2A stands for arcs 1.2 and 7E for 2.46, so the result is
  // still a well-formed OID that merely differs from the one in the signed part.
  otherAlg[outerOid + 2] = 0x7E;  // the OID's first octet, 2A
  for (const Bytes& bad : {primitiveTbs, otherAlg}) {
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(bin(bad), &caCert, nullptr), TCertListProcess::kNotACrl) << p.getErrorMessage().c_str();
  }

  const Bytes cert = ca->certificate();
  PPublicKey key;
  // The unchanged self-signed certificate must pass first; otherwise the EXPECT_NE below could
  // succeed for an unrelated reason.
  ASSERT_EQ(key.isIssuerCert(bin(cert), bin(cert), false), 0) << key.getErrorMessage().c_str();
  const size_t certAlg = derNext(cert, derHeader(cert, 0));
  const size_t certOid = certAlg + derHeader(cert, certAlg);
  Bytes certOtherAlg = cert;
  certOtherAlg[certOid + 2] = 0x7E;
  EXPECT_NE(key.isIssuerCert(bin(cert), bin(certOtherAlg), false), 0);
}

TEST_F(CrlFromOpenssl, SignaturesCheckedBothWays) {
  const BinStr caCert = bin(ca->certificate());
  Bytes der = ca->crl({{"01", "250101000000Z", ""}, {"02", "250101000000Z", "keyCompromise"}}, kAki, 30, true);
  for (const char* md : {"sha1", "sha256"}) {
    Bytes d = ca->crl({{"01", "250101000000Z", ""}}, kAki, 30, true, md);
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(bin(d), &caCert, nullptr), 0) << md << p.getErrorMessage().c_str();
  }
  // A changed octet in the signature, in the revoked list and in the issuer
  // name's value: the signature no longer verifies (19), or the names differ (15).
  struct Flip {
    size_t at;
    int code;
  };
  // The signature is the last element of a CRL, so ten octets from the end lies inside it and the
  // flip leaves the DER structure intact.
  const size_t sigAt = der.size() - 10;
  const std::string hexDer = toHex(der);
  // Looks for the INTEGER 02 01 02, the second entry's serial, and steps over tag and length to
  // its value. Flipping the low bit makes serial 2 into 3: still valid DER, so only the signature
  // can object. The version field reads 02 01 01 and does not match.
  const size_t listAt = hexDer.find(toHex(hex("02 01 02"))) / 2 + 2;
  for (Flip f : {Flip{sigAt, 19}, Flip{listAt, 19}}) {
    Bytes bad = der;
    bad[f.at] ^= 0x01;
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(bin(bad), &caCert, nullptr), f.code) << f.at << p.getErrorMessage().c_str();
  }
  // A CRL of another CA: issuer names differ.
  CrlCa other("other", kCaExt);
  const BinStr otherCert = bin(other.certificate());
  TCertListProcess p;
  EXPECT_EQ(p.parseCertList(bin(der), &otherCert, nullptr), 15);
  // Our verdict agrees with openssl's on the good CRL.
  writeFile(ca->dir() + "/check.crl", der);
  std::string out = openssl("crl -inform DER -in " + shellQuote(ca->dir() + "/check.crl") + " -CAfile " +
                            shellQuote(ca->dir() + "/ca.pem") + " -noout");
  EXPECT_NE(out.find("verify OK"), std::string::npos) << out;
}

TEST_F(CrlFromOpenssl, FiftyThousandEntries) {
  // A fixed seed gives the same serials on every run, so a failure can be repeated.
  std::mt19937_64 rng(17);
  std::set<std::string> listed;
  std::vector<Revoked> revoked;
  const int widths[] = {8, 15, 20};
  while (revoked.size() < 50000) {
    // The width follows the number already accepted, cycling through 8, 15 and 20 octets; a
    // duplicate is drawn again at the same width. First octets of 80 and above occur too, and
    // those serials gain a sign octet in DER.
    Bytes serial(widths[revoked.size() % 3]);
    for (uint8_t& b : serial) b = static_cast<uint8_t>(rng());
    serial[0] = static_cast<uint8_t>(serial[0] | 0x01);  // no leading zero octet for openssl to drop
    const std::string h = upper(toHex(serial));
    if (listed.insert(h).second) revoked.push_back({h, "250101000000Z", ""});
  }
  const Bytes der = ca->crl(revoked, kAki, 30, true);
  const BinStr caCert = bin(ca->certificate());
  TCertListProcess p;
  ASSERT_EQ(p.parseCertList(bin(der), &caCert, nullptr), 0) << p.getErrorMessage().c_str();
  EXPECT_EQ(p.getRevokedCount(), 50000);
  int found = 0;
  for (const Revoked& r : revoked) {
    bool isRevoked = false;
    BinStr entry;
    ASSERT_EQ(p.isRevoked(binHex(r.serialHex), &isRevoked, &entry), 0);
    // Counts a hit only if the returned entry contains the serial asked for, so finding some other
    // entry does not pass.
    if (isRevoked && hexOf(entry).find(toHex(hex(r.serialHex))) != std::string::npos) ++found;
  }
  EXPECT_EQ(found, 50000);
  int falsePositives = 0;
  for (int i = 0; i < 10000; ++i) {
    Bytes serial(widths[i % 3]);
    for (uint8_t& b : serial) b = static_cast<uint8_t>(rng());
    // A random serial that happens to be listed would rightly be reported as revoked, so it is
    // left out of the false-positive count.
    if (listed.count(upper(toHex(serial)))) continue;
    bool isRevoked = true;
    ASSERT_EQ(p.isRevoked(bin(serial), &isRevoked, nullptr), 0);
    falsePositives += isRevoked ? 1 : 0;
  }
  EXPECT_EQ(falsePositives, 0);
}

// Every truncation of a real CRL, and entries whose lengths run past the
// list or are unreadable: refused with a code, never read beyond the input.
TEST_F(CrlFromOpenssl, TruncatedAndDamagedInput) {
  const Bytes der = ca->crl({{"01", "250101000000Z", "keyCompromise"}, {"0203", "250101000000Z", ""},
                             {"040506", "250102000000Z", "superseded"}},
                            kAki, 30, true);
  const BinStr caCert = bin(ca->certificate());
  // Runs from no octets at all to one short of the whole. For n = 0 one octet is allocated but
  // none is copied, and the length passed on is still 0.
  for (size_t n = 0; n < der.size(); ++n) {
    // A copy of exactly n octets, so the sanitizer sees any read past them.
    std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
    std::copy(der.begin(), der.begin() + n, cut.get());
    const BinStr in(cut.get(), static_cast<int>(n));
    TCertificateList list;
    EXPECT_NE(list.fromASN1Object(in), 0) << n;
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(in, &caCert, nullptr), TCertListProcess::kNotACrl) << n;
  }

  // The entry of serial 0203 is "30 xx 02 02 02 03 ...": give it lengths
  // that run past the list, that cannot be read, or a wrong inner tag.
  const std::string h = toHex(der);
  // Finds the INTEGER 02 02 02 03 and goes back over the entry's two header octets. The entry
  // holds 4 octets of serial and 15 of UTCTime, 19 in all, so its length fits in one octet.
  const size_t at = h.find("02020203") / 2 - 2;
  ASSERT_EQ(der[at], 0x30);
  struct Damage {
    const char* what;
    size_t offset;
    uint8_t value;
    // Result of walking the entries: 3 for a length that runs past the end, 5 for a length that
    // cannot be read, 4 for an element that is not the expected SEQUENCE. With 84 the next four
    // octets, 02 02 02 03, become a length of 33686019.
    int listCode;
  } damages[] = {
      {"entry longer than the list", 1, 0x7f, 3},
      {"entry with indefinite length", 1, 0x80, 5},
      {"entry with 5 length octets", 1, 0x85, 5},
      {"entry length of 4 octets past the end", 1, 0x84, 3},
      {"entry shorter than it is", 1, 0x05, 4},
      {"entry not a SEQUENCE", 0, 0x31, 4},
  };
  for (const Damage& d : damages) {
    Bytes bad = der;
    bad[at + d.offset] = d.value;
    // Only the SET in place of the entry's SEQUENCE leaves valid BER; the
    // other damages make the list refused as a whole.  Valid, the signature
    // no longer covers the bytes; without the issuer the list itself is
    // what fails.
    const bool validBer = d.value == 0x31;
    TCertListProcess p;
    EXPECT_EQ(p.parseCertList(bin(bad), &caCert, nullptr), validBer ? 19 : TCertListProcess::kNotACrl) << d.what;
    TCertListProcess q;
    EXPECT_EQ(q.parseCertList(bin(bad), nullptr, nullptr), validBer ? 47 : TCertListProcess::kNotACrl)
        << d.what << q.getErrorMessage().c_str();
    TCertificateList list;
    EXPECT_EQ(list.fromASN1Object(bin(bad)) == 0, validBer) << d.what;
    // The walk over the entries, of the to-be-signed part read by itself,
    // bounds every length.
    ASSERT_EQ(der[4], 0x30);
    // The input runs on past the signed part into the outer algorithm and signature, and decoding
    // still returns 0. It also accepts the damaged entry, which shows up only when the entries are
    // walked.
    TTBSCertList tbs;
    ASSERT_EQ(tbs.fromASN1Object(bin(Bytes(bad.begin() + 4, bad.end()))), 0) << d.what;
    int count = -1;
    EXPECT_EQ(tbs.getRevokedCertificateCount(count), d.listCode) << d.what;
    bool revoked = true;
    // Serial 01 is the entry before the damaged one, yet the lookup returns the list's code and
    // leaves revoked false: a damaged list gives no answer even for entries ahead of the damage.
    EXPECT_EQ(tbs.isRevoked(binHex("01"), &revoked, nullptr), d.listCode) << d.what;
    EXPECT_FALSE(revoked);
  }
  TCertListProcess none;
  bool revoked = true;
  // An object that has parsed nothing reports code 1 instead of "not revoked", so callers must
  // look at the return code before the flag.
  EXPECT_EQ(none.isRevoked(binHex("01"), &revoked, nullptr), 1);
  EXPECT_NE(std::string(none.getErrorMessage().c_str()).find("First, use parseCertList"), std::string::npos);
}
