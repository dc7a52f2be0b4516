// The TAVO_LDAP_ family: directory values by URL or by name, the CRL of a
// certificate and its CA path.
#include <cstdlib>
#include <cstring>

#include "api/ldap/LdapClient.h"
#include "api/net/ServiceUrl.h"
#include "platform/platform.h"
#include "src/QKProcess/cert/PCertUtil.h"

using namespace zd::api;

namespace {

// One row drives a whole fetch: byUrl requests the attribute and deliverValue filters by usage. A
// row need not come from the table; TAVO_LDAP_GetAnyDataByURL builds its own.
struct DataType {
  int type;
  const char* attribute;
  int usage;  // 1 signing, 2 encryption, 0 any: the first value that allows it
};

// The numbers are what callers pass as nDataType; one not listed, such as 4, gives 2003. The
// spelling of rows 2 and 6 matters, since LdapSearchValues compares it exactly to decide on the
// second attribute.
constexpr DataType kTypes[] = {
    {1, "cacertificate", 0},
    {2, "signcertificate", 1},
    {3, "usercertificate", 2},
    {5, "authorityrevocationlist", 0},
    {6, "certificaterevocationlist", 0},
    {7, "deltaRevocationList", 0},
    {8, "certificatetrustlist", 0},
    {9, "wusercertificate", 0},
};

// The result points into the static table and must not be freed. Null means 2003 has already been
// recorded.
const DataType* dataType(TAVO_CTX* ctx, const char* fn, int type) {
  for (const auto& t : kTypes) {
    if (t.type == type) return &t;
  }
  fail(ctx, 2003, fn, "지원되지 않는 데이터 타입입니다.");
  return nullptr;
}

// The value the data type asks for, into pData; 2002 when none qualifies.
int deliverValue(TAVO_CTX* ctx, const char* fn, const DataType& t, PPlainText& values, TAVO_BINSTR* pData) {
  for (int i = 0; i < values.getCount(); ++i) {
    BinStr v = values.get(i);
    // For type 2 with an encryption-only certificate followed by a signing one, the first is
    // skipped and the second delivered. With usage 0 the first value is delivered unchecked.
    if (t.usage != 0) {
      // The usage check records its refusals; they are not this call's.
      int rc = apiCheckCertUsage(ctx, fn, t.usage, v);
      ClearApiError(ctx);
      if (rc != 0) continue;
    }
    return setOut(ctx, fn, "data", v, pData);
  }
  return fail(ctx, 2002, fn, "찾고자 하는 데이터가 해당 엔트리에 존재하지 않습니다.");
}

// What LdapGetAttribute recorded, recorded again under the export.
int wrapped(TAVO_CTX* ctx, int rc, const char* fn, const char* fmt, const char* a, const char* b) {
  // The copy has to come before failf, which replaces the text it was taken from.
  BinStr inner(ctx->pszErrMsg ? ctx->pszErrMsg : "");
  // The format must hold exactly three %s, for a, b and the inner text in that order.
  return failf(ctx, rc, fn, fmt, a, b, inner.c_str());
}

// Always a base-object search at the DN in the URL, because it passes a null pszDN. Parsing errors
// are returned as recorded, while fetch errors are wrapped with the URL and attribute.
int byUrl(TAVO_CTX* ctx, const char* fn, const char* url, const DataType& t, TAVO_BINSTR* pData) {
  BinStr host, dn;
  int port = 0;
  int rc = ParseServiceURL(ctx, fn, url, kServiceLdap, host, port, dn);
  if (rc != 0) return rc;
  PPlainText values;
  rc = LdapGetAttribute(ctx, host.c_str(), port, dn.c_str(), t.attribute, values, nullptr);
  if (rc != 0) return wrapped(ctx, rc, fn, "%s?%s에서 데이터 획득 실패 - %s", url, t.attribute);
  return deliverValue(ctx, fn, t, values, pData);
}

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_LDAP_GetDataByURL(TAVO_CTX* ctx, int nDataType, const char* pszURL, TAVO_BINSTR* pData) {
  static const char* fn = "TAVO_LDAP_GetDataByURL";
  TAVO_ENTER(ctx);
  if (!pszURL || !*pszURL) return badArg(ctx, fn, "획득할 데이터의 게시 위치(pszURL)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  BinStr host, dn;
  int port = 0;
  // Parsed here only so that a bad URL is reported ahead of an unsupported data type; byUrl parses
  // it again for its own use.
  int rc = ParseServiceURL(ctx, fn, pszURL, kServiceLdap, host, port, dn);
  if (rc != 0) return rc;
  const DataType* t = dataType(ctx, fn, nDataType);
  if (!t) return 2003;
  return byUrl(ctx, fn, pszURL, *t, pData);
}

// Skips the type table, so any attribute name is accepted and the first value is returned without
// a usage check.
ZD_EXPORT int TAVO_LDAP_GetAnyDataByURL(TAVO_CTX* ctx, const char* pszAttribute, const char* pszURL,
                                        TAVO_BINSTR* pData) {
  static const char* fn = "TAVO_LDAP_GetAnyDataByURL";
  TAVO_ENTER(ctx);
  if (!pszAttribute || !*pszAttribute) return badArg(ctx, fn, "획득할 데이터의 속성값(pszAttribute)을 입력해 주세요.");
  if (!pszURL || !*pszURL) return badArg(ctx, fn, "획득할 데이터의 게시 위치(pszURL)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  // The row borrows the caller's string, which is enough because it is not used after this call.
  const DataType any{0, pszAttribute, 0};
  return byUrl(ctx, fn, pszURL, any, pData);
}

// With a null pszDN, "cn=" plus pszCN is itself the base DN and the values come from that entry.
// Otherwise the name is searched for in the subtree, and finding it ends in 2014.
ZD_EXPORT int TAVO_LDAP_GetDataByCN(TAVO_CTX* ctx, const char* pszIP, int nPort, const char* pszCN, int nDataType,
                                    char* pszDN, TAVO_BINSTR* pData) {
  static const char* fn = "TAVO_LDAP_GetDataByCN";
  TAVO_ENTER(ctx);
  if (!pszIP || !*pszIP) return badArg(ctx, fn, "LDAP 디렉토리 IP(pszIP)를 지정해 주세요.");
  if (nPort == 0) return badArg(ctx, fn, "LDAP 디렉토리 Port(nPort)를 지정해 주세요.");
  if (!pszCN || !*pszCN) return badArg(ctx, fn, "LDAP 디렉토리에서 검색할 CN값(pszCN)을 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  const DataType* t = dataType(ctx, fn, nDataType);
  if (!t) return 2003;
  // The prefix supplies the first '=', where LdapSearchValues splits, so a pszCN such as "a=b"
  // stays whole as the value.
  BinStr cn("cn=");
  cn += pszCN;
  PPlainText values;
  int rc = LdapGetAttribute(ctx, pszIP, nPort, cn.c_str(), t->attribute, values, pszDN);
  // The search by name stops at the entry: it yields no value of its own.
  if (rc == 2014) return fail(ctx, 2002, fn, "찾고자 하는 데이터가 해당 엔트리에 존재하지 않습니다.");
  if (rc != 0) return wrapped(ctx, rc, fn, "%s에 대한 %s 데이터 획득 실패 - %s", cn.c_str(), t->attribute);
  return deliverValue(ctx, fn, *t, values, pData);
}

// Uses the certificate's own distribution points, so no settings entry for its issuer is needed. A
// certificate without them ends with 1207.
ZD_EXPORT int TAVO_LDAP_GetCRLByCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCRL) {
  static const char* fn = "TAVO_LDAP_GetCRLByCert";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (!pCRL) return nullPointer(ctx, fn, "pCRL");
  PCertUtil cert;
  if (cert.parseCertificate(fromBin(pCert)) != 0) {
    return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", cert.getErrorMessage().c_str());
  }
  bool ca = false;
  int rc = cert.getBasicConstraints_cA(&ca);
  // 4096 is handled as an absent extension, not as a parse failure: the certificate then counts as
  // a non-CA one.
  if (rc == 4096) {
    ca = false;
  } else if (rc != 0) {
    return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", cert.getErrorMessage().c_str());
  }
  BinStr points = cert.getCRLDistributionPoints();
  if (cert.getStatus() == 4096) return fail(ctx, 1207, fn, "인증서의 확장필드인 CRL 배포지점 정보가 없습니다.");
  if (cert.getStatus() != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", cert.getErrorMessage().c_str());
  BinStr crl;
  // The lower-case "certificaterevocationlist" makes the search request the authority list as
  // well, so a non-CA certificate can be served from either attribute.
  rc = LdapGetCRLByDistPoint(ctx, fn, ca ? "authorityrevocationlist" : "certificaterevocationlist", points, crl,
                             nullptr);
  // Already recorded under this function's name, so it is not wrapped again.
  if (rc != 0) return rc;
  return setOut(ctx, fn, "data", crl, pCRL);
}

// The settings path stays in the context after the call and is used by later ones. A time-out
// already cached there is not read again from the new file.
ZD_EXPORT int TAVO_LDAP_GetCertPath(TAVO_CTX* ctx, TAVO_BINSTR* pCert, const char* pszConfFilePath,
                                    TAVO_BINSTR* pPath) {
  // LdapGetCertPath compares this text to decide that only verified issuers are taken, so changing
  // it changes which certificates enter the path.
  static const char* fn = "TAVO_LDAP_GetCertPath";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (!pszConfFilePath || !*pszConfFilePath) return badArg(ctx, fn, "환경파일 경로(pszConfFilePath)를 지정해 주세요.");
  if (!pPath) return nullPointer(ctx, fn, "pPath");
  // Copied before the old path is freed: the argument may be the context's own pointer, and if
  // allocation fails the old path remains in place.
  char* copy = heapCopy(pszConfFilePath);
  if (!copy) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pApiCtx->pszConfFilePath");
  std::free(ctx->pszConfFilePath);
  ctx->pszConfFilePath = copy;
  BinStr path;
  int rc = LdapGetCertPath(ctx, fn, fromBin(pCert), path);
  if (rc != 0) return rc;
  return setOut(ctx, fn, "path", path, pPath);
}

}  // extern "C"
