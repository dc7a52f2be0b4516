/*
 * Reads a public key from a SubjectPublicKeyInfo or a certificate, finds the provider's number and
 * blob for it, and verifies signatures or runs the RSA public-key operation. The certificate
 * methods cut the key out with getPublicKeyInfoFromCert, and two shared methods, verifyKept and
 * rsaOperation, do the work for both kinds of input. A KeyMemo, where given, is asked before any
 * decoding, under the bytes the caller supplied. The object carries the option in m_nOption from
 * one GetPublicKeyAlgorithm overload to the other, besides its error text, so calls on one object
 * must not overlap.
 */
#include "src/ASN1Pkix/keys/PPublicKey.h"

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/BerCheck.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/KeyAlgorithms.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/ASN1Pkix/wtls/WCertUtil.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKSign.h"

using namespace zd::keys;

namespace {

const char* const kClass = "PPublicKey";
const int kPublicKeyMode = QKCrypto::mode_PUBLIC_KEY();
const int kPkcs5Padding = QKCrypto::padding_PKCS5();

const KeyRefusals kRefusals = {
    "bsPublicKeyAlgorithm",
    "bsPublicKeyAlgorithm",
    5,
    31,
    {34, "bsNamedCurve length error."},
    {40, "The ECKCDSA algorithm does not supported."},
    {23, "DSA is not supported"},
    {31, "DH is not supported"},
    46,
};

}  // namespace

// Chooses number and blob from the separate parts of a key. The option is not a parameter: it is
// read from m_nOption, which the other overload sets, so a direct caller gets whatever was left
// there. For RSA, hashAlg is ignored and the number is one for encryption; the other overload
// turns it into a signature number.
int PPublicKey::GetPublicKeyAlgorithm(int& alg, const BinStr& keyAlgOid, const BinStr& subjectPublicKey,
                                      const BinStr& parametersDer, BinStr& keyBlob, int hashAlg) {
  const char* method = "GetPublicKeyAlgorithm";
  KeyClass key;
  if (int rc = classifyKey(keyAlgOid.c_str(), parametersDer, kRefusals, key)) {
    return ZD_FAIL(kClass, method, key.var, rc, key.text);
  }

  if (key.family == KeyFamily::kRsa) {
    RRSAPublicKey rsa;
    if (rsa.fromASN1Object(subjectPublicKey) != 0) {
      return ZD_FAIL(kClass, method, "rsaPublicKey", 1, rsa.getErrorMessage());
    }
    const int len = rsa.getModulus().getLength();
    if (rsa.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "rsaPublicKey", 1, rsa.getErrorMessage());
    }
    const RsaNumbers* n = rsaNumbers(len);
    if (!n) {
      return ZD_FAIL(kClass, method, "nLen", 2, zd::format("nLen(%d) is not proper RSA public key length.", len * 8));
    }
    // Size and option are tested apart: a 512-bit key has table numbers but an oaep entry of 0,
    // and without this test that 0 would go out as alg.
    if (m_nOption == 1 && n->oaep == 0) {
      return ZD_FAIL(kClass, method, "nLen", 2, "The RSA_OAEP 512bit does not supported.");
    }
    const BinStr& blob = rsa.toASN1Object();
    if (rsa.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "rsaPublicKey", 3, rsa.getErrorMessage());
    }
    keyBlob = blob;
    alg = m_nOption == 1 ? n->oaep : n->encrypt;
    return 0;
  }

  if (key.family == KeyFamily::kKcdsa) {
    const int pBytes = key.pBytes;
    const KcdsaNumbers* k = kcdsaNumbers(pBytes);
    // A p of 64 octets has no provider number: refused like a hash the
    // size does not take.
    const int refusal = pBytes == 64 ? 6 : pBytes == 128 ? 8 : pBytes == 256 ? 14 : 0;
    // A size outside the three is refused with 11 before the hash is looked at. For the three, a
    // hash without a number is refused with the code of the size, for example 8 for a p of 128
    // octets.
    if (refusal == 0) {
      return ZD_FAIL(kClass, method, "nLen", 11,
                     zd::format("nLen(%d) is not proper for KCDSA public key length.", pBytes));
    }
    const int number = k ? kcdsaNumber(*k, hashAlg) : 0;
    if (number == 0) {
      return ZD_FAIL(kClass, method, "nHashAlgo", refusal,
                     zd::format("The hash(%d)withKCDSA is not supported.", hashAlg));
    }
    RDSAPublicKey blob;
    if (blob.setParam(key.pqgDer) != 0) {
      return ZD_FAIL(kClass, method, "dsaPublicKey", 12, blob.getErrorMessage());
    }
    if (blob.setKey(subjectPublicKey) != 0) {
      return ZD_FAIL(kClass, method, "dsaPublicKey", 13, blob.getErrorMessage());
    }
    const BinStr& der = blob.toASN1Object();
    if (blob.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "dsaPublicKey", 14, blob.getErrorMessage());
    }
    keyBlob = der;
    alg = number;
    return 0;
  }

  // An EC key on a named curve.
  if (hashAlg != kNoHash && hashAlg != kSHA1 && hashAlg != kSHA256) {
    return ZD_FAIL(kClass, method, "nHashAlgo", 35, "The ECDSA algorithm only support SHA1 algorithm.");
  }
  const Curve* c = curveByOid(key.curveOid.c_str());
  if (!c) {
    return ZD_FAIL(kClass, method, "bsNamedCurve", 36,
                   zd::format("bsNamedCurve(%s) does not supported named curve.", key.curveOid.c_str()));
  }
  // The three small curves verify with SHA-1, the three larger with
  // SHA-256 only: that is what the provider has.
  const int number = curveNumber(*c, hashAlg);
  if (number == 0) {
    return ZD_FAIL(kClass, method, "nHashAlgo", 35,
                   c->sha1 ? "The ECDSA algorithm only support SHA1 algorithm."
                           : "The ECDSA algorithm only support SHA256 algorithm on this curve.");
  }
  // The blob is the point as a BIT STRING, so the octets are wrapped again after the
  // SubjectPublicKeyInfo was unwrapped.
  ASN1BitString point;
  if (point.setBitString(subjectPublicKey, 0) != 0) {
    return ZD_FAIL(kClass, method, "ecPublicKey", 41, point.getErrorMessage());
  }
  const BinStr& der = point.toASN1Object();
  if (point.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "ecPublicKey", 42, point.getErrorMessage());
  }
  keyBlob = der;
  alg = number;
  return 0;
}

int PPublicKey::GetPublicKeyAlgorithm(const BinStr& subjectPublicKeyInfo, int& alg, BinStr& keyBlob,
                                      BinStr& keyAlgOid, int hashAlg, int option) {
  const char* method = "GetPublicKeyAlgorithm";
  // Set before the call below, which reads it, and left set afterwards. Since each use of this
  // overload writes it, an OAEP choice made for an encryption does not carry over into a later
  // verification, which passes 0.
  m_nOption = option;
  RSubjectPublicKeyInfo spki;
  if (spki.fromASN1Object(subjectPublicKeyInfo) != 0) {
    return ZD_FAIL(kClass, method, "subjectPublicKeyInfo", 2, spki.getErrorMessage());
  }
  RAlgorithmIdentifier& algId = spki.getAlgorithm();
  BinStr oid = algId.getAlgorithm();
  if (algId.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "pAlgorithmId", 3, algId.getErrorMessage());
  }
  keyAlgOid = oid;
  const BinStr& bits = spki.getSubjectPublicKey();  // valid while spki is not called again
  if (spki.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "subjectPublicKeyInfo", 2, spki.getErrorMessage());
  }
  int number = 0;
  BinStr blob;
  // The separate codes of the inner overload end here: its refusals come out as 4, with the detail
  // kept in the text. number and blob are locals so that alg and keyBlob change only when the hash
  // has been accepted as well.
  if (GetPublicKeyAlgorithm(number, oid, bits, algId.getParameters(), blob, hashAlg) != 0) {
    return ZD_FAIL(kClass, method, "this", 4, m_bsErrorText);
  }
  if (sameOid(oid.c_str(), kRsaOid) && hashAlg != kNoHash && number != 40 && number != 41) {
    // The encryption number becomes the signature number of the hash;
    // 36, 37 and 38 refuse a hash with 6, 7 and 8.
    const RsaNumbers* n = rsaNumbersOf(number);
    // For a key numbered 37 and HAS-160 the chain below yields 0, and the refusal is 37 - 30 = 7.
    // Numbers 40 and 41 do not come here and stay as they are.
    const int code = number - 30;
    const int signature = hashAlg == kMD5 ? n->md5 : hashAlg == kSHA1 ? n->sha1 : hashAlg == kSHA256 ? n->sha256 : 0;
    if (signature == 0) {
      return ZD_FAIL(kClass, method, "nHashAlgo", code,
                     zd::format("The Hash algorithm (%d) does not suppoted for RSA signature.", hashAlg));
    }
    number = signature;
  }
  alg = number;
  keyBlob = blob;
  return 0;
}

int PPublicKey::verifySignature(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature,
                                int hashAlg, KeyMemo* memo) {
  // No hash means SHA-1, and it is replaced before the memo is asked, so 0 and SHA-1 share one
  // entry. verifyKept makes the same replacement before storing; if the two differed, a kept key
  // would not be found again.
  const int hash = hashAlg == kNoHash ? kSHA1 : hashAlg;
  std::shared_ptr<QKKey> kept =
      memo ? memo->find(KeyMemo::kPublicKeyInfo, hash, 0, subjectPublicKeyInfo, BinStr()) : nullptr;
  return verifyKept(subjectPublicKeyInfo, data, signature, hashAlg, memo, std::move(kept), KeyMemo::kPublicKeyInfo,
                    subjectPublicKeyInfo);
}

// Does the verification for both entry points. When kept is set, subjectPublicKeyInfo is not read
// and may be empty, as it is after a hit by certificate. memoInput is what the entry point
// searched with, the certificate or the SubjectPublicKeyInfo, so that a key stored here under form
// is found by the next search.
int PPublicKey::verifyKept(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature,
                           int hashAlg, KeyMemo* memo, std::shared_ptr<QKKey> kept, int form,
                           const BinStr& memoInput) {
  const char* method = "verifySignature";
  if (signature.isEmpty()) {
    return ZD_FAIL(kClass, method, "bsSignature", 1, "signature length error.");
  }
  const int hash = hashAlg == kNoHash ? kSHA1 : hashAlg;
  int alg = 0;
  BinStr blob;
  if (!kept) {
    BinStr oid;
    if (GetPublicKeyAlgorithm(subjectPublicKeyInfo, alg, blob, oid, hash, 0) != 0) {
      return ZD_FAIL(kClass, method, "this", 5, m_bsErrorText);
    }
    // A key the engine does not take as a loaded key goes the plain way,
    // which reports its failure.
    if (memo) kept = memo->loadAndKeep(form, hash, 0, memoInput, BinStr(), alg, blob);
  }
  QKSign sign;
  if ((kept ? sign.VerifyWithKey(*kept, data, signature) : sign.VerifyData(alg, blob, data, signature)) != 0) {
    return ZD_FAIL(kClass, method, "sign.VerifyData", 21, sign.getErrorMsg());
  }
  return 0;
}

int PPublicKey::verifySignatureWithCert(const BinStr& cert, const BinStr& data, const BinStr& signature,
                                        int hashAlg, KeyMemo* memo) {
  const int hash = hashAlg == kNoHash ? kSHA1 : hashAlg;
  // The search goes by the whole certificate, so a hit saves both cutting out the key and decoding
  // it. Code 2 is a certificate that gave no key, code 3 a failure after that.
  std::shared_ptr<QKKey> kept = memo ? memo->find(KeyMemo::kCert, hash, 0, cert, BinStr()) : nullptr;
  BinStr spki;
  if (!kept && getPublicKeyInfoFromCert(cert, spki) != 0) {
    return ZD_FAIL(kClass, "verifySignatureWithCert", "this", 2, m_bsErrorText);
  }
  if (verifyKept(spki, data, signature, hashAlg, memo, std::move(kept), KeyMemo::kCert, cert) != 0) {
    return ZD_FAIL(kClass, "verifySignatureWithCert", "this", 3, m_bsErrorText);
  }
  return 0;
}

int PPublicKey::verifyWTLSSignature(const BinStr& subjectPublicKeyInfo, const BinStr& data, const BinStr& signature,
                                    int hashAlg) {
  const char* method = "verifyWTLSSignature";
  if (signature.isEmpty()) {
    return ZD_FAIL(kClass, method, "bsSignature", 1, "Signature length error.");
  }
  int alg = 0;
  BinStr blob, oid;
  // As in signing, asking without a hash gives an RSA key its encryption number, which leads into
  // the branch below. For other keys hashAlg is not used: the number decides.
  if (GetPublicKeyAlgorithm(subjectPublicKeyInfo, alg, blob, oid, kNoHash, 0) != 0) {
    return ZD_FAIL(kClass, method, "this", 5, m_bsErrorText);
  }
  if (isRsaEncryption(alg)) {
    // The signature is the private-key operation over the bare digest.
    QKHash hash;
    BinStr digest;
    const int code = hashAlg == kNoHash ? 6 : 7;
    if (hash.DigestData(hashAlg == kNoHash ? kSHA1 : hashAlg, data, digest) != 0) {
      return ZD_FAIL(kClass, method, "hash", code, hash.getErrorMsg());
    }
    QKEncrypt encrypt;
    BinStr recovered;
    if (encrypt.DecryptData(alg, kPublicKeyMode, blob, BinStr(), signature, recovered, kPkcs5Padding) != 0) {
      return ZD_FAIL(kClass, method, "encrypt", 8, encrypt.getErrorMsg());
    }
    // The recovered octets must be the digest and nothing else. An ordinary PKCS#1 signature with
    // SHA-1 recovers 35 octets, DigestInfo included, and fails against the 20 of the bare digest.
    if (recovered != digest) {
      return ZD_FAIL(kClass, method, "encrypt", 9, "The hash value is different.");
    }
    return 0;
  }
  BinStr sig(signature);
  if (const Curve* c = curveByAlg(alg)) {
    // r || s, each of the curve's width, back into an ECDSA-Sig-Value; a
    // shorter signature is refused, never read past.
    if (signature.getLength() < 2 * c->width) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 10, "Signature length error.");
    }
    // Cuts out one number of the pair and drops the zeros that padded it, but keeps the last
    // octet, so a number of all zeros still yields one 00. With a width of 20, a part beginning 00
    // 00 7F becomes 18 octets. The length test above keeps both parts, at 0 and at the width,
    // inside the signature.
    auto part = [&](int at) {
      int skip = 0;
      while (skip < c->width - 1 && signature.data()[at + skip] == 0) ++skip;
      return BinStr(signature.data() + at + skip, c->width - skip);
    };
    RECDSA_Sig_Value value;
    if (value.setParam_r(part(0)) != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 10, value.getErrorMessage());
    }
    if (value.setParam_s(part(c->width)) != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 11, value.getErrorMessage());
    }
    // VerifyData is given the DER structure, so the pair is put back into it; for a key that is
    // not EC, sig remains the signature as given.
    sig = value.toASN1Object();
    if (value.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 12, value.getErrorMessage());
    }
  }
  QKSign sign;
  if (sign.VerifyData(alg, blob, data, sig) != 0) {
    return ZD_FAIL(kClass, method, "pSing->VerifyData", 13, sign.getErrorMsg());
  }
  return 0;
}

int PPublicKey::verifyWTLSSignatureWithCert(const BinStr& cert, const BinStr& data, const BinStr& signature,
                                            int hashAlg) {
  const char* method = "verifyWTLSSignatureWithCert";
  if (data.isEmpty()) {
    return ZD_FAIL(kClass, method, "bsData", 1, "Data length error.");
  }
  BinStr spki;
  if (getPublicKeyInfoFromCert(cert, spki) != 0) {
    return ZD_FAIL(kClass, method, "this", 2, m_bsErrorText);
  }
  if (verifyWTLSSignature(spki, data, signature, hashAlg) != 0) {
    return ZD_FAIL(kClass, method, "this", 3, m_bsErrorText);
  }
  return 0;
}

// Tells whether cert was signed with the issuer's key, 0 meaning yes. The sequence is split by
// hand to get at the signed octets, while the full decoding serves as a test and supplies the
// inner algorithm. Names and validity dates take no part in the result. issuer is a certificate,
// or a SubjectPublicKeyInfo when the flag is set.
int PPublicKey::isIssuerCert(const BinStr& issuer, const BinStr& cert, bool issuerIsPublicKeyInfo) {
  const char* method = "isIssuerCert";
  const char* wrong = "The TBVCert is wrong certifcate.";
  ASN1Sequence seq;
  if (seq.fromASN1Object(cert) != 0) {
    return ZD_FAIL(kClass, method, "cert", 1, seq.getErrorMessage());
  }
  if (seq.getComponentCount() != 3) {
    return ZD_FAIL(kClass, method, "cert", 2, wrong);
  }
  // The tbsCertificate is verified exactly as it stands in the DER, and
  // only once the certificate has decoded whole: no part of it is left
  // unread when the verdict is given.
  const BinStr tbs = seq.getComponent(0);
  RCertificate whole;
  if (whole.fromASN1Object(cert) != 0) {
    return ZD_FAIL(kClass, method, "cert", 3, whole.getErrorMessage());
  }
  RAlgorithmIdentifier signatureAlgorithm;
  if (signatureAlgorithm.fromASN1Object(seq.getComponent(1)) != 0) {
    return ZD_FAIL(kClass, method, "cert", 3, wrong);
  }
  // The algorithm outside the signed part is the one inside it (RFC 5280
  // 4.1.1.2): otherwise the unsigned one could be changed at will.
  const BinStr outer(signatureAlgorithm.toASN1Object());
  // Whole encodings are compared, so the parameters count as well as the OID.
  if (outer != whole.getTBSCertificate().getSignature().toASN1Object()) {
    return ZD_FAIL(kClass, method, "cert", 3, "The signatureAlgorithm differs from the signature in tbsCertificate.");
  }
  PAlgorithmUtil algUtil;
  int hashAlg = 0;
  // Only the hash is taken from the signature algorithm. Which kind of signature is verified
  // follows from the issuer's key, in GetPublicKeyAlgorithm.
  if (algUtil.getHashAlgFromSignAlg(signatureAlgorithm, hashAlg) != 0) {
    return ZD_FAIL(kClass, method, "algUtil", 4, algUtil.getErrorMessage());
  }
  ASN1OctetBits bits;
  if (bits.fromASN1Object(seq.getComponent(2)) != 0) {
    return ZD_FAIL(kClass, method, "cert", 5, wrong);
  }
  BinStr signature = bits.getBitString(nullptr);
  if (bits.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "cert", 6, wrong);
  }
  if (issuerIsPublicKeyInfo) {
    if (verifySignature(issuer, tbs, signature, hashAlg) != 0) {
      return ZD_FAIL(kClass, method, "this", 7, m_bsErrorText);
    }
  } else if (verifySignatureWithCert(issuer, tbs, signature, hashAlg) != 0) {
    return ZD_FAIL(kClass, method, "this", 8, m_bsErrorText);
  }
  return 0;
}

// The common body of the four encrypting and decrypting methods. algCode and providerCode let each
// keep its own numbers: a provider failure is 5 in encrypt, 6 in decrypt and 7 with a certificate.
// As in verifyKept, subjectPublicKeyInfo may be empty when kept is set, and memoInput is what a
// new entry is stored under.
int PPublicKey::rsaOperation(const char* method, bool decrypting, const BinStr& subjectPublicKeyInfo,
                             const BinStr& in, BinStr& out, int option, int algCode, int providerCode, KeyMemo* memo,
                             std::shared_ptr<QKKey> kept, int form, const BinStr& memoInput) {
  m_nOption = option;
  int alg = 0;
  BinStr blob;
  if (!kept) {
    BinStr oid;
    if (GetPublicKeyAlgorithm(subjectPublicKeyInfo, alg, blob, oid, kNoHash, option) != 0) {
      return ZD_FAIL(kClass, method, "this", algCode, m_bsErrorText);
    }
    // Stored under kNoHash and the option, apart from the keys for verification: the same RSA key
    // has a signature number there and an encryption number here, and OAEP has yet another. When
    // the engine keeps nothing, kept stays null and the call takes the plain path.
    if (memo) kept = memo->loadAndKeep(form, kNoHash, option, memoInput, BinStr(), alg, blob);
  }
  QKEncrypt encrypt;
  BinStr result;
  int rc = 0;
  if (kept) {
    rc = decrypting ? encrypt.DecryptWithKey(*kept, kPublicKeyMode, in, result)
                    : encrypt.EncryptWithKey(*kept, kPublicKeyMode, in, result);
  } else {
    rc = decrypting ? encrypt.DecryptData(alg, kPublicKeyMode, blob, BinStr(), in, result, kPkcs5Padding)
                    : encrypt.EncryptData(alg, kPublicKeyMode, blob, BinStr(), in, result, kPkcs5Padding);
  }
  if (rc != 0) {
    return ZD_FAIL(kClass, method, decrypting ? "encrypt.DecryptData" : "encrypt.EncryptData", providerCode,
                   encrypt.getErrorMsg());
  }
  out = result;
  return 0;
}

namespace {

// The search that matches what rsaOperation stores: the same form, option and bytes, and no hash.
// It gives null without a memo, and the caller then decodes the key itself.
std::shared_ptr<QKKey> keptFor(KeyMemo* memo, int form, int option, const BinStr& input) {
  return memo ? memo->find(form, kNoHash, option, input, BinStr()) : nullptr;
}

}  // namespace

int PPublicKey::encrypt(const BinStr& subjectPublicKeyInfo, const BinStr& in, BinStr& out, int option,
                        KeyMemo* memo) {
  if (in.isEmpty()) {
    return ZD_FAIL(kClass, "encrypt", "bsData", 1, "data length error");
  }
  return rsaOperation("encrypt", false, subjectPublicKeyInfo, in, out, option, 5, 5, memo,
                      keptFor(memo, KeyMemo::kPublicKeyInfo, option, subjectPublicKeyInfo), KeyMemo::kPublicKeyInfo,
                      subjectPublicKeyInfo);
}

int PPublicKey::decrypt(const BinStr& subjectPublicKeyInfo, const BinStr& in, BinStr& out, KeyMemo* memo) {
  if (in.isEmpty()) {
    return ZD_FAIL(kClass, "decrypt", "bsData", 1, "Data length error.");
  }
  // Option 0 is fixed: this undoes the private-key operation of PPrivateKey::encrypt, which uses
  // option 0 as well, so OAEP has no place in this direction.
  return rsaOperation("decrypt", true, subjectPublicKeyInfo, in, out, 0, 5, 6, memo,
                      keptFor(memo, KeyMemo::kPublicKeyInfo, 0, subjectPublicKeyInfo), KeyMemo::kPublicKeyInfo,
                      subjectPublicKeyInfo);
}

int PPublicKey::encryptWithCert(const BinStr& cert, const BinStr& in, BinStr& out, int option, KeyMemo* memo) {
  // Asked before the certificate is opened. On a hit spki stays empty, and rsaOperation does not
  // read it.
  std::shared_ptr<QKKey> kept = keptFor(memo, KeyMemo::kCert, option, cert);
  BinStr spki;
  if (!kept && getPublicKeyInfoFromCert(cert, spki) != 0) {
    return ZD_FAIL(kClass, "encryptWithCert", "this", 2, m_bsErrorText);
  }
  return rsaOperation("encryptWithCert", false, spki, in, out, option, 5, 7, memo, std::move(kept), KeyMemo::kCert,
                      cert);
}

int PPublicKey::encryptWithCert(const BinStr&, const BinStr&, const BinStr&, BinStr&, BinStr&) {
  return ZD_FAIL(kClass, "encryptWithCert", "Algorithm", 4, "The ECDH and DH algorithms are not supported.");
}

int PPublicKey::decryptWithCert(const BinStr& cert, const BinStr& in, BinStr& out, KeyMemo* memo) {
  if (in.isEmpty()) {
    return ZD_FAIL(kClass, "decryptWithCert", "bsData", 1, "Data length error.");
  }
  std::shared_ptr<QKKey> kept = keptFor(memo, KeyMemo::kCert, 0, cert);
  BinStr spki;
  if (!kept && getPublicKeyInfoFromCert(cert, spki) != 0) {
    return ZD_FAIL(kClass, "decryptWithCert", "this", 2, m_bsErrorText);
  }
  return rsaOperation("decryptWithCert", true, spki, in, out, 0, 5, 7, memo, std::move(kept), KeyMemo::kCert, cert);
}

int PPublicKey::getPublicKeyInfoFromCert(const BinStr& cert, BinStr& subjectPublicKeyInfo) {
  const char* method = "getPublicKeyInfoFromCert";
  // The first octet tells the kinds apart: 30 opens a DER SEQUENCE and so an X.509 certificate, 01
  // a WTLS one. An empty input becomes 0 and falls through to code 6 without an octet being read.
  const unsigned char kind = cert.isEmpty() ? 0 : cert.data()[0];
  if (kind == 0x30) {
    // Only the way to the key is walked: Certificate ::= SEQUENCE {
    // tbsCertificate, signatureAlgorithm, signature }, and the key is the
    // sixth field of the tbsCertificate (seventh after an explicit
    // version).  It is handed on as it stands in the certificate.  A full
    // decoding of the certificate would cost several times the RSA
    // verification it serves.
    ASN1Sequence x509;
    if (x509.fromASN1Object(cert) != 0) {
      return ZD_FAIL(kClass, method, "cert", 1, x509.getErrorMessage());
    }
    if (!zd::ber::nothingAfter(zd::ByteReader(cert))) {
      return ZD_FAIL(kClass, method, "cert", 1, "Octets follow the certificate.");
    }
    if (x509.getComponentCount() != 3 || x509.getComponentTag(0) != 16) {
      return ZD_FAIL(kClass, method, "cert", 1, "The certificate is not a SEQUENCE of 3 components.");
    }
    ASN1Sequence tbs;
    if (tbs.fromASN1Object(x509.getComponent(0)) != 0) {
      return ZD_FAIL(kClass, method, "cert", 1, tbs.getErrorMessage());
    }
    // Counted from 0, the serial number, signature, issuer, validity and subject are 0 to 4, so
    // the key is 5. An explicit [0] version in front, as version 3 certificates have, moves it to
    // 6.
    const int at = tbs.getComponentTag(0) == -2 && tbs.getComponentOptionTagNo(0) == 0 ? 6 : 5;
    // Whoever uses the key decodes it; here it only has to be there.
    const BinStr& der = tbs.getComponent(at);
    if (tbs.getStatus() != 0 || tbs.getComponentTag(at) != 16) {
      return ZD_FAIL(kClass, method, "pSubjectPublicKeyInfo", 2, "The tbsCertificate has no subjectPublicKeyInfo.");
    }
    subjectPublicKeyInfo = der;
    return 0;
  }
  if (kind == 0x01) {
    // WCertUtil supplies the key of a WTLS certificate as a SubjectPublicKeyInfo, so callers go on
    // in the same way whichever kind came in.
    WCertUtil certUtil;
    if (certUtil.parseWTLSCertificate(cert) != 0) {
      return ZD_FAIL(kClass, method, "certUtil", 3, certUtil.getErrorMessage());
    }
    BinStr der;
    if (certUtil.getPublicKeyInfo(der, false) != 0) {
      return ZD_FAIL(kClass, method, "certUtil", 4, certUtil.getErrorMessage());
    }
    subjectPublicKeyInfo = der;
    return 0;
  }
  return ZD_FAIL(kClass, method, "unCertKind", 6, "Unknown certificate type.");
}

// Both numbers are read before the status is tested and only then handed out, so modulus and
// exponent change together or not at all.
int PPublicKeyUtil::parseRSAPubKey(const BinStr& rsaPublicKeyDer, BinStr& modulus, BinStr& exponent) {
  RRSAPublicKey rsa;
  if (rsa.fromASN1Object(rsaPublicKeyDer) != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseRSAPubKey", "rsaPublicKey", 1, rsa.getErrorMessage());
  }
  BinStr n = rsa.getModulus();
  BinStr e = rsa.getPublicExponent();
  if (rsa.getStatus() != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseRSAPubKey", "rsaPublicKey", 1, rsa.getErrorMessage());
  }
  modulus = n;
  exponent = e;
  return 0;
}

// The KCDSA public key is a bare INTEGER. A value that cannot be taken as non-negative is refused
// with 2, apart from 1 for a wrong encoding.
int PPublicKeyUtil::parseKCDSAPubKey(const BinStr& yDer, BinStr& y) {
  ASN1Integer pubKey;
  if (pubKey.fromASN1Object(yDer) != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseKCDSAPubKey", "pubKey", 1, pubKey.getErrorMessage());
  }
  BinStr value;
  if (pubKey.getBigInteger(value, false) != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseKCDSAPubKey", "pubKey", 2, "The public key is negative.");
  }
  y = value;
  return 0;
}

// Uses RDSAPublicKey for its parameter decoding alone; no key is set in it. As with the RSA
// parser, p, q and g are written only once all three have been read without error.
int PPublicKeyUtil::parseKCDSAParam(const BinStr& parametersDer, BinStr& p, BinStr& q, BinStr& g) {
  RDSAPublicKey dsaPublicKey;
  if (dsaPublicKey.setParam(parametersDer) != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseKCDSAParam", "dsaPublicKey", 1, dsaPublicKey.getErrorMessage());
  }
  BinStr bp = dsaPublicKey.getParam_p();
  BinStr bq = dsaPublicKey.getParam_q();
  BinStr bg = dsaPublicKey.getParam_g();
  if (dsaPublicKey.getStatus() != 0) {
    return ZD_FAIL("PPublicKeyUtil", "parseKCDSAParam", "dsaPublicKey", 1, dsaPublicKey.getErrorMessage());
  }
  p = bp;
  q = bq;
  g = bg;
  return 0;
}
