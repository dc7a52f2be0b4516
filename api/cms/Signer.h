// The signer of a SignedData that an export builds: the signing hash
// (the context's, or that of the certificate's own signature algorithm) and
// the signature by the caller's key, the signing-time argument and the
// signer's CA certificates of option bit 0x400.  Shared by the CMS signing
// exports, in memory and file-streamed, and the signed time-stamp request.
#pragma once
#include <ctime>

#include "api/ApiContext.h"

class PSignedData;

// 0, the code of apiGetSignHashAlg, 1305 for a key that is no decrypted
// PrivateKeyInfo, 1200 for another failure (with the class trail); stored
// under funcName.
int apiAddSigner(TAVO_CTX* ctx, const char* funcName, PSignedData& sd, const BinStr& cert, const BinStr& priKey);

// The signing time argument: 0 (now) when null or empty, else read as
// local time.  0 or 1242.
int apiSigningTime(TAVO_CTX* ctx, const char* funcName, const char* text, time_t* t);
// With option bit 0x400: the signer's CA certificates into the message.
// 0, a code of the CA lookup, or 1501.
int apiAddSignerCaCerts(TAVO_CTX* ctx, const char* funcName, PSignedData& sd, const BinStr& cert);
