// The iterated digest and MAC chain that the password-based derivations
// run: against the one-shot calls looped by hand, and the MAC chain against
// the PBKDF2-HMAC-SHA1 vectors of RFC 6070 (one block: F(P, S, c, 1)).
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"

#include <gtest/gtest.h>

#include "common/binstr.h"

namespace {

using zdtest::binHex;
using zdtest::hexOf;

// Runs a whole digest or MAC chain in one call and rebuilds the same value by a second route. In
// the digest chain the output of one pass is the input of the next, and only the last digest is
// kept. The MAC chain also feeds each MAC back in as data under one key, but its result is the XOR
// of all the rounds. The key, data and count go in and one value comes out, so comparing hex text
// is enough. Algorithm numbers that cannot run a chain must return their own codes.
TEST(QKHashRepeat, EqualsLoopedDigest) {
  for (int alg : {3, 5, 6, 9}) {
    for (int count : {2, 3, 64, 1000}) {
      QKHash h;
      BinStr fast, slow;
      const BinStr in("password followed by salt, longer than one block of sixty-four octets ......");
      ASSERT_EQ(h.DigestData(alg, in, fast, count), 0) << h.getErrorMsg().c_str();
      ASSERT_EQ(h.DigestData(alg, in, slow, 1), 0);
      // The loop starts at 1 because the first digest is already made: count 3 leaves two more
      // passes. BinStr(slow) is a separate temporary, so input and output are not the same object.
      for (int i = 1; i < count; ++i) ASSERT_EQ(h.DigestData(alg, BinStr(slow), slow, 1), 0);
      EXPECT_EQ(hexOf(fast), hexOf(slow)) << "alg " << alg << " count " << count;
    }
  }
  QKHash h;
  BinStr out;
  EXPECT_EQ(h.DigestData(7, BinStr("x"), out, 5), 1);
  EXPECT_EQ(h.DigestData(44, BinStr("x"), out, 5), 3);  // a MAC number is no digest
}

TEST(QKMacChain, Rfc6070) {
  struct V {
    std::string p, s;
    int c;
    const char* dk;
  };
  const V v[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a96"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const V& t : v) {
    QKMac m;
    BinStr f;
    // The length is passed explicitly because the last vector has a zero octet inside its password
    // and salt, where a C string would end.
    BinStr data(t.s.data(), static_cast<int>(t.s.size()));
    // PBKDF2 appends the block index to the salt as four big-endian octets; index 1 makes the
    // chain yield the first block.
    data += binHex("00000001");
    ASSERT_EQ(m.GenerateMACChain(44, BinStr(t.p.data(), static_cast<int>(t.p.size())), data, t.c, f), 0)
        << m.getErrorMsg().c_str();
    // The last vector lists 16 octets while HMAC-SHA1 gives 20, so 32 of the 40 hex digits are
    // compared there.
    EXPECT_EQ(hexOf(f).substr(0, std::string(t.dk).size()), t.dk) << t.c;
  }
}

// PBKDF2-HMAC-SHA256's first block against `openssl kdf PBKDF2`.
TEST(QKMacChain, Sha256AgainstOpenssl) {
  for (int iter : {1, 2, 1000, 4096}) {
    QKMac m;
    BinStr f;
    BinStr data("NaCl salt");
    data += binHex("00000001");
    ASSERT_EQ(m.GenerateMACChain(45, BinStr("pass word"), data, iter, f), 0);
    // A key of 32 octets is exactly one SHA-256 output, so openssl derives the first block and
    // nothing more.
    std::string out = zdtest::openssl("kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt 'pass:pass word' "
                                      "-kdfopt 'salt:NaCl salt' -kdfopt iter:" + std::to_string(iter) + " PBKDF2");
    std::string expect;
    // Keeping only hex digits, in lower case, turns output such as 0A:1B into 0a1b, the form
    // compared below.
    for (char c : out)
      if (std::isxdigit(static_cast<unsigned char>(c))) expect += static_cast<char>(std::tolower(c));
    EXPECT_EQ(hexOf(f), expect) << iter;
  }
}

// HMAC-SHA1 and HMAC-SHA256 chains, keys shorter and longer than a block.
TEST(QKMacChain, EqualsLoopedMac) {
  const std::string longKey(100, 'k');
  for (int alg : {44, 45}) {
    // A 100-octet key exceeds the 64-octet HMAC block and is hashed first; the empty key is the
    // other extreme.
    for (const std::string& key : {std::string("pw"), longKey, std::string()}) {
      QKMac m;
      BinStr chain, u, acc;
      const BinStr k(key.data(), static_cast<int>(key.size()));
      ASSERT_EQ(m.GenerateMAC(alg, k, BinStr("seed"), u), 0);
      ASSERT_EQ(m.GenerateMACChain(alg, k, BinStr("seed"), 5, chain), 0) << alg << m.getErrorMsg().c_str();
      // The accumulator starts as the first MAC, and four more rounds are folded in, which makes
      // the five asked for.
      acc = u;
      for (int j = 1; j < 5; ++j) {
        ASSERT_EQ(m.GenerateMAC(alg, k, BinStr(u), u), 0);
        BinStr x;
        for (int i = 0; i < u.getLength(); ++i) x += static_cast<char>(acc.data()[i] ^ u.data()[i]);
        acc = x;
      }
      EXPECT_EQ(hexOf(chain), hexOf(acc)) << "alg " << alg << " key " << key.size();
    }
  }
  QKMac m;
  BinStr out;
  EXPECT_EQ(m.GenerateMACChain(7, BinStr("k"), BinStr("d"), 2, out), 1);
  EXPECT_EQ(m.GenerateMACChain(42, BinStr("k"), BinStr("d"), 2, out), 2);  // DES CBC-MAC: no chain
}

}  // namespace
