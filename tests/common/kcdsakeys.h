// The KCDSA keys of tests/vectors/kcdsa ("name = value" lines, # comments)
// as engine keys and as the blobs the engine takes, and a fixed nonce.  Header-only: only the
// test programs that link the engine include it.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "engine/ec/scalar_random.h"
#include "engine/kcdsa/kcdsa.h"
#include "testutil.h"

namespace zdtest {

inline std::map<std::string, std::string> readKcdsaFile(const std::string& name) {
  std::ifstream in(vectorsDir() + "/kcdsa/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::map<std::string, std::string> v;
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find(" = ");
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    v[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return v;
}

// Big-endian hex of any length; zero is one zero limb.
inline void bnFromHex(BigNum* r, const std::string& h) {
  Bytes b = hex(h.size() % 2 ? "0" + h : h);
  BN_FromBytes(r, b.data(), static_cast<int>(b.size()));
  if (r->used == 0) r->used = 1, r->limb[0] = 0;
}

inline KcdsaKey kcdsaKey(const std::map<std::string, std::string>& v) {
  KcdsaKey k;
  for (auto [name, n] : {std::pair<const char*, BigNum*>{"p", &k.p}, {"q", &k.q}, {"g", &k.g}, {"x", &k.x},
                         {"y", &k.y}})
    bnFromHex(n, v.at(name));
  return k;
}

struct KcdsaBlobs {
  Bytes priv, pub;
};

inline KcdsaBlobs kcdsaBlobs(const KcdsaKey& k) {
  KcdsaBlobs b;
  b.priv.resize(static_cast<size_t>(KCDSA_EncodePrivateKey(&k, nullptr)));
  KCDSA_EncodePrivateKey(&k, b.priv.data());
  b.pub.resize(static_cast<size_t>(KCDSA_EncodePublicKey(&k, nullptr)));
  KCDSA_EncodePublicKey(&k, b.pub.data());
  return b;
}

// The signing nonce is k (hex) while this lives.
struct FixedNonce {
  BigNum k;
  explicit FixedNonce(const std::string& hexK) {
    bnFromHex(&k, hexK);
    RandScalarSetTestSource(source, &k);
  }
  ~FixedNonce() { RandScalarSetTestSource(nullptr, nullptr); }
  FixedNonce(const FixedNonce&) = delete;
  FixedNonce& operator=(const FixedNonce&) = delete;
  static void source(BigNum* r, const BigNum*, void* arg) { BN_Copy(r, static_cast<const BigNum*>(arg)); }
};

}  // namespace zdtest
