// Where the validation service finds what a certificate needs besides
// itself: the CA certificates of its path (given by the caller, cached, or
// from the directory), the trust list published for a trusted root, and
// the check that a path's root is listed by a list that root signed.
#pragma once
#include "api/ApiContext.h"

// nCertType 3: the certificate is an OCSP responder's (its texts say so).
// caPubsOut: SEQUENCE OF Certificate, root first.
int GetCaPubsForCert(TAVO_CTX* ctx, const char* funcName, int nCertType, const BinStr& cert, bool bNoCache,
                     BinStr& caPubsOut, bool* fromCacheOut);
// index in/out: -1 asks for the number of values (set, and value 0 given);
// another value selects that value of the directory attribute.
int FetchCTL(TAVO_CTX* ctx, const BinStr& dnText, bool bNoCache, BinStr& ctlOut, bool* fromCacheOut, int* index);
// 0 when pathRoot is listed in ctl and ctl is current and signed by
// trustedRoot; 1232 (nothing recorded) when it is sound but does not list
// the root; otherwise a recorded code.
int VerifyCTL(TAVO_CTX* ctx, const BinStr& ctl, const BinStr& pathRoot, const BinStr& trustedRoot);
