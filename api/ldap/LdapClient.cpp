// Fetches attribute values, CRLs and CA chains from LDAP directories over anonymous binds.
// LdapGetAttribute opens a connection with LdapConnect and hands it to LdapSearchValues, which
// unbinds it on every return path, so a handle serves one search. LdapGetCRLByDistPoint and
// LdapGetCertPath build on that and first work out host, port and DN from URLs. Error codes and
// texts travel in the shared TAVO_CTX, which also caches the time-out. The define makes OpenLDAP
// declare the older calls used here, such as ldap_init and ldap_simple_bind_s.
#define LDAP_DEPRECATED 1
#include "api/ldap/LdapClient.h"

#include <lber.h>
#include <ldap.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/conf/ProfileFile.h"
#include "api/net/ServiceUrl.h"
#include "base/KscConv.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/ASN1Pkix/names/UDNSettings.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"

using namespace zd::api;

namespace {

// Returns the code it records, so a caller can release its handle and then leave with one return
// statement.
int ldapFail(TAVO_CTX* ctx, int code, const char* utf8Message, int ldapCode) {
  SetApiError(ctx, code, kLdapLib, nullptr, ksc(utf8Message).c_str(), nullptr, ldapCode, ldap_err2string(ldapCode));
  return code;
}

// The context's text, for the messages that wrap an inner failure.
const char* ctxText(TAVO_CTX* ctx) { return ctx->pszErrMsg ? ctx->pszErrMsg : ""; }

// Built from pointer and length, so a zero byte inside the value does not cut it short.
std::string str(const BinStr& b) { return std::string(b.c_str(), static_cast<size_t>(b.getLength())); }

}  // namespace

// Escapes byte by byte: "a*b" becomes "a\2ab" and a zero byte becomes "\00". Bytes of 0x80 and
// above pass unchanged, which keeps UTF-8 sequences whole.
BinStr LdapFilterValue(const BinStr& value) {
  std::string out;
  for (int i = 0; i < value.getLength(); ++i) {
    const unsigned char c = value.data()[i];
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
      // Exactly one escape: backslash, two hex digits and the terminator.
      char esc[4];
      std::snprintf(esc, sizeof esc, "\\%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return BinStr(out.data(), static_cast<int>(out.size()));
}

// A cached 0 means the time-out has not been read yet. *seconds is written only on success; on
// failure the error is already in the context.
int LdapTimeOut(TAVO_CTX* ctx, int* seconds) {
  if (ctx->nLdapTimeOut == 0) {
    if (ctx->pszConfFilePath) {
      ProfileFile conf;
      if (conf.setPath(ctx->pszConfFilePath) != 0) return fail(ctx, 1226, nullptr, "환경파일을 읽는데 실패하였습니다.");
      ctx->nLdapTimeOut = conf.getInt("LDAP", "LDAP_TIME_OUT", 10);
    } else {
      ctx->nLdapTimeOut = 10;
    }
  }
  *seconds = ctx->nLdapTimeOut;
  return 0;
}

// On 0 the caller owns *ldOut. On failure the handle has been released here and *ldOut is
// untouched.
int LdapConnect(TAVO_CTX* ctx, const char* host, int port, LDAP** ldOut) {
  LDAP* ld = ldap_init(host, port);
  if (!ld) return fail(ctx, 2004, nullptr, "LDAP 초기화(ldap_init)에 실패하였습니다.");
  // The bind, like the search, must not wait forever on a server that
  // accepts and never answers.
  int seconds = 10;
  if (LdapTimeOut(ctx, &seconds) != 0) {
    ldap_unbind(ld);
    return ctx->nErrCode;
  }
  // A zero or negative setting is replaced by 10 here. Both options have to be set before the
  // bind, because ldap_init does not contact the server and the bind is what opens the connection.
  timeval tv{seconds > 0 ? seconds : 10, 1};
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
  // Also has to precede the bind, whose request carries the protocol version.
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  // A null DN and null password make this an anonymous bind.
  int rc = ldap_simple_bind_s(ld, nullptr, nullptr);
  if (rc != LDAP_SUCCESS) {
    ldap_unbind(ld);
    return ldapFail(ctx, 2005, "LDAP 함수 ldap_simple_bind_s 실패", rc);
  }
  // Set on the handle, so it governs the later search: aliases are followed both when the base is
  // located and below it.
  int deref = LDAP_DEREF_ALWAYS;
  ldap_set_option(ld, LDAP_OPT_DEREF, &deref);
  *ldOut = ld;
  return 0;
}

// Takes over ld: it is unbound on failure as well as on success, so the caller must not touch it
// afterwards. Values are appended to the list, from the first matching entry only. pszDN acts as
// the switch between the two kinds of search.
int LdapSearchValues(TAVO_CTX* ctx, LDAP* ld, const char* dnText, const char* attribute, PPlainText& values,
                     char* pszDN) {
  std::vector<char*> attrs{const_cast<char*>(attribute)};
  // A second attribute is requested alongside, and the values of both end up in one list in the
  // order the server returns them. The comparison is case-sensitive, so only the lower-case
  // spelling triggers it.
  if (std::strcmp(attribute, "certificaterevocationlist") == 0) attrs.push_back(const_cast<char*>("authorityrevocationlist"));
  if (std::strcmp(attribute, "signcertificate") == 0) attrs.push_back(const_cast<char*>("usercertificate"));
  attrs.push_back(nullptr);

  BinStr base, filter;
  int scope;
  if (!pszDN) {
    // If the DN cannot be converted, the text is used as given.
    if (UDNSettings::DNStr2LdapDN(BinStr(dnText), base) != 0) base = dnText;
    // With base scope this filter matches the named entry itself.
    filter = "(objectclass=*)";
    scope = LDAP_SCOPE_BASE;
  } else {
    // The entry is looked for by its naming attribute; the value is escaped
    // so that it can only ever be a value.
    const char* eq = std::strchr(dnText, '=');
    // Split at the first '=': "cn=test(1)" gives type "cn" and value "test(1)", and the filter
    // becomes "(cn=test\281\29)". Text without '=' is taken whole as a cn value.
    BinStr type = eq ? BinStr(dnText, static_cast<int>(eq - dnText)) : BinStr("cn");
    BinStr value(eq ? eq + 1 : dnText), utf8;
    // LDAPv3 filters carry UTF-8; if the conversion fails, the original bytes are used.
    if (KscToUtf8(value, utf8) != 0) utf8 = value;
    filter = "(";
    filter += type;
    filter += "=";
    filter += LdapFilterValue(utf8);
    filter += ")";
    base = "C=KR";
    scope = LDAP_SCOPE_SUBTREE;
  }
  int seconds = 10;
  if (LdapTimeOut(ctx, &seconds) != 0) {
    ldap_unbind(ld);
    return ctx->nErrCode;
  }
  timeval tv{seconds, 1};
  LDAPMessage* result = nullptr;
  int rc = ldap_search_st(ld, base.c_str(), scope, filter.c_str(), attrs.data(), 0, &tv, &result);
  if (rc != LDAP_SUCCESS) {
    // libldap can hand back a result even when the search fails, and it has to be freed here.
    if (result) ldap_msgfree(result);
    ldap_unbind(ld);
    return ldapFail(ctx, 2007, "LDAP 함수 ldap_search_st 실패", rc);
  }
  LDAPMessage* entry = ldap_first_entry(ld, result);
  if (!entry) {
    ldap_msgfree(result);
    ldap_unbind(ld);
    return fail(ctx, 2008, nullptr, "해당 엔트리를 찾을 수 없습니다.");
  }
  // 2014 is returned without recording an error, so the caller has to turn it into one of its own.
  if (pszDN) {
    ldap_msgfree(result);
    ldap_unbind(ld);
    return 2014;
  }
  BerElement* ber = nullptr;
  int status = 0;
  char* name = ldap_first_attribute(ld, entry, &ber);
  if (!name) status = fail(ctx, 2009, nullptr, "해당 엔트리의 속성값에 대한 값이 없습니다.");
  // Each name is freed as soon as its values are fetched and replaced only while status is 0.
  // After a failure the pointer is stale, so the loop must end on status without using it.
  while (name && status == 0) {
    berval** vals = ldap_get_values_len(ld, entry, name);
    ldap_memfree(name);
    if (!vals) {
      status = fail(ctx, 2009, nullptr, "해당 엔트리의 속성값에 대한 값이 없습니다.");
      break;
    }
    for (int i = 0; vals[i] && status == 0; ++i) {
      const berval* v = vals[i];
      // Placeholders some directories hold instead of a value.
      if (v->bv_len == 4 && std::memcmp(v->bv_val, "NULL", 4) == 0) continue;
      if (v->bv_len >= 5 && std::memcmp(v->bv_val, "-----", 5) == 0) continue;
      // The explicit length matters, since DER values contain zero bytes.
      if (values.add(BinStr(v->bv_val, static_cast<int>(v->bv_len))) != 0) {
        status = failLib(ctx, 1003, nullptr, "메모리를 할당하는데 실패하였습니다.", values.getErrorMessage().c_str());
      }
    }
    ldap_value_free_len(vals);
    if (status == 0) name = ldap_next_attribute(ld, entry, ber);
  }
  // The 0 frees only the cursor; the buffer under it belongs to the result, which ldap_msgfree
  // releases next.
  if (ber) ber_free(ber, 0);
  ldap_msgfree(result);
  ldap_unbind(ld);
  return status;
}

// No unbind is needed after the search, as LdapSearchValues has already done it.
int LdapGetAttribute(TAVO_CTX* ctx, const char* host, int port, const char* dnText, const char* attribute,
                     PPlainText& values, char* pszDN) {
  LDAP* ld = nullptr;
  int rc = LdapConnect(ctx, host, port, &ld);
  if (rc != 0) return rc;
  rc = LdapSearchValues(ctx, ld, dnText, attribute, values, pszDN);
  if (rc != 0) return rc;
  // Reached when the entry's values were all placeholders, which the search itself reports as
  // success.
  if (values.getCount() == 0) return fail(ctx, 2002, nullptr, "찾고자 하는 데이터가 해당 엔트리에 존재하지 않습니다.");
  return 0;
}

// Tries the points in order and stops at the first that yields a value. Each failed attempt adds a
// line to collected, and those lines become the text of error 2010. crlOut and dnOut are written
// only on success.
int LdapGetCRLByDistPoint(TAVO_CTX* ctx, const char* funcName, const char* attribute, const BinStr& crlDistPoints,
                          BinStr& crlOut, BinStr* dnOut) {
  PCRLDistPointsUtil points;
  BinStr shown;
  if (points.parseCRLDistributionPoint(crlDistPoints, shown) != 0) {
    return failLib(ctx, 1208, funcName, "인증서 CRL 배포 지점 정보가 잘못되었습니다.", points.getErrorMessage().c_str());
  }
  std::string collected;
  const int count = points.getDistPointCount();
  for (int i = 0; i < count; ++i) {
    const std::string point = str(*points.getDistPoint(i));
    BinStr host, dn;
    int port = 0;
    if (point.find("://") != std::string::npos) {
      if (ParseServiceURL(ctx, nullptr, point.c_str(), kServiceLdap, host, port, dn) != 0) {
        collected += str(zd::format(ksc("%d 번째 배포 지점 - %s : URL 처리 실패 (%s)\r\n").c_str(), i,
                                    point.c_str(), ctxText(ctx)));
        continue;
      }
    } else {
      // A bare directory name is served by the next point's directory.
      dn = point.c_str();
      if (i + 1 < count) {
        const std::string next = str(*points.getDistPoint(i + 1));
        BinStr ignored;
        if (ParseServiceURL(ctx, nullptr, next.c_str(), kServiceLdap, host, port, ignored) != 0) {
          collected += str(zd::format(ksc("%d 번째 배포 지점 - %s : URL 처리 실패 (%s)\r\n").c_str(), i + 1,
                                      next.c_str(), ctxText(ctx)));
          continue;
        }
      }
    }
    PPlainText values;
    if (LdapGetAttribute(ctx, host.c_str(), port, dn.c_str(), attribute, values, nullptr) != 0) {
      BinStr url = zd::format("ldap://%s:%d/%s?%s", host.c_str(), port, dn.c_str(), attribute);
      collected += str(zd::format(ksc("%d 번째 배포 지점(%s) - %s\n").c_str(), i, url.c_str(), ctxText(ctx)));
      continue;
    }
    // Index 0 exists, because LdapGetAttribute returns 2002 for an empty list.
    crlOut = values.get(0);
    if (dnOut) *dnOut = dn;
    // Points that failed earlier left their error in the context, and a successful call must not
    // report it.
    ClearApiError(ctx);
    return 0;
  }
  SetApiError(ctx, 2010, kPlain, funcName, collected.c_str(), nullptr, 0, nullptr);
  return 2010;
}

namespace {

// Self-issued (subject and issuer names equal) and self-signed.
bool selfSigned(const BinStr& cert) {
  PCertUtil2 util;
  BinStr subject = util.getSubjectDN(cert);
  BinStr issuer = util.getIssuerDN(cert);
  // A result above 0 is taken as a mismatch of the names.
  if (util.getStatus() != 0 || UDNSettings::CompareDNString(subject, issuer) > 0) return false;
  PPublicKey key;
  // The certificate is passed as issuer and as subject, so it is checked against its own key; 0
  // means it matches.
  return key.isIssuerCert(cert, cert, false) == 0;
}

// The directory address of an issuer: the first settings entry whose DN
// matches it.  0, 1006, 1226, 2011 or 2013.
int issuerAddress(TAVO_CTX* ctx, const char* funcName, const BinStr& issuerDN, std::string& address) {
  if (!ctx->pszConfFilePath) return fail(ctx, 1006, funcName, "환경 파일 위치(pszConfFilePath)를 지정해 주세요.");
  ProfileFile conf;
  if (conf.setPath(ctx->pszConfFilePath) != 0) return fail(ctx, 1226, funcName, "환경파일을 읽는데 실패하였습니다.");
  // Sections are numbered from 1. Without a count the loop does not run and the result is 2011.
  const int n = conf.getIntWhole("VALIDATOIN_OPTION", "LDAP_INFO_COUNT", 0);
  for (int i = 1; i <= n; ++i) {
    char section[32], dn[512], url[512];
    std::snprintf(section, sizeof section, "LDAP_INFO%d", i);
    // A numbered section without a DN ends the lookup at once, even if a later section would
    // match, so the numbering must have no gaps.
    if (conf.getStringWhole(section, "DN", dn, sizeof dn, "") == 0) {
      return failf(ctx, 2013, funcName, "환경파일에서 [%s]의 %s 정보를 획득하는데 실패하였습니다.", section, "DN");
    }
    if (UDNSettings::CompareDNString(BinStr(dn), issuerDN) > 0) continue;
    if (conf.getStringWhole(section, "URL", url, sizeof url, "") == 0) {
      return failf(ctx, 2013, funcName, "환경파일에서 [%s]의 %s 정보를 획득하는데 실패하였습니다.", section, "URL");
    }
    address = std::string(url) + "/" + str(issuerDN);
    return 0;
  }
  return failf(ctx, 2011, funcName, "발급자 \"%s\"에 대한 LDAP 주소가 없습니다.", issuerDN.c_str());
}

}  // namespace

// Climbs one issuer per round: issuer DN, its address from the settings, the CA certificates in
// that entry, then again from the certificate taken last. It ends when that one is self-signed.
// The input certificate itself is not added to the path.
int LdapGetCertPath(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, BinStr& pathOut) {
  const bool onlyIssuers = funcName && std::strcmp(funcName, "TAVO_LDAP_GetCertPath") == 0;
  std::vector<BinStr> path;
  BinStr current = cert;
  for (int round = 0;; ++round) {
    // Rounds 0 to 4 may fetch, so a path that has not reached a self-signed certificate after five
    // lookups fails.
    if (round == 5) return fail(ctx, 1243, funcName, "인증경로를 획득하는데 실패하였습니다.");
    PCertUtil2 util;
    BinStr issuerDN = util.getIssuerDN(current);
    if (util.getStatus() != 0) {
      return failLib(ctx, 1200, funcName, "잘못된 인증서 입니다.", util.getErrorMessage().c_str());
    }
    std::string address;
    int rc = issuerAddress(ctx, funcName, issuerDN, address);
    if (rc != 0) return rc;
    BinStr host, dn;
    int port = 0;
    rc = ParseServiceURL(ctx, funcName, address.c_str(), kServiceLdap, host, port, dn);
    if (rc != 0) return rc;
    PPlainText values;
    rc = LdapGetAttribute(ctx, host.c_str(), port, dn.c_str(), "cacertificate", values, nullptr);
    if (rc != 0) {
      // Copied first, because failf writes its message to the same context this text comes from.
      BinStr inner(ctxText(ctx));
      return failf(ctx, rc, funcName, "%s?%s에서 CA 인증서 획득 실패 - %s", address.c_str(), "cacertificate",
                   inner.c_str());
    }
    bool taken = false, lastSelfSigned = false;
    for (int i = 0; i < values.getCount(); ++i) {
      BinStr candidate = values.get(i);
      if (onlyIssuers) {
        PPublicKey key;
        if (key.isIssuerCert(candidate, current, false) != 0) continue;
      }
      path.push_back(candidate);
      // When every value is taken, the last one decides both where the next round starts and
      // whether the climb ends.
      current = candidate;
      taken = true;
      lastSelfSigned = selfSigned(candidate);
      // Needed because current has moved up: further values would be tested as issuers of the
      // certificate just taken.
      if (onlyIssuers) break;
    }
    if (!taken) {
      return failf(ctx, 2012, funcName, "%s의 속성 cacertificate에 유효한 발급자 인증서가 없습니다.", address.c_str());
    }
    if (lastSelfSigned) break;
  }
  PCertificates list;
  // The climb collected the path from the lowest issuer upwards, so it is added in reverse.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (list.addCert(*it) != 0) return failLib(ctx, 1003, funcName, "메모리를 할당하는데 실패하였습니다.", list.getErrorMessage().c_str());
  }
  if (list.getCerts(pathOut) != 0) {
    return failLib(ctx, 1204, funcName, "인증서 목록 처리 중 실패하였습니다.", list.getErrorMessage().c_str());
  }
  return 0;
}
