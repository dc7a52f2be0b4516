// Is a certificate revoked or on hold?  By CRL (the list from the cache or
// the directory, validated against its issuer and the verification time)
// and, later, by OCSP.  1215 revoked, 1214 on hold, each recorded with a
// text naming the reason; other codes are failures recorded in the context.
#pragma once
#include "api/ApiContext.h"

class RCertificate;

// The names of RFC 5280 CRLReason codes 0..10 as the CRL route shows them
// (6, certificate hold, and 7 have none).
const char* CrlReasonName(int reason);

// 0 when the list is valid for the certificate at the verification time
// (listed or not: revTimeOut is set only when listed, reasonOut only when
// the entry names a reason), else a recorded code.  decodedCert: cert as
// the caller decoded it already (null: decoded here).
int CheckCertInCRL(TAVO_CTX* ctx, const BinStr& crl, const BinStr& cert, const BinStr& issuer, BinStr& revTimeOut,
                   int* reasonOut, RCertificate* decodedCert = nullptr);
// 0 not listed, 1214, 1215, or a failure.  crlDistPoints: the DER value of
// the certificate's CRL distribution points; an ARL when bIsCA.
int CheckRevocationByCRL(TAVO_CTX* ctx, bool bIsCA, const BinStr& crlDistPoints, const BinStr& issuer,
                         const BinStr& cert, BinStr& revTimeOut, int* reasonOut, RCertificate* decodedCert = nullptr);

// 0 good, 1214, 1215, or a recorded failure of the OCSP exchange at url.
int CheckRevocationByOCSP(TAVO_CTX* ctx, const BinStr& url, const BinStr& cert, const BinStr& issuer,
                          int bSignOcspRequest, const BinStr& myCert, const BinStr& myPriKey, BinStr* responderCertOut,
                          BinStr* revTimeOut, int* reasonOut);

// The three steps of CheckRevocationByOCSP.  MakeOcspRequest: the request
// for cert (signed with myPriKey and myCert when bSignOcspRequest is 1),
// its 8-byte nonce and, when certIdOut is given, the CertID it asks about.
int MakeOcspRequest(TAVO_CTX* ctx, const BinStr& cert, const BinStr& issuer, int bSignOcspRequest, const BinStr& myCert,
                    const BinStr& myPriKey, BinStr& nonceOut, BinStr& requestOut, BinStr* certIdOut = nullptr);
// Posts the request to url over HTTP/1.0 and reads the answer's body.
int SendOcspRequest(TAVO_CTX* ctx, const char* funcName, const BinStr& url, const BinStr& request,
                    BinStr& responseOut);
// Checks the answer (responder against issuer, times, the nonce sent) and
// reads the status of the certificate certId names: revTimeOut stays
// empty when it is good.
int ProcessOcspResponse(TAVO_CTX* ctx, const BinStr& response, const BinStr& nonce, BinStr& revTimeOut, int* reasonOut,
                        BinStr* responderCertOut, const BinStr& issuer, const BinStr& certId);
