/* zadadod_ed: the C interface of the PKI client library.
 *
 * Every function works on an API context made by TAVO_API_Init and released
 * by TAVO_API_Finish (the TAVO_BINSTR_ functions take none).  Every function
 * returns 0 on success or a result code; TAVO_API_GetErrInfo gives the text
 * of the last failure of a context.  Texts are CP949.
 *
 * Text results go into caller buffers given as (size, pointer): a result of
 * L characters needs L + 1 bytes, and a smaller buffer gets nothing and the
 * code 1004.  Binary arguments and results travel in TAVO_BINSTR records.
 *
 * One context must not be used by two threads at once; separate contexts
 * are independent. */
#ifndef ZADADOD_ED_H
#define ZADADOD_ED_H

#include <stdbool.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TAVO_API __attribute__((visibility("default")))
#else
#define TAVO_API
#endif

/* The API context; its contents belong to the library. */
typedef struct TAVO_CTX TAVO_CTX;

/* A binary buffer: nDataLen bytes at pData, followed by one zero byte that
 * nDataLen does not count.  Initialise a record with TAVO_BINSTR_Create (or
 * zeroes) before its first use and release it with TAVO_BINSTR_Delete. */
typedef struct TAVO_BINSTR {
  unsigned char* pData;
  int nDataLen;
} TAVO_BINSTR;

/* Option word of TAVO_API_SetOption (default 0x22). */
#define TAVO_OPT_RSA_PKCS1 0x1   /* public-key encryption with PKCS#1 v1.5 */
#define TAVO_OPT_RSA_OAEP 0x2    /* ... with RSAES-OAEP */
#define TAVO_OPT_NO_PADDING 0x10 /* symmetric encryption without padding */
#define TAVO_OPT_PADDING 0x20    /* ... with padding */
#define TAVO_OPT_CMS_BARE 0x100  /* CMS output as the bare structure */
#define TAVO_OPT_CMS_CONTENTINFO 0x200 /* ... wrapped in a ContentInfo */
#define TAVO_OPT_WITH_CA_CERTS 0x400   /* the signer's CA certificates go into SignedData */

/* Hash numbers of TAVO_API_SetHashAlgo. */
#define TAVO_HASH_SHA1 1
#define TAVO_HASH_MD5 2
#define TAVO_HASH_HAS160 3
#define TAVO_HASH_SHA256 4

/* ---- API context ---- */
TAVO_API int TAVO_API_Init(TAVO_CTX** ppCtx, const char* pszWorkDir);
TAVO_API int TAVO_API_Finish(TAVO_CTX** ppCtx);
TAVO_API int TAVO_API_GetErrInfo(TAVO_CTX* ctx, int nBufLen, char* pszErrInfo);
TAVO_API int TAVO_API_GetVersion(TAVO_CTX* ctx, int nBufLen, char* pszVersion);
TAVO_API int TAVO_API_GetInfo(TAVO_CTX* ctx, int nBufLen, char* pszAPIInfo);
TAVO_API int TAVO_API_SetOption(TAVO_CTX* ctx, int nOption);
TAVO_API int TAVO_API_SetConfFile(TAVO_CTX* ctx, const char* pszConfFilePath);
TAVO_API int TAVO_API_SetCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs);
TAVO_API int TAVO_API_FreeCaPubs(TAVO_CTX* ctx);
TAVO_API int TAVO_API_Str2Time(TAVO_CTX* ctx, const char* pszTime, time_t* pTime);
TAVO_API int TAVO_API_SetHashAlgo(TAVO_CTX* ctx, int nHashAlg);

/* ---- binary buffers and Base64 ---- */
TAVO_API int TAVO_BINSTR_Create(TAVO_BINSTR* p);
TAVO_API int TAVO_BINSTR_Delete(TAVO_BINSTR* p);
TAVO_API int TAVO_BINSTR_SetData(const unsigned char* pData, int nDataLen, TAVO_BINSTR* p);
TAVO_API int TAVO_BASE64_Encode(TAVO_CTX* ctx, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData);
TAVO_API int TAVO_BASE64_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData);

/* ---- certificate inspection ----
 * One certificate is loaded into the context and read field by field; the
 * getters return 1201 before any TAVO_CERT_Load and 1202 for an absent
 * extension.  Texts are CP949 with CR LF line ends. */
TAVO_API int TAVO_CERT_Load(TAVO_CTX* ctx, TAVO_BINSTR* pCert);
TAVO_API int TAVO_CERT_Unload(TAVO_CTX* ctx);
TAVO_API int TAVO_CERT_GetUID(TAVO_CTX* ctx, int nBufLen, char* pszUID);
TAVO_API int TAVO_CERT_GetVersion(TAVO_CTX* ctx, int* pVersion);
TAVO_API int TAVO_CERT_GetSerialNum2(TAVO_CTX* ctx, TAVO_BINSTR* pSerialNum);
TAVO_API int TAVO_CERT_GetSerialNum(TAVO_CTX* ctx, int nBufLen, char* pszSerialNum);
TAVO_API int TAVO_CERT_GetSignatureAlgorithm(TAVO_CTX* ctx, int nBufLen, char* pszSignAlg);
TAVO_API int TAVO_CERT_GetIssuerName(TAVO_CTX* ctx, int nBufLen, char* pszIssuerName);
TAVO_API int TAVO_CERT_GetSubjectName(TAVO_CTX* ctx, int nBufLen, char* pszSubjectName);
TAVO_API int TAVO_CERT_GetNotBefore(TAVO_CTX* ctx, time_t* pTime);
TAVO_API int TAVO_CERT_GetNotAfter(TAVO_CTX* ctx, time_t* pTime);
TAVO_API int TAVO_CERT_GetValidity(TAVO_CTX* ctx, int nBufLen, char* pszValidity);
TAVO_API int TAVO_CERT_GetPubKeyAlg(TAVO_CTX* ctx, int nBufLen, char* pszAlg);
TAVO_API int TAVO_CERT_GetPubKeyLen(TAVO_CTX* ctx, int nBufLen, char* pszLen);
/* pszAlg: a caller array of 50 bytes. */
TAVO_API int TAVO_CERT_GetSubjectPubKeyInfo(TAVO_CTX* ctx, char* pszAlg, TAVO_BINSTR* pPubKeyInfo);
TAVO_API int TAVO_CERT_GetPubKey(TAVO_CTX* ctx, int nBufLen, char* pszPubKey);
TAVO_API int TAVO_CERT_GetSignature(TAVO_CTX* ctx, int nBufLen, char* pszSignature);
TAVO_API int TAVO_CERT_GetKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszKeyUsage);
TAVO_API int TAVO_CERT_GetBasicConstraints(TAVO_CTX* ctx, int nBufLen, char* pszBasicConstraints);
TAVO_API int TAVO_CERT_GetCertPolicy(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicy);
TAVO_API int TAVO_CERT_GetCertPolicyID(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicyID);
TAVO_API int TAVO_CERT_GetExtKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszExtKeyUsage);
TAVO_API int TAVO_CERT_GetSubjectAltName(TAVO_CTX* ctx, int nBufLen, char* pszSubAltName);
TAVO_API int TAVO_CERT_GetAuthKeyID(TAVO_CTX* ctx, int nBufLen, char* pszAKI);
TAVO_API int TAVO_CERT_GetSubKeyID(TAVO_CTX* ctx, int nBufLen, char* pszSKI);
TAVO_API int TAVO_CERT_GetCRLDP(TAVO_CTX* ctx, int nBufLen, char* pszCRLDP);
TAVO_API int TAVO_CERT_GetAIA(TAVO_CTX* ctx, int nBufLen, char* pszAIA);
/* On entry *pRemainDays is the warning threshold in days; on return the
 * days left (rounded up).  1248: fewer days left than the threshold. */
TAVO_API int TAVO_CERT_GetRemainDays(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int* pRemainDays);
/* Certificate lists: the DER of a SEQUENCE OF Certificate. */
TAVO_API int TAVO_CERT_AddCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCerts);
TAVO_API int TAVO_CERT_GetCertCount(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int* pCnt);
TAVO_API int TAVO_CERT_GetCert(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int nIndex, TAVO_BINSTR* pCert);

/* ---- directory (LDAP) ----
 * nDataType: 1 CA certificate, 2 signing certificate, 3 encryption
 * certificate, 5 ARL, 6 CRL, 7 delta CRL, 8 certificate trust list, 9 WTLS
 * user certificate. */
TAVO_API int TAVO_LDAP_GetDataByURL(TAVO_CTX* ctx, int nDataType, const char* pszURL, TAVO_BINSTR* pData);
TAVO_API int TAVO_LDAP_GetAnyDataByURL(TAVO_CTX* ctx, const char* pszAttribute, const char* pszURL, TAVO_BINSTR* pData);
TAVO_API int TAVO_LDAP_GetDataByCN(TAVO_CTX* ctx, const char* pszIP, int nPort, const char* pszCN, int nDataType,
                                   char* pszDN, TAVO_BINSTR* pData);
TAVO_API int TAVO_LDAP_GetCRLByCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCRL);
/* pPath: the DER of a SEQUENCE OF Certificate, root first. */
TAVO_API int TAVO_LDAP_GetCertPath(TAVO_CTX* ctx, TAVO_BINSTR* pCert, const char* pszConfFilePath, TAVO_BINSTR* pPath);

/* ---- certificate validation ----
 * nCertType: 1 signing, 2 key management, 3 OCSP responder, 4 time-stamping
 * authority.  nValidationRange: 0x1 full path validation (required), 0x8
 * strict end-entity profile.  nRevocationCheck: 1 OCSP for the end entity
 * with CRL as fallback and CRLs for the CA certificates, 0x2 CRLs of the CA
 * certificates, 0x4 CRL of the end entity, 0x10 none.  A 0 keeps the
 * stored value.  pszVerifyTime: "YYYY-MM-DD hh:mm:ss" or YYYYMMDDhhmmss[Z],
 * local time unless Z. */
TAVO_API int TAVO_CERT_AddTrustedCert(TAVO_CTX* ctx, TAVO_BINSTR* pTrustedCert);
TAVO_API int TAVO_CERT_SetVerifyEnv(TAVO_CTX* ctx, int nValidationRange, int nRevocationCheck, uint8_t bUseCache,
                                    const char* pszVerifyTime, const char* pszOCSPURL);
/* pMyCert and pMyPriKey (the OCSP requester's certificate and decrypted
 * private key) are read only when the low byte of bSignOcspRequest is 1. */
TAVO_API int TAVO_CERT_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nCertType, const char* pszInitialPolicies,
                              const char* pszConfFilePath, int bSignOcspRequest, TAVO_BINSTR* pMyCert,
                              TAVO_BINSTR* pMyPriKey);
/* pszRevokedTime: at least 20 bytes; "java" in it on entry selects the raw
 * form YYYYMMDDhhmmssZ.  *pnRevokedReason: -1, or the CRL reason (0-10,
 * 6 on hold) when the certificate is listed; the call then returns 0. */
TAVO_API int TAVO_CERT_CheckStatByCRL(TAVO_CTX* ctx, TAVO_BINSTR* pCert, char* pszRevokedTime, int* pnRevokedReason);
/* Status checks by a standalone OCSP exchange are not offered by this
 * library: these return 1007 (TAVO_CERT_Verify checks by OCSP itself). */
TAVO_API int TAVO_CERT_CheckStatByOCSP(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_ProcessResMsg(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_MakeOCSPReq(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_MakeOCSPReq2(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_SendAndRecv(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_VerifyResMsg(TAVO_CTX* ctx, ...);
TAVO_API int TAVO_OCSP_GetCertStatus(TAVO_CTX* ctx, ...);

/* ---- CMS signing ----
 * SignedData in memory.  pPriKey is the decrypted PKCS#8 PrivateKeyInfo of
 * pCert.  pszSignTime as input: a signing time in a form TAVO_API_Str2Time
 * reads (null or empty: now); as output: a caller buffer of at least 15
 * bytes for the local time text YYYYMMDDhhmmss (empty without signingTime).
 * Option bit 0x200 wraps made messages in a ContentInfo, 0x400 adds the
 * signer's CA certificates.  Processing keeps one record per verified
 * signer in the context; the TAVO_CMS_Get functions read the records of the
 * last message processed successfully (1506 before any). */
TAVO_API int TAVO_CMS_MakeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pTBSData,
                                     const char* pszSignTime, TAVO_BINSTR* pSignedData);
TAVO_API int TAVO_CMS_MakeSignedDataWithAddSigner(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                  TAVO_BINSTR* pSignedDataIn, const char* pszSignTime,
                                                  TAVO_BINSTR* pSignedDataOut);
/* pData: the content of a detached message, or an empty record that
 * receives the embedded content.  pszSignTime may be null. */
TAVO_API int TAVO_CMS_ProcessSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                        TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* *pSignerCnt: the number of signer records (signers that verified). */
TAVO_API int TAVO_CMS_ProcessSignedData2(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                         int* pSignerCnt);
/* nIndex: zero-based signer index.  pszSignTime: at least 15 bytes. */
TAVO_API int TAVO_CMS_GetSigner(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* *pSignTime: seconds since 1970 UTC, 0 without signingTime (may be null). */
TAVO_API int TAVO_CMS_GetSigner2(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, time_t* pSignTime);
/* The certificates the message carried besides the signers' (SEQUENCE OF
 * Certificate); 1526 when none. */
TAVO_API int TAVO_CMS_GetSignerCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs);
/* Two-step signing: the bytes to sign with the key of pCert outside the
 * library (the DER of the signed attributes), then the message from the
 * signature value.  The context keeps the message between the steps. */
TAVO_API int TAVO_CMS_MakeTBSData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pData, const char* pszSignTime,
                                  TAVO_BINSTR* pTBSData);
TAVO_API int TAVO_CMS_ComposeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignature, TAVO_BINSTR* pSignedData);
/* Time-stamp tokens: the signature value of a processed signer (what a
 * time-stamp authority stamps), the token attached to signer nIndex of a
 * message, and the token of a processed signer (1525 when none). */
TAVO_API int TAVO_CMS_GetTBTData(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pTBTData);
TAVO_API int TAVO_CMS_SetTimeStampToken(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, int nIndex, TAVO_BINSTR* pTST,
                                        TAVO_BINSTR* pSignedDataWithTST);
TAVO_API int TAVO_CMS_GetTimeStampToken(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pTimeStampToken);

/* ---- CMS enveloping (EnvelopedData, SignedAndEnvelopedData, EncryptedData) ---- */

/* ---- CMS file streams ---- */

/* ---- cryptography ---- */

/* ---- key containers (PFX, PRIKEY, PUBKEY) ---- */

/* ---- key sharing and PEM ---- */

/* ---- settings files (UTIL) ---- */

/* ---- time-stamping ----
 * An RFC 3161 client.  TAVO_TSP_MakeReqMsg builds a request and keeps its
 * message digest, policy and nonce in the context; TAVO_TSP_SendAndRecv
 * exchanges it with a time-stamp authority; TAVO_TSP_VerifyResMsg2 accepts
 * the response only for that kept request and then forgets it.  A token
 * (the DER of its ContentInfo, a SignedData over a TSTInfo) is trusted only
 * when the certificate that signed it carries the critical id-kp-
 * timeStamping extended key usage and chains to a root added with
 * TAVO_CERT_AddTrustedCert (the token's other certificates and those of
 * TAVO_API_SetCaPubs complete the path), valid at the verification time of
 * TAVO_CERT_SetVerifyEnv (now by default).
 * Hash numbers: 1 SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256. */

/* Builds a TimeStampReq (version 1, the message imprint of pMsg, the policy,
 * a fresh 16-byte nonce, certReq TRUE) and keeps its digest, policy and
 * nonce in the context, replacing those of an earlier request.
 *   pMsg       in: the data to be stamped (not null, not empty).
 *   nHashAlg   in: the imprint's hash number (1..4).
 *   pszPolicy  in: the requested policy as OID text of blank-separated
 *              arcs ("1 2 3 4 1"); null or empty: none.
 *   bSign      in: true signs the request: the output is then a SignedData
 *              (in a ContentInfo with option bit 0x200) whose content is
 *              the request, with signing time, the ESS signing-certificate
 *              attribute and the context's signing hash.
 *   pCert      in: with bSign, the requester's certificate (its keyUsage
 *              must allow digitalSignature); may be null otherwise.
 *   pPriKey    in: with bSign, its decrypted PKCS#8 PrivateKeyInfo.
 *   pReqMsg    out: the DER to send.
 * Returns 0, 1006 (an argument), 1803 (hash number), 1600 (the request or
 * its signature cannot be built), 1305 (pPriKey is no decrypted key), 1200,
 * 1510 (the certificate may not sign), 1811, 1815. */
TAVO_API int TAVO_TSP_MakeReqMsg(TAVO_CTX* ctx, TAVO_BINSTR* pMsg, int nHashAlg, const char* pszPolicy, bool bSign,
                                 TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pReqMsg);

/* Posts a request to a time-stamp authority ("POST /TSAReq HTTP/1.0", the
 * DER as lower-case hexadecimal text) and returns its answer, whose
 * hexadecimal body is decoded.  Each wait lasts at most TSA_TIME_OUT
 * seconds of section [TSA] of the context's settings file (600 without
 * one); answers above 16 MiB are refused.
 *   pszIP    in: host name or IPv4 address of the authority.
 *   nPort    in: its TCP port (1..65535).
 *   pReqMsg  in: what TAVO_TSP_MakeReqMsg made.
 *   pResMsg  out: the DER TimeStampResp.
 * Returns 0, 1006, 1226 (the settings file cannot be read), 1601 (connect),
 * 1602 (send), 1603 (receive, or a body that is not hexadecimal text), 1008
 * (no answer in time). */
TAVO_API int TAVO_TSP_SendAndRecv(TAVO_CTX* ctx, const char* pszIP, int nPort, TAVO_BINSTR* pReqMsg,
                                  TAVO_BINSTR* pResMsg);

/* Checks a TimeStampResp against the request the context keeps: status
 * granted, a token whose signature verifies, a TSTInfo with the kept
 * digest, nonce and (when one was asked for) policy, signed by a trusted
 * time-stamping authority.  On success the kept request is forgotten.
 *   pResMsg       in: the DER TimeStampResp.
 *   pTSACert      out: the certificate that signed the token (X.509 DER).
 *   pToken        out: the token, the DER of its ContentInfo.
 *   pStatus       out, may be null: the PKIStatus of a refused response
 *                 (0 otherwise).
 *   pPkiFreeText  out, needed when pStatus is given and the status is not
 *                 granted: the first statusString (UTF-8), empty when none.
 * Returns 0, 1006, 1604 (no TimeStampResp), 1607 (status other than 0,
 * grantedWithMods included), 1606 (a bad token, or a signer that is no
 * trusted time-stamping authority), 1608 (no SignedData), 1605 (no
 * TSTInfo), 1506 (no signer certificate), 1610 (no kept request), 1611
 * (another digest), 1612 (another nonce), 1613 (another policy), 1225 (no
 * trusted root set). */
TAVO_API int TAVO_TSP_VerifyResMsg2(TAVO_CTX* ctx, TAVO_BINSTR* pResMsg, TAVO_BINSTR* pTSACert, TAVO_BINSTR* pToken,
                                    int* pStatus, TAVO_BINSTR* pPkiFreeText);
/* TAVO_TSP_VerifyResMsg2 without pStatus and pPkiFreeText. */
TAVO_API int TAVO_TSP_VerifyResMsg(TAVO_CTX* ctx, TAVO_BINSTR* pResMsg, TAVO_BINSTR* pTSACert, TAVO_BINSTR* pToken);

/* Verifies a token against a document: its signature, a TSTInfo whose
 * imprint (SHA-1, MD5, HAS-160 or SHA-256) is the digest of pDoc, and a
 * trusted time-stamping authority as signer.
 *   pToken    in: the DER of the token's ContentInfo.
 *   pDoc      in: the document that was stamped.
 *   pTSACert  out, may be null: the signer's certificate.
 * Returns 0, 1006, 1609 (not a token), 1606, 1506, 1803 (another imprint
 * hash), 1614 (the token is for another document), 1225. */
TAVO_API int TAVO_TSP_VerifyToken2(TAVO_CTX* ctx, TAVO_BINSTR* pToken, TAVO_BINSTR* pDoc, TAVO_BINSTR* pTSACert);
/* TAVO_TSP_VerifyToken2 without pTSACert. */
TAVO_API int TAVO_TSP_VerifyToken(TAVO_CTX* ctx, TAVO_BINSTR* pToken, TAVO_BINSTR* pDoc);

/* A token's fields as texts, each into a caller buffer of nBufLen bytes
 * (none may be null).  The token's signature is verified; its signer is
 * not judged here (TAVO_TSP_VerifyToken2 does).
 *   pszCN, pszDN  the signer's subject DN text and the value of its first
 *                 item.
 *   pszPolicy, pszHashAlg  OID texts of blank-separated arcs.
 *   pszHashValue, pszSerialNum, pszNonce  lower-case hexadecimal (the
 *                 serial and nonce without a sign octet; empty nonce text
 *                 when the token has none).
 *   pszGenTime    genTime in local time, YYYYMMDDhhmmss followed, when it
 *                 has one, by "." and its fraction up to microseconds
 *                 without trailing zeros (".5").
 * Every text must fit with its terminating zero, else 1004 and no buffer
 * is written; each buffer is zeroed over nBufLen bytes before it is filled.
 * Returns 0, 1006, 1004, 1609, 1606, 1506, 1200. */
TAVO_API int TAVO_TSP_GetTokenInfo(TAVO_CTX* ctx, TAVO_BINSTR* pToken, int nBufLen, char* pszCN, char* pszDN,
                                   char* pszPolicy, char* pszHashAlg, char* pszHashValue, char* pszSerialNum,
                                   char* pszGenTime, char* pszNonce);
/* The same fields as values: pszPolicy and pszHashAlg as texts (nBufLen
 * bytes each, both must fit), hashedMessage, the serial octets, genTime in
 * seconds since 1970 UTC, its fraction in microseconds (pGenTimeFraction
 * may be null), the nonce octets (empty when none) and the signer's
 * certificate.  Its texts are stored under the name TAVO_TSP_GetTokenInfo.
 * Returns 0, 1006, 1004, 1609, 1606, 1506. */
TAVO_API int TAVO_TSP_GetTokenInfo2(TAVO_CTX* ctx, TAVO_BINSTR* pToken, int nBufLen, char* pszPolicy, char* pszHashAlg,
                                    TAVO_BINSTR* pHashValue, TAVO_BINSTR* pSerialNum, time_t* pGenTime,
                                    int* pGenTimeFraction, TAVO_BINSTR* pNonce, TAVO_BINSTR* pTSACert);

/* ---- external storage ---- */

/* ---- hardware tokens (HSM) ---- */

/* ---- validation server and identity verification ---- */

/* ---- challenge-response authentication (SIGEA) ---- */

/* ---- WAP messages ----
 * The two compact WAP formats.  A SignedContent (WAP signText) carries the
 * content, the signer's X.509 certificate, a signature and the signing time
 * (or a nonce); what is signed is the DER of three PKCS#9 attributes
 * (contentType, signingTime, messageDigest: SHA-1 of the content), with
 * RSA PKCS#1 v1.5 or, for an EC key, ECDSA in the WTLS form (r || s).  A WAP
 * EnvelopedData carries content encrypted in CBC mode (PKCS#5 padding)
 * under a fresh key that travels under one RSA recipient's key (PKCS#1
 * v1.5); the recipient is named by its subject key identifier.  Cipher
 * numbers: 32 triple DES, 48 SEED, 64 NEAT (16 DES and 80 ARIA are not
 * offered by the format). */

/* Signs pTBSData into a SignedContent (content type data).
 *   pCert           in: the signer's X.509 certificate (its keyUsage must
 *                   allow digitalSignature).
 *   pPriKey         in: its decrypted PKCS#8 PrivateKeyInfo, RSA or EC
 *                   (sect163k1, c2pnb163v1 or secp160r1).
 *   pTBSData        in: the content, at most 65535 bytes.
 *   pszSignTime     in, may be null or empty (now): the signing time as
 *                   local time, "YYYY-MM-DD hh:mm:ss" (any separators) or
 *                   YYYYMMDDhhmmss; it is carried in UTC, years 1950-2049.
 *   pSignedContent  out: the message.
 * Returns 0, 1006, 1510 (the certificate may not sign), 1200, 1305 (no
 * decrypted key), 1816 (a key neither RSA nor EC), 1300, 1242 (time text),
 * 1520 (the message cannot be built). */
TAVO_API int TAVO_WCMS_MakeSignedContent(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pTBSData,
                                         const char* pszSignTime, TAVO_BINSTR* pSignedContent);
/* Verifies a SignedContent with the certificate it carries (the
 * certificate itself is not validated: TAVO_CERT_Verify does that) and
 * gives its content and signer.
 *   pSignedData  in: the message.
 *   pData        out: the content (left empty for a message without).
 *   pSignerCert  out: the signer's certificate (X.509 DER).
 *   pszSignTime  out, may be null, else at least 15 bytes: the signing
 *                time as local YYYYMMDDhhmmss; empty for a nonce.
 * Returns 0, 1006, 1519 (not readable, or its signed bytes not
 * computable), 1523 (a signer named otherwise than by an X.509
 * certificate), 1810 (the signature does not verify), 1242. */
TAVO_API int TAVO_WCMS_ProcessSignedContent(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                            TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* The same with the signing time as seconds since 1970 UTC (0 for a
 * nonce); pSignTime may be null.  Its texts carry the name
 * TAVO_WCMS_ProcessSignedContent. */
TAVO_API int TAVO_WCMS_ProcessSignedContent2(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                             TAVO_BINSTR* pSignerCert, time_t* pSignTime);
/* Encrypts pTBEData for one recipient into a WAP EnvelopedData; the content
 * key and IV become the context's session key (cipher, CBC).
 *   pRecCert           in: the recipient's X.509 certificate: an RSA key
 *                      of at most 2040 bits (the encrypted key must fit
 *                      255 bytes), a subjectKeyIdentifier of at most 20
 *                      bytes, a keyUsage (if any) with keyEncipherment or
 *                      keyAgreement.
 *   pTBEData           in: the content; its ciphertext must stay below
 *                      65535 bytes.
 *   nSymAlg            in: 32, 48 or 64.
 *   pWapEnvelopedData  out: the message.
 * Returns 0, 1006, 1511 (the certificate may not encrypt), 1200, 1800
 * (cipher), 1816 (not RSA), 1522 (the message cannot be built). */
TAVO_API int TAVO_WCMS_MakeWapEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pRecCert, TAVO_BINSTR* pTBEData, int nSymAlg,
                                            TAVO_BINSTR* pWapEnvelopedData);
/* Opens a WAP EnvelopedData with the recipient's own certificate and key;
 * the content key and IV become the context's session key.
 *   pCert              in: the own certificate, X.509 DER or a WTLS
 *                      certificate (matched by the SHA-1 of its key).
 *   pPriKey            in: its decrypted PKCS#8 PrivateKeyInfo.
 *   pWapEnvelopedData  in: the message.
 *   pData              out: the content.
 * Returns 0, 1006, 1507 (not for this recipient), 1521 (not readable, or
 * its key or content does not decrypt). */
TAVO_API int TAVO_WCMS_ProcessWapEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                               TAVO_BINSTR* pWapEnvelopedData, TAVO_BINSTR* pData);

#ifdef __cplusplus
}
#endif

#endif /* ZADADOD_ED_H */
