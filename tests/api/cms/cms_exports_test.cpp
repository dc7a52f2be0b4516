// The CMS signing exports through the C header, with the openssl command
// line as the oracle: our messages verify under `openssl cms -verify`,
// openssl's messages (embedded, detached, two signers, without attributes)
// are read here into the signer records, two-step signing with
// `openssl dgst -sign`, and time-stamp tokens from `openssl ts -reply`
// attached, read back and accepted by `openssl ts -verify`.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/CheckMemo.h"
#include "api/zadadod_ed.h"
#include "cms_exports_c.h"
#include "cms_fixture.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using zdtest::Bin;
using cmstest::file;
using cmstest::fixture;
using zdtest::Bytes;
using zdtest::cp949;
using zdtest::shellQuote;

using apitest::failedWith;

// Checks the CMS signing exports in both directions against the openssl command line: messages
// made here must verify there, and messages made there must be read here. The helpers turn byte
// vectors into the records the C interface takes, and pass messages to openssl through files in
// the fixture's directory whose names are used again by later calls. Processing a message leaves
// signer records in the context, and the reader exports then take certificates, times, signature
// values and tokens from those records, so a test processes first and reads afterwards. Two-step
// signing likewise keeps a prepared message in the context between its calls.
const Bytes kContent = zdtest::bytes("The content of the signed message.\r\n");
// The whole encoding of the identifier, tag and length included, so it can be compared with
// message bytes or put into a ContentInfo as it stands.
const Bytes kSignedDataOid = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 07 02");

// Looks for the SignedData identifier right behind the outer header. That header is 2 octets in
// short form and 2 plus the low seven bits of the second octet in long form: 30 82 xx xx gives 2 +
// 2 = 4, so the comparison starts at der[4]. A bare SignedData has its version INTEGER there and
// does not match.
bool isContentInfo(const Bytes& der) {
  return der.size() > 2 + kSignedDataOid.size() &&
         std::equal(kSignedDataOid.begin(), kSignedDataOid.end(), der.begin() + (der[1] & 0x80 ? 2 + (der[1] & 0x7f) : 2));
}

// openssl reads SignedData only inside a ContentInfo.
Bytes wrapped(const Bytes& der) {
  // A message already in a ContentInfo passes through unchanged, so callers can hand over either
  // form without wrapping it twice.
  if (isContentInfo(der)) return der;
  // Builds SEQUENCE { identifier, [0] { SignedData } }; a0 is the explicit context tag 0 around
  // the content.
  return zdtest::tlv(0x30, zdtest::cat({kSignedDataOid, zdtest::tlv(0xa0, der)}));
}

// `openssl cms -verify` against the fixture's CA; the exit status, with the
// content in *content.
int opensslVerify(const Bytes& der, Bytes* content = nullptr, const std::string& detachedPath = "") {
  const std::string in = file("verify.der", wrapped(der));
  const std::string out = fixture().dir + "/verified.bin";
  // The output name is the same for each call, so the former result is removed first; otherwise a
  // run that wrote nothing could be taken for one that returned the earlier content.
  std::remove(out.c_str());
  // openssl's error output is sent into the same stream by 2>&1, so log holds the reason for a
  // refusal.
  std::string log;
  int rc = zdtest::run("openssl cms -verify -binary -inform DER -in " + shellQuote(in) + " -CAfile " +
                           shellQuote(fixture().ca.certPem) +
                           (detachedPath.empty() ? "" : " -content " + shellQuote(detachedPath)) + " -out " +
                           shellQuote(out) + " 2>&1",
                       &log);
  // Fails the running test here with openssl's own words, besides the caller's check of the
  // returned status. This helper is therefore for messages expected to verify; a test that expects
  // a refusal calls openssl directly.
  if (rc != 0) ADD_FAILURE() << log;
  // On failure *content keeps what the caller had in it.
  if (content && rc == 0) *content = zdtest::readFile(out);
  return rc;
}

// A message made by `openssl cms -sign` with extra arguments.
Bytes opensslSigned(const std::string& args) {
  const std::string in = file("content.bin", kContent);
  const std::string out = fixture().dir + "/openssl.der";
  // The -binary option keeps openssl from translating line ends, which matters because kContent
  // ends in CR LF. Without -nodetach in args the message comes out detached, which the detached
  // case relies on.
  zdtest::openssl("cms -sign -binary -in " + shellQuote(in) + " -outform DER -out " + shellQuote(out) + " " + args);
  return zdtest::readFile(out);
}

// Gives one signer's options, ready to be joined: two results side by side in one command make a
// message with two signers.
std::string signerArgs(const cmstest::Party& p) {
  return "-signer " + shellQuote(p.certPem) + " -inkey " + shellQuote(p.keyPem) + " -md sha256";
}

// The three input records live until the call returns, and the message lands in the caller's out.
// The code is returned unchecked so that tests can also expect failures.
int sign(Ctx& c, const cmstest::Party& p, const Bytes& content, const char* time, Bin& out) {
  Bin cert(p.cert), key(p.pkcs8), data(content);
  return TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), time, out.p());
}

// content works in both directions: for a detached message the caller fills it beforehand with the
// signed content, for an embedded one it receives the content. timeText, when given, needs 15
// bytes, 14 digits and the terminating zero.
int process(Ctx& c, const Bytes& msg, Bin& content, Bin& signer, char* timeText = nullptr) {
  Bin m(msg);
  return TAVO_CMS_ProcessSignedData(c.p, m.p(), content.p(), signer.p(), timeText);
}

// Converts through the interface's own function, so the expected value follows the same rules for
// time as the records it is compared with. A failed conversion marks the test and gives 0.
time_t str2time(Ctx& c, const char* text) {
  time_t t = 0;
  EXPECT_EQ(TAVO_API_Str2Time(c.p, text, &t), 0);
  return t;
}

TEST(CmsExports, MadeMessagesVerifyUnderOpensslBareAndInContentInfo) {
  const struct {
    int option;
    bool contentInfo;
  } kCases[] = {{0, false}, {TAVO_OPT_CMS_CONTENTINFO, true}, {TAVO_OPT_CMS_BARE, false}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.option);
    Ctx c;
    // Option 0 is not set at all, so the first case shows what a fresh context does, which is the
    // bare form.
    if (k.option) TAVO_API_SetOption(c.p, k.option);
    Bin msg;
    ASSERT_EQ(sign(c, fixture().signer1, kContent, "20240102030405", msg), 0) << c.err();
    EXPECT_EQ(isContentInfo(msg.bytes()), k.contentInfo);
    Bytes content;
    EXPECT_EQ(opensslVerify(msg.bytes(), &content), 0);
    EXPECT_EQ(content, kContent);

    // Read back: the content, the signer and the signing time given.
    Bin data, signer;
    char text[15];
    ASSERT_EQ(process(c, msg.bytes(), data, signer, text), 0) << c.err();
    EXPECT_EQ(data.bytes(), kContent);
    EXPECT_EQ(signer.bytes(), fixture().signer1.cert);
    EXPECT_STREQ(text, "20240102030405");
    time_t t = 0;
    // The same record read as a time_t: GetSigner2 must agree with the text form once that is
    // converted.
    ASSERT_EQ(TAVO_CMS_GetSigner2(c.p, 0, signer.p(), &t), 0);
    EXPECT_EQ(t, str2time(c, "20240102030405"));
    // Only the signer's certificate is carried.
    Bin caPubs;
    EXPECT_TRUE(failedWith(c, TAVO_CMS_GetSignerCaPubs(c.p, caPubs.p()), 1526, "TAVO_CMS_GetSignerCaPubs",
                           "서명자의 상위 인증서 목록(CaPubs) 정보가 없습니다."));
  }
}

TEST(CmsExports, CaCertificatesGoInWithOption0x400) {
  Ctx c;
  // The fixture's one certificate is wrapped in a SEQUENCE to become a list of length one, the
  // form SetCaPubs is given.
  Bin ca(zdtest::tlv(0x30, fixture().ca.cert));  // the CA bundle: SEQUENCE OF Certificate
  ASSERT_EQ(TAVO_API_SetCaPubs(c.p, ca.p()), 0);
  TAVO_API_SetOption(c.p, TAVO_OPT_WITH_CA_CERTS);
  Bin msg;
  ASSERT_EQ(sign(c, fixture().signer1, kContent, nullptr, msg), 0) << c.err();
  EXPECT_EQ(opensslVerify(msg.bytes()), 0);
  const std::string certs =
      zdtest::openssl("pkcs7 -inform DER -print_certs -noout -in " + shellQuote(file("ca.der", wrapped(msg.bytes()))));
  size_t n = 0;
  // openssl prints one subject line for each certificate. The search resumes one character after
  // the last match, so n ends as the number of certificates in the message.
  for (size_t at = certs.find("subject="); at != std::string::npos; at = certs.find("subject=", at + 1)) ++n;
  EXPECT_EQ(n, 2u) << certs;  // the signer and its CA, each once

  Bin data, signer, caPubs;
  ASSERT_EQ(process(c, msg.bytes(), data, signer), 0) << c.err();
  ASSERT_EQ(TAVO_CMS_GetSignerCaPubs(c.p, caPubs.p()), 0) << c.err();
  Bin one;
  int count = 0;
  // The list read back holds the CA alone, count 1 against the 2 certificates in the message,
  // since the signer's own certificate is not among its CaPubs.
  ASSERT_EQ(TAVO_CERT_GetCertCount(c.p, caPubs.p(), &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(TAVO_CERT_GetCert(c.p, caPubs.p(), 0, one.p()), 0);
  EXPECT_EQ(one.bytes(), fixture().ca.cert);
}

// Each block has a context of its own, so neither an error text nor anything kept from one case
// can reach the next. The codes tell the causes apart: 1510 for key usage, 1305 for a key still
// encrypted, 1245 for bytes that are no certificate, 1242 for the time text.
TEST(CmsExports, SignerCertificateChecks) {
  const cmstest::Fixture& f = fixture();
  {
    Ctx c;  // keyUsage without digitalSignature: refused before signing
    Bin msg;
    EXPECT_TRUE(failedWith(c, sign(c, f.noSign, kContent, nullptr, msg), 1510, "TAVO_CMS_MakeSignedData",
                           "서명용 인증서가 아닙니다."));
    EXPECT_EQ(msg.b.pData, nullptr);
  }
  {
    Ctx c;  // no keyUsage at all: accepted
    Bin msg;
    ASSERT_EQ(sign(c, f.noKeyUsage, kContent, nullptr, msg), 0) << c.err();
    EXPECT_EQ(opensslVerify(msg.bytes()), 0);
  }
  {
    Ctx c;  // the key still encrypted
    Bin cert(f.signer1.cert), key(f.encryptedKey), data(kContent), msg;
    EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, msg.p()), 1305,
                           "TAVO_CMS_MakeSignedData", "복호화된 개인키가 아닙니다."));
  }
  {
    Ctx c;  // not a certificate
    Bin cert(kContent), key(f.signer1.pkcs8), data(kContent), msg;
    EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, msg.p()), 1245,
                           "TAVO_CMS_MakeSignedData", "인증서가 아닙니다."));
  }
  {
    Ctx c;  // a time text of no accepted form
    Bin msg;
    // The text has 12 digits, the year in two of them, where the accepted form used elsewhere here
    // has 14.
    EXPECT_EQ(sign(c, f.signer1, kContent, "240102030405", msg), 1242);
  }
}

TEST(CmsExports, HashFromTheContextOrTheCertificate) {
  // The digest identifiers with their tag and length, so that a match in the message is a whole
  // identifier and not a few octets inside another.
  const Bytes sha1 = zdtest::hex("06 05 2b 0e 03 02 1a"), sha256 = zdtest::hex("06 09 60 86 48 01 65 03 04 02 01");
  // Hash 0 stands for no setting: the call to SetHashAlgo is skipped and the choice falls to the
  // certificate.
  for (int hash : {0, TAVO_HASH_SHA1}) {
    SCOPED_TRACE(hash);
    Ctx c;
    if (hash) {
      ASSERT_EQ(TAVO_API_SetHashAlgo(c.p, hash), 0);
    }
    Bin msg;
    ASSERT_EQ(sign(c, fixture().signer1, kContent, nullptr, msg), 0) << c.err();
    const Bytes m = msg.bytes();
    // The certificate is signed with SHA-256, so without a setting that is the hash.
    const Bytes& want = hash ? sha1 : sha256;
    EXPECT_NE(std::search(m.begin(), m.end(), want.begin(), want.end()), m.end());
    EXPECT_EQ(opensslVerify(m), 0);
  }
}

TEST(CmsExports, EmptySigningTimeIsNow) {
  Ctx c;
  Bin msg, data, signer;
  // Taken before signing, as the lower end of the interval the signing time must fall in. The
  // upper end is read after processing, and one second either way allows for times kept in whole
  // seconds.
  const time_t before = time(nullptr);
  ASSERT_EQ(sign(c, fixture().signer1, kContent, "", msg), 0) << c.err();
  char text[15];
  ASSERT_EQ(process(c, msg.bytes(), data, signer, text), 0) << c.err();
  EXPECT_EQ(strlen(text), 14u);
  const time_t t = str2time(c, text);
  EXPECT_GE(t, before - 1);
  EXPECT_LE(t, time(nullptr) + 1);
}

TEST(CmsExports, ProcessReadsOpensslMessages) {
  const cmstest::Fixture& f = fixture();
  const std::string contentPath = file("detached-content.bin", kContent);
  // withTime is false only for the message without signed attributes, because the signing time is
  // one of them. withCa says whether a certificate beyond the signer's was put into the message,
  // which decides between a CaPubs list and code 1526.
  const struct {
    const char* what;
    std::string args;
    bool detached;
    bool withTime;
    bool withCa;
  } kCases[] = {
      {"embedded", signerArgs(f.signer1) + " -nodetach", false, true, false},
      {"detached", signerArgs(f.signer1), true, true, false},
      {"embedded with the CA", signerArgs(f.signer1) + " -nodetach -certfile " + shellQuote(f.ca.certPem), false,
       true, true},
      {"without signed attributes", signerArgs(f.signer1) + " -nodetach -noattr", false, false, false},
      {"PKCS#7 SHA-1", "-signer " + shellQuote(f.signer1.certPem) + " -inkey " + shellQuote(f.signer1.keyPem) +
                          " -md sha1 -nodetach -nosmimecap",
       false, true, false},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    const Bytes msg = opensslSigned(k.args);
    Ctx c;
    // A detached message has no content to give, so the record carries it in for checking; for the
    // others it starts empty and is filled by the call.
    Bin data(k.detached ? kContent : Bytes()), signer;
    // Filled beforehand with nine characters, a length neither outcome has, so the check below
    // shows that the buffer is written even without a signing time, when it becomes an empty
    // string.
    char text[15] = "unchanged";
    ASSERT_EQ(process(c, msg, data, signer, text), 0) << c.err();
    EXPECT_EQ(data.bytes(), kContent);  // given (and kept) or received
    EXPECT_EQ(signer.bytes(), f.signer1.cert);
    EXPECT_EQ(strlen(text), k.withTime ? 14u : 0u);

    Bin cert, tbt, caPubs;
    // Starts at -1 so that the 0 expected for a message without a time has to be written by the
    // call.
    time_t t = -1;
    ASSERT_EQ(TAVO_CMS_GetSigner2(c.p, 0, cert.p(), &t), 0);
    EXPECT_EQ(t != 0, k.withTime);
    if (k.withTime) {
      EXPECT_EQ(t, str2time(c, text));
    }
    // The signature value, as the message carries it.
    ASSERT_EQ(TAVO_CMS_GetTBTData(c.p, 0, tbt.p()), 0) << c.err();
    // 256 octets are the signature of a 2048-bit RSA key, 2048 / 8.
    EXPECT_EQ(tbt.b.nDataLen, 256);
    const Bytes sig = tbt.bytes();
    // The value is searched for in the message itself, which shows that the reader returns the
    // octets as carried and not something computed from them.
    EXPECT_NE(std::search(msg.begin(), msg.end(), sig.begin(), sig.end()), msg.end());
    EXPECT_EQ(TAVO_CMS_GetSignerCaPubs(c.p, caPubs.p()), k.withCa ? 0 : 1526);
    Bin token;
    EXPECT_TRUE(failedWith(c, TAVO_CMS_GetTimeStampToken(c.p, 0, token.p()), 1525, "TAVO_CMS_GetTimeStampToken",
                           "시점확인토큰 정보가 포함되어있지 않습니다."));
  }
  (void)contentPath;
}

TEST(CmsExports, TwoSignersAndTheRecordReaders) {
  const cmstest::Fixture& f = fixture();
  const Bytes msg =
      opensslSigned(signerArgs(f.signer1) + " " + signerArgs(f.signer2) + " -nodetach -certfile " + shellQuote(f.ca.certPem));
  Ctx c;
  Bin m(msg), data;
  int count = 0;
  ASSERT_EQ(TAVO_CMS_ProcessSignedData2(c.p, m.p(), data.p(), &count), 0) << c.err();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(data.bytes(), kContent);
  Bin cert;
  char text[15];
  // Signer 1 is read before signer 0 into the same record, so the reads depend neither on order
  // nor on what the record held.
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 1, cert.p(), text), 0);
  EXPECT_EQ(cert.bytes(), f.signer2.cert);
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 0, cert.p(), text), 0);
  EXPECT_EQ(cert.bytes(), f.signer1.cert);
  // With two signers the valid indexes are 0 and 1, so index 2 is the first beyond the end. The
  // certificate reader reports this as 1205, the signature reader below as 1206.
  EXPECT_TRUE(failedWith(c, TAVO_CMS_GetSigner(c.p, 2, cert.p(), text), 1205, "TAVO_CMS_GetSigner",
                         "인증서 목록에는 2개의 인증서를 포함하고 있으므로 2번째(0-base) 인증서는 획득할 수 없습니다."));
  Bin tbt;
  EXPECT_TRUE(failedWith(c, TAVO_CMS_GetTBTData(c.p, 2, tbt.p()), 1206, "TAVO_CMS_GetTBTData",
                         "수신자의 인증서 목록 중 2 번째 인증서 오류 : <radavude> "));
  EXPECT_EQ(TAVO_CMS_GetTBTData(c.p, -1, tbt.p()), 1206);
  ASSERT_EQ(TAVO_CMS_GetTBTData(c.p, 1, tbt.p()), 0);
  Bin caPubs;
  ASSERT_EQ(TAVO_CMS_GetSignerCaPubs(c.p, caPubs.p()), 0) << c.err();

  // A tampered message: 1500 naming the signer, the former records stay.
  Bytes bad = msg;
  const Bytes needle = zdtest::bytes("signed message");
  // The flip of bit 0x20 at the match turns the s of "signed message", 73, into S, 53. One content
  // octet changes while the lengths stay valid, so the message still parses and it is the check of
  // the signature that must refuse it.
  auto at = std::search(bad.begin(), bad.end(), needle.begin(), needle.end());
  ASSERT_NE(at, bad.end());
  *at ^= 0x20;
  Bin b(bad), content, signer;
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessSignedData(c.p, b.p(), content.p(), signer.p(), nullptr), 1500,
                         "TAVO_CMS_ProcessSignedData", "잘못된 서명 메시지(SignedData)입니다."));
  // The error text has to say whose signature failed; the name is looked for anywhere in it.
  EXPECT_NE(c.err().find("signer1"), std::string::npos) << c.err();
  EXPECT_EQ(content.b.pData, nullptr);
  EXPECT_EQ(signer.b.pData, nullptr);
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 1, cert.p(), text), 0);
  EXPECT_EQ(cert.bytes(), f.signer2.cert);
}

// A signer whose certificate the message does not carry is skipped: the
// records and the count hold the verified signers only, so every index the
// count allows reads a certificate.
TEST(CmsExports, RecordsOnlyForVerifiedSigners) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  // With -nocerts openssl leaves signer1's certificate out. The export then adds signer2 together
  // with its certificate, which gives a message with two signers of whom only one can be checked.
  Bin in(opensslSigned(signerArgs(f.signer1) + " -nodetach -nocerts")), cert(f.signer2.cert), key(f.signer2.pkcs8),
      both;
  ASSERT_EQ(TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), in.p(), nullptr, both.p()), 0) << c.err();
  Bin data;
  int count = 0;
  ASSERT_EQ(TAVO_CMS_ProcessSignedData2(c.p, both.p(), data.p(), &count), 0) << c.err();
  EXPECT_EQ(count, 1);
  Bin signer;
  char text[15];
  // Index 0 is signer2, although signer2 was added second: the index counts the records kept, not
  // the signers in the message. Index 1 is therefore already out of range.
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 0, signer.p(), text), 0);
  EXPECT_EQ(signer.bytes(), f.signer2.cert);
  EXPECT_EQ(TAVO_CMS_GetSigner(c.p, 1, signer.p(), text), 1205);
}

// Every truncation of a message is refused with a code, never a crash, and
// the records of the last success stay.
TEST(CmsExports, TruncatedMessages) {
  Ctx c;
  Bin msg, data, signer;
  ASSERT_EQ(sign(c, fixture().signer1, kContent, nullptr, msg), 0) << c.err();
  // The whole message is processed once so that records of signer1 exist; the last lines of the
  // test check that the refused pieces did not displace them.
  ASSERT_EQ(process(c, msg.bytes(), data, signer), 0) << c.err();
  const Bytes whole = msg.bytes();
  // The lengths tried are 1, 4, 7 and so on, below the full size. The first leaves only the outer
  // tag, later ones cut inside headers, the certificate or the signature, which is why either
  // refusal code is accepted.
  for (size_t n = 1; n < whole.size(); n += 3) {
    Bin cut(Bytes(whole.begin(), whole.begin() + static_cast<long>(n))), content, out;
    const int rc = TAVO_CMS_ProcessSignedData(c.p, cut.p(), content.p(), out.p(), nullptr);
    // 1500 stands for a message that is broken and 1512 for one not recognised as SignedData;
    // which of them applies depends on where the cut falls.
    EXPECT_TRUE(rc == 1500 || rc == 1512) << n << ": " << rc;
    EXPECT_EQ(out.b.pData, nullptr);
  }
  Bin back;
  char text[15];
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 0, back.p(), text), 0);
  EXPECT_EQ(back.bytes(), fixture().signer1.cert);
}

// openssl's message (RSA signer, SHA-256, rsaEncryption in the SignerInfo)
// with the SignerInfo's signature algorithm changed: an identifier that
// names no algorithm of the signer's key, or another hash than the digest,
// is refused (1500 with the trail) by both readers, while one that fits
// verifies as before.  A certificate carried in the message is decoded
// whole: its extensions under another identifier are refused, as openssl
// refuses them.
TEST(CmsExports, SignerAlgorithmAndCarriedCertificateAreRead) {
  // Embedded content lets the same bytes go to both readers without a record filled beforehand.
  const Bytes msg = opensslSigned(signerArgs(fixture().signer1) + " -nodetach");
  const Bytes rsaEncryption = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 01 01");
  // The SignerInfo comes after the certificates: its identifier is the last.
  auto last = std::find_end(msg.begin(), msg.end(), rsaEncryption.begin(), rsaEncryption.end());
  ASSERT_NE(last, msg.end());
  const size_t at = static_cast<size_t>(last - msg.begin());
  // Each replacement is nine octets long, like the original, so no enclosing length has to change.
  // For ecdsa-with-SHA256, whose own contents are eight octets, a 00 fills the ninth place.
  const struct {
    const char* what;
    const char* oid;  // the 9 contents octets
    bool fits;
  } cases[] = {
      {"rsaEncryption", "2a 86 48 86 f7 0d 01 01 01", true},
      {"sha256WithRSAEncryption", "2a 86 48 86 f7 0d 01 01 0b", true},
      {"unknown arc 1.2.840.113550.1.1.1", "2a 86 48 86 f7 0e 01 01 01", false},
      {"unknown arc 1.2.840.113549.1.1.99", "2a 86 48 86 f7 0d 01 01 63", false},
      {"sha1WithRSAEncryption, SHA-256 digest", "2a 86 48 86 f7 0d 01 01 05", false},
      {"md5WithRSAEncryption, SHA-256 digest", "2a 86 48 86 f7 0d 01 01 04", false},
      {"ecdsa-with-SHA256 under an RSA key", "2a 86 48 ce 3d 04 03 02 00", false},
  };
  Ctx c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Bytes changed = msg;
    const Bytes oid = zdtest::hex(k.oid);
    // Writes from at + 2, past the tag 06 and the length 09, and so replaces only the contents
    // octets. The signature does not cover this field, which is why a fitting identifier still
    // verifies.
    std::copy(oid.begin(), oid.end(), changed.begin() + static_cast<long>(at + 2));
    Bin m(changed), data, signer, data2;
    const int rc = TAVO_CMS_ProcessSignedData(c.p, m.p(), data.p(), signer.p(), nullptr);
    if (k.fits) {
      EXPECT_EQ(rc, 0) << c.err();
    } else {
      EXPECT_TRUE(failedWith(c, rc, 1500, "TAVO_CMS_ProcessSignedData", "잘못된 서명 메시지(SignedData)입니다."));
      // The error text must name the field, so that a refusal for some other reason does not pass
      // for this one.
      EXPECT_NE(c.err().find("signatureAlgorithm"), std::string::npos) << c.err();
    }
    int count = -1;
    // The same bytes go through the second reader, because both have to decide alike; count starts
    // at -1, a number no message could give.
    EXPECT_EQ(TAVO_CMS_ProcessSignedData2(c.p, m.p(), data2.p(), &count), k.fits ? 0 : 1500) << c.err();
  }
  // The carried certificate's extensions: [3] { SEQUENCE } with the
  // SEQUENCE's identifier 30 made 70.
  const Bytes& cert = fixture().signer1.cert;
  auto certAt = std::search(msg.begin(), msg.end(), cert.begin(), cert.end());
  ASSERT_NE(certAt, msg.end());
  // 0 can mean "not found", because offset 0 is the Certificate itself and so is not a place the
  // extensions could have.
  size_t extsAt = 0;
  const std::vector<zdtest::DerTlv> tlvs = zdtest::derWalk(cert);
  // In the walk the Certificate has depth 0 and the tbsCertificate depth 1, so the extensions
  // field [3], identifier a3, is looked for at depth 2. The entry after it is the SEQUENCE it
  // contains. The loop stops one entry early so that i + 1 stays inside the list.
  for (size_t i = 0; i + 1 < tlvs.size(); ++i) {
    if (tlvs[i].id == 0xA3 && tlvs[i].depth == 2) extsAt = tlvs[i + 1].at;
  }
  ASSERT_NE(extsAt, 0u);
  Bytes changed = msg;
  // derWalk counted from the start of the certificate, so the certificate's own place in the
  // message is added.
  const size_t pos = static_cast<size_t>(certAt - msg.begin()) + extsAt;
  ASSERT_EQ(changed[pos], 0x30);
  // 70 differs from 30 only in the class bits, application instead of universal; the number 16 and
  // the constructed bit stay, and so do the lengths.
  changed[pos] = 0x70;
  Bin m(changed), data, signer;
  EXPECT_EQ(TAVO_CMS_ProcessSignedData(c.p, m.p(), data.p(), signer.p(), nullptr), 1500) << c.err();
  const std::string in = file("changed.der", changed);
  // -noverify leaves out the check of the certificate chain, for which no CA is given here, so a
  // missing CA cannot be what makes openssl refuse.
  EXPECT_NE(zdtest::run("openssl cms -verify -noverify -binary -inform DER -in " + shellQuote(in) +
                        " -out /dev/null 2>/dev/null"),
            0);
}

TEST(CmsExports, NotSignedData) {
  const cmstest::Fixture& f = fixture();
  // A ContentInfo of id-data.
  const Bytes data = zdtest::tlv(0x30, zdtest::cat({zdtest::hex("06 09 2a 86 48 86 f7 0d 01 07 01"),
                                                    zdtest::tlv(0xa0, zdtest::tlv(0x04, kContent))}));
  Ctx c;
  Bin m(data), content, signer;
  // A well-formed ContentInfo of another type gives 1512, while bytes that are no DER message, the
  // junk below, give 1500. Reading and adding a signer make the same distinction.
  EXPECT_TRUE(failedWith(c, TAVO_CMS_ProcessSignedData(c.p, m.p(), content.p(), signer.p(), nullptr), 1512,
                         "TAVO_CMS_ProcessSignedData", "서명 메시지(SignedData)가 아닙니다."));
  Bin cert(f.signer2.cert), key(f.signer2.pkcs8), out;
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), m.p(), nullptr, out.p()),
                         1512, "TAVO_CMS_MakeSignedDataWithAddSigner", "서명 메시지(SignedData)가 아닙니다."));
  Bin junk(kContent);
  EXPECT_EQ(TAVO_CMS_ProcessSignedData(c.p, junk.p(), content.p(), signer.p(), nullptr), 1500);
  EXPECT_EQ(TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), junk.p(), nullptr, out.p()), 1500);
}

TEST(CmsExports, AddedSignerVerifiesBesideTheFirst) {
  const cmstest::Fixture& f = fixture();
  for (bool contentInfo : {false, true}) {
    SCOPED_TRACE(contentInfo);
    Ctx c;
    if (contentInfo) TAVO_API_SetOption(c.p, TAVO_OPT_CMS_CONTENTINFO);
    Bin first;
    ASSERT_EQ(sign(c, f.signer1, kContent, nullptr, first), 0) << c.err();
    // The message keeps its form whatever the option says now.
    TAVO_API_SetOption(c.p, TAVO_OPT_CMS_BARE);
    Bin cert(f.signer2.cert), key(f.signer2.pkcs8), both;
    ASSERT_EQ(TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), first.p(), "20250607080910", both.p()), 0)
        << c.err();
    EXPECT_EQ(isContentInfo(both.bytes()), contentInfo);
    Bytes content;
    EXPECT_EQ(opensslVerify(both.bytes(), &content), 0);
    EXPECT_EQ(content, kContent);
    Bin data;
    int count = 0;
    ASSERT_EQ(TAVO_CMS_ProcessSignedData2(c.p, both.p(), data.p(), &count), 0) << c.err();
    EXPECT_EQ(count, 2);
    Bin signer;
    char text[15];
    // The added signer comes second, so its certificate and its own signing time are found at
    // index 1.
    ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 1, signer.p(), text), 0);
    EXPECT_EQ(signer.bytes(), f.signer2.cert);
    EXPECT_STREQ(text, "20250607080910");
  }
  // An openssl message gets a signer too.
  Ctx c;
  // Here the first signature comes from openssl, so adding a signer must leave a foreign signer's
  // part of the message intact for both to verify.
  Bin in(opensslSigned(signerArgs(f.signer1) + " -nodetach")), cert(f.signer2.cert), key(f.signer2.pkcs8), both;
  ASSERT_EQ(TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), in.p(), nullptr, both.p()), 0) << c.err();
  EXPECT_EQ(opensslVerify(both.bytes()), 0);
}

// A context decodes a signer's certificate and key once: signing again
// with the same pair takes the checks that passed and the key kept from the
// first call (and its signatures still verify), another signer's are its
// own, and the signing export of the crypto interface finds what the CMS
// exports kept for the same pair.  A check that failed is made, and fails,
// again.
TEST(CmsExports, SignersKeyAndChecksAreKeptPerContext) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  // The two lambdas look into the context's own counters, and take a memo that does not exist yet
  // as zero.
  auto decoded = [&] { return c.p->pKeyMemo ? c.p->pKeyMemo->decoded() : 0; };
  auto checked = [&] { return c.p->pCheckMemo ? c.p->pCheckMemo->checked() : 0; };
  Bin msg;
  // The second round is the one that matters: the message is signed again, yet the counts stay at
  // 1 key and 3 checks.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(sign(c, f.signer1, kContent, nullptr, msg), 0) << c.err();
    EXPECT_EQ(opensslVerify(msg.bytes()), 0);
    EXPECT_EQ(decoded(), 1);
    EXPECT_EQ(checked(), 3);  // signing usage, the pair, the certificate's hash
  }
  Bin cert(f.signer2.cert), key(f.signer2.pkcs8), both;
  ASSERT_EQ(TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), msg.p(), nullptr, both.p()), 0) << c.err();
  EXPECT_EQ(opensslVerify(both.bytes()), 0);
  // Another pair adds its own share: 1 + 1 keys and 3 + 3 checks.
  EXPECT_EQ(decoded(), 2);
  EXPECT_EQ(checked(), 6);
  Bin cert1(f.signer1.cert), key1(f.signer1.pkcs8), data(kContent), sig;
  // Signing with signer1's pair through the crypto interface adds nothing to either count; the one
  // new decoding comes from the verification after it.
  ASSERT_EQ(TAVO_CRYPT_Sign(c.p, cert1.p(), key1.p(), TAVO_HASH_SHA256, data.p(), sig.p()), 0) << c.err();
  EXPECT_EQ(TAVO_CRYPT_Verify(c.p, cert1.p(), TAVO_HASH_SHA256, data.p(), sig.p()), 0) << c.err();
  EXPECT_EQ(decoded(), 3);  // the certificate's public key, for the verification
  EXPECT_EQ(checked(), 6);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Bin out;
    // Signer1's certificate with signer2's key. Each half is already known from successful calls,
    // but the two do not belong together, so what was kept must not vouch for the mixture.
    EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeSignedData(c.p, cert1.p(), key.p(), data.p(), nullptr, out.p()), 1814,
                           "TAVO_CMS_MakeSignedData", "키쌍이 맞는지 확인하세요."));
    Bin noSign(f.noSign.cert), noSignKey(f.noSign.pkcs8);
    EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeSignedData(c.p, noSign.p(), noSignKey.p(), data.p(), nullptr, out.p()),
                           1510, "TAVO_CMS_MakeSignedData", "서명용 인증서가 아닙니다."));
  }
  EXPECT_EQ(checked(), 6);  // the failures were not kept
}

// Inputs are read where they lie during the call: one record given as both
// an input and an output must still come out right (large enough to be
// viewed rather than copied).
TEST(CmsExports, OneRecordAsInputAndOutput) {
  const cmstest::Fixture& f = fixture();
  Bytes content(64 * 1024);
  // i * 7 repeats every 256 octets in its low byte, and i >> 8 raises each block by one: position
  // 0 holds 0, position 256 holds 1. Blocks exchanged or copied twice would therefore show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  Ctx c;
  Bin cert(f.signer1.cert), key(f.signer1.pkcs8), rec(content);
  // rec gives the content and takes the message, so the content must have been used up before the
  // record is replaced.
  ASSERT_EQ(TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), rec.p(), nullptr, rec.p()), 0) << c.err();
  Bytes verified;
  EXPECT_EQ(opensslVerify(rec.bytes(), &verified), 0);
  EXPECT_EQ(verified, content);
  Bin data;
  // Now rec holds the message and is also the output for the signer's certificate, while the
  // content goes to a record of its own.
  ASSERT_EQ(TAVO_CMS_ProcessSignedData(c.p, rec.p(), data.p(), rec.p(), nullptr), 0) << c.err();
  EXPECT_EQ(data.bytes(), content);
  EXPECT_EQ(rec.bytes(), f.signer1.cert);
}

TEST(CmsExports, TwoStepSigningWithOpensslDgst) {
  const cmstest::Fixture& f = fixture();
  {
    Ctx c;
    // Any bytes serve as signature here, because without a first step there is no prepared message
    // to put them in, and 1524 says so.
    Bin sig(zdtest::bytes("signature")), out;
    EXPECT_TRUE(failedWith(c, TAVO_CMS_ComposeSignedData(c.p, sig.p(), out.p()), 1524, "TAVO_CMS_ComposeSignedData",
                           "우선 서명 메시지를 위한 서명할 데이터를 생성해야 합니다."));
  }
  Ctx c;
  // The options of one-step signing do not reach two-step signing.
  TAVO_API_SetOption(c.p, TAVO_OPT_CMS_CONTENTINFO);
  Bin cert(f.signer1.cert), data(kContent), tbs;
  // Returns the bytes to sign and keeps the unfinished message in the context, where the compose
  // step finds it.
  ASSERT_EQ(TAVO_CMS_MakeTBSData(c.p, cert.p(), data.p(), "20240102030405", tbs.p()), 0) << c.err();
  ASSERT_GT(tbs.b.nDataLen, 0);
  EXPECT_EQ(tbs.b.pData[0], 0x31);  // the DER of the signed attributes
  const std::string sigPath = f.dir + "/tbs.sig";
  // dgst hashes the attributes with SHA-256 and signs the hash, as a signer outside this interface
  // would do. The key is not passed to either of the two steps.
  zdtest::openssl("dgst -sha256 -sign " + shellQuote(f.signer1.keyPem) + " -out " + shellQuote(sigPath) + " " +
                  shellQuote(file("tbs.bin", tbs.bytes())));
  Bin sig(zdtest::readFile(sigPath)), msg;
  ASSERT_EQ(TAVO_CMS_ComposeSignedData(c.p, sig.p(), msg.p()), 0) << c.err();
  EXPECT_FALSE(isContentInfo(msg.bytes()));
  Bytes content;
  EXPECT_EQ(opensslVerify(msg.bytes(), &content), 0);
  EXPECT_EQ(content, kContent);
  Bin out, signer;
  char text[15];
  ASSERT_EQ(process(c, msg.bytes(), out, signer, text), 0) << c.err();
  EXPECT_STREQ(text, "20240102030405");
  // The kept message is not consumed, and a second compose replaces the
  // signer of the first.
  Bin again;
  // The same signature over the same kept message must give the same bytes, and not a message with
  // two signers.
  ASSERT_EQ(TAVO_CMS_ComposeSignedData(c.p, sig.p(), again.p()), 0);
  EXPECT_EQ(again.bytes(), msg.bytes());
  // A signature over other bytes gives a message that does not verify.
  Bin bad;
  zdtest::openssl("dgst -sha256 -sign " + shellQuote(f.signer1.keyPem) + " -out " + shellQuote(sigPath) + " " +
                  shellQuote(file("other.bin", kContent)));
  Bin otherSig(zdtest::readFile(sigPath));
  // Composing accepts the signature without checking it, so the code is 0 and the mismatch appears
  // only when the message is processed. This signature is over the content instead of the signed
  // attributes.
  ASSERT_EQ(TAVO_CMS_ComposeSignedData(c.p, otherSig.p(), bad.p()), 0);
  EXPECT_EQ(process(c, bad.bytes(), out, signer), 1500);
  // Composing with the right signature again restores the first result, so the wrong one left no
  // trace in the kept message.
  ASSERT_EQ(TAVO_CMS_ComposeSignedData(c.p, sig.p(), again.p()), 0);
  EXPECT_EQ(again.bytes(), msg.bytes());
  // A later first step replaces the kept message.
  const Bytes other = zdtest::bytes("other content");
  Bin otherData(other), tbs3, msg3;
  ASSERT_EQ(TAVO_CMS_MakeTBSData(c.p, cert.p(), otherData.p(), nullptr, tbs3.p()), 0) << c.err();
  zdtest::openssl("dgst -sha256 -sign " + shellQuote(f.signer1.keyPem) + " -out " + shellQuote(sigPath) + " " +
                  shellQuote(file("tbs3.bin", tbs3.bytes())));
  Bin sig3(zdtest::readFile(sigPath));
  ASSERT_EQ(TAVO_CMS_ComposeSignedData(c.p, sig3.p(), msg3.p()), 0) << c.err();
  // The content openssl returns is the second one, which shows that the new first step replaced
  // the kept message as a whole.
  EXPECT_EQ(opensslVerify(msg3.bytes(), &content), 0);
  EXPECT_EQ(content, other);
  // A certificate that may not sign gets no bytes to sign.
  Bin noSign(f.noSign.cert), tbs2;
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeTBSData(c.p, noSign.p(), data.p(), nullptr, tbs2.p()), 1510,
                         "TAVO_CMS_MakeTBSData", "서명용 인증서가 아닙니다."));
  EXPECT_EQ(tbs2.b.pData, nullptr);
  // ... and the message of the earlier first step is not composed.
  Bin late;
  // The refused first step dropped what was kept, so sig3, which had composed a message just
  // before, no longer can.
  EXPECT_NE(TAVO_CMS_ComposeSignedData(c.p, sig3.p(), late.p()), 0);
  EXPECT_EQ(late.b.pData, nullptr);
}

TEST(CmsExports, TimeStampTokenFromOpensslTs) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin msg, data, signer;
  ASSERT_EQ(sign(c, f.signer1, kContent, nullptr, msg), 0) << c.err();
  ASSERT_EQ(process(c, msg.bytes(), data, signer), 0) << c.err();
  Bin tbt;
  // The token is made over the signer's signature value, which is available only after the message
  // has been processed.
  ASSERT_EQ(TAVO_CMS_GetTBTData(c.p, 0, tbt.p()), 0) << c.err();
  const std::string tbtPath = file("tbt.bin", tbt.bytes());
  const std::string query = f.dir + "/tbt.tsq", token = f.dir + "/tbt.tst";
  // The query carries the SHA-256 hash of the signature value, and -cert asks the time-stamp
  // service to include its certificate in the token.
  zdtest::openssl("ts -query -data " + shellQuote(tbtPath) + " -sha256 -cert -out " + shellQuote(query));
  // -token_out writes the bare token instead of the whole response, since the token is what goes
  // into the message.
  zdtest::openssl("ts -reply -config " + shellQuote(f.tsaConfig) + " -queryfile " + shellQuote(query) + " -inkey " +
                  shellQuote(f.tsa.keyPem) + " -signer " + shellQuote(f.tsa.certPem) + " -token_out -out " +
                  shellQuote(token));
  const Bytes tst = zdtest::readFile(token);

  Bin t(tst), withTst;
  ASSERT_EQ(TAVO_CMS_SetTimeStampToken(c.p, msg.p(), 0, t.p(), withTst.p()), 0) << c.err();
  EXPECT_EQ(opensslVerify(withTst.bytes()), 0);  // an unsigned attribute: the signature still holds
  // The token is read from the records of the last processing, so the message that now carries it
  // must be processed before GetTimeStampToken.
  ASSERT_EQ(process(c, withTst.bytes(), data, signer), 0) << c.err();
  Bin back;
  ASSERT_EQ(TAVO_CMS_GetTimeStampToken(c.p, 0, back.p()), 0) << c.err();
  EXPECT_EQ(back.bytes(), tst);
  std::string log;
  // The token that went through the message is checked against the signature value it was made
  // for; -token_in tells openssl that the input is a token and not a response.
  EXPECT_EQ(zdtest::run("openssl ts -verify -data " + shellQuote(tbtPath) + " -in " +
                            shellQuote(file("back.tst", back.bytes())) + " -token_in -CAfile " +
                            shellQuote(f.ca.certPem) + " -untrusted " + shellQuote(f.tsa.certPem) + " 2>&1",
                        &log),
            0)
      << log;

  // A second token for the same signer, and a signer that does not exist.
  Bin twice;
  EXPECT_TRUE(failedWith(c, TAVO_CMS_SetTimeStampToken(c.p, withTst.p(), 0, t.p(), twice.p()), 1500,
                         "TAVO_CMS_SetTimeStampToken", "잘못된 서명 메시지(SignedData)입니다."));
  // The message has one signer, so index 1 names none, and the output must stay empty as after the
  // refused second token.
  EXPECT_EQ(TAVO_CMS_SetTimeStampToken(c.p, msg.p(), 1, t.p(), twice.p()), 1500);
  EXPECT_EQ(twice.b.pData, nullptr);
}

TEST(CmsExports, ReadersBeforeAnyProcessing) {
  Ctx c;
  Bin out;
  char text[15];
  time_t t;
  // The array's initialisers run in order on one fresh context, and each reader has to report 1506
  // because no message has been processed in it.
  const int codes[] = {TAVO_CMS_GetSigner(c.p, 0, out.p(), text), TAVO_CMS_GetSigner2(c.p, 0, out.p(), &t),
                       TAVO_CMS_GetSignerCaPubs(c.p, out.p()), TAVO_CMS_GetTBTData(c.p, 0, out.p()),
                       TAVO_CMS_GetTimeStampToken(c.p, 0, out.p())};
  for (int code : codes) EXPECT_EQ(code, 1506);
}

// Every export: 1001 for a null context (called from C), and each argument
// test with its code and text.
TEST(CmsExports, FrameOfEveryExport) {
  ASSERT_EQ(zdCmsExportCount(), 29);
  for (int i = 0; i < zdCmsExportCount(); ++i) EXPECT_EQ(zdCmsNullContext(i), 1001) << zdCmsExportName(i);

  const cmstest::Fixture& f = fixture();
  Ctx c;
  Bin cert(f.signer1.cert), key(f.signer1.pkcs8), data(kContent), empty, out;
  Bin msg;
  ASSERT_EQ(sign(c, f.signer1, kContent, nullptr, msg), 0);
  char text[15];
  int n = 0;
  time_t t = 0;
  // A pointer that is not null with length 0, borrowed from cert: an empty record must be refused
  // just as a missing one is.
  TAVO_BINSTR zeroLength{cert.b.pData, 0};
  // Each row makes one argument bad and gives the text that must name it. The order of checks is
  // tested as well: the readers are called before any message was processed and compose before any
  // first step, yet 1006 for the argument is expected and not 1506 or 1524.
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {"TAVO_CMS_MakeSignedData", [&] { return TAVO_CMS_MakeSignedData(c.p, nullptr, key.p(), data.p(), nullptr, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedData", [&] { return TAVO_CMS_MakeSignedData(c.p, &zeroLength, key.p(), data.p(), nullptr, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedData", [&] { return TAVO_CMS_MakeSignedData(c.p, cert.p(), empty.p(), data.p(), nullptr, out.p()); },
       "서명자의 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedData", [&] { return TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), nullptr, nullptr, out.p()); },
       "서명할 데이터(pTBSData)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedData", [&] { return TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, nullptr); },
       "pSignedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_MakeSignedDataWithAddSigner",
       [&] { return TAVO_CMS_MakeSignedDataWithAddSigner(c.p, nullptr, key.p(), msg.p(), nullptr, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedDataWithAddSigner",
       [&] { return TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), nullptr, msg.p(), nullptr, out.p()); },
       "서명자의 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedDataWithAddSigner",
       [&] { return TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), empty.p(), nullptr, out.p()); },
       "서명을 추가할 서명 메시지(pSignedDataIn)를 지정해 주세요."},
      {"TAVO_CMS_MakeSignedDataWithAddSigner",
       [&] { return TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), msg.p(), nullptr, nullptr); },
       "pSignedDataOut의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedData", [&] { return TAVO_CMS_ProcessSignedData(c.p, empty.p(), out.p(), out.p(), text); },
       "서명 메시지(pSignedData)를 지정해 주세요."},
      {"TAVO_CMS_ProcessSignedData", [&] { return TAVO_CMS_ProcessSignedData(c.p, msg.p(), nullptr, out.p(), text); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedData", [&] { return TAVO_CMS_ProcessSignedData(c.p, msg.p(), empty.p(), nullptr, text); },
       "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedData2", [&] { return TAVO_CMS_ProcessSignedData2(c.p, nullptr, empty.p(), &n); },
       "서명 메시지(pSignedData)를 지정해 주세요."},
      {"TAVO_CMS_ProcessSignedData2", [&] { return TAVO_CMS_ProcessSignedData2(c.p, msg.p(), nullptr, &n); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ProcessSignedData2", [&] { return TAVO_CMS_ProcessSignedData2(c.p, msg.p(), empty.p(), nullptr); },
       "pSignerCnt의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetSigner", [&] { return TAVO_CMS_GetSigner(c.p, 0, nullptr, text); }, "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetSigner", [&] { return TAVO_CMS_GetSigner(c.p, 0, out.p(), nullptr); }, "pszSignTime의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetSigner2", [&] { return TAVO_CMS_GetSigner2(c.p, 0, nullptr, &t); }, "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetSignerCaPubs", [&] { return TAVO_CMS_GetSignerCaPubs(c.p, nullptr); }, "pCaPubs의 포인터가 NULL입니다."},
      {"TAVO_CMS_MakeTBSData", [&] { return TAVO_CMS_MakeTBSData(c.p, empty.p(), data.p(), nullptr, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_CMS_MakeTBSData", [&] { return TAVO_CMS_MakeTBSData(c.p, cert.p(), empty.p(), nullptr, out.p()); },
       "서명할 데이터(pData)를 지정해 주세요."},
      {"TAVO_CMS_MakeTBSData", [&] { return TAVO_CMS_MakeTBSData(c.p, cert.p(), data.p(), nullptr, nullptr); },
       "pTBSData의 포인터가 NULL입니다."},
      {"TAVO_CMS_ComposeSignedData", [&] { return TAVO_CMS_ComposeSignedData(c.p, empty.p(), out.p()); },
       "서명값(pSignature)을 지정해 주세요."},
      {"TAVO_CMS_ComposeSignedData", [&] { return TAVO_CMS_ComposeSignedData(c.p, data.p(), nullptr); },
       "pSignedData의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetTBTData", [&] { return TAVO_CMS_GetTBTData(c.p, 0, nullptr); }, "pTBTData의 포인터가 NULL입니다."},
      {"TAVO_CMS_SetTimeStampToken", [&] { return TAVO_CMS_SetTimeStampToken(c.p, empty.p(), 0, data.p(), out.p()); },
       "서명 메시지(pSignedData)를 지정해 주세요."},
      {"TAVO_CMS_SetTimeStampToken", [&] { return TAVO_CMS_SetTimeStampToken(c.p, msg.p(), 0, empty.p(), out.p()); },
       "시점 확인 토큰(pTST)을 지정해 주세요."},
      {"TAVO_CMS_SetTimeStampToken", [&] { return TAVO_CMS_SetTimeStampToken(c.p, msg.p(), 0, data.p(), nullptr); },
       "pSignedDataWithTST의 포인터가 NULL입니다."},
      {"TAVO_CMS_GetTimeStampToken", [&] { return TAVO_CMS_GetTimeStampToken(c.p, 0, nullptr); },
       "pTimeStampToken의 포인터가 NULL입니다."},
  };
  // The calls are stored as lambdas and run only here, one after another on the same context, so
  // failedWith looks at the error of the call just made.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  // Outputs of a failed call are not written.
  EXPECT_EQ(out.b.pData, nullptr);
  // Item 1 fills 15 bytes of the caller's buffer and no more.
  Bin content, signer;
  char wide[32];
  // The filler 7f is neither a digit nor zero, so every octet the calls write can be told from one
  // left alone.
  std::memset(wide, 0x7f, sizeof wide);
  // Both ways of getting the time text write into the same buffer, so the check after them covers
  // processing and GetSigner together. The zero belongs at index 14, behind the 14 digits.
  ASSERT_EQ(TAVO_CMS_ProcessSignedData(c.p, msg.p(), content.p(), signer.p(), wide), 0) << c.err();
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 0, signer.p(), wide), 0);
  EXPECT_EQ(wide[14], 0);
  for (size_t i = 15; i < sizeof wide; ++i) EXPECT_EQ(wide[i], 0x7f) << i;
  // An output that held something is replaced.
  Bin held(zdtest::bytes("old"));
  ASSERT_EQ(TAVO_CMS_GetSigner(c.p, 0, held.p(), wide), 0);
  EXPECT_EQ(held.bytes(), f.signer1.cert);
}

// The header serves C: one signature made and read back from a C file.
TEST(CmsExports, SignAndReadFromC) {
  const cmstest::Fixture& f = fixture();
  Ctx c;
  char text[15] = "";
  // A negative result comes from the helper's own comparisons, -1 for the content and -2 for the
  // certificate, while other values are codes of the exports.
  EXPECT_EQ(zdCmsSignAndRead(c.p, f.signer1.cert.data(), static_cast<int>(f.signer1.cert.size()),
                             f.signer1.pkcs8.data(), static_cast<int>(f.signer1.pkcs8.size()), kContent.data(),
                             static_cast<int>(kContent.size()), text),
            0)
      << c.err();
  EXPECT_EQ(strlen(text), 14u);
}

}  // namespace
