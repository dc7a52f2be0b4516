/*
 * Turns a PKCS#8 PrivateKeyInfo into a provider algorithm number and key blob, and runs the
 * provider's signing and RSA operations with them. GetPrivateKeyAlgorithm is the centre:
 * genSignature, genWTLSSignature and rsaKey, which serves encrypt and decrypt, all go through it,
 * and a KeyMemo, where given, spares genSignature and rsaKey that step for a key it already holds.
 * The random-number methods work apart from that path, on the attributes of the PrivateKeyInfo.
 * PPrivateKeyUtil keeps the parts of one parsed key in its members, so its parse comes before its
 * getters.
 */
#include "src/ASN1Pkix/keys/PPrivateKey.h"

#include "src/ASN1/ASN1BitString.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RDSAPrivateKey.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/keys/KeyAlgorithms.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKSign.h"

#include <initializer_list>

using namespace zd::keys;

namespace {

const char* const kClass = "PPrivateKey";
const int kPrivateKeyMode = QKCrypto::mode_PRIVATE_KEY();
const int kPkcs5Padding = QKCrypto::padding_PKCS5();
// Written with spaces because readAttribute asks for the OID text with a space between its
// numbers; the two are compared as plain strings.
const char* const kRandomNumberOid = "1 2 410 200004 10 1 1 3";

// The codes and texts classifyKey reports for keys refused on this side. PPublicKey has a table of
// its own, so the same refusal differs by side: DSA is 26 here and 23 there.
const KeyRefusals kRefusals = {
    "pPriKeyAlg",
    "*pPriKeyAlg",
    8,
    34,
    {37, "bsNamedCurve value error."},
    {43, "The ECKCDSA algorithm is not supported."},
    {26, "The DSA is not supported."},
    {34, "The DH is not supported."},
    50,
};

// The provider number of an RSA key of modBytes octets for the option and
// hash; 0 with code and text set when refused.
int rsaAlgorithm(int modBytes, int option, int hashAlg, int& code, BinStr& text) {
  if (option == 1 && hashAlg != kNoHash) {
    code = 5;
    text = "The RSA-PSS is not supported.";
    return 0;
  }
  const RsaNumbers* n = rsaNumbers(modBytes);
  if (!n) {
    code = 5;
    text = zd::format("The RSA %dbit is not supported.", modBytes * 8);
    return 0;
  }
  int alg = 0;
  switch (hashAlg) {
    case kNoHash: alg = option == 1 ? n->oaep : n->encrypt; break;
    case kMD5: alg = n->md5; break;
    case kSHA1: alg = n->sha1; break;
    case kSHA256: alg = n->sha256; break;
    default: break;
  }
  // Zero arises both from a hash the switch does not know and from a table entry of 0. HAS-160,
  // say, falls to default and is refused with 11, while OAEP at a size without a number gives 5.
  if (alg == 0) {
    code = hashAlg == kNoHash ? 5 : 11;
    text = hashAlg == kNoHash ? BinStr("The RSA OAEP supported only for 1024, 2048bit")
                              : zd::format("The Hash algorithm (%d) is not suppoted for RSA signature.", hashAlg);
  }
  return alg;
}

// The hash is judged before the size: a hash other than the three gives 9 whatever p is, and 12 is
// left for a known hash that has no number at this size. A size without a table entry ends there
// too, since a null k counts as number 0.
int kcdsaAlgorithm(int pBytes, int hashAlg, int& code, BinStr& text) {
  const KcdsaNumbers* k = kcdsaNumbers(pBytes);
  const char* name = hashAlg == kSHA1 ? "SHA1" : hashAlg == kSHA256 ? "SHA256" : hashAlg == kHAS160 ? "HAS160" : nullptr;
  if (!name) {
    code = 9;
    text = "Only support sha1WithKCDSA, has160WithKCDSA.";
    return 0;
  }
  const int alg = k ? kcdsaNumber(*k, hashAlg) : 0;
  if (alg == 0) {
    code = 12;
    text = zd::format("The %s with KCDSA %dbit is not supported.", name, pBytes * 8);
  }
  return alg;
}

// Attribute ::= SEQUENCE { type OBJECT IDENTIFIER, values SET OF ANY }:
// its type text, and the DER of its first value.
int readAttribute(const BinStr& der, BinStr& type, BinStr& firstValue, BinStr& err, int& failed) {
  ASN1Sequence attribute;
  if (attribute.fromASN1Object(der) != 0 || attribute.getComponentCount() < 2) {
    err = attribute.getErrorMessage();
    failed = 2;
    return 2;
  }
  ASN1ObjectIdentifier oid;
  if (oid.fromASN1Object(attribute.getComponent(0)) != 0) {
    err = oid.getErrorMessage();
    failed = 3;
    return 3;
  }
  type = oid.getOID(' ');
  ASN1Set values;
  // A missing or empty SET is no error: the type is still returned, with an empty value, so an
  // attribute this code does not use cannot stop the caller's loop that way.
  if (values.fromASN1Object(attribute.getComponent(1)) == 0 && values.getComponentCount() > 0)
    firstValue = values.getComponent(0);
  else
    firstValue.clear();
  return 0;
}

}  // namespace

// The family decides the blob: RSA is encoded again from its decoded form, KCDSA is joined with y
// and its parameters, and EC is reduced to its private value. alg and keyBlob are assigned
// together at the end of each branch, so a refused key leaves both as they were; keyAlgOid may
// already be set by then.
int PPrivateKey::GetPrivateKeyAlgorithm(const BinStr& privateKeyInfo, int& alg, BinStr& keyBlob, BinStr& keyAlgOid,
                                        int option, int hashAlg, const BinStr* certOrPublicKeyInfo, bool isCert) {
  const char* method = "GetPrivateKeyAlgorithm";
  RPrivateKeyInfo info;
  if (info.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kClass, method, "privateKeyInfo", kKeyUndecodable, info.getErrorMessage());
  }
  RAlgorithmIdentifier& algId = info.getPrivateKeyAlgorithm();
  BinStr oidText = algId.getAlgorithm();
  // The getter returns the value and reports trouble through the object's status, so the status is
  // read after the call and before the value is used. The same pattern recurs below.
  if (algId.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "pPriKeyAlg", 1, algId.getErrorMessage());
  }
  keyAlgOid = oidText;
  const char* oid = oidText.c_str();
  const BinStr& params = algId.getParameters();
  const BinStr& privateKey = info.getPrivateKey();
  KeyClass key;
  if (int rc = classifyKey(oid, params, kRefusals, key)) {
    return ZD_FAIL(kClass, method, key.var, rc, key.text);
  }
  int code = 0;
  BinStr text;

  if (key.family == KeyFamily::kRsa) {
    RRSAPrivateKey rsa;
    if (rsa.fromASN1Object(privateKey) != 0) {
      return ZD_FAIL(kClass, method, "rsaPrivateKey", 1, rsa.getErrorMessage());
    }
    const int number = rsaAlgorithm(rsa.getModulus().getLength(), option, hashAlg, code, text);
    if (number == 0) {
      return ZD_FAIL(kClass, method, "nHashAlg", code, text);
    }
    const BinStr& blob = rsa.toASN1Object();
    if (rsa.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "rsaPrivateKey", 6, rsa.getErrorMessage());
    }
    keyBlob = blob;
    alg = number;
    return 0;
  }

  if (key.family == KeyFamily::kKcdsa) {
    const int number = kcdsaAlgorithm(key.pBytes, hashAlg, code, text);
    if (number == 0) {
      return ZD_FAIL(kClass, method, "nHashAlg", code, text);
    }
    // The blob needs the public y beside the private value, and y is taken only from the caller's
    // certificate or SubjectPublicKeyInfo. The number is settled first, so an unsupported hash is
    // reported even when neither was given.
    if (!certOrPublicKeyInfo) {
      return ZD_FAIL(kClass, method, "pCertOrPubKeyInfo", kNeedPublicKey, "You must set certificate or PublicKeyInfo.");
    }
    BinStr y;
    if (isCert) {
      RCertificate cert;
      if (cert.fromASN1Object(*certOrPublicKeyInfo) != 0) {
        return ZD_FAIL(kClass, method, "cert", kCertUndecodable, cert.getErrorMessage());
      }
      RSubjectPublicKeyInfo& spki = cert.getTBSCertificate().getSubjectPublicKeyInfo();
      y = spki.getSubjectPublicKey();
      if (spki.getStatus() != 0) {
        return ZD_FAIL(kClass, method, "cert", 7, spki.getErrorMessage());
      }
    } else {
      RSubjectPublicKeyInfo spki;
      if (spki.fromASN1Object(*certOrPublicKeyInfo) != 0) {
        return ZD_FAIL(kClass, method, "subjectPublicKeyInfo", 8, spki.getErrorMessage());
      }
      y = spki.getSubjectPublicKey();
      if (spki.getStatus() != 0) {
        return ZD_FAIL(kClass, method, "subjectPublicKeyInfo", 9, spki.getErrorMessage());
      }
    }
    RDSAPrivateKey blob;
    if (blob.setKey(privateKey, y) != 0) {
      return ZD_FAIL(kClass, method, "dsaPrivateKey", 14, blob.getErrorMessage());
    }
    if (blob.setParam(key.pqgDer) != 0) {
      return ZD_FAIL(kClass, method, "dsaPrivateKey", 16, blob.getErrorMessage());
    }
    const BinStr& der = blob.toASN1Object();
    if (blob.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "dsaPrivateKey", 17, blob.getErrorMessage());
    }
    keyBlob = der;
    alg = number;
    return 0;
  }

  // An EC key on a named curve: SHA-1 on the three small curves, SHA-256 on
  // the three larger: what the provider signs with.
  const Curve* c = curveByOid(key.curveOid.c_str());
  const int number = c ? curveNumber(*c, hashAlg) : 0;
  // Code 39 covers both an unknown curve and a known one without a number for this hash.
  // PCryptUtil depends on it: it signs with SHA-1 and, on 39, tries again with SHA-256, so
  // changing the code would stop that second try.
  if (number == 0) {
    return ZD_FAIL(kClass, method, "bsNamedCurve", 39,
                   zd::format("The ECC curve \"%s\" is not supported.", key.curveOid.c_str()));
  }
  RECPrivateKey ec;
  if (ec.fromASN1Object(privateKey) != 0) {
    return ZD_FAIL(kClass, method, "ecPrivateKey", 44, ec.getErrorMessage());
  }
  // A copy of the secret value, wiped below once the octet string has been given it. The blob is
  // this value in an OCTET STRING without its curve, which the provider number already implies.
  BinStr value = ec.getPrivateKey();
  if (ec.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "ecPrivateKey", 45, ec.getErrorMessage());
  }
  ASN1OctetString blob;
  blob.setValue(value);
  value.wipe();
  const BinStr& der = blob.toASN1Object();
  if (blob.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "ecPrivateKey", 46, blob.getErrorMessage());
  }
  keyBlob = der;
  alg = number;
  return 0;
}

// Finds the loaded key in the memo or derives it, then signs. On a hit the PrivateKeyInfo is not
// decoded, and alg and blob stay 0 and empty, since only the plain path reads them.
int PPrivateKey::genSignature(const BinStr& privateKeyInfo, int hashAlg, const BinStr& data, BinStr& signature,
                              const BinStr* certOrPublicKeyInfo, bool isCert, int option, KeyMemo* memo) {
  const int form = isCert ? KeyMemo::kPrivateWithCert : KeyMemo::kPrivateWithPublicKeyInfo;
  const BinStr beside = certOrPublicKeyInfo ? *certOrPublicKeyInfo : BinStr();
  // The certificate or public key is part of what the memo searches by: a KCDSA blob contains its
  // y, so the same private key beside another certificate is another entry. form keeps the two
  // kinds of companion apart.
  std::shared_ptr<QKKey> kept = memo ? memo->find(form, hashAlg, option, privateKeyInfo, beside) : nullptr;
  int alg = 0;
  BinStr blob;
  if (!kept) {
    BinStr oid;
    const int rc = GetPrivateKeyAlgorithm(privateKeyInfo, alg, blob, oid, option, hashAlg, certOrPublicKeyInfo, isCert);
    if (rc != 0) {
      // The inner code is passed on unchanged, so callers can still tell 39 or 4098 from the rest,
      // and m_bsErrorText carries the inner text into the new trail.
      return ZD_FAIL(kClass, "genSignature", "this", rc, m_bsErrorText);
    }
    // A key the engine does not take as a loaded key goes the plain way,
    // which reports its failure.
    if (memo) kept = memo->loadAndKeep(form, hashAlg, option, privateKeyInfo, beside, alg, blob);
  }
  QKSign sign;
  BinStr sig;
  if ((kept ? sign.SignWithKey(*kept, data, sig) : sign.SignData(alg, blob, data, sig)) != 0) {
    return ZD_FAIL(kClass, "genSignature", "sign.SignData()", 30, sign.getErrorMsg());
  }
  signature = sig;
  return 0;
}

// hashAlg matters to RSA keys only; for an EC key the provider number alone decides how the data
// is signed.
int PPrivateKey::genWTLSSignature(const BinStr& privateKeyInfo, int hashAlg, const BinStr& data, BinStr& signature) {
  const char* method = "genWTLSSignature";
  if (data.isEmpty()) {
    return ZD_FAIL(kClass, method, "bsData", 1, "The bsData is empty.");
  }
  int alg = 0;
  BinStr blob, oid;
  // Asked without a hash, an RSA key yields its encryption number, which the test below relies on.
  // A KCDSA key that gets as far as its hash is refused with 9, because "no hash" is not among its
  // three.
  const int rc = GetPrivateKeyAlgorithm(privateKeyInfo, alg, blob, oid, 0, kNoHash, nullptr, false);
  if (rc != 0) {
    return ZD_FAIL(kClass, method, "this", rc, m_bsErrorText);
  }
  if (isRsaEncryption(alg)) {
    // The private-key operation over the bare digest, no DigestInfo.
    QKHash hash;
    BinStr digest;
    const int code = hashAlg == kNoHash ? 6 : 7;
    if (hash.DigestData(hashAlg == kNoHash ? kSHA1 : hashAlg, data, digest) != 0) {
      return ZD_FAIL(kClass, method, "hash", code, hash.getErrorMsg());
    }
    QKEncrypt encrypt;
    BinStr sig;
    // The verifier recovers the digest alone from this: 20 octets for SHA-1, where an ordinary
    // PKCS#1 signature would give 35, made of 15 octets of DigestInfo header and the digest.
    if (encrypt.EncryptData(alg, kPrivateKeyMode, blob, BinStr(), digest, sig, kPkcs5Padding) != 0) {
      return ZD_FAIL(kClass, method, "encrypt", 8, encrypt.getErrorMsg());
    }
    signature = sig;
    return 0;
  }
  QKSign sign;
  BinStr sig;
  if (sign.SignData(alg, blob, data, sig) != 0) {
    return ZD_FAIL(kClass, method, "sign", 9, sign.getErrorMsg());
  }
  if (const Curve* c = curveByAlg(alg)) {
    RECDSA_Sig_Value value;
    if (value.fromASN1Object(sig) != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 10, value.getErrorMessage());
    }
    BinStr r = value.getParam_r();
    if (value.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 11, value.getErrorMessage());
    }
    BinStr s = value.getParam_s();
    if (value.getStatus() != 0) {
      return ZD_FAIL(kClass, method, "ecdsaSignValue", 12, value.getErrorMessage());
    }
    // r || s, each left-padded with zeros to the curve's width (a longer
    // value is written whole).
    BinStr out;
    // With a width of 20, an r of 19 octets gets one 00 before it, and together with an s of 20
    // octets the result is 40 octets long. The fixed width is what lets verifyWTLSSignature split
    // the pair, as no lengths are written.
    for (const BinStr* part : {&r, &s}) {
      for (int i = part->getLength(); i < c->width; ++i) out += '\0';
      out += *part;
    }
    sig = out;
  }
  signature = sig;
  return 0;
}

// The RSA key of privateKeyInfo for the private-key operations: kept in the
// memo for those bytes and option, else read now (and kept); kept stays
// null where the engine does not keep it decoded, and alg and blob then
// serve.  0, or the code reported for method.
int PPrivateKey::rsaKey(const char* method, const BinStr& privateKeyInfo, int option, KeyMemo* memo,
                        std::shared_ptr<QKKey>& kept, int& alg, BinStr& blob) {
  // A hit is returned without the RSA test, because this method keeps a key under this form only
  // after the test below has passed.
  kept = memo ? memo->find(KeyMemo::kPrivateKeyInfo, kNoHash, option, privateKeyInfo, BinStr()) : nullptr;
  if (kept) return 0;
  BinStr oid;
  const int rc = GetPrivateKeyAlgorithm(privateKeyInfo, alg, blob, oid, option, kNoHash, nullptr, false);
  if (rc != 0) {
    return ZD_FAIL(kClass, method, "this", rc, m_bsErrorText);
  }
  // Returned without an error text, because the callers differ: encrypt turns -1 into a refusal of
  // its own, while decrypt goes on. alg and blob are filled by now, and the key is not kept.
  if (!sameOid(oid.c_str(), kRsaOid)) return -1;
  if (memo) kept = memo->loadAndKeep(KeyMemo::kPrivateKeyInfo, kNoHash, option, privateKeyInfo, BinStr(), alg, blob);
  return 0;
}

int PPrivateKey::encrypt(const BinStr& privateKeyInfo, const BinStr& in, BinStr& out, KeyMemo* memo) {
  std::shared_ptr<QKKey> kept;
  int alg = 0;
  BinStr blob;
  const int rc = rsaKey("encrypt", privateKeyInfo, 0, memo, kept, alg, blob);
  if (rc > 0) return rc;
  if (rc < 0) {
    return ZD_FAIL(kClass, "encrypt", "bsPriKeyAlg", 1, "The privateKey encryption only supported for RSA key.");
  }
  QKEncrypt encrypt;
  BinStr result;
  if ((kept ? encrypt.EncryptWithKey(*kept, kPrivateKeyMode, in, result)
            : encrypt.EncryptData(alg, kPrivateKeyMode, blob, BinStr(), in, result, kPkcs5Padding)) != 0) {
    return ZD_FAIL(kClass, "encrypt", "encrypt.EncryptData", 2, "Data encryption is failed.");
  }
  out = result;
  return 0;
}

int PPrivateKey::decrypt(const BinStr& privateKeyInfo, const BinStr& in, BinStr& out, int option, KeyMemo* memo) {
  if (in.isEmpty()) {
    return ZD_FAIL(kClass, "decrypt", "bsData", 1, "Data length error");
  }
  std::shared_ptr<QKKey> kept;
  int alg = 0;
  BinStr blob;
  const int rc = rsaKey("decrypt", privateKeyInfo, option, memo, kept, alg, blob);
  // Only positive codes end the call. A key that is not RSA arrives with -1, a null kept and alg
  // and blob filled, so it goes to DecryptData, and a failure there is reported as kDecryptFailed.
  if (rc > 0) return rc;
  QKEncrypt encrypt;
  BinStr result;
  if ((kept ? encrypt.DecryptWithKey(*kept, kPrivateKeyMode, in, result)
            : encrypt.DecryptData(alg, kPrivateKeyMode, blob, BinStr(), in, result, kPkcs5Padding)) != 0) {
    return ZD_FAIL(kClass, "decrypt", "encrypt.DecryptData", kDecryptFailed, encrypt.getErrorMsg());
  }
  out = result;
  return 0;
}

int PPrivateKey::decrypt(const BinStr&, const BinStr&, const BinStr&, const BinStr&, BinStr&) {
  return ZD_FAIL(kClass, "decrypt", "Algorithm", 19, "The ECDH and DH algorithms are not supported.");
}

int PPrivateKey::getRandomNumber(BinStr& privateKeyInfo, BinStr& randomNumber, bool keep) {
  const char* method = "getRandomNumber";
  // Cleared before anything can fail, so an old number does not survive an error.
  randomNumber.clear();
  RPrivateKeyInfo info;
  if (info.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kClass, method, "priKeyInfo", kKeyUndecodable, info.getErrorMessage());
  }
  RPKCS12Attributes& attributes = info.getAttributes();
  RPKCS12Attributes newAttributes;
  BinStr found;
  for (int i = 0; i < attributes.getCount(); ++i) {
    const BinStr der = attributes.get(i);
    BinStr type, value, err;
    int failed = 0;
    if (readAttribute(der, type, value, err, failed) != 0) {
      return ZD_FAIL(kClass, method, "attribute", failed, err);
    }
    // Matching attributes are left out of newAttributes. If there were two, the later value would
    // win and both would be removed.
    if (type == kRandomNumberOid) {
      ASN1BitString asnBitString;
      if (asnBitString.fromASN1Object(value) != 0) {
        return ZD_FAIL(kClass, method, "asnBitString", 4, asnBitString.getErrorMessage());
      }
      // Taken by its length: a value that begins with 00 stays whole.
      found = asnBitString.getBitString(nullptr);
      if (asnBitString.getStatus() != 0) {
        return ZD_FAIL(kClass, method, "asnBitString", 5, asnBitString.getErrorMessage());
      }
      continue;
    }
    if (newAttributes.add(der) != 0) {
      return ZD_FAIL(kClass, method, "newAttributes", 6, newAttributes.getErrorMessage());
    }
  }
  // An attribute holding an empty bit string counts as absent too, and privateKeyInfo is then left
  // as it was even when keep is false.
  if (found.isEmpty()) {
    return ZD_FAIL(kClass, method, "randomNumber", kAbsent, "PrivateKeyInfo does not have randomNumber Attrs.");
  }
  if (!keep) {
    BinStr rewritten;
    // A key with the random number and one more attribute takes this branch with one left; a key
    // with the random number alone takes the other.
    if (newAttributes.getCount() > 0) {
      if (info.setAttributes(newAttributes) != 0) {
        return ZD_FAIL(kClass, method, "priKeyInfo", 7, info.getErrorMessage());
      }
      rewritten = info.toASN1Object();
      if (info.getStatus() != 0) {
        return ZD_FAIL(kClass, method, "priKeyInfo", 8, info.getErrorMessage());
      }
    } else {
      // No attributes left: no attributes field at all.
      RPrivateKeyInfo removedPriKeyInfo;
      // The new structure is filled field by field, so a field that is to survive the removal has
      // to be carried over here as well.
      removedPriKeyInfo.setVersion(info.getVersion());
      if (removedPriKeyInfo.setPrivateKeyAlgorithm(info.getPrivateKeyAlgorithm()) != 0) {
        return ZD_FAIL(kClass, method, "removedPriKeyInfo", 9, removedPriKeyInfo.getErrorMessage());
      }
      if (removedPriKeyInfo.setPrivateKey(info.getPrivateKey()) != 0) {
        return ZD_FAIL(kClass, method, "removedPriKeyInfo", 10, removedPriKeyInfo.getErrorMessage());
      }
      rewritten = removedPriKeyInfo.toASN1Object();
      if (removedPriKeyInfo.getStatus() != 0) {
        return ZD_FAIL(kClass, method, "removedPriKeyInfo", 11, removedPriKeyInfo.getErrorMessage());
      }
    }
    // Reached only when the new encoding succeeded, so a failure on the way leaves the caller's
    // key intact.
    privateKeyInfo = rewritten;
  }
  randomNumber = found;
  return 0;
}

// Rebuilds the attribute list without the old random numbers and appends the new one, so repeated
// calls leave one such attribute. The other attributes keep their order, and privateKeyInfo is
// replaced as the last step.
int PPrivateKey::setRandomNumber(BinStr& privateKeyInfo, const BinStr& randomNumber) {
  const char* method = "setRandomNumber";
  RPrivateKeyInfo info;
  if (info.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kClass, method, "priKeyInfo", 1, info.getErrorMessage());
  }
  RPKCS12Attributes& attributes = info.getAttributes();
  RPKCS12Attributes newAttributes;
  for (int i = 0; i < attributes.getCount(); ++i) {
    const BinStr der = attributes.get(i);
    BinStr type, value, err;
    int failed = 0;
    if (readAttribute(der, type, value, err, failed) != 0) {
      return ZD_FAIL(kClass, method, "attribute", failed, err);
    }
    if (type != kRandomNumberOid) newAttributes.add(der);
  }
  ASN1ObjectIdentifier type;
  if (type.setOID(kRandomNumberOid) != 0) {
    return ZD_FAIL(kClass, method, "randomNumAttr", 4, type.getErrorMessage());
  }
  ASN1BitString randomNum;
  if (randomNum.setBitString(randomNumber, 0) != 0) {
    return ZD_FAIL(kClass, method, "randomNum", 5, randomNum.getErrorMessage());
  }
  ASN1Set values;
  values.addComponent(randomNum.toASN1Object());
  if (randomNum.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "randomNum", 6, randomNum.getErrorMessage());
  }
  ASN1Sequence randomNumAttr;
  randomNumAttr.addComponent(type.toASN1Object());
  randomNumAttr.addComponent(values.toASN1Object());
  const BinStr& attrDer = randomNumAttr.toASN1Object();
  if (randomNumAttr.getStatus() != 0 || newAttributes.add(attrDer) != 0) {
    return ZD_FAIL(kClass, method, "randomNumAttr", 7, randomNumAttr.getErrorMessage());
  }
  if (info.setAttributes(newAttributes) != 0) {
    return ZD_FAIL(kClass, method, "priKeyInfo", 8, info.getErrorMessage());
  }
  const BinStr& der = info.toASN1Object();
  if (info.getStatus() != 0) {
    return ZD_FAIL(kClass, method, "priKeyInfo", 9, info.getErrorMessage());
  }
  privateKeyInfo = der;
  return 0;
}

// The members are replaced only after the decoding steps have succeeded, so a failed parse keeps
// the parts of the key parsed before. Both failures share code 1 and differ in their text.
int PPrivateKeyUtil::parsePriKeyInfo(const BinStr& privateKeyInfo) {
  RPrivateKeyInfo info;
  if (info.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL("PPrivateKeyUtil", "parsePriKeyInfo", "priKeyInfo", 1, info.getErrorMessage());
  }
  RAlgorithmIdentifier& alg = info.getPrivateKeyAlgorithm();
  BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL("PPrivateKeyUtil", "parsePriKeyInfo", "priKeyInfo", 1, alg.getErrorMessage());
  }
  m_bsAlgOid = oid;
  m_bsParameters = alg.getParameters();
  m_bsPrivateKey = info.getPrivateKey();
  return 0;
}

// Hands out the parts from the last successful parse; before one, both come back empty and the
// result is still 0.
int PPrivateKeyUtil::getPrivateKeyAlgorithm(BinStr& keyAlgOid, BinStr& parameters) {
  keyAlgOid = m_bsAlgOid;
  parameters = m_bsParameters;
  return 0;
}
