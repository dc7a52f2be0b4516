// The certificate validation service behind TAVO_CERT_Verify: CA
// certificates, path building and RFC 5280 validation, trust of the root
// (directly or through a trust list), initial policies, the verification
// time, and revocation by OCSP and CRL.  A failure that may come from stale
// cached data gives the internal 100: the caller runs it again uncached.
#pragma once
#include "api/ApiContext.h"

constexpr int kRetryUncached = 100;

class PCertificates;
class PRFC3280_PathValidation;

// The context's trusted roots (1225 when none were added, 1247 when they
// do not decode) as the anchors of a composed path, and whether the path's
// root is one of them, byte for byte (1811 when that cannot be told: no
// path composed).  anchors receives the roots.  Failures are stored under
// fn.
int TrustPathRoot(TAVO_CTX* ctx, const char* fn, PRFC3280_PathValidation& path, PCertificates& anchors,
                  bool& trusted);

int VerifyCertInternal(TAVO_CTX* ctx, bool bNoCache, const BinStr& cert, int nCertType, const char* pszInitialPolicies,
                       int bSignOcspRequest, const BinStr& myCert, const BinStr& myPriKey, BinStr* ocspCertOut);

// The revocation time of TAVO_CERT_CheckStatByCRL into a 20-byte buffer:
// raw (YYYYMMDDhhmmssZ, a UTCTime given its century) or local display text.
int FormatRevocationTime(bool bRaw, const BinStr& asn1Time, char out[20]);

// Path validation alone (no revocation, no trust lists) of a certificate
// the library is about to rely on, such as a server's: CA certificates as
// for TAVO_CERT_Verify, the path to one of the context's trusted roots, the
// profile of nCertType (1 signing, 2 key management).  0, or a code with
// the reason in whyOut (the context's text is replaced by the caller).
int ValidatePathToTrustedRoot(TAVO_CTX* ctx, const char* funcName, const BinStr& cert, int nCertType, BinStr& whyOut);
