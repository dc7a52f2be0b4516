// The PKCS#12 records over real files: every PFX of python3-cryptography-
// vectors (pkcs12/ and x509/PKITS_data/pkcs12/) and PFX files that openssl
// makes at test time decode into PFX, authenticated safe, safe contents and
// bags, and each record re-encodes to the bytes it was read from.  Where the
// password is known, the MAC verifies and the encrypted safes decrypt with
// PPKCS12 (the second oracle of its key derivation: openssl's own files).
// Then the records' own edge cases.
#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs12/RCertBag.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::hexOf;

// Object identifiers are written as space-separated numbers, the form in which the records'
// getters return them, so they compare directly with getContentType() and getBagId().
const char* const kData = "1 2 840 113549 1 7 1";
const char* const kEncryptedData = "1 2 840 113549 1 7 6";
const char* const kCertBagId = "1 2 840 113549 1 12 10 1 3";
const char* const kShroudedKeyBag = "1 2 840 113549 1 12 10 1 2";

// Tallies for one PFX, shared by the walkers below. encryptedSafes counts a safe even when no
// password is known, decryptedSafes only after its decryption succeeded, and keys counts shrouded
// key bags alone, not plain ones.
struct Walk {
  int bags = 0, certs = 0, keys = 0, encryptedSafes = 0, decryptedSafes = 0;
  bool macChecked = false;
};

// Strips the OCTET STRING header and returns the contents. It uses EXPECT because gtest's ASSERT
// macros need a void function, so after a failed decode the caller still gets a value and goes on.
BinStr octets(const BinStr& tlv) {
  ASN1OctetString o;
  EXPECT_EQ(o.fromASN1Object(tlv), 0);
  return o.getValue();
}

// Every bag of a SafeContents: decoded, re-encoded, and its cert bags read.
void walkSafeContents(const BinStr& der, Walk& w, const std::string& where) {
  // An ASSERT that fails in here leaves only this function. The caller carries on with its next
  // safe, and the tallies then cover just the bags reached so far.
  RSafeContents sc;
  ASSERT_EQ(sc.fromASN1Object(der), 0) << where << sc.getErrorMessage().c_str();
  EXPECT_EQ(sc.toASN1Object(), der) << where;
  for (int i = 0; i < sc.getCount(); ++i) {
    const BinStr bagDer = sc.get(i);
    RSafeBag bag;
    ASSERT_EQ(bag.fromASN1Object(bagDer), 0) << where << bag.getErrorMessage().c_str();
    EXPECT_EQ(bag.toASN1Object(), bagDer) << where;
    ++w.bags;
    for (int a = 0; a < bag.getBagAttributeCount(); ++a) {
      RAttribute attr;
      EXPECT_EQ(attr.fromASN1Object(bag.getBagAttributes(a)), 0) << where;
    }
    // The order matters: the status has to be read as 0 before the next call asks for the index
    // one past the last attribute, which must set it to 1.
    EXPECT_EQ(bag.getStatus(), 0);
    bag.getBagAttributes(bag.getBagAttributeCount());
    EXPECT_EQ(bag.getStatus(), 1);
    if (bag.getBagId() == kCertBagId) {
      RCertBag cb;
      ASSERT_EQ(cb.fromASN1Object(bag.getBagValue()), 0) << where << cb.getErrorMessage().c_str();
      EXPECT_EQ(cb.toASN1Object(), bag.getBagValue()) << where;
      EXPECT_EQ(cb.getCertId(), BinStr("1 2 840 113549 1 9 22 1")) << where;
      // The value is an OCTET STRING around the DER certificate, so its first content octet must
      // be the SEQUENCE tag 0x30.
      EXPECT_EQ(octets(cb.getCertValue()).data()[0], 0x30) << where;
      ++w.certs;
    }
    if (bag.getBagId() == kShroudedKeyBag) ++w.keys;
  }
}

// An EncryptedData safe under a PKCS#12 PBE: decrypted by hand from its
// EncryptedContentInfo ([0] IMPLICIT encryptedContent).
void decryptSafe(const BinStr& encryptedData, const char* password, Walk& w, const std::string& where) {
  // EncryptedData is a version followed by the EncryptedContentInfo, hence component 1. Inside
  // that, component 0 is the content type, 1 the algorithm and 2 the ciphertext.
  ASN1Sequence ed(encryptedData), eci;
  ASSERT_EQ(ed.getStatus(), 0);
  ASSERT_EQ(eci.fromASN1Object(ed.getComponent(1)), 0);
  RAlgorithmIdentifier alg;
  ASSERT_EQ(alg.fromASN1Object(eci.getComponent(1)), 0);
  const BinStr oid = alg.getAlgorithm();
  PPKCS12 p;
  int cipher = 0, mode = 0, keyLen = 0;
  if (p.getAlgorithm(oid, cipher, mode, keyLen) != 0) {
    // PBES2 and the like: refused by the scheme with its algorithm code.
    BinStr plain;
    // The refusal must come from the OID alone, so salt and ciphertext can be empty here.
    // Returning now leaves decryptedSafes unchanged, which is why a PBES2 file shows an encrypted
    // safe but no certificate.
    EXPECT_EQ(p.decrypt(oid, BinStr(password), BinStr(), 1, BinStr(), plain), 1) << where;
    return;
  }
  RPBEParameter pbe(alg.getParameters());
  ASSERT_EQ(pbe.getStatus(), 0) << where;
  BinStr content = eci.getComponent(2);
  // IMPLICIT tagging replaced the OCTET STRING tag 0x04 with 0x80 and left length and contents
  // alone. Putting 0x04 back lets octets() strip the header. A constructed [0] would begin with
  // 0xa0 and stops here.
  ASSERT_EQ(content.data()[0], 0x80) << where << " (a primitive [0])";
  content.setAt(0, 0x04);
  BinStr plain;
  ASSERT_EQ(p.decrypt(oid, BinStr(password), pbe.getSalt(), pbe.getIterationCount(), octets(content), plain), 0)
      << where << p.getErrorMessage().c_str();
  ++w.decryptedSafes;
  // The plaintext is itself a SafeContents, so its bags are added to the same tallies as those of
  // the safes in the clear.
  walkSafeContents(plain, w, where + " (decrypted safe)");
}

// Returns its tallies, so it checks with EXPECT and continues after a failure. A null password
// skips the MAC and the decryption, but the records are still decoded and compared.
Walk walkPfx(const BinStr& der, const char* password, const std::string& where) {
  Walk w;
  RPFX pfx;
  EXPECT_EQ(pfx.fromASN1Object(der), 0) << where << pfx.getErrorMessage().c_str();
  EXPECT_EQ(pfx.getVersion(), 3) << where;
  EXPECT_EQ(pfx.toASN1Object(), der) << where;
  EXPECT_EQ(pfx.getAuthSafe().getContentType(), BinStr(kData)) << where;
  // The MAC covers the contents of this OCTET STRING without tag and length, and the same octets
  // are the encoded authenticated safe, so one copy serves both steps below.
  const BinStr authSafeOctets = octets(pfx.getAuthSafe().getContent());

  if (password && (pfx.getBitMask() & RPFX::kMacData)) {
    RMacData& mac = pfx.getMacData();
    // This OID is SHA-1. A MAC with another digest is left unverified and macChecked stays false,
    // so callers may demand macChecked only where SHA-1 is certain.
    if (mac.getMac().getDigestAlgorithm().getAlgorithm() == "1 3 14 3 2 26") {
      PPKCS12 p;
      EXPECT_EQ(p.verifyMac(BinStr(password), mac.getMacSalt(), mac.getIterations(), authSafeOctets,
                            mac.getMac().getDigest()),
                0)
          << where << p.getErrorMessage().c_str();
      // The same call with a wrong password must fail, otherwise a verifyMac that accepts
      // everything would go unnoticed.
      EXPECT_NE(p.verifyMac(BinStr("wrong"), mac.getMacSalt(), mac.getIterations(), authSafeOctets,
                            mac.getMac().getDigest()),
                0);
      w.macChecked = true;
    }
  }

  RAuthenticatedSafe as;
  EXPECT_EQ(as.fromASN1Object(authSafeOctets), 0) << where;
  EXPECT_EQ(as.toASN1Object(), authSafeOctets) << where;
  for (int i = 0; i < as.getCount(); ++i) {
    RContentInfo ci;
    EXPECT_EQ(ci.fromASN1Object(as.get(i)), 0) << where;
    if (ci.getContentType() == kData) {
      // A data safe wraps its SafeContents in an OCTET STRING, while the content of an encrypted
      // one is an EncryptedData SEQUENCE and is passed on without unwrapping.
      walkSafeContents(octets(ci.getContent()), w, where);
    } else {
      EXPECT_EQ(ci.getContentType(), BinStr(kEncryptedData)) << where;
      ++w.encryptedSafes;
      if (password) decryptSafe(ci.getContent(), password, w, where);
    }
  }
  return w;
}

TEST(PfxRecords, CryptographyVectors) {
  int files = 0, macs = 0, decrypted = 0;
  const std::string dir = zdtest::cryptoVectorsDir();
  for (const std::string& f : zdtest::listFiles(dir + "/pkcs12", ".p12")) {
    // The password is the one openssl accepts, if any.
    const char* password = nullptr;
    for (const char* candidate : {"cryptography", "password"}) {
      // Letting openssl choose the password keeps the test honest: once openssl has accepted it, a
      // MAC failure in walkPfx cannot be put down to a wrong guess. If neither candidate works,
      // password stays null.
      if (zdtest::run("openssl pkcs12 -legacy -noout -in " + f + " -passin pass:" + candidate + " >/dev/null 2>&1") == 0)
        password = candidate;
    }
    Walk w = walkPfx(bin(zdtest::readFile(f)), password, f);
    ++files;
    macs += w.macChecked;
    decrypted += w.decryptedSafes;
  }
  for (const std::string& f : zdtest::listFiles(dir + "/x509/PKITS_data/pkcs12", ".p12")) {
    Walk w = walkPfx(bin(zdtest::readFile(f)), "password", f);
    // These files share a known password, so the demands are made per file: the MAC must have been
    // verified and no encrypted safe may be left undecrypted.
    EXPECT_TRUE(w.macChecked) << f;
    EXPECT_EQ(w.decryptedSafes, w.encryptedSafes) << f;
    EXPECT_GE(w.certs, 1) << f;
    ++files;
  }
  // The lower bounds keep the test from passing on empty directories. files counts both
  // directories, macs and decrypted only the first.
  EXPECT_GT(files, 200);
  EXPECT_GT(macs, 10);
  EXPECT_GT(decrypted, 5);
}

TEST(PfxRecords, OpensslMade) {
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=pfx -days 2 -keyout " +
                  dir + "/k.pem -out " + dir + "/c.pem");
  // One set of export options and what walkPfx should find. A shrouded key bag lies in a data
  // safe, so it adds nothing to encryptedSafes; with -legacy the 1 is the safe holding the
  // certificate.
  struct Made {
    const char* opts;
    bool mac;
    int encryptedSafes;
    int certs;  // read: in the clear or in a safe under a PKCS#12 PBE
  } made[] = {
      {"-legacy", true, 1, 1},
      {"-legacy -nomaciter", true, 1, 1},
      {"-keypbe NONE -certpbe NONE", true, 0, 1},
      {"-keypbe NONE -certpbe NONE -nomac", false, 0, 1},
      {"-legacy -macalg sha1 -iter 1", true, 1, 1},
      {"", true, 1, 0},  // PBES2 with AES and a SHA-256 MAC: records only
  };
  for (const Made& m : made) {
    const std::string out = dir + "/x.p12";
    zdtest::openssl(std::string("pkcs12 -export -inkey ") + dir + "/k.pem -in " + dir + "/c.pem -passout pass:pw " +
                    m.opts + " -out " + out);
    Walk w = walkPfx(bin(zdtest::readFile(out)), "pw", m.opts);
    EXPECT_EQ(w.encryptedSafes, m.encryptedSafes) << m.opts;
    EXPECT_EQ(w.certs, m.certs) << m.opts;
    // With -keypbe NONE the key is stored in a plain key bag, whose OID differs from
    // kShroudedKeyBag, so keys would be 0.
    if (std::string(m.opts).find("-keypbe NONE") == std::string::npos) {
      EXPECT_EQ(w.keys, 1) << m.opts;
    }
    if (std::string(m.opts).find("-legacy") != std::string::npos) {
      EXPECT_TRUE(w.macChecked) << m.opts;
    }
  }
}

// The records of a PFX, walked without asserting: for damaged input.
int walkQuietly(const BinStr& der) {
  // Only a failure of the outer record is returned. Damage further in ends the walk or skips that
  // safe and still gives 0, so a caller can read nonzero as "the PFX itself did not decode".
  RPFX pfx;
  if (int rc = pfx.fromASN1Object(der)) return rc;
  pfx.toASN1Object();
  RAuthenticatedSafe as;
  ASN1OctetString o;
  if (o.fromASN1Object(pfx.getAuthSafe().getContent()) != 0 || as.fromASN1Object(o.getValue()) != 0) return 0;
  for (int i = 0; i < as.getCount(); ++i) {
    RContentInfo ci;
    RSafeContents sc;
    if (ci.fromASN1Object(BinStr(as.get(i))) != 0 || o.fromASN1Object(ci.getContent()) != 0 ||
        sc.fromASN1Object(o.getValue()) != 0)
      continue;
    for (int j = 0; j < sc.getCount(); ++j) {
      RSafeBag bag;
      RCertBag cb;
      if (bag.fromASN1Object(BinStr(sc.get(j))) == 0 && cb.fromASN1Object(bag.getBagValue()) == 0) cb.getCertValue();
    }
  }
  return 0;
}

// Every truncation of a PFX fails at its outer record; every changed octet
// decodes or fails with a code, at whatever level it lands.
TEST(PfxRecords, DamagedInput) {
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=cut -days 2 -keyout " +
                  dir + "/k.pem -out " + dir + "/c.pem");
  // Without encryption the walk gets down to the certificate bag with no password, so damage at
  // the inner levels reaches their decoders too.
  zdtest::openssl("pkcs12 -export -keypbe NONE -certpbe NONE -inkey " + dir + "/k.pem -in " + dir +
                  "/c.pem -passout pass:pw -out " + dir + "/x.p12");
  const BinStr der = bin(zdtest::readFile(dir + "/x.p12"));
  // The undamaged file must give 0 first, or the nonzero results expected of the truncations would
  // prove nothing.
  ASSERT_EQ(walkQuietly(der), 0);
  for (int n = 0; n < der.getLength(); ++n) EXPECT_NE(walkQuietly(BinStr(der.data(), n)), 0) << "cut at " << n;
  for (int i = 0; i < der.getLength(); ++i) {
    // The masks flip the lowest bit, the highest bit and all bits of one octet in a fresh copy.
    // The result is ignored because a change inside a value can still decode; the call just has to
    // return.
    for (unsigned char x : {0x01, 0x80, 0xff}) {
      BinStr bad(der);
      bad.setAt(i, static_cast<unsigned char>(der.data()[i] ^ x));
      walkQuietly(bad);
    }
  }
}

bool has(BinStr& text, const char* what) { return text.find(what) >= 0; }

TEST(PfxRecords, PfxAndMacData) {
  // A third component that is no MacData is refused, never read as a PFX
  // without MAC.
  RPFX refused;
  // The lengths add up (3 + 13 + 2 = 18 = 0x12), so the NULL in third place is the only thing
  // wrong.
  EXPECT_EQ(refused.fromASN1Object(binHex("3012 020103 300b06092a864886f70d010701 0500")), 1);
  for (const char* der : {"3010 020103 300b06092a864886f70d010701"}) {
    RPFX p;
    ASSERT_EQ(p.fromASN1Object(binHex(der)), 0) << der;
    EXPECT_EQ(p.getBitMask(), 0);
    EXPECT_EQ(p.getMacData().getIterations(), 1);
    EXPECT_TRUE(p.getMacData().getMacSalt().isEmpty());
  }
  RPFX p;
  // The code tells where decoding stopped: 2 for too few components, 5 for the first component, 8
  // for the second. RMacData is held to the same three codes below.
  EXPECT_EQ(p.fromASN1Object(binHex("3003 020103")), 2);
  EXPECT_TRUE(has(p.getErrorMessage(), "At least 2 components are requried."));
  EXPECT_EQ(p.fromASN1Object(binHex("3004 0500 3000")), 5);
  EXPECT_EQ(p.fromASN1Object(binHex("3006 020103 020103")), 8);

  // MacData without iterations reads 1 and is written without them; after
  // setIterations(1) the count is written.
  const std::string mac = "3021300906052b0e03021a05000414" + std::string(40, 'a');
  const std::string noIter = "302d" + mac + "0408 0102030405060708";
  RMacData md;
  ASSERT_EQ(md.fromASN1Object(binHex(noIter)), 0);
  EXPECT_EQ(md.getBitMask(), 0);
  EXPECT_EQ(md.getIterations(), 1);
  EXPECT_EQ(hexOf(md.toASN1Object()), hexOf(binHex(noIter)));
  md.setIterations(1);
  EXPECT_EQ(hexOf(md.toASN1Object()), hexOf(binHex("3030" + mac + "0408 0102030405060708 020101")));
  EXPECT_EQ(md.fromASN1Object(binHex("3003 020101")), 2);
  EXPECT_TRUE(has(md.getErrorMessage(), "RMacData::fromASN1Object-nCount(2),At least 2 components are required."));
  EXPECT_EQ(md.fromASN1Object(binHex("3005 0400 040101")), 5);
  EXPECT_EQ(md.fromASN1Object(binHex("3025" + mac + "0500")), 8);

  // A PFX built from its parts.
  RContentInfo ci;
  ASSERT_EQ(ci.setContentType(kData), 0);
  // The content is an OCTET STRING holding an empty SEQUENCE, the smallest authenticated safe.
  ci.setContent(binHex("0402 3000"));
  RPFX built;
  built.setVersion(3);
  ASSERT_EQ(built.setAuthSafe(ci), 0);
  // md has been through three failed decodes by now, and the round trip below needs it to encode
  // still, with an iteration count of 1.
  ASSERT_EQ(built.setMacData(md), 0);
  EXPECT_EQ(built.getBitMask(), RPFX::kMacData);
  RPFX back;
  ASSERT_EQ(back.fromASN1Object(built.toASN1Object()), 0);
  EXPECT_EQ(back.getMacData().getIterations(), 1);
  EXPECT_EQ(back.getBitMask(), RPFX::kMacData);
}

TEST(PfxRecords, Bags) {
  // The identifier takes 13 octets with its header, so the first case is 13 + 4 = 17 = 0x11. The
  // outer lengths are right throughout, which leaves the named component as the cause of each
  // refusal.
  const std::string id = "060b2a864886f70d010c0a0103";  // certBag
  struct Case {
    std::string der;
    int code;
    const char* text;
  } bags[] = {
      {"3011" + id + "a1020500", 9, "bagValue component's option number is wrong."},
      {"3013" + id + "a00405000500", 8, "The number of component is not 1."},
      {"300d" + id, 2, "At least 2 components are required."},
      {"3009 020101 a0020500 0500", 5, "bagId component is not ASN1_TAG_OID."},
      // A third component that is no SET is no member of the bag.
      {"3013" + id + "a0020500 0500", 1, "Component No(2) is no member of the record."},
  };
  for (const Case& c : bags) {
    RSafeBag b;
    EXPECT_EQ(b.fromASN1Object(binHex(c.der)), c.code) << c.der;
    if (c.text) {
      EXPECT_TRUE(has(b.getErrorMessage(), c.text)) << b.getErrorMessage().c_str();
    }
  }

  // Attributes come back in the order added.
  RSafeBag bag;
  ASSERT_EQ(bag.setBagId(kCertBagId), 0);
  bag.setBagValue(binHex("0500"));
  RAttribute name, keyId;
  ASSERT_EQ(name.setAttrType("1 2 840 113549 1 9 20"), 0);
  ASSERT_EQ(name.addAttrValue(binHex("1e020061")), 0);
  ASSERT_EQ(keyId.setAttrType("1 2 840 113549 1 9 21"), 0);
  ASSERT_EQ(keyId.addAttrValue(binHex("040401000000")), 0);
  // keyId goes in first on purpose. Sorted as a DER SET OF, name (3011...) would come before keyId
  // (3013...), so finding keyId at index 0 shows that encoding does not reorder them.
  ASSERT_EQ(bag.addBagAttributes(keyId), 0);
  ASSERT_EQ(bag.addBagAttributes(name), 0);
  EXPECT_EQ(bag.getBitMask(), RSafeBag::kBagAttributes);
  RSafeBag back;
  ASSERT_EQ(back.fromASN1Object(bag.toASN1Object()), 0);
  ASSERT_EQ(back.getBagAttributeCount(), 2);
  RAttribute first;
  ASSERT_EQ(first.fromASN1Object(back.getBagAttributes(0)), 0);
  EXPECT_EQ(first.getAttrType(), BinStr("1 2 840 113549 1 9 21"));
  // An index past the end gives an empty string and sets the status to 1, so the status must be
  // read before another getter is called.
  EXPECT_TRUE(back.getBagAttributes(2).isEmpty());
  EXPECT_EQ(back.getStatus(), 1);
  EXPECT_EQ(hexOf(back.getBagValue()), "0500");

  RSafeContents sc;
  EXPECT_EQ(hexOf(sc.toASN1Object()), "3000");
  ASSERT_EQ(sc.add(bag), 0);
  ASSERT_EQ(sc.add(back), 0);
  EXPECT_EQ(sc.getCount(), 2);
  EXPECT_TRUE(sc.get(2).isEmpty());
  EXPECT_EQ(sc.getStatus(), 1);

  const std::string cid = "060a2a864886f70d01091601";
  RCertBag cb;
  // Unlike a safe bag, which may carry attributes as a third component, a certificate or CRL bag
  // has exactly two, so any third one is refused by count.
  EXPECT_EQ(cb.fromASN1Object(binHex("3012" + cid + "a0020400 0500")), 2);
  EXPECT_TRUE(has(cb.getErrorMessage(), "The number of components is not two."));
  EXPECT_EQ(cb.fromASN1Object(binHex("3010" + cid + "a1020400")), 9);
  EXPECT_EQ(cb.fromASN1Object(binHex("3012" + cid + "a00404000400")), 8);
  RCRLBag crl;
  EXPECT_EQ(crl.fromASN1Object(binHex("3012" + cid + "a0020400 0500")), 2);
  EXPECT_TRUE(has(crl.getErrorMessage(), "The number of components is not 2."));
  EXPECT_EQ(crl.fromASN1Object(binHex("3012" + cid + "a00404000400")), 8);
  EXPECT_TRUE(has(crl.getErrorMessage(), "asnSeqCrlValue does not have 1 content."));
  ASSERT_EQ(crl.setCrlId("1 2 840 113549 1 9 23 1"), 0);
  // The value is set and read back without its [0] wrapper, which the record adds when encoding
  // and removes when decoding.
  crl.setCrlValue(binHex("04023000"));
  RCRLBag crlBack;
  ASSERT_EQ(crlBack.fromASN1Object(crl.toASN1Object()), 0);
  EXPECT_EQ(crlBack.getCrlId(), BinStr("1 2 840 113549 1 9 23 1"));
  EXPECT_EQ(hexOf(crlBack.getCrlValue()), "04023000");
}

}  // namespace
