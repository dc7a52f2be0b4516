// The algorithm-number <-> identifier tables, row by row, checked against
// what the openssl command line names and writes.
#include <gtest/gtest.h>

#include <sstream>

#include "asn1/common/asn1test.h"
#include "common/binstr.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/pkcs5/RRC2_CBC_Parameter.h"

using asn1test::withoutSites;
using zdtest::Bytes;
using zdtest::binHex;
using zdtest::bytesOf;
using zdtest::hexOf;

namespace {

// Encodes the whole identifier, SEQUENCE header, OID and any parameters, so comparing two of these
// strings compares the complete DER and not just the OID.
std::string algHex(RAlgorithmIdentifier& a) { return hexOf(a.toASN1Object()); }

// OIDs are written here with blanks between the arcs, the form makeSignAlgID and code2oid deal in;
// dotted() turns the blanks into dots where the openssl command line needs them. Rows must use the
// kRsa pointer itself, because DigestEncryptionAlgorithms recognises its RSA rows by comparing
// pointers.
const char* const kRsa = "1 2 840 113549 1 1 1";
const char* const kKcdsa = "1 2 410 200004 1 1";
const char* const kKcdsa21 = "1 2 410 200004 1 21";
const char* const kEc = "1 2 840 10045 2 1";

// Runs each key OID and hash number through makeSignAlgID and, where that succeeds, back through
// getHashAlgFromSignAlg. The hash must suit the key: 9 works with both 1 2 410 200004 keys but is
// refused for RSA and EC. The last row puts %s inside the OID, and the characters must come out
// unchanged in the error text, so the OID may not be treated as a format string.
TEST(PAlgorithmUtil, SignatureAlgorithms) {
  struct {
    const char* key;
    int hash;
    // The return value, 0 for success; for a failure the same number stands in parentheses in the
    // expected text, as in code 9 and "nHashAlg(9)". Changing one in the tables of this test means
    // changing the other.
    int code;
    const char* result;  // algorithm OID, or the failure's text
    bool nullParams;
  } cases[] = {
      {kRsa, 3, 0, "1 2 840 113549 1 1 4", true},
      {kRsa, 5, 0, "1 2 840 113549 1 1 5", true},
      {kRsa, 6, 0, "1 2 840 113549 1 1 11", true},
      {kRsa, 9, 1, "PAlgorithmUtil::makeSignAlgID-nHashAlg(1),The Hash Algorithm(9) dose not support.", false},
      {kKcdsa, 5, 0, "1 2 410 200004 1 9", false},
      {kKcdsa, 9, 0, "1 2 410 200004 1 8", false},
      {kKcdsa, 6, 3, "PAlgorithmUtil::makeSignAlgID-nHashAlg(3),The Hash Algorithm(6) dose not support.", false},
      {kKcdsa, 3, 3, "PAlgorithmUtil::makeSignAlgID-nHashAlg(3),The Hash Algorithm(3) dose not support.", false},
      {kKcdsa21, 5, 0, "1 2 410 200004 1 23", false},
      {kKcdsa21, 6, 0, "1 2 410 200004 1 38", false},
      {kKcdsa21, 9, 0, "1 2 410 200004 1 22", false},
      {kKcdsa21, 3, 5, "PAlgorithmUtil::makeSignAlgID-nHashAlg(5),The Hash Algorithm(3) dose not support.", false},
      {kEc, 5, 0, "1 2 840 10045 4 1", false},
      {kEc, 6, 0, "1 2 840 10045 4 3 2", false},
      {kEc, 9, 9, "PAlgorithmUtil::makeSignAlgID-nHashAlg(9),The Hash Algorithm(9) dose not support.", false},
      {"1 2 840 10040 4 1", 5, 8, "PAlgorithmUtil::makeSignAlgID-bsAlg(8),The DSA algorithm does not support.", false},
      {"1 2 410 200004 1 100 2 1", 5, 12,
       "PAlgorithmUtil::makeSignAlgID-bsAlg(12),The ECKCDSA algorithm does not support.", false},
      {"1 2 840 10046 2 1", 5, 14, "PAlgorithmUtil::makeSignAlgID-bsAlg(14),The DH algorithm does not support.", false},
      {"1 2 3 %s", 5, 15, "PAlgorithmUtil::makeSignAlgID-bsAlg(15),ASymmetric Algorithm(1 2 3 %s) dose not support.",
       false},
  };
  for (auto& c : cases) {
    // A fresh object for each row, so the message read after a failure cannot be left over from an
    // earlier row.
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    // ASSERT ends the whole test at the first wrong code, so later rows do not run; the key and
    // hash printed here tell which row it was.
    ASSERT_EQ(u.makeSignAlgID(BinStr(c.key), c.hash, a), c.code) << c.key << " " << c.hash;
    if (c.code != 0) {
      EXPECT_EQ(withoutSites(u.getErrorMessage()), c.result);
      EXPECT_EQ(a.getBitMask(), 0) << "nothing written";
      continue;
    }
    EXPECT_EQ(std::string(a.getAlgorithm().c_str()), c.result);
    // 0500 is the DER NULL. An empty string means the parameters are absent, which is a different
    // encoding, so the two may not be swapped even though neither carries a value.
    EXPECT_EQ(hexOf(a.getParameters()), c.nullParams ? "0500" : "");
    // The mask follows the optional parameters: it is 1 when NULL is present and stays 0 for the
    // rows without parameters, although their algorithm is set.
    EXPECT_EQ(a.getBitMask(), c.nullParams ? 1 : 0);
    // Starting at -1, which no row uses as a hash, shows up a call that returns 0 without storing
    // a result.
    int hash = -1;
    ASSERT_EQ(u.getHashAlgFromSignAlg(a, hash), 0);
    EXPECT_EQ(hash, c.hash) << "a signature algorithm names the hash it was made with";
  }
}

// For RSA and the two 1 2 410 200004 keys the result is the key OID itself and the hash is not
// checked, which is why 77 and 1234 pass. An EC key gets the signature OID for its hash instead,
// so there an unsuitable hash, 3, is refused with 8.
TEST(PAlgorithmUtil, DigestEncryptionAlgorithms) {
  struct {
    const char* key;
    int hash;
    int code;
    const char* result;
  } cases[] = {
      {kRsa, 5, 0, kRsa},
      {kRsa, 77, 0, kRsa},
      {kKcdsa, 1234, 0, kKcdsa},  // the key OID whatever the hash
      {kKcdsa21, 6, 0, kKcdsa21},
      {kEc, 5, 0, "1 2 840 10045 4 1"},
      {kEc, 6, 0, "1 2 840 10045 4 3 2"},
      {kEc, 3, 8, "PAlgorithmUtil::makeDigestEncAlgID-nHashAlg(8),The Hash Algorithm(3) dose not support."},
      {"1 2 840 10040 4 1", 5, 3, "PAlgorithmUtil::makeDigestEncAlgID-bsAlg(3),The DSA algorithm does not support."},
      {"1 2 410 200004 1 100 2 1", 5, 11,
       "PAlgorithmUtil::makeDigestEncAlgID-bsAlg(11),The ECKCDSA algorithm does not support."},
      {"1 2 840 10046 2 1", 5, 13, "PAlgorithmUtil::makeDigestEncAlgID-bsAlg(13),The DH algorithm does not support."},
      {"2 5 4 3", 5, 14, "PAlgorithmUtil::makeDigestEncAlgID-bsAlg(14),ASymmetric Algorithm(2 5 4 3) dose not support."},
  };
  for (auto& c : cases) {
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeDigestEncAlgID(BinStr(c.key), c.hash, a), c.code) << c.key << " " << c.hash;
    if (c.code != 0) {
      EXPECT_EQ(withoutSites(u.getErrorMessage()), c.result);
      continue;
    }
    EXPECT_EQ(std::string(a.getAlgorithm().c_str()), c.result);
    // Compares pointers, not text: it holds because the RSA rows store kRsa itself. A row spelling
    // out the same OID as a literal could be taken for a key without NULL parameters.
    EXPECT_EQ(hexOf(a.getParameters()), c.key == kRsa ? "0500" : "");
  }
}

// Covers signature OIDs that the makeSignAlgID rows do not produce: these three can still be read
// for their hash. After them come the two failures, an OID without a supported hash and an
// identifier with no OID set.
TEST(PAlgorithmUtil, HashOfSignatureAlgorithms) {
  struct {
    const char* oid;
    int hash;
  } known[] = {{"1 2 840 10040 4 3", 5}, {"1 2 410 200004 1 100 4 1", 9}, {"1 2 410 200004 1 20", 9}};
  for (auto& k : known) {
    RAlgorithmIdentifier a;
    a.setAlgorithm(k.oid, true);
    PAlgorithmUtil u;
    int hash = 0;
    ASSERT_EQ(u.getHashAlgFromSignAlg(a, hash), 0) << k.oid;
    EXPECT_EQ(hash, k.hash);
  }
  RAlgorithmIdentifier md2;
  md2.setAlgorithm("1 2 840 113549 1 1 2", true);
  PAlgorithmUtil u;
  // An arbitrary value that the failing call must leave alone; the check for 42 below proves that
  // the output is written on success only.
  int hash = 42;
  EXPECT_EQ(u.getHashAlgFromSignAlg(md2, hash), 2);
  EXPECT_EQ(hash, 42);
  EXPECT_EQ(withoutSites(u.getErrorMessage()),
            "PAlgorithmUtil::getHashAlgFromSignAlg-bsAlg(2),The 1 2 840 113549 1 1 2 signature algorithm is does not "
            "supported.");
  // An identifier whose algorithm was never set gives 1 from both readers, apart from the codes
  // they give for an OID they refuse.
  RAlgorithmIdentifier empty;
  EXPECT_EQ(u.getHashAlgFromSignAlg(empty, hash), 1);
  EXPECT_EQ(u.parseHashAlgID(empty, hash), 1);
}

// Checks the encoded identifier for a cipher number, mode and IV. Row 14/4 reads 30 11, then 06 05
// with the OID 1 3 14 3 2 7, then 04 08 with the IV: 7 + 10 = 17 = 0x11 bytes. Numbers 23, 24, 25
// and 27 share one OID and differ in the version that precedes the IV: 160, 120, 58 and 256. As a
// DER INTEGER 160 takes two bytes, 00a0, since a leading bit of 1 would make it negative.
TEST(PAlgorithmUtil, SymmetricAlgorithms) {
  const char* iv8 = "0001020304050607";
  struct {
    int alg, mode;
    const char* iv;
    // Codes 1 to 5 refuse a mode, one code per cipher number; 6 passes on a failure from the RC2
    // parameter, whose own message is appended to the text; 8 is an unknown cipher number.
    int code;
    const char* result;  // hex of the AlgorithmIdentifier, or the text
  } cases[] = {
      {14, 3, "", 0, "300906052b0e030206 0400"},
      {14, 4, iv8, 0, "301106052b0e030207 04080001020304050607"},
      {14, 6, iv8, 0, "301106052b0e030208 04080001020304050607"},
      {14, 5, iv8, 1, "PAlgorithmUtil::makeSymmetricAlgID-pAlgOID(1),The nMode(5) does not supported."},
      {16, 3, iv8, 0, "301406082a864886f70d0307 04080001020304050607"},  // the mode is not looked at
      {17, 4, "00112233445566778899aabbccddeeff", 0, "301c06082a831a8c9a440104 041000112233445566778899aabbccddeeff"},
      {17, 5, iv8, 2, "PAlgorithmUtil::makeSymmetricAlgID-pAlgOID(2),The nMode(5) does not supported."},
      {18, 3, iv8, 3, "PAlgorithmUtil::makeSymmetricAlgID-pAlgOID(3),The nMode(3) does not supported."},
      {19, 6, iv8, 4, "PAlgorithmUtil::makeSymmetricAlgID-pAlgOID(4),The nMode(6) does not supported."},
      {20, 3, iv8, 5, "PAlgorithmUtil::makeSymmetricAlgID-pAlgOID(5),The nMode(3) does not supported."},
      {23, 3, iv8, 0, "301a06082a864886f70d0302 300e020200a00408 0001020304050607"},
      {24, 4, iv8, 0, "301906082a864886f70d0302 300d020178 04080001020304050607"},
      {25, 4, iv8, 0, "301906082a864886f70d0302 300d02013a 04080001020304050607"},
      {27, 4, iv8, 0, "301a06082a864886f70d0302 300e0202010004080001020304050607"},
      {25, 4, "00112233445566778899aabbccddeeff", 6,
       "PAlgorithmUtil::makeSymmetricAlgID-rc2CBCParameter(6),RRC2_CBC_Parameter::setIV-data(1),iv's length must be 8."},
      {15, 4, iv8, 8, "PAlgorithmUtil::makeSymmetricAlgID-nAlg(8),nAlg (15) is unknown algorithm code."},
      {26, 4, iv8, 8, "PAlgorithmUtil::makeSymmetricAlgID-nAlg(8),nAlg (26) is unknown algorithm code."},
      {21, 4, iv8, 8, nullptr},
      {22, 4, iv8, 8, nullptr},
      {28, 4, iv8, 8, nullptr},
      {13, 4, iv8, 8, nullptr},
  };
  for (auto& c : cases) {
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeSymmetricAlgID(c.alg, c.mode, binHex(c.iv), a), c.code) << c.alg << "/" << c.mode;
    if (c.code == 0) {
      // The expected hex is grouped with blanks for reading, so it goes through binHex and hexOf
      // to get the same spelling as algHex.
      EXPECT_EQ(algHex(a), hexOf(binHex(c.result))) << c.alg << "/" << c.mode;
    } else if (c.result) {
      // Rows with a null result check the return code alone.
      EXPECT_EQ(withoutSites(u.getErrorMessage()), c.result);
    }
  }
}

// Builds each digest identifier twice, from its number and from its OID, and wants the same bytes
// both times. Of the four, 3 carries NULL parameters and the others have none. The second half
// covers refusals, where a digest known by name and an unknown OID get different codes.
TEST(PAlgorithmUtil, DigestAlgorithms) {
  struct {
    int hash;
    const char* der;
  } byNumber[] = {{3, "300c06082a864886f70d020505 00"},
                  {5, "300706052b0e03021a"},
                  {6, "300b0609608648016503040201"},
                  {9, "300a06082a831a8c9a440102"}};
  for (auto& c : byNumber) {
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeAlgorithmID(c.hash, a), 0);
    EXPECT_EQ(algHex(a), hexOf(binHex(c.der)));
    // Zero is not a digest number in this table, so a parse that stored nothing would fail the
    // comparison.
    int back = 0;
    ASSERT_EQ(u.parseHashAlgID(a, back), 0);
    EXPECT_EQ(back, c.hash);
    RAlgorithmIdentifier fromOid;
    ASSERT_EQ(u.makeDigestAlgID(a.getAlgorithm(), fromOid), 0);
    EXPECT_EQ(algHex(fromOid), hexOf(binHex(c.der)));
  }
  PAlgorithmUtil u;
  RAlgorithmIdentifier a;
  EXPECT_EQ(u.makeAlgorithmID(4, a), 7);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::makeAlgorithmID-nAlg(7),nAlg (4) is unknown algorithm code.");

  // MD2 is written (with NULL) but not read; MD4 neither.
  ASSERT_EQ(u.makeDigestAlgID(BinStr("1 2 840 113549 2 2"), a), 0);
  EXPECT_EQ(algHex(a), "300c06082a864886f70d02020500");
  // Stays 0 through the four failing parses that follow; the last check of the test relies on
  // nothing in between assigning it.
  int hash = 0;
  EXPECT_EQ(u.parseHashAlgID(a, hash), 4);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::parseHashAlgID-bsHashAlg(4),The MD2 algorithm does not support.");
  // makeDigestAlgID refuses this OID, so the identifier for the parser is filled in by hand with
  // setAlgorithm further down.
  RAlgorithmIdentifier md4;
  EXPECT_EQ(u.makeDigestAlgID(BinStr("1 2 840 113549 2 4"), md4), 3);
  EXPECT_EQ(withoutSites(u.getErrorMessage()),
            "PAlgorithmUtil::makeDigestAlgID-bsAlg(3),Digest Algorithm(1 2 840 113549 2 4) dose not support.");
  md4.setAlgorithm("1 2 840 113549 2 4", true);
  EXPECT_EQ(u.parseHashAlgID(md4, hash), 5);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::parseHashAlgID-bsHashAlg(5),The MD4 algorithm does not support.");
  md4.setAlgorithm("1 2 3 4", true);
  EXPECT_EQ(u.parseHashAlgID(md4, hash), 8);
  EXPECT_EQ(withoutSites(u.getErrorMessage()),
            "PAlgorithmUtil::parseHashAlgID-bsHashAlg(8),bsHashAlg (1 2 3 4) is unknown hash algorithm.");
  EXPECT_EQ(hash, 0);
}

// Every number code2oid knows reads back through oid2code (OFB excepted:
// its identifiers are written, never read).
TEST(PAlgorithmUtil, NumbersToOidsAndBack) {
  struct {
    int alg, mode;
    // The version is what tells the RC2 rows apart on the way back: 23, 24, 25 and 27 all give the
    // OID 1 2 840 113549 3 2, and oid2code picks 25 when it is 58. The other rows pass 0.
    int rc2Version;
  } rows[] = {{3, 0, 0},  {5, 0, 0},  {6, 0, 0},  {9, 0, 0},  {14, 3, 0},  {14, 4, 0},  {16, 4, 0},
              {17, 3, 0}, {17, 4, 0}, {18, 4, 0}, {19, 4, 0}, {20, 4, 0},  {23, 4, 160}, {24, 4, 120},
              {25, 4, 58}, {27, 4, 256}};
  for (auto& r : rows) {
    PAlgorithmUtil u;
    BinStr oid;
    ASSERT_EQ(u.code2oid(r.alg, oid, r.mode), 0) << r.alg;
    int alg = 0, mode = 0;
    ASSERT_EQ(u.oid2code(oid.c_str(), alg, &mode, r.rc2Version), 0) << oid.c_str();
    EXPECT_EQ(alg, r.alg) << oid.c_str();
    // Numbers below 14 are digests here; they have no mode, so the variable must keep the 0 it
    // started with.
    EXPECT_EQ(mode, r.alg < 14 ? 0 : r.mode) << oid.c_str();
    // The content-encryption identifier carries the same OID.
    if (r.alg >= 14) {
      RAlgorithmIdentifier a;
      // Eight bytes suit each cipher in the table, as RC2 insists on exactly that length. The IV
      // has no bearing on the result, since only the OID is compared.
      ASSERT_EQ(u.makeSymmetricAlgID(r.alg, r.mode, binHex("0011223344556677"), a), 0);
      EXPECT_EQ(a.getAlgorithm(), oid);
    }
  }
  struct {
    int alg, mode, code;
    const char* text;
  } refused[] = {
      {14, 5, 1, "PAlgorithmUtil::code2oid-nMode(1),The encryption mode(5) dose not supported."},
      {17, 0, 2, nullptr}, {18, 3, 3, nullptr}, {19, 6, 4, nullptr}, {20, 6, 5, nullptr},
      {15, 4, 6, "PAlgorithmUtil::code2oid-nAlg(6),The Algorithm Code(15) dose not supported."},
      {26, 4, 6, nullptr}, {28, 4, 6, nullptr}, {44, 0, 6, nullptr},
  };
  for (auto& r : refused) {
    PAlgorithmUtil u;
    // The preset text shows that a refused number or mode leaves the output as it was.
    BinStr oid("unchanged");
    EXPECT_EQ(u.code2oid(r.alg, oid, r.mode), r.code) << r.alg << "/" << r.mode;
    EXPECT_EQ(oid, BinStr("unchanged"));
    if (r.text) {
      EXPECT_EQ(withoutSites(u.getErrorMessage()), r.text);
    }
  }
  // The OFB identifiers that are written.
  PAlgorithmUtil u;
  BinStr oid;
  ASSERT_EQ(u.code2oid(14, oid, 6), 0);
  EXPECT_EQ(oid, BinStr("1 3 14 3 2 8"));
  ASSERT_EQ(u.code2oid(17, oid, 6), 0);
  EXPECT_EQ(oid, BinStr("1 2 410 200004 1 5"));
}

// Covers what the round trip leaves out: OIDs with no mode, a missing mode pointer, and OIDs that
// are not read. Digests and the two keyed-hash OIDs need no mode pointer, whereas a cipher OID
// without one fails with a code of its own. The RC2 version is not the key length: 40 is refused
// with 22, while a 40-bit key is written as version 160.
TEST(PAlgorithmUtil, OidsToNumbers) {
  struct {
    const char* oid;
    bool withMode;
    int version;
    int code, alg, mode;
  } cases[] = {
      {"1 3 6 1 5 5 8 1 2", false, 0, 0, 44, -1},
      {"1 2 840 113549 2 9", true, 0, 0, 45, -1},  // the mode is left alone
      {"1 3 14 3 2 26", false, 0, 0, 5, -1},
      {"1 2 410 100001 1 11", true, 0, 0, 19, 4},
      {"1 2 410 100001 1 20", true, 0, 0, 20, 4},
      {"1 2 840 113549 3 2", true, 58, 0, 25, 4},
      {"1 2 840 113549 3 2", true, 40, 22, -1, -1},
      {"1 2 840 113549 3 2", false, 58, 21, -1, -1},
      {"1 3 14 3 2 7", false, 0, 9, -1, -1},
      {"1 3 14 3 2 6", false, 0, 7, -1, -1},
      {"1 2 410 200004 1 3", false, 0, 11, -1, -1},
      {"1 2 410 200004 1 4", false, 0, 13, -1, -1},
      {"1 2 410 100001 1 3", false, 0, 15, -1, -1},
      {"1 2 410 200004 5 100 3 1", false, 0, 17, -1, -1},
      {"1 2 410 200004 5 100 2 1", false, 0, 19, -1, -1},
      {"1 2 840 113549 3 7", false, 0, 24, -1, -1},
      {"1 3 14 3 2 8", true, 0, 26, -1, -1},
      {"1 2 410 200004 1 5", true, 0, 26, -1, -1},
      {"", true, 0, 26, -1, -1},
  };
  for (auto& c : cases) {
    PAlgorithmUtil u;
    // Both start at -1, so the -1 entries in the table mean "not written", for failures and for a
    // mode that does not apply.
    int alg = -1, mode = -1;
    ASSERT_EQ(u.oid2code(c.oid, alg, c.withMode ? &mode : nullptr, c.version), c.code) << c.oid;
    EXPECT_EQ(alg, c.alg) << c.oid;
    EXPECT_EQ(mode, c.mode) << c.oid;
  }
  PAlgorithmUtil u;
  int alg = 0, mode = 0;
  // The return values are ignored here because the table above already checks the codes for these
  // same three inputs; what follows looks at the texts.
  u.oid2code("1 2 840 113549 3 2", alg, &mode, 40);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::oid2code-nParamVer(22),nParamVer(40) is not supported.");
  u.oid2code("1 3 14 3 2 7", alg, nullptr, 0);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::oid2code-bsAlgOid(9),pMode is NULL.");
  u.oid2code("1 3 14 3 2 8", alg, &mode, 0);
  EXPECT_EQ(withoutSites(u.getErrorMessage()), "PAlgorithmUtil::oid2code-bsAlgOid(26),Algorithm OID(1 3 14 3 2 8) dose not support.");
  // A null OID is answered like an unknown one, with 26.
  EXPECT_EQ(u.oid2code(nullptr, alg, &mode, 0), 26);
}

// ---- against the openssl command line ------------------------------------

std::string dotted(const BinStr& blanks) {
  std::string s(blanks.c_str());
  for (char& ch : s)
    if (ch == ' ') ch = '.';
  return s;
}

// The DER of the AlgorithmIdentifier around the first occurrence of the
// OID in der (the SEQUENCE header stands right before the OID's TLV).
std::string algorithmIdentifierIn(const Bytes& der, const BinStr& oidText) {
  // Searches for the complete encoding, tag and length included, so a match cannot start in the
  // middle of a longer OID's contents. For 1 3 14 3 2 7 the bytes are 06 05 2b 0e 03 02 07.
  ASN1ObjectIdentifier o;
  o.setOID(oidText);
  const Bytes oid = bytesOf(o.toASN1Object());
  // Starts at 2 so that the SEQUENCE tag and length byte in front of the match can be read without
  // leaving the buffer.
  for (size_t i = 2; i + oid.size() <= der.size(); ++i) {
    if (!std::equal(oid.begin(), oid.end(), der.begin() + static_cast<long>(i))) continue;
    // A match that does not open a SEQUENCE is passed over and the search goes on.
    if (der[i - 2] != 0x30) continue;
    const size_t len = der[i - 1];
    // Accepts the short length form only, one byte below 0x80. The length counts from the OID, so
    // the contents end at i + len and the slice, header included, has len + 2 bytes: 19 for a
    // length of 0x11.
    if (len < 0x80 && i + len <= der.size()) return zdtest::toHex(Bytes(der.begin() + static_cast<long>(i - 2),
                                                                     der.begin() + static_cast<long>(i + len)));
  }
  return "(not found)";
}

// What openssl calls each OID of the tables it knows.
TEST(PAlgorithmUtilOpenssl, OidNamesAsOpensslHasThem) {
  // Writes the OIDs into one openssl config as a SEQUENCE, has asn1parse generate and print it,
  // and compares the printed names. Results are matched by position alone, so the order of
  // writing, first rows and then sigs, must be the order of checking.
  struct {
    int alg, mode;
    const char* name;
  } rows[] = {{3, 0, "md5"},       {5, 0, "sha1"},         {6, 0, "sha256"},       {14, 3, "des-ecb"},
              {14, 4, "des-cbc"},  {14, 6, "des-ofb"},     {16, 4, "des-ede3-cbc"}, {17, 3, "seed-ecb"},
              {17, 4, "seed-cbc"}, {23, 4, "rc2-cbc"}};
  std::ostringstream conf;
  conf << "asn1=SEQUENCE:s\n[s]\n";
  PAlgorithmUtil u;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    BinStr oid;
    ASSERT_EQ(u.code2oid(rows[i].alg, oid, rows[i].mode), 0);
    // The labels o0, o1 and so on merely keep the config entries distinct; the names are found
    // again by their order.
    conf << "o" << i << "=OID:" << dotted(oid) << "\n";
  }
  struct {
    const char* key;
    int hash;
    const char* name;
  } sigs[] = {{kRsa, 3, "md5WithRSAEncryption"},
              {kRsa, 5, "sha1WithRSAEncryption"},
              {kRsa, 6, "sha256WithRSAEncryption"},
              {kEc, 5, "ecdsa-with-SHA1"},
              {kEc, 6, "ecdsa-with-SHA256"}};
  for (size_t i = 0; i < sizeof sigs / sizeof sigs[0]; ++i) {
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeSignAlgID(BinStr(sigs[i].key), sigs[i].hash, a), 0);
    conf << "s" << i << "=OID:" << dotted(a.getAlgorithm()) << "\n";
  }
  const std::string path = zdtest::scratchDir() + "/oids.conf";
  zdtest::writeFile(path, zdtest::bytes(conf.str()));
  const std::string out = zdtest::openssl("asn1parse -genconf " + path);
  std::istringstream lines(out);
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("OBJECT            :");
    // 19 is the length of the searched text: OBJECT, twelve blanks and the colon. The rest of the
    // line is the name, and both numbers have to change together.
    if (at != std::string::npos) names.push_back(line.substr(at + 19));
  }
  // Must come before the loops below, which index names without a bounds check. On a mismatch it
  // prints openssl's output, which shows what went wrong.
  ASSERT_EQ(names.size(), sizeof rows / sizeof rows[0] + sizeof sigs / sizeof sigs[0]) << out;
  size_t k = 0;
  for (auto& r : rows) EXPECT_EQ(names[k++], r.name) << r.alg << "/" << r.mode;
  for (auto& s : sigs) EXPECT_EQ(names[k++], s.name) << s.key << "/" << s.hash;
}

// Signature identifiers as openssl writes them into certificates, byte for
// byte (parameters NULL for RSA, absent for ECDSA).
TEST(PAlgorithmUtilOpenssl, SignatureIdentifiersOfOpensslCertificates) {
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir + "/rsa.pem");
  zdtest::openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + dir + "/ec.pem");
  struct {
    const char* keyFile;
    const char* key;
    const char* md;
    int hash;
  } cases[] = {{"rsa.pem", kRsa, "md5", 3}, {"rsa.pem", kRsa, "sha1", 5}, {"rsa.pem", kRsa, "sha256", 6},
               {"ec.pem", kEc, "sha1", 5},  {"ec.pem", kEc, "sha256", 6}};
  for (auto& c : cases) {
    // The name holds the digest but not the key, so the EC rows overwrite the RSA certificates for
    // sha1 and sha256. That works because each file is read in the same pass that writes it.
    const std::string cert = dir + "/cert_" + c.md + ".der";
    zdtest::openssl(std::string("req -x509 -new -key ") + dir + "/" + c.keyFile + " -" + c.md +
                    " -subj /CN=alg -days 1 -outform DER -out " + cert);
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeSignAlgID(BinStr(c.key), c.hash, a), 0);
    // The search uses the OID just built, so a wrong OID ends in "(not found)" and fails here just
    // as wrong parameters do.
    EXPECT_EQ(algHex(a), algorithmIdentifierIn(zdtest::readFile(cert), a.getAlgorithm())) << c.key << " " << c.md;
  }
}

// Content-encryption and digest identifiers as openssl's cms writes them.
TEST(PAlgorithmUtilOpenssl, CmsIdentifiers) {
  // Compares in two passes: encrypted messages for the cipher identifiers, then signed messages
  // for the digest identifiers. Both use the one RSA certificate made here, as recipient and then
  // as signer.
  const std::string dir = zdtest::scratchDir();
  zdtest::openssl("req -x509 -newkey rsa:1024 -nodes -keyout " + dir + "/cms_key.pem -subj /CN=cms -days 1 -out " +
                  dir + "/cms_cert.pem");
  zdtest::writeFile(dir + "/content.txt", zdtest::bytes("content"));
  struct {
    const char* cipher;
    int alg;
  } ciphers[] = {{"des", 14}, {"des3", 16}, {"rc2-40", 23}, {"rc2-64", 24}, {"rc2-128", 25}, {"seed", 17}};
  for (auto& c : ciphers) {
    const std::string out = dir + "/enc_" + c.cipher + ".der";
    // Single DES, RC2 and SEED come from the legacy provider. Naming any provider stops the
    // default one from loading by itself, so it has to be named as well.
    zdtest::openssl(std::string("cms -encrypt -provider legacy -provider default -") + c.cipher + " -in " + dir +
                    "/content.txt -outform DER -out " + out + " " + dir + "/cms_cert.pem");
    const Bytes der = zdtest::readFile(out);
    PAlgorithmUtil u;
    BinStr oid;
    ASSERT_EQ(u.code2oid(c.alg, oid, PAlgorithmUtil::kModeCBC), 0);
    const std::string theirs = algorithmIdentifierIn(der, oid);
    // Stops before the placeholder text could be decoded as hex below.
    ASSERT_NE(theirs, "(not found)") << c.cipher;
    // Take their IV (and, for RC2, their parameter version) and build ours.
    RAlgorithmIdentifier read;
    ASSERT_EQ(read.fromASN1Object(binHex(theirs)), 0);
    // openssl picks a new random IV for each message, so the identifier can match byte for byte
    // only if ours is built with the IV taken from theirs.
    BinStr iv;
    // From 23 up the ciphers are RC2, whose parameters are a SEQUENCE of version and IV; the
    // others carry the IV as a bare OCTET STRING.
    if (c.alg >= 23) {
      RRC2_CBC_Parameter p;
      ASSERT_EQ(p.fromASN1Object(read.getParameters()), 0) << c.cipher;
      iv = p.getIV();
      int alg = 0, mode = 0;
      // The version openssl wrote must lead back to our number: rc2-40 writes 160, which gives 23,
      // and rc2-128 writes 58, which gives 25.
      ASSERT_EQ(u.oid2code(read.getAlgorithm().c_str(), alg, &mode, p.getRC2ParameterVersion()), 0);
      EXPECT_EQ(alg, c.alg) << c.cipher;
      EXPECT_EQ(mode, PAlgorithmUtil::kModeCBC);
    } else {
      ASN1OctetString o;
      ASSERT_EQ(o.fromASN1Object(read.getParameters()), 0);
      iv = o.getValue();
    }
    RAlgorithmIdentifier ours;
    ASSERT_EQ(u.makeSymmetricAlgID(c.alg, PAlgorithmUtil::kModeCBC, iv, ours), 0);
    EXPECT_EQ(algHex(ours), theirs) << c.cipher;
  }
  // The first element names its pair type because the element type is deduced from it; the bare
  // braces after it could not supply one.
  for (auto [md, hash] : {std::pair<const char*, int>{"md5", 3}, {"sha1", 5}, {"sha256", 6}}) {
    const std::string out = dir + "/signed_" + md + ".der";
    zdtest::openssl("cms -sign -md " + std::string(md) + " -signer " + dir + "/cms_cert.pem -inkey " + dir +
                    "/cms_key.pem -in " + dir + "/content.txt -outform DER -out " + out);
    PAlgorithmUtil u;
    RAlgorithmIdentifier a;
    ASSERT_EQ(u.makeAlgorithmID(hash, a), 0);
    // In SignedData the set of digest algorithms comes ahead of the content and the certificates,
    // so the first match is the identifier openssl wrote for -md.
    EXPECT_EQ(algHex(a), algorithmIdentifierIn(zdtest::readFile(out), a.getAlgorithm())) << md;
  }
}

}  // namespace
