// Failing engine calls: each result code the engine produces, with the stage
// it is reported from; staged feeding against one-shot; engine padding.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/rsakeys.h"
#include "common/testutil.h"
#include "engine/core/zeft.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Provokes the engine's failures one by one and checks both the result and the stage reporting it,
// as stage * 1000 + result. One-shot calls return that sum, while a staged call returns 1 and
// leaves the bare result in ctx->result. Symmetric keys go through schedule() first, since
// encryption takes the expanded blob and not the raw key. The other tests compare chunked with
// one-shot encryption, check empty ciphertexts and RSA key sizes, and call the padding routines
// directly on a context.
constexpr int kDes = 11001, kDes3 = 11003, kAria128 = 11828, kSha1 = 1400, kHmacSha1 = 31400;

// Expands a raw key into the blob that the cipher calls take. len is the capacity on entry and the
// blob size on return, 128 for DES.
Bytes schedule(int alg, const Bytes& raw) {
  Bytes s(1200);
  int len = static_cast<int>(s.size());
  EXPECT_EQ(ZEFT_GenerateKey(s.data(), &len, alg, raw.data(), static_cast<int>(raw.size())), 0);
  s.resize(len);
  return s;
}

// Returns only the result code; the output is dropped. Key and IV are taken by value because the
// engine gets writable pointers to them. The buffer has at least one octet, so a capacity of 0
// still comes with a real pointer.
int encrypt(int alg, int mode, Bytes key, const Bytes& in, Bytes iv, int padding, int capacity = 4096) {
  Bytes out(capacity > 0 ? capacity : 1);
  int len = capacity;
  return ZEFT_EncryptData(key.data(), static_cast<int>(key.size()), alg, mode, out.data(), &len, in.data(),
                          static_cast<int>(in.size()), iv.data(), static_cast<int>(iv.size()), padding);
}

int decrypt(int alg, int mode, Bytes key, const Bytes& in, Bytes iv, int padding) {
  Bytes out(4096);
  int len = 4096;
  return ZEFT_DecryptData(key.data(), static_cast<int>(key.size()), alg, mode, out.data(), &len, in.data(),
                          static_cast<int>(in.size()), iv.data(), static_cast<int>(iv.size()), padding);
}

struct FailingCall {
  const char* what;
  std::function<int()> call;
  // Whole code: 2103 is result 103 from the Update stage. Key generation and random calls have no
  // stage, so theirs stay below 1000.
  int expected;
};

TEST(ZeftStages, EveryCodeFromItsStage) {
  const Bytes desKey = schedule(kDes, hex("0123456789abcdef"));
  const Bytes iv8(8, 0x11), data16(16, 0x22);
  // The modulus is 128 octets, hence the signature length of 128 and a longest PKCS#1 v1.5 message
  // of 128 - 11 = 117.
  const auto& rsa = zdtest::rsaTestKey(1024);
  const Bytes rsaPub = rsa.publicDer;
  Bytes sig(128, 0x01);
  Bytes out(256);
  // One of the DES weak keys. Some entries use it merely as key bytes, where the length or the
  // capacity is refused.
  const Bytes weak = hex("0101010101010101");

  // Many entries sit one step beyond a limit: capacity 19 for a SHA-1 result of 20, 15 for 16
  // octets of input, 127 for a 128-octet schedule, 118 octets for an RSA limit of 117. The codes
  // also fix the order of checks: the weak DES key with capacity 127 gives 103, not 107.
  const std::vector<FailingCall> calls = {
      {"unknown algorithm", [&] { int n = 256; return ZEFT_DigestData(1300, out.data(), &n, data16.data(), 16); }, 1105},
      {"digest capacity", [&] { int n = 19; return ZEFT_DigestData(kSha1, out.data(), &n, data16.data(), 16); }, 3103},
      {"digest null input", [&] { int n = 64; return ZEFT_DigestData(kSha1, out.data(), &n, nullptr, 0); }, 2108},
      {"two-key triple DES is no engine number", [&] { return encrypt(11002, 3, desKey, data16, iv8, 8); }, 1105},
      {"no OFB for triple DES", [&] { return encrypt(kDes3, 5, Bytes(384), data16, iv8, 8); }, 1104},
      {"no CFB for ARIA", [&] { return encrypt(kAria128, 4, Bytes(548), data16, Bytes(16), 8); }, 1104},
      {"public-key mode for a cipher", [&] { return encrypt(kDes, 6, desKey, data16, iv8, 0); }, 1104},
      {"null key", [&] { int n = 64; return ZEFT_EncryptData(nullptr, 128, kDes, 3, out.data(), &n, data16.data(), 16, nullptr, 0, 8); }, 1106},
      {"short key blob", [&] { return encrypt(kDes, 3, Bytes(127), data16, iv8, 8); }, 1107},
      {"short IV", [&] { return encrypt(kDes, 3, desKey, data16, Bytes(7), 8); }, 1109},
      {"output capacity below input", [&] { return encrypt(kDes, 3, desKey, data16, iv8, 8, 15); }, 2103},
      {"partial block without padding", [&] { return encrypt(kDes, 3, desKey, Bytes(12), iv8, 0); }, 3110},
      {"partial block in CFB without padding", [&] { return encrypt(kDes, 4, desKey, Bytes(12), iv8, 0); }, 3110},
      {"ciphertext of 12 octets", [&] { return decrypt(kDes, 3, desKey, Bytes(12), iv8, 8); }, 2114},
      {"bad PKCS#5 padding", [&] { return decrypt(kDes, 3, desKey, Bytes(16, 0), iv8, 8); }, 3114},
      {"RSA key below the minimum", [&] { return ZEFT_VerifyData(rsaPub.data(), 100, 121401, sig.data(), 128, data16.data(), 16); }, 1107},
      {"RSA key that does not decode", [&] { Bytes k = rsaPub; k[0] = 0x31; return ZEFT_VerifyData(k.data(), static_cast<int>(k.size()), 121401, sig.data(), 128, data16.data(), 16); }, 1107},
      {"RSA signature that does not verify", [&] { return ZEFT_VerifyData(rsaPub.data(), static_cast<int>(rsaPub.size()), 121401, sig.data(), 128, data16.data(), 16); }, 3116},
      {"RSA input longer than the buffer", [&] { Bytes big(1500); int n = 2048; Bytes k = rsaPub; return ZEFT_EncryptData(k.data(), static_cast<int>(k.size()), 12001, 6, out.data(), &n, big.data(), 1500, nullptr, 0, 0); }, 2101},
      {"RSA message longer than k - 11", [&] { Bytes m(118); int n = 256; Bytes k = rsaPub; return ZEFT_EncryptData(k.data(), static_cast<int>(k.size()), 12001, 6, out.data(), &n, m.data(), 118, nullptr, 0, 0); }, 3110},
      {"RSA private mode with a public blob", [&] { Bytes m(10); int n = 256; Bytes k = rsaPub; return ZEFT_EncryptData(k.data(), static_cast<int>(k.size()), 12001, 7, out.data(), &n, m.data(), 10, nullptr, 0, 0); }, 2107},
      {"MAC shorter than HMAC-SHA1", [&] { return ZEFT_VerifyMAC(desKey.data(), 8, kHmacSha1, out.data(), 19, data16.data(), 16); }, 3101},
      {"MAC that differs", [&] { Bytes m(20); return ZEFT_VerifyMAC(desKey.data(), 8, kHmacSha1, m.data(), 20, data16.data(), 16); }, 3116},
      {"MAC capacity", [&] { int n = 19; return ZEFT_GenerateMAC(desKey.data(), 8, kHmacSha1, out.data(), &n, data16.data(), 16); }, 3103},
      {"weak DES CBC-MAC key", [&] { int n = 8; return ZEFT_GenerateMAC(weak.data(), 8, 31001, out.data(), &n, data16.data(), 16); }, 1110},
      {"short DES CBC-MAC key", [&] { int n = 8; return ZEFT_GenerateMAC(weak.data(), 7, 31001, out.data(), &n, data16.data(), 16); }, 1107},
      {"weak DES key schedule", [&] { Bytes s(128); int n = 128; return ZEFT_GenerateKey(s.data(), &n, kDes, weak.data(), 8); }, 107},
      {"short RC2-40 key", [&] { Bytes s(128); int n = 128; return ZEFT_GenerateKey(s.data(), &n, 11240, weak.data(), 4); }, 101},
      {"schedule capacity", [&] { Bytes s(128); int n = 127; return ZEFT_GenerateKey(s.data(), &n, kDes, weak.data(), 8); }, 103},
      {"schedule of a reserved number", [&] { Bytes s(128); int n = 128; return ZEFT_GenerateKey(s.data(), &n, 42001, weak.data(), 8); }, 105},
      {"unknown generator", [&] { return ZEFT_GenerateRandom(3421, out.data(), 8, nullptr, 0); }, 105},
  };
  for (const FailingCall& c : calls) {
    const int r = c.call();
    EXPECT_EQ(r, c.expected) << c.what;
    // Each code produced must also have a text.
    EXPECT_STRNE(ZEFT_GetErrorString(r), "") << c.what;
  }
}

TEST(ZeftStages, StagedFeedingEqualsOneShot) {
  const Bytes raw = hex("133457799bbcdff1");
  Bytes in(3001);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
  const Bytes iv(8, 0x5a);
  Bytes key = schedule(kDes, raw), ivc = iv;
  Bytes oneShot(in.size() + 16);
  int oneLen = static_cast<int>(oneShot.size());
  ASSERT_EQ(ZEFT_EncryptData(key.data(), 128, kDes, 3, oneShot.data(), &oneLen, in.data(), 3001, ivc.data(), 8, 8), 0);
  // 3001 is 375 * 8 + 1, so PKCS#5 adds 7 octets.
  ASSERT_EQ(oneLen, 3008);

  // Single octets, a size that does not divide into 8-octet blocks, exactly one output chunk, and
  // one octet more than a chunk.
  for (int chunk : {1, 15, 1016, 1017}) {
    ZeftContext* ctx = ZEFT_NewContext();
    // The calls take a writable key pointer, so each round starts from a fresh schedule.
    key = schedule(kDes, raw);
    ASSERT_EQ(ZEFT_EncryptDataInit(ctx, key.data(), 128, kDes, 3, iv.data(), 8), 0);
    Bytes got;
    for (size_t off = 0; off < in.size(); off += chunk) {
      const int n = std::min<int>(chunk, static_cast<int>(in.size() - off));
      // Leaves room for input held back from earlier Updates on top of the n new octets.
      Bytes o(n + 1024);
      int len = static_cast<int>(o.size());
      ASSERT_EQ(ZEFT_EncryptDataUpdate(ctx, key.data(), 3, o.data(), &len, in.data() + off, n), 0);
      // Output comes in whole chunks of 1016 octets only.
      EXPECT_EQ(len % 1016, 0);
      got.insert(got.end(), o.begin(), o.begin() + len);
    }
    // The Updates deliver 2 * 1016 = 2032 of the 3008 octets, which leaves 976 for Final.
    Bytes o(1024);
    int len = 1024;
    ASSERT_EQ(ZEFT_EncryptDataFinal(ctx, 3, o.data(), &len, 8), 0);
    got.insert(got.end(), o.begin(), o.begin() + len);
    EXPECT_EQ(got, Bytes(oneShot.begin(), oneShot.begin() + oneLen)) << chunk;
    ZEFT_FreeContext(ctx);
  }

  // An Update never writes past the capacity it was given.
  ZeftContext* ctx = ZEFT_NewContext();
  key = schedule(kDes, raw);
  ASSERT_EQ(ZEFT_EncryptDataInit(ctx, key.data(), 128, kDes, 3, iv.data(), 8), 0);
  Bytes o(1100);
  int len = 1000;
  // 1000 octets do not fill a chunk of 1016, so all of them are held back.
  ASSERT_EQ(ZEFT_EncryptDataUpdate(ctx, key.data(), 3, o.data(), &len, in.data(), 1000), 0);
  EXPECT_EQ(len, 0);
  // 100 more make 1100, so a chunk of 1016 is due, but only 100 octets of room are offered. The
  // real buffer has 1100.
  len = 100;
  EXPECT_EQ(ZEFT_EncryptDataUpdate(ctx, key.data(), 3, o.data(), &len, in.data(), 100), 1);
  // ctx->result carries no stage.
  EXPECT_EQ(ctx->result, ZEFT_NOT_ENOUGH_BUFFER);
  ZEFT_FreeContext(ctx);
}

// No ciphertext is empty: an RSA one is one modulus long, and a padded
// symmetric one holds at least the padding.  The input is a real (non-null)
// pointer with length 0, as every caller holding an empty buffer passes it.
TEST(ZeftStages, EmptyCiphertextIsRefused) {
  const auto& rsa = zdtest::rsaTestKey(2048);
  const uint8_t none[1] = {0};
  struct Case {
    const char* what;
    int alg, mode;
    Bytes key, iv;
    int padding, expected;
  };
  const Bytes des = schedule(kDes, hex("0123456789abcdef")), aria = schedule(kAria128, Bytes(16, 0x42));
  // The refusal depends on the family: RSA reports invalid data (3101), a padded cipher invalid
  // encrypted data (3114). Without padding, length 0 is valid and gives length 0.
  const std::vector<Case> cases = {
      {"RSA PKCS#1 v1.5, private key", 12002, 7, rsa.privateDer, {}, 0, 3101},
      {"RSA PKCS#1 v1.5, public key", 12002, 6, rsa.publicDer, {}, 0, 3101},
      {"RSA OAEP SHA-1, private key", 13102, 7, rsa.privateDer, {}, 0, 3101},
      {"RSA OAEP SHA-1, public key", 13102, 6, rsa.publicDer, {}, 0, 3101},
      {"RSA OAEP SHA-256, private key", 13202, 7, rsa.privateDer, {}, 0, 3101},
      {"RSA OAEP SHA-256, public key", 13202, 6, rsa.publicDer, {}, 0, 3101},
      {"DES ECB, PKCS#5", kDes, 2, des, {}, 8, 3114},
      {"DES CBC, n - 1", kDes, 3, des, Bytes(8, 1), 10, 3114},
      {"DES CFB, zero octets", kDes, 4, des, Bytes(8, 1), 3, 3114},
      {"ARIA CBC, PKCS#5", kAria128, 3, aria, Bytes(16, 1), 8, 3114},
      {"DES CBC, no padding: nothing in, nothing out", kDes, 3, des, Bytes(8, 1), 0, 0},
  };
  for (const Case& c : cases) {
    // Copies, because the one-shot call takes writable key and IV pointers; the staged run below
    // starts again from the case's own values.
    Bytes key = c.key, iv = c.iv, out(4096);
    int len = 4096;
    EXPECT_EQ(ZEFT_DecryptData(key.data(), static_cast<int>(key.size()), c.alg, c.mode, out.data(), &len, none, 0,
                               iv.data(), static_cast<int>(iv.size()), c.padding),
              c.expected)
        << c.what;
    if (c.expected == 0) {
      EXPECT_EQ(len, 0) << c.what;
    }

    ZeftContext* ctx = ZEFT_NewContext();
    key = c.key;
    ASSERT_EQ(ZEFT_DecryptDataInit(ctx, key.data(), static_cast<int>(key.size()), c.alg, c.mode, c.iv.data(),
                                   static_cast<int>(c.iv.size())),
              0)
        << c.what;
    len = 4096;
    ASSERT_EQ(ZEFT_DecryptDataUpdate(ctx, key.data(), c.mode, out.data(), &len, none, 0), 0) << c.what;
    // Update has overwritten len with the count it produced, so the capacity must be set again for
    // Final.
    len = 4096;
    EXPECT_EQ(ZEFT_DecryptDataFinal(ctx, c.mode, out.data(), &len, c.padding), c.expected ? 1 : 0) << c.what;
    // Drops the stage from the expected code: 3114 becomes 114, and 0 stays 0.
    EXPECT_EQ(ctx->result, c.expected % 1000) << c.what;
    ZEFT_FreeContext(ctx);
  }
}

// A number takes the same keys in both directions: a key too small for its
// verification or encryption is refused for signing and decryption as well,
// so nothing is signed that the same number then refuses to verify.
TEST(ZeftStages, OneKeyRuleForBothDirections) {
  // 1024 bits is too small for every number tried below, while 2048 bits is accepted by the
  // signature numbers.
  const auto& small = zdtest::rsaTestKey(1024);
  const auto& fits = zdtest::rsaTestKey(2048);
  const Bytes data(16, 0x22);
  for (int alg : {121202, 121402, 121502, 131402, 131502}) {
    Bytes sig(512);
    int n = 512;
    EXPECT_EQ(ZEFT_SignData(small.privateDer.data(), static_cast<int>(small.privateDer.size()), alg, sig.data(), &n,
                            data.data(), 16),
              1107)
        << alg;
    // The signature has the right length for this key, 128 octets, and the code is 1107, so the
    // refusal is about the key and comes before any verification.
    EXPECT_EQ(ZEFT_VerifyData(small.publicDer.data(), static_cast<int>(small.publicDer.size()), alg, sig.data(), 128,
                              data.data(), 16),
              1107)
        << alg;
    // The refused call may have changed n. After signing, n holds the signature length that the
    // verification below passes on.
    n = 512;
    ASSERT_EQ(ZEFT_SignData(fits.privateDer.data(), static_cast<int>(fits.privateDer.size()), alg, sig.data(), &n,
                            data.data(), 16),
              0)
        << alg;
    EXPECT_EQ(ZEFT_VerifyData(fits.publicDer.data(), static_cast<int>(fits.publicDer.size()), alg, sig.data(), n,
                              data.data(), 16),
              0)
        << alg;
  }
  for (int alg : {12002, 13102, 13202}) {
    // The stage depends on the blob: the small public key is refused at Init (1107), the small
    // private key at Update (2107), whether it decrypts or encrypts.
    EXPECT_EQ(encrypt(alg, 6, small.publicDer, data, {}, 0), 1107) << alg;
    EXPECT_EQ(decrypt(alg, 7, small.privateDer, Bytes(128, 0x01), {}, 0), 2107) << alg;
    EXPECT_EQ(encrypt(alg, 7, small.privateDer, data, {}, 0), 2107) << alg;
  }
}

TEST(ZeftPadding, PadAndUnpadByType) {
  // With 13 octets in the block 3 are needed: type 8 appends 03 three times, type 10 appends 02
  // three times (the count less one), and type 4 appends 80 and then zeros. A full block under
  // type 9 gains a whole block of 10, the hex for 16.
  struct Case {
    int type;
    int count;              // octets already in a 16-octet block
    const char* appended;   // hex, "" for none
  } cases[] = {
      {0, 5, ""},
      {3, 13, "000000"},
      {4, 13, "800000"},
      {5, 14, "5555"},
      {6, 15, "ff"},
      {8, 13, "030303"},
      {9, 16, "10101010101010101010101010101010"},
      {10, 13, "020202"},
      {11, 0, "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f"},
  };
  for (const Case& c : cases) {
    ZeftContext* ctx = ZEFT_NewContext();
    // The padding routine is called without an Init, so block length and fill are set by hand. The
    // octets before count carry no test data.
    ctx->blockLen = 16;
    ctx->count = c.count;
    ASSERT_EQ(ZEFT_Pad(ctx, c.type), 0);
    const Bytes want = hex(c.appended);
    // Has to hold before the next line, which takes the appended octets from count.
    ASSERT_EQ(ctx->count, c.count + static_cast<int>(want.size())) << c.type;
    EXPECT_EQ(Bytes(ctx->buffer + c.count, ctx->buffer + ctx->count), want) << c.type;
    int len = ctx->count;
    EXPECT_GE(ZEFT_Unpad(ctx->buffer, &len, 16, c.type), 0) << c.type;
    // Types 4 and 8 to 11 mark where the pad starts, so it can be removed. The fill of types 3, 5
    // and 6 could equally be message octets, so Unpad succeeds but leaves the length alone, as it
    // does for type 0.
    const bool removed = c.type == 4 || c.type >= 8;
    EXPECT_EQ(len, removed ? c.count : ctx->count) << c.type;
    ZEFT_FreeContext(ctx);
  }
  // Bad pads: a last octet of 0 or beyond the block, and a differing octet.
  struct Bad {
    int type;
    const char* block;
  } bad[] = {
      {8, "00000000000000000000000000000000"}, {8, "11111111111111111111111111111111"},
      {8, "00000000000000000000000004030404"}, {10, "0000000000000000000000000000000f"},
      {10, "00000000000000000000000000020102"}, {4, "00000000000000000000000000000000"},
      {4, "00000000000000000000000000000001"},
  };
  for (const Bad& b : bad) {
    Bytes blk = hex(b.block);
    int len = 16;
    // A negative return is the refusal; the good pads above return 0 or more.
    EXPECT_LT(ZEFT_Unpad(blk.data(), &len, 16, b.type), 0) << b.block;
  }
}

}  // namespace
