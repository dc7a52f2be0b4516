/*
 * Ties certificates to the recipient entries of enveloped messages, for both sender and receiver.
 * To send, keyTransRecipientInfo names the certificate by key identifier or by issuer and serial,
 * encrypts the content key to its public key and returns the encoded entry. To receive, identityOf
 * collects what identifies a certificate, ridMatches compares an entry with it, and
 * decryptContentKey recovers the content key. Both directions take serials as raw octets and
 * compute key identifiers with keyIdOf, since the comparison is octet by octet. Failures come back
 * as a code, with the text in err.
 */
#include "src/ASN1Pkix/cmscommon/Recipient.h"

#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKCrypto/QKHash.h"

namespace zd::env {

namespace {

// Ready DER for algorithm parameters: the NULL that goes with rsaEncryption, and an empty
// SEQUENCE, which for OAEP means that all parameters have their defaults.
constexpr unsigned char kNull[] = {0x05, 0x00};
constexpr unsigned char kEmptySequence[] = {0x30, 0x00};
constexpr int kRsaOaepOption = 1;

}  // namespace

int issuerAndSerialOf(RTBSCertificate& tbs, RIssuerAndSerialNumber& out, BinStr& err) {
  const BinStr serial = tbs.getSerialNumber(true);
  if (tbs.getStatus() != 0 || serial.isEmpty()) {
    err = tbs.getErrorMessage();
    return 1;
  }
  RRDNSequence& issuer = tbs.getIssuer();
  const BinStr issuerDer = issuer.toASN1Object();
  if (issuer.getStatus() != 0) {
    err = issuer.getErrorMessage();
    return 2;
  }
  // The name and serial are put together as DER and decoded into out, because setSerialNumber
  // takes an unsigned magnitude. Here the raw contents go in as they are: a serial of 00 8F
  // becomes 02 02 00 8F.
  ASN1Integer asnSerial;
  asnSerial.setValue(serial);
  ASN1Sequence asnIsn;
  asnIsn.addComponent(issuerDer);
  asnIsn.addComponent(asnSerial.toASN1Object());
  if (out.fromASN1Object(asnIsn.toASN1Object()) != 0) {
    err = out.getErrorMessage();
    return 3;
  }
  return 0;
}

int keyIdOf(RTBSCertificate& tbs, BinStr& keyId, BinStr& err) {
  RSubjectPublicKeyInfo& info = tbs.getSubjectPublicKeyInfo();
  const BinStr bits = info.getSubjectPublicKey();
  if (info.getStatus() != 0) {
    err = info.getErrorMessage();
    return 1;
  }
  // The hash covers the public key bits alone, without the algorithm around them. The identifier
  // is computed and not read from a certificate extension.
  QKHash hash;
  if (hash.DigestData(QKHash::algId_SHA1(), bits, keyId) != 0) {
    err = hash.getErrorMsg();
    return 2;
  }
  return 0;
}

int identityOf(const BinStr& certDER, Identity& out, BinStr& err) {
  RCertificate cert(certDER);
  if (cert.getStatus() != 0) {
    err = cert.getErrorMessage();
    return 1;
  }
  RTBSCertificate& tbs = cert.getTBSCertificate();
  out.serial = tbs.getSerialNumber(true);
  if (tbs.getStatus() != 0 || out.serial.isEmpty()) {
    err = tbs.getErrorMessage();
    return 2;
  }
  out.issuer = tbs.getIssuer();
  const int rc = keyIdOf(tbs, out.keyId, err);
  // Codes 1 and 2 are taken above, so those of keyIdOf move up to 3 and 4. The serial and issuer
  // in out are already filled by then.
  return rc == 0 ? 0 : rc + 2;
}

// A return of 0 with match false means the entry is for someone else and the search can go on; 1
// means the identifier could not be read.
int ridMatches(RRecipientIdentifier& rid, const Identity& me, bool& match, BinStr& err) {
  match = false;
  BinStr der = rid.getEncoded();
  if (rid.getBitMask() == RRecipientIdentifier::kSubjectKeyIdentifier) {
    // [0] IMPLICIT OCTET STRING, read as the OCTET STRING it stands for.
    der.setAt(0, 0x04);
    // Only the tag octet was changed, as length and contents are the same in both forms: 80 14 and
    // 20 octets become 04 14 and the same 20.
    ASN1OctetString keyId;
    if (keyId.fromASN1Object(der) != 0) {
      err = keyId.getErrorMessage();
      return 1;
    }
    // Without the first test, an identity that has no key identifier would match an entry with an
    // empty one.
    match = !me.keyId.isEmpty() && keyId.getValue() == me.keyId;
    return 0;
  }
  if (rid.getBitMask() != RRecipientIdentifier::kIssuerAndSerialNumber) {
    err = "Unknown recipient identifier.";
    return 1;
  }
  RIssuerAndSerialNumber isn(der);
  if (isn.getStatus() != 0) {
    err = isn.getErrorMessage();
    return 1;
  }
  if (!UDNSettings::SameName(isn.getIssuer(), me.issuer)) return 0;
  // Both sides are raw, sign octet included. Reading one of them without it would make 8F and 00
  // 8F differ for the same serial.
  match = isn.getSerialNumber(true) == me.serial;
  return 0;
}

KtriFault keyTransRecipientInfo(RTBSCertificate& tbs, const BinStr& cek, const KeyTransport& how, BinStr& out,
                                BinStr& err, KeyMemo* memo) {
  RSubjectPublicKeyInfo& keyInfo = tbs.getSubjectPublicKeyInfo();
  const BinStr keyInfoDer = keyInfo.toASN1Object();
  RAlgorithmIdentifier keyAlg = keyInfo.getAlgorithm();
  const BinStr keyAlgOid = keyAlg.getAlgorithm();
  if (keyInfo.getStatus() != 0 || keyAlg.getStatus() != 0) {
    err = keyInfo.getStatus() != 0 ? keyInfo.getErrorMessage() : keyAlg.getErrorMessage();
    return KtriFault::kKeyInfo;
  }

  RKeyTransRecipientInfo ktri;
  RRecipientIdentifier rid;
  if (how.byKeyId) {
    BinStr keyId;
    if (keyIdOf(tbs, keyId, err) != 0) return KtriFault::kKeyId;
    if (rid.setSubjectKeyIdentifier(keyId) != 0) {
      err = rid.getErrorMessage();
      return KtriFault::kRid;
    }
  } else {
    RIssuerAndSerialNumber isn;
    if (issuerAndSerialOf(tbs, isn, err) != 0) return KtriFault::kRid;
    if (rid.setIssuerAndSerialNumber(isn) != 0) {
      err = rid.getErrorMessage();
      return KtriFault::kRid;
    }
  }
  // CMS ties the version to the identifier: 2 for a key identifier, 0 for issuer and serial. The
  // records do not check this, so it has to be right here.
  if (ktri.setVersion(how.byKeyId ? 2 : 0) != 0 || ktri.setRid(rid) != 0) {
    err = ktri.getErrorMessage();
    return KtriFault::kRid;
  }

  const bool rsa = keyAlgOid == kRsaEncryption;
  RAlgorithmIdentifier keyEncAlg;
  if (!how.namedAlgorithm) {
    // The certificate's own key algorithm is taken over whole, parameters included; the named
    // forms below build a new identifier.
    keyEncAlg = keyAlg;
  } else if (rsa && how.oaep) {
    keyEncAlg.setAlgorithm(kRsaOaep, false);
    keyEncAlg.setParameters(BinStr(kEmptySequence, 2));
  } else {
    keyEncAlg.setAlgorithm(keyAlgOid, true);
    if (rsa) keyEncAlg.setParameters(BinStr(kNull, 2));
  }
  if (keyEncAlg.getStatus() != 0 || ktri.setKeyEncryptionAlgorithm(keyEncAlg) != 0) {
    err = keyEncAlg.getStatus() != 0 ? keyEncAlg.getErrorMessage() : ktri.getErrorMessage();
    return KtriFault::kAlgorithm;
  }

  PPublicKey publicKey;
  BinStr encryptedKey;
  if (publicKey.encrypt(keyInfoDer, cek, encryptedKey, rsa && how.oaep ? kRsaOaepOption : 0, memo) != 0) {
    err = publicKey.getErrorMessage();
    return KtriFault::kEncrypt;
  }
  RRecipientInfo info;
  if (ktri.setEncryptedKey(encryptedKey) != 0 || info.setKeyTransRecipientInfo(ktri) != 0) {
    err = ktri.getStatus() != 0 ? ktri.getErrorMessage() : info.getErrorMessage();
    return KtriFault::kEncode;
  }
  // Written only here, so out is untouched when an earlier step fails.
  out = info.getEncoded();
  return KtriFault::kNone;
}

int decryptContentKey(const BinStr& privateKeyInfo, RKeyTransRecipientInfo& ktri, BinStr& cek, BinStr& err,
                      KeyMemo* memo) {
  RAlgorithmIdentifier& keyEncAlg = ktri.getKeyEncryptionAlgorithm();
  int option = 0;
  if (keyEncAlg.getAlgorithm() == kRsaOaep) {
    // Parameters may be missing, which counts as the defaults. The 30 00 written by
    // keyTransRecipientInfo passes too, since an empty SEQUENCE names no parameter.
    if (keyEncAlg.getBitMask() & 1) {
      RRSAES_OAEP_params params;
      if (params.fromASN1Object(keyEncAlg.getParameters()) != 0) {
        err = params.getErrorMessage();
        return 1;
      }
      // SHA-1, MGF1 with SHA-1 and the empty label are all this system
      // speaks; any other choice would decrypt to a wrong key.
      if (params.getBitMask() != 0) {
        err = "Only the default RSAES-OAEP parameters are supported.";
        return 2;
      }
    }
    option = kRsaOaepOption;
  } else if (keyEncAlg.getAlgorithm() != kRsaEncryption) {
    // A key sent under another scheme would be read as PKCS#1 v1.5 into a
    // wrong key.
    err = zd::format("Unknown key encryption algorithm(%s).", keyEncAlg.getAlgorithm().c_str());
    return 3;
  }
  PPrivateKey privateKey;
  BinStr key;
  const int rc = privateKey.decrypt(privateKeyInfo, ktri.getEncryptedKey(), key, option, memo);
  if (rc != 0) {
    err = privateKey.getErrorMessage();
    // Only an undecodable private key keeps its own code. Every other failure becomes
    // kDecryptFailed, so callers can tell a bad key from an entry that did not decrypt, and cek is
    // left as it was.
    return rc == PPrivateKey::kKeyUndecodable ? rc : static_cast<int>(PPrivateKey::kDecryptFailed);
  }
  cek = std::move(key);
  return 0;
}

}  // namespace zd::env
