// Refused input through the engine's KCDSA path: out-of-range s, r longer
// than the digest, malformed signature and key blobs.
#include <gtest/gtest.h>

#include "common/kcdsakeys.h"
#include "common/testutil.h"
#include "engine/core/zeft.h"
#include "engine/kcdsa/kcdsa.h"

using zdtest::Bytes;

namespace {

using zdtest::cat;
using zdtest::tlv;

// Proves first that a known signature and a freshly made one verify, so that the later refusals
// can be blamed on the change made to each input. Signatures that parse but carry an unacceptable
// r or s are expected to give 3116, and those whose encoding is wrong 3115. Damaged key blobs give
// 1107, from verifying and from signing alike.
TEST(KcdsaEngine, RefusedSignaturesAndKeys) {
  auto v = zdtest::readKcdsaFile("kcdsa1024_has160_kisa.txt");
  const KcdsaKey k = zdtest::kcdsaKey(v);
  const zdtest::KcdsaBlobs blobs = zdtest::kcdsaBlobs(k);
  const Bytes& pub = blobs.pub;
  const Bytes& priv = blobs.priv;
  const Bytes msg = zdtest::bytes(v["M"]);
  auto verify = [&](const Bytes& key, const Bytes& sig) {
    // data() of an empty vector may be null, so the empty case passes a real address with length
    // 0.
    static const uint8_t none = 0;
    return ZEFT_VerifyData(key.data(), static_cast<int>(key.size()), 141801, sig.empty() ? &none : sig.data(),
                           static_cast<int>(sig.size()), msg.data(), static_cast<int>(msg.size()));
  };
  const Bytes r = zdtest::hex(v["R"]), s = zdtest::hex(v["S"]), q = zdtest::hex(v["q"]);
  // The signature is a SEQUENCE of r as a BIT STRING, whose leading 0 says that no bits are
  // unused, and s as an INTEGER.
  const Bytes good = tlv(0x30, cat({tlv(0x03, cat({Bytes{0}, r})), tlv(0x02, s)}));
  ASSERT_EQ(verify(pub, good), 0);
  Bytes sig(64);
  // Goes in as the buffer size and comes back as the signature length, to which sig is then cut.
  int sigLen = 64;
  ASSERT_EQ(ZEFT_SignData(priv.data(), static_cast<int>(priv.size()), 141801, sig.data(), &sigLen, msg.data(),
                          static_cast<int>(msg.size())),
            0);
  sig.resize(static_cast<size_t>(sigLen));
  ASSERT_EQ(verify(pub, sig), 0);

  const Bytes bitR = tlv(0x03, cat({Bytes{0}, r}));
  struct Case {
    const char* what;
    Bytes sig;
    int code;
  } cases[] = {
      {"s = 0", tlv(0x30, cat({bitR, tlv(0x02, Bytes{0})})), 3116},
      {"s = q", tlv(0x30, cat({bitR, tlv(0x02, cat({Bytes{0}, q}))})), 3116},
      {"r of 21 octets", tlv(0x30, cat({tlv(0x03, cat({Bytes{0, 1}, r})), tlv(0x02, s)})), 3116},
      {"r with unused bits", tlv(0x30, cat({tlv(0x03, cat({Bytes{1}, r})), tlv(0x02, s)})), 3115},
      {"negative s", tlv(0x30, cat({bitR, tlv(0x02, cat({Bytes{0xff}, s}))})), 3115},
      {"s missing", tlv(0x30, bitR), 3115},
      {"r as INTEGER", tlv(0x30, cat({tlv(0x02, r), tlv(0x02, s)})), 3115},
      {"truncated", Bytes(good.begin(), good.end() - 1), 3115},
      {"trailing octet", cat({good, Bytes{0}}), 3115},
      {"empty", Bytes{}, 3115},
  };
  for (auto& c : cases) EXPECT_EQ(verify(pub, c.sig), c.code) << c.what;

  Bytes badLen = pub;
  badLen[3] ^= 0x01;  // the SEQUENCE's long-form length no longer matches
  Bytes trunc(pub.begin(), pub.end() - 1);
  Bytes shortPriv(priv.begin(), priv.end() - 2);
  EXPECT_EQ(verify(badLen, good), 1107);
  EXPECT_EQ(verify(trunc, good), 1107);
  EXPECT_EQ(ZEFT_SignData(shortPriv.data(), static_cast<int>(shortPriv.size()), 141801, sig.data(), &sigLen,
                          msg.data(), static_cast<int>(msg.size())),
            1107);
}

}  // namespace
