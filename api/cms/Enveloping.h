// What the EnvelopedData exports share, in memory and file-streamed: the
// cipher numbers of the C interface, and a message opened for its recipient
// with the codes every opening export gives.
#pragma once
#include "api/ApiContext.h"

class PEnvelopedDataProcess;

// nSymAlg of the C interface (16 DES, 32 triple DES, 48 SEED, 64 NEAT, 80
// ARIA) as the cipher number; 0 for any other code.
int apiSymmetricAlgorithm(int nSymAlg);

// Sets the recipient's certificate and decrypted PrivateKeyInfo and parses
// der (bare or in a ContentInfo), which recovers the content key.  0; 1200
// the certificate does not decode; 1507 not a recipient; 1814 the content
// key does not decrypt; 1513 not an EnvelopedData; 1305 the key does not
// decode; 1502 any other fault (the processor's trail with it).
int apiOpenEnvelopedData(TAVO_CTX* ctx, const char* funcName, PEnvelopedDataProcess& process, const BinStr& cert,
                         const BinStr& priKey, const BinStr& der);
