// Signature-based challenge-response authentication between a server and
// a client of this library.  The server draws a challenge (its random
// Rb), the client signs Ra || Rb || "client" with its own random Ra and
// answers with its certificate, and the server checks that answer against
// the challenge it kept.  The library keeps nothing between the steps.
#include <cstring>

#include "api/ApiContext.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/sigea/RSigeaMessages.h"
#include "src/QKCrypto/QKRandom.h"

using namespace zd::api;

namespace {

constexpr int kRandomLength = 16;
constexpr int kSha1 = QKCrypto::algId_SHA1();
constexpr char kClientName[] = "client";
const char* const kBadChallenge = "잘못된 형식의 도전값입니다.";
const char* const kBadResponse = "잘못된 응답 메시지입니다.";
const char* const kBuildFailed = "응답 메시지 구성에 실패하였습니다.";

int drawRandom(TAVO_CTX* ctx, const char* fn, BinStr& out) {
  QKRandom random;
  if (random.GenerateRandom(13, kRandomLength, out) != 0) {
    return failLib(ctx, 1815, fn, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
  }
  return 0;
}

// Rb out of a challenge: a SEQUENCE holding exactly one OCTET STRING of
// the 16 bytes a challenge is made with, and nothing after it.  A wrong
// count or length is reported without the decoder's trail.
int readChallenge(TAVO_CTX* ctx, const char* fn, const BinStr& der, BinStr& rb) {
  RSigeaChallenge challenge;
  const int rc = challenge.fromASN1Object(der);
  if (rc == RSigeaChallenge::kCountWrong) return fail(ctx, 4000, fn, kBadChallenge);
  if (rc != 0) return failLib(ctx, 4000, fn, kBadChallenge, challenge.getErrorMessage().c_str());
  const BinStr& random = challenge.getServerRandom();
  if (random.getLength() != kRandomLength) return fail(ctx, 4000, fn, kBadChallenge);
  rb = random;
  return 0;
}

// Ra || Rb || "client".
BinStr signedText(const BinStr& ra, const BinStr& rb) {
  BinStr text(ra);
  text += rb;
  text += kClientName;
  return text;
}

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_SIGEA_MakeChallenge(TAVO_CTX* ctx, TAVO_BINSTR* pChallenge) {
  const char* fn = "TAVO_SIGEA_MakeChallenge";
  TAVO_ENTER(ctx);
  if (!pChallenge) return nullPointer(ctx, fn, "pChallenge");
  BinStr rb;
  int rc = drawRandom(ctx, fn, rb);
  if (rc != 0) return rc;
  RSigeaChallenge challenge;
  challenge.setServerRandom(rb);
  const BinStr& der = challenge.toASN1Object();
  if (challenge.getStatus() != 0) {
    return failLib(ctx, 4001, fn, kBuildFailed, challenge.getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "challenge", der, pChallenge);
}

ZD_EXPORT int TAVO_SIGEA_MakeResponse(TAVO_CTX* ctx, TAVO_BINSTR* pChallenge, TAVO_BINSTR* pCert,
                                      TAVO_BINSTR* pPriKey, TAVO_BINSTR* pResponse) {
  const char* fn = "TAVO_SIGEA_MakeResponse";
  TAVO_ENTER(ctx);
  if (isEmpty(pChallenge)) return badArg(ctx, fn, "서버로부터 받은 도전값(pChallenge)을 지정하세요.");
  if (isEmpty(pCert)) return badArg(ctx, fn, "서명용 인증서(pCert)를 지정하세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "서명용 개인키(pPriKey)를 지정하세요.");
  if (!pResponse) return nullPointer(ctx, fn, "pResponse");
  const BinStr cert = fromBin(pCert);
  int rc = apiCheckCertUsage(ctx, fn, 1, cert);
  if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
  if (rc != 0) return rc;
  BinStr rb;
  rc = readChallenge(ctx, fn, fromBin(pChallenge), rb);
  if (rc != 0) return rc;
  BinStr ra;
  rc = drawRandom(ctx, fn, ra);
  if (rc != 0) return rc;

  const BinStr key = fromBin(pPriKey);
  PPrivateKey signer;
  BinStr signature;
  rc = signer.genSignature(key, kSha1, signedText(ra, rb), signature, &cert, true, 0);
  if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1809, fn, "서명값을 생성하는데 실패하였습니다.", signer.getErrorMessage().c_str());

  // The signature algorithm names the key's algorithm with SHA-1 and
  // carries the key's parameters (a KCDSA domain, a named curve).
  PPrivateKeyUtil keyInfo;
  if (keyInfo.parsePriKeyInfo(key) != 0) return failLib(ctx, 4001, fn, kBuildFailed, keyInfo.getErrorMessage().c_str());
  BinStr keyOid, keyParams;
  keyInfo.getPrivateKeyAlgorithm(keyOid, keyParams);
  RAlgorithmIdentifier alg;
  PAlgorithmUtil algs;
  if (algs.makeSignAlgID(keyOid, kSha1, alg) != 0) {
    return failLib(ctx, 4001, fn, kBuildFailed, algs.getErrorMessage().c_str());
  }
  if (!keyParams.isEmpty()) alg.setParameters(keyParams);

  RSigeaResponse response;
  response.setClientRandom(ra);
  response.setClientName(BinStr(kClientName));
  response.setCertificate(cert);
  if (response.setSignatureAlgorithm(alg) != 0 || response.setSignature(signature) != 0) {
    return failLib(ctx, 4001, fn, kBuildFailed, response.getErrorMessage().c_str());
  }
  const BinStr& der = response.toASN1Object();
  if (response.getStatus() != 0) return failLib(ctx, 4001, fn, kBuildFailed, response.getErrorMessage().c_str());
  return setOut(ctx, fn, "response", der, pResponse);
}

ZD_EXPORT int TAVO_SIGEA_VerifyResponse(TAVO_CTX* ctx, TAVO_BINSTR* pResponse, TAVO_BINSTR* pChallenge,
                                        TAVO_BINSTR* pCert) {
  const char* fn = "TAVO_SIGEA_VerifyResponse";
  TAVO_ENTER(ctx);
  if (isEmpty(pResponse)) return badArg(ctx, fn, "클라이언트로 부터 받은 응답 메시지(pResponse)를 지정하세요.");
  if (isEmpty(pChallenge)) return badArg(ctx, fn, "도전값(pChallenge)를 지정하세요.");
  if (!pCert) return nullPointer(ctx, fn, "pCert");

  RSigeaResponse response;
  switch (response.fromASN1Object(fromBin(pResponse))) {
    case 0:
      break;
    // Not a SEQUENCE of five, or a signature that is no BIT STRING: the
    // code alone.
    case RSigeaResponse::kNotSequence:
    case RSigeaResponse::kCountWrong:
    case RSigeaResponse::kSignatureTag:
    case RSigeaResponse::kSignature:
      return fail(ctx, 4002, fn, kBadResponse);
    default:
      return failLib(ctx, 4002, fn, kBadResponse, response.getErrorMessage().c_str());
  }
  if (response.getClientName() != BinStr(kClientName)) return fail(ctx, 4002, fn, kBadResponse);
  PAlgorithmUtil algs;
  int hashAlg = 0;
  if (algs.getHashAlgFromSignAlg(response.getSignatureAlgorithm(), hashAlg) != 0) {
    return failLib(ctx, 4002, fn, kBadResponse, algs.getErrorMessage().c_str());
  }
  unsigned int unused = 0;
  const BinStr signature = response.getSignature(&unused);
  // A signature is whole octets.
  if (unused != 0) return fail(ctx, 4002, fn, kBadResponse);

  BinStr rb;
  int rc = readChallenge(ctx, fn, fromBin(pChallenge), rb);
  if (rc != 0) return rc;
  const BinStr& cert = response.getCertificate();
  PPublicKey verifier;
  if (verifier.verifySignatureWithCert(cert, signedText(response.getClientRandom(), rb), signature, hashAlg) != 0) {
    return fail(ctx, 1810, fn, "서명값을 검증하는데 실패하였습니다.");
  }
  return setOut(ctx, fn, "cert", cert, pCert);
}

}  // extern "C"
