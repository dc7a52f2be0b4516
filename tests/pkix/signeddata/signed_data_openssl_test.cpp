// SignedData both ways with the openssl command line as the oracle: our
// messages verify under `openssl cms/smime -verify`, openssl's messages
// verify here and read back what `openssl cms -cmsout -print` shows, two-step
// signing with `openssl dgst -sign`, counter-signatures made by openssl and a
// time-stamp token from `openssl ts -reply`.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pkix/signeddata/signeddata_support.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

namespace {

using sdtest::file;
using sdtest::opensslVerify;
using sdtest::sign;
using sdtest::SignOptions;
using sdtest::verify;
using zdtest::bin;
using zdtest::Bytes;
using zdtest::bytesOf;
using zdtest::opensslKey;
using zdtest::shellQuote;

const Bytes kContent = zdtest::bytes("The content of the signed message.\r\n");

// Of the hash numbers, 5 is SHA-1 and 6 is SHA-256, as the digest lengths and openssl commands
// further down confirm.
struct SignerCase {
  const char* key;
  int hashAlg;
};
// RSA of three sizes with each hash the library signs RSA with, and the six
// curves of the EC signer with the hash each curve's certificate uses.
const SignerCase kSigners[] = {
    {"rsa:1024", 3},     {"rsa:1024", 5},       {"rsa:2048", 6},       {"rsa:4096", 5},
    {"rsa:4096", 6},     {"ec:secp160r1", 5},   {"ec:c2pnb163v1", 5},  {"ec:sect163k1", 5},
    {"ec:sect233k1", 6}, {"ec:sect233r1", 6},   {"ec:secp224r1", 6},
};

// Every signer goes through three forms, and each message has to satisfy both openssl and our own
// reader, so an error shared by our signing and reading code still shows.
TEST(SignedDataOpenssl, OurMessagesVerifyUnderOpensslInEveryForm) {
  const std::string contentPath = file("content.bin", kContent);
  for (const SignerCase& c : kSigners) {
    SCOPED_TRACE(std::string(c.key) + " hash " + std::to_string(c.hashAlg));
    const zdtest::KeyMaterial& key = opensslKey(c.key);
    std::string out;
    SignOptions cms;
    cms.hashAlg = c.hashAlg;
    Bytes der = sign(key, kContent, cms);
    EXPECT_EQ(opensslVerify(der, key.certPem, false, "", &out), 0) << out;
    EXPECT_EQ(verify(der).rc, 0);

    SignOptions pkcs7 = cms;
    pkcs7.option = PSignedData::kPkcs7 | PSignedData::kContentInfo;
    der = sign(key, kContent, pkcs7);
    EXPECT_EQ(opensslVerify(der, key.certPem, true, "", &out), 0) << out;
    EXPECT_EQ(verify(der).rc, 0);

    // A detached message carries no content, so both verifiers are handed it separately: openssl
    // as a path, ours as a pointer. Without it there is nothing to compare the digest with.
    SignOptions detached = cms;
    detached.option = PSignedData::kDetached | PSignedData::kContentInfo;
    der = sign(key, kContent, detached);
    EXPECT_EQ(opensslVerify(der, key.certPem, false, contentPath, &out), 0) << out;
    EXPECT_EQ(verify(der, &kContent).rc, 0);
  }
}

// The signed attributes as `openssl cms -cmsout -print` lists them: the
// object names in message order and the time's type.
std::string printed(const Bytes& der) {
  // cms reads a ContentInfo, hence the wrapping before the message goes to disk. -cmsout prints
  // the structure without verifying it.
  return zdtest::openssl("cms -cmsout -print -inform DER -in " + shellQuote(file("print.der", sdtest::wrapped(der))));
}

// Cuts the print between signedAttrs: and the next signatureAlgorithm:, which keeps out the object
// names of certificates, of digest algorithms and of unsigned attributes. Only the first signer is
// read. The print must contain signedAttrs:, as substr throws when start is npos.
std::vector<std::string> attributeNames(const std::string& print) {
  std::vector<std::string> names;
  const size_t start = print.find("signedAttrs:");
  const size_t end = print.find("signatureAlgorithm:", start);
  // Captures the name before the bracketed number; a name with a digit in it would not match.
  std::regex object("object: ([A-Za-z-]+) \\(");
  std::string part = print.substr(start, end - start);
  for (std::sregex_iterator it(part.begin(), part.end(), object), e; it != e; ++it) names.push_back((*it)[1]);
  return names;
}

// DER orders a SET OF by comparing encodings octet by octet. These attributes all start with 30,
// so the length octet decides: 18, 1C, 2B, 2F in the first message.
TEST(SignedDataOpenssl, SignedAttributesShowInDerOrderWithTheirTimeTypes) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  SignOptions o;
  o.essCert = true;
  o.signingTime = 2524607999;  // 2049-12-31 23:59:59: still UTCTime
  std::string print = printed(sign(key, kContent, o));
  // contentType (30 18), signingTime (30 1C), signingCertificate (30 2B),
  // messageDigest of SHA-256 (30 2F).
  EXPECT_EQ(attributeNames(print), (std::vector<std::string>{"contentType", "signingTime",
                                                             "id-smime-aa-signingCertificate", "messageDigest"}))
      << print;
  EXPECT_NE(print.find("UTCTIME:Dec 31 23:59:59 2049 GMT"), std::string::npos) << print;

  // One second later the year is written with four digits and the time grows by two octets, 1C to
  // 1E. A SHA-1 digest is 12 octets shorter than a SHA-256 one, 2F to 23, which moves
  // messageDigest ahead of signingCertificate at 2B.
  o.signingTime = 2524608000;  // 2050-01-01: GeneralizedTime from here on
  o.hashAlg = 5;
  print = printed(sign(key, kContent, o));
  // GeneralizedTime makes signingTime 30 1E, before messageDigest of SHA-1
  // (30 23).
  EXPECT_EQ(attributeNames(print), (std::vector<std::string>{"contentType", "signingTime", "messageDigest",
                                                             "id-smime-aa-signingCertificate"}))
      << print;
  EXPECT_NE(print.find("GENERALIZEDTIME:Jan  1 00:00:00 2050 GMT"), std::string::npos) << print;
  EXPECT_NE(print.find("id-smime-aa-signingCertificate"), std::string::npos) << print;
}

TEST(SignedDataOpenssl, ASecondSignerKeepsTheFirstVerifying) {
  const zdtest::KeyMaterial& first = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& second = opensslKey("ec:secp224r1");
  SignOptions o;
  o.option = PSignedData::kContentInfo;
  const Bytes one = sign(first, kContent, o);

  const Bytes two = sdtest::addSigner(one, second, 6);
  const BinStr out = bin(two);
  EXPECT_EQ(two[0], 0x30);
  RContentInfo ci;
  ASSERT_EQ(ci.fromASN1Object(out), 0);  // still wrapped
  EXPECT_EQ(std::string(ci.getContentType().c_str()), "1 2 840 113549 1 7 2");

  // The second certificate is appended to a copy, so the first key's own PEM stays as the other
  // tests expect it.
  const std::string both = file("both.pem", zdtest::readFile(first.certPem));
  zdtest::run("cat " + shellQuote(second.certPem) + " >> " + shellQuote(both));
  std::string text;
  EXPECT_EQ(opensslVerify(two, both, false, "", &text), 0) << text;
  const auto v = verify(two);
  EXPECT_EQ(v.rc, 0) << v.error;
  EXPECT_EQ(v.signers, 2);
  // Both signers use SHA-256, so the second finds its algorithm already in the set and adds none.
  EXPECT_EQ(sdtest::signedData(two).getDigestAlgorithms().getCount(), 1);  // SHA-256 once
}

// ---- openssl to ours

struct OpensslCase {
  // options is the whole command short of -out. The name is more than a label: "certfile" selects
  // the check of the extra certificates.
  const char* name;
  std::string options;
  int signers;
  bool detached;
  bool attrs;
};

TEST(SignedDataOpenssl, OpensslMessagesVerifyAndReadBack) {
  const zdtest::KeyMaterial& rsa = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& ec = opensslKey("ec:secp224r1");
  const zdtest::KeyMaterial& extra = opensslKey("rsa:1024");
  const std::string in = file("openssl_in.bin", kContent);
  const std::string rsaSigner = " -signer " + rsa.certPem + " -inkey " + rsa.keyPem;
  const std::string ecSigner = " -signer " + ec.certPem + " -inkey " + ec.keyPem;
  // cms -sign leaves the content out unless told -nodetach, so the detached case is the one
  // without that option.
  const std::string cms = "cms -sign -binary -outform DER -in " + in;
  const OpensslCase cases[] = {
      {"default", (cms + " -nodetach" + rsaSigner) , 1, false, true},
      {"noattr", (cms + " -nodetach -noattr" + rsaSigner) , 1, false, false},
      {"nosmimecap", (cms + " -nodetach -nosmimecap -md sha1" + rsaSigner) , 1, false, true},
      {"keyid", (cms + " -nodetach -keyid -md md5" + rsaSigner) , 1, false, true},
      {"two signers", (cms + " -nodetach" + rsaSigner + ecSigner) , 2, false, true},
      {"certfile", (cms + " -nodetach -certfile " + extra.certPem + rsaSigner) , 1, false, true},
      {"detached", (cms + rsaSigner) , 1, true, true},
      {"stream", (cms + " -nodetach -stream" + ecSigner) , 1, false, true},
      {"pkcs7", ("smime -sign -binary -outform DER -nodetach -in " + in + rsaSigner) , 1, false, true},
  };
  for (const OpensslCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.options;
    // c is a reference into cases, so the pointer difference is the row's index, 0 to 8, and each
    // row writes its own file.
    const std::string outPath = zdtest::scratchDir() + "/openssl_" + std::to_string(&c - cases) + ".der";
    zdtest::openssl(cmd + " -out " + outPath);
    const Bytes der = zdtest::readFile(outPath);
    const time_t now = std::time(nullptr);

    PSignedDataProcess p;
    // Has to come before parseSignedData, which needs the content to check the digest.
    if (c.detached) p.setContent(bin(kContent));
    ASSERT_EQ(p.parseSignedData(bin(der), true), 0) << p.getErrorMessage().c_str();
    // The two counts agree here because no message has a counter-signature; a verified one adds to
    // getSignerCount, as CounterSignaturesMadeByOpenssl shows.
    EXPECT_EQ(p.getSignerCount(), c.signers);
    EXPECT_EQ(p.getSignerInfoCount(), c.signers);
    BinStr content;
    p.getContent(content);
    EXPECT_EQ(bytesOf(content), kContent);
    BinStr type;
    p.getContentType(type);
    EXPECT_EQ(std::string(type.c_str()), "1 2 840 113549 1 7 1");
    for (int i = 0; i < c.signers; ++i) {
      const Bytes cert = bytesOf(p.getSignerCert(i));
      EXPECT_EQ(p.getStatus(), 0);
      // SignerInfos form a SET OF, ordered by encoding and not by the command line, so with two
      // signers either certificate may stand at index i.
      EXPECT_TRUE(cert == rsa.cert || cert == ec.cert);
      // Starts at -1 so that the 0 expected without signed attributes must have been written by
      // the call.
      time_t t = -1;
      EXPECT_EQ(p.getSigningTime(i, t), 0);
      if (c.attrs) {
        EXPECT_LE(std::llabs(static_cast<long long>(t - now)), 120);
      } else {
        EXPECT_EQ(t, 0);
      }
      BinStr sig;
      EXPECT_EQ(p.getSignerInfo_Signature(i, sig), 0);
      // A low bound that both kinds of key clear: 256 octets for RSA of 2048 bits, about 62 for
      // two 28-octet integers in DER.
      EXPECT_GT(sig.getLength(), 40);
    }
    BinStr caPubs;
    if (std::string(c.name) == "certfile") {
      ASSERT_EQ(p.getCaPubs(caPubs), 0);
      EXPECT_NE(zdtest::hexOf(caPubs).find(zdtest::toHex(extra.cert)), std::string::npos);
    } else {
      // Signers' own certificates do not count as extra ones, so even the row with two signers
      // gets 5 here.
      EXPECT_EQ(p.getCaPubs(caPubs), 5);
    }
  }
}

TEST(SignedDataOpenssl, ResignedMessageAndSigningTimeMatchThePrint) {
  const zdtest::KeyMaterial& rsa = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& ec = opensslKey("ec:secp224r1");
  const std::string in = file("resign_in.bin", kContent);
  const std::string first = zdtest::scratchDir() + "/resign1.der";
  const std::string second = zdtest::scratchDir() + "/resign2.der";
  zdtest::openssl("cms -sign -binary -nodetach -outform DER -in " + in + " -signer " + rsa.certPem + " -inkey " +
                  rsa.keyPem + " -out " + first);
  zdtest::openssl("cms -resign -inform DER -outform DER -in " + first + " -signer " + ec.certPem + " -inkey " +
                  ec.keyPem + " -out " + second);
  const Bytes der = zdtest::readFile(second);
  PSignedDataProcess p;
  ASSERT_EQ(p.parseSignedData(bin(der), true), 0) << p.getErrorMessage().c_str();
  EXPECT_EQ(p.getSignerCount(), 2);
  const std::string print = printed(der);
  std::regex utc("UTCTIME:([A-Z][a-z]{2}) +([0-9]+) ([0-9:]+) ([0-9]{4}) GMT");
  std::vector<std::string> shown;
  for (std::sregex_iterator it(print.begin(), print.end(), utc), e; it != e; ++it) shown.push_back((*it).str());
  // One time for each signer. A further UTCTIME in the print would upset the pairing by index
  // below.
  ASSERT_EQ(shown.size(), 2u) << print;
  for (int i = 0; i < 2; ++i) {
    time_t t = 0;
    ASSERT_EQ(p.getSigningTime(i, t), 0);
    char text[64];
    struct tm tm;
    gmtime_r(&t, &tm);
    // %e pads the day as openssl does, and gmtime_r matches its GMT. Runs of spaces are then
    // squeezed on both sides, so the padding of a day below 10 cannot cause a mismatch.
    std::strftime(text, sizeof text, "UTCTIME:%b %e %H:%M:%S %Y GMT", &tm);
    std::string mine = std::regex_replace(std::string(text), std::regex("  +"), " ");
    EXPECT_EQ(std::regex_replace(shown[static_cast<size_t>(i)], std::regex("  +"), " "), mine);
    BinStr oid;
    ASSERT_EQ(p.getSignerInfo_DigestAlg(i, oid), 0);
    EXPECT_EQ(std::string(oid.c_str()), "2 16 840 1 101 3 4 2 1");
  }
}

// ---- two steps, counter-signatures, time-stamp tokens

TEST(SignedDataOpenssl, TwoStepSignatureByOpensslDgstVerifies) {
  // sd keeps its state between the steps: getTBSData gives the octets to sign, openssl signs them,
  // and composeSignedData on the same object builds the message around that signature. Options,
  // content and time are set before.
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  PSignedData sd;
  sd.setOption(PSignedData::kPkcs7);
  sd.setContent(bin(kContent), nullptr);
  sd.setSigningTime(nullptr);
  BinStr tbs;
  ASSERT_EQ(sd.getTBSData(bin(key.cert), tbs, 6), 0) << sd.getErrorMessage().c_str();
  ASSERT_GT(tbs.getLength(), 0);
  // 31 is the tag of a SET. Inside the message the signed attributes stand under tag A0, but the
  // signature covers them with the SET tag, so these octets are what dgst must sign.
  EXPECT_EQ(tbs.data()[0], 0x31);
  BinStr again;
  // A clock read anew at each call could move the time by a second and leave the signature made
  // below over other octets.
  ASSERT_EQ(sd.getTBSData(bin(key.cert), again, 6), 0);
  EXPECT_EQ(zdtest::hexOf(again), zdtest::hexOf(tbs));  // the same time, the same bytes

  const std::string tbsPath = file("tbs.bin", bytesOf(tbs));
  const std::string sigPath = zdtest::scratchDir() + "/tbs.sig";
  zdtest::openssl("dgst -sha256 -sign " + key.keyPem + " -out " + sigPath + " " + tbsPath);
  BinStr out;
  ASSERT_EQ(sd.composeSignedData(bin(zdtest::readFile(sigPath)), out), 0) << sd.getErrorMessage().c_str();
  std::string text;
  EXPECT_EQ(opensslVerify(bytesOf(out), key.certPem, false, "", &text), 0) << text;
  EXPECT_EQ(verify(bytesOf(out)).rc, 0);
}

// Our message with one counter-signature attribute on its signer: the
// first SignerInfo of an openssl message signed over the signature value.
Bytes withCounterSignature(const Bytes& message, const std::string& opensslOptions, Bytes* counterCert) {
  // Signer 0 alone is kept: infos is built new around the changed SignerInfo. Unsigned attributes
  // lie outside what the signer signed, so its signature stays valid with the attribute added.
  RSignedData sd = sdtest::signedData(message);
  RSignerInfo si(BinStr(sd.getSignerInfos().getSignerInfo(0)));
  EXPECT_EQ(si.getStatus(), 0);
  const zdtest::KeyMaterial& counter = opensslKey("ec:secp224r1");
  *counterCert = counter.cert;
  const std::string sigPath = file("parent.sig", bytesOf(si.getSignature()));
  const std::string csPath = zdtest::scratchDir() + "/counter.der";
  // -nocerts keeps the counter-signer's certificate out of openssl's message; the caller gets it
  // through counterCert and has to supply it when verifying.
  zdtest::openssl("cms -sign -binary -outform DER -in " + sigPath + " -signer " + counter.certPem + " -inkey " +
                  counter.keyPem + " -nocerts " + opensslOptions + " -out " + csPath);
  RSignedData cs = sdtest::signedData(zdtest::readFile(csPath));
  RAttribute attr;
  EXPECT_EQ(attr.setAttrType("1 2 840 113549 1 9 6"), 0);
  EXPECT_EQ(attr.addAttrValue(BinStr(cs.getSignerInfos().getSignerInfo(0))), 0);
  RAttributes unsignedAttrs;
  EXPECT_EQ(unsignedAttrs.add(attr), 0);
  EXPECT_EQ(si.setUnsignedAttrs(unsignedAttrs), 0);
  RSignerInfos infos;
  EXPECT_EQ(infos.addSignerInfo(si), 0);
  EXPECT_EQ(sd.setSignerInfos(infos), 0);
  return sdtest::encode(sd);
}

TEST(SignedDataOpenssl, CounterSignaturesMadeByOpenssl) {
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  const Bytes message = sign(key, kContent);
  Bytes counterCert;

  // Without attributes the counter-signature covers the signature octets.
  const Bytes plain = withCounterSignature(message, "-noattr", &counterCert);
  PSignedDataProcess p;
  // Must precede parsing, which looks for the certificate while it verifies.
  ASSERT_EQ(p.addSignerCert(bin(counterCert)), 0);
  ASSERT_EQ(p.parseSignedData(bin(plain), true), 0) << p.getErrorMessage().c_str();
  EXPECT_EQ(p.getSignerCount(), 2);
  EXPECT_EQ(p.getNotice().getLength(), 0);

  // Its certificate absent: left unverified with the notice.
  auto v = verify(plain);
  EXPECT_EQ(v.rc, 0) << v.error;
  // A counter-signature that cannot be verified does not fail the message, but it is not counted
  // either.
  EXPECT_EQ(v.signers, 1);
  EXPECT_EQ(v.notice, "There is a countersignature that can't be verified.");

  // openssl's signed attributes always hold a content type, which a
  // counter-signature must not carry.
  const Bytes withAttrs = withCounterSignature(message, "", &counterCert);
  // The certificate is given, so the refusal comes from the attribute and not from a missing
  // certificate.
  v = verify(withAttrs, nullptr, &counterCert);
  EXPECT_EQ(v.rc, 36);
  EXPECT_NE(v.error.find("MUST NOT contatin a content-type attribute."), std::string::npos) << v.error;
}

TEST(SignedDataOpenssl, TimeStampTokenFromOpensslTsIsAttachedAndReadBack) {
  const std::string dir = zdtest::scratchDir() + "/tsa";
  zdtest::run("mkdir -p " + dir);
  // openssl ts accepts a signing certificate only with timeStamping as its critical extended key
  // usage.
  zdtest::openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + dir + "/tsa.key -out " + dir +
                  "/tsa.crt -subj /CN=TSA -days 30 -addext extendedKeyUsage=critical,timeStamping");
  zdtest::writeFile(dir + "/serial", zdtest::bytes("01\n"));
  // digests must list the hash of the query, sha256, or ts rejects the request; default_policy
  // serves a query that names none.
  zdtest::writeFile(dir + "/tsa.cnf",
                    zdtest::bytes("[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = " + dir +
                                  "/serial\ncrypto_device = builtin\nsigner_digest = sha256\n"
                                  "default_policy = 1.2.3.4.1\ndigests = sha256\ness_cert_id_alg = sha1\n"));
  const zdtest::KeyMaterial& key = opensslKey("rsa:2048");
  SignOptions o;
  o.option = PSignedData::kContentInfo;
  const Bytes message = sign(key, kContent, o);
  RSignedData sd = sdtest::signedData(message);
  RSignerInfo si(BinStr(sd.getSignerInfos().getSignerInfo(0)));
  const std::string sigPath = file("ts.sig", bytesOf(si.getSignature()));
  // The time-stamp covers the signature value, which ties the time to this signature. -cert asks
  // for the authority's certificate in the token, and tokenReader below depends on it.
  zdtest::openssl("ts -query -data " + sigPath + " -sha256 -cert -out " + dir + "/q.tsq");
  // -token_out writes the bare token, the ContentInfo that goes into the attribute, without the
  // response status around it.
  zdtest::openssl("ts -reply -config " + dir + "/tsa.cnf -queryfile " + dir + "/q.tsq -signer " + dir +
                  "/tsa.crt -inkey " + dir + "/tsa.key -token_out -out " + dir + "/token.der");
  const Bytes token = zdtest::readFile(dir + "/token.der");

  PSignedData stamper;
  BinStr stamped = stamper.setTimeStampToken(bin(message), 0, bin(token));
  ASSERT_EQ(stamper.getStatus(), 0) << stamper.getErrorMessage().c_str();
  RContentInfo ci;
  ASSERT_EQ(ci.fromASN1Object(stamped), 0);  // wrapped as it came
  std::string text;
  // The token goes in as an unsigned attribute, so the message's own signature still verifies.
  EXPECT_EQ(opensslVerify(bytesOf(stamped), key.certPem, false, "", &text), 0) << text;

  PSignedDataProcess p;
  ASSERT_EQ(p.parseSignedData(stamped, true), 0) << p.getErrorMessage().c_str();
  int n = 0;
  ASSERT_EQ(p.getSignerAttributeCount(0, n), 0);
  // The signed attributes are not in this count; the token is the single unsigned one.
  EXPECT_EQ(n, 1);
  BinStr type, value;
  ASSERT_EQ(p.getSignerAttributeAt(0, 0, type, value), 0);
  EXPECT_EQ(std::string(type.c_str()), "1 2 840 113549 1 9 16 2 14");
  EXPECT_EQ(bytesOf(value), token);

  // The token is itself a SignedData that verifies with the certificate it
  // carries.
  PSignedDataProcess tokenReader;
  ASSERT_EQ(tokenReader.parseSignedData(value, true), 0) << tokenReader.getErrorMessage().c_str();
  BinStr tokenType;
  tokenReader.getContentType(tokenType);
  EXPECT_EQ(std::string(tokenType.c_str()), "1 2 840 113549 1 9 16 1 4");
  EXPECT_EQ(tokenReader.getSignerCount(), 1);

  PSignedData twice;
  twice.setTimeStampToken(stamped, 0, bin(token));
  EXPECT_EQ(twice.getStatus(), 5);
  PSignedData beyond;
  beyond.setTimeStampToken(bin(message), 1, bin(token));
  // Signers count from 0, so index 1 is past the end of a message with one signer.
  EXPECT_EQ(beyond.getStatus(), 2);
}

}  // namespace
