/*
 * Takes a certificate through path building, trust of the root, policies, time and revocation, in
 * the numbered steps of VerifyCertInternal. One PRFC3280_PathValidation object carries the path
 * through them: it is composed first, then given its anchors, policies and time, then validated,
 * and after that asked for distribution points and issuers. The steps share the TAVO_CTX, where
 * failures record their text, so a text needed later is taken out before the next call records
 * another. ValidatePathToTrustedRoot is a shorter route over the same path object and
 * TrustPathRoot, without trust lists or revocation.
 */
#include "api/verify/Validation.h"

#include <cstring>
#include <string>

#include "api/conf/ProfileFile.h"
#include "api/trust/CaCertificates.h"
#include "api/trust/Cache.h"
#include "api/verify/Revocation.h"
#include "base/DateTime.h"
#include "src/ASN1/ASN1Time.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"

using namespace zd::api;

namespace {

constexpr char kFn[] = "TAVO_CERT_Verify";

const char* ctxText(TAVO_CTX* ctx) { return ctx->pszErrMsg ? ctx->pszErrMsg : ""; }

// Texts of an OCSP responder's certificate start with "OCSP".
BinStr kindText(bool ocsp, const char* utf8) {
  BinStr t(ocsp ? "OCSP" : "");
  t += ksc(utf8);
  return t;
}

int failKind(TAVO_CTX* ctx, int code, bool ocsp, const char* utf8, const char* trail) {
  BinStr msg = kindText(ocsp, utf8);
  SetApiError(ctx, code, trail ? kClassLib : kPlain, kFn, msg.c_str(), nullptr, 0, trail);
  return code;
}

// What a failure of a lower step is recorded as: "<text> - <its text>".
int wrapLower(TAVO_CTX* ctx, int code, const char* utf8Format) {
  // The lower step's text has to be read before failf records the new one in the same context.
  BinStr inner(ctxText(ctx));
  return failf(ctx, code, kFn, utf8Format, inner.c_str());
}

// A type outside 1 to 4 gives -1; the callers test for it and then leave the path's certificate
// kind unset.
int validatorKind(int certType) {
  switch (certType) {
    case 1: return PRFC3280_PathValidation::kKindSign;
    case 2: return PRFC3280_PathValidation::kKindKM;
    case 3: return PRFC3280_PathValidation::kKindOCSP;
    case 4: return PRFC3280_PathValidation::kKindTSA;
    default: return -1;
  }
}

// An absent or empty key still returns 0 with value empty, so callers test value as well as the
// code. Only a profile path that is unset or refused by setPath is a failure.
int configString(TAVO_CTX* ctx, const char* key, std::string& value) {
  value.clear();
  ProfileFile conf;
  if (!ctx->pszConfFilePath || conf.setPath(ctx->pszConfFilePath) != 0) {
    return fail(ctx, 1226, kFn, "환경파일을 읽는데 실패하였습니다.");
  }
  char buf[512];
  if (conf.getStringWhole("VALIDATOIN_OPTION", key, buf, sizeof buf, "") > 0) value = buf;
  return 0;
}

// Step 6: a root that is not an anchor may be listed by a trust list that
// an anchor signed.  0 trusted, else a recorded code.
int trustThroughLists(TAVO_CTX* ctx, bool ocsp, const BinStr& pathRoot, PCertificates& anchors) {
  // Anchors are tried in turn. One whose list cannot be fetched is passed over, except the last,
  // whose failure is the answer; 1232 from VerifyCTL also moves on to the next anchor. With no
  // anchors the result is the 1232 at the end.
  const int n = anchors.getCount();
  for (int a = 0; a < n; ++a) {
    const bool last = a == n - 1;
    BinStr anchor;
    anchors.getCert(a, anchor);
    PCertUtil2 util;
    BinStr subject = util.getSubjectDN(anchor);
    if (util.getStatus() != 0) {
      return failLib(ctx, 1206, kFn, "지정된 신뢰하는 최상위 인증기관 인증서 중에 잘못된 형식의 인증서가 있습니다.",
                     util.getErrorMessage().c_str());
    }
    BinStr ctl;
    bool cached = false;
    int count = -1;
    if (FetchCTL(ctx, subject, false, ctl, &cached, &count) != 0) {
      if (last) return ctx->nErrCode;
      continue;
    }
    const BinStr cacheFile = zd::cache::path(ctx, "CTL", subject, ".stl");
    // Ends the search with success. The list is written to the cache when bUseCache is 1, and a
    // failed write fails the verification with 1229 even though the root was found. Clearing the
    // context drops what earlier anchors or values recorded.
    auto keep = [&](const BinStr& list) {
      if (ctx->bUseCache == 1 && !zd::cache::write(cacheFile, list)) {
        return fail(ctx, 1229, kFn, "획득한 CTL을 저장하는데 실패하였습니다.");
      }
      ClearApiError(ctx);
      return 0;
    };
    int rc = VerifyCTL(ctx, ctl, pathRoot, anchor);
    if (rc == 1232) continue;
    if (rc == 0) return cached ? (ClearApiError(ctx), 0) : keep(ctl);
    if (!cached && count == 1) return ctx->nErrCode;
    // Fresh copies from the directory, value by value.
    for (int v = cached ? 0 : 1;; ++v) {
      // After a fresh first fetch value 0 is already checked, so the loop starts at 1: a count of
      // 3 leaves 1 and 2. After a cached list it starts at 0. An unknown count sends index in as
      // -1, and what FetchCTL leaves there becomes the count.
      if (count >= 0 && v >= count) break;
      int index = count < 0 ? -1 : v;
      if (FetchCTL(ctx, subject, true, ctl, nullptr, &index) != 0) {
        if (last) return ctx->nErrCode;
        if (count < 0) break;
        continue;
      }
      if (count < 0) count = index;
      rc = VerifyCTL(ctx, ctl, pathRoot, anchor);
      // Here 1231 as well as 1232 moves on to the next value; another failure ends the search for
      // the remaining anchors too.
      if (rc == 1232 || rc == 1231) continue;
      if (rc != 0) return ctx->nErrCode;
      return keep(ctl);
    }
  }
  return failKind(ctx, 1232, ocsp,
                  ocsp ? " 인증서 경로의 최상위 인증기관 인증서를 신뢰할 수 없습니다."
                       : "검증하고자 하는 인증서 경로의 최상위 인증기관 인증서를 신뢰할 수 없습니다.",
                  nullptr);
}

// Step 9's mapping of the validator's codes.
struct PathCode {
  int validator;
  int result;
  const char* text;
};
// 4100 and 4119 both come out as 1234, but 4119 on cached CA certificates first makes
// VerifyCertInternal ask for an uncached run. A code missing from this table becomes 1233.
constexpr PathCode kPathCodes[] = {
    {4100, 1234, "인증서 경로 검증 시, 유효기간 검증을 실패하였습니다."},
    {4101, 1235, "인증서 경로 검증 시, 키용도 검증을 실패하였습니다."},
    {4102, 1236, "인증서 경로 검증 시, 기본 제한 검증을 실패하였습니다."},
    {4103, 1237, "인증서 경로 검증 시, 이름 제한 검증을 실패하였습니다."},
    {4104, 1238, "인증서 경로 검증 시, 인증서 정책 검증을 실패하였습니다."},
    {4119, 1234, "인증서 경로 검증 시, 유효기간 검증을 실패하였습니다."},
};

}  // namespace

int TrustPathRoot(TAVO_CTX* ctx, const char* fn, PRFC3280_PathValidation& path, PCertificates& anchors,
                  bool& trusted) {
  if (!ctx->pTrustedCerts) return fail(ctx, 1225, fn, "신뢰하는 최상위 인증기관 인증서를 지정하세요.");
  if (anchors.setCerts(*ctx->pTrustedCerts) != 0) {
    return failLib(ctx, 1247, fn, "잘못된 최상위 인증기관 인증서 목록입니다.", anchors.getErrorMessage().c_str());
  }
  for (int i = 0; i < anchors.getCount(); ++i) {
    BinStr a;
    anchors.getCert(i, a);
    if (path.addTrustAnchor(a) != 0) return failLib(ctx, 1003, fn, "메모리 할당 실패", path.getErrorMessage().c_str());
  }
  // A return of 0 with trusted false is an ordinary outcome, so callers must look at both: one
  // refuses with 1232, the other goes on to the trust lists.
  trusted = false;
  if (path.trustRootCert(trusted) != 0) {
    return failLib(ctx, 1811, fn, "메시지 다이제스트를 생성하는데 실패하였습니다.", path.getErrorMessage().c_str());
  }
  return 0;
}

int ValidatePathToTrustedRoot(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, int nCertType, BinStr& whyOut) {
  BinStr caPubs;
  int rc = GetCaPubsForCert(ctx, funcName, nCertType, cert, false, caPubs, nullptr);
  if (rc == 0) {
    PRFC3280_PathValidation path;
    path.setMemo(apiPathMemo(ctx));
    if (validatorKind(nCertType) >= 0) path.setCertKind(validatorKind(nCertType));
    PCertificates anchors;
    bool trusted = false;
    // TrustPathRoot's code is stored in rc inside the condition, so a failure there skips both
    // later branches and is returned as it is.
    if (path.composeCertPath(cert, caPubs) != 0) {
      rc = failLib(ctx, 1224, funcName, "인증서 경로 구성을 실패하였습니다.", path.getErrorMessage().c_str());
    } else if ((rc = TrustPathRoot(ctx, funcName, path, anchors, trusted)) == 0 && !trusted) {
      rc = fail(ctx, 1232, funcName, "검증하고자 하는 인증서 경로의 최상위 인증기관 인증서를 신뢰할 수 없습니다.");
    } else if (rc == 0) {
      if (ctx->tVerifyTime) path.setValidationTime(ctx->tVerifyTime);
      if (path.verifyCert(0) != 0) {
        BinStr detail = path.getResultMessage();
        if (detail.isEmpty()) detail = path.getErrorMessage();
        rc = failLib(ctx, 1233, funcName, "인증서 경로 검증 실패하였습니다.", detail.c_str());
      }
    }
  }
  if (rc != 0) whyOut = ctxText(ctx);
  return rc;
}

int VerifyCertInternal(TAVO_CTX* ctx, bool bNoCache, const BinStr& cert, int nCertType, const char* pszInitialPolicies,
                       int bSignOcspRequest, const BinStr& myCert, const BinStr& myPriKey, BinStr* ocspCertOut) {
  // Type 3, a responder's own certificate, is not sent to OCSP again, and its CRL is looked up
  // even when nRevocationCheck is 2, which for other types covers only the CA certificates.
  const bool ocsp = nCertType == 3;
  // 1. CA certificates.
  BinStr caPubs;
  bool fromCache = false;
  int rc = GetCaPubsForCert(ctx, kFn, nCertType, cert, bNoCache, caPubs, &fromCache);
  if (rc != 0) return rc;
  // 2. Scope and kind.
  if (!(ctx->nValidationRange & 0x1)) {
    return fail(ctx, 1007, kFn, "윈도우 클라이언트 모듈에서는 인증서 검증 범위를 지정할 수 없습니다.");
  }
  PRFC3280_PathValidation path;
  path.setMemo(apiPathMemo(ctx));
  // Bit 0x8 works only together with bit 0x1: 9 gives the strict profile, while 8 alone was
  // refused above.
  if (ctx->nValidationRange & 0x8) path.setStrictProfile();
  if (validatorKind(nCertType) >= 0) path.setCertKind(validatorKind(nCertType));
  // 3. The path.
  if (path.composeCertPath(cert, caPubs) != 0) {
    // Stale CA certificates may be why no path was found, so the caller is told to fetch them
    // afresh before this counts as a failure.
    if (fromCache) return kRetryUncached;
    return failKind(ctx, 1224, false, ocsp ? "OCSP 인증서 경로 구성을 실패하엿습니다." : "인증서 경로 구성을 실패하였습니다.",
                    path.getErrorMessage().c_str());
  }
  // 4-5. Anchors.
  PCertificates anchors;
  bool trusted = false;
  rc = TrustPathRoot(ctx, kFn, path, anchors, trusted);
  if (rc != 0) return rc;
  // 6. Trust lists.
  if (!trusted) {
    const BinStr pathRoot = path.getCert(0).m_bsCert;
    rc = trustThroughLists(ctx, ocsp, pathRoot, anchors);
    if (rc != 0) return rc;
    // Listed by a trust list that an anchor signed: an anchor for this run.
    if (path.addTrustAnchor(pathRoot) != 0) return failLib(ctx, 1003, kFn, "메모리 할당 실패", path.getErrorMessage().c_str());
  }
  // 7. Initial policies.
  std::string policies = pszInitialPolicies ? pszInitialPolicies : "";
  if (policies.empty()) {
    rc = configString(ctx, "IPS", policies);
    if (rc != 0) return rc;
  }
  if (!policies.empty()) {
    size_t from = 0;
    // Splits at semicolons: 1.2.3;1.2.4 adds 1.2.3 in the loop and 1.2.4 after it. A trailing
    // semicolon leaves from equal to size(), so no empty policy is added for it.
    for (size_t semi; (semi = policies.find(';', from)) != std::string::npos; from = semi + 1) {
      path.addUser_initial_policy(policies.substr(from, semi - from).c_str(), '.');
    }
    if (from < policies.size()) path.addUser_initial_policy(policies.substr(from).c_str(), '.');
    path.setInitialExplicitPolicy();
  }
  // 8-9. Time and validation.
  if (ctx->tVerifyTime) path.setValidationTime(ctx->tVerifyTime);
  const int n = path.getCertCount();
  if (path.verifyCert(0) != 0) {
    const int code = path.getResultCode();
    if (code == 4119 && fromCache) return kRetryUncached;
    const PathCode* mapped = nullptr;
    for (const auto& m : kPathCodes) {
      if (m.validator == code) mapped = &m;
    }
    BinStr detail = path.getResultMessage();
    if (detail.isEmpty()) detail = path.getErrorMessage();
    PCertUtil2 util;
    // The detail names the path's last certificate, the end entity, whichever certificate of the
    // path failed.
    const BinStr& failed = n > 0 ? path.getCert(n - 1).m_bsCert : cert;
    BinStr serial = util.getSerialNo(failed);
    BinStr serialHex = serial.toHex();
    BinStr dn = util.getSubjectDN(failed);
    detail += zd::format(ksc("<인증서 정보 : 일련번호 = %s, DN = %s>").c_str(), serialHex.c_str(), dn.c_str());
    return failKind(ctx, mapped ? mapped->result : 1233, ocsp, mapped ? mapped->text : "인증서 경로 검증 실패하였습니다.",
                    detail.c_str());
  }
  // 10. Revocation.
  const int check = ctx->nRevocationCheck;
  if (check == 16) return 0;
  if (check & 0x8) return fail(ctx, 1007, kFn, "윈도우 클라이언트 모듈에서는 인증서 상태검증을 수행 할 수 없습니다.");
  // 11. The CA certificates of the path, root first.
  if (check == 1 || (check & 0x2)) {
    // Index 0 is the root and n - 1 the end entity, left to the later steps. A path of three
    // visits 0 and 1: the root counts as its own issuer, and certificate 0 issued certificate 1.
    for (int i = 0; i < n - 1; ++i) {
      BinStr dps = path.getCRLDPs(i);
      if (dps.isEmpty()) continue;
      const BinStr& issuer = path.getCert(i > 0 ? i - 1 : 0).m_bsCert;
      BinStr revTime;
      int reason = -1;
      rc = CheckRevocationByCRL(ctx, true, dps, issuer, path.getCert(i).m_bsCert, revTime, &reason,
                                path.getDecodedCert(i));
      if (rc == 0) continue;
      // A cached CA certificate may have been replaced since, so the path is built again from
      // fresh ones before this status is reported.
      if ((rc == 1214 || rc == 1215) && fromCache) return kRetryUncached;
      return wrapLower(ctx, rc,
                       ocsp ? "OCSP 인증서의 인증기관 인증서 폐지 여부 확인 - %s"
                            : "검증하고자 하는 인증서의 인증기관 인증서 폐지 여부 확인 - %s");
    }
  }
  const BinStr& endEntity = path.getCert(n - 1).m_bsCert;
  const BinStr& issuer = path.getCert(n > 1 ? n - 2 : 0).m_bsCert;
  int remembered = 0;
  BinStr rememberedText;
  // 12. OCSP for the end entity.
  if (!ocsp && check == 1) {
    static const char kFirst[] = "[UseThisURLFirst]";
    const std::string given = ctx->pszOCSPURL ? ctx->pszOCSPURL : "";
    std::string url;
    // The marker puts the caller's URL ahead of the certificate's own; sizeof counts the
    // terminating null, hence the - 1. Without the marker the order is the certificate's URL, the
    // caller's, then OCSP_SERVER from the profile.
    if (given.compare(0, sizeof kFirst - 1, kFirst) == 0) {
      url = given.substr(sizeof kFirst - 1);
    } else {
      BinStr aia = path.getOCSPURL(n - 1);
      url = std::string(aia.c_str(), static_cast<size_t>(aia.getLength()));
      if (url.empty()) url = given;
      if (url.empty()) {
        rc = configString(ctx, "OCSP_SERVER", url);
        if (rc != 0) return rc;
      }
    }
    if (url.empty()) {
      remembered = 1239;
      rememberedText = ksc("OCSP 서버 정보(IP, Port)가 부족하여 OCSP를 이용하여 폐지 여부를 확인할 수 없습니다.");
    } else {
      BinStr revTime;
      int reason = -1;
      rc = CheckRevocationByOCSP(ctx, BinStr(url.c_str()), endEntity, issuer, bSignOcspRequest, myCert, myPriKey,
                                 ocspCertOut, &revTime, &reason);
      if (rc == 0) {
        ClearApiError(ctx);
        return 0;
      }
      // Revoked and on hold are as final as good and skip the CRL; after another failure the run
      // goes on to it.
      if (rc == 1214 || rc == 1215) return rc;
      remembered = rc;
      rememberedText = ctxText(ctx);
    }
  }
  // 13. CRL for the end entity.
  if (!ocsp && check != 1 && !(check & 0x4)) {
    SetApiError(ctx, remembered, kPlain, nullptr, rememberedText.c_str(), nullptr, 0, nullptr);
    return remembered;
  }
  BinStr dps = path.getCRLDPs(n - 1);
  if (dps.isEmpty()) {
    ClearApiError(ctx);
    return 0;
  }
  BinStr revTime;
  int reason = -1;
  rc = CheckRevocationByCRL(ctx, false, dps, issuer, endEntity, revTime, &reason, path.getDecodedCert(n - 1));
  if (rc != 0) {
    return wrapLower(ctx, rc, ocsp ? "OCSP 인증서의 폐지 여부 확인 - %s" : "검증하고자 하는 인증서의 폐지 여부 확인 - %s");
  }
  ClearApiError(ctx);
  return 0;
}

// The display form fills out exactly: 19 characters and the terminating null. Zeroing it first
// means that a value that does not decode, which returns 1, leaves an empty string. The raw form
// is not decoded.
int FormatRevocationTime(bool bRaw, const BinStr& asn1Time, char out[20]) {
  std::memset(out, 0, 20);
  const std::string t(asn1Time.c_str(), static_cast<size_t>(asn1Time.getLength()));
  if (bRaw) {
    std::string raw = t;
    // Thirteen characters is a UTCTime with a two-digit year, where 50 to 99 belong to the 1900s:
    // 500101000000Z becomes 19500101000000Z and 491231235959Z becomes 20491231235959Z.
    if (t.size() == 13) raw = std::string(t[0] >= '5' && t[0] <= '9' ? "19" : "20") + t;
    copyCut(out, 20, raw.data(), static_cast<int>(raw.size()));
    return 0;
  }
  int64_t seconds = 0;
  if (t.size() == 13) {
    ASN1UTCTime u;
    if (u.setValue(t.c_str()) != 0) return 1;
    seconds = u.getGMTTime();
  } else {
    ASN1GeneralizedTime g;
    if (g.setValue(t.c_str()) != 0) return 1;
    seconds = g.getGMTTime();
  }
  DateTime dt;
  dt.setTime(static_cast<time_t>(seconds), true);
  BinStr text = dt.format("%Y-%m-%d %H:%M:%S");
  copyCut(out, 20, text);
  return 0;
}
