// The RFC 3217 key wraps.  Triple-DES both ways with OpenSSL's own
// implementation of the wrap (`openssl enc -des3-wrap`, random IV), over
// two-key (K1 K2 K1) and three-key CEKs; RC2 round trips over every
// variant; unwrapping every truncation, a changed octet, a wrong checksum,
// even parity and a length octet that does not fit the data fails.
#include "src/ASN1Pkix/keywrap/PKEKAlgorithm.h"

#include <gtest/gtest.h>

#include "common/binstr.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKRandom.h"

namespace {

using zdtest::bin;
using zdtest::binHex;
using zdtest::Bytes;
using zdtest::hexOf;

BinStr random(int n) {
  QKRandom r;
  BinStr out;
  r.GenerateRandom(13, n, out);
  return out;
}

BinStr withOddParity(const BinStr& key) {
  BinStr out;
  PKEKAlgorithm::setOddParity(key, out);
  return out;
}

std::string opensslWrap(const std::string& flags, const BinStr& kek, const BinStr& in) {
  const std::string src = zdtest::scratchDir() + "/wrap_in.bin", dst = zdtest::scratchDir() + "/wrap_out.bin";
  zdtest::writeFile(src, zdtest::bytesOf(in));
  zdtest::openssl("enc " + flags + " -des3-wrap -K " + hexOf(kek) + " -in " + src + " -out " + dst);
  return zdtest::toHex(zdtest::readFile(dst));
}

TEST(KeyWrapTripleDes, BothWaysWithOpenssl) {
  for (int keys : {2, 3}) {
    SCOPED_TRACE(keys);
    const BinStr kek = random(24);
    BinStr cek = withOddParity(random(24));
    if (keys == 2) {  // K1 K2 K1
      BinStr k = BinStr(cek.data(), 16);
      k += BinStr(cek.data(), 8);
      cek = k;
    }
    PKEKAlgorithm ours;
    ours.setKEK(kek);
    // Theirs, unwrapped by us.
    const BinStr theirs = binHex(opensslWrap("", kek, cek));
    ASSERT_EQ(theirs.getLength(), 40);
    BinStr out;
    ASSERT_EQ(ours.unwrapTripleDESKey(theirs, out), 0) << ours.getErrorMessage().c_str();
    EXPECT_EQ(out, cek);
    // Ours, unwrapped by openssl; two wraps differ (random IV).
    BinStr w1, w2;
    ASSERT_EQ(ours.wrapTripleDESKey(cek, w1), 0);
    ASSERT_EQ(ours.wrapTripleDESKey(cek, w2), 0);
    EXPECT_EQ(w1.getLength(), 40);
    EXPECT_NE(w1, w2);
    EXPECT_EQ(opensslWrap("-d", kek, w1), hexOf(cek));
    EXPECT_EQ(opensslWrap("-d", kek, w2), hexOf(cek));
  }
}

TEST(KeyWrapTripleDes, ParityAndRefusals) {
  const BinStr kek = random(24);
  PKEKAlgorithm p;
  p.setKEK(kek);
  // Even-parity octets are wrapped with bit 0 flipped.
  const BinStr even = binHex("000306090c0f11141b1d1e212224272b2d2e3033363c3f41");
  BinStr wrapped, out;
  ASSERT_EQ(p.wrapTripleDESKey(even, wrapped), 0);
  ASSERT_EQ(p.unwrapTripleDESKey(wrapped, out), 0);
  EXPECT_EQ(out, withOddParity(even));
  EXPECT_NE(out, even);
  // A sender that kept even parity (openssl does not adjust it): refused.
  const BinStr theirs = binHex(opensslWrap("", kek, even));
  EXPECT_EQ(p.unwrapTripleDESKey(theirs, out), 5);
  EXPECT_NE(p.getErrorMessage().find("Odd parity is incorrect."), -1);

  EXPECT_EQ(p.wrapTripleDESKey(random(16), wrapped), 1);
  EXPECT_NE(p.getErrorMessage().find("bsTBEKey is not 24."), -1);
  EXPECT_EQ(p.unwrapTripleDESKey(random(48), out), 1);
  // Without a key-encryption key nothing is wrapped under a key that would
  // be lost with the object.
  PKEKAlgorithm none;
  BinStr kept("kept");
  EXPECT_EQ(none.wrapTripleDESKey(withOddParity(random(24)), kept), 5);
  EXPECT_EQ(kept, BinStr("kept"));
  EXPECT_EQ(none.unwrapTripleDESKey(wrapped, kept), 6);
  EXPECT_EQ(PKEKAlgorithm::checkOddParity(withOddParity(even)), 0);
  EXPECT_EQ(PKEKAlgorithm::checkOddParity(even), 1);
}

TEST(KeyWrapTripleDes, DamagedWrappedKeys) {
  PKEKAlgorithm p;
  p.setKEK(random(24));
  BinStr wrapped, out;
  ASSERT_EQ(p.wrapTripleDESKey(withOddParity(random(24)), wrapped), 0);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(p.unwrapTripleDESKey(BinStr(wrapped.data(), n), out), 1) << n;
  for (int i = 0; i < 40; ++i) {
    BinStr d(wrapped);
    d.setAt(i, static_cast<unsigned char>(d.data()[i] ^ 0x40));
    out = BinStr("kept");
    EXPECT_EQ(p.unwrapTripleDESKey(d, out), 4) << i;
    EXPECT_EQ(out, BinStr("kept"));
  }
  PKEKAlgorithm other;
  other.setKEK(random(24));
  EXPECT_EQ(other.unwrapTripleDESKey(wrapped, out), 4);
}

// RFC 3217 4.2's LCEKPAD, wrapped by hand (the test's own two CBC passes),
// so that its length octet and padding can be anything.
BinStr rc2WrapRaw(const BinStr& kek, int rc2, const BinStr& lcekpad, bool goodChecksum = true) {
  QKHash h;
  BinStr digest;
  h.DigestData(5, lcekpad, digest, 1);
  BinStr data(lcekpad);
  BinStr icv(digest.data(), 8);
  if (!goodChecksum) icv.setAt(0, static_cast<unsigned char>(icv.data()[0] ^ 1));
  data += icv;
  const BinStr iv = random(8);
  QKEncrypt e;
  BinStr temp1, result;
  e.EncryptData(rc2, 4, kek, iv, data, temp1, 0);
  BinStr temp2(iv);
  temp2 += temp1;
  BinStr temp3(temp2);
  for (int i = 0; i < temp2.getLength(); ++i) temp3.setAt(i, temp2.data()[temp2.getLength() - 1 - i]);
  e.EncryptData(rc2, 4, kek, BinStr("4adda22c79e82105").fromHex(), temp3, result, 0);
  return result;
}

TEST(KeyWrapRC2, RoundTripsAndLengths) {
  struct Variant {
    int rc2;
    int kekLen;
  };
  for (Variant v : {Variant{23, 5}, Variant{24, 8}, Variant{25, 16}, Variant{26, 24}, Variant{27, 32}}) {
    PKEKAlgorithm p;
    p.setKEK(random(v.kekLen));
    for (int cekLen : {5, 7, 16, 0, 255}) {
      SCOPED_TRACE(std::to_string(v.rc2) + "/" + std::to_string(cekLen));
      const BinStr cek = random(cekLen);
      BinStr wrapped, out;
      ASSERT_EQ(p.wrapRC2Key(cek, v.rc2, wrapped), 0) << p.getErrorMessage().c_str();
      EXPECT_EQ(wrapped.getLength(), (cekLen + 1 + 7) / 8 * 8 + 16);
      ASSERT_EQ(p.unwrapRC2Key(wrapped, v.rc2, out), 0) << p.getErrorMessage().c_str();
      EXPECT_EQ(out, cek);
    }
  }
}

TEST(KeyWrapRC2, Refusals) {
  const BinStr kek = random(16);
  PKEKAlgorithm p;
  p.setKEK(kek);
  BinStr out("kept"), wrapped;
  EXPECT_EQ(p.unwrapRC2Key(random(36), 25, out), 1);
  EXPECT_NE(p.getErrorMessage().find("Wrapped content-encryption key is not multiple of 8 octets."), -1);
  EXPECT_EQ(p.unwrapRC2Key(random(16), 25, out), 1);
  EXPECT_EQ(p.wrapRC2Key(random(16), 28, wrapped), 1);
  EXPECT_NE(p.getErrorMessage().find("The algorithm(28) does not supported."), -1);
  EXPECT_EQ(p.wrapRC2Key(random(256), 25, wrapped), 6);
  PKEKAlgorithm none;
  EXPECT_EQ(none.wrapRC2Key(random(16), 25, wrapped), 5);
  EXPECT_EQ(out, BinStr("kept"));

  struct Case {
    const char* lcekpad;
    bool goodChecksum;
    int code;
  };
  const Case cases[] = {
      {"05 0102030405 aabb", true, 0},
      // Eight octets of padding after a one-octet key.
      {"01 01 0000000000000000 000000000000", true, 6},
      // The length octet claims more than follows.
      {"10 01020304050607", true, 8},
      {"05 0102030405 aabb", false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lcekpad);
    out = BinStr("kept");
    EXPECT_EQ(p.unwrapRC2Key(rc2WrapRaw(kek, 25, binHex(c.lcekpad), c.goodChecksum), 25, out), c.code)
        << p.getErrorMessage().c_str();
    if (c.code == 0) {
      EXPECT_EQ(hexOf(out), "0102030405");
    }
    if (c.code != 0) {
      EXPECT_EQ(out, BinStr("kept"));
    }
  }
  // Every truncation of a good wrap fails.
  ASSERT_EQ(p.wrapRC2Key(random(16), 25, wrapped), 0);
  for (int n = 0; n < wrapped.getLength(); ++n) EXPECT_NE(p.unwrapRC2Key(BinStr(wrapped.data(), n), 25, out), 0) << n;
}

}  // namespace
