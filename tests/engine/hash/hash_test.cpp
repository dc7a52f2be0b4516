// The four digests against their standards' vectors (RFC 1321, the NIST
// byte-oriented response files, the HAS-160 values of its standard) and
// against `openssl dgst`, in one call and fed in pieces, on both the
// portable and the SHA-extension code paths.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "common/testutil.h"
#include "engine/hash/hash.h"
#include "engine/hash/shani.h"

using zdtest::Bytes;

namespace {

// Hashes `data` fed in pieces of the given sizes, cycled (empty: one call).
using Hasher = std::function<Bytes(const Bytes& data, const std::vector<size_t>& pieces)>;

// Drives four digests through one template that calls Init, then Update for each piece, then
// Final, and wraps each instance as a Hasher in a table looked up by name. The parameterized tests
// run twice, with the SHA extensions switched off and on through a process-wide setting that the
// fixture sets before each test and turns on again afterwards. Expected digests come from parsed
// vector files or from the openssl command, and the edge tests at the end compare digests computed
// here with each other.
template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, size_t),
          void (*Final)(Ctx*, uint8_t*), int Len>
Bytes run(const Bytes& data, const std::vector<size_t>& pieces) {
  Ctx c;
  Init(&c);
  size_t at = 0, k = 0;
  while (at < data.size()) {
    // Piece sizes are reused in a cycle and the last one is cut to what is left: 100 octets with
    // {63, 1, 7} go in as 63, 1, 7 and 29. A list holding only zeros would never advance.
    size_t n = pieces.empty() ? data.size() : std::min(pieces[k++ % pieces.size()], data.size() - at);
    Update(&c, data.data() + at, n);
    at += n;
  }
  // An empty Update must not change the digest. For an empty message the loop does not run, so
  // this is the one Update call made.
  Update(&c, data.data(), 0);
  Bytes out(Len);
  Final(&c, out.data());
  return out;
}

struct Algo {
  const char* name;
  const char* openssl;  // dgst option, or null
  Hasher hash;
};

// The table is a function-local static, so the references handed out by algo stay valid for the
// whole run.
const std::vector<Algo>& algos() {
  static const std::vector<Algo> a = {
      {"MD5", "-md5", run<Md5Context, MD5_Init, MD5_Update, MD5_Final, MD5_DIGEST_LEN>},
      {"SHA1", "-sha1", run<Sha1Context, SHA1_Init, SHA1_Update, SHA1_Final, SHA1_DIGEST_LEN>},
      {"SHA256", "-sha256", run<Sha256Context, SHA256_Init, SHA256_Update, SHA256_Final, SHA256_DIGEST_LEN>},
      {"HAS160", nullptr, run<Has160Context, HAS160_Init, HAS160_Update, HAS160_Final, HAS160_DIGEST_LEN>},
  };
  return a;
}

const Algo& algo(const std::string& name) {
  for (const auto& a : algos())
    if (name == a.name) return a;
  throw std::runtime_error(name);
}

// "Key = value" records of a NIST response file, split at blank lines.
std::vector<std::map<std::string, std::string>> records(const std::string& path) {
  std::ifstream f(path);
  EXPECT_TRUE(f.good()) << path;
  // Parsing starts with one empty record to fill. A separator opens another only when the last one
  // has content, so runs of blank or comment lines add no empty records.
  std::vector<std::map<std::string, std::string>> out(1);
  std::string line;
  while (std::getline(f, line)) {
    // In a file with CRLF line ends getline leaves the carriage return, which would become part of
    // the value and break the digest comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find(" = ");
    // The bracket test is needed because a section line such as [L = 20] also contains " = " and
    // would otherwise be stored as a field.
    if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) {
      if (!out.back().empty()) out.emplace_back();
      continue;
    }
    out.back()[line.substr(0, eq)] = line.substr(eq + 3);
  }
  // Separators at the end of the file, or a file with no fields at all, leave an empty last
  // record.
  if (out.back().empty()) out.pop_back();
  return out;
}

struct VectorFile {
  const char* algo;
  std::string path;
};

std::vector<VectorFile> vectorFiles() {
  std::string nist = zdtest::cryptoVectorsDir() + "/hashes/";
  return {{"MD5", nist + "MD5/rfc-1321.txt"},
          {"SHA1", nist + "SHA1/SHA1ShortMsg.rsp"},
          {"SHA1", nist + "SHA1/SHA1LongMsg.rsp"},
          {"SHA256", nist + "SHA2/SHA256ShortMsg.rsp"},
          {"SHA256", nist + "SHA2/SHA256LongMsg.rsp"},
          {"HAS160", zdtest::vectorsDir() + "/hash/HAS160.rsp"}};
}

// The parameter picks the code path: true for the SHA extensions, false for the portable code.
class HashPaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // A false return means the extensions cannot be used here, so the test is skipped instead of
    // running the portable code under the wrong name.
    if (GetParam() && !zd::hash::setShaExtensions(true)) GTEST_SKIP() << "no SHA extensions on this processor";
    if (!GetParam()) zd::hash::setShaExtensions(false);
  }
  // Also runs after a skip or a failure, so a portable run does not leave the extensions off for
  // later tests.
  void TearDown() override { zd::hash::setShaExtensions(true); }
};

}  // namespace


TEST_P(HashPaths, KnownAnswerFiles) {
  for (const auto& vf : vectorFiles()) {
    const Algo& a = algo(vf.algo);
    int n = 0;
    for (const auto& r : records(vf.path)) {
      if (!r.count("Len")) continue;
      Bytes msg = zdtest::hex(r.at("Msg"));
      // Len counts bits. The resize also turns a record with Len 0 and a placeholder Msg of 00
      // into the empty message.
      msg.resize(std::stoul(r.at("Len")) / 8);
      std::string want = r.at("MD");
      ASSERT_EQ(zdtest::toHex(a.hash(msg, {})), want) << vf.path << " Len " << r.at("Len");
      // Every eighth record, starting with the first, is hashed again in pieces: 63 + 1 fills a
      // 64-octet block exactly, 7 starts the next, and the following 63 crosses its end.
      if (n++ % 8 == 0) {
        ASSERT_EQ(zdtest::toHex(a.hash(msg, {63, 1, 7})), want) << vf.path << " in pieces";
      }
    }
    // Without this, a file that is missing or parsed to nothing would pass with no digest
    // compared.
    EXPECT_GT(n, 0) << vf.path;
  }
}

TEST_P(HashPaths, MonteCarlo) {
  std::string nist = zdtest::cryptoVectorsDir() + "/hashes/";
  for (auto [name, file] : {std::pair{"SHA1", "SHA1/SHA1Monte.rsp"}, std::pair{"SHA256", "SHA2/SHA256Monte.rsp"}}) {
    auto recs = records(nist + file);
    Bytes seed = zdtest::hex(recs.at(0).at("Seed"));
    const Algo& a = algo(name);
    size_t checked = 0;
    // Record 0 holds only the starting seed; each later record is a checkpoint after 1000 chained
    // hashes.
    for (size_t j = 1; j < recs.size(); ++j) {
      // md is a sliding window of the last three digests, oldest first, and their concatenation is
      // the next message: 60 octets for SHA-1, 96 for SHA-256.
      Bytes md[3] = {seed, seed, seed};
      for (int i = 0; i < 1000; ++i) {
        Bytes m = md[0];
        m.insert(m.end(), md[1].begin(), md[1].end());
        m.insert(m.end(), md[2].begin(), md[2].end());
        md[0] = md[1];
        md[1] = md[2];
        md[2] = a.hash(m, {});
      }
      // The last digest seeds the next checkpoint, so one wrong hash spoils all that follow.
      seed = md[2];
      ASSERT_EQ(zdtest::toHex(seed), recs[j].at("MD")) << file << " COUNT " << recs[j].at("COUNT");
      ++checked;
    }
    EXPECT_EQ(checked, 100u);
  }
}

TEST_P(HashPaths, AgreeWithOpensslWholeAndInPieces) {
  // 55 octets are the most that fit one block with the 0x80 octet and the 8-octet length; 56
  // already needs a second block.
  const size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 1000, 1000000};
  std::mt19937 rng(1321);
  std::string dir = zdtest::scratchDir();
  std::vector<Bytes> data;
  std::string files;
  for (size_t len : lengths) {
    Bytes d(len);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    std::string path = dir + "/msg" + std::to_string(len);
    zdtest::writeFile(path, d);
    files += " " + zdtest::shellQuote(path);
    data.push_back(d);
  }
  const std::vector<std::vector<size_t>> splits = {{}, {63, 1}, {1}, {64}, {17, 200, 3}};
  for (const auto& a : algos()) {
    if (!a.openssl) continue;
    // One openssl process digests all the files and prints a line for each in argument order, so
    // line i belongs to data[i].
    std::istringstream out(zdtest::openssl(std::string("dgst -r ") + a.openssl + files));
    for (size_t i = 0; i < data.size(); ++i) {
      std::string want;
      out >> want;
      // With -r the digest comes first on the line; the rest, the file name, is thrown away.
      out.ignore(1 << 20, '\n');
      for (const auto& split : splits) {
        // Single octets would take a million Update calls for the longest message.
        if (split == std::vector<size_t>{1} && data[i].size() > 5000) continue;
        EXPECT_EQ(zdtest::toHex(a.hash(data[i], split)), want) << a.name << " length " << lengths[i];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, HashPaths, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShaExtensions" : "Portable"; });

TEST(HashEdges, PiecesAndBlockBoundaries) {
  Bytes m(64, 0x5a);
  for (const auto& a : algos()) {
    Bytes whole = a.hash(m, {});
    EXPECT_EQ(a.hash(m, {63, 1}), whole) << a.name;
    EXPECT_EQ(a.hash(m, {1}), whole) << a.name;
  }
}

TEST(HashEdges, GIsOneCompressionWithoutPadding) {
  // A message of 55 octets fits one padded block: G of that block is its
  // digest, while G of 64 zero octets is not the digest of those octets.
  Bytes msg(55, 0xa7), block(64, 0);
  std::copy(msg.begin(), msg.end(), block.begin());
  block[55] = 0x80;
  // The length field is big-endian and in bits: 55 * 8 = 440 = 0x1B8, so octet 62 is 0x01 and
  // octet 63 is 0xB8.
  block[62] = (55 * 8) >> 8;
  block[63] = (55 * 8) & 0xff;
  uint8_t g[20], d[20];
  SHA1_G(g, block.data());
  SHA1_Digest(d, msg.data(), msg.size());
  EXPECT_EQ(zdtest::toHex(g, 20), zdtest::toHex(d, 20));
  Bytes zeros(64, 0);
  SHA1_G(g, zeros.data());
  SHA1_Digest(d, zeros.data(), zeros.size());
  EXPECT_NE(zdtest::toHex(g, 20), zdtest::toHex(d, 20));
}
