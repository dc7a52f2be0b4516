// Refused input through the engine's ECDSA path: each malformed or
// out-of-range signature or key gets the engine's code, never "valid".
#include <gtest/gtest.h>

#include "engine/core/zeft.h"
#include "engine/ec/ec_testutil.h"
#include "engine/ec/ecdsa.h"
#include "engine/hash/hash.h"

using namespace ectest;
using zdtest::Bytes;

namespace {

// The length is a single octet, so content must stay below 128 octets; the largest built here, a
// key with its unused-bits octet, has 58.
Bytes der(uint8_t tag, const Bytes& content) {
  Bytes out;
  out.push_back(tag);
  out.push_back(static_cast<uint8_t>(content.size()));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// DER integers are signed, so a value whose top bit is set gets a leading 00: 80 becomes 02 02 00
// 80. Zero comes out as 02 01 00.
Bytes integer(const BigNum* v) {
  Bytes b = bnBytes(v);
  if (b.empty() || b[0] & 0x80) b.insert(b.begin(), 0);
  return der(0x02, b);
}

// A good key and signature are made through the engine, then changed one property at a time.
// Signatures that do not parse as exactly two INTEGERs expect 3115, while parsed values out of
// range expect 3116. For keys, a bad BIT STRING wrapper expects 1107 and a point that does not
// decode 3116.
TEST(EcdsaEngine, RefusedSignaturesAndKeys) {
  EcCurve c;
  EC_SetCurveP224(&c);
  EcKey key;
  ASSERT_EQ(EC_GenerateKeyPair(&c, &key), 1);
  // The writer called with a null buffer only returns the length, which sizes the buffer for the
  // second call.
  Bytes pub(static_cast<size_t>(EC_WritePublicKey(&key, nullptr)));
  EC_WritePublicKey(&key, pub.data());
  Bytes priv(static_cast<size_t>(EC_WritePrivateKey(&key.d, nullptr)));
  EC_WritePrivateKey(&key.d, priv.data());
  const Bytes msg = zdtest::bytes("refused input");
  Bytes sig(80);
  // sigLen goes in as the capacity of the buffer and comes back as the length written.
  int sigLen = 80;
  ASSERT_EQ(ZEFT_SignData(priv.data(), static_cast<int>(priv.size()), 171412, sig.data(), &sigLen, msg.data(),
                          static_cast<int>(msg.size())),
            0);
  sig.resize(static_cast<size_t>(sigLen));
  BigNum r, s;
  BigNum* rs[2] = {&r, &s};
  ASSERT_EQ(ECDSA_ReadSignature(rs, 2, sig.data(), sigLen), 1);
  auto verify = [&](const Bytes& k, const Bytes& sg) {
    // data() of an empty vector may be null, so the empty case passes a real address with length
    // 0.
    static const uint8_t none = 0;
    return ZEFT_VerifyData(k.data(), static_cast<int>(k.size()), 171412, sg.empty() ? &none : sg.data(),
                           static_cast<int>(sg.size()), msg.data(), static_cast<int>(msg.size()));
  };
  // The unmodified pair must verify first; otherwise the refusals below would prove nothing about
  // the changes.
  ASSERT_EQ(verify(pub, sig), 0);

  BigNum zero, big, t;
  BN_SetWord(&zero, 0);
  BN_SetWord(&t, 1);
  // 2^232 takes 30 octets where a coordinate has 28.
  BN_ShiftLeft(&big, &t, 232);  // longer than the field
  Bytes ri = integer(&r), si = integer(&s);
  // Drop the sign octet or make it negative-looking.
  Bytes negR = zdtest::cat({Bytes(ri.begin(), ri.begin() + 2), Bytes(ri.begin() + 3, ri.end())});
  // The length octet must match the shortened content, or the case would fail on its length and
  // not on its sign: 31 octets in all become 30, so the length is 28.
  negR[1] = static_cast<uint8_t>(negR.size() - 2);
  // If r had no sign octet, the line above removed its top octet instead; setting this bit makes
  // the INTEGER negative in both cases.
  negR[2] |= 0x80;
  Bytes padded = ri;  // a non-minimal INTEGER
  // The extra 00 is superfluous either way: it precedes an existing 00 or an octet whose top bit
  // is already clear.
  padded.insert(padded.begin() + 2, 0);
  padded[1] = static_cast<uint8_t>(padded.size() - 2);
  struct Case {
    const char* what;
    Bytes sig;
    int code;
  } cases[] = {
      {"r = 0", der(0x30, cat({integer(&zero), si})), 3116},
      {"s = 0", der(0x30, cat({ri, integer(&zero)})), 3116},
      {"r = n", der(0x30, cat({integer(&c.order), si})), 3116},
      {"s = n", der(0x30, cat({ri, integer(&c.order)})), 3116},
      {"r longer than the field", der(0x30, cat({integer(&big), si})), 3116},
      {"one INTEGER", der(0x30, ri), 3115},
      {"three INTEGERs", der(0x30, cat({ri, si, si})), 3115},
      {"negative r", der(0x30, cat({negR, si})), 3115},
      {"non-minimal r", der(0x30, cat({padded, si})), 3115},
      {"trailing octet", cat({sig, Bytes{0}}), 3115},
      {"truncated", Bytes(sig.begin(), sig.end() - 1), 3115},
      {"empty", Bytes{}, 3115},
      {"SET instead of SEQUENCE", der(0x31, cat({ri, si})), 3115},
  };
  for (auto& cs : cases) EXPECT_EQ(verify(pub, cs.sig), cs.code) << cs.what;

  const int L = EC_CoordLen(&c);
  Bytes inf(static_cast<size_t>(2 * L + 1));
  // 04 followed by zero coordinates is how these tests write the point at infinity.
  inf[0] = 4;
  Bytes noRoot;
  {
    Bytes cx(static_cast<size_t>(L + 1));
    cx[0] = 2;
    BigNum x;
    BN_Copy(&x, &c.gx);
    EcPoint p;
    BigNum in;
    // About half of all x have no point on the curve, so stepping up from the x of G soon finds
    // one the decoder refuses. The fixed-width write keeps leading zeros, so the encoding has its
    // right length and fails only for its value.
    for (int i = 0; i < 32 && noRoot.empty(); ++i) {
      BN_AddWord(&x, &x, 1);
      BN_ToBytesFixed(cx.data() + 1, &x, L);
      bnFrom(&in, cx);
      if (!c.decodePoint(&c, &p, &in)) noRoot = cx;
    }
  }
  ASSERT_FALSE(noRoot.empty());
  Bytes unusedBits = pub;
  // Octet 2 of the blob is the BIT STRING's count of unused bits, after tag and length; a
  // whole-octet key needs 0 there.
  unusedBits[2] = 1;
  Bytes octetString = pub;
  octetString[0] = 0x04;
  struct KeyCase {
    const char* what;
    Bytes key;
    int code;
  } keys[] = {
      {"the point at infinity", der(0x03, cat({Bytes{0}, inf})), 3116},
      {"x without a square root", der(0x03, cat({Bytes{0}, noRoot})), 3116},
      {"unused bits", unusedBits, 1107},
      {"OCTET STRING", octetString, 1107},
      {"truncated", Bytes(pub.begin(), pub.end() - 1), 1107},
      {"trailing octet", cat({pub, Bytes{0}}), 1107},
  };
  // The signature is the good one throughout, so each refusal comes from the key.
  for (auto& k : keys) EXPECT_EQ(verify(k.key, sig), k.code) << k.what;
}

}  // namespace

// A private blob sized by the length function is exactly what the writer
// puts there, so signing takes it; the values straddle every octet edge
// (bit lengths 8 i - 1, 8 i and 8 i + 1).
TEST(EcdsaEngine, PrivateKeyLengthMatchesWriter) {
  EcCurve c;
  EC_SetCurveP224(&c);
  const Bytes msg = zdtest::bytes("sized by the length function");
  BigNum one;
  BN_SetWord(&one, 1);
  // With 9 bits, for example, the two variants are 100 and 1FF hex, so each length is tried at
  // both of its ends.
  for (int bits = 1; bits <= 224; ++bits) {
    for (int variant = 0; variant < 2; ++variant) {
      SCOPED_TRACE(std::to_string(bits) + (variant ? " bits, all ones" : " bits, top bit only"));
      BigNum d, t;
      BN_ShiftLeft(&d, &one, bits - 1);
      if (variant) {
        BN_ShiftLeft(&t, &one, bits);
        BN_SubWord(&d, &t, 1);
      }
      // The order of P-224 is just below 2^224, so 224 one bits exceed it and are skipped, while
      // 2^223 stays.
      if (BN_CompareMagnitude(&d, &c.order) >= 0) continue;
      const int want = EC_WritePrivateKey(&d, nullptr);
      ASSERT_EQ(EC_PrivateKeyDerLength(&d), want);
      Bytes priv(static_cast<size_t>(EC_PrivateKeyDerLength(&d)), 0xEE);
      ASSERT_EQ(EC_WritePrivateKey(&d, priv.data()), want);
      // The content carries no sign octet even when the top bit is set: 8 bits give length 1 and 9
      // bits give 2.
      ASSERT_EQ(priv[1], (bits + 7) / 8);
      BigNum back;
      ASSERT_EQ(EC_ReadPrivateKey(&back, priv.data(), static_cast<int>(priv.size())), 1);
      EXPECT_TRUE(BN_Equal(&back, &d));
      Bytes sig(80);
      int sigLen = 80;
      EXPECT_EQ(ZEFT_SignData(priv.data(), static_cast<int>(priv.size()), 171412, sig.data(), &sigLen, msg.data(),
                              static_cast<int>(msg.size())),
                0);
    }
  }
}
