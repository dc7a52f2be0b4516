// Reading a PFX (RFC 7292, password privacy and integrity).  The MAC is
// checked before any bag is opened, and a PFX that fails anywhere leaves
// nothing behind: the key table and the lists are emptied (and wiped).
//
// Pairing: while m_bFirstSafeDone is 0 every key or certificate bag with a
// localKeyId makes a new entry; afterwards such bags complete the entry of
// the same localKeyId.  The flag is set after a plain safe whose last bag is
// a shrouded key and after every encrypted safe, so the usual layouts (key
// safe first, or certificate safe first) pair up either way.
#include "base/Base64.h"
#include "src/ASN1/ASN1OctetString.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs12/Pkcs12Oids.h"
#include "src/ASN1Pkix/pkcs12/RCertBag.h"
#include "src/ASN1Pkix/pkcs12/RPFX.h"
#include "src/ASN1Pkix/pkcs12/RSafeBag.h"
#include "src/ASN1Pkix/pkcs5/RPBEParameter.h"

namespace {

constexpr const char* kCls = "PPKCS12";
constexpr const char* kSet = "setPKCS12Data";
constexpr const char* kProcess = "ProcessData";

// The contents of a data content's OCTET STRING (segments joined); false
// when the content is no OCTET STRING.
bool dataOctets(const BinStr& content, BinStr& out, BinStr& err) {
  ASN1OctetString o;
  if (o.fromASN1Object(content) != 0) {
    err = o.getErrorMessage();
    return false;
  }
  out = o.getValue();
  return true;
}

}  // namespace

bool PPKCS12::isPbe(const BinStr& oid) {
  int cipher = 0, mode = 0, keyLength = 0;
  BinStr kept(m_bsErrorText);
  const bool known = getAlgorithm(oid, cipher, mode, keyLength) == 0;
  m_bsErrorText = kept;
  return known;
}

int PPKCS12::setPKCS12Data(const BinStr& pfx) {
  const int rc = readPFX(pfx);
  if (rc != 0) reset();
  return rc;
}

int PPKCS12::readPFX(const BinStr& der) {
  reset();
  RPFX pfx;
  if (pfx.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, kSet, "pfx", 1, pfx.getErrorMessage());
  }
  if (pfx.getVersion() != 3) {
    return ZD_FAIL(kCls, kSet, "pfx", 2, "pfx version must be 3.");
  }
  RContentInfo& authSafe = pfx.getAuthSafe();
  const BinStr authSafeType = authSafe.getContentType();
  if (authSafe.getStatus() != 0) {
    return ZD_FAIL(kCls, kSet, "authSafe", 3, authSafe.getErrorMessage());
  }
  // Only the password-integrity form, whose authSafe is data, is read.
  if (authSafeType != zd::p12::kData) {
    return ZD_FAIL(kCls, kSet, "authSafe", 3,
                   zd::format("bsAuthSafeType(%s) is not data.", authSafeType.c_str()));
  }
  BinStr macData, err;
  if (!dataOctets(authSafe.getContent(), macData, err)) {
    return ZD_FAIL(kCls, kSet, "authSafe", 4, err);
  }
  if (pfx.getBitMask() & RPFX::kMacData) {
    if (const int code = checkMac(pfx, macData)) return code;
  }
  RAuthenticatedSafe authenticatedSafe;
  if (authenticatedSafe.fromASN1Object(macData) != 0) {
    return ZD_FAIL(kCls, kSet, "authenticatedSafe", 6, authenticatedSafe.getErrorMessage());
  }
  for (int i = 0; i < authenticatedSafe.getCount(); ++i) {
    RContentInfo safe;
    if (safe.fromASN1Object(authenticatedSafe.get(i)) != 0) {
      return ZD_FAIL(kCls, kSet, "contentInfo", 7, safe.getErrorMessage());
    }
    const BinStr type = safe.getContentType();
    if (safe.getStatus() != 0) {
      return ZD_FAIL(kCls, kSet, "contentInfo", 8, safe.getErrorMessage());
    }
    int code = 0;
    if (type == zd::p12::kData) {
      code = readPlainSafe(safe.getContent());
    } else if (type == zd::p12::kEncryptedData) {
      code = readEncryptedSafe(safe.getContent());
    } else {
      ZD_REPORT(kCls, kSet, "bsSafeContentsType", 33,
                zd::format("bsSafeContentsType(%s) is unknown safe content type.", type.c_str()));
      code = 33;
    }
    if (code != 0) return code;
  }
  return 0;
}

int PPKCS12::checkMac(RPFX& pfx, const BinStr& macData) {
  RMacData& mac = pfx.getMacData();
  RAlgorithmIdentifier& alg = mac.getMac().getDigestAlgorithm();
  const BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kCls, kSet, "digestAlgorithm", 34, alg.getErrorMessage());
  }
  // The key derivation and the HMAC are SHA-1's: a MAC named otherwise is
  // one this object cannot check, and it is not taken as checked.
  if (oid != zd::p12::kSha1) {
    return ZD_FAIL(kCls, kSet, "digestAlgorithm", 34,
                   zd::format("The MAC algorithm(%s) is not supported.", oid.c_str()));
  }
  const int rc = verifyMac(m_bsPassword, mac.getMacSalt(), mac.getIterations(), macData, mac.getMac().getDigest());
  if (rc == 0) return 0;
  // A MAC that does not match is what a wrong password gives: it is
  // reported as the failed decryption, since the MAC is checked first.
  const int code = rc == 2 ? 4122 : 35;
  return ZD_FAIL(kCls, kSet, "verifyMac", code, m_bsErrorText);
}

int PPKCS12::openShroudedKey(const char* method, const BinStr& bagValue, BinStr& key, int code) {
  REncryptedPrivateKeyInfo shrouded;
  if (shrouded.fromASN1Object(bagValue) != 0) {
    return ZD_FAIL(kCls, method, "encryptedPrivateKeyInfo", code, shrouded.getErrorMessage());
  }
  RAlgorithmIdentifier& alg = shrouded.getEncryptionAlgorithm();
  const BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "encryptionAlgorithm", code, alg.getErrorMessage());
  }
  m_bsKeyBagAlgorithm = oid;
  if (!isPbe(oid)) return decrypt(oid, m_bsPassword, BinStr(), 0, BinStr(), key);
  RPBEParameter pbe;
  if (pbe.fromASN1Object(alg.getParameters()) != 0) {
    return ZD_FAIL(kCls, method, "pbeParameter", code, pbe.getErrorMessage());
  }
  if (const int rc = decrypt(oid, m_bsPassword, pbe.getSalt(), pbe.getIterationCount(), shrouded.getEncryptedData(), key)) {
    return rc;
  }
  // A padding that happens to fit does not make the plaintext a key: what
  // is filed and handed out is a PrivateKeyInfo or nothing.
  RPrivateKeyInfo info;
  if (info.fromASN1Object(key) != 0) {
    key.clear();
    return ZD_FAIL(kCls, method, "privateKeyInfo", code, info.getErrorMessage());
  }
  return 0;
}

int PPKCS12::readPlainSafe(const BinStr& content) {
  BinStr der, err;
  if (!dataOctets(content, der, err)) {
    return ZD_FAIL(kCls, kSet, "safeContents", 10, err);
  }
  RSafeContents safe;
  if (safe.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, kSet, "safeContents", 11, safe.getErrorMessage());
  }
  bool lastWasKey = false;
  for (int i = 0; i < safe.getCount(); ++i) {
    RSafeBag bag;
    if (bag.fromASN1Object(safe.get(i)) != 0) {
      return ZD_FAIL(kCls, kSet, "safeBag", 13, bag.getErrorMessage());
    }
    const BinStr bagId = bag.getBagId();
    if (bag.getStatus() != 0) {
      return ZD_FAIL(kCls, kSet, "safeBag", 14, bag.getErrorMessage());
    }
    // The first localKeyId counts.
    BinStr localKeyId;
    for (int a = 0; a < bag.getBagAttributeCount() && localKeyId.isEmpty(); ++a) {
      RAttribute attr;
      if (attr.fromASN1Object(bag.getBagAttributes(a)) != 0) {
        return ZD_FAIL(kCls, kSet, "attribute", 15, attr.getErrorMessage());
      }
      if (attr.getAttrType() == zd::p12::kLocalKeyId) {
        localKeyId = attr.getAttrValue(0);
        if (attr.getStatus() != 0) {
          return ZD_FAIL(kCls, kSet, "attribute", 17, attr.getErrorMessage());
        }
      }
    }
    lastWasKey = bagId == zd::p12::kShroudedKeyBag;
    if (lastWasKey) {
      BinStr key;
      if (const int code = openShroudedKey(kSet, bag.getBagValue(), key, 18)) return code;
      if (ProcessData(bagId, key, localKeyId) != 0) {
        return ZD_FAIL(kCls, kSet, "ProcessData", 20, m_bsErrorText);
      }
    } else if (ProcessData(bagId, bag.getBagValue(), localKeyId) != 0) {
      return ZD_FAIL(kCls, kSet, "ProcessData", 21, m_bsErrorText);
    }
  }
  if (lastWasKey) m_bFirstSafeDone = 1;
  return 0;
}

int PPKCS12::readEncryptedSafe(const BinStr& content) {
  REncryptedData encryptedData;
  if (encryptedData.fromASN1Object(content) != 0) {
    return ZD_FAIL(kCls, kSet, "encryptedData", 21, encryptedData.getErrorMessage());
  }
  REncryptedContentInfo& eci = encryptedData.getEncryptedContentInfo();
  RAlgorithmIdentifier& alg = eci.getContentEncryptionAlgorithm();
  const BinStr oid = alg.getAlgorithm();
  if (alg.getStatus() != 0) {
    return ZD_FAIL(kCls, kSet, "contentEncryptionAlgorithm", 22, alg.getErrorMessage());
  }
  BinStr plain;
  if (!isPbe(oid)) return decrypt(oid, m_bsPassword, BinStr(), 0, BinStr(), plain);
  RPBEParameter pbe;
  if (pbe.fromASN1Object(alg.getParameters()) != 0) {
    return ZD_FAIL(kCls, kSet, "pbeParameter", 23, pbe.getErrorMessage());
  }
  const BinStr cipherText = eci.getEncryptedContent();
  if (eci.getStatus() != 0) {
    return ZD_FAIL(kCls, kSet, "encryptedContent", 25, eci.getErrorMessage());
  }
  if (const int code = decrypt(oid, m_bsPassword, pbe.getSalt(), pbe.getIterationCount(), cipherText, plain)) {
    return code;
  }
  RSafeContents safe;
  if (safe.fromASN1Object(plain) != 0) {
    return ZD_FAIL(kCls, kSet, "safeContents", 27, safe.getErrorMessage());
  }
  for (int i = 0; i < safe.getCount(); ++i) {
    RSafeBag bag;
    if (bag.fromASN1Object(safe.get(i)) != 0) {
      return ZD_FAIL(kCls, kSet, "safeBag", 28, bag.getErrorMessage());
    }
    const BinStr bagId = bag.getBagId();
    if (bag.getStatus() != 0) {
      return ZD_FAIL(kCls, kSet, "safeBag", 29, bag.getErrorMessage());
    }
    if (bagId == zd::p12::kCertBag) m_bsCertSafeAlgorithm = oid;
    // The last localKeyId counts.
    BinStr localKeyId;
    for (int a = 0; a < bag.getBagAttributeCount(); ++a) {
      RAttribute attr;
      if (attr.fromASN1Object(bag.getBagAttributes(a)) != 0) {
        return ZD_FAIL(kCls, kSet, "attribute", 30, attr.getErrorMessage());
      }
      if (attr.getAttrType() == zd::p12::kLocalKeyId) {
        localKeyId = attr.getAttrValue(0);
        if (attr.getStatus() != 0) {
          return ZD_FAIL(kCls, kSet, "attribute", 31, attr.getErrorMessage());
        }
      }
    }
    // A shrouded key is opened wherever it stands.
    BinStr value = bag.getBagValue();
    if (bagId == zd::p12::kShroudedKeyBag) {
      BinStr key;
      if (const int code = openShroudedKey(kSet, value, key, 32)) return code;
      value = key;
    }
    if (ProcessData(bagId, value, localKeyId) != 0) {
      return ZD_FAIL(kCls, kSet, "ProcessData", 32, m_bsErrorText);
    }
  }
  m_bFirstSafeDone = 1;
  return 0;
}

namespace {

// The entry whose localKeyId is id; null when none (an empty id never
// matches).
PKCS12Key* entryOf(PKCS12Key* table, int count, const BinStr& id) {
  if (id.isEmpty()) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (table[i].m_bsId == id) return &table[i];
  }
  return nullptr;
}

}  // namespace

int PPKCS12::ProcessData(const BinStr& bagId, const BinStr& value, const BinStr& localKeyId) {
  PKCS12Key* table = keyTable();
  if (!table) {
    return ZD_FAIL(kCls, kProcess, "m_pPKCS12Key", 1, "The memory allocation is failed.");
  }
  if (bagId == zd::p12::kShroudedKeyBag) {
    if (localKeyId.isEmpty()) {
      return ZD_FAIL(kCls, kProcess, "localKeyId", 2, "Processing error : PrivateKey (not found id)");
    }
    if (m_bFirstSafeDone) {
      PKCS12Key* entry = entryOf(table, m_nKeyCount, localKeyId);
      if (!entry) {
        return ZD_FAIL(kCls, kProcess, "localKeyId", 3, "Not found PrivateKey with ID");
      }
      entry->m_bsKey = value;
      return 0;
    }
    // A certificate met first in a safe of its own (openssl's layout
    // without certificate encryption) is completed, not split from its key.
    if (PKCS12Key* entry = entryOf(table, m_nKeyCount, localKeyId)) {
      entry->m_bsKey = value;
      return 0;
    }
    if (m_nKeyCount >= kKeyTableSize) {
      return ZD_FAIL(kCls, kProcess, "m_pPKCS12Key", 3, "The m_pPKCS12Key array size is insufficient.");
    }
    table[m_nKeyCount].m_bsKey = value;
    table[m_nKeyCount].m_bsId = localKeyId;
    ++m_nKeyCount;
    return 0;
  }

  if (bagId == zd::p12::kCertBag) {
    RCertBag certBag;
    if (certBag.fromASN1Object(value) != 0) {
      return ZD_FAIL(kCls, kProcess, "certBag", 4, certBag.getErrorMessage());
    }
    ASN1OctetString certValue;
    if (certValue.fromASN1Object(certBag.getCertValue()) != 0) {
      return ZD_FAIL(kCls, kProcess, "certValue", 5, certValue.getErrorMessage());
    }
    const BinStr certId = certBag.getCertId();
    BinStr cert;
    if (certId == zd::p12::kX509Certificate) {
      cert = certValue.getValue();
    } else if (certId == zd::p12::kSdsiCertificate) {
      // A WTLS certificate travels as PEM text.
      const int code = localKeyId.isEmpty() ? 9 : m_bFirstSafeDone ? 7 : 6;
      if (pemDecodeTyped(PEM_WTLS_CERTIFICATE, certValue.getValue(), cert) != 0) {
        return ZD_FAIL(kCls, kProcess, "pemDecode", code, "PEM Decoding is failed.");
      }
    } else {
      // A certificate of a kind that cannot be given back is not dropped
      // unnoticed.
      return ZD_FAIL(kCls, kProcess, "certId", 11, zd::format("CertType(%s) is unknown type.", certId.c_str()));
    }
    if (localKeyId.isEmpty()) {
      if (setOtherCertificate(cert) != 0) {
        return ZD_FAIL(kCls, kProcess, "m_pASNOtherCert", 10, m_bsErrorText);
      }
      return 0;
    }
    if (m_bFirstSafeDone) {
      PKCS12Key* entry = entryOf(table, m_nKeyCount, localKeyId);
      if (!entry) {
        return ZD_FAIL(kCls, kProcess, "localKeyId", 8, "Not found PrivateKey with ID");
      }
      entry->m_bsCert = cert;
      return 0;
    }
    if (PKCS12Key* entry = entryOf(table, m_nKeyCount, localKeyId)) {
      entry->m_bsCert = cert;
      return 0;
    }
    if (m_nKeyCount >= kKeyTableSize) {
      return ZD_FAIL(kCls, kProcess, "m_pPKCS12Key", 3, "The m_pPKCS12Key array size is insufficient.");
    }
    table[m_nKeyCount].m_bsCert = cert;
    table[m_nKeyCount].m_bsId = localKeyId;
    ++m_nKeyCount;
    return 0;
  }

  if (bagId == zd::p12::kCrlBag) {
    RCRLBag crlBag;
    if (crlBag.fromASN1Object(value) != 0) {
      return ZD_FAIL(kCls, kProcess, "crlBag", 12, crlBag.getErrorMessage());
    }
    if (crlBag.getCrlId() != zd::p12::kX509Crl) {
      return ZD_FAIL(kCls, kProcess, "crlId", 13, "Unknown CRL Bag type.");
    }
    ASN1OctetString crlValue;
    if (crlValue.fromASN1Object(crlBag.getCrlValue()) != 0) {
      return ZD_FAIL(kCls, kProcess, "crlValue", 14, crlValue.getErrorMessage());
    }
    if (setCRL(crlValue.getValue()) != 0) {
      return ZD_FAIL(kCls, kProcess, "m_pASNCrl", 16, m_bsErrorText);
    }
    return 0;
  }

  return ZD_FAIL(kCls, kProcess, "bsType", 15, zd::format("bsType(%s) is unknown Bag type.", bagId.c_str()));
}

int PPKCS12::getKeyAndCert(int i, BinStr& key, BinStr& cert) {
  const char* m = "getKeyAndCert";
  if (!m_pPKCS12Key) {
    return ZD_FAIL(kCls, m, "m_pPKCS12Key", 1, "First use setPKCS12Data.");
  }
  if (i < 0 || i >= m_nKeyCount) {
    return ZD_FAIL(kCls, m, "m_pPKCS12Key", 5, zd::format("The index(%d) is out of range.", i));
  }
  const PKCS12Key& entry = m_pPKCS12Key[i];
  if (entry.m_bsId.isEmpty()) {
    return ZD_FAIL(kCls, m, "m_pPKCS12Key", 2, "bsId value is empty.");
  }
  if (entry.m_bsCert.isEmpty()) {
    return ZD_FAIL(kCls, m, "m_pPKCS12Key", 3, "bsCert value is empty.");
  }
  if (entry.m_bsKey.isEmpty()) {
    return ZD_FAIL(kCls, m, "m_pPKCS12Key", 4, "bsKey value is empty.");
  }
  key = entry.m_bsKey;
  cert = entry.m_bsCert;
  return 0;
}
