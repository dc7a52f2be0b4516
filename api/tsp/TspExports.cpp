// The time-stamping exports: an RFC 3161 request (optionally signed) whose
// imprint, policy and nonce the context keeps, its exchange with a
// time-stamp authority over HTTP/1.0, the response checked against the
// kept request, a token verified against a document, and a token's fields
// as texts or values.
//
// A token is trusted only when its signer is a time-stamping authority:
// the certificate that verified the SignedData carries the critical
// id-kp-timeStamping extended key usage (RFC 3161 2.3) and chains to one of
// the context's trusted roots.  A response is accepted only for the request
// this context made last, so that an answer to someone else's request, or
// an old answer replayed, is refused.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "api/ApiContext.h"
#include "api/cms/Signer.h"
#include "api/conf/ProfileFile.h"
#include "api/net/HttpExchange.h"
#include "api/verify/Validation.h"
#include "base/Format.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"
#include "src/ASN1Pkix/tsp/RTimeStamp.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKRandom.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"
#include "src/QKProcess/tsp/PTimeStampRequest.h"

using namespace zd::api;

namespace {

constexpr char kSignedDataOid[] = "1 2 840 113549 1 7 2";
constexpr char kTstInfoOid[] = "1 2 840 113549 1 9 16 1 4";
constexpr char kExtKeyUsageOid[] = "2 5 29 37";
constexpr char kTimeStampingOid[] = "1 3 6 1 5 5 7 3 8";
constexpr unsigned kOptContentInfo = 0x200;
constexpr int kNonceLength = 16;

const char* const kBadToken = "잘못된 TimeStamp 토큰입니다.";
const char* const kTokenText = "TimeStamp 토큰(pToken)을 지정해 주세요.";
const char* const kShortBuffer = "할당된 메모리의 크기가 작습니다.";

// The API hash numbers of this family: OID text and QKAlgID.
struct Hash {
  const char* oid;
  int alg;
};
const Hash kHashes[] = {{"1 3 14 3 2 26", 5}, {"1 2 840 113549 2 5", 3}, {"1 2 410 200004 1 2", 9},
                        {"2 16 840 1 101 3 4 2 1", 6}};

// The QKAlgID of an imprint's hash OID; 0 when it is none of the four.
int hashOfOid(const BinStr& oid) {
  for (const Hash& h : kHashes) {
    if (oid == h.oid) return h.alg;
  }
  return 0;
}

// One of the context's kept request parts, created on first use.
int keep(TAVO_CTX* ctx, const char* fn, BinStr*& slot, const char* name, const BinStr& value) {
  if (!slot) slot = new (std::nothrow) BinStr();
  if (!slot) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", name);
  *slot = value;
  return 0;
}

void forgetRequest(TAVO_CTX* ctx) {
  for (BinStr* part : {ctx->pMsgImprint, ctx->pPolicy, ctx->pNonce}) {
    if (part) part->clear();
  }
}

bool has(const BinStr* part) { return part && !part->isEmpty(); }

// ---- tokens

// What a verified token gives.
struct Token {
  BinStr der;      // the ContentInfo
  BinStr tstInfo;  // the DER of the TSTInfo
  BinStr tsaCert;  // the certificate that verified the signature
  BinStr others;   // the other carried certificates, SEQUENCE OF Certificate
  RTSTInfo info;   // decoded by decodeInfo
};

// The codes of a road: a response's token or a token given alone.
struct TokenCodes {
  int notSigned;    // its type is not SignedData
  int notTstInfo;   // the signed content is not a TSTInfo
};
constexpr TokenCodes kResponseCodes = {1608, 1605};
constexpr TokenCodes kTokenCodes = {1609, 1609};

// The SignedData of the token verified, its signer certificate and the
// TSTInfo it signs.
// der: the token's DER when the caller gave it; else it is encoded here.
int readSignedToken(TAVO_CTX* ctx, const char* fn, RContentInfo& contentInfo, const TokenCodes& codes, Token& out,
                    const BinStr* der) {
  if (der) {
    out.der = *der;
  } else {
    out.der = contentInfo.toASN1Object();
    if (contentInfo.getStatus() != 0) return failLib(ctx, 1606, fn, kBadToken, contentInfo.getErrorMessage().c_str());
  }
  if (contentInfo.getContentType() != kSignedDataOid) {
    if (codes.notSigned == 1608) return fail(ctx, 1608, fn, "TimeStamp 토큰이 서명 데이터가 아닙니다.");
    return fail(ctx, codes.notSigned, fn, "TimeStamp 토큰이 아닙니다.");
  }
  PSignedDataProcess process;
  const int rc = process.parseSignedData(contentInfo.getContent(), true);
  out.tsaCert = process.getSignerCert(0);
  if (rc != 0 || process.getSignerCount() < 1) {
    if (out.tsaCert.isEmpty()) return fail(ctx, 1506, fn, "TSA 서버의 인증서가 없습니다.");
    const BinStr& trail = rc == PSignedDataProcess::kNotVerified ? process.getNotice() : process.getErrorMessage();
    return failLib(ctx, 1606, fn, kBadToken, trail.c_str());
  }
  process.getCaPubs(out.others);
  BinStr content, type;
  process.getContent(content);
  process.getContentType(type);
  // PKCS#7 tokens carry a ContentInfo as signed content, CMS tokens the
  // TSTInfo itself under its eContentType.
  RContentInfo inner;
  if (inner.fromASN1Object(content) == 0) {
    type = inner.getContentType();
    content = inner.getContent();
  }
  if (type != kTstInfoOid) {
    if (codes.notTstInfo == 1605) {
      return failf(ctx, 1605, fn, "잘못된 TimeStamp 응답 메시지 입니다. (%s)",
                   ksc("TimeStamp 토큰을 포함하고 있지 않습니다.").c_str());
    }
    return fail(ctx, codes.notTstInfo, fn, "TimeStamp 토큰이 아닙니다.");
  }
  out.tstInfo = content;
  return 0;
}

// A token given by the caller as the DER of its ContentInfo.
int readToken(TAVO_CTX* ctx, const char* fn, const TAVO_BINSTR* pToken, Token& out) {
  RContentInfo contentInfo;
  const BinStr der = fromBin(pToken);
  if (contentInfo.fromASN1Object(der) != 0) return fail(ctx, 1609, fn, "TimeStamp 토큰이 아닙니다.");
  return readSignedToken(ctx, fn, contentInfo, kTokenCodes, out, &der);
}

int decodeInfo(TAVO_CTX* ctx, const char* fn, Token& token) {
  if (token.info.fromASN1Object(token.tstInfo) != 0) {
    return failLib(ctx, 1606, fn, kBadToken, token.info.getErrorMessage().c_str());
  }
  return 0;
}

// The extended key usage of a time-stamping authority: present, critical
// and naming id-kp-timeStamping.  The reason when not.
const char* tsaUsageFault(const BinStr& certDer) {
  RCertificate cert;
  if (cert.fromASN1Object(certDer) != 0) return "The TSA certificate does not decode.";
  RTBSCertificate& tbs = cert.getTBSCertificate();
  if (!(tbs.getBitMask() & RTBSCertificate::kExtensions)) return "The TSA certificate has no extendedKeyUsage.";
  RExtensions& exts = tbs.getExtensions();
  for (int i = 0; i < exts.getCount(); ++i) {
    RExtension ext;
    if (ext.fromASN1Object(exts.get(i)) != 0) return "An extension of the TSA certificate does not decode.";
    if (ext.getExtensionID() != kExtKeyUsageOid) continue;
    if (!ext.isCritical()) return "The extendedKeyUsage of the TSA certificate is not critical.";
    RExtKeyUsageSyntax eku(ext.getExtensionValue());
    if (eku.getStatus() != 0) return "The extendedKeyUsage of the TSA certificate does not decode.";
    for (int j = 0; j < eku.getCount(); ++j) {
      if (eku.get(j) == kTimeStampingOid) return nullptr;
    }
    return "The extendedKeyUsage of the TSA certificate has no id-kp-timeStamping.";
  }
  return "The TSA certificate has no extendedKeyUsage.";
}

// A verdict on a TSA certificate depends on the certificate, the token's
// other certificates, the context's CA certificates and roots, and the
// verification time.  The context keeps the last one found trusted: the
// span in which its path is valid (two 8-octet times) and those bytes.
BinStr verdictKey(TAVO_CTX* ctx, const Token& token) {
  BinStr key;
  for (const BinStr* part : {static_cast<const BinStr*>(&token.tsaCert), static_cast<const BinStr*>(&token.others),
                             static_cast<const BinStr*>(ctx->pCaPubs), static_cast<const BinStr*>(ctx->pTrustedCerts)}) {
    const uint32_t n = part ? static_cast<uint32_t>(part->getLength()) : 0;
    const unsigned char prefix[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                     static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    key += BinStr(prefix, 4);
    if (n) key += *part;
  }
  return key;
}

void putTime(BinStr& out, int64_t t) {
  unsigned char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(t) >> (56 - 8 * i));
  out += BinStr(b, 8);
}

int64_t getTime(const unsigned char* b) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | b[i];
  return static_cast<int64_t>(v);
}

bool trustedBefore(TAVO_CTX* ctx, const BinStr& key, time_t at) {
  const BinStr* v = ctx->pTsaVerdict;
  if (!v || v->getLength() != 16 + key.getLength()) return false;
  if (std::memcmp(v->data() + 16, key.data(), static_cast<size_t>(key.getLength())) != 0) return false;
  return getTime(v->data()) <= at && at <= getTime(v->data() + 8);
}

// The signer of a token must be a time-stamping authority that chains to
// a trusted root (through the token's other certificates and the
// context's CA certificates), valid at the verification time.
int checkTsaCert(TAVO_CTX* ctx, const char* fn, const Token& token) {
  if (!has(ctx->pTrustedCerts)) return fail(ctx, 1225, fn, "신뢰하는 최상위 인증기관 인증서를 지정하세요.");
  const time_t at = ctx->tVerifyTime ? ctx->tVerifyTime : now();
  const BinStr key = verdictKey(ctx, token);
  if (trustedBefore(ctx, key, at)) return 0;
  if (const char* fault = tsaUsageFault(token.tsaCert)) return failLib(ctx, 1606, fn, kBadToken, fault);
  // The path is built from the token's certificates, the context's CA
  // certificates and the roots themselves (the roots alone when the token
  // carries no other certificate and the context none).
  BinStr bundle;
  if (token.others.isEmpty() && !has(ctx->pCaPubs)) {
    bundle = *ctx->pTrustedCerts;
  } else {
    PCertificates caPubs;
    for (const BinStr* list : {static_cast<const BinStr*>(&token.others), static_cast<const BinStr*>(ctx->pCaPubs),
                              static_cast<const BinStr*>(ctx->pTrustedCerts)}) {
      PCertificates part;
      if (!has(list) || part.setCerts(*list) != 0) continue;
      for (int i = 0; i < part.getCount(); ++i) {
        BinStr c;
        part.getCert(i, c);
        caPubs.addCert(c);
      }
    }
    caPubs.getCerts(bundle);
  }
  PRFC3280_PathValidation path;
  path.setCertKind(PRFC3280_PathValidation::kKindTSA);
  if (path.composeCertPath(token.tsaCert, bundle) != 0) {
    return failLib(ctx, 1606, fn, kBadToken, path.getErrorMessage().c_str());
  }
  PCertificates anchors;
  bool trusted = false;
  const int rc = TrustPathRoot(ctx, fn, path, anchors, trusted);
  if (rc != 0) return rc;
  if (!trusted) return failLib(ctx, 1606, fn, kBadToken, "The TSA certificate does not chain to a trusted root.");
  path.setValidationTime(at);
  if (path.verifyCert(0) != 0) {
    BinStr detail = path.getResultMessage();
    if (detail.isEmpty()) detail = path.getErrorMessage();
    return failLib(ctx, 1606, fn, kBadToken, detail.c_str());
  }
  // The span in which every certificate of the path is valid.
  int64_t from = INT64_MIN, to = INT64_MAX;
  for (int i = 0; i < path.getCertCount(); ++i) {
    const PathCertInfo& info = path.getCert(i);
    from = std::max<int64_t>(from, info.m_tNotBefore);
    to = std::min<int64_t>(to, info.m_tNotAfter);
  }
  if (from <= at && at <= to) {
    BinStr verdict;
    putTime(verdict, from);
    putTime(verdict, to);
    verdict += key;
    keep(ctx, fn, ctx->pTsaVerdict, "pApiCtx->pTsaVerdict", verdict);
    ClearApiError(ctx);  // a verdict not kept costs time, not correctness
  }
  return 0;
}

// ---- texts of a token

BinStr lowerHex(const BinStr& b) {
  BinStr copy(b);
  return copy.toHex();
}

// The fraction of genTime in microseconds (digits beyond the sixth are
// cut).
int microseconds(int fraction, int digits) {
  int64_t v = fraction;
  for (int d = digits; d < 6; ++d) v *= 10;
  for (int d = digits; d > 6; --d) v /= 10;
  return static_cast<int>(v);
}

// genTime in local time, YYYYMMDDhhmmss and, when there is one, the
// fraction: "." and its digits up to microseconds, trailing zeros dropped
// (".5" for half a second).  Written digit by digit, whatever the locale.
BinStr genTimeText(time_t t, int micros) {
  struct tm lt = {};
  localtime_r(&t, &lt);
  char text[40];
  std::snprintf(text, sizeof text, "%d%02d%02d%02d%02d%02d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
                lt.tm_min, lt.tm_sec);
  BinStr out(text);
  if (micros > 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, "%06d", micros);
    size_t n = 6;
    while (n > 1 && frac[n - 1] == '0') --n;
    frac[n] = '\0';
    out += ".";
    out += frac;
  }
  return out;
}

// The CN of a DN text: after its first "=" up to its first "," (to its
// end when there is none).
BinStr commonName(const BinStr& dn) {
  const char* s = dn.c_str();
  const char* eq = std::strchr(s, '=');
  if (!eq) return BinStr();
  ++eq;
  const char* comma = std::strchr(eq, ',');
  return BinStr(eq, comma ? static_cast<int>(comma - eq) : static_cast<int>(std::strlen(eq)));
}

// Texts of GetTokenInfo: all must fit before any buffer is written.
struct TextOut {
  const char* name;
  char* buf;
  BinStr value;
};

int writeTexts(TAVO_CTX* ctx, const char* fn, int nBufLen, TextOut* outs, int n) {
  for (int i = 0; i < n; ++i) {
    if (static_cast<int64_t>(outs[i].value.getLength()) + 1 > static_cast<int64_t>(nBufLen)) {
      return fail(ctx, 1004, fn, kShortBuffer);
    }
  }
  for (int i = 0; i < n; ++i) {
    std::memset(outs[i].buf, 0, static_cast<size_t>(nBufLen));
    std::memcpy(outs[i].buf, outs[i].value.c_str(), static_cast<size_t>(outs[i].value.getLength()));
  }
  return 0;
}

int nullBuffer(TAVO_CTX* ctx, const char* fn, const char* name) {
  return failf(ctx, 1006, fn, "%s에 메모리 할당이 되어있지 않습니다.", name);
}

// ---- the exchange

int tsaTimeOut(TAVO_CTX* ctx, const char* fn, int* seconds) {
  if (ctx->pszConfFilePath) {
    ProfileFile conf;
    if (conf.setPath(ctx->pszConfFilePath) != 0) return fail(ctx, 1226, fn, "환경파일을 읽는데 실패하였습니다.");
    if (ctx->nTsaTimeOut == 0) ctx->nTsaTimeOut = conf.getInt("TSA", "TSA_TIME_OUT", 0);
  }
  *seconds = ctx->nTsaTimeOut;
  return 0;
}

const HttpFailures kTsaFailures = {
    "TSA 서버",
    1601,
    "TSA 서버(IP : %s, Port : %d)에 접속하는데 실패하였습니다. %s",
    1602,
    "TimeStamp 요청 메시지를 전송하는데 실패하였습니다. %s",
    1603,
    "TimeStamp 응답 메시지를 받는데 실패하였습니다. %s",
};

}  // namespace

ZD_EXPORT int TAVO_TSP_MakeReqMsg(TAVO_CTX* ctx, TAVO_BINSTR* pMsg, int nHashAlg, const char* pszPolicy, bool bSign,
                                  TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pReqMsg) {
  const char* fn = "TAVO_TSP_MakeReqMsg";
  TAVO_ENTER(ctx);
  if (isEmpty(pMsg)) return badArg(ctx, fn, "TimeStamp를 요청할 메시지(pMsg)를 지정해 주세요.");
  if (bSign && isEmpty(pCert)) return badArg(ctx, fn, "요청자의 인증서를(pCert)를 지정해 주세요.");
  if (bSign && isEmpty(pPriKey)) return badArg(ctx, fn, "요청자의 개인키를(pPriKey)를 지정해 주세요.");
  if (!pReqMsg) return nullPointer(ctx, fn, "pReqMsg");
  if (nHashAlg < 1 || nHashAlg > 4) return fail(ctx, 1803, fn, "지원되지 않는 HASH 알고리즘입니다.");
  const Hash& hash = kHashes[nHashAlg - 1];
  static const char* const kBuild = "TimeStamp 요청 메시지를 생성하는 실패하였습니다.";

  const BinStr message = fromBin(pMsg);
  PTimeStampRequest request;
  if (request.setMessageImprint(message, hash.oid) != 0) {
    return failLib(ctx, 1600, fn, kBuild, request.getErrorMessage().c_str());
  }
  QKHash digester;
  BinStr digest;
  if (digester.DigestData(hash.alg, message, digest) != 0) {
    return failLib(ctx, 1811, fn, "메시지 다이제스트를 생성하는데 실패하였습니다.", digester.getErrorMsg().c_str());
  }
  BinStr policy(pszPolicy ? pszPolicy : "");
  if (!policy.isEmpty()) {
    if (request.setReqPolicy(policy) != 0) return failLib(ctx, 1600, fn, kBuild, request.getErrorMessage().c_str());
    // Kept as the response's TSTInfo will render it, so that the same OID
    // written with other blanks compares equal.
    ASN1ObjectIdentifier oid;
    oid.setOID(policy);
    policy = oid.getOID(' ');
  }
  // A first octet of 00 or FF would be dropped or taken for a sign by
  // servers that treat the nonce as a number: draw again.
  QKRandom random;
  BinStr nonce;
  do {
    if (random.GenerateRandom(13, kNonceLength, nonce) != 0) {
      return failLib(ctx, 1815, fn, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
    }
  } while (nonce.data()[0] == 0x00 || nonce.data()[0] == 0xFF);
  BinStr der;
  if (request.setNonce(nonce) != 0 || request.setCertReq(true) != 0 || request.makeTimeStampReq(der) != 0) {
    return failLib(ctx, 1600, fn, kBuild, request.getErrorMessage().c_str());
  }

  if (bSign) {
    const BinStr cert = fromBin(pCert);
    int rc = apiCheckCertUsage(ctx, fn, 1, cert);
    if (rc == 0) rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey));
    if (rc != 0) return rc;
    PSignedData sd;
    sd.setOption(PSignedData::kPkcs7);
    if (ctx->nOptions & kOptContentInfo) sd.setOption(PSignedData::kContentInfo);
    if (sd.setContent(der, nullptr) != 0) return failLib(ctx, 1600, fn, kBuild, sd.getErrorMessage().c_str());
    sd.setSigningTime(nullptr);
    sd.setSigningCertificateAttr();
    rc = apiAddSigner(ctx, fn, sd, cert, fromBin(pPriKey));
    if (rc != 0) return rc;
    BinStr signedReq;
    if (sd.makeSignedData(signedReq) != 0) return failLib(ctx, 1600, fn, kBuild, sd.getErrorMessage().c_str());
    der = signedReq;
  }

  int rc = keep(ctx, fn, ctx->pMsgImprint, "pApiCtx->pMsgImprint", digest);
  if (rc == 0) rc = keep(ctx, fn, ctx->pPolicy, "pApiCtx->pPolicy", policy);
  if (rc == 0) rc = keep(ctx, fn, ctx->pNonce, "pApiCtx->pNonce", nonce);
  if (rc != 0) return rc;
  return setOut(ctx, fn, "reqMsg", der, pReqMsg);
}

ZD_EXPORT int TAVO_TSP_SendAndRecv(TAVO_CTX* ctx, const char* pszIP, int nPort, TAVO_BINSTR* pReqMsg,
                                   TAVO_BINSTR* pResMsg) {
  const char* fn = "TAVO_TSP_SendAndRecv";
  TAVO_ENTER(ctx);
  if (!pszIP || !*pszIP) return badArg(ctx, fn, "TSA 서버의 IP를 지정하세요.");
  if (nPort == 0) return badArg(ctx, fn, "TSA 서버의 Port를 지정하세요.");
  if (isEmpty(pReqMsg)) return badArg(ctx, fn, "TSA 요청 메시지(pReqMsg)를 지정해 주세요.");
  if (!pResMsg) return nullPointer(ctx, fn, "pResMsg");
  // A port outside 1..65535 names no server: refused before any
  // connection, never truncated to another port.
  if (nPort < 0 || nPort > 65535) return badArg(ctx, fn, "TSA 서버의 Port를 지정하세요.");

  const BinStr body = fromBin(pReqMsg).toHex();
  int seconds = 0;
  int rc = tsaTimeOut(ctx, fn, &seconds);
  if (rc != 0) return rc;
  const HttpRequest request = {"/TSAReq",
                               "\r\n",
                               {{"Content-Type", "application/timestamp-query"},
                                {"User-Agent", "TSAClient/1.0"},
                                {"Host", pszIP},
                                {"Content-Length", zd::format("%d", body.getLength())},
                                {"Connection", "Close"},
                                {"Pragma", "no-cache"}},
                               body};
  BinStr text;
  rc = HttpExchange(ctx, fn, pszIP, nPort, seconds, request, kTsaFailures, text);
  if (rc != 0) return rc;
  BinStr response = text.fromHex();
  // An odd or non-hexadecimal body is no response: nothing of it is kept.
  if (text.getStatus() != 0 || (text.getLength() & 1) || response.isEmpty()) {
    return failf(ctx, 1603, fn, "TimeStamp 응답 메시지를 받는데 실패하였습니다. %s",
                 "The response body is not hexadecimal text.");
  }
  return setOut(ctx, fn, "resMsg", response, pResMsg);
}

namespace {

// Both VerifyResMsg exports, under the name of the one called.
int verifyResponse(TAVO_CTX* ctx, const char* fn, TAVO_BINSTR* pResMsg, TAVO_BINSTR* pTSACert, TAVO_BINSTR* pToken,
                   int* pStatus, TAVO_BINSTR* pPkiFreeText) {
  if (isEmpty(pResMsg)) return badArg(ctx, fn, "TSA 응답 메시지(pResMsg)를 지정해 주세요.");
  if (!pTSACert) return nullPointer(ctx, fn, "pTSACert");
  if (!pToken) return nullPointer(ctx, fn, "pToken");
  if (pStatus) *pStatus = 0;

  RTimeStampResp response;
  if (response.fromASN1Object(fromBin(pResMsg)) != 0) return fail(ctx, 1604, fn, "TSA 응답 메시지가 아닙니다.");
  RPKIStatusInfo& status = response.getStatus();
  if (status.getStatus() != RPKIStatusInfo::kGranted) {
    BinStr freeText;
    if ((status.getBitMask() & RPKIStatusInfo::kStatusString) && status.getStatusString().getCount() > 0) {
      freeText = status.getStatusString().get(0, false);
    }
    if (pStatus) {
      *pStatus = status.getStatus();
      if (!pPkiFreeText) return nullPointer(ctx, fn, "pPkiFreeText");
      int rc = setOutOrEmpty(ctx, fn, "pkiFreetext", freeText, pPkiFreeText);
      if (rc != 0) return rc;
    }
    return failf(ctx, 1607, fn, "TimeStamp 요청이 승인 되지 않았습니다. (사유 : Status = %d, FreeText = %s)",
                 status.getStatus(), ksc(freeText.c_str()).c_str());
  }
  if (!(response.getBitMask() & RTimeStampResp::kTimeStampToken)) {
    return failLib(ctx, 1606, fn, kBadToken, "The granted response carries no timeStampToken.");
  }
  Token token;
  int rc = readSignedToken(ctx, fn, response.getTimeStampToken(), kResponseCodes, token, nullptr);
  if (rc != 0) return rc;
  // Only an answer to the request this context made last is taken.
  if (!has(ctx->pNonce) || !has(ctx->pMsgImprint)) return fail(ctx, 1610, fn, "TimeStamp 요청 정보를 확인할 수 없습니다.");
  rc = decodeInfo(ctx, fn, token);
  if (rc != 0) return rc;
  if (token.info.getMessageImprint().getHashedMessage() != *ctx->pMsgImprint) {
    return fail(ctx, 1611, fn, "TimeStamp를 요청했던 메시지와 TimeStamp 받은 메시지가 다릅니다.");
  }
  if (!(token.info.getBitMask() & RTSTInfo::kNonce) || token.info.getNonce() != *ctx->pNonce) {
    return fail(ctx, 1612, fn, "TimeStamp 요청에 대한 응답 메시지가 아닙니다.");
  }
  if (has(ctx->pPolicy) && token.info.getPolicy() != *ctx->pPolicy) {
    return fail(ctx, 1613, fn, "TimeStamp 응답메시지가 요청자가 허용하지 않는 인증서 정책으로 발급되었습니다.");
  }
  rc = checkTsaCert(ctx, fn, token);
  if (rc != 0) return rc;
  rc = setOut(ctx, fn, "TSACert", token.tsaCert, pTSACert);
  if (rc == 0) rc = setOut(ctx, fn, "token", token.der, pToken);
  if (rc != 0) return rc;
  forgetRequest(ctx);
  return 0;
}

// Both VerifyToken exports, under the name of the one called.
int verifyToken(TAVO_CTX* ctx, const char* fn, TAVO_BINSTR* pToken, TAVO_BINSTR* pDoc, TAVO_BINSTR* pTSACert) {
  if (isEmpty(pToken)) return badArg(ctx, fn, kTokenText);
  if (isEmpty(pDoc)) return badArg(ctx, fn, "TimeStamp를 요청했던 메시지(pDoc)를 지정해 주세요.");
  Token token;
  int rc = readToken(ctx, fn, pToken, token);
  if (rc == 0) rc = decodeInfo(ctx, fn, token);
  if (rc != 0) return rc;
  RMessageImprint& imprint = token.info.getMessageImprint();
  const BinStr oid = imprint.getHashAlgorithm();
  const int alg = hashOfOid(oid);
  if (alg == 0) return failf(ctx, 1803, fn, "해쉬알고리즘 %s은 지원되지 않습니다.", oid.c_str());
  QKHash digester;
  BinStr digest;
  if (digester.DigestData(alg, fromBin(pDoc), digest) != 0) {
    return failLib(ctx, 1811, fn, "메시지 다이제스트를 생성하는데 실패하였습니다.", digester.getErrorMsg().c_str());
  }
  if (digest != imprint.getHashedMessage()) return fail(ctx, 1614, fn, "해당 문서에 대한 시점확인 토큰이 아닙니다.");
  rc = checkTsaCert(ctx, fn, token);
  if (rc != 0) return rc;
  if (pTSACert) return setOut(ctx, fn, "TSACert", token.tsaCert, pTSACert);
  return 0;
}

}  // namespace

ZD_EXPORT int TAVO_TSP_VerifyResMsg2(TAVO_CTX* ctx, TAVO_BINSTR* pResMsg, TAVO_BINSTR* pTSACert, TAVO_BINSTR* pToken,
                                     int* pStatus, TAVO_BINSTR* pPkiFreeText) {
  TAVO_ENTER(ctx);
  return verifyResponse(ctx, "TAVO_TSP_VerifyResMsg2", pResMsg, pTSACert, pToken, pStatus, pPkiFreeText);
}

ZD_EXPORT int TAVO_TSP_VerifyResMsg(TAVO_CTX* ctx, TAVO_BINSTR* pResMsg, TAVO_BINSTR* pTSACert, TAVO_BINSTR* pToken) {
  TAVO_ENTER(ctx);
  return verifyResponse(ctx, "TAVO_TSP_VerifyResMsg", pResMsg, pTSACert, pToken, nullptr, nullptr);
}

ZD_EXPORT int TAVO_TSP_VerifyToken2(TAVO_CTX* ctx, TAVO_BINSTR* pToken, TAVO_BINSTR* pDoc, TAVO_BINSTR* pTSACert) {
  TAVO_ENTER(ctx);
  return verifyToken(ctx, "TAVO_TSP_VerifyToken2", pToken, pDoc, pTSACert);
}

ZD_EXPORT int TAVO_TSP_VerifyToken(TAVO_CTX* ctx, TAVO_BINSTR* pToken, TAVO_BINSTR* pDoc) {
  TAVO_ENTER(ctx);
  return verifyToken(ctx, "TAVO_TSP_VerifyToken", pToken, pDoc, nullptr);
}

ZD_EXPORT int TAVO_TSP_GetTokenInfo(TAVO_CTX* ctx, TAVO_BINSTR* pToken, int nBufLen, char* pszCN, char* pszDN,
                                    char* pszPolicy, char* pszHashAlg, char* pszHashValue, char* pszSerialNum,
                                    char* pszGenTime, char* pszNonce) {
  const char* fn = "TAVO_TSP_GetTokenInfo";
  TAVO_ENTER(ctx);
  if (isEmpty(pToken)) return badArg(ctx, fn, kTokenText);
  TextOut outs[] = {{"pszCN", pszCN, {}},           {"pszDN", pszDN, {}},
                    {"pszPolicy", pszPolicy, {}},   {"pszHashAlg", pszHashAlg, {}},
                    {"pszHashValue", pszHashValue, {}}, {"pszSerialNum", pszSerialNum, {}},
                    {"pszGenTime", pszGenTime, {}}, {"pszNonce", pszNonce, {}}};
  for (const TextOut& o : outs) {
    if (!o.buf) return nullBuffer(ctx, fn, o.name);
  }
  if (nBufLen < 1) return fail(ctx, 1004, fn, kShortBuffer);
  Token token;
  int rc = readToken(ctx, fn, pToken, token);
  if (rc == 0) rc = decodeInfo(ctx, fn, token);
  if (rc != 0) return rc;
  PCertUtil2 certUtil;
  const BinStr dn = certUtil.getSubjectDN(token.tsaCert);
  if (certUtil.getStatus() != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", certUtil.getErrorMessage().c_str());
  BinStr serial;
  token.info.getSerialNumber(serial);
  outs[0].value = commonName(dn);
  outs[1].value = dn;
  outs[2].value = token.info.getPolicy();
  outs[3].value = token.info.getMessageImprint().getHashAlgorithm();
  outs[4].value = lowerHex(token.info.getMessageImprint().getHashedMessage());
  outs[5].value = lowerHex(serial);
  outs[6].value = genTimeText(token.info.getGenTime(),
                              microseconds(token.info.getGenTimeFraction(), token.info.getGenTimeFractionDigits()));
  outs[7].value = lowerHex(token.info.getNonce());
  return writeTexts(ctx, fn, nBufLen, outs, 8);
}

ZD_EXPORT int TAVO_TSP_GetTokenInfo2(TAVO_CTX* ctx, TAVO_BINSTR* pToken, int nBufLen, char* pszPolicy,
                                     char* pszHashAlg, TAVO_BINSTR* pHashValue, TAVO_BINSTR* pSerialNum,
                                     time_t* pGenTime, int* pGenTimeFraction, TAVO_BINSTR* pNonce,
                                     TAVO_BINSTR* pTSACert) {
  // The texts of this export carry the name of the first variant.
  const char* fn = "TAVO_TSP_GetTokenInfo";
  TAVO_ENTER(ctx);
  if (isEmpty(pToken)) return badArg(ctx, fn, kTokenText);
  if (!pszPolicy) return nullBuffer(ctx, fn, "pszPolicy");
  if (!pszHashAlg) return nullBuffer(ctx, fn, "pszHashAlg");
  if (!pHashValue) return nullPointer(ctx, fn, "pHashValue");
  if (!pSerialNum) return nullPointer(ctx, fn, "pSerialNum");
  if (!pGenTime) return nullPointer(ctx, fn, "pGenTime");
  if (!pNonce) return nullPointer(ctx, fn, "pNonce");
  if (!pTSACert) return nullPointer(ctx, fn, "pTSACert");
  if (nBufLen < 1) return fail(ctx, 1004, fn, kShortBuffer);
  Token token;
  int rc = readToken(ctx, fn, pToken, token);
  if (rc == 0) rc = decodeInfo(ctx, fn, token);
  if (rc != 0) return rc;
  TextOut outs[] = {{"pszPolicy", pszPolicy, token.info.getPolicy()},
                    {"pszHashAlg", pszHashAlg, token.info.getMessageImprint().getHashAlgorithm()}};
  rc = writeTexts(ctx, fn, nBufLen, outs, 2);
  if (rc != 0) return rc;
  BinStr serial;
  token.info.getSerialNumber(serial);
  *pGenTime = token.info.getGenTime();
  if (pGenTimeFraction) {
    *pGenTimeFraction = microseconds(token.info.getGenTimeFraction(), token.info.getGenTimeFractionDigits());
  }
  rc = setOut(ctx, fn, "pHashValue", token.info.getMessageImprint().getHashedMessage(), pHashValue);
  if (rc == 0) rc = setOut(ctx, fn, "pSerialNum", serial, pSerialNum);
  if (rc == 0) rc = setOutOrEmpty(ctx, fn, "pNonce", BinStr(token.info.getNonce()), pNonce);
  if (rc == 0) rc = setOut(ctx, fn, "pTSACert", token.tsaCert, pTSACert);
  return rc;
}
