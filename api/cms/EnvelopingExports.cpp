// The CMS enveloping exports: EnvelopedData for one recipient certificate or
// a list of them and its opening, PKCS#7 SignedAndEnvelopedData (one signer,
// one recipient) and EncryptedData under the context's session key.  Every
// export that succeeds leaves the symmetric key it used in the context.
#include "api/ApiContext.h"
#include "api/cms/Enveloping.h"
#include "platform/platform.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cmscommon/ContentKey.h"
#include "src/ASN1Pkix/encrypteddata/PEncryptedData.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedData.h"
#include "src/ASN1Pkix/envelopeddata/PEnvelopedDataProcess.h"
#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedData.h"
#include "src/ASN1Pkix/signedandenveloped/PSignedAndEnvelopedDataProcess.h"
#include "src/QKProcess/cert/PCertificates.h"

using namespace zd::api;

// The 0 is the only sign of an unknown code, so the making exports test it and answer 1800 before
// handing the number to a builder. For example 80 gives kAria, while 81 falls to the default.
int apiSymmetricAlgorithm(int nSymAlg) {
  switch (nSymAlg) {
    case 16: return zd::env::kDes;
    case 32: return zd::env::kTripleDes;
    case 48: return zd::env::kSeed;
    case 64: return zd::env::kNeat;
    case 80: return zd::env::kAria;
    default: return 0;
  }
}

int apiOpenEnvelopedData(TAVO_CTX* ctx, const char* fn, PEnvelopedDataProcess& process, const BinStr& cert,
                         const BinStr& priKey, const BinStr& der) {
  // The recipient's key decoded once per context, as the crypto interface
  // keeps it.
  process.setKeyMemo(apiKeyMemo(ctx));
  // Must run before the parse, which needs the certificate and key to find the recipient's entry
  // and recover the content key. Any nonzero result becomes 1200, with the processor's own message
  // as the trail.
  if (process.setRecipientIdentifier(cert, priKey) != 0) {
    return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", process.getErrorMessage().c_str());
  }
  // Only the content key is settled here. The caller still fetches the content with getContent on
  // the same process object, so that object has to outlive this call. The results that name one
  // clear cause get a fixed text; a failed decryption and the default also pass on the processor's
  // message.
  switch (process.parseEnvelopedData(der)) {
    case 0: return 0;
    case PEnvelopedDataProcess::kNotRecipient: return fail(ctx, 1507, fn, "해당 인증서로는 데이터를 풀 수 없습니다.");
    case PEnvelopedDataProcess::kDecryptFailed:
      return failLib(ctx, 1814, fn, "키쌍이 맞는지 확인하세요.", process.getErrorMessage().c_str());
    case PEnvelopedDataProcess::kNotEnvelopedData: return fail(ctx, 1513, fn, "암호 메시지(EnvelopedData)가 아닙니다.");
    case PEnvelopedDataProcess::kKeyUndecodable: return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
    default:
      return failLib(ctx, 1502, fn, "잘못된 암호 메시지(EnvelopedData)입니다.", process.getErrorMessage().c_str());
  }
}

namespace {

// Bits tested against ctx->nOptions. They combine: 0x202 asks for both OAEP and the ContentInfo
// wrap, 0x200 for the wrap alone.
constexpr unsigned kOptOaep = 0x2;
constexpr unsigned kOptContentInfo = 0x200;
// The mode of every message made from an nSymAlg argument. EncryptedData takes its mode from the
// context instead, and the opening exports take it from the message.
constexpr int kCbc = zd::env::kModeCBC;

const char* const kBadCert = "잘못된 인증서 입니다.";
const char* const kRecipientCertText = "수신자의 인증서(pCert)를 지정해 주세요.";
const char* const kTBEDataText = "암호화할 데이터(pTBEData)를 지정해 주세요.";
const char* const kEnvelopedText = "암호 메시지(pEnvelopedData)를 지정해 주세요.";
const char* const kSignedAndEnvText = "서명 및 암호 메시지(pSignedAndEnvlopedData)를 지정해 주세요.";
const char* const kEnvMakeFailed = "암호 메시지(EnvelopedData)를 구성하는데 실패하였습니다.";
const char* const kSaeMakeFailed = "서명 및 암호 메시지(SignedAndEnvelopedData)를 구성하는데 실패하였습니다.";
const char* const kBadSae = "잘못된 서명 및 암호 메시지(SignedAndEnvelopedData)입니다.";
const char* const kNotSae = "서명 및 암호 메시지(SignedAndEnvelopedData)가 아닙니다.";
const char* const kNotDecryptedKey = "복호화된 개인키가 아닙니다.";
const char* const kKeyPair = "키쌍이 맞는지 확인하세요.";

// Returns the stored code, so an export can return this call directly.
int unknownAlgorithm(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 1800, fn, "지원되지 않는 대칭키 알고리즘입니다."); }

// The builder as both EnvelopedData exports set it up.
void setUp(TAVO_CTX* ctx, PEnvelopedData& ed, int alg, const TAVO_BINSTR* pTBEData) {
  // No recipient is added here: each export adds its own afterwards and only then calls
  // finishEnveloped. alg must already be a nonzero result of apiSymmetricAlgorithm, and pTBEData
  // must have passed the isEmpty test.
  ed.setSymmetricAlgorithm(alg, kCbc);
  ed.choiceRecipientIdentifier(PEnvelopedData::kIssuerAndSerialNumber);
  ed.setKeyMemo(apiKeyMemo(ctx));
  if (ctx->nOptions & kOptOaep) ed.setOption(PEnvelopedData::kOaep);
  if (ctx->nOptions & kOptContentInfo) ed.setOption(PEnvelopedData::kContentInfo);
  ed.setContentType(zd::env::kIdData);
  ed.setContent(fromBin(pTBEData));
}

// The message made, its key into the context and the DER out.
int finishEnveloped(TAVO_CTX* ctx, const char* fn, PEnvelopedData& ed, int alg, TAVO_BINSTR* out) {
  BinStr message;
  // Nothing has reached the context's session key or the output at this point, so a failed build
  // leaves both as they were.
  if (ed.makeEnvelopedData(message) != 0) return failLib(ctx, 1503, fn, kEnvMakeFailed, ed.getErrorMessage().c_str());
  BinStr key, iv;
  // Read from the builder that made the message, so the session key stored next is the one this
  // message was encrypted with.
  ed.getKeyAndIV(key, iv);
  // Stored before the output is filled: if this fails, out has not been touched and needs no
  // clearing. If setOut fails afterwards, the context already holds the new key.
  const int rc = apiSetSessionKey(ctx, fn, alg, kCbc, key, iv);
  if (rc != 0) return rc;
  return setOut(ctx, fn, "encryptedData", message, out);
}

// A content result into pData and, when given, a second result; an output
// filled before a later step fails is cleared again, so a failure never
// leaves half a result behind.
int setContentOut(TAVO_CTX* ctx, const char* fn, const BinStr& content, TAVO_BINSTR* pData) {
  // Only fills pData. The clearing is left to the caller, which calls clearOut when a step after
  // this one fails.
  return setOut(ctx, fn, "data", content, pData);
}

// Meant for an output that the same call has already filled, on its way to returning an error.
void clearOut(TAVO_BINSTR* p) { TAVO_BINSTR_Delete(p); }

}  // namespace

ZD_EXPORT int TAVO_CMS_MakeEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pTBEData, int nSymAlg,
                                         TAVO_BINSTR* pEnvelopedData) {
  const char* fn = "TAVO_CMS_MakeEnvelopedData";
  TAVO_ENTER(ctx);
  // The inputs must hold data, while the output only has to be a valid pointer because this call
  // fills it. The first test that fails decides the code returned.
  if (isEmpty(pCert)) return badArg(ctx, fn, kRecipientCertText);
  if (isEmpty(pTBEData)) return badArg(ctx, fn, kTBEDataText);
  if (!pEnvelopedData) return nullPointer(ctx, fn, "pEnvelopedData");
  // Resolved before the certificate is looked at, so a call with both a bad nSymAlg and a bad
  // certificate reports 1800.
  const int alg = apiSymmetricAlgorithm(nSymAlg);
  if (alg == 0) return unknownAlgorithm(ctx, fn);
  const BinStr cert = fromBin(pCert);
  // Usage 2 is what each recipient certificate is checked for when a message is made; the signer
  // in TAVO_CMS_MakeSignedAndEnvData is checked for usage 1. The code of the check is returned
  // unchanged here, unlike in the multi-recipient export.
  const int rc = apiCheckCertUsage(ctx, fn, 2, cert);
  if (rc != 0) return rc;
  PEnvelopedData ed;
  setUp(ctx, ed, alg, pTBEData);
  if (ed.addRecipientByCert(cert) != 0) return failLib(ctx, 1200, fn, kBadCert, ed.getErrorMessage().c_str());
  return finishEnveloped(ctx, fn, ed, alg, pEnvelopedData);
}

// All or nothing: each certificate of the list becomes a recipient of one builder, and the message
// is made only after the loop, so a single bad certificate fails the call with no output written.
ZD_EXPORT int TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(TAVO_CTX* ctx, TAVO_BINSTR* pCerts,
                                                            TAVO_BINSTR* pTBEData, int nSymAlg,
                                                            TAVO_BINSTR* pEnvelopedData) {
  const char* fn = "TAVO_CMS_MakeEnvelopedDataWithMultiRecipients";
  TAVO_ENTER(ctx);
  if (isEmpty(pCerts)) return badArg(ctx, fn, "수신자 인증서 목록(pCerts)을 지정해 주세요.");
  if (isEmpty(pTBEData)) return badArg(ctx, fn, kTBEDataText);
  if (!pEnvelopedData) return nullPointer(ctx, fn, "pEnvelopedData");
  const int alg = apiSymmetricAlgorithm(nSymAlg);
  if (alg == 0) return unknownAlgorithm(ctx, fn);
  PEnvelopedData ed;
  setUp(ctx, ed, alg, pTBEData);
  PCertificates certs;
  // The list is parsed once here, and the certificates are then taken from it by index.
  if (certs.setCerts(fromBin(pCerts)) != 0) return fail(ctx, 1247, fn, "인증서 목록이 아닙니다.");
  // Takes the index and then the reason. The index counts from 0, so a fault in the third
  // certificate is reported as number 2.
  const char* const listError = "수신자의 인증서 목록 중 %d 번째 인증서 오류 : %s";
  for (int i = 0; i < certs.getCount(); ++i) {
    BinStr cert;
    if (certs.getCert(i, cert) != 0) {
      return failf(ctx, 1205, fn, "인증서 목록에는 %d개의 인증서를 포함하고 있으므로 %d번째(0-base) 인증서는 획득할 수 없습니다.",
                   certs.getCount(), i);
    }
    // The specific code of the check is replaced by 1206, so that the caller learns which entry
    // failed; the reason survives only as text.
    if (apiCheckCertUsage(ctx, fn, 2, cert) != 0) {
      // The check left its text in ctx->pszErrMsg, and failf is about to store a new message in
      // the same context. The copy keeps the old text intact while the new one is formatted from
      // it; a null message becomes an empty string.
      const BinStr stored(ctx->pszErrMsg ? ctx->pszErrMsg : "");
      return failf(ctx, 1206, fn, listError, i, stored.c_str());
    }
    if (ed.addRecipientByCert(cert) != 0) {
      // The builder's fault is in its own message and not in the context, so it is put into text
      // here before it fills the same listError format.
      const BinStr inner = zd::format("<radavude> %s", ed.getErrorMessage().c_str());
      return failf(ctx, 1206, fn, listError, i, inner.c_str());
    }
  }
  return finishEnveloped(ctx, fn, ed, alg, pEnvelopedData);
}

ZD_EXPORT int TAVO_CMS_ProcessEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                            TAVO_BINSTR* pEnvelopedData, TAVO_BINSTR* pData) {
  const char* fn = "TAVO_CMS_ProcessEnvelopedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키(pPriKey)를 지정해 주세요.");
  if (isEmpty(pEnvelopedData)) return badArg(ctx, fn, kEnvelopedText);
  if (!pData) return nullPointer(ctx, fn, "pData");
  PEnvelopedDataProcess process;
  // process keeps the opened message, and both the content and the content key are read from it
  // below.
  int rc = apiOpenEnvelopedData(ctx, fn, process, fromBin(pCert), fromBin(pPriKey), fromBin(pEnvelopedData));
  if (rc != 0) return rc;
  BinStr content;
  // Reaching this means the content key was recovered, so 1807 is a fault in decrypting the
  // content itself, as distinct from the 1814 given for the key.
  if (process.getContent(content) != 0) {
    return failLib(ctx, 1807, fn, "데이터를 복호화하는데 실패하였습니다.", process.getErrorMessage().c_str());
  }
  int alg = 0, mode = 0;
  BinStr key, iv;
  // Algorithm and mode are those of the message, not kCbc, so the context ends up describing what
  // the sender used.
  process.getContentEncryptionKey(alg, mode, key, iv);
  rc = apiSetSessionKey(ctx, fn, alg, mode, key, iv);
  if (rc != 0) return rc;
  // The output is the last step, so no failure above can leave data in pData and this export needs
  // no clearOut.
  return setContentOut(ctx, fn, content, pData);
}

ZD_EXPORT int TAVO_CMS_MakeSignedAndEnvData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                            TAVO_BINSTR* pRecCert, TAVO_BINSTR* pData, int nSymAlg,
                                            TAVO_BINSTR* pSignedAndEnvlopedData) {
  const char* fn = "TAVO_CMS_MakeSignedAndEnvData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "서명자의 인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "서명자의 개인키(pPriKey)를 지정해 주세요.");
  if (isEmpty(pRecCert)) return badArg(ctx, fn, "수신자의 인증서(pRecCert)를 지정해 주세요.");
  if (isEmpty(pData)) return badArg(ctx, fn, "서명 및 암호화할 데이터(pData)를 지정해 주세요.");
  if (!pSignedAndEnvlopedData) return nullPointer(ctx, fn, "pSignedAndEnvlopedData");
  const BinStr cert = fromBin(pCert);
  const BinStr recCert = fromBin(pRecCert);
  int rc = apiCheckCertUsage(ctx, fn, 1, cert);
  // Runs only when the usage check passed, so rc keeps the first failure. Both signer checks come
  // before the recipient's certificate is looked at.
  if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
  if (rc != 0) return rc;
  rc = apiCheckCertUsage(ctx, fn, 2, recCert);
  if (rc != 0) return rc;
  PSignedAndEnvelopedData sae;
  sae.setContent(fromBin(pData));
  // A recipient refused here gives 1505; one that fails later, while the message is being made,
  // gives 1508.
  if (sae.addRecipient(recCert) != 0) return failLib(ctx, 1505, fn, kSaeMakeFailed, sae.getErrorMessage().c_str());
  int hashAlg = 0;
  // The digest algorithm is chosen from the signer's certificate, so it has to be known before
  // addSigner is called with it.
  rc = apiGetSignHashAlg(ctx, fn, cert, &hashAlg);
  if (rc != 0) return rc;
  if (sae.addSigner(fromBin(pPriKey), cert, hashAlg) != 0) {
    return failLib(ctx, 1509, fn, "잘못된 서명자의 인증서입니다.", sae.getErrorMessage().c_str());
  }
  // Checked after both certificates, the reverse of the EnvelopedData exports: with a bad
  // certificate and a bad nSymAlg together, the certificate's code is the one returned.
  const int alg = apiSymmetricAlgorithm(nSymAlg);
  if (alg == 0) return unknownAlgorithm(ctx, fn);
  sae.setSymmetricAlgorithm(alg, kCbc);
  // The call returns the bytes and not a code, so message may be used only once getStatus below
  // has answered 0. It is a variable of its own because the wrap may replace it.
  BinStr message(sae.makeSignedAndEnvelopedData());
  switch (sae.getStatus()) {
    case 0: break;
    case PSignedAndEnvelopedData::kRecipientFailed:
      return failLib(ctx, 1508, fn, "잘못된 수신자의 인증서입니다.", sae.getErrorMessage().c_str());
    case PSignedAndEnvelopedData::kKeyUndecodable: return fail(ctx, 1305, fn, kNotDecryptedKey);
    default: return failLib(ctx, 1505, fn, kSaeMakeFailed, sae.getErrorMessage().c_str());
  }
  // The wrap is built here by hand, whereas setUp hands the same option bit to the EnvelopedData
  // builder. Without the bit the bare message goes out.
  if (ctx->nOptions & kOptContentInfo) {
    RContentInfo contentInfo;
    if (contentInfo.setContentType(zd::env::kSignedAndEnvelopedDataOid) != 0) {
      return failLib(ctx, 1505, fn, kSaeMakeFailed, contentInfo.getErrorMessage().c_str());
    }
    contentInfo.setContent(message);
    // The status has to be read after the encoding, since toASN1Object returns only the bytes. The
    // result is copied into message before contentInfo goes out of scope.
    const BinStr& der = contentInfo.toASN1Object();
    if (contentInfo.getStatus() != 0) return failLib(ctx, 1505, fn, kSaeMakeFailed, contentInfo.getErrorMessage().c_str());
    message = der;
  }
  BinStr key, iv;
  // The wrap does not affect the key, so it is still read from sae.
  sae.getKeyAndIV(key, iv);
  rc = apiSetSessionKey(ctx, fn, alg, kCbc, key, iv);
  if (rc != 0) return rc;
  return setOut(ctx, fn, "signedAndEnvelopedData", message, pSignedAndEnvlopedData);
}

ZD_EXPORT int TAVO_CMS_ProcessSignedAndEnvData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                               TAVO_BINSTR* pSignedAndEnvlopedData, TAVO_BINSTR* pData,
                                               TAVO_BINSTR* pSignerCert) {
  const char* fn = "TAVO_CMS_ProcessSignedAndEnvData";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kRecipientCertText);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "수신자의 개인키(pPriKey)를 지정해 주세요.");
  if (isEmpty(pSignedAndEnvlopedData)) return badArg(ctx, fn, kSignedAndEnvText);
  if (!pData) return nullPointer(ctx, fn, "pData");
  if (!pSignerCert) return nullPointer(ctx, fn, "pSignerCert");

  BinStr message = fromBin(pSignedAndEnvlopedData);
  {
    // A ContentInfo is removed first; anything else is read as it stands.
    RContentInfo contentInfo;
    // A failure to read is not an error: the input is then taken as a bare message, and
    // parseSignedAndEnvelopedData below refuses it if it is not one.
    if (contentInfo.fromASN1Object(message) == 0) {
      const BinStr type = contentInfo.getContentType();
      // getContentType returns a string, so a fault in it shows only in the status, which must be
      // tested before the type is compared.
      if (contentInfo.getStatus() != 0) return failLib(ctx, 1504, fn, kBadSae, contentInfo.getErrorMessage().c_str());
      // A readable ContentInfo of another type, an EnvelopedData for instance, stops here with
      // 1514 instead of being parsed as a bare message.
      if (type != zd::env::kSignedAndEnvelopedDataOid) return fail(ctx, 1514, fn, kNotSae);
      message = contentInfo.getContent();
    }
  }
  PSignedAndEnvelopedDataProcess process;
  // The receiver has to be set before the parse, which reports an undecodable key or a failed
  // decryption itself. A certificate that does not decode is told apart as 1245; other faults give
  // 1200.
  int rc = process.setReceiverInfo(fromBin(pCert), fromBin(pPriKey));
  if (rc == PSignedAndEnvelopedDataProcess::kCertUndecodable) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, kBadCert, process.getErrorMessage().c_str());
  switch (process.parseSignedAndEnvelopedData(message)) {
    case 0: break;
    case PSignedAndEnvelopedDataProcess::kNotSignedAndEnveloped: return fail(ctx, 1514, fn, kNotSae);
    case PSignedAndEnvelopedDataProcess::kKeyUndecodable: return fail(ctx, 1305, fn, kNotDecryptedKey);
    case PSignedAndEnvelopedDataProcess::kDecryptFailed:
      return failLib(ctx, 1814, fn, kKeyPair, process.getErrorMessage().c_str());
    default: return failLib(ctx, 1504, fn, kBadSae, process.getErrorMessage().c_str());
  }
  // Guards the fixed index 0 below. Only the first signer's certificate is returned, even when the
  // message holds more.
  if (process.getSignerCount() < 1) return fail(ctx, 1506, fn, "서명한 사람의 인증서가 없습니다.");
  BinStr signerCert, contentType, content;
  if (process.getSignerCert(0, signerCert) != 0) {
    return failLib(ctx, 1504, fn, kBadSae, process.getErrorMessage().c_str());
  }
  // The content type is fetched because the call gives both; it is not passed on to the caller.
  process.getContent(contentType, content);
  int alg = 0, mode = 0;
  BinStr key, iv;
  process.getContentEncryptionKey(alg, mode, key, iv);
  // Stored before either output is filled, so a failure here needs no clearing.
  rc = apiSetSessionKey(ctx, fn, alg, mode, key, iv);
  if (rc != 0) return rc;
  rc = setContentOut(ctx, fn, content, pData);
  if (rc != 0) return rc;
  rc = setOut(ctx, fn, "signerCert", signerCert, pSignerCert);
  // pData was filled just above, so it is cleared to keep the caller from seeing content without
  // its signer. The session key set earlier stays in the context.
  if (rc != 0) clearOut(pData);
  return rc;
}

// Takes no key argument and stores none: algorithm, mode, key and IV must already be in the
// context, for example from an earlier enveloping call that succeeded.
ZD_EXPORT int TAVO_CMS_MakeEncryptedData(TAVO_CTX* ctx, TAVO_BINSTR* pTBEData, TAVO_BINSTR* pEncryptedData) {
  const char* fn = "TAVO_CMS_MakeEncryptedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pTBEData)) return badArg(ctx, fn, kTBEDataText);
  if (!pEncryptedData) return nullPointer(ctx, fn, "pEncryptedData");
  // The null tests come before isEmpty, which dereferences the key. The IV only has to be present:
  // an empty one passes this test, an empty key does not.
  if (ctx->nSessionAlg == 0 || ctx->nSessionMode == 0 || !ctx->pSessionKey || !ctx->pSessionIv ||
      ctx->pSessionKey->isEmpty()) {
    return fail(ctx, 1805, fn, "대칭키 알고리즘의 Key와 IV가 설정되지 않았습니다.");
  }
  PEncryptedData ed;
  // Requested on every call; the ContentInfo bit of nOptions is not consulted here.
  ed.setContentInfoWrap();
  ed.setSymmetricAlgorithm(ctx->nSessionAlg, ctx->nSessionMode);
  ed.setKeyAndIV(*ctx->pSessionKey, *ctx->pSessionIv);
  ed.setContent(fromBin(pTBEData));
  const BinStr message(ed.makeEncryptedData());
  // A failed encryption is told apart as 1806 before the general test, which would otherwise
  // report it as 1517.
  if (ed.getStatus() == PEncryptedData::kEncryptFailed) {
    return failLib(ctx, 1806, fn, "데이터를 암호화하는데 실패하였습니다.", ed.getErrorMessage().c_str());
  }
  if (ed.getStatus() != 0) {
    return failLib(ctx, 1517, fn, "대칭키 암호 메시지(EncryptedData)를 구성하는데 실패하였습니다.",
                   ed.getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "encryptedData", message, pEncryptedData);
}

// The caller supplies only the key; algorithm, mode and IV are read back from the processor after
// the parse.
ZD_EXPORT int TAVO_CMS_ProcessEncryptedData(TAVO_CTX* ctx, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncryptedData,
                                            TAVO_BINSTR* pData) {
  const char* fn = "TAVO_CMS_ProcessEncryptedData";
  TAVO_ENTER(ctx);
  if (isEmpty(pKey)) return badArg(ctx, fn, "대칭키(pKey)를 지정해 주세요.");
  if (isEmpty(pEncryptedData)) return badArg(ctx, fn, "암호화된 메시지(pEncryptedData)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  PEncryptedDataProcess process;
  // Must precede the parse, because the parse also decrypts: a failed decryption comes back as one
  // of its results.
  process.setKey(fromBin(pKey));
  switch (process.parseEncryptedData(fromBin(pEncryptedData))) {
    case 0: break;
    case PEncryptedDataProcess::kNotEncryptedData: return fail(ctx, 1515, fn, "암호화된 메시지(EncryptedData)가 아닙니다.");
    case PEncryptedDataProcess::kDecryptFailed:
      return failLib(ctx, 1807, fn, "데이터를 복호화하는데 실패하였습니다.", process.getErrorMessage().c_str());
    default:
      return failLib(ctx, 1516, fn, "잘못된 대칭키 암호 메시지(EncryptedData) 입니다.", process.getErrorMessage().c_str());
  }
  // The content goes out before the session key is stored, the reverse of the other opening
  // exports. If this step fails, the context keeps its previous key.
  int rc = setContentOut(ctx, fn, process.getContent(), pData);
  if (rc != 0) return rc;
  int alg = 0, mode = 0;
  BinStr key, iv;
  process.getContentEncryptionKey(alg, mode, key, iv);
  rc = apiSetSessionKey(ctx, fn, alg, mode, key, iv);
  // Because pData is already filled, a failure to store the key has to clear it again.
  if (rc != 0) clearOut(pData);
  return rc;
}
