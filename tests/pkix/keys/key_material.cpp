/*
 * Makes test keys on demand and hands out one shared copy per key text. opensslKey looks in its
 * cache and calls make on a miss; make runs openssl for RSA and EC, or passes KCDSA on to
 * makeKcdsa, which assembles the DER from stored numbers. Each step leaves files in the scratch
 * directory that the next command or readFile picks up, so the order of the commands matters.
 */
#include "pkix/keys/key_material.h"

#include <gtest/gtest.h>

#include "common/kcdsakeys.h"

#include <map>
#include <sstream>

namespace zdtest {

namespace {

// Writes the configuration, lets openssl encode it and reads the DER back. The name picks both
// files, so two structures need two names.
Bytes genconf(const std::string& name, const std::string& conf) {
  const std::string dir = scratchDir();
  writeFile(dir + "/" + name + ".conf", bytes(conf));
  openssl("asn1parse -genconf " + dir + "/" + name + ".conf -noout -out " + dir + "/" + name + ".der");
  return readFile(dir + "/" + name + ".der");
}

KeyMaterial makeKcdsa(int bits) {
  auto v = readKcdsaFile(bits == 1024 ? "kcdsa1024_has160_kisa.txt" : "kcdsa2048_key.txt");
  const std::string oid = bits == 1024 ? "1.2.410.200004.1.1" : "1.2.410.200004.1.21";
  std::ostringstream alg;
  alg << "[alg]\noid=OID:" << oid << "\nparams=SEQUENCE:params\n[params]\np=INTEGER:0x" << v.at("p")
      << "\nq=INTEGER:0x" << v.at("q") << "\ng=INTEGER:0x" << v.at("g") << "\n";
  KeyMaterial k;
  k.name = "kcdsa" + std::to_string(bits);
  // OCTWRAP and BITWRAP put the encoded INTEGER inside the OCTET STRING or BIT STRING. The newline
  // before alg.str() is needed so that "[alg]" starts a line and opens its own section.
  k.pkcs8 = genconf(k.name + "_pkcs8", "asn1=SEQUENCE:pki\n[pki]\nversion=INTEGER:0\nalg=SEQUENCE:alg\nkey=OCTWRAP,INTEGER:0x" +
                                           v.at("x") + "\n" + alg.str());
  k.spki = genconf(k.name + "_spki", "asn1=SEQUENCE:spki\n[spki]\nalg=SEQUENCE:alg\nkey=BITWRAP,INTEGER:0x" + v.at("y") +
                                         "\n" + alg.str());
  return k;
}

KeyMaterial make(const std::string& keyKind) {
  const std::string dir = scratchDir();
  std::string kind = keyKind.substr(0, keyKind.find(':'));
  std::string rest = keyKind.substr(keyKind.find(':') + 1);
  if (kind == "kcdsa") return makeKcdsa(std::stoi(rest));
  KeyMaterial k;
  std::string md = "sha256";
  if (kind == "rsa") {
    std::string bits = rest.substr(0, rest.find(':'));
    std::string primes = rest.find(':') == std::string::npos ? "2" : rest.substr(rest.find(':') + 1);
    // "rsa:2048:3" gives rsa2048x3, so its files do not overwrite those of rsa2048.
    k.name = "rsa" + bits + (primes == "2" ? "" : "x" + primes);
    k.keyPem = dir + "/" + k.name + ".pem";
    openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + bits + " -pkeyopt rsa_keygen_primes:" + primes +
            " -out " + k.keyPem);
  } else {
    k.name = "ec-" + rest;
    k.keyPem = dir + "/" + k.name + ".pem";
    // named_curve makes openssl write the curve as an OID instead of its full parameters.
    openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:" + rest +
            " -pkeyopt ec_param_enc:named_curve -out " + k.keyPem);
    const bool sha256Curve = rest == "sect233k1" || rest == "sect233r1" || rest == "secp224r1";
    md = sha256Curve ? "sha256" : "sha1";
  }
  k.certPem = dir + "/" + k.name + "_cert.pem";
  openssl("req -x509 -new -key " + k.keyPem + " -" + md + " -subj /CN=" + k.name + " -days 30 -out " + k.certPem);
  openssl("x509 -in " + k.certPem + " -outform DER -out " + dir + "/" + k.name + "_cert.der");
  openssl("pkcs8 -topk8 -nocrypt -in " + k.keyPem + " -outform DER -out " + dir + "/" + k.name + "_pkcs8.der");
  openssl("pkey -in " + k.keyPem + " -pubout -outform DER -out " + dir + "/" + k.name + "_spki.der");
  k.cert = readFile(dir + "/" + k.name + "_cert.der");
  k.pkcs8 = readFile(dir + "/" + k.name + "_pkcs8.der");
  k.spki = readFile(dir + "/" + k.name + "_spki.der");
  return k;
}

}  // namespace

// The same text returns the same key for the whole run, so a key and certificate fetched in
// separate calls belong together. References stay valid while other keys are added, because
// std::map does not move its elements.
const KeyMaterial& opensslKey(const std::string& keyKind) {
  static std::map<std::string, KeyMaterial> cache;
  auto it = cache.find(keyKind);
  if (it == cache.end()) it = cache.emplace(keyKind, make(keyKind)).first;
  return it->second;
}

std::string scratchPath(const std::string& name, const Bytes& data) {
  const std::string path = scratchDir() + "/" + name;
  writeFile(path, data);
  return path;
}

}  // namespace zdtest
