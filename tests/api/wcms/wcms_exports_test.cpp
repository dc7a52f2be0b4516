// The WAP message exports through the C header against the second writer
// and reader of the formats (tests/vectors/wap/wap_vectors.py): our
// messages verified and opened there, its messages processed here, the
// signing time in both directions, the session key left in the context,
// and the frame of every export.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "api/ApiContext.h"
#include "api/zadadod_ed.h"
#include "common/wap_pki.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "wcms_exports_c.h"

namespace {

using zdtest::Bin;
using zdtest::Bytes;
using apitest::failedWith;
using zdtest::wap::pki;
using zdtest::wap::script;
namespace wap = zdtest::wap;

// These 20 bytes serve as the signed content in both directions, as filler for arguments that must
// merely be present, and in the arithmetic that finds the content inside a script message. The
// text may change freely, since its length is taken from size().
const Bytes kContent = zdtest::bytes("WAP signText content");

// Writes the public half of the party's key next to the private one and returns its path, which
// the script's read command takes to verify with. A later call for the same party writes the same
// file again.
std::string pubKeyOf(const wap::Party& p) {
  const std::string path = p.keyPem + ".pub";
  zdtest::openssl("pkey -in " + zdtest::shellQuote(p.keyPem) + " -pubout -out " + zdtest::shellQuote(path));
  return path;
}

// The UTC digits YYMMDDhhmmss of a local time.
std::string utcDigitsOfLocal(int y, int mo, int d, int h, int mi, int s) {
  struct tm lt = {};
  // struct tm counts years from 1900 and months from 0, so March 2011 goes in as 111 and 2.
  lt.tm_year = y - 1900;
  lt.tm_mon = mo - 1;
  lt.tm_mday = d;
  lt.tm_hour = h;
  lt.tm_min = mi;
  lt.tm_sec = s;
  // A negative tm_isdst lets mktime find out whether summer time applied on that date. A fixed 0
  // would move the result by an hour for summer dates in zones that have it.
  lt.tm_isdst = -1;
  const time_t t = mktime(&lt);
  struct tm u = {};
  // The instant is broken down again in UTC, so the digits depend on the zone the test runs in. In
  // Asia/Seoul, 2011-03-04 05:06:07 is nine hours ahead and gives 110303200607, with the day
  // changed too.
  gmtime_r(&t, &u);
  char buf[16];
  std::strftime(buf, sizeof buf, "%y%m%d%H%M%S", &u);
  return buf;
}

// Hands back the export's code unchecked, so that the caller can assert on it and print the
// context's error. A null time asks for the current one; the message lands in the caller's Bin.
int makeSigned(Ctx& c, const wap::Party& signer, const char* time, Bin& out) {
  Bin cert(signer.cert), key(signer.pkcs8), data(kContent);
  return TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), time, out.p());
}

// A context without a session key gives an empty value here instead of a null dereference, so a
// missing key shows up as a failed comparison and not as a crash.
BinStr sessionKey(const Ctx& c) { return c.p->pSessionKey ? *c.p->pSessionKey : BinStr(); }
BinStr sessionIv(const Ctx& c) { return c.p->pSessionIv ? *c.p->pSessionIv : BinStr(); }
std::string hexOf(const BinStr& b) { return zdtest::toHex(b.data(), static_cast<size_t>(b.getLength())); }

}  // namespace

// Ours, RSA and EC, with a dashed local time: the script reads every field
// and verifies the signature; processed back here the time comes out as
// the local digits and as the time value.
TEST(WcmsExports, SignedContentOursReadByTheScript) {
  for (const wap::Party* signer : {&pki().rsaSigner, &pki().ecSigner}) {
    SCOPED_TRACE(signer->certPem);
    Ctx c;
    Bin msg;
    ASSERT_EQ(makeSigned(c, *signer, "2011-03-04 05:06:07", msg), 0) << c.err();
    auto f = script({"read", wap::file("ours.sc", msg.bytes()), pubKeyOf(*signer)});
    EXPECT_EQ(f["signatureAlgorithm"], signer == &pki().rsaSigner ? "1" : "2");
    EXPECT_EQ(f["certificate"], zdtest::toHex(signer->cert));
    EXPECT_EQ(f["contentType"], "2");
    EXPECT_EQ(f["content"], zdtest::toHex(kContent));
    EXPECT_EQ(f["attributeType"], "1");
    // The attribute holds the time as ASCII digits, and the script reports it in hex: a leading
    // "11" for the year arrives as 3131. The digits are UTC although the caller gave a local time.
    EXPECT_EQ(f["attribute"], zdtest::toHex(zdtest::bytes(utcDigitsOfLocal(2011, 3, 4, 5, 6, 7))));
    EXPECT_EQ(f["verified"], "current");

    Bin data, cert;
    char text[15];
    // The buffer has room for exactly 14 digits and the terminator. Filling it with 'x' means that
    // both must have been written by the call for the comparison to hold.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(TAVO_WCMS_ProcessSignedContent(c.p, msg.p(), data.p(), cert.p(), text), 0) << c.err();
    EXPECT_STREQ(text, "20110304050607");
    EXPECT_EQ(data.bytes(), kContent);
    EXPECT_EQ(cert.bytes(), signer->cert);
    time_t t = 0;
    ASSERT_EQ(TAVO_WCMS_ProcessSignedContent2(c.p, msg.p(), data.p(), cert.p(), &t), 0) << c.err();
    // The expected value comes from parsing the same text in the same zone, so the check holds
    // wherever the test runs. A fixed number would tie it to one zone.
    time_t want = 0;
    ASSERT_EQ(TAVO_API_Str2Time(c.p, "2011-03-04 05:06:07", &want), 0);
    EXPECT_EQ(t, want);
  }
  // Without a time: now, to the second.
  Ctx c;
  Bin msg, data, cert;
  // Taken before signing, so that the message's time must lie between this reading and one made
  // after processing. Both bounds are inclusive because the times are whole seconds and usually
  // all equal.
  const time_t before = std::time(nullptr);
  ASSERT_EQ(makeSigned(c, pki().rsaSigner, nullptr, msg), 0) << c.err();
  time_t t = 0;
  ASSERT_EQ(TAVO_WCMS_ProcessSignedContent2(c.p, msg.p(), data.p(), cert.p(), &t), 0) << c.err();
  EXPECT_GE(t, before);
  EXPECT_LE(t, std::time(nullptr));
}

// The script's messages: RSA and EC, time and nonce, current and older
// layout; then the signer-info types the exports refuse, an anonymous
// message and changed octets.
TEST(WcmsExports, SignedContentScriptMessages) {
  const std::string content = wap::file("content.bin", kContent);
  const std::string out = pki().dir + "/script.sc";
  // Has the script sign the shared content file and returns the message. Each call overwrites the
  // same output file, so the bytes are read at once. The EC option is chosen by the party's
  // address, so callers must pass the object inside pki(); a copy of it would be signed without
  // --ec.
  auto sign = [&](const wap::Party& s, std::vector<std::string> extra) {
    std::vector<std::string> args = {"sign", s.keyPem, s.certDerPath, content, out};
    if (&s == &pki().ecSigner) args.push_back("--ec");
    args.insert(args.end(), extra.begin(), extra.end());
    script(args);
    return zdtest::readFile(out);
  };
  for (const wap::Party* s : {&pki().rsaSigner, &pki().ecSigner}) {
    for (bool older : {false, true}) {
      SCOPED_TRACE(s->certPem + (older ? " older" : ""));
      Ctx c;
      // The script takes UTC digits, unlike the export, which takes local time. The local text
      // would therefore vary with the zone, and only the time value is compared with a fixed
      // number below.
      std::vector<std::string> timeArgs = {"--time", "110304050607"};
      if (older) timeArgs.push_back("--older");
      Bin m(sign(*s, timeArgs)), data, cert;
      char text[15];
      ASSERT_EQ(TAVO_WCMS_ProcessSignedContent(c.p, m.p(), data.p(), cert.p(), text), 0) << c.err();
      EXPECT_EQ(data.bytes(), kContent);
      EXPECT_EQ(cert.bytes(), s->cert);
      time_t t = 0;
      ASSERT_EQ(TAVO_WCMS_ProcessSignedContent2(c.p, m.p(), data.p(), cert.p(), &t), 0);
      EXPECT_EQ(t, 1299215167);  // 2011-03-04 05:06:07 UTC
      std::vector<std::string> nonceArgs = {"--nonce", "0a0b0c0d0e0f1011"};
      if (older) nonceArgs.push_back("--older");
      Bin n(sign(*s, nonceArgs));
      // A message with a nonce carries no signing time. The buffer is filled and t set to 5
      // beforehand, so that the empty string and the 0 can only come from the calls themselves.
      std::memset(text, 'x', sizeof text);
      ASSERT_EQ(TAVO_WCMS_ProcessSignedContent(c.p, n.p(), data.p(), cert.p(), text), 0) << c.err();
      EXPECT_STREQ(text, "");
      t = 5;
      ASSERT_EQ(TAVO_WCMS_ProcessSignedContent2(c.p, n.p(), data.p(), cert.p(), &t), 0);
      EXPECT_EQ(t, 0);
    }
  }
  // Only the refused types are listed, which is why 3 is absent. The code is the same for each, so
  // the text is what tells them apart.
  const struct {
    const char* type;
    const char* text;
  } kTypes[] = {{"0", "서명자 정보 타입 implicit을 지원하지 않습니다."},
                {"1", "서명자 정보 타입 sha_key_hash를 지원하지 않습니다."},
                {"2", "서명자 정보 타입 wtls_certificate을 지원하지 않습니다."},
                {"4", "서명자 정보 타입 x968_certificate을 지원하지 않습니다."},
                {"5", "서명자 정보 타입 certificate_url을 지원하지 않습니다."}};
  for (const auto& k : kTypes) {
    SCOPED_TRACE(k.type);
    Ctx c;
    Bin m(sign(pki().rsaSigner, {"--signer-type", k.type})), data, cert;
    // The error names TAVO_WCMS_ProcessSignedContent although the second variant is called: both
    // report under the one name. The time pointer may be null, as the complaint is about the
    // signer type and not about the argument.
    EXPECT_TRUE(failedWith(c, TAVO_WCMS_ProcessSignedContent2(c.p, m.p(), data.p(), cert.p(), nullptr), 1523,
                           "TAVO_WCMS_ProcessSignedContent", k.text));
    EXPECT_EQ(data.b.pData, nullptr);
  }
  Ctx c;
  Bin anonymous(sign(pki().rsaSigner, {"--anonymous"})), data, cert;
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_ProcessSignedContent2(c.p, anonymous.p(), data.p(), cert.p(), nullptr), 1810,
                         "TAVO_WCMS_ProcessSignedContent", "서명값을 검증하는데 실패하였습니다."));
  const Bytes good = sign(pki().rsaSigner, {});
  // Counts back from the end, on the premise that 14 octets follow the content, to reach the
  // content's first octet: in a message of 300 octets, 300 - 14 - 20 = 266. If what the script
  // writes after the content changes length, the 14 must change with it.
  const size_t contentAt = good.size() - 14 - kContent.size();
  for (size_t at : {static_cast<size_t>(10), contentAt}) {
    Bytes changed = good;
    // Flipping one bit always alters the octet and keeps the length. Each pass starts from a fresh
    // copy, so one change is tested at a time, and both must end as a failed signature (1810), not
    // as a malformed message (1519).
    changed[at] ^= 0x01;
    Bin m(changed);
    EXPECT_EQ(TAVO_WCMS_ProcessSignedContent2(c.p, m.p(), data.p(), cert.p(), nullptr), 1810) << at;
    EXPECT_EQ(data.b.pData, nullptr);
  }
  Bin junk(zdtest::bytes("\x01\x07"));
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_ProcessSignedContent2(c.p, junk.p(), data.p(), cert.p(), nullptr), 1519,
                         "TAVO_WCMS_ProcessSignedContent", "잘못된 서명 메시지(SignedContent)입니다."));
}

// The signer's certificate and key are checked before anything is made.
TEST(WcmsExports, SignedContentRefusals) {
  Ctx c;
  Bin msg;
  Bin recipCert(pki().recipient.cert), recipKey(pki().recipient.pkcs8), data(kContent);
  // The certificate and key belong together here, so the refusal concerns the recipient's
  // certificate being used to sign. The reverse case, a signer's certificate used to receive,
  // gives 1511 in the enveloped tests.
  EXPECT_EQ(TAVO_WCMS_MakeSignedContent(c.p, recipCert.p(), recipKey.p(), data.p(), nullptr, msg.p()), 1510);
  Bin cert(pki().rsaSigner.cert), junk(zdtest::bytes("junk"));
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeSignedContent(c.p, cert.p(), junk.p(), data.p(), nullptr, msg.p()), 1305,
                         "TAVO_WCMS_MakeSignedContent", "복호화된 개인키가 아닙니다."));
  const std::string ed = pki().dir + "/ed.p8";
  // This key is a well-formed PKCS#8 key, so it gets past the 1305 given to junk and is refused
  // for its algorithm. It does not belong to the certificate either, yet the algorithm is what
  // gets reported.
  zdtest::openssl("genpkey -algorithm ed25519 -outform DER -out " + zdtest::shellQuote(ed));
  Bin edKey(zdtest::readFile(ed));
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeSignedContent(c.p, cert.p(), edKey.p(), data.p(), nullptr, msg.p()), 1816,
                         "TAVO_WCMS_MakeSignedContent", "SignedContent에서 지원하지 않는 서명 알고리즘입니다."));
  Bin key(pki().rsaSigner.pkcs8);
  EXPECT_EQ(TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), "not a time", msg.p()), 1242);
  // Signing times the message's UTCTime cannot hold are the caller's text,
  // before 1950 and from 2050 alike (read in a zone fixed here).
  {
    // UTCTime has a two-digit year, where 50 means 1950 and 49 means 2049. The texts are local, so
    // an unknown zone could push one near New Year over the limit. In Seoul, noon on 2049-12-31 is
    // 03:00 UTC that day and still fits, while noon on 2050-01-01 is 03:00 UTC in 2050 and does
    // not.
    zdtest::ScopedZone tz("Asia/Seoul");
    for (const char* when : {"20500101120000", "2050-06-01 00:00:00", "19491231235959"}) {
      EXPECT_EQ(TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), when, msg.p()), 1242) << when;
    }
    EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), "20500101120000", msg.p()),
                           1242, "TAVO_WCMS_MakeSignedContent",
                           "SignedContent의 서명 시간은 1950년부터 2049년까지만 지원합니다."));
    EXPECT_EQ(TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), "20491231120000", msg.p()), 0);
    // The call above is the one that succeeds in this test, so its message is released before the
    // closing check that msg holds nothing.
    TAVO_BINSTR_Delete(msg.p());
  }
  EXPECT_EQ(msg.b.pData, nullptr);
}

// Ours opened by the script (triple DES, SEED; NEAT, which openssl lacks,
// read back here), the session key left in the context, and the script's
// messages opened here.
TEST(WcmsExports, EnvelopedDataBothWays) {
  const wap::Party& r = pki().recipient;
  const Bytes content = zdtest::bytes("enveloped for one recipient");
  // Two numberings for one cipher: api is what callers pass and get back, qkAlg is what the
  // context stores. The first row passes 32 and finds 16 in nSessionAlg.
  const struct {
    int api;
    int qkAlg;
    const char* scriptCipher;  // null: openssl has no such cipher
  } kCiphers[] = {{32, 16, "1"}, {48, 17, "9"}, {64, 18, nullptr}};
  for (const auto& k : kCiphers) {
    SCOPED_TRACE(k.api);
    Ctx c;
    Bin cert(r.cert), key(r.pkcs8), data(content), msg;
    ASSERT_EQ(TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), data.p(), k.api, msg.p()), 0) << c.err();
    EXPECT_EQ(c.p->nSessionAlg, k.qkAlg);
    EXPECT_EQ(c.p->nSessionMode, 4);
    // Kept as hex from the making context and then compared with what the script recovered, what
    // the opening context holds and what TAVO_CRYPT_GetKeyAndIV returns.
    const std::string made = hexOf(sessionKey(c));
    if (k.scriptCipher) {
      auto f = script({"open", r.keyPem, wap::file("ours.env", msg.bytes()), pki().dir + "/opened.bin"});
      EXPECT_EQ(zdtest::readFile(pki().dir + "/opened.bin"), content);
      EXPECT_EQ(f["key"], made);
      EXPECT_EQ(f["iv"], hexOf(sessionIv(c)));
      EXPECT_EQ(f["ceAlgorithm"], k.scriptCipher);
    }
    // A second context, so that the session key found in it can only come from opening the message
    // and not be left over from making it.
    Ctx d;
    Bin opened;
    ASSERT_EQ(TAVO_WCMS_ProcessWapEnvelopedData(d.p, cert.p(), key.p(), msg.p(), opened.p()), 0) << d.err();
    EXPECT_EQ(opened.bytes(), content);
    EXPECT_EQ(d.p->nSessionAlg, k.qkAlg);
    EXPECT_EQ(hexOf(sessionKey(d)), made);
    // The session key as the cryptography exports give it.
    int alg = 0;
    Bin sk, siv;
    ASSERT_EQ(TAVO_CRYPT_GetKeyAndIV(d.p, &alg, sk.p(), siv.p()), 0) << d.err();
    // The stored number is translated back on the way out: the caller sees 32 again, not the 16
    // kept in the context.
    EXPECT_EQ(alg, k.api);
    EXPECT_EQ(zdtest::toHex(sk.bytes()), made);
    EXPECT_EQ(zdtest::toHex(siv.bytes()), hexOf(sessionIv(c)));
    if (!k.scriptCipher) continue;
    auto f = script({"envelop", r.certPem, zdtest::toHex(r.ski), k.scriptCipher, wap::file("plain.bin", content),
                     pki().dir + "/script.env"});
    Bin theirs(zdtest::readFile(pki().dir + "/script.env")), back;
    // The context still holds the key of the message opened before, so matching the script's key
    // and IV shows that opening replaces the earlier ones.
    ASSERT_EQ(TAVO_WCMS_ProcessWapEnvelopedData(d.p, cert.p(), key.p(), theirs.p(), back.p()), 0) << d.err();
    EXPECT_EQ(back.bytes(), content);
    EXPECT_EQ(hexOf(sessionKey(d)), f["key"]);
    EXPECT_EQ(hexOf(sessionIv(d)), f["iv"]);
  }
}

// Ciphers, recipients and messages the exports refuse; a failure leaves
// the session key as it was.
TEST(WcmsExports, EnvelopedDataRefusals) {
  const wap::Party& r = pki().recipient;
  Ctx c;
  Bin cert(r.cert), key(r.pkcs8), data(kContent), msg;
  // One successful call supplies both things the refusals need: a session key that must survive
  // them, and a good message to open with the wrong certificate or to alter.
  ASSERT_EQ(TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), data.p(), 48, msg.p()), 0) << c.err();
  const BinStr kept = sessionKey(c);
  Bin out;
  // DES is recognised but refused, while 80 below is not a known cipher. Both give 1800 and differ
  // in the text alone.
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), data.p(), 16, out.p()), 1800,
                         "TAVO_WCMS_MakeWapEnvelopedData", "DES 알고리즘을 지원하지 않습니다."));
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), data.p(), 80, out.p()), 1800,
                         "TAVO_WCMS_MakeWapEnvelopedData", "지원되지 않는 대칭키 알고리즘입니다."));
  Bin ec(pki().ecRecipient.cert);
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeWapEnvelopedData(c.p, ec.p(), data.p(), 48, out.p()), 1816,
                         "TAVO_WCMS_MakeWapEnvelopedData", "RSA 알고리즘에 대해서만 지원합니다."));
  Bin big(pki().recipient2048.cert), noSki(pki().recipientNoSki.cert);
  // Neither certificate is turned down with the codes for a wrong usage (1511) or algorithm
  // (1816); the failure comes when the message is put together.
  for (Bin* rc : {&big, &noSki}) {
    EXPECT_TRUE(failedWith(c, TAVO_WCMS_MakeWapEnvelopedData(c.p, rc->p(), data.p(), 48, out.p()), 1522,
                           "TAVO_WCMS_MakeWapEnvelopedData", "암호 메시지(WapEnvelopedData)를 구성하는데 실패하였습니다."));
  }
  Bin signer(pki().rsaSigner.cert), signerKey(pki().rsaSigner.pkcs8);
  EXPECT_EQ(TAVO_WCMS_MakeWapEnvelopedData(c.p, signer.p(), data.p(), 48, out.p()), 1511);
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_ProcessWapEnvelopedData(c.p, signer.p(), signerKey.p(), msg.p(), out.p()), 1507,
                         "TAVO_WCMS_ProcessWapEnvelopedData", "해당 인증서로는 데이터를 풀 수 없습니다."));
  Bytes changed = msg.bytes();
  // A single octet after a complete message is enough for a refusal: trailing data counts as a
  // malformed message and is not ignored.
  changed.push_back(0);
  Bin extra(changed);
  EXPECT_TRUE(failedWith(c, TAVO_WCMS_ProcessWapEnvelopedData(c.p, cert.p(), key.p(), extra.p(), out.p()), 1521,
                         "TAVO_WCMS_ProcessWapEnvelopedData", "잘못된 암호 메시지(WapEnvelopedData)입니다."));
  EXPECT_EQ(out.b.pData, nullptr);
  // Compared once after all the refusals, so a failed call of either kind that touched the key
  // would show here.
  EXPECT_TRUE(sessionKey(c) == kept);
}

// Every export: 1001 for a null context (called from C), and each argument
// test with its code and text.
TEST(WcmsExports, FrameOfEveryExport) {
  // The count ties this test to the table on the C side: an export added there fails here until
  // the number, and with it the rows below, is looked at again.
  ASSERT_EQ(zdWcmsExportCount(), 5);
  for (int i = 0; i < zdWcmsExportCount(); ++i) EXPECT_EQ(zdWcmsNullContext(i), 1001) << zdWcmsExportName(i);
  Ctx c;
  // One argument at a time is missing, either null or an empty Bin, and the rest are filled. The
  // content also stands in for a message, which it is not, so getting 1006 instead of a format
  // error shows that arguments are tested before anything is parsed.
  Bin cert(pki().rsaSigner.cert), key(pki().rsaSigner.pkcs8), data(kContent), empty, out;
  char text[15];
  time_t t = 0;
  const struct {
    const char* fn;
    // The calls are stored and run only in the loop below, so that each error text is checked
    // before the next call can replace it. The lambdas capture by reference and need the locals
    // above to stay alive.
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {"TAVO_WCMS_MakeSignedContent", [&] { return TAVO_WCMS_MakeSignedContent(c.p, empty.p(), key.p(), data.p(), nullptr, out.p()); },
       "서명자의 인증서(pCert)를 지정해 주세요."},
      {"TAVO_WCMS_MakeSignedContent", [&] { return TAVO_WCMS_MakeSignedContent(c.p, cert.p(), nullptr, data.p(), nullptr, out.p()); },
       "서명자의 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_WCMS_MakeSignedContent", [&] { return TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), empty.p(), nullptr, out.p()); },
       "서명할 데이터(pTBSData)를 지정해 주세요."},
      {"TAVO_WCMS_MakeSignedContent", [&] { return TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), nullptr, nullptr); },
       "pSignedContent의 포인터가 NULL입니다."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent(c.p, empty.p(), out.p(), out.p(), text); },
       "서명 메시지(pSignedData)를 지정해 주세요."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent(c.p, data.p(), nullptr, out.p(), text); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent(c.p, data.p(), out.p(), nullptr, text); },
       "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent2(c.p, nullptr, out.p(), out.p(), &t); },
       "서명 메시지(pSignedData)를 지정해 주세요."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent2(c.p, data.p(), nullptr, out.p(), &t); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_WCMS_ProcessSignedContent", [&] { return TAVO_WCMS_ProcessSignedContent2(c.p, data.p(), out.p(), nullptr, &t); },
       "pSignerCert의 포인터가 NULL입니다."},
      {"TAVO_WCMS_MakeWapEnvelopedData", [&] { return TAVO_WCMS_MakeWapEnvelopedData(c.p, empty.p(), data.p(), 48, out.p()); },
       "수신자 인증서(pRecCert)를 지정해 주세요."},
      {"TAVO_WCMS_MakeWapEnvelopedData", [&] { return TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), nullptr, 48, out.p()); },
       "암호화할 데이터(pTBEData)를 지정해 주세요."},
      {"TAVO_WCMS_MakeWapEnvelopedData", [&] { return TAVO_WCMS_MakeWapEnvelopedData(c.p, cert.p(), data.p(), 48, nullptr); },
       "pWapEnvelopedData의 포인터가 NULL입니다."},
      {"TAVO_WCMS_ProcessWapEnvelopedData", [&] { return TAVO_WCMS_ProcessWapEnvelopedData(c.p, empty.p(), key.p(), data.p(), out.p()); },
       "인증서(pCert)를 지정해 주세요."},
      {"TAVO_WCMS_ProcessWapEnvelopedData", [&] { return TAVO_WCMS_ProcessWapEnvelopedData(c.p, cert.p(), empty.p(), data.p(), out.p()); },
       "개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_WCMS_ProcessWapEnvelopedData", [&] { return TAVO_WCMS_ProcessWapEnvelopedData(c.p, cert.p(), key.p(), nullptr, out.p()); },
       "암호 메시지(pWapEnvelopedData)를 지정해 주세요."},
      {"TAVO_WCMS_ProcessWapEnvelopedData", [&] { return TAVO_WCMS_ProcessWapEnvelopedData(c.p, cert.p(), key.p(), data.p(), nullptr); },
       "pData의 포인터가 NULL입니다."},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  // The rows share one output, so a single check covers them all: no refused call may leave a
  // result behind.
  EXPECT_EQ(out.b.pData, nullptr);
}
