/*
 * Decides whether a private key and a certificate form a pair, by comparison where the key carries
 * its public half and by a trial signature where it does not. keyFitsCertificate decodes both
 * inputs, compares the algorithms, then the RSA numbers or the EC point, and falls back on
 * verifySignatureWithCert for the rest. That method signs a fixed text through PPrivateKey and
 * verifies it through PPublicKey. Its return codes 1 and 2 mean other things than the enum's 1 and
 * 2, so keyFitsCertificate translates them.
 */
#include "src/ASN1Pkix/keys/PCryptUtil.h"

#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/keys/KeyAlgorithms.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"

namespace {

const char kTestText[] = "Key pair check: this text is signed by the key, then verified again";
static_assert(sizeof kTestText - 1 == 67, "the key-pair check signs 67 octets");

// An unsigned magnitude without its leading zero octets.
BinStr magnitude(const BinStr& v) {
  int skip = 0;
  while (skip < v.getLength() && v.data()[skip] == 0) ++skip;
  // A value of zeros only comes out empty. DER puts a 00 before a magnitude whose top bit is set,
  // so 00 C1 07 and C1 07 both give C1 07 here and compare equal.
  return BinStr(v.data() + skip, v.getLength() - skip);
}

}  // namespace

int PCryptUtil::keyFitsCertificate(const BinStr& cert, const BinStr& privateKeyInfo) {
  const char* method = "keyFitsCertificate";
  RCertificate certificate;
  RPrivateKeyInfo info;
  if (certificate.fromASN1Object(cert) != 0) {
    return ZD_FAIL("PCryptUtil", method, "cert", kNoCertificate, certificate.getErrorMessage());
  }
  if (info.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL("PCryptUtil", method, "privateKeyInfo", kUnreadable, info.getErrorMessage());
  }
  RSubjectPublicKeyInfo& spki = certificate.getTBSCertificate().getSubjectPublicKeyInfo();
  const BinStr certAlg(spki.getAlgorithm().getAlgorithm());
  const BinStr keyAlg(info.getPrivateKeyAlgorithm().getAlgorithm());
  const BinStr publicKey(spki.getSubjectPublicKey());
  const auto stranger = [&](const char* why) {
    return ZD_FAIL("PCryptUtil", method, "privateKeyInfo", kStranger, why);
  };
  const bool certRsa = zd::keys::sameOid(certAlg.c_str(), zd::keys::kRsaOid);
  const bool keyRsa = zd::keys::sameOid(keyAlg.c_str(), zd::keys::kRsaOid);
  // A key of an algorithm that signs nothing here is the signer's to refuse.
  if (!keyRsa && !zd::keys::isEcFamilyOid(keyAlg.c_str()) && !zd::keys::isKcdsaOid(keyAlg.c_str())) {
    return ZD_FAIL("PCryptUtil", method, "privateKeyInfo", kUnreadable, "The key's algorithm is not one of the signers.");
  }
  // This settles only RSA against non-RSA. An EC key beside a KCDSA certificate passes on and is
  // told apart by its point or by the trial signature.
  if (certRsa != keyRsa) return stranger("The key and the certificate are of different algorithms.");
  if (certRsa) {
    RRSAPrivateKey rsa;
    RRSAPublicKey pub;
    if (rsa.fromASN1Object(info.getPrivateKey()) != 0 || pub.fromASN1Object(publicKey) != 0) {
      return ZD_FAIL("PCryptUtil", method, "rsaKey", kUnreadable, "The RSA key does not decode.");
    }
    const BinStr n = magnitude(rsa.getModulus());
    const BinStr e = magnitude(rsa.getPublicExponent());
    if (n != magnitude(pub.getModulus()) || e != magnitude(pub.getPublicExponent())) {
      return stranger("The modulus or the exponent differs from the certificate's.");
    }
    return kFits;
  }
  if (zd::keys::sameOid(keyAlg.c_str(), zd::keys::kEcOid)) {
    RECPrivateKey ec;
    if (ec.fromASN1Object(info.getPrivateKey()) != 0) {
      return ZD_FAIL("PCryptUtil", method, "ecPrivateKey", kUnreadable, ec.getErrorMessage());
    }
    if (ec.getBitMask() & RECPrivateKey::kPublicKey) {
      if (ec.getPublicKey() != publicKey) return stranger("The public point differs from the certificate's.");
      return kFits;
    }
  }
  // No public part to compare: one signature by the key, verified with the
  // certificate.
  // A key that cannot sign at all is left to the signing step to report.
  const int rc = verifySignatureWithCert(cert, privateKeyInfo);
  // Code 2 means a signature was made but did not verify, so the key is a stranger; code 1, no
  // signature made, becomes kUnreadable.
  return rc == 0 ? kFits : rc == 2 ? kStranger : kUnreadable;
}

int PCryptUtil::verifySignatureWithCert(const BinStr& cert, const BinStr& privateKeyInfo) {
  const BinStr text(kTestText, static_cast<int>(sizeof kTestText - 1));
  // SHA-1, except for an EC key on a curve the provider signs on with
  // SHA-256 only (the refusal code 39 of those curves with SHA-1).
  PPrivateKey privateKey;
  BinStr signature;
  int hashAlg = zd::keys::kSHA1;
  // The certificate goes along because a KCDSA key takes its y from it.
  int rc = privateKey.genSignature(privateKeyInfo, hashAlg, text, signature, &cert, true, 0);
  // A curve unknown to the provider also gives 39; the second try then gives 39 again and ends
  // below as code 1.
  if (rc == 39) {
    hashAlg = zd::keys::kSHA256;
    rc = privateKey.genSignature(privateKeyInfo, hashAlg, text, signature, &cert, true, 0);
  }
  if (rc != 0) {
    return ZD_FAIL("PCryptUtil", "verifySignatureWithCert", "privateKey", 1, privateKey.getErrorMessage());
  }
  PPublicKey publicKey;
  // SHA-1 goes over as 0, which the verifier reads as SHA-1.
  if (publicKey.verifySignatureWithCert(cert, text, signature, hashAlg == zd::keys::kSHA1 ? 0 : hashAlg) != 0) {
    return ZD_FAIL("PCryptUtil", "verifySignatureWithCert", "publicKey", 2, publicKey.getErrorMessage());
  }
  return 0;
}
