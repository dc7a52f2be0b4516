/*
 * Gathers the CA certificates and the trust list that a validation needs, and tests a path's root
 * against that list. Both fetchers can answer from a cache file, used when bUseCache is 1 and
 * bNoCache is false, before they ask the directory over LDAP. FetchCTL returns the list unchecked;
 * its signer, dates and entries are examined only in VerifyCTL.
 */
#include "api/trust/CaCertificates.h"

#include <cstdio>

#include "api/conf/ProfileFile.h"
#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "api/trust/Cache.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/list/PPlainText.h"
#include "base/DateTime.h"
#include "base/Format.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKProcess/ctl/PCertificateTrustListsProcess.h"

using namespace zd::api;

namespace {

constexpr char kVerify[] = "TAVO_CERT_Verify";

const char* ctxText(TAVO_CTX* ctx) { return ctx->pszErrMsg ? ctx->pszErrMsg : ""; }

}  // namespace

int GetCaPubsForCert(TAVO_CTX* ctx, const char* funcName, int nCertType, const BinStr& cert, bool bNoCache,
                     BinStr& caPubsOut, bool* fromCacheOut) {
  if (fromCacheOut) *fromCacheOut = false;
  // A bundle set on the context wins over cache and directory, and cert is not parsed on this
  // road.
  if (ctx->pCaPubs) {
    caPubsOut = *ctx->pCaPubs;
    return 0;
  }
  const bool ocsp = nCertType == 3;
  PCertUtil2 util;
  BinStr issuer = util.getIssuerDN(cert);
  if (util.getStatus() != 0) {
    return failLib(ctx, 1200, funcName, ocsp ? "잘못된 OCSP 인증서 입니다." : "잘못된 검증하고자 하는 인증서 입니다.",
                   util.getErrorMessage().c_str());
  }
  // Keyed by issuer DN, not by certificate, so certificates of one issuer share one bundle file.
  const BinStr file = zd::cache::path(ctx, "CaPubs", issuer, ".cpb");
  // bNoCache skips only this read; the write below still replaces the file with the fresh path.
  if (ctx->bUseCache == 1 && !bNoCache && zd::cache::read(file, caPubsOut)) {
    if (fromCacheOut) *fromCacheOut = true;
    return 0;
  }
  BinStr path;
  int rc = LdapGetCertPath(ctx, nullptr, cert, path);
  if (rc != 0) {
    // The inner error text is taken out of the context first, because failf records its own error
    // there.
    BinStr inner(ctxText(ctx));
    return failf(ctx, rc, funcName, ocsp ? "OCSP 인증서 경로 구축 - %s" : "인증서 경로 구축 - %s", inner.c_str());
  }
  caPubsOut = path;
  if (ctx->bUseCache == 1) zd::cache::write(file, path);  // a failed cache write costs only a later fetch
  return 0;
}

int FetchCTL(TAVO_CTX* ctx, const BinStr& dnText, bool bNoCache, BinStr& ctlOut, bool* fromCacheOut, int* index) {
  if (fromCacheOut) *fromCacheOut = false;
  const BinStr file = zd::cache::path(ctx, "CTL", dnText, ".stl");
  if (ctx->bUseCache == 1 && !bNoCache && zd::cache::read(file, ctlOut)) {
    if (fromCacheOut) *fromCacheOut = true;
    return 0;
  }
  ProfileFile conf;
  if (!ctx->pszConfFilePath || conf.setPath(ctx->pszConfFilePath) != 0) {
    return fail(ctx, 1226, kVerify, "환경파일을 읽는데 실패하였습니다.");
  }
  const int n = conf.getIntWhole("VALIDATOIN_OPTION", "LDAP_INFO_COUNT", 0);
  BinStr address;
  // Sections count from 1: a count of 2 tries LDAP_INFO1, then LDAP_INFO2. The first accepted
  // section fills address and ends the loop; a missing count reads as 0 and leads to 2011.
  for (int i = 1; i <= n && address.isEmpty(); ++i) {
    char section[32], dn[512], url[512], ctl[512];
    std::snprintf(section, sizeof section, "LDAP_INFO%d", i);
    auto missing = [&](const char* key) {
      return failf(ctx, 2013, kVerify, "환경파일에서 [%s]의 %s 정보를 읽는데 실패하였습니다.", section, key);
    };
    // A section without a DN ends the whole search with 2013, even if a later one would match; URL
    // and CTL are demanded only once the DN is accepted.
    if (conf.getStringWhole(section, "DN", dn, sizeof dn, "") == 0) return missing("DN");
    if (UDNSettings::CompareDNString(BinStr(dn), dnText) > 0) continue;
    if (conf.getStringWhole(section, "URL", url, sizeof url, "") == 0) return missing("URL");
    if (conf.getStringWhole(section, "CTL", ctl, sizeof ctl, "") == 0) return missing("CTL");
    address = zd::format("%s/%s", url, ctl);
  }
  if (address.isEmpty()) return failf(ctx, 2011, kVerify, "발급자 \"%s\"에 대한 LDAP 주소가 없습니다.", dnText.c_str());
  BinStr host, dn;
  int port = 0;
  int rc = ParseServiceURL(ctx, kVerify, address.c_str(), kServiceLdap, host, port, dn);
  if (rc != 0) return rc;
  PPlainText values;
  if (LdapGetAttribute(ctx, host.c_str(), port, dn.c_str(), "certificatetrustlist", values, nullptr) != 0) {
    BinStr inner(ctxText(ctx));
    return failf(ctx, 1228, kVerify, "CTL을 획득 실패(%s) - %s", address.c_str(), inner.c_str());
  }
  int pick = *index;
  // With -1 and three values, *index becomes 3 and value 0 is returned, so a caller can go on with
  // 1 and 2. A cache hit returns earlier and leaves *index as it was.
  if (pick == -1) {
    *index = values.getCount();
    pick = 0;
  }
  ctlOut = values.get(pick);
  if (values.getStatus() != 0) {
    return failLib(ctx, 1228, kVerify, "CTL을 획득 실패", values.getErrorMessage().c_str());
  }
  return 0;
}

namespace {

BinStr localText(time_t t) {
  DateTime dt;
  dt.setTime(t, true);
  return dt.format("%Y-%m-%d %H:%M:%S");
}

// hash of data by a provider hash number; 0, or 1811 recorded.
int digest(TAVO_CTX* ctx, int alg, const BinStr& data, BinStr& out) {
  QKHash hash;
  if (hash.DigestData(alg, data, out) != 0) {
    return failLib(ctx, 1811, kVerify, "메시지 다이제스트를 생성하는데 실패하였습니다.", hash.getErrorMsg().c_str());
  }
  return 0;
}

}  // namespace

int VerifyCTL(TAVO_CTX* ctx, const BinStr& ctl, const BinStr& pathRoot, const BinStr& trustedRoot) {
  PCertificateTrustListsProcess list;
  if (list.addSignerCert(trustedRoot) != 0) {
    // The text goes as it stands, its "%s" unfilled.
    SetApiError(ctx, 1003, kClassLib, kVerify, ksc("메모리를(%s) 할당하는데 실패하였습니다.").c_str(), nullptr, 0,
                list.getErrorMessage().c_str());
    return 1003;
  }
  int rc = list.parseCTL(ctl);
  if (rc == PCertificateTrustListsProcess::kNotSignedCtl) return fail(ctx, 1246, kVerify, "신뢰 인증서 목록이 아닙니다.");
  if (rc != 0) return failLib(ctx, 1230, kVerify, "잘못된 신뢰 인증서 목록입니다.", list.getErrorMessage().c_str());
  const time_t t = ctx->tVerifyTime ? ctx->tVerifyTime : zd::api::now();
  if (t < list.getThisUpdate()) {
    return failf(ctx, 1250, kVerify, "인증서 신뢰 목록 발급 시간(%s)이 현재 시간(%s)이 보다 이후입니다.",
                 localText(list.getThisUpdate()).c_str(), localText(t).c_str());
  }
  // Both bounds are inclusive: t equal to either time passes. A next update of 0 sets no end.
  if (list.getNextUpdate() != 0 && t > list.getNextUpdate()) {
    return failf(ctx, 1249, kVerify, "이미 유효기간이 지난 CTL 입니다.(현재 시간 : %s, 다음 갱신 시간 : %s)",
                 localText(t).c_str(), localText(list.getNextUpdate()).c_str());
  }
  if (list.getSignerCert().isEmpty()) {
    return fail(ctx, 1210, kVerify, "CTL 서명자의 인증서 정보가 없어서 CTL의 서명을 검증할 수 없습니다.");
  }
  BinStr signerHash, rootHash;
  if (digest(ctx, 5, list.getSignerCert(), signerHash) != 0 || digest(ctx, 5, trustedRoot, rootHash) != 0) {
    return 1811;
  }
  // The signer must be the trusted root itself, not a certificate issued under it: digests of the
  // two whole certificates are compared.
  if (signerHash != rootHash) return fail(ctx, 1231, kVerify, "CTL 발급자를 신뢰할 수 없습니다.");
  const BinStr& alg = list.getSubjectAlgorithm();
  int hashAlg = 0;
  // Entries are compared as digests, so pathRoot must be hashed with the algorithm the list names.
  // The OIDs are SHA-1, MD5 and HAS-160; any other ends in 1803.
  if (alg == "1 3 14 3 2 26") {
    hashAlg = 5;
  } else if (alg == "1 2 840 113549 2 5") {
    hashAlg = 3;
  } else if (alg == "1 2 410 200004 1 2") {
    hashAlg = 9;
  } else {
    return fail(ctx, 1803, kVerify, "지원되지 않는 HASH 알고리즘입니다.");
  }
  BinStr rootDigest;
  if (digest(ctx, hashAlg, pathRoot, rootDigest) != 0) return 1811;
  for (int i = 0; i < list.getTrustedSubjectCount(); ++i) {
    BinStr h = list.getTrustedCertHash(i);
    if (list.getStatus() == 0 && h == rootDigest) return 0;
  }
  return 1232;
}
