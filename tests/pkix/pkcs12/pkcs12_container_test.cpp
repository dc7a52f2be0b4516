// The PKCS#12 container as a whole.  Export: our PFX reads under
// `openssl pkcs12 -info -legacy` (algorithms and iterations as written, the
// MAC verified) and `openssl pkcs12 -nodes` gives back the keys and
// certificates.  Import: files of `openssl pkcs12 -export -legacy` in its
// layouts, python3-cryptography-vectors' pkcs12/ files against openssl's own
// reading of them, wrong passwords and damaged MACs refused before any bag
// is read, nothing kept after a failure.  Then the container's edge cases and
// every truncation and changed octet of a PFX.
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/Base64.h"
#include "common/binstr.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/pkcs12/RCertBag.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::Bytes;
using zdtest::hexOf;
using zdtest::openssl;
using zdtest::scratchPath;

// The object with its work factors and tables within reach of the tests.
class TestPKCS12 : public PPKCS12 {
 public:
  void setCounts(int iterations, int macIterations) {
    m_nIterationCount = iterations;
    m_nMacIterationCount = macIterations;
  }
  BinStr id(int i) { return m_pPKCS12Key[i].m_bsId; }
  int otherCertCount() { return m_pASNOtherCert ? m_pASNOtherCert->getComponentCount() : 0; }
  int crlCount() { return m_pASNCrl ? m_pASNCrl->getComponentCount() : 0; }
  void makeEmptyCrlList() { crlList(); }
  const BinStr& keyBagAlgorithm() const { return m_bsKeyBagAlgorithm; }
  const BinStr& certSafeAlgorithm() const { return m_bsCertSafeAlgorithm; }
};

const char* const kPw = "pass word";

BinStr fileBytes(const std::string& path) { return bin(zdtest::readFile(path)); }

// Every PEM block of a label in text, as DER.
std::vector<BinStr> pemBlocks(const std::string& text, const std::string& label) {
  std::vector<BinStr> out;
  const std::string begin = "-----BEGIN " + label + "-----", end = "-----END " + label + "-----";
  for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
    const size_t stop = text.find(end, at);
    BinStr der;
    EXPECT_EQ(pemDecode(BinStr(text.substr(at, stop + end.size() - at).c_str()), der), 0)
        << text.substr(at, stop + end.size() - at);
    out.push_back(der);
  }
  return out;
}

struct Opened {
  std::vector<BinStr> keys, certs;
};

Opened opensslOpen(const std::string& path, const std::string& pass) {
  // Its warnings (a CRL bag it does not print) kept out of the PEM text.
  std::string text;
  EXPECT_EQ(zdtest::run("openssl pkcs12 -legacy -nodes -in " + path + " -passin " + zdtest::shellQuote("pass:" + pass) +
                            " 2>/dev/null",
                        &text),
            0);
  return Opened{pemBlocks(text, "PRIVATE KEY"), pemBlocks(text, "CERTIFICATE")};
}

// The AuthenticatedSafe's ContentInfos, for looking at what was written.
std::vector<RContentInfo> safesOf(const BinStr& pfxDer) {
  RPFX pfx;
  EXPECT_EQ(pfx.fromASN1Object(pfxDer), 0);
  ASN1OctetString o;
  EXPECT_EQ(o.fromASN1Object(pfx.getAuthSafe().getContent()), 0);
  RAuthenticatedSafe as;
  EXPECT_EQ(as.fromASN1Object(o.getValue()), 0);
  std::vector<RContentInfo> out(as.getCount());
  for (int i = 0; i < as.getCount(); ++i) EXPECT_EQ(out[i].fromASN1Object(as.get(i)), 0);
  return out;
}

TEST(PKCS12Export, ReadsUnderOpenssl) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  const zdtest::KeyMaterial& ec = zdtest::opensslKey("ec:prime256v1");
  const zdtest::KeyMaterial& other = zdtest::opensslKey("rsa:1024");
  const Bytes crl = zdtest::readFile(zdtest::cryptoVectorsDir() + "/x509/PKITS_data/crls/GoodCACRL.crl");
  struct Case {
    int pairs;
    bool extras;
  };
  for (Case c : {Case{1, false}, Case{2, false}, Case{2, true}}) {
    SCOPED_TRACE(std::to_string(c.pairs) + (c.extras ? " with extras" : ""));
    PPKCS12 p;
    p.setPassword(kPw);
    ASSERT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), bin(rsa.cert)), 0);
    if (c.pairs == 2) {
      ASSERT_EQ(p.setKeyAndCert(bin(ec.pkcs8), bin(ec.cert)), 0);
    }
    if (c.extras) {
      ASSERT_EQ(p.setOtherCertificate(bin(other.cert)), 0);
      ASSERT_EQ(p.setCRL(bin(crl)), 0);
    }
    BinStr der;
    ASSERT_EQ(p.makePKCS12Data(der), 0) << p.getErrorMessage().c_str();
    const std::string path = scratchPath("ours.p12", zdtest::bytesOf(der));
    const std::string info =
        openssl("pkcs12 -info -legacy -noout -in " + path + " -passin " + zdtest::shellQuote(std::string("pass:") + kPw));
    EXPECT_NE(info.find("MAC: sha1, Iteration 1024"), std::string::npos) << info;
    EXPECT_NE(info.find("PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2000"), std::string::npos);
    EXPECT_NE(info.find("Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2000"), std::string::npos);
    // A wrong password does not pass openssl's MAC check.
    EXPECT_NE(zdtest::run("openssl pkcs12 -legacy -noout -in " + path + " -passin pass:wrong 2>/dev/null"), 0);
    const Opened o = opensslOpen(path, kPw);
    ASSERT_EQ(o.keys.size(), static_cast<size_t>(c.pairs));
    EXPECT_EQ(o.keys[0], bin(rsa.pkcs8));
    if (c.pairs == 2) {
      EXPECT_EQ(o.keys[1], bin(ec.pkcs8));
    }
    ASSERT_EQ(o.certs.size(), static_cast<size_t>(c.pairs + (c.extras ? 1 : 0)));
    EXPECT_EQ(o.certs[0], bin(rsa.cert));
    if (c.pairs == 2) {
      EXPECT_EQ(o.certs[1], bin(ec.cert));
    }
    if (c.extras) {
      EXPECT_EQ(o.certs.back(), bin(other.cert));
      EXPECT_EQ(safesOf(der).size(), 3u);
    }

    // And back through our import: the same pairs in the same order.
    TestPKCS12 q;
    q.setPassword(kPw);
    ASSERT_EQ(q.setPKCS12Data(der), 0) << q.getErrorMessage().c_str();
    ASSERT_EQ(q.getKeyCount(), c.pairs);
    BinStr key, cert;
    ASSERT_EQ(q.getKeyAndCert(0, key, cert), 0);
    EXPECT_EQ(key, bin(rsa.pkcs8));
    EXPECT_EQ(cert, bin(rsa.cert));
    EXPECT_EQ(hexOf(q.id(0)), "040401000000");
    if (c.pairs == 2) {
      ASSERT_EQ(q.getKeyAndCert(1, key, cert), 0);
      EXPECT_EQ(key, bin(ec.pkcs8));
      EXPECT_EQ(hexOf(q.id(1)), "040402000000");
    }
    EXPECT_EQ(q.otherCertCount(), c.extras ? 1 : 0);
    EXPECT_EQ(q.crlCount(), c.extras ? 1 : 0);
    EXPECT_EQ(q.keyBagAlgorithm(), BinStr("1 2 840 113549 1 12 1 3"));
    EXPECT_EQ(q.certSafeAlgorithm(), BinStr("1 2 840 113549 1 12 1 6"));
  }
}

TEST(PKCS12Export, EdgeCases) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  TestPKCS12 p;
  p.setPassword(kPw);
  p.setCounts(1, 1);
  BinStr der("kept");
  EXPECT_EQ(p.makePKCS12Data(der), 1);
  EXPECT_NE(p.getErrorMessage().find("First use setKeyAndCert."), -1);
  EXPECT_EQ(der, BinStr("kept"));
  // A key that is no PrivateKeyInfo: nothing stored, and the table exists.
  EXPECT_EQ(p.setKeyAndCert(bin(rsa.cert), bin(rsa.cert)), 3);
  ASSERT_EQ(p.makePKCS12Data(der), 0);
  std::vector<RContentInfo> safes = safesOf(der);
  ASSERT_EQ(safes.size(), 2u);
  EXPECT_EQ(safes[0].getContentType(), BinStr("1 2 840 113549 1 7 1"));
  EXPECT_EQ(safes[1].getContentType(), BinStr("1 2 840 113549 1 7 6"));

  for (int i = 0; i < 10; ++i) ASSERT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), bin(rsa.cert)), 0);
  EXPECT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), bin(rsa.cert)), 2);
  EXPECT_NE(p.getErrorMessage().find("You can only set 10 certificates and keys."), -1);
  p.makeEmptyCrlList();
  BinStr ten, again;
  ASSERT_EQ(p.makePKCS12Data(ten), 0);
  EXPECT_EQ(safesOf(ten).size(), 3u);
  // Fresh salts every time: the same pairs never give the same bytes.
  ASSERT_EQ(p.makePKCS12Data(again), 0);
  EXPECT_NE(ten, again);
  TestPKCS12 q;
  q.setPassword(kPw);
  ASSERT_EQ(q.setPKCS12Data(ten), 0) << q.getErrorMessage().c_str();
  EXPECT_EQ(q.getKeyCount(), 10);
  EXPECT_EQ(hexOf(q.id(9)), "04040a000000");

  // The MAC's digest algorithm is written without parameters.
  RPFX pfx;
  ASSERT_EQ(pfx.fromASN1Object(ten), 0);
  EXPECT_TRUE(pfx.getMacData().getMac().getDigestAlgorithm().getParameters().isEmpty());
  EXPECT_EQ(hexOf(pfx.getMacData().getMac().getDigestAlgorithm().toASN1Object()), "300706052b0e03021a");

  TestPKCS12 bad;
  bad.setPassword(kPw);
  ASSERT_EQ(bad.setKeyAndCert(bin(rsa.pkcs8), binHex("0201")), 0);
  EXPECT_EQ(bad.makePKCS12Data(der), 16);
  EXPECT_NE(bad.getErrorMessage().find("Unknown Cert Type."), -1);
}

TEST(PKCS12Export, WtlsCertificateAsSdsi) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  const BinStr wtls = binHex("0102030405060708090a");
  TestPKCS12 p;
  p.setPassword(kPw);
  p.setCounts(1, 1);
  ASSERT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), wtls), 0);
  BinStr der;
  ASSERT_EQ(p.makePKCS12Data(der), 0) << p.getErrorMessage().c_str();
  // The certificate safe holds the PEM text under sdsiCertificate.
  std::vector<RContentInfo> safes = safesOf(der);
  REncryptedData ed;
  ASSERT_EQ(ed.fromASN1Object(safes[1].getContent()), 0);
  REncryptedContentInfo& eci = ed.getEncryptedContentInfo();
  RPBEParameter pbe(eci.getContentEncryptionAlgorithm().getParameters());
  BinStr plain;
  ASSERT_EQ(p.decrypt(eci.getContentEncryptionAlgorithm().getAlgorithm(), BinStr(kPw), pbe.getSalt(),
                      pbe.getIterationCount(), eci.getEncryptedContent(), plain),
            0);
  RSafeContents sc;
  ASSERT_EQ(sc.fromASN1Object(plain), 0);
  RSafeBag bag;
  ASSERT_EQ(bag.fromASN1Object(sc.get(0)), 0);
  RCertBag cb;
  ASSERT_EQ(cb.fromASN1Object(bag.getBagValue()), 0);
  EXPECT_EQ(cb.getCertId(), BinStr("1 2 840 113549 1 9 22 2"));
  ASN1OctetString text;
  ASSERT_EQ(text.fromASN1Object(cb.getCertValue()), 0);
  EXPECT_EQ(text.getValue().find("-----BEGIN WTLS CERTIFICATE-----"), 0);

  TestPKCS12 q;
  q.setPassword(kPw);
  ASSERT_EQ(q.setPKCS12Data(der), 0) << q.getErrorMessage().c_str();
  BinStr key, cert;
  ASSERT_EQ(q.getKeyAndCert(0, key, cert), 0);
  EXPECT_EQ(cert, wtls);
}

struct OpensslPfx {
  std::string path;
  BinStr der;
};

OpensslPfx opensslExport(const std::string& name, const std::string& args) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  const std::string out = zdtest::scratchDir() + "/" + name + ".p12";
  openssl("pkcs12 -export -legacy -inkey " + rsa.keyPem + " -in " + rsa.certPem + " " + args + " -passout " +
          zdtest::shellQuote(std::string("pass:") + kPw) + " -out " + out);
  return OpensslPfx{out, fileBytes(out)};
}

TEST(PKCS12Import, OpensslLayouts) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  const zdtest::KeyMaterial& ca = zdtest::opensslKey("rsa:1024");
  struct Case {
    const char* name;
    std::string args;
    int others;
  };
  const Case cases[] = {
      {"default", "", 0},
      {"nomaciter", "-nomaciter", 0},
      {"names", "-name first -certfile " + ca.certPem + " -caname second", 1},
      {"plaincerts", "-certpbe NONE", 0},
      {"nomac", "-nomac", 0},
      {"rc2key", "-keypbe PBE-SHA1-RC2-128 -certpbe PBE-SHA1-2DES", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpensslPfx f = opensslExport(c.name, c.args);
    TestPKCS12 p;
    p.setPassword(kPw);
    ASSERT_EQ(p.setPKCS12Data(f.der), 0) << p.getErrorMessage().c_str();
    ASSERT_EQ(p.getKeyCount(), 1);
    BinStr key, cert;
    ASSERT_EQ(p.getKeyAndCert(0, key, cert), 0) << p.getErrorMessage().c_str();
    const Opened o = opensslOpen(f.path, kPw);
    EXPECT_EQ(key, o.keys.at(0));
    EXPECT_EQ(key, bin(rsa.pkcs8));
    EXPECT_EQ(cert, bin(rsa.cert));
    EXPECT_EQ(p.otherCertCount(), c.others);
    // Written again by us, openssl reads the same.
    BinStr again;
    ASSERT_EQ(p.makePKCS12Data(again), 0) << p.getErrorMessage().c_str();
    const Opened back = opensslOpen(scratchPath("again.p12", zdtest::bytesOf(again)), kPw);
    EXPECT_EQ(back.keys, o.keys);
    EXPECT_EQ(back.certs.size(), o.certs.size());
  }
}

size_t after(const BinStr& d, size_t at) { return zdtest::derNext(zdtest::bytesOf(d), at); }
size_t headerOf(const BinStr& d, size_t at) { return zdtest::derHeader(zdtest::bytesOf(d), at); }

// The octet offset of hex text in hex (at an octet boundary) from octet
// offset `from`; npos when absent.
size_t findOctets(const std::string& hex, const std::string& what, size_t from = 0) {
  for (size_t at = hex.find(what, 2 * from); at != std::string::npos; at = hex.find(what, at + 1)) {
    if (at % 2 == 0) return at / 2;
  }
  return std::string::npos;
}

BinStr changed(const BinStr& d, size_t at, unsigned char to) {
  BinStr out(d);
  out.setAt(static_cast<int>(at), to);
  return out;
}

// A MacData that does not decode is no absent MacData: the PFX is refused,
// never read as one without integrity.  And a shrouded key whose decryption
// is no PrivateKeyInfo is refused, not filed, with or without a MAC.
TEST(PKCS12Import, UnreadableMacDataAndKeyAreRefused) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  const OpensslPfx f = opensslExport("clearcerts", "-certpbe NONE");
  const std::string certHex = zdtest::toHex(rsa.cert);
  const std::string pfxHex = zdtest::toHex(zdtest::bytesOf(f.der));
  const size_t cert = findOctets(pfxHex, certHex);
  ASSERT_NE(cert, std::string::npos);
  const size_t inCert = cert + rsa.cert.size() / 2;
  const BinStr tampered = changed(f.der, inCert, static_cast<unsigned char>(f.der.data()[inCert] ^ 0x01));
  TestPKCS12 p;
  p.setPassword(kPw);
  EXPECT_EQ(p.setPKCS12Data(tampered), 4122);
  // PFX: version, authSafe, macData.
  const size_t authSafe = after(f.der, headerOf(f.der, 0));
  const size_t macData = after(f.der, authSafe);
  ASSERT_EQ(f.der.data()[macData], 0x30);
  EXPECT_NE(p.setPKCS12Data(changed(tampered, macData, 0x35)), 0);
  EXPECT_EQ(p.getKeyCount(), 0);

  // Without a MAC: the first block of the shrouded key's ciphertext
  // changed, its padding still fits.
  const OpensslPfx nomac = opensslExport("nomac_key", "-nomac -certpbe NONE");
  const std::string h = zdtest::toHex(zdtest::bytesOf(nomac.der));
  const size_t oid = findOctets(h, "2a864886f70d010c0103");  // pbeWithSHAAnd3-KeyTripleDES-CBC
  ASSERT_NE(oid, std::string::npos);
  // Its parameters (salt and iterations), then the encrypted key.
  const size_t encrypted = after(nomac.der, after(nomac.der, oid - 2));
  ASSERT_EQ(nomac.der.data()[encrypted], 0x04);
  TestPKCS12 q;
  q.setPassword(kPw);
  ASSERT_EQ(q.setPKCS12Data(nomac.der), 0);
  BinStr key, certOut;
  const size_t first = encrypted + headerOf(nomac.der, encrypted);
  EXPECT_EQ(q.setPKCS12Data(changed(nomac.der, first, static_cast<unsigned char>(nomac.der.data()[first] ^ 0x5A))), 18);
  EXPECT_NE(q.getErrorMessage().find("privateKeyInfo"), -1);
  EXPECT_EQ(q.getKeyCount(), 0);
  EXPECT_NE(q.getKeyAndCert(0, key, certOut), 0);
}

TEST(PKCS12Import, RefusedWithNothingKept) {
  const OpensslPfx f = opensslExport("refused", "");
  TestPKCS12 p;
  p.setPassword("wrong");
  BinStr key, cert;
  EXPECT_EQ(p.setPKCS12Data(f.der), 4122);
  EXPECT_EQ(p.getKeyCount(), 0);
  EXPECT_EQ(p.getKeyAndCert(0, key, cert), 1);

  // Without a MAC, the wrong password shows at the first decryption.
  const OpensslPfx nomac = opensslExport("refused_nomac", "-nomac");
  EXPECT_EQ(p.setPKCS12Data(nomac.der), 4122);
  EXPECT_EQ(p.getKeyCount(), 0);

  // A damaged MAC: refused before any bag is read, even one that would
  // fail on its own.
  p.setPassword(kPw);
  ASSERT_EQ(p.setPKCS12Data(f.der), 0);
  ASSERT_EQ(p.getKeyCount(), 1);
  BinStr damaged(f.der);
  const int last = damaged.getLength() - 20;  // inside the MacData's digest
  damaged.setAt(last, static_cast<unsigned char>(damaged.data()[last] ^ 1));
  EXPECT_EQ(p.setPKCS12Data(damaged), 4122);
  EXPECT_EQ(p.getKeyCount(), 0);
  EXPECT_NE(p.getErrorMessage().find("verifyMac"), -1);

  // Unencrypted key bags are not taken.
  const OpensslPfx plain = opensslExport("plain", "-keypbe NONE -certpbe NONE");
  EXPECT_EQ(p.setPKCS12Data(plain.der), 21);
  EXPECT_NE(p.getErrorMessage().find("is unknown Bag type."), -1);
  EXPECT_EQ(p.getKeyCount(), 0);

  // A PKCS#5 v2 scheme is no PKCS#12 PBE.
  const OpensslPfx aes = [] {
    const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
    const std::string out = zdtest::scratchDir() + "/aes.p12";
    openssl("pkcs12 -export -inkey " + rsa.keyPem + " -in " + rsa.certPem + " -macalg sha1 -passout pass:pw -out " + out);
    return OpensslPfx{out, fileBytes(out)};
  }();
  p.setPassword("pw");
  EXPECT_EQ(p.setPKCS12Data(aes.der), 1);
  EXPECT_NE(p.getErrorMessage().find("is unknown algorithm."), -1);
  // A MAC over SHA-256 is not one we can check; it is not taken as checked.
  const std::string sha256 = zdtest::scratchDir() + "/sha256mac.p12";
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  openssl("pkcs12 -export -legacy -inkey " + rsa.keyPem + " -in " + rsa.certPem + " -macalg sha256 -passout pass:pw -out " +
          sha256);
  EXPECT_EQ(p.setPKCS12Data(fileBytes(sha256)), 34);
  EXPECT_EQ(p.getKeyCount(), 0);
}

// Each file of the vectors that openssl opens: where every scheme in it is
// one of PKCS#12's, ours gives the same keys and certificates.
TEST(PKCS12Import, CryptographyVectors) {
  int read = 0;
  for (const std::string& f : zdtest::listFiles(zdtest::cryptoVectorsDir() + "/pkcs12", ".p12")) {
    const std::string pass = f.find("no-pwd") != std::string::npos || f.find("no-password") != std::string::npos
                                 ? ""
                                 : "cryptography";
    std::string text;
    if (zdtest::run("openssl pkcs12 -legacy -nodes -in " + f + " -passin pass:" + pass + " 2>/dev/null", &text) != 0)
      continue;
    SCOPED_TRACE(f);
    TestPKCS12 p;
    p.setPassword(pass.c_str());
    const int rc = p.setPKCS12Data(fileBytes(f));
    if (rc != 0) {
      // PBES2 schemes (1) and unencrypted key bags (21) are not read here;
      // nothing else may fail.
      EXPECT_TRUE(rc == 1 || rc == 21) << rc << " " << p.getErrorMessage().c_str();
      EXPECT_EQ(p.getKeyCount(), 0);
      continue;
    }
    ++read;
    const std::vector<BinStr> keys = pemBlocks(text, "PRIVATE KEY"), certs = pemBlocks(text, "CERTIFICATE");
    // openssl prints each key as it encodes it again.
    auto asOpensslWrites = [](const BinStr& key) {
      const std::string in = scratchPath("vector_key.der", zdtest::bytesOf(key));
      const std::string out = zdtest::scratchDir() + "/vector_key_again.der";
      openssl("pkcs8 -topk8 -nocrypt -inform DER -outform DER -in " + in + " -out " + out);
      return fileBytes(out);
    };
    int withKey = 0;
    for (int i = 0; i < p.getKeyCount(); ++i) {
      BinStr key, cert;
      if (p.getKeyAndCert(i, key, cert) != 0) continue;
      ++withKey;
      EXPECT_NE(std::find(keys.begin(), keys.end(), asOpensslWrites(key)), keys.end());
      EXPECT_NE(std::find(certs.begin(), certs.end(), cert), certs.end());
    }
    EXPECT_EQ(static_cast<size_t>(withKey + p.otherCertCount()), certs.size());
  }
  EXPECT_GE(read, 3);
}

TEST(PKCS12Import, EdgeCases) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  TestPKCS12 fresh;
  BinStr key, cert;
  EXPECT_EQ(fresh.getKeyAndCert(0, key, cert), 1);
  EXPECT_NE(fresh.getErrorMessage().find("First use setPKCS12Data."), -1);

  TestPKCS12 p;
  p.setPassword(kPw);
  p.setCounts(1, 1);
  ASSERT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), bin(rsa.cert)), 0);
  EXPECT_EQ(p.getKeyAndCert(1, key, cert), 5);
  EXPECT_EQ(p.getKeyAndCert(-1, key, cert), 5);
  BinStr der;
  ASSERT_EQ(p.makePKCS12Data(der), 0);

  // Versions other than 3.
  RPFX pfx;
  ASSERT_EQ(pfx.fromASN1Object(der), 0);
  pfx.setVersion(2);
  EXPECT_EQ(p.setPKCS12Data(pfx.toASN1Object()), 2);
  EXPECT_NE(p.getErrorMessage().find("pfx version must be 3."), -1);

  // A key bag with no certificate of its localKeyId.

  TestPKCS12 q;
  q.setPassword(kPw);
  EXPECT_EQ(q.ProcessData(BinStr("1 2 840 113549 1 12 10 1 2"), bin(rsa.pkcs8), binHex("040401000000")), 0);
  EXPECT_EQ(q.getKeyAndCert(0, key, cert), 3);
  EXPECT_NE(q.getErrorMessage().find("bsCert value is empty."), -1);
  EXPECT_EQ(q.ProcessData(BinStr("1 2 840 113549 1 12 10 1 2"), bin(rsa.pkcs8), BinStr()), 2);
  EXPECT_NE(q.getErrorMessage().find("Processing error : PrivateKey (not found id)"), -1);
  EXPECT_EQ(q.ProcessData(BinStr("1 2 840 113549 1 12 10 1 5"), BinStr("x"), BinStr()), 15);
  for (int i = 1; i < 10; ++i) {
    ASSERT_EQ(q.ProcessData(BinStr("1 2 840 113549 1 12 10 1 2"), bin(rsa.pkcs8), binHex("0401" + zdtest::toHex({static_cast<uint8_t>(i)}))), 0);
  }
  EXPECT_EQ(q.ProcessData(BinStr("1 2 840 113549 1 12 10 1 2"), bin(rsa.pkcs8), binHex("0401ff")), 3);
  EXPECT_NE(q.getErrorMessage().find("The m_pPKCS12Key array size is insufficient."), -1);
}

// The PFX file as the usual tools lay it out the other way round: the
// certificate safe first, the key safe after; and a shrouded key inside an
// encrypted safe, which is opened like any other.
BinStr pfxOf(PPKCS12& crypto, const std::vector<RContentInfo>& safes) {
  RAuthenticatedSafe as;
  for (const RContentInfo& ci : safes) EXPECT_EQ(as.add(ci), 0);
  const BinStr macData = as.toASN1Object();
  ASN1OctetString o;
  o.setValue(macData);
  RContentInfo authSafe;
  authSafe.setContentType("1 2 840 113549 1 7 1");
  authSafe.setContent(o.toASN1Object());
  BinStr mac, salt;
  EXPECT_EQ(crypto.makeMac(BinStr(kPw), 1, macData, mac, salt), 0);
  RAlgorithmIdentifier sha1;
  sha1.setAlgorithm("1 3 14 3 2 26", true);
  RDigestInfo di;
  di.setDigestAlgorithm(sha1);
  di.setDigest(mac);
  RMacData md;
  md.setMac(di);
  md.setMacSalt(salt);
  md.setIterations(1);
  RPFX pfx;
  pfx.setVersion(3);
  pfx.setAuthSafe(authSafe);
  pfx.setMacData(md);
  return pfx.toASN1Object();
}

TEST(PKCS12Import, OtherLayouts) {
  const zdtest::KeyMaterial& rsa = zdtest::opensslKey("rsa:2048");
  TestPKCS12 p;
  p.setPassword(kPw);
  p.setCounts(1, 1);
  ASSERT_EQ(p.setKeyAndCert(bin(rsa.pkcs8), bin(rsa.cert)), 0);
  BinStr der;
  ASSERT_EQ(p.makePKCS12Data(der), 0);
  std::vector<RContentInfo> safes = safesOf(der);
  ASSERT_EQ(safes.size(), 2u);

  TestPKCS12 q;
  q.setPassword(kPw);
  ASSERT_EQ(q.setPKCS12Data(pfxOf(q, {safes[1], safes[0]})), 0) << q.getErrorMessage().c_str();
  BinStr key, cert;
  ASSERT_EQ(q.getKeyAndCert(0, key, cert), 0);
  EXPECT_EQ(key, bin(rsa.pkcs8));
  EXPECT_EQ(cert, bin(rsa.cert));

  // The key safe's SafeContents, encrypted as a whole: its shrouded key is
  // opened too.
  ASN1OctetString keySafe;
  ASSERT_EQ(keySafe.fromASN1Object(safes[0].getContent()), 0);
  BinStr cipherText, salt;
  ASSERT_EQ(q.encrypt(BinStr("1 2 840 113549 1 12 1 3"), BinStr(kPw), 1, keySafe.getValue(), cipherText, salt), 0);
  RPBEParameter pbe;
  pbe.setSalt(salt);
  pbe.setIterationCount(1);
  RAlgorithmIdentifier alg;
  alg.setAlgorithm("1 2 840 113549 1 12 1 3", true);
  alg.setParameters(pbe.toASN1Object());
  REncryptedContentInfo eci;
  eci.setContentType(BinStr("1 2 840 113549 1 7 1"));
  eci.setContentEncryptionAlgorithm(alg);
  eci.setEncryptedContent(cipherText);
  REncryptedData ed;
  ed.setVersion(0);
  ed.setEncryptedContentInfo(eci);
  RContentInfo encryptedKeys;
  encryptedKeys.setContentType("1 2 840 113549 1 7 6");
  encryptedKeys.setContent(ed.toASN1Object());
  ASSERT_EQ(q.setPKCS12Data(pfxOf(q, {encryptedKeys, safes[1]})), 0) << q.getErrorMessage().c_str();
  ASSERT_EQ(q.getKeyAndCert(0, key, cert), 0);
  EXPECT_EQ(key, bin(rsa.pkcs8));
  EXPECT_EQ(cert, bin(rsa.cert));

  // The authSafe's data in BER's constructed form (24 80 04 .. 04 .. 00 00),
  // as some tools write it: read, and its MAC is over the joined octets.
  RPFX withMac;
  ASSERT_EQ(withMac.fromASN1Object(pfxOf(q, {safes[0], safes[1]})), 0);
  ASN1OctetString whole;
  ASSERT_EQ(whole.fromASN1Object(withMac.getAuthSafe().getContent()), 0);
  const Bytes octets = zdtest::bytesOf(whole.getValue());
  const Bytes half(octets.begin(), octets.begin() + static_cast<long>(octets.size() / 2));
  const Bytes rest(octets.begin() + static_cast<long>(octets.size() / 2), octets.end());
  const Bytes segmented = zdtest::cat({zdtest::hex("2480"), zdtest::tlv(0x04, half), zdtest::tlv(0x04, rest), zdtest::hex("0000")});
  RContentInfo segmentedSafe;
  segmentedSafe.setContentType("1 2 840 113549 1 7 1");
  segmentedSafe.setContent(bin(segmented));
  ASSERT_EQ(withMac.setAuthSafe(segmentedSafe), 0);
  ASSERT_EQ(q.setPKCS12Data(withMac.toASN1Object()), 0) << q.getErrorMessage().c_str();
  EXPECT_EQ(q.getKeyCount(), 1);

  // A safe of a kind no import reads fails on its own (33), but under a
  // MAC that does not match it is never reached.
  RContentInfo unknownSafe;
  unknownSafe.setContentType("1 2 3 4");
  unknownSafe.setContent(bin(zdtest::hex("0500")));
  BinStr unread = pfxOf(q, {safes[0], unknownSafe});
  EXPECT_EQ(q.setPKCS12Data(unread), 33);
  EXPECT_EQ(q.getKeyCount(), 0);
  const int digestAt = unread.getLength() - 20;  // in the MacData
  unread.setAt(digestAt, static_cast<unsigned char>(unread.data()[digestAt] ^ 1));
  EXPECT_EQ(q.setPKCS12Data(unread), 4122);

  // Key bags in two plain safes, the first ending in a key bag: the second
  // completes entries and finds none for a new localKeyId.
  ASSERT_EQ(q.setPKCS12Data(pfxOf(q, {safes[0], safes[0]})), 0) << q.getErrorMessage().c_str();
  EXPECT_EQ(q.getKeyCount(), 1);
}

// Without a MAC every level is read: every truncation fails, every changed
// octet is read or refused, and a refusal keeps nothing.
TEST(PKCS12Import, TruncatedAndDamaged) {
  const zdtest::KeyMaterial& ec = zdtest::opensslKey("ec:prime256v1");
  TestPKCS12 p;
  p.setPassword(kPw);
  p.setCounts(1, 1);
  ASSERT_EQ(p.setKeyAndCert(bin(ec.pkcs8), bin(ec.cert)), 0);
  ASSERT_EQ(p.setCRL(bin(zdtest::readFile(zdtest::cryptoVectorsDir() + "/x509/PKITS_data/crls/GoodCACRL.crl"))), 0);
  BinStr withMac;
  ASSERT_EQ(p.makePKCS12Data(withMac), 0);
  RPFX full;
  ASSERT_EQ(full.fromASN1Object(withMac), 0);
  RPFX bare;
  bare.setVersion(3);
  ASSERT_EQ(bare.setAuthSafe(full.getAuthSafe()), 0);
  const BinStr der = bare.toASN1Object();
  TestPKCS12 q;
  q.setPassword(kPw);
  ASSERT_EQ(q.setPKCS12Data(der), 0) << q.getErrorMessage().c_str();
  for (int n = 0; n < der.getLength(); ++n) {
    EXPECT_NE(q.setPKCS12Data(BinStr(der.data(), n)), 0) << n;
    EXPECT_EQ(q.getKeyCount(), 0);
  }
  for (int i = 0; i < der.getLength(); ++i) {
    for (unsigned char x : {0x01, 0x80}) {
      BinStr d(der);
      d.setAt(i, static_cast<unsigned char>(d.data()[i] ^ x));
      if (q.setPKCS12Data(d) != 0) {
        EXPECT_EQ(q.getKeyCount(), 0) << i;
      }
    }
  }
}

}  // namespace
