// Key setup rules of each cipher: the DES weak-key list and what triple DES
// does with it, the RC2 length clamps, and the refused key sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "common/testutil.h"
#include "engine/cipher/aria.h"
#include "engine/cipher/des.h"
#include "engine/cipher/rc2.h"
#include "engine/cipher/rc4.h"
#include "engine/cipher/seed.h"

using zdtest::Bytes;
using zdtest::hex;
using zdtest::toHex;

namespace {

// FIPS 74: the four weak keys, then the six semi-weak pairs.
const char* const kWeak[] = {"0101010101010101", "fefefefefefefefe", "e0e0e0e0f1f1f1f1", "1f1f1f1f0e0e0e0e"};
const char* const kSemiWeak[][2] = {
    {"01fe01fe01fe01fe", "fe01fe01fe01fe01"}, {"1fe01fe00ef10ef1", "e01fe01ff10ef10e"},
    {"01e001e001f101f1", "e001e001f101f101"}, {"1ffe1ffe0efe0efe", "fe1ffe1ffe0efe0e"},
    {"011f011f010e010e", "1f011f010e010e01"}, {"e0fee0fef1fef1fe", "fee0fee0fef1fef1"}};

uint64_t encrypt(const zd::DesKeySchedule& ks, uint64_t x) {
  uint32_t b[2];
  std::memcpy(b, &x, 8);
  zd::DES_EncryptBlock(&ks, b);
  std::memcpy(&x, b, 8);
  return x;
}
zd::DesKeySchedule schedule(const std::string& keyHex) {
  zd::DesKeySchedule ks;
  zd::DES_ScheduleKey(&ks, hex(keyHex).data());
  return ks;
}

// Each listed key really is weak (encryption is its own inverse) or
// semi-weak (the pair undo each other), and DES_SetKey refuses it, also with
// other parity bits, without touching the schedule.
TEST(DesKey, WeakAndSemiWeakKeysAreRefused) {
  std::vector<std::string> all(std::begin(kWeak), std::end(kWeak));
  for (const auto& p : kSemiWeak) all.insert(all.end(), {p[0], p[1]});
  for (const char* k : kWeak) {
    auto ks = schedule(k);
    EXPECT_EQ(encrypt(ks, encrypt(ks, 0x0123456789abcdefULL)), 0x0123456789abcdefULL) << k;
  }
  for (const auto& p : kSemiWeak) {
    auto a = schedule(p[0]), b = schedule(p[1]);
    EXPECT_EQ(encrypt(b, encrypt(a, 0x0123456789abcdefULL)), 0x0123456789abcdefULL) << p[0];
  }
  for (const auto& k : all)
    for (uint8_t parity : {0x00, 0x01}) {
      Bytes key = hex(k);
      for (auto& c : key) c = static_cast<uint8_t>((c & 0xfe) | parity);
      zd::DesKeySchedule ks;
      std::memset(&ks, 0x5a, sizeof ks);
      EXPECT_EQ(zd::DES_IsWeakKey(key.data()), 1) << toHex(key);
      EXPECT_EQ(zd::DES_SetKey(&ks, key.data()), -2) << toHex(key);
      EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(&ks), 8), "5a5a5a5a5a5a5a5a");
    }
  zd::DesKeySchedule ks;
  EXPECT_EQ(zd::DES_SetKey(&ks, hex("0123456789abcdef").data()), 1);
  EXPECT_EQ(zd::DES_SetKey(&ks, hex("0101010101010180").data()), 1);  // near a weak key, not one
}

TEST(DesKey, TripleDesKeysAndEquivalences) {
  const Bytes k1 = hex("0123456789abcdef"), k2 = hex("23456789abcdef01"), k3 = hex("456789abcdef0123");
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes k;
    for (const auto& p : parts) k.insert(k.end(), p.begin(), p.end());
    return k;
  };
  // A weak K2 stops the setup after K1: K2 and K3 are not written.
  zd::Des3KeySchedule t;
  std::memset(&t, 0x5a, sizeof t);
  EXPECT_EQ(zd::DES3_SetKey(&t, join({k1, hex("fefefefefefefefe"), k3}).data()), -2);
  zd::DesKeySchedule d1;
  zd::DES_SetKey(&d1, k1.data());
  EXPECT_EQ(std::memcmp(&t.k[0], &d1, sizeof d1), 0);
  EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(&t.k[1]), 4), "5a5a5a5a");
  EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(&t.k[2]), 4), "5a5a5a5a");

  // K1 = K2 = K3 is single DES; the block functions invert each other.
  ASSERT_EQ(zd::DES3_SetKey(&t, join({k1, k1, k1}).data()), 1);
  uint32_t a[2] = {0x11223344, 0x55667788}, b[2] = {0x11223344, 0x55667788};
  zd::DES3_EncryptBlock(&t, a);
  zd::DES_EncryptBlock(&d1, b);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  ASSERT_EQ(zd::DES3_SetKey(&t, join({k1, k2, k3}).data()), 1);
  zd::DES3_EncryptBlock(&t, a);
  zd::DES3_DecryptBlock(&t, a);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
}

TEST(Rc2Key, LengthAndEffectiveBitsClamps) {
  Bytes key(200);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  zd::Rc2KeySchedule a, b;
  zd::RC2_SetKey(&a, key.data(), 200, 1024);
  zd::RC2_SetKey(&b, key.data(), 128, 1024);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "a longer key schedules like its first 128 bytes";
  for (int bits : {0, -5, 2000}) {
    zd::RC2_SetKey(&a, key.data(), 16, bits);
    zd::RC2_SetKey(&b, key.data(), 16, 1024);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << bits;
  }
  // With a 128-byte key and 1024 effective bits the reduction changes only L[0].
  zd::RC2_SetKey(&a, key.data(), 128, 1024);
  const uint8_t* L = reinterpret_cast<const uint8_t*>(&a);
  EXPECT_EQ(std::memcmp(L + 1, key.data() + 1, 127), 0);
  // An empty key has nothing to expand from.
  std::memset(&b, 0x5a, sizeof b);
  EXPECT_EQ(zd::RC2_SetKey(&b, key.data(), 0, 64), -4);
  EXPECT_EQ(toHex(reinterpret_cast<uint8_t*>(&b), 4), "5a5a5a5a");
}

TEST(Rc4Key, IndicesStartAtZeroAndEmptyKeyIsRefused) {
  zd::Rc4State st;
  std::memset(&st, 0x5a, sizeof st);
  EXPECT_EQ(zd::RC4_SetKey(&st, nullptr, 0), -4);
  EXPECT_EQ(st.i, 0x5a5a5a5au);
  const Bytes key = hex("0102030405");
  ASSERT_EQ(zd::RC4_SetKey(&st, key.data(), key.size()), 1);
  EXPECT_EQ(st.i, 0u);
  EXPECT_EQ(st.j, 0u);
  // The same call both ways, from two copies of the keyed state.
  zd::Rc4State copy = st;
  Bytes msg = zdtest::bytes("attack at dawn, or a little later"), enc(msg.size()), dec(msg.size());
  zd::RC4_Crypt(&st, enc.data(), msg.data(), msg.size());
  zd::RC4_Crypt(&copy, dec.data(), enc.data(), enc.size());
  EXPECT_EQ(dec, msg);
}

TEST(AriaKey, RoundCountsAndRefusedSizes) {
  Bytes key(32, 0x42);
  zd::AriaKeySchedule ks;
  EXPECT_EQ(zd::ARIA_KeySetup(&ks, key.data(), 128), 12);
  EXPECT_EQ(zd::ARIA_KeySetup(&ks, key.data(), 192), 14);
  EXPECT_EQ(zd::ARIA_KeySetup(&ks, key.data(), 256), 16);
  std::memset(&ks, 0x5a, sizeof ks);
  for (int bits : {0, 64, 127, 160, 512}) EXPECT_EQ(zd::ARIA_KeySetup(&ks, key.data(), bits), -4) << bits;
  EXPECT_EQ(ks.w[136], 0x5a5a5a5au);
}

// A damaged key-length word in a caller's schedule never drives the rounds
// past the round keys: it reads as a 128-bit schedule.
TEST(AriaKey, DamagedLengthWordReadsAs128Bits) {
  Bytes key(16, 0x42), block(16, 0x17), good(16), damaged(16);
  zd::AriaKeySchedule ks;
  ASSERT_EQ(zd::ARIA_KeySetup(&ks, key.data(), 128), 12);
  zd::ARIA_EncryptBlock(&ks, block.data(), good.data());
  for (uint32_t bits : {0u, 1000u, 0x7fffffffu, 0xffffffffu}) {
    ks.w[136] = bits;
    zd::ARIA_EncryptBlock(&ks, block.data(), damaged.data());
    EXPECT_EQ(toHex(damaged), toHex(good)) << bits;
    zd::ARIA_DecryptBlock(&ks, damaged.data(), damaged.data());
  }
}

// A key of all zeros is an ordinary SEED key; the block functions invert
// each other in place.
TEST(SeedKey, AnyKeyRoundTrips) {
  for (const Bytes& key : {Bytes(16, 0), zdtest::hex("ffffffffffffffffffffffffffffffff")}) {
    zd::SeedRoundKeys rk;
    zd::SEED_KeySchedule(&rk, key.data());
    Bytes block = zdtest::hex("00112233445566778899aabbccddeeff"), orig = block;
    zd::SEED_EncryptBlock(&rk, block.data());
    EXPECT_NE(block, orig);
    zd::SEED_DecryptBlock(&rk, block.data());
    EXPECT_EQ(block, orig);
  }
}

}  // namespace
