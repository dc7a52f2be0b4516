/*
 * Reads a SignedData in PKCS#7 or CMS form, checks its signatures and countersignatures, and hands
 * out signers, attributes, certificates and CRLs. Parsing copies the parts into members, and
 * verification then works from those, so content for a detached message and extra certificates
 * must be given before a parse that verifies. Carried and added certificates form one candidate
 * list, carried ones first; a signer is matched to an index in it, and m_pIsSigner marks the
 * indexes whose signature held. Methods return 0 or the code of the failing step, while m_bsNotice
 * holds a separate text meant for the user.
 */
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"

#include <new>
#include <utility>

#include "base/KscConv.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RTime.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/ASN1Pkix/ess/RSigningCertificate.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKCrypto/QKHash.h"

using namespace zd::sd;

namespace {

const char* const kCls = "PSignedDataProcess";
const char* const kNoSignerCert = "Can't verify signature. Because there is not signer certificate.";
const char* const kNotSigned = "The Data does not Signed.";
const char* const kCounterUnverified = "There is a countersignature that can't be verified.";
const char* const kFirstParse = "First, Use parseSignedData().";
// Object identifiers are compared as text with the arcs parted by spaces, the form getExtensionID
// gives; a dotted text would match nothing.
const char* const kSubjectKeyIdExt = "2 5 29 14";
const int kSHA1 = QKCrypto::algId_SHA1();

// The library's texts are CP949; the literals here are UTF-8.
BinStr ksc(const char* utf8) {
  BinStr out;
  // If the conversion fails, the UTF-8 text is used as it is, so a notice still carries its
  // message.
  if (Utf8ToKsc(BinStr(utf8), out) != 0) out = utf8;
  return out;
}

// The subject of a certificate as DN text, for the notices.
bool subjectText(const BinStr& certDER, BinStr& text, bool& decoded) {
  // decoded tells the caller which step failed: false for the certificate itself, true with a
  // false result for the rendering of its name.
  RCertificate cert(certDER);
  decoded = cert.getStatus() == 0;
  if (!decoded) return false;
  return UDNSettings::RDN2Str(cert.getTBSCertificate().getSubject(), text) == 0;
}

// A certificate's key identifier: its subjectKeyIdentifier extension, or
// else the SHA-1 of its public key bits (RFC 5280 4.2.1.2, method 1).
int keyIdentifier(RCertificate& cert, BinStr& keyId, BinStr& err) {
  // The code returned also names the part that failed: 2 and 4 come from the extension, 5 and 6
  // from the public key, and haveValidSignerIdentifier relies on that split at 4.
  RTBSCertificate& tbs = cert.getTBSCertificate();
  if (tbs.getBitMask() & RTBSCertificate::kExtensions) {
    RExtensions& exts = tbs.getExtensions();
    for (int i = 0; i < exts.getCount(); ++i) {
      RExtension extension;
      if (extension.fromASN1Object(BinStr(exts.get(i))) != 0) {
        err = extension.getErrorMessage();
        return 2;
      }
      if (extension.getExtensionID() != kSubjectKeyIdExt) continue;
      // The extension's value is itself an encoded OCTET STRING, so one more layer comes off: 04
      // 14 followed by 20 octets gives a key identifier of those 20 octets.
      ASN1OctetString asnObj;
      if (asnObj.fromASN1Object(BinStr(extension.getExtensionValue())) != 0) {
        err = asnObj.getErrorMessage();
        return 4;
      }
      keyId = asnObj.getValue();
      return 0;
    }
  }
  // Reached when the certificate has no extensions and also when none of them is a
  // subjectKeyIdentifier.
  RSubjectPublicKeyInfo& pPubKeyInfo = tbs.getSubjectPublicKeyInfo();
  const BinStr bits = pPubKeyInfo.getSubjectPublicKey();
  // The getter decodes in place, so the status says something about the bits only after the call
  // above.
  if (pPubKeyInfo.getStatus() != 0) {
    err = pPubKeyInfo.getErrorMessage();
    return 5;
  }
  QKHash hash;
  if (hash.DigestData(kSHA1, bits, keyId) != 0) {
    err = hash.getErrorMsg();
    return 6;
  }
  return 0;
}

// Attribute a of list: its type text and first value.  0, or the step that
// failed (0-based: decoding, type, value) + 1, with its text in err.
int readAttribute(RAttributes& list, int a, BinStr& type, BinStr& value, BinStr& err) {
  RAttribute attribute;
  if (attribute.fromASN1Object(BinStr(list.get(a))) != 0) {
    // A failed list.get(a), as for an index out of range, leaves its text in the list; otherwise
    // the attribute's own decoding failed and holds the text.
    err = list.getStatus() != 0 ? list.getErrorMessage() : attribute.getErrorMessage();
    return 1;
  }
  type = attribute.getAttrType();
  if (attribute.getStatus() != 0) {
    err = attribute.getErrorMessage();
    return 2;
  }
  // Only the first value is read. Callers add their own base to the step returned: with 16 as
  // base, a value that cannot be read is reported as 16 + 3 = 19.
  value = attribute.getAttrValue(0);
  if (attribute.getStatus() != 0) {
    err = attribute.getErrorMessage();
    return 3;
  }
  return 0;
}

}  // namespace

PSignedDataProcess::PSignedDataProcess() = default;
PSignedDataProcess::~PSignedDataProcess() = default;

// Supplies the content of a detached message. Content carried in the message replaces it during
// the parse.
void PSignedDataProcess::setContent(const BinStr& content) { m_bsContent = content; }

void PSignedDataProcess::setContentDigest(const BinStr& digest) {
  // Bit 1 says that m_bsContent holds a digest, not content. processSignerInfos then compares it
  // directly with the messageDigest attribute and refuses a signer without signed attributes,
  // whose signature needs the content itself.
  m_ucFlags = static_cast<uint8_t>(m_ucFlags | 1);
  m_bsContent = digest;
}

// Offers a certificate that the message may not carry. Call it before processSignerInfos, which
// sizes the signer marks by the number of candidates at that moment.
int PSignedDataProcess::addSignerCert(const BinStr& certDER) {
  if (!m_pAddedCerts) {
    m_pAddedCerts.reset(new (std::nothrow) ASN1Sequence());
    if (!m_pAddedCerts) {
      return ZD_FAIL(kCls, "addSignerCert", "m_pAddedCerts", 1, "Memory allocation is failed.");
    }
  }
  // An empty certificate is refused here, before it can become a candidate that makes every later
  // search fail in decoding.
  if (certDER.isEmpty() || m_pAddedCerts->addComponent(certDER) != 0) {
    return ZD_FAIL(kCls, "addSignerCert", "m_pAddedCerts", 2, m_pAddedCerts->getErrorMessage());
  }
  m_nAddedCount = m_pAddedCerts->getComponentCount();
  return 0;
}

// ---- parsing


int PSignedDataProcess::parseSignedData(const BinStr& der, bool verify) {
  const char* method = "parseSignedData";
  Unwrapped message;
  int rc = unwrapSignedData(der, message);
  if (rc != 0) {
    return ZD_FAIL(kCls, method, message.var, rc, message.text);
  }
  RSignedData signedData;
  if (signedData.fromASN1Object(signedDataOf(der, message)) != 0) {
    return ZD_FAIL(kCls, method, "signedData", 1, signedData.getErrorMessage());
  }
  // The form steers the rest of the work: which content record is read, which versions are
  // accepted and which octets of the content are hashed.
  m_ucForm = signedData.getBitMask();
  m_nVersion = signedData.getVersion();
  const uint8_t optional = signedData.getOptionalFlags();
  if (m_ucForm == kPkcs7 && m_nVersion != 1) {
    return ZD_FAIL(kCls, method, "signedData", 1, "Only v1 signedData is supported.");
  }

  RDigestAlgorithmIdentifiers& pDigestAlgorithmId = signedData.getDigestAlgorithms();
  // The set goes through its encoding into a member because signedData is local and ends with this
  // method. The encoding is made first, since the status reports on it.
  const BinStr algsDer = pDigestAlgorithmId.toASN1Object();
  if (pDigestAlgorithmId.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pDigestAlgorithmId", 2, pDigestAlgorithmId.getErrorMessage());
  }
  if (!m_pDigestAlgorithmIds) {
    m_pDigestAlgorithmIds.reset(new (std::nothrow) RDigestAlgorithmIdentifiers());
    if (!m_pDigestAlgorithmIds) {
      return ZD_FAIL(kCls, method, "m_pDigestAlgorithmIds", 3, "Memory(m_pDigestAlgorithmIds) allocation is failed.");
    }
  }
  if (m_pDigestAlgorithmIds->fromASN1Object(algsDer) != 0) {
    return ZD_FAIL(kCls, method, "m_pDigestAlgorithmIds", 4, m_pDigestAlgorithmIds->getErrorMessage());
  }
  // The digests the message announces are ones it can be checked with: a
  // name changed in transit is no digest algorithm.
  for (int i = 0; i < m_pDigestAlgorithmIds->getCount(); ++i) {
    RAlgorithmIdentifier digestAlg;
    PAlgorithmUtil algUtil;
    int hashAlg = 0;
    // An unknown digest algorithm stops the parse even when no verification was asked for. Both
    // failures give code 4, and the text comes from whichever of the two steps failed.
    if (digestAlg.fromASN1Object(m_pDigestAlgorithmIds->view(i).copy()) != 0 ||
        algUtil.parseHashAlgID(digestAlg, hashAlg) != 0) {
      return ZD_FAIL(kCls, method, "m_pDigestAlgorithmIds", 4,
                     digestAlg.getStatus() == 0 ? algUtil.getErrorMessage() : digestAlg.getErrorMessage());
    }
  }

  // If the record carries no content, m_bsContent keeps what setContent or setContentDigest gave,
  // which is how a detached message gets its input.
  if (m_ucForm == kPkcs7) {
    if (processContentInfo(signedData.getContentInfo()) != 0) {
      return ZD_FAIL(kCls, method, "this", 6, m_bsErrorText);
    }
  } else if (processEncapContentInfo(signedData.getEncapContentInfo()) != 0) {
    return ZD_FAIL(kCls, method, "this", 5, m_bsErrorText);
  }

  // List and count are reset together: the search reads m_pCerts for each index below
  // m_nCarriedCount, so a count left from an earlier message would reach into a null list.
  m_pCerts.reset();
  m_nCarriedCount = 0;
  if (optional & RSignedData::kCertificates) {
    if (processCertificateSet(signedData.getCertificates()) != 0) {
      return ZD_FAIL(kCls, method, "this", 7, m_bsErrorText);
    }
  } else if (m_nAddedCount == 0) {
    // A message without certificates still parses. The notice is a hint for the user; a
    // verification that finds no candidate fails later by itself.
    m_bsNotice = kNoSignerCert;
  }

  // m_pCRLs stays null when the message has no CRL field, and getCRL treats that like an index out
  // of range.
  m_pCRLs.reset();
  if (optional & RSignedData::kCrls) {
    RCertificateRevocationLists& pCrls = signedData.getCrls();
    m_pCRLs.reset(new (std::nothrow) ASN1Sequence());
    if (!m_pCRLs) {
      return ZD_FAIL(kCls, method, "m_pCRLs", 9, "Memory allocation is failed.");
    }
    for (int i = 0; i < pCrls.getCount(); ++i) {
      const BinStr crl(pCrls.getCertificateRevocationList(i));
      if (pCrls.getStatus() != 0) {
        return ZD_FAIL(kCls, method, "pCrls", 10, pCrls.getErrorMessage());
      }
      if (m_pCRLs->addComponent(crl) != 0) {
        return ZD_FAIL(kCls, method, "m_pCRLs", 11, m_pCRLs->getErrorMessage());
      }
    }
  }

  if (!m_pSignerInfos) {
    m_pSignerInfos.reset(new (std::nothrow) RSignerInfos());
    if (!m_pSignerInfos) {
      return ZD_FAIL(kCls, method, "m_pSignerInfos", 12, "The memory allocation is failed.");
    }
  }
  // The elements are kept as received: signatures are checked over them.
  *m_pSignerInfos = signedData.getSignerInfos();
  // Empty marks mean that this message has not been verified yet. getSignerCount then gives 0 and
  // getCaPubs refuses to answer until processSignerInfos has run.
  m_pIsSigner.clear();
  // A CMS SignedData is of version 1, 3, 4 or 5 (RFC 5652 5.1): no other
  // number names one.
  if (m_ucForm != kPkcs7 && m_nVersion != 1 && (m_nVersion < 3 || m_nVersion > 5)) {
    // Version 2, for instance, lands here because it is below 3, as do 0 and 6. The PKCS#7 form
    // was already held to version 1 above. The members filled so far keep their values.
    return ZD_FAIL(kCls, method, "signedData", 13,
                   zd::format("The version(%d) is no version of a SignedData.", m_nVersion));
  }

  if (verify) {
    rc = processSignerInfos();
    if (rc != 0) {
      // The code is passed through unchanged so that the caller can tell kNotVerified from a
      // structural error.
      return ZD_FAIL(kCls, method, "this", rc, m_bsErrorText);
    }
  }
  return 0;
}

int PSignedDataProcess::processContentInfo(RContentInfo& contentInfo) {
  const char* method = "processContentInfo";
  const BinStr type = contentInfo.getContentType();
  if (contentInfo.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pContentInfo", 1, contentInfo.getErrorMessage());
  }
  // The type is stored even for a detached message, because digestInput and the check of the
  // contentType attribute depend on it.
  m_bsContentType = type;
  if (!(contentInfo.getBitMask() & RContentInfo::kContent)) return 0;
  if (type == kIdData) {
    // Data is an OCTET STRING (RFC 2315 8), in either form, under no tag
    // of its own.
    ASN1OctetString octStr;
    // 0x04 is the primitive form of an OCTET STRING and 0x24 the same tag with the constructed bit
    // 0x20. The octet is tested first so that a wrong tag gets a message of its own.
    unsigned char id = 0;
    const BinStr& content = contentInfo.getContent();
    if (content.getAt(0, &id) != 0 || (id != 0x04 && id != 0x24)) {
      return ZD_FAIL(kCls, method, "octStr", 2, "TagType is not ASN1_TAG_OCTETSTRING");
    }
    if (octStr.fromASN1Object(content) != 0) {
      return ZD_FAIL(kCls, method, "octStr", 2, octStr.getErrorMessage());
    }
    m_bsContent = octStr.getValue();
  } else {
    // Other types keep their whole encoding, tag and length included; digestInput takes the header
    // off when the content is to be hashed.
    m_bsContent = contentInfo.getContent();
  }
  return 0;
}

// Takes the content type and, if present, the content out of the record. The content is moved, so
// the caller must not read it from encap afterwards.
int PSignedDataProcess::processEncapContentInfo(REncapsulatedContentInfo& encap) {
  const BinStr type = encap.getContentType();
  if (encap.getStatus() != 0) {
    return ZD_FAIL(kCls, "processEncapContentInfo", "pEncapContentInfo", 1, encap.getErrorMessage());
  }
  m_bsContentType = type;
  // The record is the caller's scratch copy: its content is taken, not copied.
  if (encap.getBitMask() & REncapsulatedContentInfo::kContent) m_bsContent = std::move(encap.getContent());
  return 0;
}

int PSignedDataProcess::processCertificateSet(RCertificateSet& pCertSet) {
  const char* method = "processCertificateSet";
  // m_nCarriedCount is set after the last element has been read. A failure on the way therefore
  // leaves the count at the 0 set by parseSignedData, and a half-filled list offers no candidates.
  m_pCerts.reset(new (std::nothrow) ASN1Sequence());
  if (!m_pCerts) {
    return ZD_FAIL(kCls, method, "m_pCerts", 2, "Memory allocation is failed.");
  }
  for (int i = 0; i < pCertSet.getCount(); ++i) {
    // A copy that can be changed, because the [1] case below overwrites its first octet.
    BinStr element(pCertSet.getCertificateChoices(i));
    if (pCertSet.getStatus() != 0) {
      return ZD_FAIL(kCls, "parseCertificateSet", "pCertSet", 2, pCertSet.getErrorMessage());
    }
    RCertificateChoices certChoices;
    if (certChoices.fromASN1Object(element) != 0) {
      return ZD_FAIL(kCls, method, "certChoices", 1, certChoices.getErrorMessage());
    }
    switch (certChoices.getBitMask()) {
      case RCertificateChoices::kCertificate:
        if (m_pCerts->addComponent(certChoices.getCertificate()) != 0) {
          return ZD_FAIL(kCls, method, "m_pCerts", 2, m_pCerts->getErrorMessage());
        }
        break;
      // One certificate in this old form fails the parse of the whole message.
      case RCertificateChoices::kExtendedCertificate:
        return ZD_FAIL(kCls, method, "extenedCert", 2, "extenedCert is not supported.");
      case RCertificateChoices::kV1AttrCert: {
        // A user certificate with its certification path under [1].
        element.setAt(0, 0x30);
        // With its first octet now 0x30, the tag of a SEQUENCE, the element decodes as an ordinary
        // sequence; under its context tag it would not.
        ASN1Sequence certs;
        if (certs.fromASN1Object(element) != 0) {
          return ZD_FAIL(kCls, method, "certs", 1, certs.getErrorMessage());
        }
        ASN1Sequence path;
        // Exactly two components are expected: the user certificate and a SEQUENCE that holds its
        // path.
        if (certs.getComponentCount() != 2 || path.fromASN1Object(BinStr(certs.getComponent(1))) != 0) {
          return ZD_FAIL(kCls, method, "certs", 2, "The certificate and its path are required.");
        }
        // The user certificate is decoded and encoded again, so something that is no certificate
        // stops here with code 3.
        RCertificate pCert(BinStr(certs.getComponent(0)));
        const BinStr userCert = pCert.getStatus() == 0 ? pCert.toASN1Object() : BinStr();
        if (pCert.getStatus() != 0 || userCert.isEmpty()) {
          return ZD_FAIL(kCls, method, "pCert", 3, pCert.getErrorMessage());
        }
        if (m_pCerts->addComponent(userCert) != 0) {
          return ZD_FAIL(kCls, method, "m_pCerts", 2, m_pCerts->getErrorMessage());
        }
        // Path certificates are added without being decoded as such. One that is malformed comes
        // to light when haveValidSignerIdentifier walks the candidates.
        for (int k = 0; k < path.getComponentCount(); ++k) {
          if (m_pCerts->addComponent(BinStr(path.getComponent(k))) != 0) {
            return ZD_FAIL(kCls, method, "m_pCerts", 2, m_pCerts->getErrorMessage());
          }
        }
        break;
      }
      default:
        return ZD_FAIL(kCls, method, "certChoices", 4, "Unkonwn certificate type.");
    }
  }
  // Every certificate read, path certificates included, is a candidate.
  m_nCarriedCount = m_pCerts->getComponentCount();
  return 0;
}

// ---- verification

int PSignedDataProcess::digestInput(const char* method, BinStr& input, int code) {
  // In PKCS#7 the digest of content other than data covers the contents octets without tag and
  // length: for 30 03 02 01 05 the input is 02 01 05. For data, processContentInfo has already
  // removed the OCTET STRING header, and the CMS form uses its content as stored.
  if (m_ucForm == kPkcs7 && m_bsContentType != kIdData) {
    ASN1Object asnObj;
    if (asnObj.fromASN1Object(m_bsContent) != 0) {
      return ZD_FAIL(kCls, method, "asnObj", code, asnObj.getErrorMessage());
    }
    input = asnObj.getValue();
  } else {
    input = m_bsContent;
  }
  return 0;
}

// Reports a signature that does not hold and returns the code the caller passes on. That is
// kNotVerified with a notice naming the signer, or decodeCode or renderCode when the certificate
// or its subject cannot be read, in which case the notice stays as it was.
int PSignedDataProcess::verifyFailed(const char* method, const BinStr& certDER, const char* reason, int decodeCode,
                                     int renderCode) {
  BinStr dn;
  bool decoded = false;
  if (!subjectText(certDER, dn, decoded)) {
    return ZD_FAIL(kCls, method, "pulicKey", decoded ? renderCode : decodeCode, "The signer's name cannot be read.");
  }
  m_bsNotice = dn;
  m_bsNotice += ksc("가 서명한 서명값 검증 실패. (");
  m_bsNotice += reason;
  m_bsNotice += ")";
  return ZD_FAIL(kCls, method, "pulicKey", kNotVerified, m_bsNotice);
}

void PSignedDataProcess::setDigestNotice(const BinStr& certDER) {
  BinStr dn;
  bool decoded = false;
  // The result is ignored on purpose: with an unreadable name the notice still says that the
  // digest differs. It is used for a missing messageDigest attribute too.
  subjectText(certDER, dn, decoded);
  m_bsNotice = dn;
  m_bsNotice += "'s content Hash value is not same.";
}

// Decodes signer info i afresh on each call. It uses the codes 1 to 3, so the getters built on it
// number their own steps from 4.
int PSignedDataProcess::readSignerInfo(const char* method, int i, RSignerInfo& out) {
  if (!m_pSignerInfos) {
    return ZD_FAIL(kCls, method, "m_pSignerInfos", 1, kFirstParse);
  }
  const BinStr der(m_pSignerInfos->getSignerInfo(i));
  if (m_pSignerInfos->getStatus() != 0) {
    return ZD_FAIL(kCls, method, "m_pSignerInfos", 2, m_pSignerInfos->getErrorMessage());
  }
  if (out.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 3, out.getErrorMessage());
  }
  return 0;
}

// A signature is checked under the algorithm the signer info names: one
// that names no algorithm of the signer's key, or another hash than the
// digest's, is refused before the key is used.
int PSignedDataProcess::signerAlgorithmFits(const char* method, RSignerInfo& signerInfo, const BinStr& certDER,
                                            int hashAlg, int code) {
  // Compares three things: the algorithm of the certificate's key, the digest algorithm and the
  // signature algorithm named in the signer info. Every failing step returns the caller's code,
  // and callers run this before they verify with the key.
  PPublicKey key;
  BinStr spkiDer;
  if (key.getPublicKeyInfoFromCert(certDER, spkiDer) != 0) {
    return ZD_FAIL(kCls, method, "pulicKey", code, key.getErrorMessage());
  }
  RSubjectPublicKeyInfo spki;
  if (spki.fromASN1Object(spkiDer) != 0) return ZD_FAIL(kCls, method, "spki", code, spki.getErrorMessage());
  const BinStr keyOid(spki.getAlgorithm().getAlgorithm());
  const BinStr signOid(signerInfo.getSignatureAlgorithm().getAlgorithm());
  PAlgorithmUtil algUtil;
  if (algUtil.checkSignerAlgorithm(keyOid, hashAlg, signOid) != 0) {
    return ZD_FAIL(kCls, method, "signatureAlgorithm", code, algUtil.getErrorMessage());
  }
  return 0;
}

int PSignedDataProcess::processSignerInfos() {
  const char* method = "processSignerInfos";
  if (!m_pSignerInfos) {
    return ZD_FAIL(kCls, method, "m_pSignerInfos", 1, kFirstParse);
  }
  // One mark per candidate and one spare: 2 carried and 1 added certificate give 4 elements, of
  // which 0 to 2 are used. The spare keeps the vector from being empty when there are no
  // candidates, since getCaPubs reads empty as not yet processed. Assigning also clears the marks
  // of an earlier run.
  m_pIsSigner.assign(static_cast<size_t>(candidateCount()) + 1, 0);
  const int count = m_pSignerInfos->getCount();
  // A message that carries just certificates or CRLs has no signer infos and counts as not
  // verified, not as a success.
  if (count == 0) {
    m_bsNotice = kNotSigned;
    return ZD_FAIL(kCls, method, "m_pSignerInfos", kNotVerified, kNotSigned);
  }

  // Counts signer infos, whereas the marks count certificates: two signer infos made with the same
  // certificate raise this to 2 but set one mark.
  int verified = 0;
  for (int s = 0; s < count; ++s) {
    const BinStr siDer(m_pSignerInfos->getSignerInfo(s));
    if (m_pSignerInfos->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "m_pSignerInfos", 4, m_pSignerInfos->getErrorMessage());
    }
    RSignerInfo signerInfo;
    if (signerInfo.fromASN1Object(siDer) != 0) {
      return ZD_FAIL(kCls, method, "signerInfo", 5, signerInfo.getErrorMessage());
    }
    if (m_ucForm == kPkcs7 && signerInfo.getVersion() != 1) {
      return ZD_FAIL(kCls, method, "this", 6, "Only v1 signerInfo supported.");
    }
    // The search returns 0 also when nothing matches and then leaves index alone, so it must start
    // at -1.
    int index = -1;
    BinStr certDER;
    if (haveValidSignerIdentifier(signerInfo.getSid(), index, certDER) != 0) {
      return ZD_FAIL(kCls, method, "this", 6, m_bsErrorText);
    }
    PAlgorithmUtil algUtil;
    int hashAlg = 0;
    // This comes before the test of index, so an unknown digest algorithm fails the run even for a
    // signer whose certificate is not at hand.
    if (algUtil.parseHashAlgID(signerInfo.getDigestAlgorithm(), hashAlg) != 0) {
      return ZD_FAIL(kCls, method, "algUtil", 7, algUtil.getErrorMessage());
    }
    const BinStr signature = signerInfo.getSignature();

    // A missing certificate skips the signature check without ending the run. With two signers,
    // one found and verified and one not found, verified is 1 and the result is 0; the absence
    // shows only in the notice.
    if (index >= 0) {
      const bool digestGiven = (m_ucFlags & 1) != 0;
      BinStr contentsOctets;
      const bool pkcs7NonData = m_ucForm == kPkcs7 && m_bsContentType != kIdData;
      // digestInput has already reported its failure under this method's name and code 8, so the
      // code is returned as it is.
      if (!digestGiven && pkcs7NonData && digestInput(method, contentsOctets, 8) != 0) return 8;
      // A reference spares a copy of the content. When a digest was given, this may refer to an
      // empty string, but neither branch below reads input in that case.
      const BinStr& input = pkcs7NonData ? contentsOctets : m_bsContent;
      if (signerInfo.getSignatureAlgorithm().getAlgorithm() == kRsaPss) {
        return ZD_FAIL(kCls, method, "rsa_pssParams", 10, "The RSA-PSS is not supported.");
      }
      if (signerAlgorithmFits(method, signerInfo, certDER, hashAlg, 37) != 0) return 37;
      PPublicKey pulicKey;
      if (!(signerInfo.getBitMask() & RSignerInfo::kSignedAttrs)) {
        // Without attributes the signature covers the content itself,
        // which a caller that gave only its digest does not have.
        if (digestGiven)
          return verifyFailed(method, certDER, "The signature covers the content, which was given as a digest.", 9,
                              10);
        // The digest algorithm of the signer info is used here, which signerAlgorithmFits has just
        // matched with the signature algorithm.
        if (pulicKey.verifySignatureWithCert(certDER, input, signature, hashAlg) != 0)
          return verifyFailed(method, certDER, pulicKey.getErrorMessage().c_str(), 9, 10);
      } else {
        RAttributes& pSignedAttrs = signerInfo.getSignedAttrs();
        // The signature covers the attributes encoded as a SET, first octet 0x31, and not under
        // the context tag they carry inside the signer info. Verifying the bytes as they lie in
        // the message would fail.
        const BinStr signedSet = pSignedAttrs.getSetEncoding();
        if (pSignedAttrs.getStatus() != 0 || signedSet.isEmpty()) {
          return ZD_FAIL(kCls, method, "pSignedAttrs", 12, pSignedAttrs.getErrorMessage());
        }
        // The signature over the attributes is checked before their values are used, because those
        // values speak for the content only once the signer is known to have signed them.
        if (pulicKey.verifySignatureWithCert(certDER, signedSet, signature, hashAlg) != 0)
          return verifyFailed(method, certDER, pulicKey.getErrorMessage().c_str(), 13, 14);
        BinStr contentDigest;
        if (digestGiven) {
          contentDigest = m_bsContent;
        } else {
          QKHash hash;
          if (hash.DigestData(hashAlg, input, contentDigest) != 0) {
            return ZD_FAIL(kCls, method, "hash.DigestData()", 16, hash.getErrorMsg());
          }
        }
        // With signed attributes, the messageDigest attribute is the one link between signature
        // and content. Without this flag, a signer info that lacks the attribute would pass with
        // any content.
        bool sawDigest = false;
        for (int a = 0; a < pSignedAttrs.getCount(); ++a) {
          BinStr type, value, err;
          if (int step = readAttribute(pSignedAttrs, a, type, value, err)) {
            // Gives 17 for decoding, 18 for the type and 19 for the value.
            return ZD_FAIL(kCls, method, "attribute", 16 + step, err);
          }
          if (type == kContentTypeAttr) {
            ASN1ObjectIdentifier asnOid;
            if (asnOid.fromASN1Object(value) != 0) {
              return ZD_FAIL(kCls, method, "asnOid", 20, asnOid.getErrorMessage());
            }
            // getOID is asked for spaces between the arcs because m_bsContentType holds its text
            // in that form.
            if (asnOid.getOID(' ') != m_bsContentType) {
              return ZD_FAIL(kCls, method, "asnOid", 21,
                             "SignedAttrs.ContentType are different from ContentInfo.ContentType.");
            }
          } else if (type == kMessageDigestAttr) {
            ASN1OctetString asnOctet;
            if (asnOctet.fromASN1Object(value) != 0) {
              return ZD_FAIL(kCls, method, "asnOctet", 22, asnOctet.getErrorMessage());
            }
            // The notice says it; the trail gains no line of its own.
            if (asnOctet.getValue() != contentDigest) {
              setDigestNotice(certDER);
              return kNotVerified;
            }
            sawDigest = true;
          } else if (type == kSigningCertificateAttr) {
            // This attribute ties the signature to one certificate. Another one with the same
            // issuer and serial or the same key identifier would be found by the search, but its
            // hash differs.
            RSigningCertificate signingCert;
            if (signingCert.fromASN1Object(value) != 0) {
              return ZD_FAIL(kCls, method, "attribute", 27, signingCert.getErrorMessage());
            }
            RESSCertID essCertID;
            // The first entry is the one compared with the signer's certificate.
            if (essCertID.fromASN1Object(BinStr(signingCert.getCerts(0))) != 0) {
              return ZD_FAIL(kCls, method, "essCertID", 28, essCertID.getErrorMessage());
            }
            QKHash hash;
            BinStr certHash;
            // The hash runs over the whole certificate encoding and is SHA-1 whatever digest the
            // signer uses, as this version of the attribute defines it.
            if (hash.DigestData(kSHA1, certDER, certHash) != 0) {
              return ZD_FAIL(kCls, method, "hash.DigestData", 30, hash.getErrorMsg());
            }
            // A mismatch ends the run with code 31, not kNotVerified, and sets no notice.
            if (essCertID.getCertHash() != certHash) {
              return ZD_FAIL(kCls, method, "Compare", 31, "Invalid CertHash value.");
            }
          }
        }
        // Reached when the loop met no messageDigest attribute; a wrong value has already returned
        // above.
        if (!sawDigest) {
          setDigestNotice(certDER);
          return kNotVerified;
        }
      }
      // The mark is set after the signature and the attribute checks have passed, so a failure
      // above leaves it at 0.
      m_pIsSigner[static_cast<size_t>(index)] = 1;
      ++verified;
    }

    // Runs for a signer without a certificate as well: a countersignature covers the signature
    // value, which is known either way.
    if (signerInfo.getBitMask() & RSignerInfo::kUnsignedAttrs) {
      RAttributes& pUnsignedAttrs = signerInfo.getUnsignedAttrs();
      for (int a = 0; a < pUnsignedAttrs.getCount(); ++a) {
        const BinStr der(pUnsignedAttrs.get(a));
        if (pUnsignedAttrs.getStatus() != 0) {
          return ZD_FAIL(kCls, method, "pUnsignedAttrs", 32, pUnsignedAttrs.getErrorMessage());
        }
        RAttribute attribute;
        if (attribute.fromASN1Object(der) != 0) {
          return ZD_FAIL(kCls, method, "attribute", 33, attribute.getErrorMessage());
        }
        const BinStr type = attribute.getAttrType();
        if (attribute.getStatus() != 0) {
          return ZD_FAIL(kCls, method, "attribute", 34, attribute.getErrorMessage());
        }
        // Other unsigned attributes, such as a time-stamp token, are passed over without a check.
        if (type != kCounterSignatureAttr) continue;
        const BinStr value = attribute.getAttrValue(0);
        if (attribute.getStatus() != 0) {
          return ZD_FAIL(kCls, method, "attribute", 35, attribute.getErrorMessage());
        }
        // A countersignature that fails its check fails the whole run, although the signer it
        // belongs to has been verified and marked.
        if (processCounterSignature(value, signature) != 0) {
          return ZD_FAIL(kCls, method, "this", 36, m_bsErrorText);
        }
      }
    }
  }
  // Nothing verified is no success, whatever the reason the notice gives.
  if (verified == 0) {
    // Since a failed check returns at once, coming here means that no signer info matched a
    // candidate. The notice is whichever was set last.
    return ZD_FAIL(kCls, method, "m_pIsSigner", kNotVerified, m_bsNotice);
  }
  return 0;
}

// Finds the candidate a signer identifier points to. It returns 0 both for a match and for none,
// so callers must look at index; on no match index and certDER stay untouched and the notice is
// set. The first match wins, so a carried certificate goes before an added one.
int PSignedDataProcess::haveValidSignerIdentifier(RSignerIdentifier& sid, int& index, BinStr& certDER) {
  const char* method = "haveValidSignerIdentifier";
  const uint8_t choice = sid.getBitMask();
  BinStr wantedKeyId;
  BinStr wantedSerial;
  RRDNSequence wantedIssuer;
  if (choice == RSignerIdentifier::kSubjectKeyIdentifier) {
    wantedKeyId = sid.getSubjectKeyIdentifier();
    if (sid.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pSignerId", 4, sid.getErrorMessage());
    }
  } else {
    // A choice other than the key identifier is read as issuer and serial number.
    RIssuerAndSerialNumber& pIssuerAndSerialNum = sid.getIssuerAndSerialNumber();
    wantedSerial = pIssuerAndSerialNum.getSerialNumber(true);
    if (pIssuerAndSerialNum.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pIssuerAndSerialNum", 9, pIssuerAndSerialNum.getErrorMessage());
    }
    wantedIssuer = pIssuerAndSerialNum.getIssuer();
  }

  for (int i = 0; i < candidateCount(); ++i) {
    const bool carried = i < m_nCarriedCount;
    // The two lists are walked as one: with 2 carried and 1 added certificate, i = 2 reads
    // component 0 of m_pAddedCerts. The marks in m_pIsSigner use the same numbering, so the order
    // must not change.
    ASN1Sequence& list = carried ? *m_pCerts : *m_pAddedCerts;
    const BinStr der(list.getComponent(carried ? i : i - m_nCarriedCount));
    if (list.getStatus() != 0) {
      return ZD_FAIL(kCls, method, carried ? "m_pCerts" : "m_pAddedCerts", carried ? 1 : 2, list.getErrorMessage());
    }
    RCertificate cert(der);
    // A candidate that does not decode ends the search with an error, even if a later one would
    // have matched.
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 3, cert.getErrorMessage());
    }
    bool match = false;
    if (choice == RSignerIdentifier::kSubjectKeyIdentifier) {
      BinStr keyId, err;
      int rc = keyIdentifier(cert, keyId, err);
      if (rc != 0) {
        // Codes up to 4 come from reading the extension, the higher ones from the public key.
        return ZD_FAIL(kCls, method, rc <= 4 ? "extension" : "pPubKeyInfo", rc, err);
      }
      // An empty identifier in the signer info matches nothing, not even a certificate whose own
      // identifier is empty.
      match = !wantedKeyId.isEmpty() && keyId == wantedKeyId;
    } else {
      // Serials compare by every contents octet.
      RTBSCertificate& pTBSCert = cert.getTBSCertificate();
      // The serial number is read only after the issuer has matched, since it identifies a
      // certificate only within one issuer.
      if (UDNSettings::SameName(wantedIssuer, pTBSCert.getIssuer())) {
        const BinStr serial = pTBSCert.getSerialNumber(true);
        if (pTBSCert.getStatus() != 0) {
          return ZD_FAIL(kCls, method, "pTBSCert", 10, pTBSCert.getErrorMessage());
        }
        match = serial == wantedSerial;
      }
    }
    if (match) {
      index = i;
      // The encoding is handed back as it stands in the list, because the signingCertificate check
      // hashes exactly these octets.
      certDER = der;
      return 0;
    }
  }
  m_bsNotice = kNoSignerCert;
  return 0;
}

// Checks a countersignature and then follows the chain of countersignatures nested in it. It sets
// marks in m_pIsSigner, so processSignerInfos must have sized that vector first.
int PSignedDataProcess::processCounterSignature(const BinStr& counterSignatureIn, const BinStr& parentSignatureIn) {
  const char* method = "processCounterSignature";
  BinStr counterSignature(counterSignatureIn);
  BinStr parentSignature(parentSignatureIn);
  // Each round takes its next countersignature from inside the current one, so the encodings
  // shrink and the loop comes to an end.
  for (;;) {
    RSignerInfo cs;
    if (cs.fromASN1Object(counterSignature) != 0) {
      return ZD_FAIL(kCls, method, "counterSignature", 1, cs.getErrorMessage());
    }
    int index = -1;
    BinStr certDER;
    if (haveValidSignerIdentifier(cs.getSid(), index, certDER) != 0) {
      return ZD_FAIL(kCls, method, "this", 2, m_bsErrorText);
    }
    const BinStr signature = cs.getSignature();
    PAlgorithmUtil algUtil;
    int hashAlg = 0;
    if (algUtil.parseHashAlgID(cs.getDigestAlgorithm(), hashAlg) != 0) {
      return ZD_FAIL(kCls, method, "algUtil", 3, algUtil.getErrorMessage());
    }
    if (index >= 0) {
      if (cs.getSignatureAlgorithm().getAlgorithm() == kRsaPss) {
        return ZD_FAIL(kCls, method, "rsa_pssParams", 10, "The RSA-PSS is not supported.");
      }
      if (signerAlgorithmFits(method, cs, certDER, hashAlg, 37) != 0) return 37;
      PPublicKey pulicKey;
      if (!(cs.getBitMask() & RSignerInfo::kSignedAttrs)) {
        // Without attributes the signature is made directly over the signature value of the
        // parent, not over the message content.
        if (pulicKey.verifySignatureWithCert(certDER, parentSignature, signature, hashAlg) != 0) {
          return ZD_FAIL(kCls, method, "pulicKey", 4, pulicKey.getErrorMessage());
        }
        m_pIsSigner[static_cast<size_t>(index)] = 1;
        return 0;
      }
      RAttributes& pSignedAttrs = cs.getSignedAttrs();
      const BinStr signedSet = pSignedAttrs.getSetEncoding();
      if (pSignedAttrs.getStatus() != 0 || signedSet.isEmpty()) {
        return ZD_FAIL(kCls, method, "pSignedAttrs", 5, pSignedAttrs.getErrorMessage());
      }
      if (pulicKey.verifySignatureWithCert(certDER, signedSet, signature, hashAlg) != 0) {
        return ZD_FAIL(kCls, method, "pulicKey", 6, pulicKey.getErrorMessage());
      }
      bool sawDigest = false;
      for (int a = 0; a < pSignedAttrs.getCount(); ++a) {
        BinStr type, value, err;
        if (int step = readAttribute(pSignedAttrs, a, type, value, err)) {
          return ZD_FAIL(kCls, method, "attribute", 6 + step, err);
        }
        if (type == kContentTypeAttr) {
          // A countersignature signs a signature value, which has no content type, so CMS forbids
          // the attribute here.
          return ZD_FAIL(kCls, method, "asnOid", 10,
                         "CounterSignature.SignedAttrs filed MUST NOT contatin a content-type attribute.");
        }
        if (type != kMessageDigestAttr) continue;
        ASN1OctetString asnOctet;
        if (asnOctet.fromASN1Object(value) != 0) {
          return ZD_FAIL(kCls, method, "asnOctet", 11, asnOctet.getErrorMessage());
        }
        QKHash hash;
        BinStr digest;
        // The digest to match is that of the parent's signature value, taken with this
        // countersigner's own digest algorithm.
        if (hash.DigestData(hashAlg, parentSignature, digest) != 0) {
          return ZD_FAIL(kCls, method, "hash.DigestData()", 12, hash.getErrorMsg());
        }
        if (asnOctet.getValue() != digest) {
          return ZD_FAIL(kCls, method, "Signed Attribute", 13, "Content Hash value is not same.");
        }
        sawDigest = true;
      }
      // As for an ordinary signer, the attribute must be present, or nothing would tie this
      // signature to its parent.
      if (!sawDigest) {
        return ZD_FAIL(kCls, method, "Signed Attribute", 13, "Content Hash value is not same.");
      }
      m_pIsSigner[static_cast<size_t>(index)] = 1;
    } else {
      // An unknown countersigner is no error: the notice mentions it, no mark is set, and the
      // chain is followed further.
      m_bsNotice = kCounterUnverified;
    }

    BinStr next;
    if (cs.getBitMask() & RSignerInfo::kUnsignedAttrs) {
      RAttributes& pUnsignedAttrs = cs.getUnsignedAttrs();
      for (int a = 0; a < pUnsignedAttrs.getCount() && next.isEmpty(); ++a) {
        RAttribute attribute;
        if (attribute.fromASN1Object(BinStr(pUnsignedAttrs.get(a))) != 0) {
          return ZD_FAIL(kCls, method, "attribute", 14, attribute.getErrorMessage());
        }
        if (attribute.getAttrType() != kCounterSignatureAttr) continue;
        next = attribute.getAttrValue(0);
        // An empty value is an error here, because the test after the loop takes an empty next as
        // the end of the chain.
        if (attribute.getStatus() != 0 || next.isEmpty()) {
          return ZD_FAIL(kCls, method, "attribute", 15, attribute.getErrorMessage());
        }
      }
    }
    if (next.isEmpty()) return 0;
    counterSignature = next;
    // One level down, the signature just handled is the one that is countersigned.
    parentSignature = signature;
  }
}

// ---- getters

int PSignedDataProcess::getSignerCount() const {
  // Counts marked certificates, not signer infos. Countersigners are included, a certificate used
  // twice counts once, and before verification the result is 0.
  int n = 0;
  for (uint8_t mark : m_pIsSigner) n += mark == 1;
  return n;
}

// Returns the certificate matched to signer info i, with the code in m_nStatus. It merely looks
// the certificate up and does not tell whether the signature holds. The reference is to
// m_bsResult, which getCRL and the next call overwrite.
BinStr& PSignedDataProcess::getSignerCert(int i) {
  const char* method = "getSignerCert";
  m_bsResult.clear();
  RSignerInfo signerInfo;
  int rc = readSignerInfo(method, i, signerInfo);
  if (rc != 0) {
    m_nStatus = rc;
    return m_bsResult;
  }
  int index = -1;
  BinStr certDER;
  if (haveValidSignerIdentifier(signerInfo.getSid(), index, certDER) != 0) {
    ZD_REPORT(kCls, method, "this", 4, m_bsErrorText);
    m_nStatus = 4;
    return m_bsResult;
  }
  // The search itself succeeds without a match, so that case gets its own code here.
  if (index < 0) {
    ZD_REPORT(kCls, method, "m_pCerts", 5, kNoSignerCert);
    m_nStatus = 5;
    return m_bsResult;
  }
  m_nStatus = 0;
  m_bsResult = certDER;
  return m_bsResult;
}

// Works in two ways: with count set it stores the number of attributes and ignores j, type and
// value; with count null it reads attribute j.
int PSignedDataProcess::getSignerAttribute(bool signedAttrs, int i, int j, int* count, BinStr& type,
                                           BinStr& value) {
  const char* method = "getSignerAttribute";
  RSignerInfo signerInfo;
  int rc = readSignerInfo(method, i, signerInfo);
  if (rc != 0) return rc;
  const uint8_t bit = signedAttrs ? RSignerInfo::kSignedAttrs : RSignerInfo::kUnsignedAttrs;
  // Stands in for an absent attribute field, so that asking for the count gives 0 instead of an
  // error.
  RAttributes none;
  RAttributes& pAttrs =
      !(signerInfo.getBitMask() & bit) ? none : signedAttrs ? signerInfo.getSignedAttrs() : signerInfo.getUnsignedAttrs();
  if (count != nullptr) {
    *count = pAttrs.getCount();
    return 0;
  }
  // Local strings take the result first, so type and value of the caller stay unchanged when a
  // step fails.
  BinStr t, v, err;
  if (int step = readAttribute(pAttrs, j, t, v, err)) {
    return ZD_FAIL(kCls, method, step == 1 ? "pAttrs" : "attr", 3 + step, err);
  }
  type = t;
  value = v;
  return 0;
}

int PSignedDataProcess::getSigningTime(int i, time_t& t) {
  const char* method = "getSigningTime";
  // A signer without a signing time gives t = 0 and the result 0, so callers must test t as well
  // as the code.
  t = 0;
  int n = 0;
  BinStr type, value;
  if (getSignerAttribute(true, i, 0, &n, type, value) != 0) {
    return ZD_FAIL(kCls, method, "index", 1, m_bsErrorText);
  }
  for (int a = 0; a < n; ++a) {
    if (getSignerAttribute(true, i, a, nullptr, type, value) != 0) {
      return ZD_FAIL(kCls, method, "index", 2, m_bsErrorText);
    }
    if (type != kSigningTimeAttr) continue;
    RTime time;
    if (time.fromASN1Object(value) != 0) {
      return ZD_FAIL(kCls, method, "time", 3, time.getErrorMessage());
    }
    // The loop goes on after a match, so if the attribute occurs twice, the last time stands.
    t = static_cast<time_t>(time.getTime());
  }
  return 0;
}

int PSignedDataProcess::getSignerInfo_DigestAlg(int i, BinStr& oid) {
  RSignerInfo signerInfo;
  int rc = readSignerInfo("getSignerInfo_DigestAlg", i, signerInfo);
  if (rc != 0) return rc;
  RAlgorithmIdentifier& pDigestAlg = signerInfo.getDigestAlgorithm();
  // The text is fetched before the status is tested, and oid is written only once both are good.
  const BinStr text = pDigestAlg.getAlgorithm();
  if (pDigestAlg.getStatus() != 0) {
    return ZD_FAIL(kCls, "getSignerInfo_DigestAlg", "pDigestAlg", 4, pDigestAlg.getErrorMessage());
  }
  oid = text;
  return 0;
}

int PSignedDataProcess::getSignerInfo_Signature(int i, BinStr& sig) {
  RSignerInfo signerInfo;
  int rc = readSignerInfo("getSignerInfo_Signature", i, signerInfo);
  if (rc != 0) return rc;
  sig = signerInfo.getSignature();
  return 0;
}

int PSignedDataProcess::getSignerAttributeCount(int i, int& n) {
  BinStr type, value;
  // The false selects the unsigned attributes, so this count and getSignerAttributeAt leave the
  // signed ones out.
  return getSignerAttribute(false, i, 0, &n, type, value);
}

int PSignedDataProcess::getSignerAttributeAt(int i, int j, BinStr& type, BinStr& value) {
  return getSignerAttribute(false, i, j, nullptr, type, value);
}

int PSignedDataProcess::getCaPubs(BinStr& out) {
  const char* method = "getCaPubs";
  // Parsing clears the marks, so after a parse without verification processSignerInfos has to run
  // before this method can tell signers from other certificates.
  if (m_pIsSigner.empty()) {
    return ZD_FAIL(kCls, method, "m_pIsSigner", 1, "You must processSignerInfos.");
  }
  RPCaPubs caPubs;
  for (int i = 0; i < m_nCarriedCount; ++i) {
    // Carried certificates come first in the numbering, so i serves for both the mark and the
    // list. With 3 carried and number 0 marked, numbers 1 and 2 are returned. Certificates given
    // through addSignerCert are not looked at.
    if (m_pIsSigner[static_cast<size_t>(i)] == 1) continue;
    const BinStr der(m_pCerts->getComponent(i));
    if (m_pCerts->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "m_pCerts", 1, m_pCerts->getErrorMessage());
    }
    // Decoded merely as a check; the octets added below are the ones from the message.
    RCertificate cert(der);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 2, cert.getErrorMessage());
    }
    if (caPubs.add(der) != 0) {
      return ZD_FAIL(kCls, method, "caPubs", 3, caPubs.getErrorMessage());
    }
  }
  // Having nothing left after the signers are taken out is reported as an error, code 5, and out
  // is not touched.
  if (caPubs.getCount() == 0) {
    return ZD_FAIL(kCls, method, "caPubs", 5, "The CaPubs does not exist.");
  }
  const BinStr& der = caPubs.toASN1Object();
  if (caPubs.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "caPubs", 4, caPubs.getErrorMessage());
  }
  out = der;
  return 0;
}

BinStr& PSignedDataProcess::getCRL(int i) {
  m_bsResult.clear();
  m_nStatus = 0;
  // Covers a message without CRLs, a negative index and one past the end alike; the caller gets an
  // empty result and status 1.
  if (!m_pCRLs || i < 0 || i >= m_pCRLs->getComponentCount()) {
    ZD_REPORT(kCls, "getCRL", "m_pCRLs", 1, "The CRL does not exist.");
    m_nStatus = 1;
    return m_bsResult;
  }
  m_bsResult = m_pCRLs->getComponent(i);
  return m_bsResult;
}
