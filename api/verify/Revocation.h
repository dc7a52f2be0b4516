// Is a certificate revoked or on hold?  By CRL (the list from the cache or
// the directory, validated against its issuer and the verification time)
// and, later, by OCSP.  1215 revoked, 1214 on hold, each recorded with a
// text naming the reason; other codes are failures recorded in the context.
#pragma once
#include "api/ApiContext.h"

// The names of RFC 5280 CRLReason codes 0..10 as the CRL route shows them
// (6, certificate hold, and 7 have none).
const char* CrlReasonName(int reason);

// 0 when the list is valid for the certificate at the verification time
// (listed or not: revTimeOut is set only when listed, reasonOut only when
// the entry names a reason), else a recorded code.
int CheckCertInCRL(TAVO_CTX* ctx, const BinStr& crl, const BinStr& cert, const BinStr& issuer, BinStr& revTimeOut,
                   int* reasonOut);
// 0 not listed, 1214, 1215, or a failure.  crlDistPoints: the DER value of
// the certificate's CRL distribution points; an ARL when bIsCA.
int CheckRevocationByCRL(TAVO_CTX* ctx, bool bIsCA, const BinStr& crlDistPoints, const BinStr& issuer,
                         const BinStr& cert, BinStr& revTimeOut, int* reasonOut);

// 0 good, 1214, 1215, or a recorded failure of the OCSP exchange at url.
int CheckRevocationByOCSP(TAVO_CTX* ctx, const BinStr& url, const BinStr& cert, const BinStr& issuer,
                          int bSignOcspRequest, const BinStr& myCert, const BinStr& myPriKey, BinStr* responderCertOut,
                          BinStr* revTimeOut, int* reasonOut);
