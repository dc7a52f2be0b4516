/*
 * Decides from a revocation list whether a certificate is revoked. With the cache on, a stored
 * list is tried first under a name taken from the distribution points; if it is missing or fails a
 * check, a list is fetched by LDAP, stored and checked the same way. The check parses the list,
 * tests its dates and looks up the serial, and it signals a revocation by filling the time, not by
 * its return value. The outer function turns a filled time into an error code. The context carries
 * the verification time, the cache switch and the last error, which is cleared after attempts that
 * may fail harmlessly.
 */
#include "api/verify/Revocation.h"

#include <cstring>

#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "api/trust/Cache.h"
#include "base/DateTime.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/crl/TCertListProcess.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"

using namespace zd::api;

namespace {

// Return value that marks an indirect CRL. The context still records 1211, and
// CheckRevocationByCRL turns 101 back into 1211 before returning.
constexpr int kIndirect = 101;

BinStr localText(time_t t) {
  DateTime dt;
  dt.setTime(t, true);
  return dt.format("%Y-%m-%d %H:%M:%S");
}

// A zero tVerifyTime means the current time; any other value judges the list as of that moment.
time_t verifyTime(TAVO_CTX* ctx) { return ctx->tVerifyTime ? ctx->tVerifyTime : zd::api::now(); }

// The cache name of the first distribution point that gives one: an LDAP
// URL's directory name, or a point that is no URL as it stands.
bool cacheName(TAVO_CTX* ctx, PCRLDistPointsUtil& points, BinStr& name) {
  for (int i = 0; i < points.getDistPointCount(); ++i) {
    const BinStr& point = *points.getDistPoint(i);
    // A point such as "cn=dp1,o=x" has no scheme and is the name already. For an LDAP URL the name
    // is the part that ParseServiceURL returns as the path.
    if (point.find("://") < 0) {
      name = point;
      return true;
    }
    BinStr host, dn;
    int port = 0;
    if (ParseServiceURL(ctx, nullptr, point.c_str(), kServiceLdap, host, port, dn) == 0) {
      ClearApiError(ctx);
      name = dn;
      return true;
    }
    ClearApiError(ctx);  // an http point is passed over
  }
  return false;
}

}  // namespace

// Gives an empty string, never null, for an unknown reason, so the result can go straight into a
// %s argument.
const char* CrlReasonName(int reason) {
  static const char* const kNames[] = {"unspecified",          "keyCompromise", "cACompromise", "affiliationChanged",
                                       "superseded",           "cessationOfOperation", "", "",
                                       "removeFromCRL",        "privilegeWithdreawn",  "aACompromise"};
  return reason >= 0 && reason <= 10 ? kNames[reason] : "";
}

// Returns 0 whenever the list could be read and applied, listed or not. revTimeOut is left alone
// for an unlisted certificate, so it must come in empty. Preset reasonOut to -1 if it is given.
// After an error revTimeOut may already hold a date, because the entry's extensions are read
// later.
int CheckCertInCRL(TAVO_CTX* ctx, const BinStr& crl, const BinStr& cert, const BinStr& issuer, BinStr& revTimeOut,
                   int* reasonOut, RCertificate* decodedCert) {
  static const char* kBadCrl = "잘못된 인증서 폐지 목록(CRL) 입니다.";
  TCertListProcess list;
  list.setMemo(apiCrlMemo(ctx));
  int rc = list.parseCertList(crl, &issuer, &cert, decodedCert);
  if (rc == TCertListProcess::kNotACrl) return fail(ctx, 1209, nullptr, "인증서 폐지 목록이 아닙니다.");
  if (rc != 0) {
    // An indirect CRL speaks for a certificate of another issuer's list; it
    // is not trusted as an answer here.
    if (list.isIndirectCRL()) {
      failLib(ctx, 1211, nullptr, kBadCrl, list.getErrorMessage().c_str());
      return kIndirect;
    }
    return failLib(ctx, 1211, nullptr, kBadCrl, list.getErrorMessage().c_str());
  }
  const time_t t = verifyTime(ctx);
  time_t thisUpdate = 0, nextUpdate = 0;
  list.getThisUpdate(thisUpdate);
  list.getNextUpdate(nextUpdate);
  // Both ends of the period are inclusive. With thisUpdate 1000 and nextUpdate 2000, times 1000
  // and 2000 pass, 999 gives 1213 and 2001 gives 1212. A nextUpdate still at 0 counts as no end.
  if (t < thisUpdate) {
    return failf(ctx, 1213, nullptr, "인증서 폐지 목록의 발급 시간(%s)이 현재 시간(%s)보다 이후입니다.",
                 localText(thisUpdate).c_str(), localText(t).c_str());
  }
  if (nextUpdate != 0 && t > nextUpdate) {
    return failf(ctx, 1212, nullptr, "이미 유효기간이 지난 CRL 입니다.(현재 시간 : %s, 다음 갱신 시간 : %s)",
                 localText(t).c_str(), localText(nextUpdate).c_str());
  }
  // The list read the certificate whole: its serial comes from there.
  const BinStr& serial = list.getSubjectSerial();
  bool revoked = false;
  BinStr entry;
  // The return value tells whether the lookup worked and the flag tells whether the serial is
  // listed; a failed lookup must not pass for "not listed".
  if (list.isRevoked(serial, &revoked, &entry) != 0) return failLib(ctx, 1211, nullptr, kBadCrl, list.getErrorMessage().c_str());
  if (!revoked) return 0;
  RRevokedCertificate rec;
  if (rec.fromASN1Object(entry) != 0) return failLib(ctx, 1211, nullptr, kBadCrl, rec.getErrorMessage().c_str());
  RTime& date = rec.getRevocationDate();
  // The time is passed on in the form the entry uses, UTCTime or GeneralizedTime, so its text can
  // have a two-digit or a four-digit year.
  revTimeOut = date.getBitMask() == RTime::kUTCTime ? date.getUTCTime() : date.getGeneralizedTime();
  // Listed without a reason reads as unspecified, never as not listed.
  if (reasonOut && *reasonOut < 0) *reasonOut = 0;
  RExtensions& exts = rec.getCrlEntryExtensions();
  for (int i = 0; i < exts.getCount(); ++i) {
    RExtension ext;
    if (ext.fromASN1Object(exts.get(i)) != 0) return failLib(ctx, 1211, nullptr, kBadCrl, ext.getErrorMessage().c_str());
    // This is the reasonCode extension; other entry extensions are skipped without being judged.
    if (ext.getExtensionID() != "2 5 29 21") continue;
    ASN1Enumerated value;
    if (value.fromASN1Object(ext.getExtensionValue()) != 0) {
      return failLib(ctx, 1211, nullptr, kBadCrl, value.getErrorMessage().c_str());
    }
    const long long reason = value.getInteger();
    // The range is tested on the wide value before narrowing: 4294967297 would become 1 as a
    // 32-bit int and pass for keyCompromise.
    if (reason < 0 || reason > 10) {
      return failf(ctx, 1211, nullptr, "잘못된 인증서 폐지 목록(CRL) 입니다. : 알 수 없는 폐지 사유(%d)가 지정되어있습니다.",
                   static_cast<int>(reason));
    }
    if (reasonOut) *reasonOut = static_cast<int>(reason);
  }
  return 0;
}

// Returns 0 if the certificate is not listed, 1214 if suspended, 1215 if revoked, or the code of
// the step that failed. bIsCA selects the directory attribute, the cache kind and the wording.
// revTimeOut must be empty on entry, since any content left in it after the check reads as a
// revocation.
int CheckRevocationByCRL(TAVO_CTX* ctx, bool bIsCA, const BinStr& crlDistPoints, const BinStr& issuer,
                         const BinStr& cert, BinStr& revTimeOut, int* reasonOut, RCertificate* decodedCert) {
  const char* kind = bIsCA ? "ARL" : "CRL";
  BinStr crl, name;
  bool checked = false;
  int rc = 0;
  if (ctx->bUseCache == 1) {
    PCRLDistPointsUtil points;
    BinStr shown;
    if (points.parseCRLDistributionPoint(crlDistPoints, shown) != 0) {
      return failLib(ctx, 1208, nullptr, "인증서 CRL 배포 지점 정보가 잘못되었습니다.", points.getErrorMessage().c_str());
    }
    // A cached list that fails any check is replaced from the directory.
    if (cacheName(ctx, points, name) && zd::cache::read(zd::cache::path(ctx, kind, name, ".crl"), crl)) {
      // The cached list is checked into local copies. It can fail after a date or reason was set,
      // and those values must not leak into the check of the fetched list.
      BinStr t;
      int r = -1;
      if (reasonOut) r = *reasonOut;
      if (CheckCertInCRL(ctx, crl, cert, issuer, t, &r, decodedCert) == 0) {
        checked = true;
        revTimeOut = t;
        if (reasonOut) *reasonOut = r;
      }
      // Cleared in either case: a stale or damaged cached list is no error for the caller, as the
      // directory is asked next.
      ClearApiError(ctx);
    }
  }
  if (!checked) {
    BinStr dn;
    rc = LdapGetCRLByDistPoint(ctx, nullptr, bIsCA ? "authorityrevocationlist" : "certificaterevocationlist",
                               crlDistPoints, crl, &dn);
    if (rc != 0) return rc;
    if (ctx->bUseCache == 1) {
      const BinStr file = zd::cache::path(ctx, kind, dn, ".crl");
      // The list is stored before it is checked, which works because a cached copy is checked
      // again on each use. A later call finds it only if cacheName yields the same name as dn. A
      // failed write ends the call with 1240, even though the list was fetched.
      if (!zd::cache::write(file, crl)) {
        return failf(ctx, 1240, nullptr, "CRL/ARL 파일을 저장하는데 실패하였습니다. (파일 위치 : %s)", file.c_str());
      }
    }
    rc = CheckCertInCRL(ctx, crl, cert, issuer, revTimeOut, reasonOut, decodedCert);
    if (rc != 0) return rc == kIndirect ? 1211 : rc;
  }
  // An empty time is the sign of a certificate that is not listed.
  if (revTimeOut.isEmpty()) {
    ClearApiError(ctx);
    return 0;
  }
  const int reason = reasonOut ? *reasonOut : 0;
  // Reason 6, certificateHold, is reported as a suspension without date or reason text; the other
  // reasons go into the 1215 message below.
  if (reason == 6) {
    return fail(ctx, 1214, nullptr, bIsCA ? "효력정지된 인증기관 인증서가 있습니다." : "효력정지된 인증서입니다.");
  }
  return failf(ctx, 1215, nullptr,
               bIsCA ? "폐지된 인증기관 인증서가 있습니다. (폐지 일자 : %s, 폐지 사유 : %s)"
                     : "폐지된 인증서가 있습니다. (폐지 일자 : %s, 폐지 사유 : %s)",
               revTimeOut.c_str(), CrlReasonName(reason));
}
