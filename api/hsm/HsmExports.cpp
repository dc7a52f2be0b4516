// The hardware-token exports: slots and token information, a session with
// login and PIN change, the certificate and key pairs on the token, the VID
// random, and SignedData whose signature the token makes.  They drive the
// context's Cryptoki object over the module TAVO_STORAGE_Load loaded.
#include <new>

#include "api/ApiContext.h"
#include "api/hsm/Cryptoki.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/keys/PCryptUtil.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"

using namespace zd::api;

namespace {

// One text for the three PSignedData steps of TAVO_HSM_SignData (content, bytes to sign, final
// message), all under 1501. Only the library's own trail passed along with it tells which step
// failed.
const char* const kMakeFailed = "서명 메시지(SignedData)를 구성하는데 실패하였습니다.";
const char* const kIdText = "Input certificate ID (pKeyID).";
// The PKCS#7 "data" content type: the signed bytes are carried as plain octets with no structure
// of their own.
const char* const kDataOid = "1 2 840 113549 1 7 1";

// The context's session object, following the module the context has now.
Cryptoki* session(TAVO_CTX* ctx) {
  // pCryptoki is null until TAVO_HSM_GetSlotList has succeeded, and again after a successful
  // close, so callers test the result before using it.
  auto* c = static_cast<Cryptoki*>(ctx->pCryptoki);
  // Refreshed on each use because the object looks its C_ functions up in this handle at every
  // call; the handle given at construction may no longer be the context's.
  if (c) c->setModule(ctx->hDynLib);
  return c;
}

// 8021 is the answer where a session is needed. TAVO_HSM_GetTokenInfo passes 8027 instead, the
// code TAVO_HSM_OpenSession also gives when no slots were listed yet.
int noSession(TAVO_CTX* ctx, const char* fn, int code = 8021) { return fail(ctx, code, fn, "세션이 닫혀있습니다."); }

// The session object of an export that works in a session: one that only
// listed the slots has none open yet, and a handle of 0 would reach the
// module as if it were one.
Cryptoki* openedSession(TAVO_CTX* ctx) {
  Cryptoki* c = session(ctx);
  return c && c->hasSession() ? c : nullptr;
}

int notLoggedIn(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 8024, fn, "로그인 되어있지 않습니다."); }

// The object's failure, stored with its own text.
int sessionFailure(TAVO_CTX* ctx, const char* fn, int code, const Cryptoki& c) {
  // The text is still owned by c here, so a caller that deletes the object has to come through
  // this function first.
  SetApiError(ctx, code, kPlain, fn, c.getErrMsg().c_str(), nullptr, 0, nullptr);
  return code;
}

// c is a reference, so its text is read in here, after the operation passed as the code argument
// has run, whatever order the arguments are evaluated in.
int result(TAVO_CTX* ctx, const char* fn, int code, const Cryptoki& c) {
  return code == 0 ? 0 : sessionFailure(ctx, fn, code, c);
}

// The session object of an export that needs a login: 0 with *out set, or
// the failure stored.
int loggedInSession(TAVO_CTX* ctx, const char* fn, Cryptoki** out) {
  *out = session(ctx);
  // The order decides the code: no object gives 8021, an object without a login 8024, and only one
  // marked as logged in but without a handle reaches the last check. After a mere slot listing the
  // caller therefore sees 8024, not 8021.
  if (!*out) return noSession(ctx, fn);
  if (!(*out)->isLoggedIn()) return notLoggedIn(ctx, fn);
  if (!(*out)->hasSession()) return noSession(ctx, fn);
  return 0;
}

}  // namespace

// pSlotList must have room for Cryptoki::kMaxSlots (5) entries: it goes straight to getSlotList,
// which expects an array of that size, and no capacity is passed that could be checked.
ZD_EXPORT int TAVO_HSM_GetSlotList(TAVO_CTX* ctx, unsigned long* pSlotList, int* pnSlotCnt) {
  const char* fn = "TAVO_HSM_GetSlotList";
  TAVO_ENTER(ctx);
  if (!pSlotList) return nullPointer(ctx, fn, "pSlotList");
  if (!pnSlotCnt) return nullPointer(ctx, fn, "pnSlotCnt");
  // Listing again starts over: the previous object goes, with its session handle and login mark,
  // so the caller has to open a session and log in once more.
  delete static_cast<Cryptoki*>(ctx->pCryptoki);
  // Cleared before anything can fail, since both failure returns below would otherwise leave the
  // context pointing at the deleted object.
  ctx->pCryptoki = nullptr;
  // The nothrow form reports exhausted memory as null, which becomes 1003 instead of an exception
  // leaving an exported function.
  auto* c = new (std::nothrow) Cryptoki(ctx->hDynLib);
  if (!c) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pCtx->pCryptoki");
  const int rc = c->getSlotList(pSlotList, pnSlotCnt);
  if (rc != 0) {
    // A refused list leaves no session object behind: the next calls
    // answer as before any list, not with a module never initialised.
    sessionFailure(ctx, fn, rc, *c);
    // Only after sessionFailure, which reads the failure text out of this object.
    delete c;
    return rc;
  }
  ctx->pCryptoki = c;
  return 0;
}

ZD_EXPORT int TAVO_HSM_GetTokenInfo(TAVO_CTX* ctx, unsigned long nSlotID, TAVO_HSM_TOKENINFO* pTokenInfo) {
  const char* fn = "TAVO_HSM_GetTokenInfo";
  TAVO_ENTER(ctx);
  if (!pTokenInfo) return nullPointer(ctx, fn, "pTokenInfo");
  Cryptoki* c = session(ctx);
  // The object from the slot listing is enough here; neither an open session nor a login is asked
  // for.
  if (!c) return noSession(ctx, fn, 8027);
  return result(ctx, fn, c->getTokenInfo(nSlotID, pTokenInfo), *c);
}

ZD_EXPORT int TAVO_HSM_OpenSession(TAVO_CTX* ctx, unsigned long nSlotID, int nTokenKind) {
  const char* fn = "TAVO_HSM_OpenSession";
  TAVO_ENTER(ctx);
  Cryptoki* c = session(ctx);
  if (!c) return fail(ctx, 8027, fn, "슬롯 정보를 먼저 획득해야 합니다.");
  // The argument wins over the context's setting. When both are 0 nothing is set, so the object
  // keeps the kind it has: 0 at first, or the one an earlier call on the same object gave.
  if (nTokenKind != 0) {
    c->setTokenKind(nTokenKind);
  } else if (ctx->nHsmTokenKind != 0) {
    c->setTokenKind(ctx->nHsmTokenKind);
  }
  return result(ctx, fn, c->openSession(nSlotID), *c);
}

ZD_EXPORT int TAVO_HSM_Login(TAVO_CTX* ctx, const char* pszUserPIN) {
  const char* fn = "TAVO_HSM_Login";
  TAVO_ENTER(ctx);
  if (!pszUserPIN || !*pszUserPIN) return badArg(ctx, fn, "Input user's PIN (pszUserPIN).");
  Cryptoki* c = openedSession(ctx);
  if (!c) return noSession(ctx, fn);
  return result(ctx, fn, c->login(pszUserPIN), *c);
}

ZD_EXPORT int TAVO_HSM_Logout(TAVO_CTX* ctx) {
  const char* fn = "TAVO_HSM_Logout";
  TAVO_ENTER(ctx);
  Cryptoki* c = session(ctx);
  // Without an object there is nothing to log out of, which counts as success, so cleanup code may
  // call this unconditionally.
  if (!c) return 0;
  return result(ctx, fn, c->logout(), *c);
}

ZD_EXPORT int TAVO_HSM_CloseSession(TAVO_CTX* ctx) {
  const char* fn = "TAVO_HSM_CloseSession";
  TAVO_ENTER(ctx);
  Cryptoki* c = session(ctx);
  if (!c) return 0;
  const int rc = c->closeSession();
  // On failure the object stays in the context, so the close can be tried again. On success it is
  // deleted, and the next TAVO_HSM_OpenSession answers 8027 until the slots are listed anew.
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  delete c;
  ctx->pCryptoki = nullptr;
  return 0;
}

ZD_EXPORT int TAVO_HSM_ChangePIN(TAVO_CTX* ctx, const char* pszOldPIN, const char* pszNewPIN) {
  const char* fn = "TAVO_HSM_ChangePIN";
  TAVO_ENTER(ctx);
  if (!pszOldPIN || !*pszOldPIN) return badArg(ctx, fn, "Input old PIN (pszOldPIN).");
  if (!pszNewPIN || !*pszNewPIN) return badArg(ctx, fn, "Input new PIN (pszNewPIN).");
  Cryptoki* c = nullptr;
  const int rc = loggedInSession(ctx, fn, &c);
  if (rc != 0) return rc;
  return result(ctx, fn, c->changePIN(pszOldPIN, pszNewPIN), *c);
}

ZD_EXPORT int TAVO_HSM_GetCertCnt(TAVO_CTX* ctx, int* pnCertCnt) {
  const char* fn = "TAVO_HSM_GetCertCnt";
  TAVO_ENTER(ctx);
  if (!pnCertCnt) return nullPointer(ctx, fn, "pnCertCnt");
  // The certificate queries (count, information, reading) need an open session but no login,
  // unlike the random, write, delete and signing exports.
  Cryptoki* c = openedSession(ctx);
  if (!c) return noSession(ctx, fn);
  return result(ctx, fn, c->getCertCount(pnCertCnt), *c);
}

ZD_EXPORT int TAVO_HSM_GetCertInfo(TAVO_CTX* ctx, int nIndex, int* pnCertKind, TAVO_BINSTR* pCertDN,
                                   TAVO_BINSTR* pKeyID) {
  const char* fn = "TAVO_HSM_GetCertInfo";
  TAVO_ENTER(ctx);
  if (!pnCertKind) return nullPointer(ctx, fn, "pnCertKind");
  if (!pCertDN) return nullPointer(ctx, fn, "pCertDN");
  if (!pKeyID) return nullPointer(ctx, fn, "pKeyID");
  Cryptoki* c = openedSession(ctx);
  if (!c) return noSession(ctx, fn);
  // Results go to locals first, so a failed lookup leaves the caller's outputs alone. The kind is
  // renumbered on the way out: kKeyManagement (1) becomes 2, and any other value, kSigning (0)
  // included, becomes 1.
  int kind = 0;
  BinStr dn, id;
  const int rc = c->getCertInfo(nIndex, &kind, dn, id);
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  int out = setOut(ctx, fn, "pCertDN", dn, pCertDN);
  if (out == 0) out = setOut(ctx, fn, "pKeyID", id, pKeyID);
  // The two strings are given together or not at all: if the key id cannot be stored, the subject
  // already copied is released again. The kind is written only after both succeeded.
  if (out != 0) {
    TAVO_BINSTR_Delete(pCertDN);
    return out;
  }
  *pnCertKind = kind == Cryptoki::kKeyManagement ? 2 : 1;
  return 0;
}

ZD_EXPORT int TAVO_HSM_ReadCert(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pCert) {
  const char* fn = "TAVO_HSM_ReadCert";
  TAVO_ENTER(ctx);
  if (isEmpty(pKeyID)) return badArg(ctx, fn, "Input Certificate ID (pKeyID).");
  if (!pCert) return badArg(ctx, fn, "pointer of pCert is NULL.");
  Cryptoki* c = openedSession(ctx);
  if (!c) return noSession(ctx, fn);
  BinStr cert;
  const int rc = c->readCert(fromBin(pKeyID), cert);
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  return setOut(ctx, fn, "pCert", cert, pCert);
}

ZD_EXPORT int TAVO_HSM_ReadRandomForVID(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pRandom) {
  const char* fn = "TAVO_HSM_ReadRandomForVID";
  TAVO_ENTER(ctx);
  if (isEmpty(pKeyID)) return badArg(ctx, fn, kIdText);
  if (!pRandom) return badArg(ctx, fn, "pointer of pRandom is NULL.");
  Cryptoki* c = nullptr;
  // Unlike the certificate, the random is handed out only after a login.
  int rc = loggedInSession(ctx, fn, &c);
  if (rc != 0) return rc;
  BinStr random;
  rc = c->readRandom(fromBin(pKeyID), random);
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  return setOut(ctx, fn, "pRandom", random, pRandom);
}

ZD_EXPORT int TAVO_HSM_WriteCertAndPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey) {
  const char* fn = "TAVO_HSM_WriteCertAndPriKey";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "Input certificate (pCert).");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "Input private key (pPriKey).");
  Cryptoki* c = nullptr;
  int rc = loggedInSession(ctx, fn, &c);
  if (rc != 0) return rc;
  const BinStr cert = fromBin(pCert);
  const BinStr key = fromBin(pPriKey);
  PCryptUtil pair;
  // Checked before the token is touched. Objects are filed under a key id taken from the
  // certificate's public key, so a foreign private key would be stored under that id and later be
  // used for signing in this certificate's name.
  if (pair.verifySignatureWithCert(cert, key) != 0) {
    return failLib(ctx, 1303, fn, "키쌍이 맞지 않습니다.", pair.getErrorMessage().c_str());
  }
  return result(ctx, fn, c->writeCertAndPriKey(cert, key), *c);
}

ZD_EXPORT int TAVO_HSM_DeleteCertAndPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID) {
  const char* fn = "TAVO_HSM_DeleteCertAndPriKey";
  TAVO_ENTER(ctx);
  if (isEmpty(pKeyID)) return badArg(ctx, fn, kIdText);
  Cryptoki* c = nullptr;
  const int rc = loggedInSession(ctx, fn, &c);
  if (rc != 0) return rc;
  return result(ctx, fn, c->deleteCertAndPriKey(fromBin(pKeyID)), *c);
}

ZD_EXPORT int TAVO_HSM_SignData(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pData, TAVO_BINSTR* pSignedData) {
  const char* fn = "TAVO_HSM_SignData";
  TAVO_ENTER(ctx);
  if (isEmpty(pKeyID)) return badArg(ctx, fn, kIdText);
  if (isEmpty(pData)) return badArg(ctx, fn, "Input data for signing.");
  if (!pSignedData) return badArg(ctx, fn, "pointer of pSignedData is NULL.");
  Cryptoki* c = nullptr;
  int rc = loggedInSession(ctx, fn, &c);
  if (rc != 0) return rc;
  const BinStr keyId = fromBin(pKeyID);
  BinStr cert;
  // The certificate is read under the same key id that sign uses below, so the message names the
  // certificate belonging to the signing key.
  rc = c->readCert(keyId, cert);
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  // A key whose certificate does not allow signing makes no signature.
  rc = apiCheckCertUsage(ctx, fn, 1, cert);
  // The check has already stored its failure in the context, so the code is passed on without
  // another text.
  if (rc != 0) return rc;
  PSignedData sd;
  sd.setOption(PSignedData::kContentInfo);
  sd.setSigningTime(nullptr);
  if (sd.setContent(fromBin(pData), kDataOid) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  int hashAlg = 0;
  // The hash is chosen from the certificate, not by the caller. The same number goes to getTBSData
  // and to sign, which must agree or the signature will not verify.
  rc = apiGetSignHashAlg(ctx, fn, cert, &hashAlg);
  if (rc != 0) return rc;
  BinStr tbs;
  if (sd.getTBSData(cert, tbs, hashAlg) != 0) return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  BinStr signature;
  // The token signs the bytes prepared by getTBSData, not pData itself; the private key is only
  // named by its id and never enters this function.
  rc = c->sign(keyId, hashAlg, tbs, signature);
  if (rc != 0) return sessionFailure(ctx, fn, rc, *c);
  BinStr message;
  // This must be the same sd that took the content and produced tbs, because only the signature is
  // handed over here and the rest comes from its state.
  if (sd.composeSignedData(signature, message) != 0) {
    return failLib(ctx, 1501, fn, kMakeFailed, sd.getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "pSignedData", message, pSignedData);
}
