/*
 * Turns an algorithm number and a bare public key into an encoded SubjectPublicKeyInfo.
 * PublicKeyInfo looks the number up in kAlgorithms, and the OID found picks the RSA, elliptic
 * curve or KCDSA branch. Each branch sets the algorithm parameters, hands the identifier over and
 * then the key, and all meet again at the encoding step. A failing step returns its own code at
 * once.
 */
#include "src/ASN1Pkix/wtls/PGenKeyPair.h"

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RecpkParameters.h"

namespace {
const char* const kClass = "PGenKeyPair";
constexpr char kRsa[] = "1 2 840 113549 1 1 1";
constexpr char kKcdsa[] = "1 2 410 200004 1 21";
constexpr char kEcPublicKey[] = "1 2 840 10045 2 1";

struct Algorithm {
  int first, last;
  const char* oid;
};
// Both ends of a range count: 8 lies in 7 to 10 and gives KCDSA, 5 lies in no range and is
// unknown. An elliptic curve number needs a row in kCurves as well: 18 passes here, and
// PublicKeyInfo then stops with code 16.
constexpr Algorithm kAlgorithms[] = {
    {1, 3, kRsa}, {7, 10, kKcdsa}, {15, 20, kEcPublicKey}, {24, 26, kEcPublicKey},
};

struct Curve {
  int nAlgo;
  const char* oid;
};
constexpr Curve kCurves[] = {{15, "1 3 132 0 8"}, {16, "1 2 840 10045 3 0 1"}, {17, "1 3 132 0 1"}};
}  // namespace

int PGenKeyPair::GetOIDbyAlgorithm(int nAlgo, BinStr& oidText) {
  for (const Algorithm& a : kAlgorithms)
    if (nAlgo >= a.first && nAlgo <= a.last) {
      oidText = a.oid;
      return 0;
    }
  return 1;
}

int PGenKeyPair::GetEccOID(int nAlgo, BinStr& curveOid) {
  for (const Curve& c : kCurves)
    if (c.nAlgo == nAlgo) {
      curveOid = c.oid;
      return 0;
    }
  return 1;
}

int PGenKeyPair::makePublicKeyInfoWithGeneratedKey(int nAlgo, const BinStr& publicKey, BinStr& spkiDer) {
  if (PublicKeyInfo(nAlgo, publicKey, spkiDer) != 0) {
    // Whatever step code PublicKeyInfo returned becomes 1 here; its error text goes along as the
    // inner text.
    return ZD_FAIL(kClass, "makePublicKeyInfoWithGeneratedKey", "this", 1, BinStr(m_bsErrorText));
  }
  return 0;
}

int PGenKeyPair::PublicKeyInfo(int nAlgo, const BinStr& publicKey, BinStr& spkiDer) {
  const char* method = "PublicKeyInfo";
  auto fail = [&](const char* var, int code, const BinStr& inner) {
    return ZD_FAIL(kClass, method, var, code, inner);
  };
  BinStr oidText;
  if (GetOIDbyAlgorithm(nAlgo, oidText) != 0)
    return fail("this->GetOIDbyAlgorithm", 1, zd::format("nAlgo(%d) is unknown algorithm.", nAlgo));
  RAlgorithmIdentifier algorithmId;
  if (algorithmId.setAlgorithm(oidText, false) != 0) return fail("algorithmId", 2, algorithmId.getErrorMessage());

  RSubjectPublicKeyInfo subjectPublicKeyInfo;
  const char* spkiVar = "subjectPublicKeyInfo";
  if (oidText == kRsa) {
    // DER NULL, the parameters rsaEncryption calls for. The length is given because the second
    // octet is zero and would end a C string.
    algorithmId.setParameters(BinStr("\x05\x00", 2));
    if (subjectPublicKeyInfo.setAlgorithm(algorithmId) != 0)
      return fail(spkiVar, 3, subjectPublicKeyInfo.getErrorMessage());
    if (subjectPublicKeyInfo.setSubjectPublicKey(publicKey) != 0)
      return fail(spkiVar, 4, subjectPublicKeyInfo.getErrorMessage());
  } else if (oidText == kEcPublicKey) {
    BinStr curve;
    if (GetEccOID(nAlgo, curve) != 0)
      return fail("this->GetEccOID", 16, zd::format("nAlgo(%d) is unknown algorithm.", nAlgo));
    RecpkParameters ecpkParams;
    BinStr params;
    // params stays empty when the curve is refused, so the test below catches a failed set as well
    // as a failed encoding.
    if (ecpkParams.setNamedCurve(curve) == 0) params = ecpkParams.toASN1Object();
    if (params.isEmpty() || ecpkParams.getStatus() != 0) return fail("ecpkParams", 17, ecpkParams.getErrorMessage());
    algorithmId.setParameters(params);
    if (subjectPublicKeyInfo.setAlgorithm(algorithmId) != 0)
      return fail(spkiVar, 18, subjectPublicKeyInfo.getErrorMessage());
    ASN1BitString asnBitStr;
    // The point arrives wrapped in a BIT STRING and is unwrapped first, since the
    // SubjectPublicKeyInfo puts the key into a BIT STRING of its own.
    if (asnBitStr.fromASN1Object(publicKey) != 0) return fail("asnBitStr", 19, asnBitStr.getErrorMessage());
    unsigned int unused = 0;
    BinStr point(asnBitStr.getBitString(&unused));
    if (asnBitStr.getStatus() != 0) return fail("asnBitStr", 20, asnBitStr.getErrorMessage());
    if (subjectPublicKeyInfo.setSubjectPublicKey(point) != 0)
      return fail(spkiVar, 23, subjectPublicKeyInfo.getErrorMessage());
  } else {
    // Reached for KCDSA alone while kAlgorithms holds just these three OIDs; a fourth would land
    // here too. The one SEQUENCE given is split: the domain parameters go to the algorithm
    // identifier, y becomes the key.
    RDSAPublicKey kcdsaPublicKey;
    if (kcdsaPublicKey.fromASN1Object(publicKey) != 0) return fail("kcdsaPublicKey", 25, kcdsaPublicKey.getErrorMessage());
    algorithmId.setParameters(BinStr(kcdsaPublicKey.getParam()));
    if (subjectPublicKeyInfo.setAlgorithm(algorithmId) != 0)
      return fail(spkiVar, 26, subjectPublicKeyInfo.getErrorMessage());
    BinStr y(kcdsaPublicKey.getKey());
    if (kcdsaPublicKey.getStatus() != 0) return fail("kcdsaPublicKey", 27, kcdsaPublicKey.getErrorMessage());
    if (subjectPublicKeyInfo.setSubjectPublicKey(y) != 0)
      return fail(spkiVar, 28, subjectPublicKeyInfo.getErrorMessage());
  }
  BinStr der(subjectPublicKeyInfo.toASN1Object());
  if (subjectPublicKeyInfo.getStatus() != 0 || der.isEmpty())
    return fail(spkiVar, 31, subjectPublicKeyInfo.getErrorMessage());
  spkiDer = der;
  return 0;
}
