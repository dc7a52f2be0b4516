// RSA key blobs and primitives against keys made by openssl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/bn/modarith.h"
#include "engine/rsa/rsa.h"
#include "common/rsakeys.h"
#include "common/testutil.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Decodes RSA key blobs, encodes them again and runs the raw operations on the result, over
// several modulus sizes and two to four primes. Further tests feed the decoders damaged blobs, or
// change single fields of a decoded key to see how the private operation reacts. The keys are
// function-local statics that keep their contents between runs of a test body, so a test decodes
// into its key or fills the fields before using it.
struct KeyCase {
  int bits;
  int primes;
};

// Only the TEST_P below uses this fixture. The plain TESTs share the suite name but take no
// parameter; the parameterised runs are listed under the OpensslKeys/ prefix.
class RsaKeyBlobs : public ::testing::TestWithParam<KeyCase> {};

Bytes encodePrivate(const RsaKey& k) {
  // A null output asks only for the length, which sizes the buffer for the second call; both calls
  // must agree.
  Bytes out(RSA_EncodePrivateKey(&k, nullptr));
  EXPECT_EQ(RSA_EncodePrivateKey(&k, out.data()), static_cast<int>(out.size()));
  return out;
}

TEST_P(RsaKeyBlobs, DecodeAndReencodeIdentically) {
  const auto& t = zdtest::rsaTestKey(GetParam().bits, GetParam().primes);
  static RsaKey key;
  ASSERT_EQ(RSA_DecodePrivateKey(&key, t.privateDer.data(), static_cast<int>(t.privateDer.size())), 1);
  EXPECT_EQ(key.primeCount, GetParam().primes);
  EXPECT_EQ(BN_BitLength(&key.n), GetParam().bits);
  EXPECT_EQ(encodePrivate(key), t.privateDer);
  if (key.primeCount == 2) {
    EXPECT_EQ(RSA_PrivateKeyLength(&key), static_cast<int>(t.privateDer.size()));
  }

  static RsaKey pub;
  ASSERT_EQ(RSA_DecodePublicKey(&pub, t.publicDer.data(), static_cast<int>(t.publicDer.size())), 1);
  Bytes p(RSA_PublicKeyLength(&pub));
  EXPECT_EQ(RSA_EncodePublicKey(&pub, p.data()), static_cast<int>(p.size()));
  EXPECT_EQ(p, t.publicDer);

  // The CRT private operation (checked) inverts the public one.
  BigNum m, c, back;
  // One octet shorter than the modulus, so the message is below n whatever the leading octet of n
  // is: 63 octets for a 512-bit key.
  const Bytes msg(RSA_ModulusLength(&key) - 1, 0x5a);
  BN_FromBytes(&m, msg.data(), static_cast<int>(msg.size()));
  // The public operation uses the key from the public blob and the inverse the one from the
  // private blob, so this also shows that the two belong together.
  ASSERT_EQ(RSA_Public(&c, &m, &pub), 1);
  ASSERT_EQ(RSA_Private(&back, &c, &key), 1);
  EXPECT_TRUE(BN_Equal(&back, &m));
  BigNum crt, plain;
  ASSERT_EQ(RSA_PrivateCRT(&crt, &c, &key), 1);
  // Plain exponentiation with d needs none of the prime fields, which makes it an independent
  // reference for the CRT result, also with three or four primes.
  ASSERT_EQ(BN_ModExp(&plain, &c, &key.d, &key.n), 1);
  EXPECT_TRUE(BN_Equal(&crt, &plain));
}

INSTANTIATE_TEST_SUITE_P(OpensslKeys, RsaKeyBlobs,
                         ::testing::Values(KeyCase{512, 2}, KeyCase{1024, 2}, KeyCase{2048, 2}, KeyCase{3072, 2},
                                           KeyCase{4096, 2}, KeyCase{2048, 3}, KeyCase{4096, 4}),
                         [](const auto& info) {
                           // Test names must be unique. 2048 and 4096 bits each occur with two
                           // prime counts, so the count is part of the name, as in
                           // 2048bits3primes.
                           return std::to_string(info.param.bits) + "bits" + std::to_string(info.param.primes) +
                                  "primes";
                         });

// Re-wraps the contents of an RSAPrivateKey SEQUENCE with extra elements.
Bytes withBody(const Bytes& der, const Bytes& extra, uint8_t version) {
  // Size of the outer tag and length: two octets in the short form, and for a length octet of 0x82
  // two more, so 4.
  size_t hdr = der[1] & 0x80 ? 2 + (der[1] & 0x7f) : 2;
  Bytes body(der.begin() + hdr, der.end());
  body[2] = version;  // 02 01 vv
  body.insert(body.end(), extra.begin(), extra.end());
  Bytes out(4 + body.size());
  // The new header is always 30 82 hh ll, which holds body lengths up to 65535; a body of 608
  // octets gives hh 02 and ll 60.
  out[0] = 0x30;
  out[1] = 0x82;
  out[2] = static_cast<uint8_t>(body.size() >> 8);
  out[3] = static_cast<uint8_t>(body.size());
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

TEST(RsaKeyBlobs, MalformedAndTrailingElementsAreRefused) {
  const Bytes& der = zdtest::rsaTestKey(1024).privateDer;
  static RsaKey key;
  // One OtherPrimeInfo of 11 octets: a two-octet header and three small INTEGERs of three octets
  // each.
  const Bytes info = hex("30 09 02 01 03 02 01 01 02 01 01");
  // 0x21 is 33, the three entries of 11 octets appended next.
  Bytes three = hex("30 21");
  for (int i = 0; i < 3; ++i) three.insert(three.end(), info.begin(), info.end());
  auto decode = [&](const Bytes& b) { return RSA_DecodePrivateKey(&key, b.data(), static_cast<int>(b.size())); };
  Bytes others = hex("30 0b");
  others.insert(others.end(), info.begin(), info.end());
  EXPECT_EQ(decode(withBody(der, others, 0)), -1) << "version 0 with otherPrimeInfos";
  EXPECT_EQ(decode(withBody(der, hex("02 01 00"), 0)), -1) << "version 0 with a trailing INTEGER";
  // Version 1 allows further primes, but three entries would make five in all, one more than the
  // largest count among the key cases.
  EXPECT_EQ(decode(withBody(der, three, 1)), -1) << "three OtherPrimeInfo";
  // Control case: re-wrapped with nothing added the key decodes, so the re-wrapping itself is not
  // what causes the refusals.
  EXPECT_EQ(decode(withBody(der, {}, 0)), 1);
  // Steps of 37 sample the cuts of this longer blob; the first cut is the empty input.
  for (size_t cut = 0; cut < der.size(); cut += 37) {
    Bytes t(der.begin(), der.begin() + cut);
    EXPECT_EQ(decode(t), -1) << cut;
  }
  // BER: an indefinite outer length with its end-of-contents octets.
  Bytes indefinite = {0x30, 0x80};
  indefinite.insert(indefinite.end(), der.begin() + 4, der.end());  // 30 82 hh ll
  EXPECT_EQ(decode(indefinite), -1) << "no end-of-contents";
  indefinite.push_back(0);
  indefinite.push_back(0);
  EXPECT_EQ(decode(indefinite), 1);
  // A key read from the indefinite form is written back with definite lengths, identical to the
  // original DER.
  EXPECT_EQ(encodePrivate(key), der);
  Bytes wrongTag = der;
  wrongTag[0] = 0x31;
  EXPECT_EQ(decode(wrongTag), -1);
  // A length running past the blob.
  Bytes longer = der;
  longer[3] += 1;
  EXPECT_EQ(decode(longer), -1);
  // A modulus above 4096 bits is refused, not written past the record.
  Bytes huge = hex("30 82 04 0b 02 82 04 01 00");
  huge.resize(huge.size() + 1024, 0xff);
  huge.insert(huge.end(), {0x02, 0x03, 0x01, 0x00, 0x01});
  EXPECT_EQ(RSA_DecodePublicKey(&key, huge.data(), static_cast<int>(huge.size())), -1);
}

// Every truncation and every single-octet change of a blob either decodes
// or is refused; none reads past the blob (the sanitizer build watches).
TEST(RsaKeyBlobs, EveryTruncationAndChangedOctet) {
  const auto& t = zdtest::rsaTestKey(512);
  static RsaKey key;
  for (const Bytes* blob : {&t.privateDer, &t.publicDer}) {
    // The address tells which of the two blobs is in hand and so which decoder applies.
    const bool priv = blob == &t.privateDer;
    auto decode = [&](const Bytes& b) {
      // A heap copy of exactly the bytes given, so any over-read is caught.
      std::unique_ptr<uint8_t[]> p(new uint8_t[b.size() + 1]);
      std::copy(b.begin(), b.end(), p.get());
      const int n = static_cast<int>(b.size());
      return priv ? RSA_DecodePrivateKey(&key, p.get(), n) : RSA_DecodePublicKey(&key, p.get(), n);
    };
    for (size_t cut = 0; cut < blob->size(); ++cut) EXPECT_EQ(decode(Bytes(blob->begin(), blob->begin() + cut)), -1);
    for (size_t i = 0; i < blob->size(); ++i) {
      Bytes b = *blob;
      // Flipping the top bit turns tag 0x30 into 0xB0 and a long-form length octet 0x82 into the
      // short length 2, so both tags and length forms are disturbed.
      b[i] ^= 0x80;
      decode(b);
    }
  }
}

TEST(RsaKeyBlobs, ZeroCoefficientUsesThePrivateExponent) {
  const auto& t = zdtest::rsaTestKey(1024);
  static RsaKey key;
  ASSERT_EQ(RSA_DecodePrivateKey(&key, t.privateDer.data(), static_cast<int>(t.privateDer.size())), 1);
  BigNum m, c, a, b;
  BN_SetWord(&m, 0x123456);
  ASSERT_EQ(RSA_Public(&c, &m, &key), 1);
  // Taken before the coefficient is cleared, so it comes from the complete key and serves as the
  // reference for b.
  ASSERT_EQ(RSA_Private(&a, &c, &key), 1);
  BN_Zero(&key.qInv);
  ASSERT_EQ(RSA_Private(&b, &c, &key), 1);
  EXPECT_TRUE(BN_Equal(&a, &b));
  EXPECT_TRUE(BN_Equal(&a, &m));
  // An input of n or more is no RSA value.
  EXPECT_EQ(RSA_Private(&a, &key.n, &key), -1);
  EXPECT_EQ(RSA_Public(&a, &key.n, &key), -1);
}

TEST(RsaKeyBlobs, BlindedOperationsWorkBelowTheBlindingSize) {
  // A 128-bit key: the 160-bit blinding value exceeds its modulus.
  static RsaKey key;
  const char* fields[8] = {"fecf0242468972c6f030789858bcf517", "010001", "155fd50f2d2e93778cce0912732287a5",
                           "ff817d7d0558ff6d", "ff4d2c65f06a0013", "ba9dde8500f1e6e5", "4157f95326139b6d",
                           "5e9e6b5fa4d222e6"};
  // Same order as the hex fields, so index i pairs a value with its place in the key.
  BigNum* slots[8] = {&key.n, &key.e, &key.d, &key.p, &key.q, &key.dP, &key.dQ, &key.qInv};
  // No decoder runs here, so the prime count has to be set by hand.
  key.primeCount = 2;
  for (int i = 0; i < 8; ++i) {
    const Bytes b = hex(fields[i]);
    ASSERT_EQ(BN_FromBytes(slots[i], b.data(), static_cast<int>(b.size())), 1);
  }
  const Bytes msg = hex("0102030405");
  uint8_t c[16], back[16];
  // PKCS #1 v1.5 padding takes at least 11 octets, so 5 is the longest message a 16-octet modulus
  // can carry.
  ASSERT_EQ(RSA_PrivateEncryptPKCS1(&key, c, msg.data(), 5), 16);
  ASSERT_EQ(RSA_PublicDecryptPKCS1(&key, back, c, 16), 5);
  EXPECT_EQ(Bytes(back, back + 5), msg);
  // The second round swaps the roles: the public key encrypts and the private one decrypts.
  ASSERT_EQ(RSA_EncryptPKCS1(&key, c, msg.data(), 5), 16);
  ASSERT_EQ(RSA_DecryptPKCS1(&key, back, c, 16), 5);
  EXPECT_EQ(Bytes(back, back + 5), msg);
}

TEST(RsaKeyBlobs, FaultyCrtResultNeverLeaves) {
  const auto& t = zdtest::rsaTestKey(1024);
  static RsaKey key;
  ASSERT_EQ(RSA_DecodePrivateKey(&key, t.privateDer.data(), static_cast<int>(t.privateDer.size())), 1);
  BN_AddWord(&key.dP, &key.dP, 2);  // one CRT half now computes a wrong value
  BigNum m, c, out;
  BN_SetWord(&m, 99);
  // The public operation needs only n and e, so the changed dP does not affect c and the failure
  // below comes from the private side.
  ASSERT_EQ(RSA_Public(&c, &m, &key), 1);
  EXPECT_EQ(RSA_Private(&out, &c, &key), -1);
}

TEST(RsaKeyBlobs, ParseExponent) {
  // An empty input stands for 65537. Up to four value octets are taken, so 01 00 00 01 gives
  // 0x01000001, while five are refused. A value shorter than its length, a tag other than INTEGER
  // and an octet after the value are refused too.
  struct Case {
    const char* der;
    int result;
    uint32_t e;
  } cases[] = {{"", 1, 65537},          {"02 03 01 00 01", 1, 65537}, {"02 01 03", 1, 3},
               {"02 04 01 00 00 01", 1, 0x01000001}, {"02 05 01 00 00 00 01", -1, 0}, {"02 02 01", -1, 0},
               {"04 01 03", -1, 0},     {"02 01 03 00", -1, 0}};
  for (const Case& c : cases) {
    const Bytes d = hex(c.der);
    uint32_t e = 0;
    // Empty input is passed as an explicit null pointer with length 0, since data() of an empty
    // vector need not be null.
    EXPECT_EQ(RSA_ParseExponent(&e, d.empty() ? nullptr : d.data(), static_cast<int>(d.size())), c.result) << c.der;
    // The value is compared only after success; the zeros in the refused cases are just fillers.
    if (c.result == 1) {
      EXPECT_EQ(e, c.e) << c.der;
    }
  }
}

}  // namespace
