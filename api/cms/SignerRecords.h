// The signer records that processing a SignedData leaves in the context
// (pSignerInfos), written by every processing export (in memory and
// file-streamed) and read by TAVO_CMS_GetSigner and its siblings.
//
// pSignerInfos holds a list (SEQUENCE OF OCTET STRING) with one record per
// verified signer in SignerInfo order; each record is itself such a list:
//   0 the signer's certificate (DER)
//   1 the signing time as local "%Y%m%d%H%M%S", empty without signingTime
//   2 the signing time as decimal seconds since 1970 UTC, "0" without one
//   3 the SignerInfo's signature value (what a time-stamp authority stamps)
//   4 the value of the signer's first timeStampToken attribute, or empty
//   5 record 0 only: the other carried certificates as a SEQUENCE OF
//     Certificate, or empty
#pragma once
#include "api/ApiContext.h"

class PSignedDataProcess;

// Builds the records from a processor that parsed and verified a message
// and stores them in pSignerInfos.  pData (not null) that came empty
// receives the content; pSignerCert (may be null) signer 0's certificate;
// pszSignTime (may be null, at least 15 bytes) signer 0's item 1, pSignTime
// (may be null) its signing time in seconds.  The content is handed over:
// the processor holds none afterwards.  Outputs this call filled are
// released again when a later step fails.  0, 1003, 1500 or 1506, stored
// under funcName.
int apiSetSignerInfos(TAVO_CTX* ctx, const char* funcName, PSignedDataProcess& process, TAVO_BINSTR* pData,
                      TAVO_BINSTR* pSignerCert, char* pszSignTime, time_t* pSignTime = nullptr);

// The number of records apiSetSignerInfos makes from the processor.
int apiSignerRecordCount(PSignedDataProcess& process);
