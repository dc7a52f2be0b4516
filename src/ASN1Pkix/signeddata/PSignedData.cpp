/*
 * Builds and extends SignedData messages: hashes the content, assembles the signed attributes,
 * signs and encodes. A signer comes in by one of two roads: addSignerCert signs with the private
 * key at once, while getTBSData hands out the bytes to sign and composeSignedData later puts the
 * finished signature in. On the second road getTBSData must run first, since it stores the
 * attributes and the signer certificate that composeSignedData uses. Until setSignedData loads a
 * message, the parts collect in members and makeSignedData joins them; afterwards the loaded
 * m_pSignedData is changed in place and encoded again.
 */
#include "src/ASN1Pkix/signeddata/PSignedData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RTime.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cmscommon/Recipient.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/ASN1Pkix/ess/RSigningCertificate.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/QKCrypto/QKHash.h"

using namespace zd::sd;

namespace {

const char* const kCls = "PSignedData";
const char* const kNoMemory = "The memory allocation is failed.";

// The types of the attributes this class builds itself: a held attribute
// of one of them would stand twice in the SET.
bool isOwnAttribute(const BinStr& type) {
  return type == kContentTypeAttr || type == kSigningTimeAttr || type == kMessageDigestAttr ||
         type == kSigningCertificateAttr;
}

// X.690 11.6: SET OF components ordered by their encodings as octet
// strings, the shorter padded at its end with zero octets.
bool derSetLess(const BinStr& a, const BinStr& b) {
  const int n = std::min(a.getLength(), b.getLength());
  // memcmp compares octets as unsigned values, which the SET OF order needs: 0x80 sorts after 0x7F
  // whatever the signedness of char.
  const int c = n > 0 ? std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) : 0;
  if (c != 0) return c < 0;
  // Equal over the common part: only non-zero octets beyond it make the
  // longer one greater.
  for (int i = n; i < b.getLength(); ++i)
    if (b.data()[i] != 0) return true;
  // Reached when a is the longer one, or when b only adds zero octets. 30 01 against 30 01 00 is
  // false in both directions, so the two count as equal and the sort gets a consistent order; 30
  // 01 against 30 01 05 has already returned true in the loop.
  return false;
}

}  // namespace

// The type starts as id-data, so a caller that never names a content type gets plain data.
PSignedData::PSignedData() : m_bsContentType(kIdData) {}
PSignedData::~PSignedData() = default;

int PSignedData::setContent(const BinStr& content, const char* contentType) {
  // The temporary is an rvalue, so this call picks the moving overload below instead of recursing
  // into itself.
  return setContent(BinStr(content), contentType);
}

// Takes the content over without copying it. A null type or id-data needs no further setup and
// returns early; any other type also sets the two flags that change how the content is digested,
// signed and encoded.
int PSignedData::setContent(BinStr&& content, const char* contentType) {
  m_bsContent = std::move(content);
  if (contentType == nullptr || std::strcmp(contentType, kIdData) == 0) return 0;
  m_bsContentType = contentType;
  m_ucContentFlags = static_cast<uint8_t>(m_ucContentFlags | kNonDataContent);
  // CMS demands signed attributes as soon as the content type is not id-data, so the basic set is
  // switched on here rather than left to the caller.
  m_ucAttrFlags = static_cast<uint8_t>(m_ucAttrFlags | kAttrBasic);
  return 0;
}

// The digest is kept in m_bsContent in place of the content. kDigestGiven tells getTBSData to use
// it as it is and not hash it again, and kDetached keeps makeSignedData from embedding it as if it
// were the message.
int PSignedData::setMessageDigest(const BinStr& digest, int hashAlg) {
  m_bsContentType = kIdData;
  m_nHashAlg = hashAlg == 0 ? 5 : hashAlg;
  m_ucOption = static_cast<uint8_t>(m_ucOption | kDetached);
  m_ucContentFlags = static_cast<uint8_t>(m_ucContentFlags | kDigestGiven);
  m_bsContent = digest;
  return 0;
}

void PSignedData::setSigningTime(const time_t* t) {
  // Null keeps the time already held. A held value of 0 means "not chosen yet", and
  // makeSignedAttrs then takes the current time when it first builds the attribute.
  if (t != nullptr) m_tSigningTime = *t;
  // The signing time is built inside the basic block of makeSignedAttrs, so its flag has no effect
  // without kAttrBasic; both are set together.
  m_ucAttrFlags = static_cast<uint8_t>(m_ucAttrFlags | kAttrBasic | kAttrSigningTime);
}

// ---- the bytes to be signed

int PSignedData::getTBSData(const BinStr& signerCertDER, BinStr& tbs, int hashAlg) {
  const char* method = "getTBSData";
  // Remembered for the signing certificate attribute built below and for composeSignedData, which
  // gets just a signature and must still know whose it is.
  m_bsSignerCert = signerCertDER;

  BinStr digest;
  BinStr contentsOctets;
  const BinStr* input = &m_bsContent;
  if (m_ucContentFlags & kDigestGiven) {
    // The given digest belongs to the hash code passed to setMessageDigest, so hashAlg is not
    // looked at on this path.
    digest = m_bsContent;
  } else {
    // PKCS#7 digests non-data content over its contents octets.  A loaded
    // message is always in the CMS form here (setSignedData refuses the
    // other), whose eContent octets are digested as they are.
    const bool pkcs7NonData = !m_pSignedData && (m_ucOption & kPkcs7) && (m_ucContentFlags & kNonDataContent);
    if (pkcs7NonData) {
      ASN1Object asnObj;
      if (asnObj.fromASN1Object(m_bsContent) != 0) {
        return ZD_FAIL(kCls, method, "asnObj", 2, asnObj.getErrorMessage());
      }
      // The outer tag and length are left out of the digest: for content 30 03 02 01 05, only 02
      // 01 05 is hashed.
      contentsOctets = asnObj.getValue();
      input = &contentsOctets;
    }
    // 0 selects the default code 5. The value is stored because the SignerInfo must later name the
    // same hash that was used here.
    m_nHashAlg = hashAlg == 0 ? 5 : hashAlg;
    QKHash hash;
    if (hash.DigestData(m_nHashAlg, *input, digest) != 0) {
      return ZD_FAIL(kCls, method, "hash.DigestData()", 3, hash.getErrorMsg());
    }
  }

  BinStr attrSet;
  if (makeSignedAttrs(digest, attrSet) != 0) {
    return ZD_FAIL(kCls, method, "this", 4, m_bsErrorText);
  }
  if (!attrSet.isEmpty()) {
    // The finished set replaces whatever was held. addSignerInfo copies it into the SignerInfo, so
    // the attributes carried in the message are the ones the signature was made over; rebuilding
    // them in between would break verification.
    m_pAttributes.reset(new (std::nothrow) RAttributes());
    if (!m_pAttributes) {
      return ZD_FAIL(kCls, method, "m_pAttributes", 5, kNoMemory);
    }
    if (m_pAttributes->fromASN1Object(attrSet) != 0) {
      return ZD_FAIL(kCls, method, "m_pAttributes", 6, m_pAttributes->getErrorMessage());
    }
  }
  if (m_ucAttrFlags & kAttrBasic) {
    tbs = attrSet;
    // The signature covers the attributes as a SET OF, tag 0x31, although SignerInfo carries them
    // under a context tag. A verifier makes the same swap, so signing the bytes with another first
    // octet would not verify.
    if (!tbs.isEmpty()) tbs.setAt(0, 0x31);
  } else {
    // Without the basic attributes the signature is made over the content octets themselves.
    tbs = (m_ucContentFlags & kDigestGiven) ? BinStr() : *input;
  }
  return 0;
}

// Builds the class's own attributes as the flags ask, adds the held ones of other types, and
// returns the whole set in DER order. The digest is used just for the message digest attribute, so
// it matters only with kAttrBasic.
int PSignedData::makeSignedAttrs(BinStr digest, BinStr& out) {
  const char* method = "makeSignedAttrs";
  RAttributes attributes;

  if (m_ucAttrFlags & kAttrBasic) {
    RAttribute contentTypeAttr;
    if (contentTypeAttr.setAttrType(kContentTypeAttr) != 0) {
      return ZD_FAIL(kCls, method, "contentTypeAttr", 1, contentTypeAttr.getErrorMessage());
    }
    ASN1ObjectIdentifier asnOID;
    if (asnOID.setOID(m_bsContentType) != 0) {
      return ZD_FAIL(kCls, method, "asnOID", 2, asnOID.getErrorMessage());
    }
    // toASN1Object hands back the encoding and leaves a failure in the object's status, so the
    // status is checked before the bytes are used. The same pair of steps recurs for every value
    // encoded below.
    const BinStr& oidDer = asnOID.toASN1Object();
    if (asnOID.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "asnOID", 3, asnOID.getErrorMessage());
    }
    if (contentTypeAttr.addAttrValue(oidDer) != 0 || attributes.add(contentTypeAttr) != 0) {
      return ZD_FAIL(kCls, method, "contentTypeAttr", 4, attributes.getErrorMessage());
    }

    if (m_ucAttrFlags & kAttrSigningTime) {
      // Taken once, so a repeated build and the second signing step see the
      // same time.
      if (m_tSigningTime == 0) m_tSigningTime = std::time(nullptr);
      RAttribute signingTimeAttr;
      if (signingTimeAttr.setAttrType(kSigningTimeAttr) != 0) {
        return ZD_FAIL(kCls, method, "signingTimeAttr", 5, signingTimeAttr.getErrorMessage());
      }
      RTime asnUTCTime;
      asnUTCTime.setUTCTime(m_tSigningTime);
      const BinStr& timeDer = asnUTCTime.toASN1Object();
      if (asnUTCTime.getStatus() != 0) {
        return ZD_FAIL(kCls, method, "asnUTCTime", 6, asnUTCTime.getErrorMessage());
      }
      if (signingTimeAttr.addAttrValue(timeDer) != 0 || attributes.add(signingTimeAttr) != 0) {
        return ZD_FAIL(kCls, method, "signingTimeAttr", 7, attributes.getErrorMessage());
      }
    }

    RAttribute messageDigestAttr;
    if (messageDigestAttr.setAttrType(kMessageDigestAttr) != 0) {
      return ZD_FAIL(kCls, method, "messageDigestAttr", 8, messageDigestAttr.getErrorMessage());
    }
    ASN1OctetString asnOct;
    if (asnOct.setValue(digest) != 0) {
      return ZD_FAIL(kCls, method, "asnOct", 9, asnOct.getErrorMessage());
    }
    const BinStr& octDer = asnOct.toASN1Object();
    if (asnOct.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "asnOct", 10, asnOct.getErrorMessage());
    }
    if (messageDigestAttr.addAttrValue(octDer) != 0 || attributes.add(messageDigestAttr) != 0) {
      return ZD_FAIL(kCls, method, "messageDigestAttr", 11, attributes.getErrorMessage());
    }
  }

  if (m_ucAttrFlags & kAttrSigningCert) {
    QKHash hash;
    BinStr certHash;
    // The certificate hash ties the signature to this one certificate. It is computed with the
    // fixed code 5, independent of the message's hash, over the certificate that getTBSData stored
    // just before calling here.
    if (hash.DigestData(5, m_bsSignerCert, certHash) != 0) {
      return ZD_FAIL(kCls, method, "hash.DigestData", 13, hash.getErrorMsg());
    }
    RESSCertID essCertID;
    RSigningCertificate signingCert;
    if (essCertID.setCertHash(certHash) != 0 || signingCert.addCerts(essCertID) != 0) {
      return ZD_FAIL(kCls, method, "signingCert", 14, signingCert.getErrorMessage());
    }
    const BinStr& scDer = signingCert.toASN1Object();
    if (signingCert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "signingCert", 14, signingCert.getErrorMessage());
    }
    RAttribute signingCertAttr;
    if (signingCertAttr.setAttrType(kSigningCertificateAttr) != 0 || signingCertAttr.addAttrValue(scDer) != 0) {
      return ZD_FAIL(kCls, method, "signingCertAttr", 12, signingCertAttr.getErrorMessage());
    }
    if (attributes.add(signingCertAttr) != 0) {
      return ZD_FAIL(kCls, method, "attributes", 15, attributes.getErrorMessage());
    }
  }

  // getTBSData puts each finished set back into m_pAttributes, so a second build finds the
  // attributes of the first one here. Those of its own types are skipped because they were made
  // afresh above; the others are carried over as their original bytes.
  if (m_pAttributes) {
    for (int i = 0; i < m_pAttributes->getCount(); ++i) {
      BinStr held(m_pAttributes->get(i));
      RAttribute attr;
      if (m_pAttributes->getStatus() != 0 || attr.fromASN1Object(held) != 0) {
        return ZD_FAIL(kCls, method, "m_pAttributes", 12, m_pAttributes->getErrorMessage());
      }
      if (isOwnAttribute(attr.getAttrType())) continue;
      if (attributes.add(held) != 0) {
        return ZD_FAIL(kCls, method, "m_pAttributes", 12, attributes.getErrorMessage());
      }
    }
  }

  out.clear();
  // No attributes is a success with an empty out, and getTBSData then leaves m_pAttributes as it
  // is.
  if (attributes.getCount() == 0) return 0;
  RAttributes attributesByDER;
  // The set has to be in DER order before it is signed: a verifier may re-encode the attributes as
  // DER, and another order would give another digest.
  if (BER2DER(attributes, attributesByDER) != 0) {
    return ZD_FAIL(kCls, method, "attributes", 13, m_bsErrorText);
  }
  const BinStr& setDer = attributesByDER.toASN1Object();
  if (attributesByDER.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "attributesByDER", 14, attributesByDER.getErrorMessage());
  }
  out = setDer;
  return 0;
}

// Orders the attributes by their complete encodings. With short lengths the length octet usually
// decides: content type (30 18), signing time (30 1C) and a 20-octet message digest (30 23) come
// out in that order, however they were added.
int PSignedData::BER2DER(const RAttributes& inAttrs, RAttributes& out) {
  RAttributes in(inAttrs);
  std::vector<BinStr> items;
  items.reserve(static_cast<size_t>(in.getCount()));
  for (int i = 0; i < in.getCount(); ++i) {
    items.emplace_back(in.get(i));
    if (in.getStatus() != 0) {
      return ZD_FAIL(kCls, "BER2DER", "pAttr_BER", 1, in.getErrorMessage());
    }
  }
  // The items are compared as whole encodings, tag and length included, so they are collected as
  // bytes first and not compared by attribute type.
  std::stable_sort(items.begin(), items.end(), derSetLess);
  for (const BinStr& item : items) {
    if (out.add(item) != 0) {
      return ZD_FAIL(kCls, "BER2DER", "pAttr_DER", 2, out.getErrorMessage());
    }
  }
  return 0;
}

// ---- signers

int PSignedData::addSignerCert(const BinStr& certDER, const BinStr& privateKeyInfoDER, int hashAlg) {
  const char* method = "addSignerCert";
  m_nHashAlg = hashAlg == 0 ? 5 : hashAlg;
  PAlgorithmUtil algUtil;
  BinStr digestOid;
  if (algUtil.code2oid(m_nHashAlg, digestOid, 0) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 1, algUtil.getErrorMessage());
  }
  if (addAlgToDigestAlgorithmIdentifiers(digestOid) != 0) {
    return ZD_FAIL(kCls, method, "this", 2, m_bsErrorText);
  }
  int rc = addSignerInfo(certDER, privateKeyInfoDER);
  if (rc != 0) {
    return ZD_FAIL(kCls, method, "this", rc, m_bsErrorText);
  }
  return appendCertificate(method, certDER, 5, 4, 5);
}

int PSignedData::addSignerInfo(const BinStr& certDER, const BinStr& privateKeyInfoDER) {
  const char* method = "addSignerInfo";
  BinStr tbs;
  // Must come before the signing and before the SignerInfo is filled: it yields the bytes to sign
  // and also leaves the matching attributes in m_pAttributes.
  if (getTBSData(certDER, tbs, hashAlgorithm()) != 0) {
    return ZD_FAIL(kCls, method, "this", 1, m_bsErrorText);
  }
  RCertificate cert(certDER);
  if (cert.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "cert", 2, cert.getErrorMessage());
  }
  // The certificate itself gives a KCDSA key its public part, and names
  // the pair in the key memo.
  PPrivateKey privateKey;
  BinStr signature;
  int rc = privateKey.genSignature(privateKeyInfoDER, hashAlgorithm(), tbs, signature, &certDER, true, 0, m_pKeyMemo);
  if (rc != 0) {
    // The key's own error code is passed on unchanged, so callers can tell a bad key from the
    // fixed codes used around it.
    return ZD_FAIL(kCls, method, "privateKey", rc, privateKey.getErrorMessage());
  }
  if (addSignerInfo(cert.getTBSCertificate(), signature) != 0) {
    return ZD_FAIL(kCls, method, "this", 5, m_bsErrorText);
  }
  return 0;
}

// Wraps a finished signature in a SignerInfo and files it. Both roads end here, and the signature
// must have been made over the last result of getTBSData, because m_pAttributes goes in beside it.
int PSignedData::addSignerInfo(RTBSCertificate& pTBSCert, const BinStr& signature) {
  const char* method = "addSignerInfo";
  RSignerInfo signerInfo;
  // Version 1 belongs to a signer named by issuer and serial number, the form set below.
  if (signerInfo.setVersion(1) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 10, signerInfo.getErrorMessage());
  }
  RIssuerAndSerialNumber issuerAndSerialNum;
  BinStr err;
  const int isnRc = zd::env::issuerAndSerialOf(pTBSCert, issuerAndSerialNum, err);
  if (isnRc != 0) {
    // The helper's codes are moved up by 10 to keep them apart from the others: a 3 becomes 13 and
    // is reported against the issuer and serial number, other values against the certificate.
    return ZD_FAIL(kCls, method, isnRc == 3 ? "issuerAndSerialNum" : "pTBSCert", 10 + isnRc, err);
  }
  RSignerIdentifier signerId;
  if (signerId.setIssuerAndSerialNumber(issuerAndSerialNum) != 0) {
    return ZD_FAIL(kCls, method, "signerId", 14, signerId.getErrorMessage());
  }
  if (signerInfo.setSid(signerId) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 15, signerInfo.getErrorMessage());
  }

  PAlgorithmUtil algUtil;
  BinStr digestOid;
  if (algUtil.code2oid(hashAlgorithm(), digestOid, 0) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 16, algUtil.getErrorMessage());
  }
  RAlgorithmIdentifier digestAlg;
  if (algUtil.makeDigestAlgID(digestOid, digestAlg) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 17, algUtil.getErrorMessage());
  }
  if (signerInfo.setDigestAlgorithm(digestAlg) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 17, signerInfo.getErrorMessage());
  }
  // An absent or empty set is left out altogether, which marks the signature as made directly over
  // the content.
  if (m_pAttributes && m_pAttributes->getCount() > 0 && signerInfo.setSignedAttres(*m_pAttributes) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 18, signerInfo.getErrorMessage());
  }

  RAlgorithmIdentifier& pAlgId = pTBSCert.getSubjectPublicKeyInfo().getAlgorithm();
  const BinStr keyAlgOid = pAlgId.getAlgorithm();
  if (pAlgId.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pAlgId", 2, pAlgId.getErrorMessage());
  }
  RAlgorithmIdentifier digestEncAlg;
  // The signature algorithm follows from two sources, the key type in the signer's certificate and
  // the hash in use, so the certificate must be the one that belongs to the signing key.
  if (algUtil.makeDigestEncAlgID(keyAlgOid, hashAlgorithm(), digestEncAlg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 20, algUtil.getErrorMessage());
  }
  if (signerInfo.setSignatureAlgorithm(digestEncAlg) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 21, signerInfo.getErrorMessage());
  }
  if (signerInfo.setSignature(signature) != 0) {
    return ZD_FAIL(kCls, method, "signerInfo", 22, signerInfo.getErrorMessage());
  }

  if (m_pSignedData) {
    // A loaded message is changed through a copy that is then set back. The new signer joins those
    // already present, and m_pSignerInfos stays out of it.
    RSignerInfos pSignerInfos(m_pSignedData->getSignerInfos());
    if (pSignerInfos.addSignerInfo(signerInfo) != 0 || m_pSignedData->setSignerInfos(pSignerInfos) != 0) {
      return ZD_FAIL(kCls, method, "pSignerInfos", 24, pSignerInfos.getErrorMessage());
    }
    return 0;
  }
  if (!m_pSignerInfos) {
    m_pSignerInfos.reset(new (std::nothrow) RSignerInfos());
    if (!m_pSignerInfos) {
      return ZD_FAIL(kCls, method, "m_pSignerInfos", 23, kNoMemory);
    }
  }
  if (m_pSignerInfos->addSignerInfo(signerInfo) != 0) {
    return ZD_FAIL(kCls, method, "pSignerInfos", 24, m_pSignerInfos->getErrorMessage());
  }
  return 0;
}

// Keeps one entry per hash: two signers with the same hash share it, a different hash adds a
// second. A loaded message is edited through the local copy, a new one directly in the member,
// which is created on first use.
int PSignedData::addAlgToDigestAlgorithmIdentifiers(const BinStr& digestOID) {
  const char* method = "addAlgToDigestAlgorithmIdentifiers";
  RDigestAlgorithmIdentifiers loaded;
  RDigestAlgorithmIdentifiers* pDigestAlgs = &loaded;
  if (m_pSignedData) {
    loaded = m_pSignedData->getDigestAlgorithms();
  } else {
    if (!m_pDigestAlgID) {
      m_pDigestAlgID.reset(new (std::nothrow) RDigestAlgorithmIdentifiers());
      if (!m_pDigestAlgID) {
        return ZD_FAIL(kCls, method, "m_pDigestAlgID", 1, kNoMemory);
      }
    }
    pDigestAlgs = m_pDigestAlgID.get();
  }
  for (int i = 0; i < pDigestAlgs->getCount(); ++i) {
    BinStr der(pDigestAlgs->getDigestAlgorithmIdentifier(i));
    if (pDigestAlgs->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pDigestAlgs", 2, pDigestAlgs->getErrorMessage());
    }
    RAlgorithmIdentifier algorithmId;
    if (algorithmId.fromASN1Object(der) != 0) {
      return ZD_FAIL(kCls, method, "algorithmId", 3, algorithmId.getErrorMessage());
    }
    const BinStr& oid = algorithmId.getAlgorithm();
    if (algorithmId.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "algorithmId", 4, algorithmId.getErrorMessage());
    }
    // Already listed, so nothing is written, and a loaded message keeps its list untouched.
    if (oid == digestOID) return 0;
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier alg;
  if (algUtil.makeDigestAlgID(digestOID, alg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
  }
  // The write back is needed for a loaded message alone; otherwise the pointer already leads to
  // the member.
  if (pDigestAlgs->addDigestAlgorithmIdentifier(alg) != 0 ||
      (m_pSignedData && m_pSignedData->setDigestAlgorithms(loaded) != 0)) {
    return ZD_FAIL(kCls, method, "pDigestAlgs", 6, pDigestAlgs->getErrorMessage());
  }
  return 0;
}

// Creates the set on first use. Null means the allocation failed and was already reported under
// createCode, so the caller just returns that code.
RCertificateSet* PSignedData::certSet(const char* method, int createCode) {
  if (!m_pCertSet) {
    m_pCertSet.reset(new (std::nothrow) RCertificateSet());
    if (!m_pCertSet) ZD_REPORT(kCls, method, "m_pCertSet", createCode, kNoMemory);
  }
  return m_pCertSet.get();
}

// The three codes come from the caller, along with the method name, so an error reads as the
// caller's own and needs no second report there.
int PSignedData::appendCertificate(const char* method, const BinStr& certDER, int wrapCode, int createCode,
                                   int appendCode) {
  RCertificateChoices certChoices;
  certChoices.setCertificateDER(certDER);
  if (certDER.isEmpty()) {
    return ZD_FAIL(kCls, method, "certChoices", wrapCode, "The certificate is empty.");
  }
  if (m_pSignedData) {
    RCertificateSet pCertSet;
    // Certificates are an optional field, so it is read only when its flag is set; otherwise the
    // new certificate starts an empty set.
    if (m_pSignedData->getOptionalFlags() & RSignedData::kCertificates) pCertSet = m_pSignedData->getCertificates();
    if (pCertSet.addCertificateChoices(certChoices) != 0 || m_pSignedData->setCertificates(pCertSet) != 0) {
      return ZD_FAIL(kCls, method, "pCertSet", appendCode, pCertSet.getErrorMessage());
    }
    return 0;
  }
  RCertificateSet* pCertSet = certSet(method, createCode);
  if (!pCertSet) return createCode;
  if (pCertSet->addCertificateChoices(certChoices) != 0) {
    return ZD_FAIL(kCls, method, "pCertSet", appendCode, pCertSet->getErrorMessage());
  }
  return 0;
}

// Adds CA certificates that the message does not carry yet. For a loaded message the work is done
// on a copy, so a failure halfway leaves the message as it was; for a new one, certificates added
// before the failure stay in the member.
int PSignedData::addCaPubs(const BinStr& caPubsDER) {
  const char* method = "addCaPubs";
  RPCaPubs caPubs;
  if (caPubs.fromASN1Object(caPubsDER) != 0) {
    return ZD_FAIL(kCls, method, "caPubs", 1, caPubs.getErrorMessage());
  }
  RCertificateSet loaded;
  RCertificateSet* pCertSet = &loaded;
  if (m_pSignedData) {
    if (m_pSignedData->getOptionalFlags() & RSignedData::kCertificates) loaded = m_pSignedData->getCertificates();
  } else {
    pCertSet = certSet(method, 2);
    if (!pCertSet) return 2;
  }
  if (caPubs.getCount() == 0) return 0;

  // The SHA-1 of every certificate already carried, grown as CA
  // certificates are added, so duplicates inside the list are caught too.
  QKHash hash;
  std::vector<BinStr> carried;
  for (int i = 0; i < pCertSet->getCount(); ++i) {
    BinStr der(pCertSet->getCertificateChoices(i));
    if (pCertSet->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pCertSet", 5, pCertSet->getErrorMessage());
    }
    RCertificateChoices certChoices;
    if (certChoices.fromASN1Object(der) != 0) {
      return ZD_FAIL(kCls, method, "certChoices", 6, certChoices.getErrorMessage());
    }
    // Only plain X.509 entries can be compared with the CA list, so a single entry of another kind
    // fails the whole call with code 7.
    if (certChoices.getBitMask() != RCertificateChoices::kCertificate) {
      return ZD_FAIL(kCls, method, "certChoices", 7, "Only X.509 certificate format supported.");
    }
    BinStr h;
    if (hash.DigestData(5, certChoices.getCertificate(), h) != 0) {
      return ZD_FAIL(kCls, method, "hash", 8, hash.getErrorMsg());
    }
    carried.push_back(h);
  }
  bool added = false;
  for (int i = 0; i < caPubs.getCount(); ++i) {
    BinStr caCert(caPubs.get(i));
    if (caPubs.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "caPubs", 3, caPubs.getErrorMessage());
    }
    BinStr h;
    if (hash.DigestData(5, caCert, h) != 0) {
      return ZD_FAIL(kCls, method, "hash", 4, hash.getErrorMsg());
    }
    // With A already carried, a list of A, B, B adds B once: A matches the starting hashes, and
    // the second B matches the hash pushed after the first. Duplicates are skipped before they are
    // parsed.
    if (std::find(carried.begin(), carried.end(), h) != carried.end()) continue;
    RCertificate cert(caCert);
    if (cert.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "cert", 9, cert.getErrorMessage());
    }
    RCertificateChoices certChoices;
    if (certChoices.setCertificate(cert) != 0) {
      return ZD_FAIL(kCls, method, "certChoices", 10, certChoices.getErrorMessage());
    }
    if (pCertSet->addCertificateChoices(certChoices) != 0) {
      return ZD_FAIL(kCls, method, "pCertSet", 11, pCertSet->getErrorMessage());
    }
    carried.push_back(h);
    added = true;
  }
  // Set back only if something new was found, so a list of known certificates does not alter the
  // loaded message.
  if (m_pSignedData && added && m_pSignedData->setCertificates(loaded) != 0) {
    return ZD_FAIL(kCls, method, "pCertSet", 11, m_pSignedData->getErrorMessage());
  }
  return 0;
}

// ---- the message

int PSignedData::makeSignedData(BinStr& out) {
  const char* method = "makeSignedData";
  if (m_pSignedData) {
    const BinStr& der = m_pSignedData->toASN1Object();
    if (m_pSignedData->getStatus() != 0) {
      return ZD_FAIL(kCls, method, "m_pSignedData", 14, m_pSignedData->getErrorMessage());
    }
    out = der;
  } else {
    RSignedData signedData;
    const bool pkcs7 = (m_ucOption & kPkcs7) != 0;
    const bool nonData = (m_ucContentFlags & kNonDataContent) != 0;
    // CMS ties the version to the content type: 3 for anything but id-data, otherwise 1. The
    // PKCS#7 form has version 1 in both cases.
    if (!pkcs7 && signedData.setVersion(nonData ? 3 : 1) != 0) {
      return ZD_FAIL(kCls, method, "signedData", nonData ? 1 : 2, signedData.getErrorMessage());
    }
    if (pkcs7 && signedData.setVersion(1) != 0) {
      return ZD_FAIL(kCls, method, "signedData", 4, signedData.getErrorMessage());
    }
    RDigestAlgorithmIdentifiers none;
    // With no hash registered yet, an empty list is written in its place.
    if (signedData.setDigestAlgorithms(m_pDigestAlgID ? *m_pDigestAlgID : none) != 0) {
      return ZD_FAIL(kCls, method, "signedData", 4, signedData.getErrorMessage());
    }
    const bool embedded = (m_ucOption & kDetached) == 0;
    // For id-data the two forms write the same octets but for an empty
    // content, which only the CMS form carries.
    const bool contentInfoForm = pkcs7 && (nonData || !embedded || m_bsContent.isEmpty());
    if (contentInfoForm) {
      RContentInfo contentInfo;
      if (contentInfo.setContentType(m_bsContentType) != 0) {
        return ZD_FAIL(kCls, method, "signedData", 7, contentInfo.getErrorMessage());
      }
      // Detached or empty content leaves the field out, so the ContentInfo then carries the type
      // alone.
      if (embedded && !m_bsContent.isEmpty()) {
        // Non-data content is already an encoded element and goes in as it stands; id-data is raw
        // octets and needs the OCTET STRING around it.
        if (nonData) {
          contentInfo.setContent(m_bsContent);
        } else {
          ASN1OctetString octStr;
          octStr.setValue(m_bsContent);
          contentInfo.setContent(octStr.toASN1Object());
        }
      }
      if (signedData.setContentInfo(contentInfo) != 0) {
        return ZD_FAIL(kCls, method, "signedData", 8, signedData.getErrorMessage());
      }
    } else {
      // Filled in place: a large content is not copied through the setter.
      REncapsulatedContentInfo& encapContInfo = signedData.getEncapContentInfo();
      if (encapContInfo.setContentType(m_bsContentType) != 0) {
        return ZD_FAIL(kCls, method, "encapContInfo", 5, encapContInfo.getErrorMessage());
      }
      // The record lives only here: it views the content (written once,
      // into the message) instead of holding a copy.
      if (embedded) encapContInfo.takeContent(BinStr::viewOf(m_bsContent, m_bsContent.data(), m_bsContent.getLength()));
    }
    if (m_pCertSet && signedData.setCertificates(*m_pCertSet) != 0) {
      return ZD_FAIL(kCls, method, "signedData", 9, signedData.getErrorMessage());
    }
    if (m_pSignerInfos && m_pSignerInfos->getCount() > 0 && signedData.setSignerInfos(*m_pSignerInfos) != 0) {
      return ZD_FAIL(kCls, method, "signedData", 12, signedData.getErrorMessage());
    }
    BinStr err;
    // Encodes and, if asked, wraps in one step. In the CMS form signedData views m_bsContent, so
    // that member must not change until this returns. Results 1, 2 and 3 map to the codes 13, 15
    // and 16 of this method.
    const int rc = encodeContent(signedData, (m_ucOption & kContentInfo) != 0, kSignedDataOid, out, err);
    if (rc != 0) {
      static const int kCodes[] = {0, 13, 15, 16};
      return ZD_FAIL(kCls, method, rc == 1 ? "signedData" : "contentInfo", kCodes[rc], err);
    }
    return 0;
  }
  // Reached by the loaded path alone; the other returned above with its wrapping done, and a
  // second one here would nest the message twice.
  if (m_ucOption & kContentInfo) return wrapInContentInfo(method, out, 15, 16);
  return 0;
}

// Uses out both as input and result: the bare SignedData goes in and the ContentInfo around it
// replaces it. On failure out keeps the bare form.
int PSignedData::wrapInContentInfo(const char* method, BinStr& out, int typeCode, int encodeCode) {
  RContentInfo contentInfo;
  if (contentInfo.setContentType(kSignedDataOid) != 0) {
    return ZD_FAIL(kCls, method, "contentInfo", typeCode, contentInfo.getErrorMessage());
  }
  contentInfo.setContent(out);
  const BinStr& der = contentInfo.toASN1Object();
  if (contentInfo.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "contentInfo", encodeCode, contentInfo.getErrorMessage());
  }
  out = der;
  return 0;
}

// Second step of the two-step road: adds the signer remembered by getTBSData with the given
// signature and encodes the message. For a new message the call can be repeated, and each repeat
// replaces the signer of the one before.
int PSignedData::composeSignedData(const BinStr& signature, BinStr& out) {
  const char* method = "composeSignedData";
  // Both copies exist only for the two-step road, where the members below
  // are all that a compose adds to.
  bool copied = true;
  // Copies the object, or empties the target if the source is null. The emptying matters on
  // restore: with no signers before the first compose, the second one must start from none as
  // well.
  auto copy = [&copied](const auto& from, auto& to) {
    using T = typename std::decay_t<decltype(from)>::element_type;
    to.reset(from ? new (std::nothrow) T(*from) : nullptr);
    copied = copied && (!from || to);
  };
  if (!m_pSignedData) {
    // The first call saves the state before its signer is added, later calls return to it.
    // Composing twice on an empty message therefore gives one signer, not two. The digest list
    // needs no saving for the same hash, as a repeated entry is skipped.
    if (!m_bComposed) {
      copy(m_pSignerInfos, m_pComposeSignerInfos);
      copy(m_pCertSet, m_pComposeCertSet);
      // Stays false if a copy failed, so the next call takes the saved state afresh instead of
      // restoring an incomplete one.
      m_bComposed = copied;
    } else {
      copy(m_pComposeSignerInfos, m_pSignerInfos);
      copy(m_pComposeCertSet, m_pCertSet);
    }
    if (!copied) {
      return ZD_FAIL(kCls, method, "m_pComposeSignerInfos", 9, kNoMemory);
    }
  }
  PAlgorithmUtil algUtil;
  BinStr digestOid;
  if (algUtil.code2oid(hashAlgorithm(), digestOid, 0) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 1, algUtil.getErrorMessage());
  }
  if (addAlgToDigestAlgorithmIdentifiers(digestOid) != 0) {
    return ZD_FAIL(kCls, method, "this", 2, m_bsErrorText);
  }
  RCertificate cert(m_bsSignerCert);
  if (cert.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "cert", 3, cert.getErrorMessage());
  }
  if (addSignerInfo(cert.getTBSCertificate(), signature) != 0) {
    return ZD_FAIL(kCls, method, "this", 4, m_bsErrorText);
  }
  int rc = appendCertificate(method, m_bsSignerCert, 5, 6, 7);
  // Returned without another report, since appendCertificate was given this method's name and
  // codes and has already reported.
  if (rc != 0) return rc;
  if (makeSignedData(out) != 0) {
    return ZD_FAIL(kCls, method, "this", 8, m_bsErrorText);
  }
  return 0;
}

// ---- existing messages

int PSignedData::getPureSigendData(const BinStr& der, BinStr& out) {
  Unwrapped message;
  int rc = unwrapSignedData(der, message);
  if (rc != 0) {
    return ZD_FAIL(kCls, "getPureSigendData", message.var, rc, message.text);
  }
  // Cuts the bare SignedData out of der, whether or not a ContentInfo stood around it. A bare
  // message leaves the wrapping option as the caller had set it.
  out = signedDataOf(der, message);
  // A message that came wrapped goes out wrapped again.
  if (message.wrapped) setOption(kContentInfo);
  return 0;
}

// Loads an existing message so that signers and certificates can be added. From here on a non-null
// m_pSignedData sends the other methods to the loaded record instead of the collecting members.
int PSignedData::setSignedData(const BinStr& der, const BinStr* content) {
  const char* method = "setSignedData";
  BinStr inner;
  int rc = getPureSigendData(der, inner);
  if (rc != 0) {
    return ZD_FAIL(kCls, method, "this", rc, m_bsErrorText);
  }
  m_pSignedData.reset(new (std::nothrow) RSignedData());
  if (!m_pSignedData) {
    return ZD_FAIL(kCls, method, "m_pSignedData", 1, kNoMemory);
  }
  if (m_pSignedData->fromASN1Object(inner) != 0) {
    return ZD_FAIL(kCls, method, "m_pSignedData", kNotSignedData, m_pSignedData->getErrorMessage());
  }
  if (m_pSignedData->getBitMask() == RSignedData::kCms) {
    REncapsulatedContentInfo& pContentInfo = m_pSignedData->getEncapContentInfo();
    const BinStr type = pContentInfo.getContentType();
    if (pContentInfo.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "pContentInfo", 5, pContentInfo.getErrorMessage());
    }
    m_bsContentType = type;
    // Content inside the message wins over the argument. The argument serves a detached message,
    // where a new signer needs the content to hash; with neither, the call fails with code 6.
    if (pContentInfo.getBitMask() & REncapsulatedContentInfo::kContent) {
      m_bsContent = pContentInfo.getContent();
    } else if (content != nullptr && !content->isEmpty()) {
      m_bsContent = *content;
    } else {
      return ZD_FAIL(kCls, method, "pContentInfo", 6,
                     "The SignedData does not contain contents. so, Set to be signed content.");
    }
    return 0;
  }
  RContentInfo& pContentInfo = m_pSignedData->getContentInfo();
  const BinStr type = pContentInfo.getContentType();
  if (pContentInfo.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "pContentInfo", 2, pContentInfo.getErrorMessage());
  }
  m_bsContentType = type;
  ASN1OctetString octStr;
  // In the PKCS#7 form the content must be an OCTET STRING; another kind of element fails with
  // code 3. Only its value is kept, as the digest does not cover the tag and length.
  if (octStr.fromASN1Object(pContentInfo.getContent()) != 0) {
    return ZD_FAIL(kCls, method, "octStr", 3, octStr.getErrorMessage());
  }
  m_bsContent = octStr.getValue();
  return 0;
}

// Adds a time stamp token to one signer of the given message and returns the new encoding. It
// works on a local record, so a message loaded by setSignedData is not touched. The result lives
// in m_bsResult until the next call; on failure it is empty and the code is in m_nStatus.
BinStr& PSignedData::setTimeStampToken(const BinStr& signedDataDER, int signerIndex, const BinStr& token) {
  const char* method = "setTimeStampToken";
  m_bsResult.clear();
  auto fail = [&](int code) -> BinStr& {
    m_nStatus = code;
    m_bsResult.clear();
    return m_bsResult;
  };
  BinStr inner;
  int rc = getPureSigendData(signedDataDER, inner);
  if (rc != 0) {
    ZD_REPORT(kCls, method, "this", rc, m_bsErrorText);
    return fail(rc);
  }
  RSignedData signedData;
  if (signedData.fromASN1Object(inner) != 0) {
    ZD_REPORT(kCls, method, "signedData", 1, signedData.getErrorMessage());
    return fail(1);
  }
  RSignerInfos& pSignerInfos = signedData.getSignerInfos();
  const BinStr target(pSignerInfos.getSignerInfo(signerIndex));
  if (pSignerInfos.getStatus() != 0) {
    ZD_REPORT(kCls, method, "pSignerInfos", 2, pSignerInfos.getErrorMessage());
    return fail(2);
  }
  RSignerInfo signerInfo(target);
  if (signerInfo.getStatus() != 0) {
    ZD_REPORT(kCls, method, "pSignerInfos", 3, signerInfo.getErrorMessage());
    return fail(3);
  }
  RAttributes pUnsignedAttrs;
  // Unsigned attributes lie outside the signature, so adding one keeps the signer's signature
  // valid. The field is optional and starts empty if the signer has none.
  if (signerInfo.getBitMask() & RSignerInfo::kUnsignedAttrs) pUnsignedAttrs = signerInfo.getUnsignedAttrs();
  for (int i = 0; i < pUnsignedAttrs.getCount(); ++i) {
    RAttribute attr;
    if (attr.fromASN1Object(BinStr(pUnsignedAttrs.get(i))) != 0) {
      ZD_REPORT(kCls, method, "attr", 4, attr.getErrorMessage());
      return fail(4);
    }
    // A signer takes one token at most; a second is refused with code 5 and does not replace the
    // first.
    if (attr.getAttrType() == kTimeStampTokenAttr) {
      ZD_REPORT(kCls, method, "attr", 5, "The signer already have a TimeStampToken.");
      return fail(5);
    }
  }
  RAttribute attribute;
  if (attribute.setAttrType(kTimeStampTokenAttr) != 0 || attribute.addAttrValue(token) != 0) {
    ZD_REPORT(kCls, method, "attribute", 6, attribute.getErrorMessage());
    return fail(6);
  }
  if (pUnsignedAttrs.add(attribute) != 0) {
    ZD_REPORT(kCls, method, "pUnsignedAttrs", 7, pUnsignedAttrs.getErrorMessage());
    return fail(7);
  }
  if (signerInfo.setUnsignedAttrs(pUnsignedAttrs) != 0) {
    ZD_REPORT(kCls, method, "pUnsignedAttrs", 8, signerInfo.getErrorMessage());
    return fail(8);
  }
  // The other signers go over as the bytes they came in.
  RSignerInfos rebuilt;
  // Goes through the signers in their old order, so each keeps its index and signerIndex still
  // points to the same one afterwards.
  for (int i = 0; i < pSignerInfos.getCount(); ++i) {
    if (i == signerIndex) {
      if (rebuilt.addSignerInfo(signerInfo) != 0) {
        ZD_REPORT(kCls, method, "pUnsignedAttrs", 9, rebuilt.getErrorMessage());
        return fail(9);
      }
      continue;
    }
    const BinStr der(pSignerInfos.getSignerInfo(i));
    // Parsed only to make sure the entry is a readable SignerInfo; the original bytes are what is
    // added, since encoding again could change octets that its signature covers.
    RSignerInfo oldSignerInfo(der);
    if (pSignerInfos.getStatus() != 0 || oldSignerInfo.getStatus() != 0) {
      ZD_REPORT(kCls, method, "oldSignerInfo", 10, oldSignerInfo.getErrorMessage());
      return fail(10);
    }
    if (rebuilt.add(der) != 0) {
      ZD_REPORT(kCls, method, "pUnsignedAttrs", 11, rebuilt.getErrorMessage());
      return fail(11);
    }
  }
  if (signedData.setSignerInfos(rebuilt) != 0) {
    ZD_REPORT(kCls, method, "signedData", 12, signedData.getErrorMessage());
    return fail(12);
  }
  BinStr out = signedData.toASN1Object();
  if (signedData.getStatus() != 0) {
    ZD_REPORT(kCls, method, "signedData", 13, signedData.getErrorMessage());
    return fail(13);
  }
  // getPureSigendData turned the option on if the input came wrapped, so the output has the same
  // outer form as the input. The result is stored only after this step, so a failed wrapping
  // returns nothing.
  if ((m_ucOption & kContentInfo) && (rc = wrapInContentInfo(method, out, 14, 15)) != 0) return fail(rc);
  m_nStatus = 0;
  m_bsResult = out;
  return m_bsResult;
}
