/*
 * Makes RSA keys with openssl on first request and keeps them in a static map, so tests asking for
 * the same size and prime count share one slow key generation.
 */
#include "rsakeys.h"

#include <map>
#include <utility>

namespace zdtest {

const RsaTestKey& rsaTestKey(int bits, int primes) {
  static std::map<std::pair<int, int>, RsaTestKey> cache;
  auto it = cache.find({bits, primes});
  if (it != cache.end()) return it->second;
  const std::string base = scratchDir() + "/rsa" + std::to_string(bits) + "_" + std::to_string(primes);
  RsaTestKey k;
  k.bits = bits;
  k.pemPath = base + ".pem";
  k.pubPath = base + ".pub.pem";
  openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) +
          " -pkeyopt rsa_keygen_primes:" + std::to_string(primes) + " -out " + shellQuote(k.pemPath));
  // -traditional selects the PKCS#1 RSAPrivateKey form; the PEM file itself stays as genpkey wrote
  // it.
  openssl("rsa -in " + shellQuote(k.pemPath) + " -traditional -outform DER -out " + shellQuote(base + ".der"));
  openssl("rsa -in " + shellQuote(k.pemPath) + " -RSAPublicKey_out -outform DER -out " +
          shellQuote(base + ".pub.der"));
  openssl("rsa -in " + shellQuote(k.pemPath) + " -pubout -out " + shellQuote(k.pubPath));
  k.privateDer = readFile(base + ".der");
  k.publicDer = readFile(base + ".pub.der");
  // References to std::map elements survive later insertions, so a key handed out earlier stays
  // valid when another is added.
  return cache.emplace(std::make_pair(bits, primes), std::move(k)).first->second;
}

std::string scratchFile(const std::string& name, const Bytes& data) {
  const std::string path = scratchDir() + "/" + name;
  writeFile(path, data);
  return path;
}

}  // namespace zdtest
