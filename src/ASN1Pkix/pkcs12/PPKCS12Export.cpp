// Writing a PFX (RFC 7292, password privacy and integrity): key bags in a
// plain safe, each shrouded; the certificates in one encrypted safe; the
// CRLs in a plain safe; the MAC over the AuthenticatedSafe.
#include <cstring>

#include "base/Base64.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs12/RCertBag.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"
#include "src/ASN1Pkix/pkcs12/Pkcs12Oids.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"

namespace {

constexpr const char* kCls = "PPKCS12";
constexpr const char* kMake = "makePKCS12Data";

}  // namespace

int PPKCS12::setKeyAndCert(const BinStr& privateKeyInfo, const BinStr& cert) {
  // Creating the table here is also what lets makePKCS12Data pass its first check.
  PKCS12Key* table = keyTable();
  if (!table) {
    return ZD_FAIL(kCls, "setKeyAndCert", "m_nKeyCount", 1, "The memory allocation is failed.");
  }
  if (m_nKeyCount >= kKeyTableSize) {
    return ZD_FAIL(kCls, "setKeyAndCert", "m_nKeyCount", 2, "You can only set 10 certificates and keys.");
  }
  RPrivateKeyInfo privateKeyInfoRecord;
  // Parsed only to refuse bytes that are not a PrivateKeyInfo; the entry keeps them as given. The
  // certificate is not examined until addCertBag looks at its first octet during export.
  if (privateKeyInfoRecord.fromASN1Object(privateKeyInfo) != 0) {
    return ZD_FAIL(kCls, "setKeyAndCert", "privateKeyInfo", 3, privateKeyInfoRecord.getErrorMessage());
  }
  PKCS12Key& entry = table[m_nKeyCount];
  // An OCTET STRING of four bytes with the pair's number first: 04 04 01 00 00 00 for the first
  // pair. The table limit keeps the number between 1 and 10, so it fits its byte.
  const unsigned char id[] = {0x04, 0x04, static_cast<unsigned char>(m_nKeyCount + 1), 0, 0, 0};
  entry.m_bsId.setData(id, sizeof id);
  entry.m_bsKey = privateKeyInfo;
  entry.m_bsCert = cert;
  // Raised last, so a refused pair leaves the count and the table's entries as they were.
  ++m_nKeyCount;
  return 0;
}

namespace {

// Appends one element to a list made on first use (null: no memory).
int appendTo(PPKCS12& self, ASN1Sequence* list, const BinStr& element, const char* method, const char* var) {
  // The null test comes first because the list getters return null when memory runs out.
  if (!list || list->addComponent(element, -1) != 0) {
    self.ZD_REPORT(kCls, method, var, 1, "The memory allocation is failed.");
    return 1;
  }
  return 0;
}

}  // namespace

int PPKCS12::setOtherCertificate(const BinStr& cert) {
  // The import also files certificates without a localKeyId through this method.
  return appendTo(*this, otherCertList(), cert, "setOtherCertificate", "m_pASNOtherCert");
}

// The first call creates the list, and its existence is what makes the export write a CRL safe.
int PPKCS12::setCRL(const BinStr& crl) { return appendTo(*this, crlList(), crl, "setCRL", "m_pASNCrl"); }

namespace {

// The TLV of an OCTET STRING holding octets.
BinStr octetString(const BinStr& octets) {
  ASN1OctetString o;
  o.setValue(octets);
  return o.toASN1Object();
}

}  // namespace

// A certificate's bag: x509Certificate for X.509 DER, sdsiCertificate (the
// PEM text in an OCTET STRING) for a WTLS certificate; localKeyId when id
// is not empty.  0, or the step's code: codes.unknown for a certificate of
// neither kind, codes.pem, codes.append.
int PPKCS12::addCertBag(const BinStr& cert, const BinStr& id, RSafeContents& safe, const CertBagCodes& codes) {
  unsigned char first = 0;
  cert.getAt(0, &first);
  BinStr contents;
  RCertBag certBag;
  // 0x30 is the DER tag of a SEQUENCE. An empty certificate matches neither branch and ends as an
  // unknown type, so a pair stored without a certificate stops the export.
  if (!cert.isEmpty() && first == 0x30) {
    certBag.setCertId(zd::p12::kX509Certificate);
    contents = cert;
  } else if (!cert.isEmpty() && first == 0x01) {
    certBag.setCertId(zd::p12::kSdsiCertificate);
    // ProcessData undoes this with pemDecodeTyped and the same PEM type, so the two must change
    // together.
    if (pemEncode(PEM_WTLS_CERTIFICATE, cert, contents) != 0) {
      return ZD_FAIL(kCls, kMake, "pemEncode", codes.pem, "PEM Encoding is failed.");
    }
  } else {
    return ZD_FAIL(kCls, kMake, "bsCert", codes.unknown, "Unknown Cert Type.");
  }
  certBag.setCertValue(octetString(contents));
  RSafeBag bag;
  bag.setBagId(zd::p12::kCertBag);
  bag.setBagValue(certBag.toASN1Object());
  // The same id is put on the pair's key bag, and the import joins the two by comparing these
  // bytes. A bag without it is filed among the other certificates.
  if (!id.isEmpty()) {
    RAttribute localKeyId;
    localKeyId.setAttrType(zd::p12::kLocalKeyId);
    localKeyId.addAttrValue(id);
    bag.addBagAttributes(localKeyId);
  }
  // The status is read after toASN1Object() has run above, so that it covers the encoding too.
  if (certBag.getStatus() != 0 || safe.add(bag) != 0) {
    return ZD_FAIL(kCls, kMake, "certSafeContents", codes.append, safe.getErrorMessage());
  }
  return 0;
}

// ContentInfo { data, [0] OCTET STRING holding der }.
static int dataContentInfo(const BinStr& der, RContentInfo& ci) {
  if (ci.setContentType(zd::p12::kData) != 0) return 1;
  ci.setContent(octetString(der));
  return 0;
}

// AlgorithmIdentifier { oid, PBEParameter { salt, iterations } }.
static int pbeAlgorithm(const BinStr& oid, const BinStr& salt, int iterations, RAlgorithmIdentifier& alg) {
  RPBEParameter pbe;
  pbe.setSalt(salt);
  pbe.setIterationCount(iterations);
  const BinStr& params = pbe.toASN1Object();
  // Tests pbe after it was encoded and before params goes into alg, so a failed encoding is not
  // passed on.
  if (pbe.getStatus() != 0 || alg.setAlgorithm(oid, true) != 0) return 1;
  alg.setParameters(params);
  return 0;
}

int PPKCS12::makePKCS12Data(BinStr& out) {
  // After reset() the table exists with no entries: this check passes and the key loop runs zero
  // times.
  if (!m_pPKCS12Key) {
    return ZD_FAIL(kCls, kMake, "m_pPKCS12Key", 1, "First use setKeyAndCert.");
  }
  RAuthenticatedSafe authenticatedSafe;

  // Key bags.
  RSafeContents keySafe;
  for (int i = 0; i < m_nKeyCount; ++i) {
    const PKCS12Key& entry = m_pPKCS12Key[i];
    RPrivateKeyInfo check;
    // An imported entry may hold a certificate whose key never came. Parsing again keeps its empty
    // m_bsKey from being shrouded as if it were a key.
    if (check.fromASN1Object(entry.m_bsKey) != 0) {
      return ZD_FAIL(kCls, kMake, "privateKeyInfo", 2, check.getErrorMessage());
    }
    BinStr cipherText, salt;
    // Each key gets its own salt. After an import the algorithm is that of the last shrouded key
    // opened, while the iteration count is this object's own and not the file's.
    if (encrypt(m_bsKeyBagAlgorithm, m_bsPassword, m_nIterationCount, entry.m_bsKey, cipherText, salt) != 0) {
      return ZD_FAIL(kCls, kMake, "encrypt", 3, m_bsErrorText);
    }
    RAlgorithmIdentifier alg;
    // Must carry the very OID, salt and count given to encrypt: with the password, they are all a
    // reader has to derive key and IV again.
    if (pbeAlgorithm(m_bsKeyBagAlgorithm, salt, m_nIterationCount, alg) != 0) {
      return ZD_FAIL(kCls, kMake, "algorithmIdentifier", 4, alg.getErrorMessage());
    }
    REncryptedPrivateKeyInfo shrouded;
    if (shrouded.setEncryptionAlgorithm(alg) != 0) {
      return ZD_FAIL(kCls, kMake, "encryptedPrivateKeyInfo", 5, shrouded.getErrorMessage());
    }
    shrouded.setEncryptedData(cipherText);
    RAttribute localKeyId;
    // m_bsId is already a complete TLV and goes in as it stands, without another OCTET STRING
    // around it.
    if (localKeyId.setAttrType(zd::p12::kLocalKeyId) != 0 || localKeyId.addAttrValue(entry.m_bsId) != 0) {
      return ZD_FAIL(kCls, kMake, "localKeyId", 7, localKeyId.getErrorMessage());
    }
    RSafeBag bag;
    bag.setBagId(zd::p12::kShroudedKeyBag);
    bag.setBagValue(shrouded.toASN1Object());
    if (shrouded.getStatus() != 0) {
      return ZD_FAIL(kCls, kMake, "encryptedPrivateKeyInfo", 6, shrouded.getErrorMessage());
    }
    if (bag.addBagAttributes(localKeyId) != 0) {
      return ZD_FAIL(kCls, kMake, "safeBag", 9, bag.getErrorMessage());
    }
    if (keySafe.add(bag) != 0) {
      return ZD_FAIL(kCls, kMake, "keySafeContents", 10, keySafe.getErrorMessage());
    }
  }

  // Certificate bags: the pairs' first, then the others.
  RSafeContents certSafe;
  for (int i = 0; i < m_nKeyCount; ++i) {
    const PKCS12Key& entry = m_pPKCS12Key[i];
    // addCertBag has already reported the failure. The codes passed here differ from those for the
    // other certificates below, so the result tells which group failed.
    if (const int code = addCertBag(entry.m_bsCert, entry.m_bsId, certSafe, {16, 14, 21})) return code;
  }
  if (m_pASNOtherCert) {
    for (int i = 0; i < m_pASNOtherCert->getComponentCount(); ++i) {
      const BinStr cert = m_pASNOtherCert->getComponent(i);
      // The empty id leaves out the localKeyId attribute, as these certificates belong to no key.
      if (const int code = addCertBag(cert, BinStr(), certSafe, {28, 26, 31})) return code;
    }
  }
  const BinStr certSafeDer = certSafe.toASN1Object();
  BinStr cipherText, salt;
  // The certificates are encrypted together, under one salt. The plaintext is the bare
  // SafeContents, with no OCTET STRING around it, and readEncryptedSafe parses the decrypted bytes
  // that way.
  if (encrypt(m_bsCertSafeAlgorithm, m_bsPassword, m_nIterationCount, certSafeDer, cipherText, salt) != 0) {
    return ZD_FAIL(kCls, kMake, "encrypt", 32, m_bsErrorText);
  }
  RAlgorithmIdentifier alg;
  if (pbeAlgorithm(m_bsCertSafeAlgorithm, salt, m_nIterationCount, alg) != 0) {
    return ZD_FAIL(kCls, kMake, "algorithmIdentifier", 33, alg.getErrorMessage());
  }
  REncryptedContentInfo eci;
  eci.setContentType(zd::p12::kData);
  if (eci.setContentEncryptionAlgorithm(alg) != 0) {
    return ZD_FAIL(kCls, kMake, "encryptedContentInfo", 36, eci.getErrorMessage());
  }
  eci.setEncryptedContent(cipherText);
  REncryptedData encryptedData;
  encryptedData.setVersion(0);
  if (encryptedData.setEncryptedContentInfo(eci) != 0) {
    return ZD_FAIL(kCls, kMake, "encryptedData", 39, encryptedData.getErrorMessage());
  }

  RContentInfo keySafeInfo, certSafeInfo;
  // The key safe is added ahead of the certificate safe below. On import its last bag, a shrouded
  // key, sets m_bFirstSafeDone, and the certificates that follow complete the entries already
  // made.
  dataContentInfo(keySafe.toASN1Object(), keySafeInfo);
  certSafeInfo.setContentType(zd::p12::kEncryptedData);
  // The EncryptedData structure is itself the content, unlike a data safe, whose DER is wrapped in
  // an OCTET STRING by dataContentInfo.
  certSafeInfo.setContent(encryptedData.toASN1Object());
  if (encryptedData.getStatus() != 0) {
    return ZD_FAIL(kCls, kMake, "encryptedData", 44, encryptedData.getErrorMessage());
  }
  if (authenticatedSafe.add(keySafeInfo) != 0 || authenticatedSafe.add(certSafeInfo) != 0) {
    return ZD_FAIL(kCls, kMake, "authenticatedSafe", 45, authenticatedSafe.getErrorMessage());
  }

  // CRL bags, when a list exists (even an empty one).
  if (m_pASNCrl) {
    RSafeContents crlSafe;
    for (int i = 0; i < m_pASNCrl->getComponentCount(); ++i) {
      RCRLBag crlBag;
      crlBag.setCrlId(zd::p12::kX509Crl);
      // CRL bags get no localKeyId: the import adds them to its CRL list without pairing.
      crlBag.setCrlValue(octetString(BinStr(m_pASNCrl->getComponent(i))));
      RSafeBag bag;
      bag.setBagId(zd::p12::kCrlBag);
      bag.setBagValue(crlBag.toASN1Object());
      if (crlBag.getStatus() != 0 || crlSafe.add(bag) != 0) {
        return ZD_FAIL(kCls, kMake, "crlSafeContents", 53, crlSafe.getErrorMessage());
      }
    }
    RContentInfo crlSafeInfo;
    dataContentInfo(crlSafe.toASN1Object(), crlSafeInfo);
    if (authenticatedSafe.add(crlSafeInfo) != 0) {
      return ZD_FAIL(kCls, kMake, "authenticatedSafe", 58, authenticatedSafe.getErrorMessage());
    }
  }

  // The authSafe, and the MAC over the AuthenticatedSafe's DER.
  const BinStr macData = authenticatedSafe.toASN1Object();
  if (authenticatedSafe.getStatus() != 0) {
    return ZD_FAIL(kCls, kMake, "authenticatedSafe", 60, authenticatedSafe.getErrorMessage());
  }
  RContentInfo authSafe;
  dataContentInfo(macData, authSafe);
  RPFX pfx;
  // readPFX refuses any other version.
  pfx.setVersion(3);
  if (pfx.setAuthSafe(authSafe) != 0) {
    return ZD_FAIL(kCls, kMake, "pfx", 63, pfx.getErrorMessage());
  }
  BinStr mac, macSalt;
  // The MAC has its own salt and iteration count, apart from those of the bags.
  if (makeMac(m_bsPassword, m_nMacIterationCount, macData, mac, macSalt) != 0) {
    return ZD_FAIL(kCls, kMake, "makeMac", 64, m_bsErrorText);
  }
  RAlgorithmIdentifier sha1;
  // Names the hash beneath the HMAC and the key derivation; checkMac refuses any other OID.
  sha1.setAlgorithm(zd::p12::kSha1, true);
  RDigestInfo digestInfo;
  if (digestInfo.setDigestAlgorithm(sha1) != 0) {
    return ZD_FAIL(kCls, kMake, "digestInfo", 66, digestInfo.getErrorMessage());
  }
  // The digest field holds the HMAC value, not a plain hash of the data.
  digestInfo.setDigest(mac);
  RMacData macDataRecord;
  if (macDataRecord.setMac(digestInfo) != 0) {
    return ZD_FAIL(kCls, kMake, "macData", 67, macDataRecord.getErrorMessage());
  }
  macDataRecord.setMacSalt(macSalt);
  // Has to be the count makeMac was given, or a reader would derive another MAC key.
  macDataRecord.setIterations(m_nMacIterationCount);
  if (pfx.setMacData(macDataRecord) != 0) {
    return ZD_FAIL(kCls, kMake, "pfx", 68, pfx.getErrorMessage());
  }
  const BinStr& der = pfx.toASN1Object();
  if (pfx.getStatus() != 0) {
    // Only this last failure clears out; the earlier ones return with the caller's value
    // untouched.
    out.clear();
    return ZD_FAIL(kCls, kMake, "pfx", 69, pfx.getErrorMessage());
  }
  out = der;
  return 0;
}
