// What the private- and public-key operations share about key algorithms:
// the key OIDs, the provider numbers by RSA modulus size and KCDSA prime
// size, and the named curves with their ECDSA numbers.  Internal to keys/.
#pragma once
#include "base/BinStr.h"
#include "src/QKCrypto/QKCrypto.h"

namespace zd::keys {

constexpr const char* kRsaOid = "1 2 840 113549 1 1 1";
constexpr const char* kKcdsaOid = "1 2 410 200004 1 1";
constexpr const char* kKcdsa21Oid = "1 2 410 200004 1 21";
constexpr const char* kEcOid = "1 2 840 10045 2 1";
constexpr const char* kEcKcdsaOid = "1 2 410 200004 1 100 2 1";
constexpr const char* kEcdsaSha1Oid = "1 2 840 10045 4 1";
constexpr const char* kDsaOid = "1 2 840 10040 4 1";
constexpr const char* kDhOid = "1 2 840 10046 2 1";

enum Hash : int {
  kNoHash = 0,
  kMD5 = QKCrypto::algId_MD5(),
  kSHA1 = QKCrypto::algId_SHA1(),
  kSHA256 = QKCrypto::algId_SHA256(),
  kHAS160 = QKCrypto::algId_HAS160(),
};

bool sameOid(const char* a, const char* b);
bool isKcdsaOid(const char* oid);
bool isEcFamilyOid(const char* oid);

// RSA numbers by modulus size.  The 2048-bit numbers serve every modulus
// from 2048 up to 4096 bits, which the provider handles alike.
struct RsaNumbers {
  int encrypt;  // PKCS#1 v1.5
  int oaep;     // 0: no OAEP number
  int md5, sha1, sha256;
};
// Null for a modulus of another length.
const RsaNumbers* rsaNumbers(int modulusBytes);
// The row of a PKCS#1 v1.5 encryption number (36, 37, 38); null otherwise.
const RsaNumbers* rsaNumbersOf(int encryptAlg);

// KCDSA numbers by the length of p; 0 where the provider has none.
struct KcdsaNumbers {
  int pBytes;
  int sha1, has160, sha256;
};
const KcdsaNumbers* kcdsaNumbers(int pBytes);
int kcdsaNumber(const KcdsaNumbers& k, int hash);  // 0: none

// The named curves the provider signs on: SHA-1 on the three small curves,
// SHA-256 on the three larger; width is the octets of r and s in the WTLS
// form.
struct Curve {
  const char* oid;
  int sha1;
  int sha256;
  int width;
};
const Curve* curveByOid(const char* oid);
const Curve* curveByAlg(int alg);
int curveNumber(const Curve& c, int hash);  // 0: none for that hash

bool isRsaEncryption(int alg);  // 36, 37, 38, 40, 41

// KCDSA parameters: the DER of a SEQUENCE of their p, q and g alone, and
// the octets of p; false (err := the record's text) when they do not decode.
bool readKcdsaDomain(const BinStr& parameters, BinStr& pqgDer, int& pBytes, BinStr& err);
// EC parameters: their named curve's OID text; 0, 1 when they do not
// decode, 2 when they name no curve (err := the record's text).
int readNamedCurve(const BinStr& parameters, BinStr& curveOid, BinStr& err);

// The families a key can be used in; every other algorithm is refused.
enum class KeyFamily { kRsa, kKcdsa, kEc };

// The codes and texts one side (private or public key) answers with where
// a key's algorithm or parameters stop it: the steps are the same on both
// sides, the numbers and words are each side's own.
struct KeyRefusals {
  struct Refusal {
    int code;
    const char* text;
  };
  const char* algorithmVar;  // names the algorithm in the trail
  const char* unknownName;   // "<unknownName>(<oid>) is unknwon algorithm."
  int kcdsaParameters;       // KCDSA parameters that do not decode (their text)
  int ecParameters;          // plus readNamedCurve's 1 or 2 (their text)
  Refusal noCurve, ecKcdsa, dsa, dh;
  int unknown;
};

// A key's algorithm read as far as both sides read it alike.
struct KeyClass {
  KeyFamily family = KeyFamily::kRsa;
  BinStr pqgDer;  // KCDSA: p, q and g
  int pBytes = 0;
  BinStr curveOid;  // EC: the named curve
  // when refused: the trail's variable and text
  const char* var = nullptr;
  BinStr text;
};
// 0, or the refusal's code with key.var and key.text set.
int classifyKey(const char* oid, const BinStr& parameters, const KeyRefusals& refusals, KeyClass& key);

}  // namespace zd::keys
