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
    ZD_REPORT(kCls, "choiceRecipientIdentifier", "nRecIdentifier", 1,
              "input error(input ISSUERANDSERIALNUMBER or SUBJECT_KEY_IDENTIFIER)");
    return 1;
  }
  m_nRecIdentifier = kind;
  return 0;
}

void PEnvelopedData::setSymmetricAlgorithm(int alg, int mode) {
  m_nSymmetricAlgorithmId = alg;
  m_nMode = mode == 0 ? kModeCBC : mode;
}

void PEnvelopedData::setKeyAndIV(const BinStr& key, const BinStr& iv) {
  m_bsKey = key;
  m_bsIV = iv;
}

int PEnvelopedData::makeSymetricKey(BinStr& key, BinStr& iv, int alg) {
  BinStr err;
  if (drawContentKey(alg, NeatIv::kZero, true, key, iv, err) != 0) {
    ZD_REPORT(kCls, "makeSymetricKey", "nAlg", 1, err);
    return 1;
  }
  return 0;
}

int PEnvelopedData::addRecipientByCert(const BinStr& certDER) {
  if (addRecipient(certDER, nullptr) != 0) {
    ZD_REPORT(kCls, "addRecipientByCert", "this", 1, m_bsErrorText);
    return 1;
  }
  return 0;
}

int PEnvelopedData::addRecipient(const BinStr& certOrKekId, const BinStr* keyEncryptionKey) {
  const char* method = "addRecipient";
  // All recipients share the CEK drawn for the first one.
  if (m_bsKey.isEmpty() && makeSymetricKey(m_bsKey, m_bsIV, m_nSymmetricAlgorithmId) != 0) {
    ZD_REPORT(kCls, method, "this", 1, m_bsErrorText);
    return 1;
  }
  BinStr der;
  if (m_nRecipientType == kKEK) {
    if (!keyEncryptionKey) {
      ZD_REPORT(kCls, method, "pKeyEncryptionKey", 2, "KeyEncrytionKey does not set.");
      return 2;
    }
    if (recipientInfoIsKEKRI(certOrKekId, *keyEncryptionKey, der) != 0) {
      ZD_REPORT(kCls, method, "this", 3, m_bsErrorText);
      return 3;
    }
  } else if (m_nRecipientType == kKeyTransport || m_nRecipientType == kKeyAgreement) {
    RCertificate cert(certOrKekId);
    if (cert.getStatus() != 0) {
      ZD_REPORT(kCls, method, "cert", 4, cert.getErrorMessage());
      return 4;
    }
    RTBSCertificate& tbs = cert.getTBSCertificate();
    const BinStr keyAlgOid = tbs.getSubjectPublicKeyInfo().getAlgorithm().getAlgorithm();
    if (m_nRecipientType == kKeyTransport) {
      if (keyAlgOid == kDsa || keyAlgOid == kKcdsa) {
        ZD_REPORT(kCls, method, "keyAlgOid", 5, "Can't encrypt key by dsa or kcdsa algorithm.");
        return 5;
      }
      if (recipientInfoIsKTRI(tbs, der, keyAlgOid) != 0) {
        ZD_REPORT(kCls, method, "this", 10, m_bsErrorText);
        return 10;
      }
    } else if (recipientInfoIsKARI() != 0) {
      ZD_REPORT(kCls, method, "this", 12, m_bsErrorText);
      return 12;
    }
  } else {
    ZD_REPORT(kCls, method, "m_nRecipientType", 13, "The recipientType is not chosen.");
    return 13;
  }

  RRecipientInfo info(der);
  if (info.getStatus() != 0) {
    ZD_REPORT(kCls, method, "recipientInfo", 14, info.getErrorMessage());
    return 14;
  }
  if (!m_pRecipientInfos) {
    m_pRecipientInfos.reset(new (std::nothrow) RRecipientInfos());
    if (!m_pRecipientInfos) {
      ZD_REPORT(kCls, method, "m_pRecipientInfos", 15, "The memory allocation is failed.");
      return 15;
    }
  }
  if (m_pRecipientInfos->addRecipientInfo(info) != 0) {
    ZD_REPORT(kCls, method, "m_pRecipientInfos", 16, m_pRecipientInfos->getErrorMessage());
    return 16;
  }
  return 0;
}

int PEnvelopedData::recipientInfoIsKTRI(RTBSCertificate& tbsCert, BinStr& out, const BinStr&) {
  const char* method = "recipientInfoIsKTRI";
  if (m_bsKey.isEmpty()) {
    ZD_REPORT(kCls, method, "m_bsKey", 14, "Symmetric key is not set!");
    return 14;
  }
  KeyTransport how;
  how.byKeyId = m_nRecIdentifier == kSubjectKeyIdentifier;
  how.oaep = (m_ucOption & kOaep) != 0;
  BinStr err;
  // Step numbers of the RecipientInfo's parts.
  switch (keyTransRecipientInfo(tbsCert, m_bsKey, how, out, err)) {
    case KtriFault::kNone:
      if (how.byKeyId) m_ucFlags |= 0x4;
      return 0;
    case KtriFault::kKeyInfo: ZD_REPORT(kCls, method, "pPubKeyInfo", 2, err); return 2;
    case KtriFault::kKeyId: ZD_REPORT(kCls, method, "subjectKeyIdentifier", 3, err); return 3;
    case KtriFault::kRid: ZD_REPORT(kCls, method, "rid", 9, err); return 9;
    case KtriFault::kAlgorithm: ZD_REPORT(kCls, method, "keyEncryptionAlgorithm", 13, err); return 13;
    case KtriFault::kEncrypt: ZD_REPORT(kCls, method, "pubKey", how.oaep ? 16 : 17, err); return how.oaep ? 16 : 17;
    case KtriFault::kEncode: ZD_REPORT(kCls, method, "recipientInfo", 19, err); return 19;
  }
  return 20;
}

int PEnvelopedData::recipientInfoIsKEKRI(const BinStr& kekId, const BinStr& kek, BinStr& out) {
  const char* method = "recipientInfoIsKEKRI";
  RKEKIdentifier kekid;
  RKEKRecipientInfo kekri;
  if (kekid.setKeyIdentifier(kekId) != 0 || kekri.setVersion(4) != 0 || kekri.setKekid(kekid) != 0) {
    ZD_REPORT(kCls, method, "kekid", 1, kekid.getStatus() != 0 ? kekid.getErrorMessage() : kekri.getErrorMessage());
    return 1;
  }
  if (m_bsKey.isEmpty()) {
    ZD_REPORT(kCls, method, "m_bsKey", 2, "Content encryption key does not set.");
    return 2;
  }
  PKEKAlgorithm wrap;
  wrap.setKEK(kek);
  RAlgorithmIdentifier keyEncAlg;
  BinStr wrapped;
  const int alg = m_nSymmetricAlgorithmId;
  if (alg == kTripleDes) {
    if (keyEncAlg.setAlgorithm(kTripleDesWrap, true) != 0) {
      ZD_REPORT(kCls, method, "keyEncAlg", 3, keyEncAlg.getErrorMessage());
      return 3;
    }
    if (wrap.wrapTripleDESKey(m_bsKey, wrapped) != 0) {
      ZD_REPORT(kCls, method, "kekAlg", 4, wrap.getErrorMessage());
      return 4;
    }
  } else if (rc2Version(alg) != 0) {
    if (keyEncAlg.setAlgorithm(kRc2Wrap, true) != 0) {
      ZD_REPORT(kCls, method, "keyEncAlg", 5, keyEncAlg.getErrorMessage());
      return 5;
    }
    ASN1Integer version;
    version.setInteger(rc2Version(alg));
    const BinStr& versionDer = version.toASN1Object();
    if (version.getStatus() != 0) {
      ZD_REPORT(kCls, method, "rc2Version", 7, version.getErrorMessage());
      return 7;
    }
    keyEncAlg.setParameters(versionDer);
    if (wrap.wrapRC2Key(m_bsKey, alg, wrapped) != 0) {
      ZD_REPORT(kCls, method, "kekAlg", 8, wrap.getErrorMessage());
      return 8;
    }
  } else {
    ZD_REPORT(kCls, method, "m_nSymmetricAlgorithmId", 9, "Not supported key encrtyption algorithm.");
    return 9;
  }
  if (kekri.setKeyEncryptionAlgorithm(keyEncAlg) != 0) {
    ZD_REPORT(kCls, method, "kekri", 10, kekri.getErrorMessage());
    return 10;
  }
  if (kekri.setEncryptedKey(wrapped) != 0) {
    ZD_REPORT(kCls, method, "kekri", 11, kekri.getErrorMessage());
    return 11;
  }
  RRecipientInfo info;
  if (info.setKEKRecipientInfo(kekri) != 0) {
    ZD_REPORT(kCls, method, "recipientInfo", 12, info.getErrorMessage());
    return 12;
  }
  out = info.getEncoded();
  m_ucFlags |= 0x4;
  return 0;
}

int PEnvelopedData::recipientInfoIsKARI() {
  ZD_REPORT(kCls, "recipientInfoIsKARI", "m_nRecipientType", 51, "The KARI recipientInfoType does not supported.");
  return 51;
}

int PEnvelopedData::makeEnvelopedData(BinStr& out) {
  const char* method = "makeEnvelopedData";
  if (!m_pRecipientInfos || m_pRecipientInfos->getCount() == 0) {
    ZD_REPORT(kCls, method, "m_pRecipientInfos", 1, "First, use addRecipient or addRecipientByCert");
    return 1;
  }
  REnvelopedData envelopedData;
  if (envelopedData.setVersion(m_ucFlags == 0 ? 0 : 2) != 0) {
    ZD_REPORT(kCls, method, "envelopedData", 1, envelopedData.getErrorMessage());
    return 1;
  }
  if (envelopedData.setRecipientInfos(*m_pRecipientInfos) != 0) {
    ZD_REPORT(kCls, method, "envelopedData", 3, envelopedData.getErrorMessage());
    return 3;
  }
  // Filled in place: a large ciphertext is not copied through a setter.
  REncryptedContentInfo& eci = envelopedData.getEncryptedContentInfo();
  if (eci.setContentType(m_bsContentType) != 0) {
    ZD_REPORT(kCls, method, "encryptedContentInfo", 4, eci.getErrorMessage());
    return 4;
  }
  // Triple DES and RC2 have one identifier, for CBC: a message in another
  // mode would be read as CBC by every peer.
  const bool cbcOnly = m_nSymmetricAlgorithmId == kTripleDes || m_nSymmetricAlgorithmId == kDesEde2 ||
                       (m_nSymmetricAlgorithmId >= kRc2_40 && m_nSymmetricAlgorithmId <= kRc2_256);
  if (cbcOnly && m_nMode != kModeCBC) {
    ZD_REPORT(kCls, method, "m_nMode", 5, zd::errorMessage("The nMode(%d) does not supported.", m_nMode));
    return 5;
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier contentAlg;
  if (algUtil.makeSymmetricAlgID(m_nSymmetricAlgorithmId, m_nMode, m_bsIV, contentAlg) != 0) {
    ZD_REPORT(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
    return 5;
  }
  if (eci.setContentEncryptionAlgorithm(contentAlg) != 0) {
    ZD_REPORT(kCls, method, "encryptedContentInfo", 13, eci.getErrorMessage());
    return 13;
  }
  BinStr cipherText;
  if (!(m_ucOption & kNoContent)) {
    QKEncrypt encrypt;
    if (encrypt.EncryptData(m_nSymmetricAlgorithmId, m_nMode, m_bsKey, m_bsIV, m_bsContent, cipherText,
                            kPkcs5Padding) != 0) {
      ZD_REPORT(kCls, method, "encrypt", 14, zd::errorMessage("Encryption Error,%s", encrypt.getErrorMsg().c_str()));
      return 14;
    }
  }
  // The message is encoded without its ciphertext, which is then written
  // once, as the last value of the EncryptedContentInfo.
  const bool wrap = (m_ucOption & kContentInfo) != 0;
  BinStr head, err;
  const int rc = zd::sd::encodeContent(envelopedData, wrap, kEnvelopedDataOid, head, err);
  if (rc != 0) {
    static const int kCodes[] = {0, 18, 19, 20};
    ZD_REPORT(kCls, method, rc == 1 ? "envelopedData" : "contentInfo", kCodes[rc], err);
    return kCodes[rc];
  }
  if (m_ucOption & kNoContent) {
    out = std::move(head);
    return 0;
  }
  if (!appendToLast(head, wrap ? 3 : 1, 0x80, cipherText, out)) {
    ZD_REPORT(kCls, method, "encryptedContentInfo", 15, "The encrypted content cannot be written.");
    return 15;
  }
  return 0;
}
