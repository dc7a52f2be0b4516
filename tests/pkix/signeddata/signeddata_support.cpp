/*
 * Wraps the SignedData builder and processor in one-call helpers that take and return plain
 * octets. sign and addSigner produce a message, signedData and encode open and rebuild it, and
 * verify or opensslVerify judges it. Errors while building are recorded as test failures and the
 * helper goes on, while verify hands its result code back because tests expect refusals there. The
 * helpers share no state except scratch files, which are written under names the caller or helper
 * picks.
 */
#include "pkix/signeddata/signeddata_support.h"

#include <gtest/gtest.h>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

namespace sdtest {

using zdtest::bin;
using zdtest::bytesOf;
using zdtest::shellQuote;

Bytes sign(const zdtest::KeyMaterial& key, const Bytes& content, const SignOptions& o) {
  PSignedData sd;
  sd.setOption(o.option);
  sd.setContent(bin(content), o.contentType);
  // Null stands for the current time, so a signingTime of 0 can't ask for the epoch itself. The
  // attributes are chosen before addSignerCert receives the key.
  if (o.attrs) sd.setSigningTime(o.signingTime ? &o.signingTime : nullptr);
  if (o.essCert) sd.setSigningCertificateAttr();
  BinStr out;
  EXPECT_EQ(sd.addSignerCert(bin(key.cert), bin(key.pkcs8), o.hashAlg), 0) << sd.getErrorMessage().c_str();
  EXPECT_EQ(sd.makeSignedData(out), 0) << sd.getErrorMessage().c_str();
  return bytesOf(out);
}

Bytes addSigner(const Bytes& message, const zdtest::KeyMaterial& key, int hashAlg, const Bytes* content) {
  PSignedData sd;
  // A named local, because setSignedData takes a pointer to it.
  const BinStr given = content ? bin(*content) : BinStr();
  EXPECT_EQ(sd.setSignedData(bin(message), content ? &given : nullptr), 0) << sd.getErrorMessage().c_str();
  sd.setSigningTime(nullptr);
  EXPECT_EQ(sd.addSignerCert(bin(key.cert), bin(key.pkcs8), hashAlg), 0) << sd.getErrorMessage().c_str();
  BinStr out;
  EXPECT_EQ(sd.makeSignedData(out), 0) << sd.getErrorMessage().c_str();
  return bytesOf(out);
}

Verified verify(const Bytes& der, const Bytes* content, const Bytes* extraCert) {
  PSignedDataProcess p;
  // Content and extra certificate go in before parseSignedData, which verifies in the same call.
  if (content) p.setContent(bin(*content));
  if (extraCert) {
    EXPECT_EQ(p.addSignerCert(bin(*extraCert)), 0);
  }
  Verified v;
  v.rc = p.parseSignedData(bin(der), true);
  v.signers = p.getSignerCount();
  // Copied by length, octet for octet: the notice can hold CP949 text.
  v.notice = std::string(p.getNotice().c_str(), static_cast<size_t>(p.getNotice().getLength()));
  v.error = p.getErrorMessage().c_str();
  return v;
}

std::string file(const std::string& name, const Bytes& data) { return zdtest::scratchPath(name, data); }
std::string file(const std::string& name, const std::string& text) { return file(name, zdtest::bytes(text)); }

Bytes wrapped(const Bytes& der) {
  ASN1Sequence seq;
  // A SignedData has at least four components, so a count of 2 means der is a ContentInfo already
  // and must not be wrapped twice.
  if (seq.fromASN1Object(bin(der)) == 0 && seq.getComponentCount() == 2) return der;
  RContentInfo ci;
  ci.setContentType("1 2 840 113549 1 7 2");
  ci.setContent(bin(der));
  return bytesOf(ci.toASN1Object());
}

int opensslVerify(const Bytes& der, const std::string& caPem, bool pkcs7, const std::string& contentPath,
                  std::string* out) {
  const std::string in = file("verify_in.der", wrapped(der));
  std::string cmd = std::string("openssl ") + (pkcs7 ? "smime" : "cms") + " -verify -inform DER -in " +
                    shellQuote(in) + " -CAfile " + shellQuote(caPem) + " -purpose any -out /dev/null";
  // -binary keeps openssl from translating line ends in the content.
  if (!contentPath.empty()) cmd += " -binary -content " + shellQuote(contentPath);
  return zdtest::run(cmd + " 2>&1", out);
}

RSignedData signedData(const Bytes& der) {
  RContentInfo ci;
  RSignedData sd;
  // A bare SignedData starts with an INTEGER where a ContentInfo has its type, so this parse fails
  // without a test failure and the else branch reads der directly.
  if (ci.fromASN1Object(bin(der)) == 0 && ci.getContentType() == "1 2 840 113549 1 7 2") {
    EXPECT_EQ(sd.fromASN1Object(BinStr(ci.getContent())), 0);
  } else {
    EXPECT_EQ(sd.fromASN1Object(bin(der)), 0) << sd.getErrorMessage().c_str();
  }
  return sd;
}

Bytes encode(RSignedData& sd) {
  const BinStr& der = sd.toASN1Object();
  // toASN1Object returns the encoding and no code, so the status is read after it.
  EXPECT_EQ(sd.getStatus(), 0) << sd.getErrorMessage().c_str();
  return bytesOf(der);
}

zdtest::KeyMaterial namedKey(const std::string& name, const std::string& keySpec, const std::string& subject,
                             const std::string& serial) {
  const std::string dir = zdtest::scratchDir();
  zdtest::KeyMaterial k;
  k.name = name;
  k.keyPem = dir + "/" + name + ".key";
  k.certPem = dir + "/" + name + ".crt";
  zdtest::openssl("req -x509 -newkey " + keySpec + " -nodes -keyout " + k.keyPem + " -out " + k.certPem +
                  " -subj " + shellQuote(subject) + " -set_serial " + serial + " -days 30");
  // The command line helpers use the PEM files; the builder and processor take these DER copies,
  // with the key as unencrypted PKCS#8.
  zdtest::openssl("x509 -in " + k.certPem + " -outform DER -out " + dir + "/" + name + ".cer");
  zdtest::openssl("pkcs8 -topk8 -nocrypt -in " + k.keyPem + " -outform DER -out " + dir + "/" + name + ".p8");
  k.cert = zdtest::readFile(dir + "/" + name + ".cer");
  k.pkcs8 = zdtest::readFile(dir + "/" + name + ".p8");
  return k;
}

}  // namespace sdtest
