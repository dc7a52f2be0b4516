// The signer of a SignedData that an export builds: the signing hash
// (the context's, or that of the certificate's own signature algorithm) and
// the signature by the caller's key.  Shared by the CMS signing exports and
// the signed time-stamp request.
#pragma once
#include "api/ApiContext.h"

class PSignedData;

// 0, the code of apiGetSignHashAlg, 1305 for a key that is no decrypted
// PrivateKeyInfo, 1200 for another failure (with the class trail); stored
// under funcName.
int apiAddSigner(TAVO_CTX* ctx, const char* funcName, PSignedData& sd, const BinStr& cert, const BinStr& priKey);
