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

/* ---- CMS file streams ----
 * Files of any size signed, verified, encrypted and decrypted without being
 * held in memory: the content moves in chunks of 8192 bytes and the message
 * header is written or read around it.  Sizes are 64-bit: content of more
 * than 2 GiB works as long as every length of the message fits four length
 * octets (up to 4 GiB - 1; beyond: 1420).  Paths are NUL-terminated byte
 * strings; "/" separates directories, and an output's directory must exist.
 *
 * Every output file is written beside its target under a temporary name and
 * renamed into place only when the call succeeds: a failing call leaves no
 * output file behind (an existing target keeps its old contents), and input
 * files are only read.  Content is written out only after its signature
 * verified.
 *
 * Codes of the file steps: 1402 a file cannot be opened for reading, 1403 a
 * write fails (a full disk), 1416 its size cannot be had, 1418 a short read,
 * 1419 an output cannot be created (no such directory, no right to write
 * there), 1420 a size or length beyond what the message can hold. */

/* Signs the file pszTBSDataFilePath and writes a SignedData that carries the
 * file's content to pszSignedDataFilePath.
 *   pCert (in): the signer's certificate, DER; its keyUsage must allow
 *     signing (digitalSignature).
 *   pPriKey (in): the signer's decrypted private key, PKCS#8 PrivateKeyInfo
 *     DER.
 *   pszTBSDataFilePath (in): the content file.
 *   pszSignTime (in, may be null): the signing time as TAVO_API_Str2Time reads
 *     it, local time; null or empty: now.
 *   pszSignedDataFilePath (in): the message file to write.
 * The file is one DER value: the bare SignedData (version 1; never in a
 * ContentInfo, options 0x200 and 0x400 do not apply), every length definite,
 * the content one primitive OCTET STRING, signed attributes contentType,
 * signingTime and messageDigest.  The hash is the context's
 * (TAVO_API_SetHashAlgo) or that of the certificate's own signature.
 * Returns 0; 1006 a missing argument; 1200 a certificate or key refused;
 * 1305 a key that is not a decrypted PrivateKeyInfo; 1501 the message could
 * not be made; 1510 a certificate that may not sign; 1811 hashing failed;
 * and the file codes above. */
TAVO_API int TAVO_CMS_MakeSignedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                          const char* pszTBSDataFilePath, const char* pszSignTime,
                                          const char* pszSignedDataFilePath);
/* The same, writing a detached SignedData (without the content) to
 * pszSignedDataFilePath; the content stays in its own file.  Option bit
 * 0x200 wraps the message in a ContentInfo, 0x400 adds the signer's CA
 * certificates (their lookup codes pass through). */
TAVO_API int TAVO_CMS_MakeSignedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                    const char* pszTBSDataFilePath, const char* pszSignTime,
                                                    const char* pszSignedDataFilePath);
/* Verifies a SignedData file with embedded content of the layout
 * TAVO_CMS_MakeSignedData_File writes, and writes its content to pszDataFile
 * once the signature verified.
 *   pszSignedDataFilePath (in): the message file, a bare SignedData whose
 *     header (up to the content) lies within its first 8192 octets.
 *   pszDataFile (in): the content file to write.
 *   pSignerCert (out): receives signer 0's certificate, DER; the caller
 *     releases it with TAVO_BINSTR_Delete.
 *   pszSignTime (out, may be null): at least 15 bytes for signer 0's local
 *     signing time YYYYMMDDhhmmss (empty without signingTime).
 * The signers are checked with the digest algorithm of signer 0 and the
 * certificates the message carries; the context keeps one record per
 * verified signer for TAVO_CMS_GetSigner and its siblings.  Returns 0; 1006
 * a missing argument; 1500 a layout it does not read (a ContentInfo around
 * the message, indefinite lengths, content in pieces: the text names the
 * first element that differs), sizes that disagree with the file, or a
 * signature that does not verify (the text names the signer); 1512 not a
 * SignedData; 1803 an unknown digest algorithm; 1811; 1506 no signer
 * certificate; and the file codes above. */
TAVO_API int TAVO_CMS_ProcessSignedData_File(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                             const char* pszDataFile, TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* The same, with signer 0's signing time as seconds since 1970 UTC (0
 * without signingTime; pSignTime may be null). */
TAVO_API int TAVO_CMS_ProcessSignedData_File2(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                              const char* pszDataFile, TAVO_BINSTR* pSignerCert, time_t* pSignTime);
/* Verifies a detached SignedData file (bare or in a ContentInfo) against the
 * content file pszDataFile, which is only read.  Arguments, records and
 * codes as TAVO_CMS_ProcessSignedData_File. */
TAVO_API int TAVO_CMS_ProcessSignedData_NoContent_File(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                                       const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                                       char* pszSignTime);
TAVO_API int TAVO_CMS_ProcessSignedData_NoContent_File2(TAVO_CTX* ctx, const char* pszSignedDataFilePath,
                                                        const char* pszDataFile, TAVO_BINSTR* pSignerCert,
                                                        time_t* pSignTime);

/* ---- cryptography ---- */

/* ---- key containers (PFX, PRIKEY, PUBKEY) ---- */

/* ---- key sharing and PEM ---- */

/* ---- settings files (UTIL) ---- */

/* ---- time-stamping ---- */

/* ---- external storage ---- */

/* ---- hardware tokens (HSM) ---- */

/* ---- validation server and identity verification ---- */

/* ---- challenge-response authentication (SIGEA) ---- */

/* ---- WAP messages ---- */

#ifdef __cplusplus
}
#endif

#endif /* ZADADOD_ED_H */
