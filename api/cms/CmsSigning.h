// Steps every SignedData-making export takes alike, in memory or from a
// file: the signing-time argument, the signer's CA certificates of option
// bit 0x400, and the signer added and the message made.
#pragma once
#include <ctime>

#include "api/ApiContext.h"

class PSignedData;

// The signing time argument: 0 (now) when null or empty, else read as
// local time.  0 or 1242.
int apiSigningTime(TAVO_CTX* ctx, const char* funcName, const char* text, time_t* t);
// With option bit 0x400: the signer's CA certificates into the message.
// 0, a code of the CA lookup, or 1501.
int apiAddSignerCaCerts(TAVO_CTX* ctx, const char* funcName, PSignedData& sd, const BinStr& cert);
// Signs with the certificate and decrypted PrivateKeyInfo and makes the
// message: 0, 1305 (the key does not decode), 1200 (certificate or key
// refused) or 1501, stored under funcName.
int apiSignAndMake(TAVO_CTX* ctx, const char* funcName, PSignedData& sd, const BinStr& cert, const BinStr& key,
                   int hashAlg, BinStr& message);
