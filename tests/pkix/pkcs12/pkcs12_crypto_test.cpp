// The PKCS#12 password-based cryptography: the key derivation against
// `openssl kdf ... PKCS12KDF` (which takes the password already in its
// 16-bit form), bag encryption against `openssl enc` with the derived key
// and IV, and the MAC.
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/QKCrypto/QKMac.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/binstr.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::hexOf;
using zdtest::openssl;

// Returns what openssl derives as bare hex. The password goes in as hexpass, already in its 16-bit
// form with the terminator, because PKCS12KDF does no conversion of its own. openssl prints the
// octets as colon-separated pairs with a line end, so both colons and white space are stripped.
// The digits stay in upper case, hence the caller passes the result through lower() before
// comparing it with hexOf.
std::string opensslKdf(const BinStr& uniPassword, const BinStr& salt, int id, int iter, int n) {
  std::string out = openssl("kdf -keylen " + std::to_string(n) + " -kdfopt digest:SHA1 -kdfopt hexpass:" +
                            hexOf(uniPassword) + " -kdfopt hexsalt:" + hexOf(salt) + " -kdfopt id:" +
                            std::to_string(id) + " -kdfopt iter:" + std::to_string(iter) + " PKCS12KDF");
  return std::regex_replace(out, std::regex("[:\\s]"), "");
}

std::string lower(std::string s) {
  // The cast to unsigned char comes first because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(PPKCS12Kdf, PasswordSixteenBitForm) {
  PPKCS12 p;
  BinStr out;
  ASSERT_EQ(p.asc2uniWithByteString(BinStr("abc"), out), 0);
  // Each octet gets a zero octet in front and two zero octets end the string, so three characters
  // give 2 * 3 + 2 = 8 octets.
  EXPECT_EQ(hexOf(out), "0061006200630000");
  // A CP949 character is two bytes and becomes two units, no conversion.
  ASSERT_EQ(p.asc2uniWithByteString(binHex("b0a1"), out), 0);
  EXPECT_EQ(hexOf(out), "00b000a10000");
  ASSERT_EQ(p.asc2uniWithByteString(BinStr(), out), 0);
  // An empty password yields no octets at all, not even the two-octet terminator. The derivation
  // depends on this: with a terminator, P would fill a whole block instead of being absent.
  EXPECT_TRUE(out.isEmpty());
}

// Password lengths around the 64-octet block of I (in 16-bit units 0, 4,
// 128, 130 and 132 octets), the three diversifiers, one and two rounds,
// iteration counts 1, 2 and 2048.
TEST(PPKCS12Kdf, MatchesOpenssl) {
  struct Case {
    int pwLen;
    int id;
    int iter;
    int n;
    const char* salt;
  };
  const Case cases[] = {
      {0, 1, 1, 24, "0102030405060708"},   {1, 1, 2, 24, "0102030405060708"},
      {63, 2, 2048, 8, "0102030405060708"}, {64, 3, 2048, 20, "0a0b0c0d0e0f1011"},
      {65, 1, 2048, 24, "0a0b0c0d0e0f1011"}, {64, 1, 3, 45, ""},
      {5, 1, 100, 24, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677"
                      "8899aabbccddeeff00112233445566778899aabbccddeeff00"},
  };
  for (const Case& c : cases) {
    std::string pw;
    for (int i = 0; i < c.pwLen; ++i) pw += static_cast<char>('a' + i % 26);
    PPKCS12 p;
    BinStr uni, ours;
    // openssl is given the form made here, while keyGenAsc starts from the plain password and has
    // to reach the same octets. The conversion itself is pinned to fixed values in
    // PasswordSixteenBitForm.
    ASSERT_EQ(p.asc2uniWithByteString(BinStr(pw.data(), c.pwLen), uni), 0);
    ASSERT_EQ(p.keyGenAsc(BinStr(pw.data(), c.pwLen), binHex(c.salt), c.id, c.iter, c.n, ours), 0)
        << p.getErrorMessage().c_str();
    ASSERT_EQ(ours.getLength(), c.n);
    EXPECT_EQ(hexOf(ours), lower(opensslKdf(uni, binHex(c.salt), c.id, c.iter, c.n)))
        << "password " << c.pwLen << " id " << c.id << " iter " << c.iter;
  }
}

TEST(PPKCS12Kdf, EdgeCounts) {
  PPKCS12 p;
  BinStr once, zero, eight, twentyFour;
  ASSERT_EQ(p.keyGenAsc(BinStr("pw"), binHex("0102"), 1, 1, 20, once), 0);
  ASSERT_EQ(p.keyGenAsc(BinStr("pw"), binHex("0102"), 1, 0, 20, zero), 0);
  EXPECT_EQ(once, zero);
  ASSERT_EQ(p.keyGenAsc(BinStr("pw"), binHex("0102"), 1, 7, 8, eight), 0);
  ASSERT_EQ(p.keyGenAsc(BinStr("pw"), binHex("0102"), 1, 7, 24, twentyFour), 0);
  // The output length does not enter the hash, so a shorter key is a prefix of a longer one. Eight
  // octets are 16 hex digits; the 24-octet key takes its last four octets from a second round.
  EXPECT_EQ(hexOf(eight), hexOf(twentyFour).substr(0, 16));
  // Empty salt and password: every round hashes D alone.
  BinStr empty;
  ASSERT_EQ(p.keyGenAsc(BinStr(), BinStr(), 1, 1, 40, empty), 0);
  EXPECT_EQ(hexOf(empty).substr(0, 40), hexOf(empty).substr(40, 40));
}

TEST(PPKCS12Kdf, WorkFactorFromFileRefused) {
  PPKCS12 p;
  // The output starts with a known value, so the test can tell a refusal that leaves it alone from
  // one that clears or partly fills it.
  BinStr out("kept");
  EXPECT_EQ(p.keyGenAsc(BinStr("pw"), binHex("01"), 1, 2147483647, 24, out), 1);
  EXPECT_EQ(out, BinStr("kept"));
  EXPECT_NE(p.getErrorMessage().find("iteration count(2147483647)"), -1) << p.getErrorMessage().c_str();
}

TEST(PPKCS12Pbe, AlgorithmTable) {
  PPKCS12 p;
  int cipher = -1, mode = -1, len = -1;
  EXPECT_EQ(p.getAlgorithm(BinStr("1 2 840 113549 1 12 1 3"), cipher, mode, len), 0);
  // Packs the three results into one number so that a single comparison covers them: 160424 is
  // cipher 16, mode 4 and a key length of 24, and 280005 below is cipher 28, mode 0 and length 5.
  EXPECT_EQ(cipher * 10000 + mode * 100 + len, 160424);
  EXPECT_EQ(p.getAlgorithm(BinStr("1 2 840 113549 1 12 1 2"), cipher, mode, len), 0);
  EXPECT_EQ(cipher * 10000 + mode * 100 + len, 280005);
  EXPECT_EQ(p.getAlgorithm(BinStr("1 2 840 113549 1 5 13"), cipher, mode, len), 7);
  // The variables still held 28, 0 and 5 from the lookup before, which add up to 33. A sum of 0
  // shows that the failed lookup overwrote them rather than leaving the old row in place.
  EXPECT_EQ(cipher + mode + len, 0);
  BinStr ct, salt;
  // The lookup's own code 7 does not come through: encrypt and decrypt both report an unknown
  // algorithm as 1, and the text names the OID.
  EXPECT_EQ(p.encrypt(BinStr("1 2 840 113549 1 5 13"), BinStr("pw"), 1, BinStr("data"), ct, salt), 1);
  EXPECT_NE(p.getErrorMessage().find("bsAlgorithm(1 2 840 113549 1 5 13) is unknown algorithm."), -1);
  EXPECT_EQ(p.decrypt(BinStr("1 2 840 113549 1 5 13"), BinStr("pw"), salt, 1, ct, salt), 1);
}

// Every row: ours decrypts what `openssl enc` makes with the key and IV the
// KDF gives, and openssl decrypts ours; the salt is fresh for every call.
TEST(PPKCS12Pbe, BagEncryptionAgainstOpenssl) {
  struct Row {
    const char* oid;
    const char* enc;
    int keyLen;
    bool iv;
  };
  // Each key length is that of the openssl cipher named beside it, in octets. The RC4 rows take no
  // IV, so no -iv argument may be added for them.
  const Row rows[] = {
      {"1 2 840 113549 1 12 1 1", "rc4", 16, false},         {"1 2 840 113549 1 12 1 2", "rc4-40", 5, false},
      {"1 2 840 113549 1 12 1 3", "des-ede3-cbc", 24, true}, {"1 2 840 113549 1 12 1 4", "des-ede-cbc", 16, true},
      {"1 2 840 113549 1 12 1 5", "rc2-cbc", 16, true},      {"1 2 840 113549 1 12 1 6", "rc2-40-cbc", 5, true},
  };
  const std::string dir = zdtest::scratchDir();
  const BinStr password("Pass word 1");
  const BinStr plain("A private key, or a safe of certificates, of 51 bytes");
  zdtest::writeFile(dir + "/plain", zdtest::bytesOf(plain));
  for (const Row& r : rows) {
    PPKCS12 p;
    BinStr ct, salt, ct2, salt2, back;
    ASSERT_EQ(p.encrypt(BinStr(r.oid), password, 2048, plain, ct, salt), 0) << r.oid << p.getErrorMessage().c_str();
    ASSERT_EQ(p.encrypt(BinStr(r.oid), password, 2048, plain, ct2, salt2), 0);
    EXPECT_EQ(salt.getLength(), 8);
    // Key and IV both come from password, salt and count, so with a fixed password the salt is all
    // that keeps two encryptions from sharing them.
    EXPECT_NE(salt, salt2) << "salts are drawn, not derived";
    ASSERT_EQ(p.decrypt(BinStr(r.oid), password, salt, 2048, ct, back), 0) << r.oid;
    EXPECT_EQ(back, plain);

    BinStr key, iv;
    // The id separates the outputs drawn from the same password and salt: 1 gives the key, 2 the
    // IV. The IV is 8 octets because the CBC ciphers in the table work on 8-octet blocks; for the
    // RC4 rows it is derived but left out of the arguments.
    ASSERT_EQ(p.keyGenAsc(password, salt, 1, 2048, r.keyLen, key), 0);
    ASSERT_EQ(p.keyGenAsc(password, salt, 2, 2048, 8, iv), 0);
    // RC4 and RC2 live in openssl's legacy provider. Naming one provider stops the default one
    // from being loaded by itself, so both are named.
    const std::string args = std::string(" -provider legacy -provider default -") + r.enc + " -K " + hexOf(key) +
                             (r.iv ? " -iv " + hexOf(iv) : "");
    zdtest::writeFile(dir + "/ours", zdtest::bytesOf(ct));
    openssl("enc -d -in " + dir + "/ours -out " + dir + "/back" + args);
    EXPECT_EQ(zdtest::bin(zdtest::readFile(dir + "/back")), plain) << r.oid;
    // The other direction reuses the salt from our own encryption, because the key and IV in args
    // were derived from it.
    openssl("enc -e -in " + dir + "/plain -out " + dir + "/theirs" + args);
    ASSERT_EQ(p.decrypt(BinStr(r.oid), password, salt, 2048, bin(zdtest::readFile(dir + "/theirs")), back), 0);
    EXPECT_EQ(back, plain) << r.oid;
  }
}

TEST(PPKCS12Pbe, WrongPasswordIs4122) {
  PPKCS12 p;
  BinStr ct, salt, back("untouched");
  ASSERT_EQ(p.encrypt(BinStr("1 2 840 113549 1 12 1 3"), BinStr("right"), 10, BinStr("0123456789abcdef"), ct, salt), 0);
  // One wrong password in 256 can leave a valid padding: try a few.
  int refused = 0;
  for (char c = 'a'; c <= 'e'; ++c) {
    const int r = p.decrypt(BinStr("1 2 840 113549 1 12 1 3"), BinStr(std::string(1, c).c_str()), salt, 10, ct, back);
    if (r == 4122) ++refused;
    else EXPECT_EQ(r, 0);
  }
  // All five passwords are wrong, and one of them may slip through with a valid padding, so four
  // refusals are enough.
  EXPECT_GE(refused, 4);
  // A count over the bound is refused before anything is written.
  back = "untouched";
  EXPECT_EQ(p.decrypt(BinStr("1 2 840 113549 1 12 1 3"), BinStr("right"), salt, 20000000, ct, back), 2);
  EXPECT_EQ(back, BinStr("untouched"));
}

TEST(PPKCS12Mac, MakeAndVerify) {
  PPKCS12 p;
  const BinStr data("the authenticated safe");
  BinStr mac, salt;
  ASSERT_EQ(p.makeMac(BinStr("pw"), 2048, data, mac, salt), 0);
  EXPECT_EQ(mac.getLength(), 20);
  EXPECT_EQ(salt.getLength(), 20);
  EXPECT_EQ(p.verifyMac(BinStr("pw"), salt, 2048, data, mac), 0);
  // The same MAC by hand: HMAC-SHA1 under the id-3 key.
  BinStr key, expect;
  // Id 3 gives the MAC key, 20 octets long like the SHA-1 digest, from the salt that makeMac
  // returned.
  ASSERT_EQ(p.keyGenAsc(BinStr("pw"), salt, 3, 2048, 20, key), 0);
  QKMac m;
  ASSERT_EQ(m.GenerateMAC(44, key, data, expect), 0);
  EXPECT_EQ(mac, expect);

  // Each of these calls changes one input: the case of a letter, the count by one, the data by one
  // character. All give 2, the code for a MAC that does not match. The last call gives 1 instead,
  // because its count is refused and no key is derived.
  EXPECT_EQ(p.verifyMac(BinStr("pW"), salt, 2048, data, mac), 2);
  EXPECT_EQ(p.verifyMac(BinStr("pw"), salt, 2047, data, mac), 2);
  EXPECT_EQ(p.verifyMac(BinStr("pw"), salt, 2048, BinStr("the authenticated safe!"), mac), 2);
  EXPECT_EQ(p.verifyMac(BinStr("pw"), salt, 2147483647, data, mac), 1);
}

// Opens inherited accessors and members to the test, so that it can put the object into a used
// state and look at what reset leaves behind.
class PPKCS12Probe : public PPKCS12 {
 public:
  using PPKCS12::crlList;
  using PPKCS12::keyTable;
  using PPKCS12::otherCertList;
  int keyCount() const { return m_nKeyCount; }
  void setCount(int n) { m_nKeyCount = n; }
  const BinStr& password() const { return m_bsPassword; }
  const BinStr& keyBagAlgorithm() const { return m_bsKeyBagAlgorithm; }
  void setKeyBagAlgorithm(const char* oid) { m_bsKeyBagAlgorithm = oid; }
};

TEST(PPKCS12State, ResetKeepsPasswordAndEmptiesTables) {
  PPKCS12Probe p;
  EXPECT_EQ(p.keyBagAlgorithm(), BinStr("1 2 840 113549 1 12 1 3"));
  p.setPassword("secret");
  ASSERT_NE(p.keyTable(), nullptr);
  // Slot 3 is the last one covered by the count of 4 set below. Checking it after the reset shows
  // that the slots themselves are emptied and not just the count set to 0.
  p.keyTable()[3].m_bsKey = BinStr("key");
  // An empty SEQUENCE. The length is passed because the second octet is zero and would end a C
  // string early.
  p.otherCertList()->addComponent(BinStr("\x30\x00", 2));
  p.crlList()->addComponent(BinStr("\x30\x00", 2));
  p.setCount(4);
  p.setKeyBagAlgorithm("1 2 840 113549 1 12 1 6");
  p.reset();
  EXPECT_EQ(p.keyCount(), 0);
  EXPECT_TRUE(p.keyTable()[3].m_bsKey.isEmpty());
  EXPECT_EQ(p.otherCertList()->getComponentCount(), 0);
  EXPECT_EQ(p.crlList()->getComponentCount(), 0);
  EXPECT_EQ(p.keyBagAlgorithm(), BinStr("1 2 840 113549 1 12 1 3"));
  EXPECT_EQ(p.password(), BinStr("secret"));
}

}  // namespace
