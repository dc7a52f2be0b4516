/*
 * Encrypts content under a shared symmetric key into an EncryptedData message, and opens such a
 * message again. On the making side the setters come first, then make checks them, describes the
 * cipher in an AlgorithmIdentifier, encrypts and encodes. On the opening side setKey must come
 * before parseEncryptedData, which unwraps, decodes, reads the cipher from the message and
 * decrypts. The two classes share no state; the message alone carries cipher, mode and IV across.
 */
#include "src/ASN1Pkix/encrypteddata/PEncryptedData.h"

#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/cmscommon/SignedDataCommon.h"
#include "src/QKCrypto/QKEncrypt.h"

using namespace zd::env;

namespace {

const char* const kCls = "PEncryptedData";
const char* const kProcessCls = "PEncryptedDataProcess";
// The contents octets of the OID 1.2.840.113549.1.7.6.
constexpr uint8_t kEncryptedDataOidDer[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x06};
const zd::sd::WrappedType kWrapped = {kEncryptedDataOid, kEncryptedDataOidDer, sizeof kEncryptedDataOidDer, 4115,
                                      "It is not encryptedData.", true};

}  // namespace

// No setter changes the content type, so the messages made here are marked as id-data.
PEncryptedData::PEncryptedData() : m_bsContentType(kIdData) {}

BinStr PEncryptedData::makeEncryptedData() {
  BinStr out;
  m_nStatus = make(out);
  // The result is replaced only on success. After a failure the returned value is whatever
  // m_bsResult held before, so the caller has to look at the status first.
  if (m_nStatus == 0) m_bsResult = out;
  return m_bsResult;
}

int PEncryptedData::make(BinStr& out) {
  const char* method = "makeEncryptedData";
  if (m_bsKey.isEmpty()) {
    return ZD_FAIL(kCls, method, "m_bsKey", 1, "Set Key.");
  }
  // The members start at 17 and 4, so this stops only a caller that has set one of them to 0.
  if (m_nSymmetricAlg == 0 || m_nMode == 0) {
    return ZD_FAIL(kCls, method, "m_nSymmetricAlg", 2, "Set SymmetricAlg and Encryption Mode.");
  }
  // ECB uses no IV. NEAT in another mode still needs one set here, although the step below
  // replaces it.
  if (m_nMode != kModeECB && m_bsIV.isEmpty()) {
    return ZD_FAIL(kCls, method, "m_bsIV", 3, "Set IV.");
  }
  REncryptedData encryptedData;
  encryptedData.setVersion(0);
  REncryptedContentInfo& eci = encryptedData.getEncryptedContentInfo();
  eci.setContentType(m_bsContentType);
  // NEAT travels with the zero IV its peers expect, whatever was set.
  if (m_nSymmetricAlg == kNeat) {
    const unsigned char zero[16] = {};
    // The member itself is overwritten, so the AlgorithmIdentifier and the encryption below use
    // the same IV. It stays zero afterwards: a later message under another cipher needs
    // setKeyAndIV again.
    m_bsIV.setData(zero, 16);
  }
  PAlgorithmUtil algUtil;
  RAlgorithmIdentifier contentAlg;
  if (algUtil.makeSymmetricAlgID(m_nSymmetricAlg, m_nMode, m_bsIV, contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "algUtil", 5, algUtil.getErrorMessage());
  }
  if (eci.setContentEncryptionAlgorithm(contentAlg) != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 6, eci.getErrorMessage());
  }
  QKEncrypt encrypt;
  BinStr cipherText;
  if (encrypt.EncryptData(m_nSymmetricAlg, m_nMode, m_bsKey, m_bsIV, m_bsContent, cipherText, kPkcs5Padding) != 0) {
    return ZD_FAIL(kCls, method, "encrypt.EncryptData()", kEncryptFailed, encrypt.getErrorMsg());
  }
  if (eci.setEncryptedContent(cipherText) != 0) {
    return ZD_FAIL(kCls, method, "encryptedContentInfo", 8, eci.getErrorMessage());
  }
  BinStr err;
  const int rc = zd::sd::encodeContent(encryptedData, (m_ucOption & 1) != 0, kEncryptedDataOid, out, err);
  if (rc != 0) {
    // encodeContent's results 1, 2 and 3 become codes 10, 11 and 12; entry 0 only fills the place
    // of success.
    static const int kCodes[] = {0, 10, 11, 12};
    return ZD_FAIL(kCls, method, rc == 1 ? "encryptedData" : "contentInfo", kCodes[rc], err);
  }
  return 0;
}

int PEncryptedDataProcess::parseEncryptedData(const BinStr& der) {
  const char* method = "parseEncryptedData";
  zd::sd::Unwrapped message;
  const int rc = zd::sd::unwrapContent(der, kWrapped, message);
  if (rc != 0) {
    const int code = rc == 3 ? 3 : rc;
    return ZD_FAIL(kProcessCls, method, message.var, code, message.text);
  }
  REncryptedData encryptedData;
  if (encryptedData.fromASN1Object(zd::sd::signedDataOf(der, message)) != 0) {
    return ZD_FAIL(kProcessCls, method, "encryptedData", kNotEncryptedData, encryptedData.getErrorMessage());
  }
  // Nothing below reads the unwrapped octets again, so they are dropped before the plaintext is
  // built.
  message.inner.clear();
  if (encryptedData.getVersion() != 0) {
    return ZD_FAIL(kProcessCls, method, "encryptedData", 2, "Only support version 0.");
  }
  REncryptedContentInfo& eci = encryptedData.getEncryptedContentInfo();
  m_bsContentType = eci.getContentType();
  // A key the cipher does not take is refused before it is used.
  static const AlgCodes kAlgCodes = {4, 10, 12, 11, 13, 14, kDecryptFailed};
  ContentAlgorithm cipher;
  const int algRc = readContentAlgorithm(eci.getContentEncryptionAlgorithm(), &m_bsKey, cipher, kAlgCodes, *this,
                                         kProcessCls, method);
  if (algRc != 0) return algRc;
  // Set only once the algorithm and key are accepted; after an earlier failure
  // getContentEncryptionKey still gives the previous cipher, mode and IV.
  m_nAlg = cipher.alg;
  m_nMode = cipher.mode;
  m_bsIV = std::move(cipher.iv);
  const BinStr& cipherText = eci.getEncryptedContent();
  if (eci.getStatus() != 0) {
    return ZD_FAIL(kProcessCls, method, "pEncryptedContentInfo", 15, eci.getErrorMessage());
  }
  QKEncrypt decrypt;
  BinStr content;
  if (decrypt.DecryptData(m_nAlg, m_nMode, m_bsKey, m_bsIV, cipherText, content, kPkcs5Padding) != 0) {
    return ZD_FAIL(kProcessCls, method, "encrypt", kDecryptFailed, decrypt.getErrorMsg());
  }
  // Decryption writes to a local, so m_bsContent changes only when the whole message has been
  // opened.
  m_bsContent = std::move(content);
  return 0;
}
