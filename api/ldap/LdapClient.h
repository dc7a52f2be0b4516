// The directory client: anonymous binds, one search per connection, the
// values of one attribute of one entry, the CRL of a certificate's
// distribution points and the CA path from a certificate to its root
// through the directory entries named in the settings file.  Failures are
// recorded in the context (kind 2 carries libldap's own code and text).
#pragma once
#include "api/ApiContext.h"
#include "src/QKProcess/list/PPlainText.h"

typedef struct ldap LDAP;

int LdapConnect(TAVO_CTX* ctx, const char* host, int port, LDAP** ldOut);
// Base-object search at dnText; with pszDN, a subtree search under "C=KR"
// for the entry named by dnText (which ends with the internal 2014 once an
// entry is found).
int LdapSearchValues(TAVO_CTX* ctx, LDAP* ld, const char* dnText, const char* attribute, PPlainText& values,
                     char* pszDN);
// Connect, search; 2002 when no value came back.
int LdapGetAttribute(TAVO_CTX* ctx, const char* host, int port, const char* dnText, const char* attribute,
                     PPlainText& values, char* pszDN);
int LdapGetCRLByDistPoint(TAVO_CTX* ctx, const char* funcName, const char* attribute, const BinStr& crlDistPoints,
                          BinStr& crlOut, BinStr* dnOut);
// pathOut := SEQUENCE OF Certificate, root first.  With funcName
// "TAVO_LDAP_GetCertPath" a value is taken only when it is the issuer.
int LdapGetCertPath(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, BinStr& pathOut);

// The search time-out in seconds: the context's, read once from the
// settings file ("LDAP", "LDAP_TIME_OUT", 10 when absent).  0 or 1226.
int LdapTimeOut(TAVO_CTX* ctx, int* seconds);

// RFC 4515: a value put into a search filter.
BinStr LdapFilterValue(const BinStr& value);
