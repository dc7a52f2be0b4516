// Wycheproof ECDSA files (tests/vectors/wycheproof): every valid signature
// verifies and every invalid one (malformed DER, out-of-range values, wrong
// values) is refused.  SHA-224 digests come from the openssl command line,
// the engine having no SHA-224.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/core/zeft.h"
#include "engine/ec/ec_testutil.h"
#include "engine/ec/ecdsa.h"
#include "engine/hash/hash.h"

using namespace ectest;
using zdtest::Bytes;
using zdtest::Json;

namespace {

// SHA-224 of every message, by one openssl run over files in a scratch dir.
std::map<std::string, Bytes> sha224All(const Json& groups) {
  const std::string dir = zdtest::scratchDir() + "/w224";
  zdtest::run("mkdir -p " + dir);
  std::map<std::string, std::string> fileOf;
  std::string files;
  for (const auto& g : groups.arr)
    for (const auto& t : g["tests"].arr) {
      const std::string m = t["msg"].s();
      // Many tests share a message; each distinct one is written and hashed once, which also keeps
      // the command line short.
      if (fileOf.count(m)) continue;
      // The map grows with every new message, so its size is an unused file number.
      std::string f = dir + "/m" + std::to_string(fileOf.size());
      zdtest::writeFile(f, zdtest::hex(m));
      fileOf[m] = f;
      files += " " + f;
    }
  // With -r each output line is the digest followed by the file name, which may carry a leading
  // asterisk that is stripped below.
  std::string out = zdtest::openssl("dgst -sha224 -r" + files);
  std::map<std::string, Bytes> byFile, byMsg;
  std::istringstream in(out);
  std::string hexd, name;
  while (in >> hexd >> name) byFile[name[0] == '*' ? name.substr(1) : name] = zdtest::hex(hexd);
  // Digests are matched to messages by file name, so the order of the output does not matter.
  for (auto& [m, f] : fileOf) byMsg[m] = byFile[f];
  return byMsg;
}

// One vector file with its curve and hash. An engineId of 0 leaves out the check through
// ZEFT_VerifyData.
struct File {
  const char* name;
  void (*setup)(EcCurve*);
  int sha;       // 224 or 256
  int engineId;  // the engine number of this curve and hash, or 0
};

class Wycheproof : public ::testing::TestWithParam<File> {};

// Each signature goes through the parser and verifier directly and, where the engine has a number
// for the pair, through the engine as well; both must agree with the file.
TEST_P(Wycheproof, ValidVerifyInvalidRefused) {
  const File& f = GetParam();
  Json doc = Json::parseFile(zdtest::vectorsDir() + "/wycheproof/" + f.name);
  const Json& groups = doc["testGroups"];
  std::map<std::string, Bytes> d224;
  if (f.sha == 224) d224 = sha224All(groups);
  EcCurve c;
  f.setup(&c);
  int valid = 0, invalid = 0;
  for (const auto& g : groups.arr) {
    Bytes q = zdtest::hex(g["publicKey"]["uncompressed"].s());
    Bytes blob(q.size() + 3);
    blob[0] = 0x03;
    // The length counts the unused-bits octet too: an uncompressed P-224 point has 57 octets,
    // giving 58.
    blob[1] = static_cast<uint8_t>(q.size() + 1);
    blob[2] = 0;
    std::copy(q.begin(), q.end(), blob.begin() + 3);
    EcKey key;
    ASSERT_EQ(EC_ReadPublicKey(&key, blob.data(), static_cast<int>(blob.size())), 1);
    for (const auto& t : g["tests"].arr) {
      Bytes msg = zdtest::hex(t["msg"].s());
      Bytes sig = zdtest::hex(t["sig"].s());
      // Any result other than "valid" counts as one that must be refused.
      const bool expect = t["result"].s() == "valid";
      uint8_t dg[32];
      int dlen = 32;
      if (f.sha == 224) {
        const Bytes& h = d224[t["msg"].s()];
        // Looking up a message without a digest yields an empty entry, which this catches before
        // the copy.
        ASSERT_EQ(h.size(), 28u);
        std::copy(h.begin(), h.end(), dg);
        dlen = 28;
      } else {
        SHA256_Digest(dg, msg.data(), msg.size());
      }
      BigNum r, s;
      BigNum* rs[2] = {&r, &s};
      // A failed parse ends the expression, so r and s are not used unless both were read.
      bool ok = ECDSA_ReadSignature(rs, 2, sig.data(), static_cast<int>(sig.size())) == 1 &&
                ECDSA_Verify(&c, &key, dg, dlen, &r, &s) == 1;
      EXPECT_EQ(ok, expect) << f.name << " tcId " << t["tcId"].i() << " " << t["comment"].s();
      if (f.engineId) {  // the same through the engine's staged signature path
        static const uint8_t none = 0;  // empty buffers as non-null pointers
        int rc = ZEFT_VerifyData(blob.data(), static_cast<int>(blob.size()), f.engineId, sig.empty() ? &none : sig.data(),
                                 static_cast<int>(sig.size()), msg.empty() ? &none : msg.data(),
                                 static_cast<int>(msg.size()));
        EXPECT_EQ(rc == 0, expect) << "engine, tcId " << t["tcId"].i();
        if (!expect) {
          // A refusal must be for a malformed signature (3115) or a failed check (3116); another
          // code would mean the call broke down elsewhere.
          EXPECT_TRUE(rc == 3115 || rc == 3116) << rc;
        }
      }
      (expect ? valid : invalid)++;
    }
  }
  // Both kinds must occur, or an empty or misread file would pass.
  EXPECT_GT(valid, 0);
  EXPECT_GT(invalid, 0);
}

INSTANTIATE_TEST_SUITE_P(Ecdsa, Wycheproof,
                         ::testing::Values(File{"ecdsa_secp224r1_sha224_test.json", EC_SetCurveP224, 224, 0},
                                           File{"ecdsa_secp224r1_sha256_test.json", EC_SetCurveP224, 256, 171412},
                                           File{"ecdsa_secp160r1_sha256_test.json", EC_SetCurveSecp160r1, 256, 0}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // Test names may not contain a dot, so "ecdsa_" (6 characters) and
                           // "_test.json" (10) are cut, leaving for example secp224r1_sha224.
                           return n.substr(6, n.size() - 16);
                         });

}  // namespace
