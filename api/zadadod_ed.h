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

/* ---- CMS file streams ---- */

/* ---- cryptography ---- */

/* ---- key containers (PFX, PRIKEY, PUBKEY) ---- */

/* ---- key sharing and PEM ---- */

/* ---- settings files (UTIL) ---- */

/* ---- time-stamping ---- */

/* ---- external storage ----
 * Certificates and private keys on a storage medium.  nMediaType 1: a file,
 * pszInfo is its path; 2: the storage module loaded by TAVO_STORAGE_Load,
 * pszInfo is the PIN handed to it; other media give 1405.  On a module,
 * nDataType selects the items (certificate, private key, VID random):
 * 1 -> 1, 2; 2 -> 4, 5; 16 -> 16, 32, 48; 32 -> 64, 80; other types give
 * 2003.  A module is a library exporting, with the C calling convention,
 *   int PKI_STORAGE_Read(int nItem, const char* pszPin, unsigned char* pBuf,
 *                        int* pnLen, char* pszErrMsg);
 *   int PKI_STORAGE_Write(int nItem, const char* pszPin,
 *                         const unsigned char* pData, int nLen, char* pszErrMsg);
 *   int PKI_STORAGE_Delete(int nItem, const char* pszPin, char* pszErrMsg);
 * returning 0 on success, 256 when no card is present (1414 here), 257 for
 * a wrong PIN (1415 here); *pnLen holds the buffer's capacity on entry
 * (2048 bytes, 128 for the random) and the item's length on return, and a
 * length outside the buffer is a failure of the read; pszErrMsg is a
 * 512-byte buffer whose text goes into the stored error.  Failures of a
 * module carry "<dynamiclib> fnc=...,errcode=0x...,msg=..." with the
 * function, its result and its text.  Every function but Load and Unload
 * needs a module loaded for medium 2 (1406); a function the module lacks
 * gives 1410.  Files are replaced whole: a failed write leaves the old file
 * as it was and no partial file (new files get mode 0600). */

/* Loads the module at pszLibPath (a path for dlopen) into the context.
 * 1006 no path; 1407 a module is loaded already (the first one stays);
 * 1408 the library cannot be loaded, with the loader's text.  The module
 * stays loaded after TAVO_API_Finish: end it with TAVO_STORAGE_Unload. */
TAVO_API int TAVO_STORAGE_Load(TAVO_CTX* ctx, const char* pszLibPath);
/* Unloads the context's module; 0 when none is loaded.  A token session of
 * the context (TAVO_HSM_) on that module is closed first.  1409 with the
 * loader's text when the library cannot be released (the module stays). */
TAVO_API int TAVO_STORAGE_Unload(TAVO_CTX* ctx);
/* Reads a certificate (DER as stored) into pCert (output, the caller
 * releases it).  1006 no pszInfo or null pCert; 1400 it cannot be read;
 * 1404 the content is empty (no bytes or a first byte 0). */
TAVO_API int TAVO_STORAGE_ReadCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType,
                                   TAVO_BINSTR* pCert);
/* Reads a private key into pPriKey (output).  With pszPassword (may be null
 * or empty) the stored EncryptedPrivateKeyInfo is decrypted and the plain
 * PrivateKeyInfo returned; for data type 16 on a module the VID random of
 * item 48 is put into it when the stored key lacks one.  Without a
 * password the encrypted bytes are returned as stored.  1401 it cannot be
 * read; 1404 empty; 1306 no EncryptedPrivateKeyInfo; 1301 wrong password;
 * 1304 a key that does not decrypt; 1300 the random cannot be added. */
TAVO_API int TAVO_STORAGE_ReadPriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                     int nDataType, TAVO_BINSTR* pPriKey);
/* Writes the certificate pCert (DER).  1006 no pszInfo or no pCert; 1412 it
 * cannot be written (missing parent folders of a file are created). */
TAVO_API int TAVO_STORAGE_WriteCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType,
                                    TAVO_BINSTR* pCert);
/* Writes a private key.  With pszPassword, pPriKey is a PrivateKeyInfo,
 * encrypted here by nSymAlg: 16 PBES2 DES-CBC, 32 PBES2 triple-DES-CBC,
 * 48 PBES2 SEED-CBC (on a module with data type 16 or 32: the SEED scheme
 * 1.2.410.200004.1.15), 64 PBES2 NEAT-CBC, 80 PBES2 ARIA-CBC; other numbers
 * give 1800.  On a module with data type 16 the key's VID random is taken
 * out and written to item 48.  Without a password pPriKey must be an
 * EncryptedPrivateKeyInfo (else 1306) and is written as given.  1305 not a
 * PrivateKeyInfo; 1302 encryption failed; 1300 a bad key; 1413 it cannot
 * be written (the key item stays written when the random then fails). */
TAVO_API int TAVO_STORAGE_WritePriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                      int nDataType, int nSymAlg, TAVO_BINSTR* pPriKey);
/* Deletes a certificate.  1411 it cannot be deleted (a missing file too). */
TAVO_API int TAVO_STORAGE_DeleteCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType);
/* Deletes a private key once pszPassword (required, else 1006) opens it;
 * on a module with data type 16 also its random.  1401 it cannot be read;
 * 1404 nothing stored; 1306, 1301, 1304 as for reading (nothing deleted);
 * 1411 the deletion failed. */
TAVO_API int TAVO_STORAGE_DeletePriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                       int nDataType);
/* Reads a whole file into pData (output).  1006 no path or null pData;
 * 1402 it cannot be read; 1404 it is empty. */
TAVO_API int TAVO_STORAGE_ReadFile(TAVO_CTX* ctx, const char* pszFilePath, TAVO_BINSTR* pData);
/* Writes pData as the whole file, creating missing parent folders.  1006 no
 * path or no data; 1403 it cannot be written. */
TAVO_API int TAVO_STORAGE_WriteFile(TAVO_CTX* ctx, const char* pszFilePath, TAVO_BINSTR* pData);

/* ---- hardware tokens (HSM) ----
 * Certificates and keys on a PKCS#11 token, whose module is loaded first
 * with TAVO_STORAGE_Load (the module's path).  Order of use: GetSlotList,
 * [GetTokenInfo], OpenSession, Login, object and signing calls, Logout,
 * CloseSession, TAVO_STORAGE_Unload.  The session lives in the context from
 * GetSlotList to a successful CloseSession; TAVO_API_Finish does not close
 * it.  The module is initialised once per process (with the operating
 * system's locking) and finalised when its last session object closes.
 *
 * A key pair on the token is named by its key id, the SHA-1 of the
 * certificate's subjectPublicKey bits, and labelled SIGN_CERT=, SIGN_PRI_KEY=,
 * SIGN_PUB_KEY= (KM_... for key-management pairs) with the id in lower-case
 * hexadecimal; its VID random is the private data object R4VID=<id>.
 *
 * Codes: 8021 no session object (GetSlotList not called or the session
 * closed); 8024 not logged in; 1406 no module loaded; 1410 a C_ function
 * missing from the module; 8025 the token says the PIN is wrong; other
 * token failures 8001-8028 with a text "fnc=C_...,err=... (CKR_...[0x..])"
 * naming the function and the token's result. */

/* Token information of TAVO_HSM_GetTokenInfo: label and model as the token
 * gives them (blank-padded), each followed by a zero byte, and its memory
 * counters. */
typedef struct TAVO_HSM_TOKENINFO {
  char szLabel[33];
  char szModel[17];
  unsigned long ulTotalPublicMemory;
  unsigned long ulFreePublicMemory;
  unsigned long ulTotalPrivateMemory;
  unsigned long ulFreePrivateMemory;
} TAVO_HSM_TOKENINFO;

/* Starts a new session object on the loaded module (an earlier one of the
 * context is closed) and lists the slots with a token.  pSlotList: a caller
 * array of 5 slot ids (output); *pnSlotCnt: their number.  1414 no slot;
 * 8001 the list fails, or more than 5 slots; 8002 the module does not
 * initialise. */
TAVO_API int TAVO_HSM_GetSlotList(TAVO_CTX* ctx, unsigned long* pSlotList, int* pnSlotCnt);
/* The token of slot nSlotID into *pTokenInfo.  8027 before GetSlotList;
 * 8028 the token refuses. */
TAVO_API int TAVO_HSM_GetTokenInfo(TAVO_CTX* ctx, unsigned long nSlotID, TAVO_HSM_TOKENINFO* pTokenInfo);
/* Opens a read-write session on slot nSlotID.  nTokenKind (0: the value
 * the context holds, if any) 3 marks tokens whose keys must not be set for
 * signing before use.  8027 before GetSlotList; 8003 it cannot be opened. */
TAVO_API int TAVO_HSM_OpenSession(TAVO_CTX* ctx, unsigned long nSlotID, int nTokenKind);
/* Logs the user in with pszUserPIN (required, 1006).  8025 wrong PIN;
 * 8006 other failures. */
TAVO_API int TAVO_HSM_Login(TAVO_CTX* ctx, const char* pszUserPIN);
/* Logs out; 0 without a session object.  8008 on failure. */
TAVO_API int TAVO_HSM_Logout(TAVO_CTX* ctx);
/* Logs out when logged in, closes the session and ends the session object;
 * 0 without one.  On failure (8008, 8004, 8009) the object stays. */
TAVO_API int TAVO_HSM_CloseSession(TAVO_CTX* ctx);
/* Changes the user's PIN (both required, 1006; logged in).  8025 the old
 * PIN is wrong; 8010 other failures. */
TAVO_API int TAVO_HSM_ChangePIN(TAVO_CTX* ctx, const char* pszOldPIN, const char* pszNewPIN);
/* The number of X.509 certificates on the token into *pnCertCnt. */
TAVO_API int TAVO_HSM_GetCertCnt(TAVO_CTX* ctx, int* pnCertCnt);
/* Certificate nIndex (zero-based) of the token: *pnCertKind 1 signing (or
 * no keyUsage), 2 key management; pCertDN (output) its subject as text,
 * pKeyID (output) its key id.  8012 no certificate on the token; 8019 no
 * certificate at that index; 1200 a certificate that does not decode. */
TAVO_API int TAVO_HSM_GetCertInfo(TAVO_CTX* ctx, int nIndex, int* pnCertKind, TAVO_BINSTR* pCertDN,
                                  TAVO_BINSTR* pKeyID);
/* The certificate (DER) of key id pKeyID into pCert (output).  8019 none. */
TAVO_API int TAVO_HSM_ReadCert(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pCert);
/* The VID random of key id pKeyID into pRandom (output; logged in).  8019
 * none. */
TAVO_API int TAVO_HSM_ReadRandomForVID(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pRandom);
/* Writes a key pair (logged in): the certificate pCert (DER) and its
 * decrypted private key pPriKey (PKCS#8 PrivateKeyInfo, RSA or KCDSA), as
 * public key, private key (private, sensitive, never extractable; it
 * enters the token wrapped under a triple-DES key of the session), the
 * certificate and the key's VID random if it has one.  1006 either
 * missing; 1303 the key does not belong to the certificate; 1200 a bad
 * certificate or one for neither signing nor encryption; 8020 the key id
 * is on the token already; 1821 another key algorithm; 8017, 8018 the
 * token refuses the key or an object.  A failed write leaves nothing of
 * the pair on the token. */
TAVO_API int TAVO_HSM_WriteCertAndPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey);
/* Deletes the private key, public key, certificate and VID random of key
 * id pKeyID (logged in); parts that are absent are passed over, but 8019
 * when none of them is there; 8016 the token refuses. */
TAVO_API int TAVO_HSM_DeleteCertAndPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID);
/* Signs pData with the private key of key id pKeyID on the token (logged
 * in): a SignedData in a ContentInfo, the content embedded as id-data,
 * signed attributes with the current signing time, the hash of the
 * context (TAVO_API_SetHashAlgo) or of the certificate's signature
 * algorithm, into pSignedData (output).  8019 no such certificate or key;
 * 1510 the certificate does not allow signing; 1803 a hash the key type
 * cannot sign with (RSA: SHA-1, SHA-256); 1809 the token refuses. */
TAVO_API int TAVO_HSM_SignData(TAVO_CTX* ctx, TAVO_BINSTR* pKeyID, TAVO_BINSTR* pData, TAVO_BINSTR* pSignedData);

/* ---- validation server and identity verification ---- */

/* ---- challenge-response authentication (SIGEA) ---- */

/* ---- WAP messages ---- */

#ifdef __cplusplus
}
#endif

#endif /* ZADADOD_ED_H */
