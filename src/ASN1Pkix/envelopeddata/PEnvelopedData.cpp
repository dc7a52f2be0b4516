/*
 * Encrypts content once under a symmetric content key and encrypts that key separately for each
 * recipient, giving an EnvelopedData message. Algorithm, recipient type and options are set first;
 * addRecipient then draws a key if none was given, builds one RecipientInfo and appends it to the
 * shared list. makeEnvelopedData comes last, encrypting the content with the same key and IV and
 * joining it to the list. m_ucFlags gathers across the recipients what decides the message
 * version.
 */
#include "src/ASN1Pkix/envelopeddata/PEnvelopedData.h"

#include <new>

#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/cmscommon/Recipient.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/ASN1Pkix/envelopeddata/LastValue.h"
#include "src/ASN1Pkix/keywrap/PKEKAlgorithm.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::env;

namespace {

const char* const kCls = "PEnvelopedData";

// The RC2 parameter versions of the key wrap and of RC2-CBC alike.
int rc2Version(int alg) {
  // 0 doubles as the answer "not RC2", which recipientInfoIsKEKRI tests before wrapping. The
  // versions are not key lengths: kRc2_128 gives 58 and kRc2_40 gives 160.
  switch (alg) {
    case kRc2_40: return 160;
    case kRc2_64: return 120;
    case kRc2_128: return 58;
    case kRc2_256: return 256;
    default: return 0;
  }
}

}  // namespace

PEnvelopedData::PEnvelopedData() : m_bsContentType(kIdData) {}

PEnvelopedData::~PEnvelopedData() = default;

int PEnvelopedData::choiceRecipientIdentifier(int kind) {
  if (kind != kIssuerAndSerialNumber && kind != kSubjectKeyIdentifier) {
    return ZD_FAIL(kCls, "choiceRecipientIdentifier", "nRecIdentifier", 1,
                   "input error(input ISSUERANDSERIALNUMBER or SUBJECT_KEY_IDENTIFIER)");
  }
  // Read each time a key transport recipient is added, so one message can mix both kinds. A
  // refused kind leaves the earlier choice in place.
  m_nRecIdentifier = kind;
  return 0;
}

void PEnvelopedData::setSymmetricAlgorithm(int alg, int mode) {
  m_nSymmetricAlgorithmId = alg;
  // Mode 0 selects CBC. Call this before the first recipient is added: a key already drawn for
  // another algorithm is not drawn again.
  m_nMode = mode == 0 ? kModeCBC : mode;
}

void PEnvelopedData::setKeyAndIV(const BinStr& key, const BinStr& iv) {
  // With a key set here, addRecipient draws none. With an empty key it draws key and IV together,
  // and the IV given here is replaced.
  m_bsKey = key;
  m_bsIV = iv;
}

int PEnvelopedData::makeSymetricKey(BinStr& key, BinStr& iv, int alg) {
  BinStr err;
  if (drawContentKey(alg, NeatIv::kZero, true, key, iv, err) != 0) {
    return ZD_FAIL(kCls, "makeSymetricKey", "nAlg", 1, err);
  }
  return 0;
}

int PEnvelopedData::addRecipientByCert(const BinStr& certDER) {
  // Without a key encryption key this serves certificate recipients only; when the type is kKEK,
  // addRecipient stops at its step 2.
  if (addRecipient(certDER, nullptr) != 0) {
    return ZD_FAIL(kCls, "addRecipientByCert", "this", 1, m_bsErrorText);
  }
  return 0;
}

// certOrKekId is a key identifier when the type is kKEK and a DER certificate otherwise. Whichever
// branch runs leaves one encoded RecipientInfo in der, which the common tail decodes and appends,
// so a failing recipient leaves those already in the list as they were.
int PEnvelopedData::addRecipient(const BinStr& certOrKekId, const BinStr* keyEncryptionKey) {
  const char* method = "addRecipient";
  // All recipients share the CEK drawn for the first one.
  if (m_bsKey.isEmpty() && makeSymetricKey(m_bsKey, m_bsIV, m_nSymmetricAlgorithmId) != 0) {
    return ZD_FAIL(kCls, method, "this", 1, m_bsErrorText);
  }
  BinStr der;
  if (m_nRecipientType == kKEK) {
    if (!keyEncryptionKey) {
      return ZD_FAIL(kCls, method, "pKeyEncryptionKey", 2, "KeyEncrytionKey does not set.");
    }
    if (recipientInfoIsKEKRI(certOrKekId, *keyEncryptionKey, der) != 0) {
      return ZD_FAIL(kCls, method, "this", 3, m_bsErrorText);
    }
  } else if (m_nRecipientType == kKeyTransport || m_nRecipientType == kKeyAgreement) {
    RCertificate cert(certOrKekId);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 4, cert.getErrorMessage());
    }
    RTBSCertificate& tbs = cert.getTBSCertificate();
    const BinStr keyAlgOid = tbs.getSubjectPublicKeyInfo().getAlgorithm().getAlgorithm();
    if (m_nRecipientType == kKeyTransport) {
      // DSA and KCDSA keys can only sign, so no content key can be encrypted to them.
      if (keyAlgOid == kDsa || keyAlgOid == kKcdsa) {
        return ZD_FAIL(kCls, method, "keyAlgOid", 5, "Can't encrypt key by dsa or kcdsa algorithm.");
      }
      if (recipientInfoIsKTRI(tbs, der, keyAlgOid) != 0) {
        return ZD_FAIL(kCls, method, "this", 10, m_bsErrorText);
      }
    } else if (recipientInfoIsKARI() != 0) {
      return ZD_FAIL(kCls, method, "this", 12, m_bsErrorText);
    }
  } else {
    return ZD_FAIL(kCls, method, "m_nRecipientType", 13, "The recipientType is not chosen.");
  }

  RRecipientInfo info(der);
  if (info.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "recipientInfo", 14, info.getErrorMessage());
  }
  // The list is created with the first recipient; makeEnvelopedData takes a null list and an empty
  // one alike as "no recipient".
  if (!m_pRecipientInfos) {
    m_pRecipientInfos.reset(new (std::nothrow) RRecipientInfos());
    if (!m_pRecipientInfos) {
      return ZD_FAIL(kCls, method, "m_pRecipientInfos", 15, "The memory allocation is failed.");
    }
  }
  if (m_pRecipientInfos->addRecipientInfo(info) != 0) {
    return ZD_FAIL(kCls, method, "m_pRecipientInfos", 16, m_pRecipientInfos->getErrorMessage());
  }
  return 0;
}

int PEnvelopedData::recipientInfoIsKTRI(RTBSCertificate& tbsCert, BinStr& out, const BinStr&) {
  const char* method = "recipientInfoIsKTRI";
  if (m_bsKey.isEmpty()) {
    return ZD_FAIL(kCls, method, "m_bsKey", 14, "Symmetric key is not set!");
  }
  KeyTransport how;
  // The identifier choice and the OAEP option are read per call and apply to this recipient alone.
  how.byKeyId = m_nRecIdentifier == kSubjectKeyIdentifier;
  how.oaep = (m_ucOption & kOaep) != 0;
  BinStr err;
  // Step numbers of the RecipientInfo's parts.
  switch (keyTransRecipientInfo(tbsCert, m_bsKey, how, out, err, m_pKeyMemo)) {
    case KtriFault::kNone:
      // A recipient named by its key identifier has RecipientInfo version 2, which forces version
      // 2 on the whole message. The flag carries that to makeEnvelopedData.
      if (how.byKeyId) m_ucFlags |= 0x4;
      return 0;
    case KtriFault::kKeyInfo: return ZD_FAIL(kCls, method, "pPubKeyInfo", 2, err);
    case KtriFault::kKeyId: return ZD_FAIL(kCls, method, "subjectKeyIdentifier", 3, err);
    case KtriFault::kRid: return ZD_FAIL(kCls, method, "rid", 9, err);
    case KtriFault::kAlgorithm: return ZD_FAIL(kCls, method, "keyEncryptionAlgorithm", 13, err);
    // Code 16 tells a failed OAEP encryption from 17, the one without OAEP.
    case KtriFault::kEncrypt: return ZD_FAIL(kCls, method, "pubKey", how.oaep ? 16 : 17, err);
    case KtriFault::kEncode: return ZD_FAIL(kCls, method, "recipientInfo", 19, err);
  }
  return 20;
}

int PEnvelopedData::recipientInfoIsKEKRI(const BinStr& kekId, const BinStr& kek, BinStr& out) {
  const char* method = "recipientInfoIsKEKRI";
  RKEKIdentifier kekid;
  RKEKRecipientInfo kekri;
  // CMS fixes version 4 for a KEKRecipientInfo. The || stops at the first failure, so kekid's
  // status tells which object holds the error text.
  if (kekid.setKeyIdentifier(kekId) != 0 || kekri.setVersion(4) != 0 || kekri.setKekid(kekid) != 0) {
    return ZD_FAIL(kCls, method, "kekid", 1, kekid.getStatus() != 0 ? kekid.getErrorMessage() : kekri.getErrorMessage());
  }
  if (m_bsKey.isEmpty()) {
    return ZD_FAIL(kCls, method, "m_bsKey", 2, "Content encryption key does not set.");
  }
  PKEKAlgorithm wrap;
  wrap.setKEK(kek);
  RAlgorithmIdentifier keyEncAlg;
  BinStr wrapped;
  // The wrap follows the content cipher: a Triple DES key goes under the Triple DES wrap and an
  // RC2 key under the RC2 wrap. Other content ciphers end with code 9, so they cannot be used with
  // a KEK recipient.
  const int alg = m_nSymmetricAlgorithmId;
  if (alg == kTripleDes) {
    if (keyEncAlg.setAlgorithm(kTripleDesWrap, true) != 0) {
      return ZD_FAIL(kCls, method, "keyEncAlg", 3, keyEncAlg.getErrorMessage());
    }
    if (wrap.wrapTripleDESKey(m_bsKey, wrapped) != 0) {
      return ZD_FAIL(kCls, method, "kekAlg", 4, wrap.getErrorMessage());
    }
  } else if (rc2Version(alg) != 0) {
    if (keyEncAlg.setAlgorithm(kRc2Wrap, true) != 0) {
      return ZD_FAIL(kCls, method, "keyEncAlg", 5, keyEncAlg.getErrorMessage());
    }
    ASN1Integer version;
    // The RC2 wrap names its version in the parameters as a DER INTEGER. kRc2_128 gives 58,
    // encoded 02 01 3A; kRc2_40 gives 160, encoded 02 02 00 A0 because the top bit needs a sign
    // octet.
    version.setInteger(rc2Version(alg));
    const BinStr& versionDer = version.toASN1Object();
    if (version.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "rc2Version", 7, version.getErrorMessage());
    }
    keyEncAlg.setParameters(versionDer);
    if (wrap.wrapRC2Key(m_bsKey, alg, wrapped) != 0) {
      return ZD_FAIL(kCls, method, "kekAlg", 8, wrap.getErrorMessage());
    }
  } else {
    return ZD_FAIL(kCls, method, "m_nSymmetricAlgorithmId", 9, "Not supported key encrtyption algorithm.");
  }
  if (kekri.setKeyEncryptionAlgorithm(keyEncAlg) != 0) {
    return ZD_FAIL(kCls, method, "kekri", 10, kekri.getErrorMessage());
  }
  if (kekri.setEncryptedKey(wrapped) != 0) {
    return ZD_FAIL(kCls, method, "kekri", 11, kekri.getErrorMessage());
  }
  RRecipientInfo info;
  if (info.setKEKRecipientInfo(kekri) != 0) {
    return ZD_FAIL(kCls, method, "recipientInfo", 12, info.getErrorMessage());
  }
  out = info.getEncoded();
  // Version 4 of this recipient is not 0, so the message must be version 2.
  m_ucFlags |= 0x4;
  return 0;
}

int PEnvelopedData::recipientInfoIsKARI() {
  // Key agreement ends here with 51, which addRecipient reports as its own step 12.
  return ZD_FAIL(kCls, "recipientInfoIsKARI", "m_nRecipientType", 51, "The KARI recipientInfoType does not supported.");
}

int PEnvelopedData::makeEnvelopedData(BinStr& out) {
  const char* method = "makeEnvelopedData";
  if (!m_pRecipientInfos || m_pRecipientInfos->getCount() == 0) {
    return ZD_FAIL(kCls, method, "m_pRecipientInfos", 1, "First, use addRecipient or addRecipientByCert");
  }
  REnvelopedData envelopedData;
  // Version 0 holds only while each recipient is named by issuer and serial number. One recipient
  // by key identifier or KEK sets the flag, and later recipients do not clear it.
  if (envelopedData.setVersion(m_ucFlags == 0 ? 0 : 2) != 0) {
    return ZD_FAIL(kCls, method, "envelopedData", 1, envelopedData.getErrorMessage());
  }
  if (envelopedData.setRecipientInfos(*m_pRecipientInfos) != 0) {
    return ZD_FAIL(kCls, method, "envelopedData", 3, envelopedData.getErrorMessage());
  }
  // Filled in place: a large ciphertext is not copied through a setter.
  REncryptedContentInfo& eci = envelopedData.getEncryptedContentInfo();
  if (eci.setContentType(m_bsContentType) != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 4, eci.getErrorMessage());
  }
  // Triple DES and RC2 have one identifier, for CBC: a message in another
  // mode would be read as CBC by every peer.
  const bool cbcOnly = m_nSymmetricAlgorithmId == kTripleDes || m_nSymmetricAlgorithmId == kDesEde2 ||
                       (m_nSymmetricAlgorithmId >= kRc2_40 && m_nSymmetricAlgorithmId <= kRc2_256);
  if (cbcOnly && m_nMode != kModeCBC) {
    return ZD_FAIL(kCls, method, "m_nMode", 5, zd::format("The nMode(%d) does not supported.", m_nMode));
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier contentAlg;
  if (algUtil.makeSymmetricAlgID(m_nSymmetricAlgorithmId, m_nMode, m_bsIV, contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
  }
  if (eci.setContentEncryptionAlgorithm(contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 13, eci.getErrorMessage());
  }
  BinStr cipherText;
  // With kNoContent the message still names the cipher and IV, but nothing is encrypted and no
  // encryptedContent is written.
  if (!(m_ucOption & kNoContent)) {
    QKEncrypt encrypt;
    if (encrypt.EncryptData(m_nSymmetricAlgorithmId, m_nMode, m_bsKey, m_bsIV, m_bsContent, cipherText,
                            kPkcs5Padding) != 0) {
      return ZD_FAIL(kCls, method, "encrypt", 14, zd::format("Encryption Error,%s", encrypt.getErrorMsg().c_str()));
    }
  }
  // The message is encoded without its ciphertext, which is then written
  // once, as the last value of the EncryptedContentInfo.
  const bool wrap = (m_ucOption & kContentInfo) != 0;
  BinStr head, err;
  const int rc = zd::sd::encodeContent(envelopedData, wrap, kEnvelopedDataOid, head, err);
  if (rc != 0) {
    static const int kCodes[] = {0, 18, 19, 20};
    return ZD_FAIL(kCls, method, rc == 1 ? "envelopedData" : "contentInfo", kCodes[rc], err);
  }
  // Without content the encoded head is already the complete message.
  if (m_ucOption & kNoContent) {
    out = std::move(head);
    return 0;
  }
  // Wrapped, the chain is ContentInfo (0), [0] (1), EnvelopedData (2), EncryptedContentInfo (3);
  // bare, it is EnvelopedData (0), EncryptedContentInfo (1). This works because
  // EncryptedContentInfo is the last field written: unprotected attributes after it would lead the
  // walk elsewhere. 0x80 is the primitive [0] IMPLICIT OCTET STRING of encryptedContent.
  if (!appendToLast(head, wrap ? 3 : 1, 0x80, cipherText, out)) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 15, "The encrypted content cannot be written.");
  }
  return 0;
}
