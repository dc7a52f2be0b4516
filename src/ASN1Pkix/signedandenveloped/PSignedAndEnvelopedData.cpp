#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedData.h"

#include <new>

#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/cmscommon/Recipient.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::env;

namespace {

const char* const kCls = "PSignedAndEnvelopedData";
const char* const kNoMemory = "The memory allocation is failed.";

template <class T>
bool create(std::unique_ptr<T>& p) {
  if (!p) p.reset(new (std::nothrow) T());
  return p != nullptr;
}

}  // namespace

PSignedAndEnvelopedData::PSignedAndEnvelopedData() : m_bsContentType(kIdData) {}
PSignedAndEnvelopedData::~PSignedAndEnvelopedData() = default;

int PSignedAndEnvelopedData::addRecipient(const BinStr& certDER) {
  m_pRecipients.push_back(certDER);
  return 0;
}

int PSignedAndEnvelopedData::addSigner(const BinStr& privateKeyInfo, const BinStr& certDER, int hashAlg) {
  const char* method = "addSigner";
  if (!create(m_pCertificates)) {
    ZD_REPORT(kCls, method, "m_pCertificates", 2, kNoMemory);
    return 2;
  }
  RCertificate cert(certDER);
  if (cert.getStatus() != 0) {
    ZD_REPORT(kCls, method, "cert", 9, cert.getErrorMessage());
    return 9;
  }
  RExtendedCertificateOrCertificate element;
  if (element.setCertificate(cert) != 0) {
    ZD_REPORT(kCls, method, "extendedCertificateOrCertificate", 10, element.getErrorMessage());
    return 10;
  }
  if (m_pCertificates->addExtendedCertificateOrCertificate(element) != 0) {
    ZD_REPORT(kCls, method, "m_pCertificates", 11, m_pCertificates->getErrorMessage());
    return 11;
  }
  m_pSigners.push_back({certDER, privateKeyInfo, hashAlg == 0 ? 5 : hashAlg});
  return 0;
}

BinStr& PSignedAndEnvelopedData::makeSignedAndEnvelopedData() {
  m_bsResult.clear();
  m_nStatus = make();
  if (m_nStatus != 0) m_bsResult.clear();
  return m_bsResult;
}

int PSignedAndEnvelopedData::make() {
  const char* method = "makeSignedAndEnvelopedData";
  m_pSignerInfos.reset();
  m_pRecipientInfos.reset();
  m_pEncryptedContentInfo.reset();
  m_pDigestAlgorithms.reset();
  if (!create(m_pSignerInfos) || !create(m_pRecipientInfos) || !create(m_pEncryptedContentInfo) ||
      !create(m_pDigestAlgorithms)) {
    ZD_REPORT(kCls, method, "m_pSignerInfos", 1, kNoMemory);
    return 1;
  }
  if (generateSymmetricKey() != 0) {
    ZD_REPORT(kCls, method, "this", 5, m_bsErrorText);
    return 5;
  }
  if (collectRecipientInfo() != 0) {
    ZD_REPORT(kCls, method, "this", kRecipientFailed, m_bsErrorText);
    return kRecipientFailed;
  }
  int rc = collectSignerInfo();
  if (rc != 0) return rc;
  if (makeDigestAlgorithms() != 0) {
    ZD_REPORT(kCls, method, "this", 6, m_bsErrorText);
    return 6;
  }
  if (makeEncryptedContentInfo() != 0) {
    ZD_REPORT(kCls, method, "this", 7, m_bsErrorText);
    return 7;
  }
  RSignedAndEnvelopedData sae;
  sae.setVersion(1);
  if (sae.setRecipientInfos(*m_pRecipientInfos) != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 8, sae.getErrorMessage());
    return 8;
  }
  if (sae.setDigestAlgorithms(*m_pDigestAlgorithms) != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 9, sae.getErrorMessage());
    return 9;
  }
  if (sae.setEncryptContentInfo(*m_pEncryptedContentInfo) != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 10, sae.getErrorMessage());
    return 10;
  }
  if (sae.setCertificates(*m_pCertificates) != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 11, sae.getErrorMessage());
    return 11;
  }
  if (sae.setSignerInfos(*m_pSignerInfos) != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 13, sae.getErrorMessage());
    return 13;
  }
  sae.toASN1Object();
  if (sae.getStatus() != 0) {
    ZD_REPORT(kCls, method, "signedAndEnvelopedData", 14, sae.getErrorMessage());
    return 14;
  }
  m_bsResult = sae.takeResult();
  return 0;
}

int PSignedAndEnvelopedData::generateSymmetricKey() {
  BinStr err;
  if (drawContentKey(m_nAlg, NeatIv::kRandom, false, m_bsKey, m_bsIV, err) != 0) {
    ZD_REPORT(kCls, "generateSymmetricKey", "m_nAlg", 1, err);
    return 1;
  }
  return 0;
}

int PSignedAndEnvelopedData::collectRecipientInfo() {
  const char* method = "collectRecipientInfo";
  if (m_pRecipients.empty()) {
    ZD_REPORT(kCls, method, "m_pRecipients", 1, "Add Recipient!");
    return 1;
  }
  // PKCS#1 v1.5, named by issuer and serial, the key's own algorithm
  // identifier: the PKCS#7 form.
  KeyTransport how;
  how.namedAlgorithm = false;
  for (const BinStr& der : m_pRecipients) {
    RCertificate cert(der);
    if (cert.getStatus() != 0) {
      ZD_REPORT(kCls, method, "cert", 3, cert.getErrorMessage());
      return 3;
    }
    BinStr info, err;
    switch (keyTransRecipientInfo(cert.getTBSCertificate(), m_bsKey, how, info, err)) {
      case KtriFault::kNone: break;
      case KtriFault::kKeyInfo: ZD_REPORT(kCls, method, "subjectPublicKeyInfo", 4, err); return 4;
      case KtriFault::kEncrypt: ZD_REPORT(kCls, method, "pubKey", 5, err); return 5;
      case KtriFault::kKeyId:
      case KtriFault::kRid: ZD_REPORT(kCls, method, "issuerAndSerialNumber", 8, err); return 8;
      case KtriFault::kAlgorithm: ZD_REPORT(kCls, method, "keyTransRecipientInfo", 9, err); return 9;
      case KtriFault::kEncode: ZD_REPORT(kCls, method, "recipientInfo", 11, err); return 11;
    }
    RRecipientInfo recipientInfo(info);
    if (recipientInfo.getStatus() != 0 || m_pRecipientInfos->addRecipientInfo(recipientInfo) != 0) {
      ZD_REPORT(kCls, method, "m_pRecipientInfos", 12,
                recipientInfo.getStatus() != 0 ? recipientInfo.getErrorMessage() : m_pRecipientInfos->getErrorMessage());
      return 12;
    }
  }
  return 0;
}

int PSignedAndEnvelopedData::collectSignerInfo() {
  const char* method = "collectSignerInfo";
  if (m_pSigners.empty()) {
    ZD_REPORT(kCls, method, "m_pSigners", 1, "Add Signer!");
    return 1;
  }
  for (const Signer& s : m_pSigners) {
    // The signature covers the content itself: there are no authenticated
    // attributes in this form.
    PPrivateKey privateKey;
    BinStr signature;
    int rc = privateKey.genSignature(s.privateKeyInfo, s.hashAlg, m_bsContent, signature, &s.cert, true, 0);
    if (rc != 0) {
      ZD_REPORT(kCls, method, "priKey", rc, privateKey.getErrorMessage());
      return rc;
    }
    QKEncrypt encrypt;
    BinStr encryptedDigest;
    if (encrypt.EncryptData(m_nAlg, m_nMode, m_bsKey, m_bsIV, signature, encryptedDigest, kPkcs5Padding) != 0) {
      ZD_REPORT(kCls, method, "encrypt", 10, encrypt.getErrorMsg());
      return 10;
    }
    RCertificate cert(s.cert);
    if (cert.getStatus() != 0) {
      ZD_REPORT(kCls, method, "cert", 11, cert.getErrorMessage());
      return 11;
    }
    RIssuerAndSerialNumber isn;
    BinStr err;
    if (issuerAndSerialOf(cert.getTBSCertificate(), isn, err) != 0) {
      ZD_REPORT(kCls, method, "issuerAndSerialNumber", 13, err);
      return 13;
    }
    RSignerIdentifier sid;
    RSignerInfo signerInfo;
    signerInfo.setVersion(1);
    if (sid.setIssuerAndSerialNumber(isn) != 0 || signerInfo.setSid(sid) != 0) {
      ZD_REPORT(kCls, method, "signerInfo", 14, sid.getStatus() != 0 ? sid.getErrorMessage() : signerInfo.getErrorMessage());
      return 14;
    }
    PAlgorithmUtil algUtil;
    RAlgorithmIdentifier digestAlg;
    if (algUtil.makeAlgorithmID(s.hashAlg, digestAlg) != 0) {
      ZD_REPORT(kCls, method, "algUtil", 15, algUtil.getErrorMessage());
      return 15;
    }
    if (signerInfo.setDigestAlgorithm(digestAlg) != 0) {
      ZD_REPORT(kCls, method, "signerInfo", 16, signerInfo.getErrorMessage());
      return 16;
    }
    RPrivateKeyInfo keyInfo;
    if (keyInfo.fromASN1Object(s.privateKeyInfo) != 0) {
      ZD_REPORT(kCls, method, "priKeyInfo", 17, keyInfo.getErrorMessage());
      return 17;
    }
    RAlgorithmIdentifier& keyAlg = keyInfo.getPrivateKeyAlgorithm();
    const BinStr keyAlgOid = keyAlg.getAlgorithm();
    if (keyAlg.getStatus() != 0) {
      ZD_REPORT(kCls, method, "priKeyInfo", 18, keyAlg.getErrorMessage());
      return 18;
    }
    RAlgorithmIdentifier digestEncAlg;
    if (algUtil.makeDigestEncAlgID(keyAlgOid, s.hashAlg, digestEncAlg) != 0) {
      ZD_REPORT(kCls, method, "algUtil", 19, algUtil.getErrorMessage());
      return 19;
    }
    if (signerInfo.setSignatureAlgorithm(digestEncAlg) != 0) {
      ZD_REPORT(kCls, method, "signerInfo", 29, signerInfo.getErrorMessage());
      return 29;
    }
    if (signerInfo.setSignature(encryptedDigest) != 0) {
      ZD_REPORT(kCls, method, "signerInfo", 21, signerInfo.getErrorMessage());
      return 21;
    }
    if (m_pSignerInfos->addSignerInfo(signerInfo) != 0) {
      ZD_REPORT(kCls, method, "m_pSignerInfos", 22, m_pSignerInfos->getErrorMessage());
      return 22;
    }
  }
  return 0;
}

int PSignedAndEnvelopedData::makeDigestAlgorithms() {
  const char* method = "makeDigestAlgorithms";
  std::vector<int> seen;
  for (const Signer& s : m_pSigners) {
    bool known = false;
    for (int h : seen) known = known || h == s.hashAlg;
    if (known) continue;
    seen.push_back(s.hashAlg);
    PAlgorithmUtil algUtil;
    RAlgorithmIdentifier digestAlg;
    if (algUtil.makeAlgorithmID(s.hashAlg, digestAlg) != 0) {
      ZD_REPORT(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
      return 5;
    }
    if (m_pDigestAlgorithms->addDigestAlgorithmIdentifier(digestAlg) != 0) {
      ZD_REPORT(kCls, method, "m_pDigestAlgorithms", 6, m_pDigestAlgorithms->getErrorMessage());
      return 6;
    }
  }
  return 0;
}

int PSignedAndEnvelopedData::makeEncryptedContentInfo() {
  const char* method = "makeEncryptedContentInfo";
  REncryptedContentInfo& eci = *m_pEncryptedContentInfo;
  if (eci.setContentType(m_bsContentType) != 0) {
    ZD_REPORT(kCls, method, "m_pEncryptedContentInfo", 1, eci.getErrorMessage());
    return 1;
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier contentAlg;
  if (algUtil.makeSymmetricAlgID(m_nAlg, m_nMode, m_bsIV, contentAlg) != 0) {
    ZD_REPORT(kCls, method, "algUtil", 2, algUtil.getErrorMessage());
    return 2;
  }
  if (eci.setContentEncryptionAlgorithm(contentAlg) != 0) {
    ZD_REPORT(kCls, method, "m_pEncryptedContentInfo", 3, eci.getErrorMessage());
    return 3;
  }
  QKEncrypt encrypt;
  BinStr cipherText;
  if (encrypt.EncryptData(m_nAlg, m_nMode, m_bsKey, m_bsIV, m_bsContent, cipherText, kPkcs5Padding) != 0) {
    ZD_REPORT(kCls, method, "encrypt", 4, encrypt.getErrorMsg());
    return 4;
  }
  if (eci.setEncryptedContent(cipherText) != 0) {
    ZD_REPORT(kCls, method, "m_pEncryptedContentInfo", 5, "Content encryption failed.");
    return 5;
  }
  return 0;
}
