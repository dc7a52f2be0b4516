#include "api/trust/CaCertificates.h"

#include <cstdio>

#include "api/conf/ProfileFile.h"
#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "api/trust/Cache.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/list/PPlainText.h"

using namespace zd::api;

namespace {

constexpr char kVerify[] = "TAVO_CERT_Verify";

const char* ctxText(TAVO_CTX* ctx) { return ctx->pszErrMsg ? ctx->pszErrMsg : ""; }

}  // namespace

int GetCaPubsForCert(TAVO_CTX* ctx, const char* funcName, int nCertType, const BinStr& cert, bool bNoCache,
                     BinStr& caPubsOut, bool* fromCacheOut) {
  if (fromCacheOut) *fromCacheOut = false;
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
  const BinStr file = zd::cache::path(ctx, "CaPubs", issuer, ".cpb");
  if (ctx->bUseCache == 1 && !bNoCache && zd::cache::read(file, caPubsOut)) {
    if (fromCacheOut) *fromCacheOut = true;
    return 0;
  }
  BinStr path;
  int rc = LdapGetCertPath(ctx, nullptr, cert, path);
  if (rc != 0) {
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
  for (int i = 1; i <= n && address.isEmpty(); ++i) {
    char section[32], dn[512], url[512], ctl[512];
    std::snprintf(section, sizeof section, "LDAP_INFO%d", i);
    auto missing = [&](const char* key) {
      return failf(ctx, 2013, kVerify, "환경파일에서 [%s]의 %s 정보를 읽는데 실패하였습니다.", section, key);
    };
    if (conf.getStringWhole(section, "DN", dn, sizeof dn, "") == 0) return missing("DN");
    if (UDNSettings::CompareDNString(BinStr(dn), dnText) > 0) continue;
    if (conf.getStringWhole(section, "URL", url, sizeof url, "") == 0) return missing("URL");
    if (conf.getStringWhole(section, "CTL", ctl, sizeof ctl, "") == 0) return missing("CTL");
    address = zd::errorMessage("%s/%s", url, ctl);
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
