// RSA against the RSA files of python3-cryptography-vectors (asymmetric/RSA):
// pkcs1v15sign-vectors.txt (signatures are deterministic: equal octets),
// pkcs1v15crypt-vectors.txt, pkcs-1v2-1d2-vec/oaep-vect.txt and pss-vect.txt
// (decryption and verification; their seeds and salts are random), and
// FIPS_186-2/SigVer15_186-3.rsp for SHA-1 and SHA-256.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "common/testutil.h"
#include "engine/core/zeft_binding.h"
#include "engine/hash/hash.h"
#include "engine/rsa/rsa.h"

using zdtest::Bytes;
using zdtest::hex;

namespace {

// Runs published RSA test vectors through the signing, verification and decryption calls. The
// label files are read in two passes, first into a flat list of labels with their octets, then
// into keys that each carry their examples, over which the tests loop. The SigVer15 file has name
// = value lines instead, so its test keeps the latest values and verifies when a Result line
// arrives. Expected counts of keys or checks make a file that was read only in part fail the test.
std::string dir() { return zdtest::cryptoVectorsDir() + "/asymmetric/RSA/"; }

struct Example {
  Bytes message, extra, result;  // extra: seed or salt
};
// Public and private fields of one key go into the same record, so an example can be both signed
// and verified with it.
struct KeyExamples {
  RsaKey key;
  std::vector<Example> examples;
};

// ASSERT_EQ needs a void function, hence this helper; a failure leaves only the helper, and the
// reader goes on with the next field.
void setField(BigNum* f, const Bytes& b) { ASSERT_EQ(BN_FromBytes(f, b.data(), static_cast<int>(b.size())), 1); }

// The "# Label:" files: a public key section, a private key section, then
// examples of (message, seed or salt, result).
std::vector<KeyExamples> readRsaFile(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  // A value may span several hex lines, so the octets are collected per label before anything is
  // interpreted.
  std::vector<std::pair<std::string, Bytes>> fields;
  std::string line, label;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("# ", 0) == 0) {
      std::string l = line.substr(2);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      // Only a comment ending in a colon opens a field. Other comments clear the label, so the
      // lines after them are dropped.
      label = !l.empty() && l.back() == ':' ? l : "";
      // Section titles have no colon, so they are stored as entries with no octets, to mark in the
      // second pass where a section begins.
      if (l == "Private key" || l == "Public key") fields.push_back({l, {}});
      if (!label.empty()) fields.push_back({label, {}});
      continue;
    }
    // A non-empty label means that an entry was pushed, so fields.back() below is valid.
    if (label.empty() || line.empty() || line[0] == '=' || line[0] == '-') continue;
    const Bytes b = hex(line);
    fields.back().second.insert(fields.back().second.end(), b.begin(), b.end());
  }
  std::vector<KeyExamples> keys;
  bool privateSection = false;
  Example ex;
  for (const auto& [name, value] : fields) {
    if (name == "Public key") {
      keys.emplace_back();
      // The key starts from zeros, so a field that the file does not give stays zero; the prime
      // count is not in the file and is set next.
      std::memset(&keys.back().key, 0, sizeof(RsaKey));
      keys.back().key.primeCount = 2;
      privateSection = false;
    } else if (name == "Private key") {
      privateSection = true;
    } else if (keys.empty()) {
      // Labels before the first public key have no key to go into.
      continue;
    } else {
      // Looked up anew for each field, because adding a key can move the vector's elements.
      RsaKey& k = keys.back().key;
      // Index into f. Slot 2, the private exponent, is left out because its label is ambiguous and
      // is resolved by the section.
      static const std::map<std::string, int> slot = {
          {"Modulus:", 0},         {"Public exponent:", 1},  {"Prime 1:", 3},      {"Prime 2:", 4},
          {"Prime exponent 1:", 5}, {"Prime exponent 2:", 6}, {"Coefficient:", 7}};
      BigNum* f[8] = {&k.n, &k.e, &k.d, &k.p, &k.q, &k.dP, &k.dQ, &k.qInv};
      // The same label means e in the public section and d in the private one.
      if (name == "Exponent:") {
        setField(privateSection ? &k.d : &k.e, value);
      } else if (slot.count(name)) {
        setField(f[slot.at(name)], value);
      } else if (name == "Message:" || name == "Message to be signed:") {
        // A new message clears the seed or salt as well, so none is carried over from the example
        // before.
        ex = Example{value, {}, {}};
      } else if (name == "Seed:" || name == "Salt:") {
        ex.extra = value;
      } else if (name == "Encryption:" || name == "Signature:") {
        ex.result = value;
        // The result is the last field of an example, so the example is complete here and is
        // stored.
        keys.back().examples.push_back(ex);
      }
    }
  }
  return keys;
}

Bytes digestInfoSha1(const Bytes& msg) {
  const unsigned char* prefix = nullptr;
  const int plen = ZEFT_DigestInfoPrefix(ZEFT_HASH_SHA1, &prefix);
  Bytes t(prefix, prefix + plen);
  // Leaves room behind the prefix for the digest, which is then written in place.
  t.resize(plen + SHA1_DIGEST_LEN);
  SHA1_Digest(t.data() + plen, msg.data(), msg.size());
  return t;
}

TEST(RsaPycaVectors, Pkcs1v15SignaturesAreEqual) {
  const auto keys = readRsaFile(dir() + "pkcs1v15sign-vectors.txt");
  ASSERT_EQ(keys.size(), 15u);
  int n = 0;
  for (const auto& k : keys) {
    for (const Example& e : k.examples) {
      const Bytes t = digestInfoSha1(e.message);
      Bytes sig(512);
      // Goes in as the room available, 512 octets or 4096 bits, and comes back as the signature
      // length.
      int len = 512;
      ASSERT_EQ(RSA_SignPKCS1(&k.key, sig.data(), &len, t.data(), static_cast<int>(t.size())), 1);
      sig.resize(len);
      EXPECT_EQ(sig, e.result) << "key of " << BN_BitLength(&k.key.n) << " bits";
      EXPECT_EQ(RSA_VerifyPKCS1(&k.key, t.data(), static_cast<int>(t.size()), e.result.data(),
                                static_cast<int>(e.result.size())),
                1);
      ++n;
    }
  }
  // Guards against loops that ran over too few examples and so passed without checking much.
  EXPECT_EQ(n, 300);
}

TEST(RsaPycaVectors, Pkcs1v15AndOaepDecryption) {
  struct File {
    const char* name;
    bool oaep;
    size_t keys;
  } files[] = {{"pkcs1v15crypt-vectors.txt", false, 15}, {"pkcs-1v2-1d2-vec/oaep-vect.txt", true, 10}};
  for (const File& f : files) {
    const auto keys = readRsaFile(dir() + f.name);
    ASSERT_EQ(keys.size(), f.keys) << f.name;
    for (const auto& k : keys) {
      for (const Example& e : k.examples) {
        Bytes out(512);
        const int r = f.oaep ? RSA_DecryptOAEP(&k.key, ZEFT_HASH_SHA1, out.data(), e.result.data(),
                                               static_cast<int>(e.result.size()), nullptr, 0)
                             : RSA_DecryptPKCS1(&k.key, out.data(), e.result.data(), static_cast<int>(e.result.size()));
        // The return value is the message length, so 0 is a valid result and only negative values
        // are failures.
        ASSERT_GE(r, 0) << f.name;
        out.resize(r);
        EXPECT_EQ(out, e.message) << f.name;
      }
    }
  }
}

TEST(RsaPycaVectors, PssVerification) {
  const auto keys = readRsaFile(dir() + "pkcs-1v2-1d2-vec/pss-vect.txt");
  ASSERT_EQ(keys.size(), 10u);
  for (const auto& k : keys) {
    for (const Example& e : k.examples) {
      uint8_t h[SHA1_DIGEST_LEN];
      SHA1_Digest(h, e.message.data(), e.message.size());
      EXPECT_EQ(RSA_VerifyPSS(&k.key, ZEFT_HASH_SHA1, h, 20, e.result.data(), static_cast<int>(e.result.size()),
                              static_cast<int>(e.extra.size())),
                1);
      // One changed digest bit, with the signature and salt length as before, must turn success
      // into the result -5.
      h[0] ^= 1;
      EXPECT_EQ(RSA_VerifyPSS(&k.key, ZEFT_HASH_SHA1, h, 20, e.result.data(), static_cast<int>(e.result.size()),
                              static_cast<int>(e.extra.size())),
                -5);
    }
  }
}

TEST(RsaPycaVectors, SigVer15) {
  std::ifstream in(dir() + "FIPS_186-2/SigVer15_186-3.rsp");
  std::string line;
  static RsaKey key;
  std::string alg;
  Bytes msg, sig;
  int checked = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find(" = ");
    // Blank lines and comments without an equals sign are dropped; a header such as [mod = 1024]
    // gets through but matches no name below.
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 3);
    if (name == "n") {
      // A new modulus starts a new key. This also clears e, so the exponent has to follow n in the
      // file.
      std::memset(&key, 0, sizeof key);
      const Bytes b = hex(value);
      BN_FromBytes(&key.n, b.data(), static_cast<int>(b.size()));
    } else if (name == "e") {
      const Bytes b = hex(value);
      BN_FromBytes(&key.e, b.data(), static_cast<int>(b.size()));
    } else if (name == "SHAAlg") {
      alg = value;
    } else if (name == "Msg") {
      msg = hex(value);
    } else if (name == "S") {
      sig = hex(value);
    } else if (name == "Result" && (alg == "SHA1" || alg == "SHA256")) {
      const int kind = alg == "SHA1" ? ZEFT_HASH_SHA1 : ZEFT_HASH_SHA256;
      const unsigned char* prefix = nullptr;
      const int plen = ZEFT_DigestInfoPrefix(kind, &prefix);
      Bytes t(prefix, prefix + plen);
      t.resize(plen + (kind == ZEFT_HASH_SHA1 ? 20 : 32));
      if (kind == ZEFT_HASH_SHA1)
        SHA1_Digest(t.data() + plen, msg.data(), msg.size());
      else
        SHA256_Digest(t.data() + plen, msg.data(), msg.size());
      const int r = RSA_VerifyPKCS1(&key, t.data(), static_cast<int>(t.size()), sig.data(), static_cast<int>(sig.size()));
      // Only the first letter counts, as a failing result may carry a reason after its F.
      EXPECT_EQ(r == 1, value[0] == 'P') << alg << " " << value << " " << BN_BitLength(&key.n);
      ++checked;
    }
  }
  // The file is not checked when it is opened; if it were absent no line would be read and this
  // count would be 0.
  EXPECT_GT(checked, 150);
}

}  // namespace
