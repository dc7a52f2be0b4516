// The URLs of the library's network services: scheme "://" host [":" port]
// ["/" rest], for the directory (ldap) and for HTTP (OCSP, time-stamping).
#pragma once
#include "api/ApiContext.h"

enum ServiceKind { kServiceLdap = 1, kServiceHttp = 2 };

// host, port and path of url, which must be of the expected kind.  The path
// is, for LDAP, the directory name up to an optional "?", and for HTTP "/"
// followed by the rest.  A missing port is 389 for LDAP, 80 for HTTP.
// 0, 2000 (no "://") or 2001 (another protocol), recorded in the context.
int ParseServiceURL(TAVO_CTX* ctx, const char* funcName, const char* url, int expectedKind, BinStr& host, int& port,
                    BinStr& path);
