// RSA schemes against the Wycheproof files in tests/vectors/wycheproof
// (source: C2SP/wycheproof, see SOURCE there): PKCS#1 v1.5 decryption and
// signature generation, OAEP decryption with labels, PSS verification.
#include <gtest/gtest.h>

#include "common/testutil.h"
#include "engine/core/zeft.h"
#include "engine/hash/hash.h"
#include "engine/rsa/rsa.h"

using zdtest::Bytes;
using zdtest::hex;
using zdtest::Json;

namespace {

// The contents of the first element with the given tag inside a SEQUENCE,
// walking only the outer level: enough to take RSAPrivateKey out of PKCS#8.
Bytes innerOf(const Bytes& der, uint8_t tag) {
  // Reads one DER length at i and moves i past it. A first octet below 0x80 is the length itself;
  // otherwise its low seven bits count the big-endian octets that follow, so 82 04 BD gives c = 2
  // and n = 0x04BD = 1213.
  auto len = [&](size_t& i) {
    size_t n = der[i++];
    if (n & 0x80) {
      const size_t c = n & 0x7f;
      n = 0;
      for (size_t k = 0; k < c; ++k) n = (n << 8) | der[i++];
    }
    return n;
  };
  // Index 0 holds the outer tag. The next call is made only for its side effect of stepping i over
  // the outer length, which leaves i on the first inner element.
  size_t i = 1;
  len(i);
  while (i < der.size()) {
    const uint8_t t = der[i++];
    const size_t n = len(i);
    // An element that does not match is stepped over whole, so a matching tag nested inside it is
    // not found. The copy holds the contents without tag and length.
    if (t == tag) return Bytes(der.begin() + i, der.begin() + i + n);
    i += n;
  }
  return {};
}

// In PKCS#8 the version and the algorithm identifier come first; the OCTET STRING (tag 0x04) after
// them wraps the RSAPrivateKey. An empty result means there was no such element.
Bytes rsaPrivateKeyOf(const Json& group) { return innerOf(hex(group["privateKeyPkcs8"].s()), 0x04); }

std::string vectors(const std::string& name) { return zdtest::vectorsDir() + "/wycheproof/" + name; }

// "acceptable" cases may go either way.
bool decided(const Json& t) { return t["result"].s() != "acceptable"; }
bool valid(const Json& t) { return t["result"].s() == "valid"; }

// The engine takes no null data pointer, even for empty data.
const uint8_t* ptr(const Bytes& b) {
  // Static, so the address stays valid after the return; callers still pass the real size of 0
  // with it.
  static const uint8_t none = 0;
  return b.empty() ? &none : b.data();
}

TEST(RsaWycheproof, Pkcs1DecryptionThroughTheEngine) {
  for (const char* file : {"rsa_pkcs1_2048_test.json", "rsa_pkcs1_4096_test.json"}) {
    const Json doc = Json::parseFile(vectors(file));
    // Counted per file, so that a file whose cases were all skipped cannot pass unnoticed.
    int checked = 0;
    for (const Json& g : doc["testGroups"].arr) {
      Bytes key = rsaPrivateKeyOf(g);
      ASSERT_FALSE(key.empty());
      for (const Json& t : g["tests"].arr) {
        if (!decided(t)) continue;
        const Bytes ct = hex(t["ct"].s());
        // Larger than the 512 octets of a 4096-bit modulus, so any decrypted message fits.
        Bytes out(1024);
        int len = static_cast<int>(out.size());
        // The 2048-bit number carries a 4096-bit key as well.
        const int r = ZEFT_DecryptData(key.data(), static_cast<int>(key.size()), 12002, ZEFT_MODE_PRIVATE,
                                       out.data(), &len, ct.data(), static_cast<int>(ct.size()), nullptr, 0, 0);
        if (valid(t)) {
          EXPECT_EQ(r, 0) << file << " " << t["tcId"].i();
          // After a failure len is not used: the output is emptied instead of comparing the whole
          // 1024-octet buffer.
          out.resize(r == 0 ? len : 0);
          EXPECT_EQ(zdtest::toHex(out), t["msg"].s()) << file << " " << t["tcId"].i();
        } else {
          EXPECT_NE(r, 0) << file << " " << t["tcId"].i() << " " << t["comment"].s();
        }
        ++checked;
      }
    }
    EXPECT_GT(checked, 50) << file;
  }
}

TEST(RsaWycheproof, Pkcs1SignatureGeneration) {
  const Json doc = Json::parseFile(vectors("rsa_pkcs1_2048_sig_gen_test.json"));
  int checked = 0;
  for (const Json& g : doc["testGroups"].arr) {
    // Only these two hashes map to an engine number; 0 marks a group to skip.
    const int number = g["sha"].s() == "SHA-1" ? 121402 : g["sha"].s() == "SHA-256" ? 121502 : 0;
    if (number == 0) continue;  // hashes the engine does not offer
    Bytes key = rsaPrivateKeyOf(g);
    for (const Json& t : g["tests"].arr) {
      const Bytes msg = hex(t["msg"].s());
      Bytes sig(512);
      int len = static_cast<int>(sig.size());
      const int r = ZEFT_SignData(key.data(), static_cast<int>(key.size()), number, sig.data(), &len, ptr(msg),
                                  static_cast<int>(msg.size()));
      // PKCS#1 v1.5 signing is deterministic, so the signature can be compared octet for octet.
      // For cases with another result the call is made but its outcome is not judged.
      if (valid(t)) {
        ASSERT_EQ(r, 0) << t["tcId"].i();
        sig.resize(len);
        EXPECT_EQ(zdtest::toHex(sig), t["sig"].s()) << t["tcId"].i();
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 5);
}

TEST(RsaWycheproof, OaepDecryptionWithLabels) {
  // Each file is tied to the hash for the direct RSA call and to the engine number for the same
  // scheme.
  struct File {
    const char* name;
    int hashKind;
    int engineNumber;
  } files[] = {{"rsa_oaep_2048_sha1_mgf1sha1_test.json", ZEFT_HASH_SHA1, 13102},
               {"rsa_oaep_2048_sha256_mgf1sha256_test.json", ZEFT_HASH_SHA256, 13202}};
  for (const File& f : files) {
    const Json doc = Json::parseFile(vectors(f.name));
    for (const Json& g : doc["testGroups"].arr) {
      Bytes der = rsaPrivateKeyOf(g);
      // One object serves all groups of both files, so it must be decoded anew before the cases of
      // each group.
      static RsaKey key;
      ASSERT_EQ(RSA_DecodePrivateKey(&key, der.data(), static_cast<int>(der.size())), 1);
      for (const Json& t : g["tests"].arr) {
        if (!decided(t)) continue;
        const Bytes ct = hex(t["ct"].s()), label = hex(t["label"].s());
        Bytes out(512);
        // Unlike the ZEFT calls, which give 0 for success, this returns the message length or a
        // negative value; 0 is therefore a valid empty message.
        const int r = RSA_DecryptOAEP(&key, f.hashKind, out.data(), ct.data(), static_cast<int>(ct.size()),
                                      label.data(), static_cast<int>(label.size()));
        if (valid(t)) {
          // Must stop the test here: a negative r passed to resize would become a huge size.
          ASSERT_GE(r, 0) << f.name << " " << t["tcId"].i();
          out.resize(r);
          EXPECT_EQ(zdtest::toHex(out), t["msg"].s()) << f.name << " " << t["tcId"].i();
          if (label.empty()) {  // the engine's OAEP numbers use the empty label
            // Only the return code is checked on this second path; the plaintext was compared
            // above.
            Bytes o2(512);
            int len = 512;
            EXPECT_EQ(ZEFT_DecryptData(der.data(), static_cast<int>(der.size()), f.engineNumber, ZEFT_MODE_PRIVATE,
                                       o2.data(), &len, ct.data(), static_cast<int>(ct.size()), nullptr, 0, 0),
                      0);
          }
        } else {
          EXPECT_LT(r, 0) << f.name << " " << t["tcId"].i() << " " << t["comment"].s();
        }
      }
    }
  }
}

TEST(RsaWycheproof, PssVerificationThroughTheEngine) {
  struct File {
    const char* name;
    int engineNumber;
  } files[] = {{"rsa_pss_2048_sha1_mgf1_20_test.json", 131402}, {"rsa_pss_2048_sha256_mgf1_32_test.json", 131502}};
  for (const File& f : files) {
    const Json doc = Json::parseFile(vectors(f.name));
    int checked = 0;
    for (const Json& g : doc["testGroups"].arr) {
      // The public key goes to the engine as the DER in the file, with no outer layer to remove
      // first.
      const Bytes pub = hex(g["publicKeyAsn"].s());
      for (const Json& t : g["tests"].arr) {
        if (!decided(t)) continue;
        const Bytes msg = hex(t["msg"].s()), sig = hex(t["sig"].s());
        const int r = ZEFT_VerifyData(pub.data(), static_cast<int>(pub.size()), f.engineNumber, sig.data(),
                                      static_cast<int>(sig.size()), ptr(msg), static_cast<int>(msg.size()));
        if (valid(t))
          EXPECT_EQ(r, 0) << f.name << " " << t["tcId"].i();
        else
          EXPECT_NE(r, 0) << f.name << " " << t["tcId"].i() << " " << t["comment"].s();
        // Accepted and rejected cases both count; only the undecided ones are left out.
        ++checked;
      }
    }
    EXPECT_GT(checked, 50) << f.name;
  }
}

}  // namespace
