/*
 * Parses an EnvelopedData for one recipient and leaves the content cipher, IV, CEK and ciphertext
 * in members, from which getContent decrypts on request. The identity with its private key, or the
 * KEK, has to be set before parseEnvelopedData, because the CEK is recovered while the
 * RecipientInfos are searched. parse decodes the records, takes the originator's certificates,
 * tries the recipients in message order and then reads the content cipher, checking the recovered
 * CEK against it. A failing step returns its own code through ZD_FAIL, and members stored by
 * earlier steps keep their new values.
 */
#include "src/ASN1Pkix/envelopeddata/PEnvelopedDataProcess.h"

#include <new>

#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/ASN1Pkix/envelopeddata/LastValue.h"
#include "src/ASN1Pkix/keywrap/PKEKAlgorithm.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::env;

namespace {

const char* const kCls = "PEnvelopedDataProcess";
// The contents octets of the OID 1.2.840.113549.1.7.3.
constexpr uint8_t kEnvelopedDataOidDer[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
// The 4111 is the same number as kNotEnvelopedData, which parse returns when the records do not
// decode, so callers have one code to test.
const zd::sd::WrappedType kWrapped = {kEnvelopedDataOid, kEnvelopedDataOidDer, sizeof kEnvelopedDataOidDer, 4111,
                                      "It is not envelopedData.", false};

// RC2 key-wrap parameter versions and the cipher numbers they give.
int rc2FromVersion(int version) {
  // The version is not the key length: 160 stands for 40 bits and 58 for 128 bits. Zero means
  // unsupported, and findInKEKRecipientInfo turns it into its code 7.
  switch (version) {
    case 160: return kRc2_40;
    case 120: return kRc2_64;
    case 58: return kRc2_128;
    case 256: return kRc2_256;
    default: return 0;
  }
}

}  // namespace

PEnvelopedDataProcess::PEnvelopedDataProcess() = default;
PEnvelopedDataProcess::~PEnvelopedDataProcess() = default;

int PEnvelopedDataProcess::setRecipientIdentifier(const BinStr& certDER, const BinStr& privateKeyInfo) {
  const char* method = "setRecipientIdentifier";
  BinStr err;
  const int rc = identityOf(certDER, m_me, err);
  // m_me is filled from the certificate first; the private key is stored after that has succeeded,
  // so a bad certificate leaves the former key in place.
  if (rc != 0) {
    // 2 the certificate, 3 its serial, 5 its key, 6 the digest.
    static const int kCodes[] = {0, 2, 3, 5, 6};
    // rc indexes kCodes directly, so identityOf may return no more than 4 without the table
    // growing. For example, rc 3 (the key) is reported as 5, because code 4 is not used here.
    return ZD_FAIL(kCls, method, rc == 1 ? "cert" : "pTBSCert", kCodes[rc], err);
  }
  m_bsPrivateKey = privateKeyInfo;
  return 0;
}

int PEnvelopedDataProcess::parseEnvelopedData(const BinStr& der) { return parse(der, true); }

int PEnvelopedDataProcess::parse(const BinStr& der, bool inPlace) {
  const char* method = "parseEnvelopedData";
  // The ciphertext, the last value of the message, is read in place where
  // the message has the plain shape; the records read the rest of it.
  BinStr head;
  // cipherText is a view into the message, while head holds the rest of it. The two depths, 3 and
  // 1, differ by the levels a ContentInfo adds around a bare EnvelopedData: its SEQUENCE and its
  // [0]. The 0x80 is the primitive, implicit [0] of encryptedContent.
  zd::ByteReader cipherText;
  const bool split =
      inPlace && (splitLast(der, 3, 0x80, head, cipherText) || splitLast(der, 1, 0x80, head, cipherText));
  const BinStr& input = split ? head : der;
  zd::sd::Unwrapped message;
  int rc = zd::sd::unwrapContent(input, kWrapped, message);
  if (rc != 0) {
    return ZD_FAIL(kCls, method, message.var, rc, message.text);
  }
  REnvelopedData envelopedData;
  if (envelopedData.fromASN1Object(zd::sd::signedDataOf(input, message)) != 0) {
    return ZD_FAIL(kCls, method, "envelopedData", kNotEnvelopedData, envelopedData.getErrorMessage());
  }
  message.inner.clear();
  // What was split off must have been the encryptedContent.
  if (split && ((envelopedData.getBitMask() & REnvelopedData::kUnprotectedAttrs) ||
                (envelopedData.getEncryptedContentInfo().getBitMask() & REncryptedContentInfo::kEncryptedContent))) {
    return parse(der, false);
  }

  // Dropped first, so that a message without originator certificates does not show those of the
  // message before.
  m_pCertSet.reset();
  if (envelopedData.getBitMask() & REnvelopedData::kOriginatorInfo) {
    ROriginatorInfo& originator = envelopedData.getOriginatorInfo();
    if (originator.getBitMask() & ROriginatorInfo::kCerts) {
      m_pCertSet.reset(new (std::nothrow) RCertificateSet());
      if (!m_pCertSet) {
        return ZD_FAIL(kCls, method, "m_pCertSet", 4, "Memory allocation is failed.");
      }
      RCertificateSet& certs = originator.getCerts();
      BinStr certsDer = certs.toASN1Object();
      if (certs.getStatus() != 0) {
        return ZD_FAIL(kCls, method, "certificates", 5, certs.getErrorMessage());
      }
      // The certs field of OriginatorInfo carries an implicit [0] tag, but RCertificateSet is
      // decoded here on its own as a SET. Both tags are one octet, so the length and contents stay
      // as they are.
      certsDer.setAt(0, 0x31);
      if (m_pCertSet->fromASN1Object(certsDer) != 0) {
        return ZD_FAIL(kCls, method, "m_pCertSet", 6, m_pCertSet->getErrorMessage());
      }
    }
  }

  RRecipientInfos& infos = envelopedData.getRecipientInfos();
  if (infos.getCount() == 0) {
    return ZD_FAIL(kCls, method, "recipientInfos", 7, "The recipientInfos must have at leat one recipientInfo");
  }
  // This has to come before the content cipher is read, since that step checks m_bsCek. The code
  // is passed on unchanged, which is how kNotRecipient reaches the caller.
  rc = findMyRecipientInfo(infos);
  if (rc != 0) return rc;

  REncryptedContentInfo& eci = envelopedData.getEncryptedContentInfo();
  m_bsContentType = eci.getContentType();
  if (eci.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 8, eci.getErrorMessage());
  }
  static const AlgCodes kAlgCodes = {10, 12, 15, 14, 13, 17, 19};
  ContentAlgorithm cipher;
  // A key recovered with another key, or sent for another cipher, is
  // refused before the cipher sees it (none is there without a private key).
  const bool haveKey = !m_bsPrivateKey.isEmpty() || !m_bsCek.isEmpty();
  rc = readContentAlgorithm(eci.getContentEncryptionAlgorithm(), haveKey ? &m_bsCek : nullptr, cipher, kAlgCodes,
                            *this, kCls, method);
  if (rc != 0) return rc;
  m_nAlg = cipher.alg;
  m_nMode = cipher.mode;
  m_bsIv = std::move(cipher.iv);
  // A message without encryptedContent, as when the content is streamed from a file, parses
  // successfully and leaves this empty.
  m_bsEncryptedContent.clear();
  if (split) {
    m_bsEncryptedContent = cipherText.copy();
  } else if (eci.getBitMask() & REncryptedContentInfo::kEncryptedContent) {
    m_bsEncryptedContent = std::move(eci.getEncryptedContent());
    if (eci.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "encryptedContentInfo", 18, eci.getErrorMessage());
    }
  }
  return 0;
}

// The first RecipientInfo that matches ends the search. A key-transport or KEK entry that does not
// decode ends it too, with an error, even when the own entry would follow.
int PEnvelopedDataProcess::findMyRecipientInfo(RRecipientInfos& infos) {
  const char* method = "findMyRecipientInfo";
  for (int i = 0; i < infos.getCount(); ++i) {
    const BinStr der(infos.getRecipientInfo(i));
    if (infos.getStatus() != 0) {
      return ZD_FAIL(kCls, method, "recipientInfos", 1, infos.getErrorMessage());
    }
    unsigned char kind = 0;
    if (der.getAt(0, &kind) != 0) {
      return ZD_FAIL(kCls, method, "recipientInfo", 2, "Get recipient type is failed.");
    }
    bool found = false;
    // The first octet tells the kinds apart: key transport is the untagged SEQUENCE (0x30), and
    // KEK is the constructed [2] (0xA2).
    if (kind == 0x30) {
      const int rc = findInKeyTransRecipientInfo(der, found);
      if (rc != 0) return rc;
    } else if (kind == 0xA2) {
      // Any KEK failure becomes code 5 with the inner text kept, whereas key-transport codes pass
      // through as they are.
      if (findInKEKRecipientInfo(der, found) != 0) {
        return ZD_FAIL(kCls, method, "this", 5, m_bsErrorText);
      }
    }
    // Key agreement and kinds this system does not know are passed over:
    // the own RecipientInfo may follow.
    if (found) return 0;
  }
  return ZD_FAIL(kCls, method, "recipientInfos", kNotRecipient, "Your information does not exist in RecipientInfos");
}

int PEnvelopedDataProcess::findInKeyTransRecipientInfo(const BinStr& der, bool& found) {
  const char* method = "findInKeyTransRecipientInfo";
  found = false;
  RKeyTransRecipientInfo ktri(der);
  if (ktri.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "ktri", 1, ktri.getErrorMessage());
  }
  bool match = false;
  BinStr err;
  if (ridMatches(ktri.getRid(), m_me, match, err) != 0) {
    return ZD_FAIL(kCls, method, "rid", 8, err);
  }
  if (!match) return 0;
  // Set before the CEK is recovered: the match alone makes this the own entry. Without a private
  // key the search therefore ends successfully here, with no key decrypted.
  found = true;
  m_bsEncryptedKey = ktri.getEncryptedKey();
  if (ktri.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "ktri", 9, ktri.getErrorMessage());
  }
  if (m_bsPrivateKey.isEmpty()) return 0;
  const int rc = decryptContentKey(m_bsPrivateKey, ktri, m_bsCek, err, m_pKeyMemo);
  if (rc != 0) {
    static const int kCodes[] = {0, 10, 11, 12};
    // The low results 1 to 3 are moved to 10 to 12 to stay apart from the codes above; larger ones
    // pass unchanged. So 2 becomes 11, while 4108 stays 4108 for the callers that act on it. rc
    // must not be negative, as it indexes the table.
    const int code = rc <= 3 ? kCodes[rc] : rc;
    return ZD_FAIL(kCls, method, rc <= 3 ? "keyEncryptionAlgorithm" : "priKey", code, err);
  }
  return 0;
}

int PEnvelopedDataProcess::findInKeyAgreeRecipientInfo() {
  return ZD_FAIL(kCls, "findInKeyAgreeRecipientInfo", "kari", 30, "The keyAgreeRecipientInfo does not supported.");
}

int PEnvelopedDataProcess::findInKEKRecipientInfo(const BinStr& der, bool& found) {
  const char* method = "findInKEKRecipientInfo";
  found = false;
  RKEKRecipientInfo kekri;
  if (kekri.fromASN1Object(der) != 0) {
    return ZD_FAIL(kCls, method, "kekri", 1, kekri.getErrorMessage());
  }
  // Checked before the identifier is compared, so an entry meant for another KEK holder fails the
  // search as well when its version is not 4.
  if (kekri.getVersion() != 4) {
    return ZD_FAIL(kCls, method, "kekri", 2, "kekRecipientInfo version must be 4.");
  }
  // An empty identifier or KEK names nobody.
  if (m_bsKekId.isEmpty() || m_bsKek.isEmpty() || kekri.getKekid().getKeyIdentifier() != m_bsKekId) return 0;
  RAlgorithmIdentifier& keyEncAlg = kekri.getKeyEncryptionAlgorithm();
  const BinStr oid = keyEncAlg.getAlgorithm();
  if (keyEncAlg.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "keyEncAlg", 3, keyEncAlg.getErrorMessage());
  }
  const BinStr wrapped = kekri.getencryptedKey();
  if (kekri.getStatus() != 0) {
    return ZD_FAIL(kCls, method, "kekri", 4, kekri.getErrorMessage());
  }
  PKEKAlgorithm unwrap;
  unwrap.setKEK(m_bsKek);
  BinStr cek;
  // Triple DES has one wrap variant, so its algorithm parameters are not looked at; RC2 below
  // cannot do without them.
  if (oid == kTripleDesWrap) {
    if (unwrap.unwrapTripleDESKey(wrapped, cek) != 0) {
      return ZD_FAIL(kCls, method, "kekAlg", 4, unwrap.getErrorMessage());
    }
  } else if (oid == kRc2Wrap) {
    ASN1Integer version;
    // For the RC2 wrap the parameters are a bare INTEGER, the version that gives the effective key
    // length. A version of 58, for instance, selects kRc2_128.
    if (!(keyEncAlg.getBitMask() & 1)) {
      return ZD_FAIL(kCls, method, "keyEncAlg", 5, "The RC2 key wrap parameters do not exist.");
    }
    if (version.fromASN1Object(keyEncAlg.getParameters()) != 0) {
      return ZD_FAIL(kCls, method, "lRC2Version", 6, version.getErrorMessage());
    }
    const int rc2 = rc2FromVersion(version.getInteger());
    if (rc2 == 0) {
      return ZD_FAIL(kCls, method, "lRC2Version", 7, zd::format("lRC2Version(%d) does not support.", version.getInteger()));
    }
    if (unwrap.unwrapRC2Key(wrapped, rc2, cek) != 0) {
      return ZD_FAIL(kCls, method, "kekAlg", 8, unwrap.getErrorMessage());
    }
  } else {
    return ZD_FAIL(kCls, method, "keyEncAlg", 10, "Unknown Key encryption algorithm.");
  }
  // The CEK and found are set after the unwrap has succeeded, so a failed unwrap leaves m_bsCek as
  // it was.
  m_bsCek = std::move(cek);
  found = true;
  return 0;
}

// Works on what parseEnvelopedData stored and changes none of it, so it can be called again. out
// is written on success alone.
int PEnvelopedDataProcess::getContent(BinStr& out) {
  const char* method = "getContent";
  QKEncrypt decrypt;
  BinStr content;
  if (decrypt.DecryptData(m_nAlg, m_nMode, m_bsCek, m_bsIv, m_bsEncryptedContent, content, kPkcs5Padding) != 0) {
    return ZD_FAIL(kCls, method, "decrypt", 1, decrypt.getErrorMsg());
  }
  // Zero-length content is treated as an error: under PKCS#5 padding it is encrypted as one full
  // block of padding, and nothing is left once that is removed.
  if (content.isEmpty()) {
    return ZD_FAIL(kCls, method, "content", 2, "Content data is empty.");
  }
  out = std::move(content);
  return 0;
}
