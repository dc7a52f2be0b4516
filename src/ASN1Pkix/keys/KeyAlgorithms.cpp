/*
 * Maps key OIDs, sizes and hashes to the provider's algorithm numbers, and sorts a key into the
 * RSA, KCDSA or EC family. The lookups search small constant tables and return pointers into them,
 * which the caller must not free, or null. classifyKey reads the family and parameters only;
 * picking a number by size, curve and hash is a separate step, which can still find none.
 */
#include "src/ASN1Pkix/keys/KeyAlgorithms.h"

#include <cstring>
#include <initializer_list>

#include "base/ErrorTrail.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RecpkParameters.h"

namespace zd::keys {

namespace {

// In these tables 0 means that the provider has no number: the 512-bit row has neither OAEP nor
// SHA-256.
constexpr RsaNumbers kRsa512 = {36, 0, 52, 55, 0};
constexpr RsaNumbers kRsa1024 = {37, 40, 53, 56, 58};
constexpr RsaNumbers kRsa2048 = {38, 41, 54, 57, 59};

constexpr KcdsaNumbers kKcdsa[] = {{128, 65, 70, 0}, {256, 66, 71, 68}};

// Each row has a number in just one of the two hash columns. The width matches the field size
// rounded up to octets: 163 bits give 21, 233 give 30.
constexpr Curve kCurves[] = {
    {"1 3 132 0 8", 74, 0, 20},          // secp160r1
    {"1 2 840 10045 3 0 1", 73, 0, 21},  // c2pnb163v1
    {"1 3 132 0 1", 72, 0, 21},          // sect163k1
    {"1 3 132 0 26", 0, 75, 30},         // sect233k1
    {"1 3 132 0 27", 0, 76, 30},         // sect233r1
    {"1 3 132 0 33", 0, 77, 28},         // secp224r1
};

}  // namespace

// Null equals nothing, not even another null, so a lookup with a null OID finds no row.
bool sameOid(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
bool isKcdsaOid(const char* oid) { return sameOid(oid, kKcdsaOid) || sameOid(oid, kKcdsa21Oid); }
bool isEcFamilyOid(const char* oid) {
  return sameOid(oid, kEcOid) || sameOid(oid, kEcKcdsaOid) || sameOid(oid, kEcdsaSha1Oid);
}

// 64 and 128 octets must match exactly, while 256 to 512 is a range: 384 gets the 2048-bit row,
// 192 gets null.
const RsaNumbers* rsaNumbers(int modulusBytes) {
  if (modulusBytes == 64) return &kRsa512;
  if (modulusBytes == 128) return &kRsa1024;
  if (modulusBytes >= 256 && modulusBytes <= 512) return &kRsa2048;
  return nullptr;
}

const RsaNumbers* rsaNumbersOf(int encryptAlg) {
  for (const RsaNumbers* r : {&kRsa512, &kRsa1024, &kRsa2048})
    if (r->encrypt == encryptAlg) return r;
  return nullptr;
}

const KcdsaNumbers* kcdsaNumbers(int pBytes) {
  for (const KcdsaNumbers& k : kKcdsa)
    if (k.pBytes == pBytes) return &k;
  return nullptr;
}

// No hash is treated as SHA-1. SHA-256 with a 128-octet p gives 0, as that row has no number for
// it.
int kcdsaNumber(const KcdsaNumbers& k, int hash) {
  switch (hash) {
    case kNoHash:
    case kSHA1: return k.sha1;
    case kHAS160: return k.has160;
    case kSHA256: return k.sha256;
    default: return 0;
  }
}

const Curve* curveByOid(const char* oid) {
  for (const Curve& c : kCurves)
    if (sameOid(c.oid, oid)) return &c;
  return nullptr;
}

const Curve* curveByAlg(int alg) {
  // Without the test for 0, an alg of 0 would match the empty SHA-256 column of the first row and
  // return secp160r1.
  for (const Curve& c : kCurves)
    if (alg != 0 && (c.sha1 == alg || c.sha256 == alg)) return &c;
  return nullptr;
}

int curveNumber(const Curve& c, int hash) {
  if (hash == kNoHash || hash == kSHA1) return c.sha1;
  if (hash == kSHA256) return c.sha256;
  return 0;
}

// Repeats the encrypt and oaep numbers of the RSA rows above; the two must be changed together.
bool isRsaEncryption(int alg) { return (alg >= 36 && alg <= 38) || alg == 40 || alg == 41; }

bool readKcdsaDomain(const BinStr& parameters, BinStr& pqgDer, int& pBytes, BinStr& err) {
  RKCDSAParameters kcdsa;
  if (kcdsa.fromASN1Object(parameters) != 0) {
    err = kcdsa.getErrorMessage();
    return false;
  }
  // Only p, q and g go into a fresh record, so parameters that differ in other fields still give
  // the same DER.
  RKCDSAParameters pqg;
  pqg.setOddPrime(kcdsa.getOddPrime());
  pqg.setOddPrimeQ(kcdsa.getOddPrimeQ());
  pqg.setGenerator(kcdsa.getGenerator());
  pBytes = kcdsa.getOddPrime().getLength();
  pqgDer = pqg.toASN1Object();
  return true;
}

int readNamedCurve(const BinStr& parameters, BinStr& curveOid, BinStr& err) {
  RecpkParameters ec;
  if (ec.fromASN1Object(parameters) != 0) {
    err = ec.getErrorMessage();
    return 1;
  }
  BinStr oid = ec.getNamedCurve();
  if (ec.getStatus() != 0) {
    err = ec.getErrorMessage();
    return 2;
  }
  // Stored only on success, but possibly empty; classifyKey tests for that itself.
  curveOid = oid;
  return 0;
}

// key.family is meaningful only when 0 is returned: a refused DSA key still has the default, kRsa.
int classifyKey(const char* oid, const BinStr& parameters, const KeyRefusals& refusals, KeyClass& key) {
  auto refuse = [&key](const char* var, const KeyRefusals::Refusal& r) {
    key.var = var;
    key.text = r.text;
    return r.code;
  };
  if (sameOid(oid, kRsaOid)) {
    key.family = KeyFamily::kRsa;
    return 0;
  }
  if (isKcdsaOid(oid)) {
    key.family = KeyFamily::kKcdsa;
    if (!readKcdsaDomain(parameters, key.pqgDer, key.pBytes, key.text)) {
      key.var = "kcdsaParameters";
      return refusals.kcdsaParameters;
    }
    return 0;
  }
  if (isEcFamilyOid(oid)) {
    key.family = KeyFamily::kEc;
    if (int rc = readNamedCurve(parameters, key.curveOid, key.text)) {
      key.var = "ecpkParameters";
      // With ecParameters at 10, undecodable parameters give 11 and a failed curve name 12.
      return refusals.ecParameters + rc;
    }
    if (key.curveOid.isEmpty()) return refuse("bsNamedCurve", refusals.noCurve);
    // Comes after the curve checks, so an EC-KCDSA key with bad parameters is refused for those
    // first. The curve itself need not be in kCurves.
    if (!sameOid(oid, kEcOid)) return refuse(refusals.algorithmVar, refusals.ecKcdsa);
    return 0;
  }
  if (sameOid(oid, kDsaOid)) return refuse(refusals.algorithmVar, refusals.dsa);
  if (sameOid(oid, kDhOid)) return refuse(refusals.algorithmVar, refusals.dh);
  key.var = refusals.algorithmVar;
  key.text = zd::format("%s(%s) is unknwon algorithm.", refusals.unknownName, oid);
  return refusals.unknown;
}

}  // namespace zd::keys
