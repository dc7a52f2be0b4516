// QKHash, QKMac and QKRandom: each number checked by the openssl command
// line, the repeated digest, staged digests, and the codes and trail.
#include <gtest/gtest.h>

#include <regex>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKRandom.h"

using zdtest::Bytes;
using zdtest::bin;
using zdtest::hexOf;

namespace {


// Checks digests, MACs and random output of the wrapper classes, mostly by writing the same data
// to a scratch file and reading the hex value openssl prints for it. A staged digest needs a
// successful Init before Update and Final, and the error tests call them out of order to pin the
// codes. A QKMac object carries state from one call to the next, so one long-lived object is
// compared with a fresh one at each step. Random output has no expected value; its length and the
// difference between two draws are tested instead.
std::string opensslHex(const std::string& args, const Bytes& data) {
  static int seq = 0;
  const std::string path = zdtest::scratchDir() + "/in" + std::to_string(seq++);
  zdtest::writeFile(path, data);
  const std::string out = zdtest::openssl(args + " " + path);
  std::smatch m;
  // The pattern finds the equals sign before the digest, with or without a space, and captures the
  // hex digits after it. EXPECT is used because ASSERT returns without a value and so cannot stand
  // in a function that returns a string.
  EXPECT_TRUE(std::regex_search(out, m, std::regex("= ?([0-9a-f]+)"))) << out;
  return m[1];
}

// The cast keeps the low eight bits of i * 13. As 13 is odd, all 256 octet values occur before the
// pattern repeats.
const Bytes kData = [] {
  Bytes b(5000);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13);
  return b;
}();

TEST(QKHashOpenssl, EveryDigestNumber) {
  const std::pair<int, const char*> table[] = {{3, "md5"}, {5, "sha1"}, {6, "sha256"}};
  for (const auto& [algId, name] : table) {
    QKHash h;
    BinStr out;
    ASSERT_EQ(h.DigestData(algId, bin(kData), out), 0) << h.getErrorMsg().c_str();
    EXPECT_EQ(hexOf(out), opensslHex(std::string("dgst -") + name, kData)) << name;
    // Staged over uneven chunks gives the same digest.
    ASSERT_EQ(h.DigestData_Init(algId), 0);
    // 5000 is 15 times 333 plus 5, so the last chunk has 5 octets. The chunks fall across the
    // 64-octet blocks of these digests, which makes the context carry partial blocks between
    // calls.
    for (size_t off = 0; off < kData.size(); off += 333)
      ASSERT_EQ(h.DigestData_Update(BinStr(kData.data() + off, static_cast<int>(std::min<size_t>(333, kData.size() - off)))), 0);
    // An empty Update must succeed and leave the digest as it was.
    ASSERT_EQ(h.DigestData_Update(BinStr()), 0);
    BinStr staged;
    ASSERT_EQ(h.DigestData_Final(staged), 0);
    EXPECT_TRUE(staged == out) << name;
  }
  // HAS-160 has no openssl counterpart: the standard's value for "abc".
  QKHash h;
  BinStr out;
  ASSERT_EQ(h.DigestData(9, BinStr("abc"), out), 0);
  EXPECT_EQ(hexOf(out), "975e810488cf2a3d49838478124afce4b1c78804");
}

TEST(QKHash, RepeatedDigestAndCodes) {
  QKHash h;
  BinStr once, zero, twice, inner;
  ASSERT_EQ(h.DigestData(5, BinStr("abc"), once, 1), 0);
  // A count of 0 behaves as 1, while a count of 2 is the digest of the digest, built by hand in
  // the next lines.
  ASSERT_EQ(h.DigestData(5, BinStr("abc"), zero, 0), 0);
  ASSERT_EQ(h.DigestData(5, BinStr("abc"), twice, 2), 0);
  ASSERT_EQ(h.DigestData(5, once, inner, 1), 0);
  EXPECT_TRUE(zero == once);
  EXPECT_TRUE(twice == inner);

  // The pattern must match the whole text, so the trail has to consist of this one report. The
  // source line is left open with \d+, so edits to QKHash.cpp do not break the test.
  const std::regex unknown(R"(\[QKHash\.cpp:\d+\]QKHash::DigestData-The AlgID\(99\) does not supported\.\(1\))");
  EXPECT_EQ(h.DigestData(99, BinStr("abc"), once), 1);
  EXPECT_TRUE(std::regex_match(h.getErrorMsg().c_str(), unknown)) << h.getErrorMsg().c_str();
  // Number 14 passes the translation and is refused later by the engine, hence 3 with an engine
  // message where 99 gives 1.
  EXPECT_EQ(h.DigestData(14, BinStr("abc"), once), 3);  // a cipher number is no digest for the engine
  EXPECT_NE(std::string(h.getErrorMsg().c_str()).find("ZEFT_DigestData(3),Init stage; Invalid algorithm identifier.(1105)"),
            std::string::npos)
      << h.getErrorMsg().c_str();

  QKHash fresh;
  EXPECT_EQ(fresh.DigestData_Update(BinStr("abc")), 1);
  EXPECT_TRUE(std::regex_match(
      fresh.getErrorMsg().c_str(),
      std::regex(R"(\[QKHash\.cpp:\d+\]QKHash::DigestData_Update-m_pZEFTCtx\(1\),At first, You must init\(DigestData_Init\)\.)")))
      << fresh.getErrorMsg().c_str();
  EXPECT_EQ(fresh.DigestData_Final(once), 1);
  EXPECT_NE(std::string(fresh.getErrorMsg().c_str()).find("QKHash::DigestData_Final-m_pZEFTCtx(1)"), std::string::npos);
  // An unknown number gives 2 from Init but 1 from the one-shot call, as the missing context
  // already uses 1 in the staged methods.
  EXPECT_EQ(fresh.DigestData_Init(99), 2);
  EXPECT_EQ(fresh.DigestData_Update(BinStr("abc")), 1);  // no usable digest after a failed Init
  EXPECT_EQ(fresh.DigestData_Init(14), 3);
  EXPECT_NE(std::string(fresh.getErrorMsg().c_str()).find("ZEFT_DigestDataInit(3), Invalid algorithm identifier.(105)"),
            std::string::npos)
      << fresh.getErrorMsg().c_str();
}

TEST(QKMacOpenssl, EveryMacNumber) {
  const Bytes key = zdtest::hex("000102030405060708090a0b0c0d0e0f10111213");
  const std::pair<int, const char*> table[] = {{44, "sha1"}, {45, "sha256"}};
  for (const auto& [algId, name] : table) {
    QKMac m;
    BinStr mac;
    ASSERT_EQ(m.GenerateMAC(algId, bin(key), bin(kData), mac), 0) << m.getErrorMsg().c_str();
    EXPECT_EQ(hexOf(mac), opensslHex(std::string("dgst -") + name + " -mac HMAC -macopt hexkey:" + zdtest::toHex(key), kData));
    EXPECT_EQ(m.VerifyMAC(algId, bin(key), bin(kData), mac), 0);
    // A MAC cut by one octet must fail although all its remaining octets agree, so a match on a
    // prefix is not enough.
    BinStr shorter(mac.data(), mac.getLength() - 1);
    EXPECT_EQ(m.VerifyMAC(algId, bin(key), bin(kData), shorter), 2);
    EXPECT_NE(std::string(m.getErrorMsg().c_str()).find("ZEFT_VerifyMAC(2),Final stage; Invalid input or output data.(3101)"),
              std::string::npos)
        << m.getErrorMsg().c_str();
    BinStr changed(mac);
    changed.setAt(0, static_cast<unsigned char>(mac.data()[0] ^ 1));
    EXPECT_EQ(m.VerifyMAC(algId, bin(key), bin(kData), changed), 2);
  }
  // DES CBC-MAC (42) reaches the engine's binding: the last CBC block of the zero-padded data.
  QKMac m;
  BinStr mac;
  // 24 octets are three whole DES blocks, so zero padding adds nothing and openssl can run with
  // -nopad. The all-zero IV is where a CBC-MAC starts, and the last 8 octets of the ciphertext are
  // the MAC.
  const Bytes desKey = zdtest::hex("0123456789abcdef"), data(24, 0x41);
  ASSERT_EQ(m.GenerateMAC(42, bin(desKey), bin(data), mac), 0) << m.getErrorMsg().c_str();
  const std::string path = zdtest::scratchDir() + "/desmac";
  zdtest::writeFile(path, data);
  zdtest::openssl("enc -des-cbc -nopad -K 0123456789abcdef -iv 0000000000000000 -in " + path + " -out " + path +
                  ".ct -provider legacy -provider default");
  const Bytes ct = zdtest::readFile(path + ".ct");
  EXPECT_EQ(hexOf(mac), zdtest::toHex(Bytes(ct.end() - 8, ct.end())));
  EXPECT_EQ(m.GenerateMAC(43, bin(desKey), bin(data), mac), 1);
}

// One QKMac keeps its keyed context between calls: a run of calls that
// change key, data and algorithm (HMAC with either hash, DES CBC-MAC, a
// failing call) gives what a fresh object gives for each.
TEST(QKMac, KeptContextFollowsKeyAndAlgorithm) {
  // The keys k1 and k2 have the same 16 octets in reverse order, so comparing lengths alone would
  // not tell them apart. longKey exceeds the HMAC block of 64 octets and takes the path that
  // hashes the key first.
  const Bytes k1 = zdtest::hex("000102030405060708090a0b0c0d0e0f"), k2 = zdtest::hex("0f0e0d0c0b0a09080706050403020100"),
              longKey(100, 0x5a), desKey = zdtest::hex("0123456789abcdef"), d1(64, 0x3c), d2(24, 0x41);
  struct Call {
    int alg;
    const Bytes* key;
    // Neighbouring rows change the data alone, the key alone, or the algorithm under one key, and
    // k1 returns after k2 and after the DES row.
    const Bytes* data;
  } calls[] = {{45, &k1, &d1}, {45, &k1, &d2}, {45, &k2, &d1}, {45, &k1, &d1}, {44, &k1, &d1},
               {42, &desKey, &d2}, {45, &k1, &d1}, {45, &longKey, &d1}, {45, &longKey, &d2}, {44, &k2, &d2}};
  QKMac kept;
  // The second round makes the first row follow the last one, which used another key and another
  // hash.
  for (int round = 0; round < 2; ++round)
    for (const Call& c : calls) {
      SCOPED_TRACE(std::to_string(c.alg) + " " + zdtest::toHex(*c.key));
      BinStr got, want;
      QKMac fresh;
      ASSERT_EQ(fresh.GenerateMAC(c.alg, bin(*c.key), bin(*c.data), want), 0);
      ASSERT_EQ(kept.GenerateMAC(c.alg, bin(*c.key), bin(*c.data), got), 0) << kept.getErrorMsg().c_str();
      EXPECT_EQ(hexOf(got), hexOf(want));
      // A call the engine refuses (a DES key too short) leaves nothing that
      // the next one takes, and keeps the one-shot's code and text.
      BinStr none;
      // This refused call comes after each good one, so the next row always starts from an object
      // whose last call failed.
      EXPECT_EQ(kept.GenerateMAC(42, bin(Bytes(3, 1)), bin(*c.data), none), 2);
      EXPECT_NE(std::string(kept.getErrorMsg().c_str()).find("Init stage; Invalid key value.(1107)"), std::string::npos)
          << kept.getErrorMsg().c_str();
    }
}

TEST(QKRandom, LengthsAndCodes) {
  QKRandom r;
  BinStr a, b;
  ASSERT_EQ(r.GenerateRandom(QKCrypto::algId_RANDOM(), 37, a), 0);
  ASSERT_EQ(r.GenerateRandom(12, 37, b), 0);
  EXPECT_EQ(a.getLength(), 37);
  // Two random draws of 37 octets agree with a chance of 1 in 2 to the 296th, so equality means
  // the generator repeats itself.
  EXPECT_FALSE(a == b);
  BinStr x;
  ASSERT_EQ(r.GenerateRandom(11, 16, x), 0);  // the DES-based generator
  EXPECT_EQ(x.getLength(), 16);
  // Length 0 is a valid request: it succeeds and empties the output, which held 37 octets. An
  // unknown number, by contrast, leaves the output untouched.
  EXPECT_EQ(r.GenerateRandom(13, 0, a), 0);
  EXPECT_EQ(a.getLength(), 0);
  BinStr kept("kept");
  EXPECT_EQ(r.GenerateRandom(99, 8, kept), 1);
  EXPECT_TRUE(kept == "kept");
  EXPECT_NE(std::string(r.getErrorMsg().c_str()).find("QKRandom::GenerateRandom-The AlgID(99) does not supported.(1)"),
            std::string::npos);
}

}  // namespace
