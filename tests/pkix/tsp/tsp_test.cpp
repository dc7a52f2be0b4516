// Time-stamp records against `openssl ts`: our request equals -query's for
// the same imprint and nonce; -reply's responses and tokens decode field by
// field as -reply -text shows them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/ASN1Pkix/cms/RSignedData.h"
#include "src/ASN1Pkix/tsp/RTimeStamp.h"

using namespace zdtest;

namespace {

void writeText(const std::string& path, const std::string& text) { writeFile(path, bytes(text)); }

// Returns the rest of the line after the first "name: " in openssl's text, or "" when there is
// none, so a missing label shows up as a failed comparison. The search is not anchored, so a name
// also matches as the tail of a longer label, and the name goes into the pattern unescaped.
std::string field(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(name + ": ([^\n]*)"))) return "";
  return m[1];
}

// openssl prints serials and nonces in upper case, so bytes are brought to that form before the
// texts are compared.
std::string hexUpper(const BinStr& b) {
  std::string h = toHex(b.data(), b.getLength());
  for (char& c : h) c = static_cast<char>(toupper(c));
  return h;
}

// A small time-stamping authority in the scratch directory: self-signed certificate and key,
// serial file, configuration and a data file. The constructor makes them all, so a test needs
// nothing but a Tsa to run openssl ts.
struct Tsa {
  std::string dir = scratchDir() + "/tsa";
  // Quotes a path for use in a shell command. Paths inside tsa.cnf are written plain instead,
  // because openssl reads them there and no shell strips quotes.
  std::string q(const std::string& f) const { return shellQuote(dir + "/" + f); }
  Tsa() {
    run("mkdir -p " + shellQuote(dir));
    // openssl ts signs only with a certificate whose extended key usage is timeStamping and
    // critical; without this section the replies would not be made. The [dn] section can stay
    // empty because -subj supplies the name.
    writeText(dir + "/x.cnf", "[req]\ndistinguished_name = dn\n[dn]\n[tsa]\nextendedKeyUsage = critical,timeStamping\n");
    openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + q("tsa.key") + " -out " + q("tsa.pem") +
            " -days 30 -subj /C=KR/O=TSA-Test/CN=TSA -config " + q("x.cnf") + " -extensions tsa");
    // openssl ts adds one to this number for a reply and writes it back, so serials differ between
    // replies and the tests compare them with the printed text, not with a constant.
    writeText(dir + "/serial", "0A\n");
    // The tests rely on these values: policy 1.2.3.4.1 is granted, a policy in neither list is
    // refused, and the accuracy, ordering and tsa_name settings make those optional fields appear
    // in the token.
    writeText(dir + "/tsa.cnf", "[tsa]\ndefault_tsa = t\n[t]\nserial = " + dir + "/serial\nsigner_cert = " + dir +
                                    "/tsa.pem\nsigner_key = " + dir + "/tsa.key\nsigner_digest = sha256\n"
                                    "default_policy = 1.2.3.4.1\nother_policies = 1.2.3.4.2\n"
                                    "digests = sha256, sha1\naccuracy = secs:1, millisecs:500, microsecs:100\n"
                                    "clock_precision_digits = 3\nordering = yes\ntsa_name = yes\n"
                                    "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n");
    writeText(dir + "/data.txt", "time-stamp me\n");
  }
};

// Built at the first call and then shared, so the RSA key is generated once per process. The
// object is not deleted; its files serve whichever tests follow.
Tsa& tsa() {
  static Tsa* t = new Tsa;
  return *t;
}

}  // namespace

// Rebuilds openssl's request with the record setters, taking the random nonce from openssl's
// printed text, and asks for the same DER byte for byte.
TEST(TimeStamp, RequestEqualsOpensslQuery) {
  Tsa& t = tsa();
  openssl("ts -query -data " + t.q("data.txt") + " -sha256 -cert -tspolicy 1.2.3.4.1 -out " + t.q("q.tsq"));
  const std::string text = openssl("ts -query -in " + t.q("q.tsq") + " -text");
  const Bytes theirs = readFile(t.dir + "/q.tsq");

  // If the text has no nonce, field gives "" and the assertion ends the test before substr(2)
  // could throw on a string that short.
  std::string nonceHex = field(text, "Nonce");
  ASSERT_EQ(nonceHex.substr(0, 2), "0x");
  nonceHex = nonceHex.substr(2);
  // Hex digits must pair up into whole bytes: "ABC" becomes "0ABC".
  if (nonceHex.size() % 2) nonceHex = "0" + nonceHex;
  // With -r the digest comes first on the line, followed by the file name; 64 hex digits are the
  // 32 bytes of SHA-256.
  const std::string digest = openssl("dgst -sha256 -r " + t.q("data.txt")).substr(0, 64);

  RAlgorithmIdentifier sha256;
  ASSERT_EQ(sha256.setAlgorithm("2 16 840 1 101 3 4 2 1", true), 0);
  // openssl writes the SHA-256 identifier with a NULL parameters field.
  if (toHex(theirs).find("0609608648016503040201" "0500") != std::string::npos) sha256.setParameters(bin(hex("0500")));
  RMessageImprint imprint;
  ASSERT_EQ(imprint.setHashAlgorithm(sha256), 0);
  ASSERT_EQ(imprint.setHashedMessage(bin(hex(digest))), 0);
  ASN1ObjectIdentifier policy;
  ASSERT_EQ(policy.setOID("1 2 3 4 1"), 0);
  RTimeStampReq req;
  ASSERT_EQ(req.setVersion(1), 0);
  ASSERT_EQ(req.setMessageImprint(imprint), 0);
  ASSERT_EQ(req.setReqPolicy(policy), 0);
  // The nonce goes in as plain magnitude bytes. The record adds the sign octet where one is
  // needed, as the 8f01 case below shows.
  ASSERT_EQ(req.setNonce(bin(hex(nonceHex))), 0);
  ASSERT_EQ(req.setCertReq(true), 0);
  EXPECT_EQ(toHex(bytesOf(req.toASN1Object())), toHex(theirs));

  // Only version and imprint, then certReq FALSE written out.
  RTimeStampReq bare;
  bare.setVersion(1);
  bare.setMessageImprint(imprint);
  const std::string b = toHex(bytesOf(bare.toASN1Object()));
  bare.setCertReq(false);
  EXPECT_EQ(toHex(bytesOf(bare.toASN1Object())).substr(b.size() - 0 + 0).size() > 0, true);
  // 01 01 00 is a BOOLEAN of one octet holding FALSE. It comes last because certReq is the last
  // field set here.
  EXPECT_EQ(toHex(bytesOf(bare.toASN1Object())).substr(toHex(bytesOf(bare.toASN1Object())).size() - 6), "010100");
  RTimeStampReq n;
  n.setNonce(bin(hex("8f01")));
  // 8f has its top bit set, so as an INTEGER the two bytes need a leading 00 to stay positive: 02
  // 03 00 8f 01.
  EXPECT_NE(toHex(bytesOf(n.toASN1Object())).find("0203008f01"), std::string::npos);
}

// Peels the reply layer by layer: response, its ContentInfo, the SignedData within, and the
// TSTInfo that this encapsulates. Each layer is asserted because the next one is decoded from its
// content.
TEST(TimeStamp, GrantedReplyFieldByField) {
  Tsa& t = tsa();
  // The query is made again here, so this test does not depend on another one having run first.
  openssl("ts -query -data " + t.q("data.txt") + " -sha256 -cert -tspolicy 1.2.3.4.1 -out " + t.q("q.tsq"));
  openssl("ts -reply -queryfile " + t.q("q.tsq") + " -config " + t.q("tsa.cnf") + " -out " + t.q("r.tsr") +
          " 2>/dev/null");
  const std::string text = openssl("ts -reply -in " + t.q("r.tsr") + " -text");
  const Bytes der = readFile(t.dir + "/r.tsr");

  RTimeStampResp resp;
  ASSERT_EQ(resp.fromASN1Object(bin(der)), 0) << resp.getErrorMessage().c_str();
  EXPECT_EQ(field(text, "Status"), "Granted.");
  EXPECT_EQ(resp.getStatus().getStatus(), 0);
  ASSERT_TRUE(resp.getBitMask() & RTimeStampResp::kTimeStampToken);
  EXPECT_EQ(std::string(resp.getTimeStampToken().getContentType().c_str()), "1 2 840 113549 1 7 2");
  RSignedData sd;
  ASSERT_EQ(sd.fromASN1Object(resp.getTimeStampToken().getContent()), 0) << sd.getErrorMessage().c_str();
  // The object identifier of TSTInfo content; it must be right before the encapsulated bytes are
  // read as an RTSTInfo.
  EXPECT_EQ(std::string(sd.getEncapContentInfo().getContentType().c_str()), "1 2 840 113549 1 9 16 1 4");
  RTSTInfo info;
  ASSERT_EQ(info.fromASN1Object(sd.getEncapContentInfo().getContent()), 0) << info.getErrorMessage().c_str();

  EXPECT_EQ(info.getVersion(), std::stoi(field(text, "Version")));
  EXPECT_EQ(std::string(info.getPolicy().c_str()), "1 2 3 4 1");
  // Debian's openssl.cnf names 1.2.3.4.1 tsa_policy1.
  EXPECT_TRUE(field(text, "Policy OID") == "1.2.3.4.1" || field(text, "Policy OID") == "tsa_policy1") << text;
  EXPECT_EQ(std::string(info.getMessageImprint().getHashAlgorithm().c_str()), "2 16 840 1 101 3 4 2 1");
  BinStr serial;
  // The serial is handed out as bytes through the argument, with the return value as status, so it
  // is not bound to the width of an integer type.
  ASSERT_EQ(info.getSerialNumber(serial), 0);
  EXPECT_EQ("0x" + hexUpper(serial), field(text, "Serial number"));
  // "Time stamp: Dec 26 18:00:01.123 2026 GMT": at most three fraction digits.
  const std::string when = field(text, "Time stamp");
  // strptime sets only the fields its format names, hence the zeroed struct. It returns the first
  // unread character, here either the dot of a fraction or the blank before the year, and null on
  // a mismatch.
  struct tm tm = {};
  const char* rest = strptime(when.c_str(), "%b %d %H:%M:%S", &tm);
  ASSERT_NE(rest, nullptr);
  // DER drops a fraction's trailing zeros (a whole second has none), and
  // openssl prints what is encoded: ".12" for 120 ms.
  size_t digits = 0;
  if (*rest == '.') {
    while (rest[1 + digits] >= '0' && rest[1 + digits] <= '9') ++digits;
    // The fraction is compared as its written digits read as a number, not as milliseconds: ".12"
    // expects 12, not 120.
    EXPECT_EQ(info.getGenTimeFraction(), std::stoi(std::string(rest + 1, digits)));
    // Steps over the dot, so that rest + digits points at the blank before the year in both
    // branches. For ".123 2026" that is one plus three characters on.
    ++rest;
  } else {
    EXPECT_EQ(info.getGenTimeFraction(), 0);
  }
  strptime(rest + digits, " %Y", &tm);
  // timegm takes the fields as UTC; mktime would shift the result by the machine's time zone.
  EXPECT_EQ(info.getGenTime(), timegm(&tm));
  // openssl prints these in hex: 0x01F4 is the 500 milliseconds and 0x64 the 100 microseconds of
  // tsa.cnf.
  EXPECT_EQ(field(text, "Accuracy"), "0x01 seconds, 0x01F4 millis, 0x64 micros");
  ASSERT_EQ(info.getBitMask() & 0x0F, RTSTInfo::kAccuracy | RTSTInfo::kOrdering | RTSTInfo::kNonce | RTSTInfo::kTsa);
  EXPECT_EQ(info.getAccuracy().getSeconds(), 1);
  EXPECT_EQ(info.getAccuracy().getMillis(), 500);
  EXPECT_EQ(info.getAccuracy().getMicros(), 100);
  EXPECT_EQ(field(text, "Ordering"), "yes");
  EXPECT_TRUE(info.getOrdering());
  std::string nonce = field(text, "Nonce").substr(2);
  // Only the tail is compared, which leaves room for a sign octet in front of the nonce that
  // openssl does not print.
  EXPECT_EQ(hexUpper(info.getNonce()).substr(hexUpper(info.getNonce()).size() - nonce.size()), nonce);
  EXPECT_EQ(field(text, "TSA"), "DirName:/C=KR/O=TSA-Test/CN=TSA");
  EXPECT_EQ(info.getTsa().getBitMask(), RGeneralName::kDirectoryName);

  // Every truncation of response and TSTInfo fails cleanly.
  for (size_t n = 0; n < der.size(); n += 7) {
    RTimeStampResp cut;
    RSignedData cutSd;
    // A cut response may be refused at once. If it is accepted and reports a token, the SignedData
    // reader has to refuse the shortened content.
    if (cut.fromASN1Object(bin(Bytes(der.begin(), der.begin() + n))) == 0 && (cut.getBitMask() & 1)) {
      EXPECT_NE(cutSd.fromASN1Object(cut.getTimeStampToken().getContent()), 0) << n;
    }
  }
  const BinStr tst = sd.getEncapContentInfo().getContent();
  // Length 0 is included, and every length up to one byte short of the whole, so the outer
  // SEQUENCE always promises more than is there.
  for (int n = 0; n < tst.getLength(); ++n) {
    RTSTInfo cut;
    EXPECT_NE(cut.fromASN1Object(BinStr(tst.data(), n)), 0) << n;
  }
}

// Policy 1.2.3.4.9 is in neither policy list of tsa.cnf, so the authority answers with a rejection
// that has a text and a failure bit but no token.
TEST(TimeStamp, RejectionWithFailInfoAndText) {
  Tsa& t = tsa();
  openssl("ts -query -data " + t.q("data.txt") + " -sha256 -tspolicy 1.2.3.4.9 -out " + t.q("bad.tsq"));
  openssl("ts -reply -queryfile " + t.q("bad.tsq") + " -config " + t.q("tsa.cnf") + " -out " + t.q("bad.tsr") +
          " 2>/dev/null");
  const std::string text = openssl("ts -reply -in " + t.q("bad.tsr") + " -text");
  RTimeStampResp resp;
  ASSERT_EQ(resp.fromASN1Object(bin(readFile(t.dir + "/bad.tsr"))), 0);
  EXPECT_EQ(field(text, "Status"), "Rejected.");
  EXPECT_EQ(resp.getStatus().getStatus(), RPKIStatusInfo::kRejection);
  EXPECT_EQ(resp.getBitMask() & RTimeStampResp::kTimeStampToken, 0);
  ASSERT_EQ(resp.getStatus().getBitMask(), RPKIStatusInfo::kStatusString | RPKIStatusInfo::kFailInfo);
  RPKIFreeText& free = resp.getStatus().getStatusString();
  ASSERT_EQ(free.getCount(), 1);
  const std::string said = free.get(0, false).c_str();
  EXPECT_NE(text.find(said), std::string::npos) << said << "\n" << text;
  // With true the text comes back at two bytes per character, so this text is exactly twice as
  // long as in the other form.
  EXPECT_EQ(free.get(0, true).getLength(), static_cast<int>(said.size()) * 2);
  // The only entry has index 0. get returns the text itself, so the failure for index 1 has to be
  // read from getStatus.
  free.get(1, false);
  EXPECT_EQ(free.getStatus(), 1);
  // unacceptedPolicy is bit 15.
  EXPECT_NE(text.find("the requested TSA policy is not supported"), std::string::npos) << text;
  unsigned int unused = 0;
  const BinStr bits = resp.getStatus().getFailInfo(&unused);
  ASSERT_GE(bits.getLength(), 2);
  // BIT STRING bits count from the top of the first byte, so bit 15 is the lowest bit of the
  // second byte (15 = 8 + 7). That is why two bytes are required above.
  EXPECT_EQ(bits.data()[1] & 0x01, 0x01);
}

TEST(TimeStamp, StatusMustBePresentAndShort) {
  // Code 2 stands for the missing status info and 4 for a status that is absent, of the wrong tag,
  // empty or too long, here five content octets. The last case shows that status 2 needs neither
  // text nor failure bits.
  struct Case {
    const char* der;
    int rc;
  } cases[] = {
      {"3000", 2},                                 // no status info
      {"30023000", 4},                             // status info without a status
      {"3004300203 00", 4},                        // a BIT STRING where the status goes
      {"300430020200", 4},                         // empty INTEGER
      {"30093007020501000000 00", 4},              // over-long
      {"3005300302 0102", 0},                      // rejection alone
  };
  for (const Case& c : cases) {
    RTimeStampResp resp;
    EXPECT_EQ(resp.fromASN1Object(bin(hex(c.der))), c.rc) << c.der << resp.getErrorMessage().c_str();
  }
  RPKIStatusInfo info;
  EXPECT_EQ(info.fromASN1Object(bin(hex("3003020100"))), 0);
  EXPECT_EQ(info.getBitMask(), 0);
  // Tag 80 is the context tag [0] for the milliseconds, and 01f4 is 500. With seconds left out,
  // the mask must name milliseconds alone.
  RAccuracy millisOnly;
  ASSERT_EQ(millisOnly.fromASN1Object(bin(hex("3004800201f4"))), 0);
  EXPECT_EQ(millisOnly.getBitMask(), RAccuracy::kMillis);
  EXPECT_EQ(millisOnly.getMillis(), 500);
}
