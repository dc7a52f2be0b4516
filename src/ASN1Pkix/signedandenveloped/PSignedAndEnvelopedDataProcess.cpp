/*
 * Opens a SignedAndEnvelopedData for one recipient and checks its signatures. setReceiverInfo
 * comes first, as it supplies the identity and private key that parseSignedAndEnvelopedData
 * matches and decrypts with. Parsing then recovers the content key, decrypts the content, stores
 * the certificates and any CRLs, and handles the signers last, each stage reading members the
 * earlier ones filled. m_bVerified turns true at the very end, and getContent withholds the
 * content until then.
 */
#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedDataProcess.h"

#include <new>

#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::env;

namespace {

const char* const kCls = "PSignedAndEnvelopedDataProcess";
const char* const kNoSignerCert = "Signer Certificate does not exist. so, You can't verify signature.";

}  // namespace

PSignedAndEnvelopedDataProcess::PSignedAndEnvelopedDataProcess() = default;
PSignedAndEnvelopedDataProcess::~PSignedAndEnvelopedDataProcess() = default;

// Takes the identity from the certificate into m_me, which processRecipientInfos later compares
// with each recipient. A helper result of 1 becomes kCertUndecodable and other failures become 3.
// The private key is stored only once the identity is known, and it is not decoded here.
int PSignedAndEnvelopedDataProcess::setReceiverInfo(const BinStr& certDER, const BinStr& privateKeyInfo) {
  const char* method = "setReceiverInfo";
  BinStr err;
  const int rc = identityOf(certDER, m_me, err);
  if (rc == 1) {
    return ZD_FAIL(kCls, method, "cert", kCertUndecodable, err);
  }
  if (rc != 0) {
    return ZD_FAIL(kCls, method, "pTBSCert", 3, err);
  }
  m_bsPrivateKey = privateKeyInfo;
  return 0;
}

// The content type is handed out whatever the flag says; only the content depends on it.
void PSignedAndEnvelopedDataProcess::getContent(BinStr& contentType, BinStr& content) const {
  contentType = m_bsContentType;
  // Content whose signature did not verify is never handed out.
  if (m_bVerified) {
    content = m_bsContent;
  } else {
    content.clear();
  }
}

int PSignedAndEnvelopedDataProcess::parseSignedAndEnvelopedData(const BinStr& der) {
  const char* method = "parseSignedAndEnvelopedData";
  // Cleared before anything is decoded, so that a failure on a reused object cannot leave the
  // previous message's content available.
  m_bVerified = false;
  m_bsContent.clear();
  RSignedAndEnvelopedData sae;
  if (sae.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", kNotSignedAndEnveloped, sae.getErrorMessage());
  }
  // Versions 0 and 1 pass; 2 and above are refused.
  if (sae.getVersion() >= 2) {
    return ZD_FAIL(kCls, method, "signedAndEnvelopedData", 2,
                   zd::format("Does not supported version(%d).", sae.getVersion()));
  }
  // Codes of this step reach the caller unchanged, for instance 16 when no entry names the holder.
  // The later steps are reported under one code each: 4, 5, 7 and 8.
  int rc = processRecipientInfos(sae.getRecipientInfos());
  if (rc != 0) return rc;
  if (processEncryptedContentInfo(sae.getEncryptedContentInfo()) != 0) {
    return ZD_FAIL(kCls, method, "this", 4, m_bsErrorText);
  }
  // The certificates must be present although the format makes them optional, because signers are
  // looked up among them and nowhere else.
  if (!(sae.getBitMask() & RSignedAndEnvelopedData::kCertificates)) {
    return ZD_FAIL(kCls, method, "certificates", 6, kNoSignerCert);
  }
  if (processExtendedCertificatesAndCertificates(sae.getCertificates()) != 0) {
    return ZD_FAIL(kCls, method, "this", 5, m_bsErrorText);
  }
  if ((sae.getBitMask() & RSignedAndEnvelopedData::kCrls) && processCRLs(sae.getCrls()) != 0) {
    return ZD_FAIL(kCls, method, "this", 7, m_bsErrorText);
  }
  if (processSignerInfos(sae.getSignerInfos()) != 0) {
    return ZD_FAIL(kCls, method, "this", 8, m_bsErrorText);
  }
  // Reached only when each step above has returned 0; an earlier return leaves the flag false.
  m_bVerified = true;
  return 0;
}

int PSignedAndEnvelopedDataProcess::processRecipientInfos(RRecipientInfos& infos) {
  const char* method = "processRecipientInfos";
  bool matched = false;
  // Every RecipientInfo is read; when several name the holder, the last
  // one's key stands.
  for (int i = 0; i < infos.getCount(); ++i) {
    const BinStr der(infos.getRecipientInfo(i));
    if (infos.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "recipientInfos", 1, infos.getErrorMessage());
    }
    unsigned char kind = 0;
    // The first byte is the DER tag. 0x30, a SEQUENCE, is key transport, while a context tag such
    // as 0xA1 marks another kind.
    der.getAt(0, &kind);
    // PKCS#7 knows key transport only; other kinds are passed over.
    if (kind != 0x30) continue;
    RKeyTransRecipientInfo ktri(der);
    if (ktri.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "ktri", 5, ktri.getErrorMessage());
    }
    // This check and the next come before the match, so a key transport entry meant for someone
    // else also stops the parse if its version or identifier form is unsupported.
    if (ktri.getVersion() != 0) {
      return ZD_FAIL(kCls, method, "ktri", 6, zd::format("Does not support version(%d).", ktri.getVersion()));
    }
    if (ktri.getRid().getBitMask() != RRecipientIdentifier::kIssuerAndSerialNumber) {
      return ZD_FAIL(kCls, method, "rid", 7, "Wrong ReciepientInfo format.");
    }
    bool match = false;
    BinStr err;
    if (ridMatches(ktri.getRid(), m_me, match, err) != 0) {
      return ZD_FAIL(kCls, method, "rid", 9, err);
    }
    if (!match) continue;
    // Unwraps the content key into m_bsCek, which the content step and the signer step both use.
    const int rc = decryptContentKey(m_bsPrivateKey, ktri, m_bsCek, err);
    if (rc != 0) {
      // Helper codes up to 3 are folded into 12 and higher ones are kept: 3 is reported as 12, 4
      // as 4.
      const int code = rc <= 3 ? 12 : rc;
      return ZD_FAIL(kCls, method, "priKey", code, err);
    }
    matched = true;
  }
  if (!matched) {
    return ZD_FAIL(kCls, method, "recipientInfos", 16, "Your information does not exist in RecipientInfos");
  }
  return 0;
}

int PSignedAndEnvelopedDataProcess::processEncryptedContentInfo(REncryptedContentInfo& eci) {
  const char* method = "processEncryptedContentInfo";
  m_bsContentType = eci.getContentType();
  if (eci.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 1, eci.getErrorMessage());
  }
  static const AlgCodes kAlgCodes = {1, 2, 3, 3, 3, 4, 6};
  ContentAlgorithm cipher;
  const int rc =
      readContentAlgorithm(eci.getContentEncryptionAlgorithm(), &m_bsCek, cipher, kAlgCodes, *this, kCls, method);
  if (rc != 0) return rc;
  // Kept in members because processSignerInfos decrypts each signature with the same algorithm,
  // mode and IV.
  m_nAlg = cipher.alg;
  m_nMode = cipher.mode;
  m_bsIv = std::move(cipher.iv);
  const BinStr& cipherText = eci.getEncryptedContent();
  if (eci.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 5, eci.getErrorMessage());
  }
  QKEncrypt decrypt;
  // Decrypts into a local, so m_bsContent stays empty, as the parse left it, when decryption
  // fails.
  BinStr content;
  if (decrypt.DecryptData(m_nAlg, m_nMode, m_bsCek, m_bsIv, cipherText, content, kPkcs5Padding) != 0) {
    return ZD_FAIL(kCls, method, "decrypt", 6, decrypt.getErrorMsg());
  }
  m_bsContent = std::move(content);
  return 0;
}

int PSignedAndEnvelopedDataProcess::processExtendedCertificatesAndCertificates(
    RExtendedCertificatesAndCertificates& certs) {
  const char* method = "processExtendedCertificatesAndCertificates";
  // m_pCerts and m_pIsSigner run in parallel: flag i belongs to component i, so they are reset
  // together. With no certificates m_pCerts stays null, which findSignerCertificate treats as an
  // empty list.
  m_pCerts.reset();
  m_pIsSigner.clear();
  if (certs.getCount() == 0) return 0;
  m_pCerts.reset(new (std::nothrow) ASN1Sequence());
  if (!m_pCerts) {
    return ZD_FAIL(kCls, method, "m_pCerts", 1, "Memory allocation is failed.");
  }
  for (int i = 0; i < certs.getCount(); ++i) {
    const BinStr der(certs.getExtendedCertificateOrCertificate(i));
    if (certs.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "certificates", 1, certs.getErrorMessage());
    }
    RExtendedCertificateOrCertificate element;
    if (element.fromASN1Object(der) != 0) {
      return ZD_FAIL(kCls, method, "extendedCertificateOrCertificate", 2, element.getErrorMessage());
    }
    if (element.getBitMask() != RExtendedCertificateOrCertificate::kCertificate) {
      return ZD_FAIL(kCls, method, "extendedCertificateOrCertificate", 3, "Does not support ExtendedCertificate.");
    }
    // Kept as received: signatures and identities are read from those bytes.
    if (m_pCerts->addComponent(der) != 0) {
      return ZD_FAIL(kCls, method, "m_pCerts", 5, m_pCerts->getErrorMessage());
    }
    // Added after the component has been stored, one flag for one certificate, to keep the indexes
    // in step.
    m_pIsSigner.push_back(0);
  }
  return 0;
}

// Starts a new list and keeps each CRL as the DER it arrived in, without decoding it.
int PSignedAndEnvelopedDataProcess::processCRLs(RCertificateRevocationLists& crls) {
  const char* method = "processCRLs";
  m_pCrls.reset(new (std::nothrow) ASN1Sequence());
  if (!m_pCrls) {
    return ZD_FAIL(kCls, method, "m_pCrls", 1, "Memory allocation is faile.");
  }
  for (int i = 0; i < crls.getCount(); ++i) {
    const BinStr der(crls.getCertificateRevocationList(i));
    if (crls.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "crls", 2, crls.getErrorMessage());
    }
    if (m_pCrls->addComponent(der) != 0) {
      return ZD_FAIL(kCls, method, "m_pCrls", 3, m_pCrls->getErrorMessage());
    }
  }
  return 0;
}

// Handles the signers in message order and stops at the first that fails, so one bad signer fails
// the message. It needs the content, the cipher settings and the certificate list to be in place
// already.
int PSignedAndEnvelopedDataProcess::processSignerInfos(RSignerInfos& signerInfos) {
  const char* method = "processSignerInfos";
  for (int i = 0; i < signerInfos.getCount(); ++i) {
    RSignerInfo signerInfo(BinStr(signerInfos.getSignerInfo(i)));
    if (signerInfos.getStatus() != 0 || signerInfo.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 2,
                     signerInfos.getStatus() != 0 ? signerInfos.getErrorMessage() : signerInfo.getErrorMessage());
    }
    if (signerInfo.getVersion() > 1) {
      return ZD_FAIL(kCls, method, "signerInfo", 3,
                     zd::format("Does not supported SignerInfo version(%d).", signerInfo.getVersion()));
    }
    RSignerIdentifier& sid = signerInfo.getSid();
    if (sid.getBitMask() != RSignerIdentifier::kIssuerAndSerialNumber) {
      return ZD_FAIL(kCls, method, "sid", 4, "Wrong SignerInfo format.");
    }
    PAlgorithmUtil algUtil;
    int hashAlg = 0;
    // The hash comes from this signer's own digestAlgorithm, so signers may differ in it.
    if (algUtil.parseHashAlgID(signerInfo.getDigestAlgorithm(), hashAlg) != 0) {
      return ZD_FAIL(kCls, method, "algUtil", 7, algUtil.getErrorMessage());
    }
    const BinStr encryptedDigest = signerInfo.getSignature();
    if (signerInfo.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 9, signerInfo.getErrorMessage());
    }
    QKEncrypt decrypt;
    BinStr signature;
    // What the field holds is the signature encrypted under the content key, so it has to be
    // decrypted before it can be verified.
    if (decrypt.DecryptData(m_nAlg, m_nMode, m_bsCek, m_bsIv, encryptedDigest, signature, kPkcs5Padding) != 0) {
      return ZD_FAIL(kCls, method, "decrypt", 10, decrypt.getErrorMsg());
    }
    BinStr certDER;
    if (findSignerCertificate(sid.getIssuerAndSerialNumber(), certDER) != 0) {
      return ZD_FAIL(kCls, method, "this", 11, m_bsErrorText);
    }
    PPublicKey publicKey;
    // Verifies over the decrypted content. A mismatch returns 12 here, the parse reports 8, and
    // getContent then yields empty content.
    if (publicKey.verifySignatureWithCert(certDER, m_bsContent, signature, hashAlg) != 0) {
      return ZD_FAIL(kCls, method, "pubKey", 12, publicKey.getErrorMessage());
    }
  }
  return 0;
}

// Finds the first certificate whose issuer and serial number both match. Certificates are decoded
// as the search goes, so an undecodable one ahead of the match ends it with 2, while one after the
// match is never reached.
int PSignedAndEnvelopedDataProcess::findSignerCertificate(RIssuerAndSerialNumber& isn, BinStr& certDER) {
  const char* method = "findSignerCertificate";
  // Both serial numbers are fetched with the same argument, so they are compared in the same form.
  const BinStr wantedSerial = isn.getSerialNumber(true);
  const int count = m_pCerts ? m_pCerts->getComponentCount() : 0;
  for (int i = 0; i < count; ++i) {
    const BinStr der(m_pCerts->getComponent(i));
    RCertificate cert(der);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 2, cert.getErrorMessage());
    }
    RTBSCertificate& tbs = cert.getTBSCertificate();
    if (!UDNSettings::SameName(isn.getIssuer(), tbs.getIssuer())) continue;
    if (tbs.getSerialNumber(true) != wantedSerial) continue;
    // Marks the certificate when it is found, before its signature is checked. Setting 1 again
    // changes nothing, so a certificate used by two signers is still counted once.
    m_pIsSigner[static_cast<size_t>(i)] = 1;
    certDER = der;
    return 0;
  }
  return ZD_FAIL(kCls, method, "m_pCerts", 5, kNoSignerCert);
}

// Sums the 0 and 1 flags, giving the number of distinct signer certificates rather than of
// SignerInfos: three signers sharing two certificates give 2.
int PSignedAndEnvelopedDataProcess::getSignerCount() const {
  int n = 0;
  for (uint8_t flag : m_pIsSigner) n += flag;
  return n;
}

// The index starts at 0 and counts flagged certificates only, in message order.
int PSignedAndEnvelopedDataProcess::getSignerCert(int i, BinStr& out) {
  const char* method = "getSignerCert";
  if (!m_pCerts) {
    return ZD_FAIL(kCls, method, "m_pCerts", 1, "Use parseSignedAndEnvelopedData() at first.");
  }
  int seen = 0;
  for (size_t k = 0; k < m_pIsSigner.size(); ++k) {
    if (!m_pIsSigner[k]) continue;
    // seen goes up for each flagged entry, matched or not. With flags 0, 1, 0, 1, index 0 gives
    // component 1 and index 1 gives component 3. Index 2 or a negative one runs off the end and is
    // reported as 3.
    if (seen++ != i) continue;
    out = m_pCerts->getComponent(static_cast<int>(k));
    if (m_pCerts->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "m_pCerts", 2, m_pCerts->getErrorMessage());
    }
    return 0;
  }
  return ZD_FAIL(kCls, method, "nIndex", 3, zd::format("nIndex(%d) is exceed the SignerCnt(%d).", i, getSignerCount()));
}
