// HMAC through the engine: RFC 2202 and RFC 4231 (tests/vectors/hmac), and
// the Wycheproof HMAC-SHA-1 and HMAC-SHA-256 files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/testutil.h"
#include "engine/core/zeft.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Feeds test vectors to the one-shot ZEFT_GenerateMAC through mac() and compares the tags here,
// then hands full-length tags to ZEFT_VerifyMAC as well. Vector text becomes bytes through hex()
// or, in the RFC file, through field(), which also expands a repeat form: "rep:20:0b" gives 20
// bytes of 0x0b. The last test runs Init, Update and Final on a context of its own and expects the
// one-shot tag.
Bytes field(const std::string& s) {
  if (s.rfind("rep:", 0) == 0) {
    const size_t c = s.find(':', 4);
    return Bytes(std::stoul(s.substr(4, c - 4)), hex(s.substr(c + 1))[0]);
  }
  return hex(s);
}

// An empty vector may return a null data(), so a static byte stands in and the engine gets a real
// pointer with length 0.
const uint8_t* ptr(const Bytes& b) {
  static const uint8_t none = 0;
  return b.empty() ? &none : b.data();
}

// len goes in as the capacity of 64 and comes back as the tag length, to which the result is cut.
Bytes mac(int alg, const Bytes& key, const Bytes& data) {
  Bytes out(64);
  int len = 64;
  EXPECT_EQ(ZEFT_GenerateMAC(ptr(key), static_cast<int>(key.size()), alg, out.data(), &len, ptr(data),
                             static_cast<int>(data.size())),
            0);
  out.resize(len);
  return out;
}

int numberOf(const std::string& hash) { return hash == "sha1" ? 31400 : 31500; }

TEST(ZeftHmac, RfcVectors) {
  std::ifstream in(zdtest::vectorsDir() + "/hmac/rfc2202_rfc4231.txt");
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string hash, key, data, expected;
    f >> hash >> key >> data >> expected;
    const Bytes want = hex(expected), k = field(key), d = field(data);
    const Bytes got = mac(numberOf(hash), k, d);
    // The expected value may be a truncated tag, so only its own length is compared.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + want.size()), want) << line;
    if (want.size() == got.size()) {
      EXPECT_EQ(ZEFT_VerifyMAC(k.data(), static_cast<int>(k.size()), numberOf(hash), want.data(),
                               static_cast<int>(want.size()), d.data(), static_cast<int>(d.size())),
                0);
    }
    ++cases;
  }
  // A file that fails to open yields no lines and no failed comparison; only this count notices.
  EXPECT_EQ(cases, 14);
}

TEST(ZeftHmac, Wycheproof) {
  for (const char* file : {"hmac_sha1_test.json", "hmac_sha256_test.json"}) {
    const int alg = std::string(file).find("sha1") != std::string::npos ? 31400 : 31500;
    const auto doc = zdtest::Json::parseFile(zdtest::vectorsDir() + "/wycheproof/" + file);
    int checked = 0;
    for (const auto& g : doc["testGroups"].arr) {
      // tagSize is in bits: 160 gives 20 bytes.
      const size_t tagBytes = static_cast<size_t>(g["tagSize"].i() / 8);
      for (const auto& t : g["tests"].arr) {
        const Bytes key = hex(t["key"].s()), msg = hex(t["msg"].s()), tag = hex(t["tag"].s());
        const Bytes got = mac(alg, key, msg);
        const bool same = got.size() >= tagBytes && tag.size() == tagBytes &&
                          std::equal(tag.begin(), tag.end(), got.begin());
        EXPECT_EQ(same, t["result"].s() == "valid") << file << " " << t["tcId"].i();
        // Truncated tags are judged by the prefix comparison above alone.
        if (tagBytes == got.size()) {
          const int r = ZEFT_VerifyMAC(ptr(key), static_cast<int>(key.size()), alg, ptr(tag),
                                       static_cast<int>(tag.size()), ptr(msg), static_cast<int>(msg.size()));
          EXPECT_EQ(r == 0, t["result"].s() == "valid") << file << " " << t["tcId"].i();
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 100) << file;
  }
}

TEST(ZeftHmac, StagedEqualsOneShot) {
  const Bytes key = hex("000102030405060708090a0b0c0d0e0f"), data(3000, 0x61);
  const Bytes one = mac(31500, key, data);
  ZeftContext* ctx = ZEFT_NewContext();
  ASSERT_EQ(ZEFT_GenerateMACInit(ctx, key.data(), 16, 31500, 3000), 0);
  // 3000 is 428 * 7 + 4, so the last piece is 4 bytes.
  for (int off = 0; off < 3000; off += 7) ASSERT_EQ(ZEFT_GenerateMACUpdate(ctx, data.data() + off, std::min(7, 3000 - off)), 0);
  Bytes out(32);
  int len = 32;
  ASSERT_EQ(ZEFT_GenerateMACFinal(ctx, out.data(), &len), 0);
  EXPECT_EQ(out, one);
  ZEFT_FreeContext(ctx);
}

}  // namespace
