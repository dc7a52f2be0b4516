/*
 * Builds the message in two phases: the add and set methods collect inputs, then make() runs the
 * steps in a fixed order. The key and IV are drawn first because recipient wrapping, signature
 * encryption and content encryption all read them from members. Each step fills one of the part
 * objects, and make() finally assembles those into one structure and takes its DER. A failing step
 * ends the run, leaving its code in the status and an empty result.
 */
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

// Allocates only when the pointer is empty, so what an existing object has gathered is kept.
// addSigner relies on this to collect certificates over several calls, while make() resets its
// parts first to get new ones. A failed allocation comes back as false, not as an exception.
template <class T>
bool create(std::unique_ptr<T>& p) {
  if (!p) p.reset(new (std::nothrow) T());
  return p != nullptr;
}

}  // namespace

// The class has no setter for the content type, so this value goes into each message it makes.
PSignedAndEnvelopedData::PSignedAndEnvelopedData() : m_bsContentType(kIdData) {}
PSignedAndEnvelopedData::~PSignedAndEnvelopedData() = default;

// Stores the DER unread and reports success even for bytes that are no certificate; such an entry
// makes the later make operation fail with kRecipientFailed. Adding the same certificate twice
// yields two RecipientInfos.
int PSignedAndEnvelopedData::addRecipient(const BinStr& certDER) {
  m_pRecipients.push_back(certDER);
  return 0;
}

// Decodes the certificate at once, so a bad one is refused here, but the private key is first read
// in collectSignerInfo.
int PSignedAndEnvelopedData::addSigner(const BinStr& privateKeyInfo, const BinStr& certDER, int hashAlg) {
  const char* method = "addSigner";
  if (!create(m_pCertificates)) {
    return ZD_FAIL(kCls, method, "m_pCertificates", 2, kNoMemory);
  }
  RCertificate cert(certDER);
  if (cert.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "cert", 9, cert.getErrorMessage());
  }
  RExtendedCertificateOrCertificate element;
  if (element.setCertificate(cert) != 0) {
    return ZD_FAIL(kCls, method, "extendedCertificateOrCertificate", 10, element.getErrorMessage());
  }
  if (m_pCertificates->addExtendedCertificateOrCertificate(element) != 0) {
    return ZD_FAIL(kCls, method, "m_pCertificates", 11, m_pCertificates->getErrorMessage());
  }
  // Reached only after the certificate has joined the set, so a failed call adds no signer. A
  // hashAlg of 0 is stored as 5, which lets the later steps compare and look up one value for the
  // default hash.
  m_pSigners.push_back({certDER, privateKeyInfo, hashAlg == 0 ? 5 : hashAlg});
  return 0;
}

// The returned reference is to a member: it is empty after a failure, and the next call overwrites
// it. Check the status rather than the length to learn the outcome.
BinStr& PSignedAndEnvelopedData::makeSignedAndEnvelopedData() {
  m_bsResult.clear();
  m_nStatus = make();
  if (m_nStatus != 0) m_bsResult.clear();
  return m_bsResult;
}

int PSignedAndEnvelopedData::make() {
  const char* method = "makeSignedAndEnvelopedData";
  // The parts are rebuilt on each call; otherwise a second make would append to the signer and
  // recipient lists of the first. m_pCertificates is left alone because addSigner filled it and
  // nothing here could fill it again.
  m_pSignerInfos.reset();
  m_pRecipientInfos.reset();
  m_pEncryptedContentInfo.reset();
  m_pDigestAlgorithms.reset();
  if (!create(m_pSignerInfos) || !create(m_pRecipientInfos) || !create(m_pEncryptedContentInfo) ||
      !create(m_pDigestAlgorithms)) {
    return ZD_FAIL(kCls, method, "m_pSignerInfos", 1, kNoMemory);
  }
  if (generateSymmetricKey() != 0) {
    return ZD_FAIL(kCls, method, "this", 5, m_bsErrorText);
  }
  // The step's own code is replaced: a certificate that does not decode gives 3 inside
  // collectRecipientInfo, and the caller sees 4105.
  if (collectRecipientInfo() != 0) {
    return ZD_FAIL(kCls, method, "this", kRecipientFailed, m_bsErrorText);
  }
  // Signer codes pass through unchanged, since kKeyUndecodable has to reach the caller as it is.
  int rc = collectSignerInfo();
  if (rc != 0) return rc;
  if (makeDigestAlgorithms() != 0) {
    return ZD_FAIL(kCls, method, "this", 6, m_bsErrorText);
  }
  if (makeEncryptedContentInfo() != 0) {
    return ZD_FAIL(kCls, method, "this", 7, m_bsErrorText);
  }
  RSignedAndEnvelopedData sae;
  sae.setVersion(1);
  if (sae.setRecipientInfos(*m_pRecipientInfos) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 8, sae.getErrorMessage());
  }
  if (sae.setDigestAlgorithms(*m_pDigestAlgorithms) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 9, sae.getErrorMessage());
  }
  if (sae.setEncryptContentInfo(*m_pEncryptedContentInfo) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 10, sae.getErrorMessage());
  }
  // The pointer is set by now: collectSignerInfo refuses an empty signer list, and addSigner
  // creates the certificate set before it records a signer.
  if (sae.setCertificates(*m_pCertificates) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 11, sae.getErrorMessage());
  }
  if (sae.setSignerInfos(*m_pSignerInfos) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 13, sae.getErrorMessage());
  }
  sae.toASN1Object();
  if (sae.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 14, sae.getErrorMessage());
  }
  m_bsResult = sae.takeResult();
  return 0;
}

// Draws a new key and IV for m_nAlg on each make, so getKeyAndIV afterwards gives those of the
// latest message.
int PSignedAndEnvelopedData::generateSymmetricKey() {
  BinStr err;
  if (drawContentKey(m_nAlg, NeatIv::kRandom, false, m_bsKey, m_bsIV, err) != 0) {
    return ZD_FAIL(kCls, "generateSymmetricKey", "m_nAlg", 1, err);
  }
  return 0;
}

int PSignedAndEnvelopedData::collectRecipientInfo() {
  const char* method = "collectRecipientInfo";
  if (m_pRecipients.empty()) {
    return ZD_FAIL(kCls, method, "m_pRecipients", 1, "Add Recipient!");
  }
  // PKCS#1 v1.5, named by issuer and serial, the key's own algorithm
  // identifier: the PKCS#7 form.
  KeyTransport how;
  how.namedAlgorithm = false;
  // One unusable recipient fails the whole message; no recipient is silently dropped.
  for (const BinStr& der : m_pRecipients) {
    RCertificate cert(der);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 3, cert.getErrorMessage());
    }
    BinStr info, err;
    // Turns the helper's fault into this method's codes. The key identifier and recipient
    // identifier faults share 8, and kNone leaves the switch to go on with the encoded info.
    switch (keyTransRecipientInfo(cert.getTBSCertificate(), m_bsKey, how, info, err)) {
      case KtriFault::kNone: break;
      case KtriFault::kKeyInfo: return ZD_FAIL(kCls, method, "subjectPublicKeyInfo", 4, err);
      case KtriFault::kEncrypt: return ZD_FAIL(kCls, method, "pubKey", 5, err);
      case KtriFault::kKeyId:
      case KtriFault::kRid: return ZD_FAIL(kCls, method, "issuerAndSerialNumber", 8, err);
      case KtriFault::kAlgorithm: return ZD_FAIL(kCls, method, "keyTransRecipientInfo", 9, err);
      case KtriFault::kEncode: return ZD_FAIL(kCls, method, "recipientInfo", 11, err);
    }
    // The helper returns DER while the list takes an object, so the bytes are parsed back first.
    // Code 12 covers both the parsing and the adding, and the status decides whose message is
    // reported.
    RRecipientInfo recipientInfo(info);
    if (recipientInfo.getStatus() != 0 || m_pRecipientInfos->addRecipientInfo(recipientInfo) != 0) {
      return ZD_FAIL(kCls, method, "m_pRecipientInfos", 12,
                     recipientInfo.getStatus() != 0 ? recipientInfo.getErrorMessage() : m_pRecipientInfos->getErrorMessage());
    }
  }
  return 0;
}

int PSignedAndEnvelopedData::collectSignerInfo() {
  const char* method = "collectSignerInfo";
  if (m_pSigners.empty()) {
    return ZD_FAIL(kCls, method, "m_pSigners", 1, "Add Signer!");
  }
  for (const Signer& s : m_pSigners) {
    // The signature covers the content itself: there are no authenticated
    // attributes in this form.
    PPrivateKey privateKey;
    BinStr signature;
    // Signs the plain content, before any encryption. The result code is handed on as it is,
    // because callers tell signer key failures apart by it.
    int rc = privateKey.genSignature(s.privateKeyInfo, s.hashAlg, m_bsContent, signature, &s.cert, true, 0);
    if (rc != 0) {
      return ZD_FAIL(kCls, method, "priKey", rc, privateKey.getErrorMessage());
    }
    QKEncrypt encrypt;
    BinStr encryptedDigest;
    // The signature is encrypted with the algorithm, mode, key and IV of the content. The message
    // carries one content cipher identifier, and the receiving side reads both from it.
    if (encrypt.EncryptData(m_nAlg, m_nMode, m_bsKey, m_bsIV, signature, encryptedDigest, kPkcs5Padding) != 0) {
      return ZD_FAIL(kCls, method, "encrypt", 10, encrypt.getErrorMsg());
    }
    RCertificate cert(s.cert);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 11, cert.getErrorMessage());
    }
    RIssuerAndSerialNumber isn;
    BinStr err;
    if (issuerAndSerialOf(cert.getTBSCertificate(), isn, err) != 0) {
      return ZD_FAIL(kCls, method, "issuerAndSerialNumber", 13, err);
    }
    RSignerIdentifier sid;
    RSignerInfo signerInfo;
    signerInfo.setVersion(1);
    // If setting the name fails, setSid is not called, so the status of sid tells which of the two
    // messages to report.
    if (sid.setIssuerAndSerialNumber(isn) != 0 || signerInfo.setSid(sid) != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 14, sid.getStatus() != 0 ? sid.getErrorMessage() : signerInfo.getErrorMessage());
    }
    PAlgorithmUtil algUtil;
    RAlgorithmIdentifier digestAlg;
    if (algUtil.makeAlgorithmID(s.hashAlg, digestAlg) != 0) {
      return ZD_FAIL(kCls, method, "algUtil", 15, algUtil.getErrorMessage());
    }
    if (signerInfo.setDigestAlgorithm(digestAlg) != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 16, signerInfo.getErrorMessage());
    }
    RPrivateKeyInfo keyInfo;
    if (keyInfo.fromASN1Object(s.privateKeyInfo) != 0) {
      return ZD_FAIL(kCls, method, "priKeyInfo", 17, keyInfo.getErrorMessage());
    }
    RAlgorithmIdentifier& keyAlg = keyInfo.getPrivateKeyAlgorithm();
    // The OID is read before the status is tested because the status reports how that read went.
    const BinStr keyAlgOid = keyAlg.getAlgorithm();
    if (keyAlg.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "priKeyInfo", 18, keyAlg.getErrorMessage());
    }
    RAlgorithmIdentifier digestEncAlg;
    // The identifier depends on the signer's key type as well as the hash, which is why the
    // PrivateKeyInfo is decoded above for its algorithm OID.
    if (algUtil.makeDigestEncAlgID(keyAlgOid, s.hashAlg, digestEncAlg) != 0) {
      return ZD_FAIL(kCls, method, "algUtil", 19, algUtil.getErrorMessage());
    }
    if (signerInfo.setSignatureAlgorithm(digestEncAlg) != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 29, signerInfo.getErrorMessage());
    }
    // The signature field holds the encrypted signature, not the one genSignature returned.
    if (signerInfo.setSignature(encryptedDigest) != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 21, signerInfo.getErrorMessage());
    }
    if (m_pSignerInfos->addSignerInfo(signerInfo) != 0) {
      return ZD_FAIL(kCls, method, "m_pSignerInfos", 22, m_pSignerInfos->getErrorMessage());
    }
  }
  return 0;
}

// Lists each hash once, in order of first use. Signers added with hashAlg 0, 5 and 0 all hold 5 by
// now, so they give a single identifier.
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
      return ZD_FAIL(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
    }
    if (m_pDigestAlgorithms->addDigestAlgorithmIdentifier(digestAlg) != 0) {
      return ZD_FAIL(kCls, method, "m_pDigestAlgorithms", 6, m_pDigestAlgorithms->getErrorMessage());
    }
  }
  return 0;
}

int PSignedAndEnvelopedData::makeEncryptedContentInfo() {
  const char* method = "makeEncryptedContentInfo";
  REncryptedContentInfo& eci = *m_pEncryptedContentInfo;
  if (eci.setContentType(m_bsContentType) != 0) {
    return ZD_FAIL(kCls, method, "m_pEncryptedContentInfo", 1, eci.getErrorMessage());
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier contentAlg;
  // The IV goes into the algorithm identifier, which is how the receiver gets it; the key travels
  // only inside the RecipientInfos.
  if (algUtil.makeSymmetricAlgID(m_nAlg, m_nMode, m_bsIV, contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 2, algUtil.getErrorMessage());
  }
  if (eci.setContentEncryptionAlgorithm(contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "m_pEncryptedContentInfo", 3, eci.getErrorMessage());
  }
  QKEncrypt encrypt;
  BinStr cipherText;
  // The padding has to match the one PSignedAndEnvelopedDataProcess passes to DecryptData, for the
  // content as for the signatures.
  if (encrypt.EncryptData(m_nAlg, m_nMode, m_bsKey, m_bsIV, m_bsContent, cipherText, kPkcs5Padding) != 0) {
    return ZD_FAIL(kCls, method, "encrypt", 4, encrypt.getErrorMsg());
  }
  if (eci.setEncryptedContent(cipherText) != 0) {
    return ZD_FAIL(kCls, method, "m_pEncryptedContentInfo", 5, "Content encryption failed.");
  }
  return 0;
}
