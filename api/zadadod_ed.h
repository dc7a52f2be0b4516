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

/* ---- cryptography ----
 * Raw cryptography without message formats.  Symmetric numbers (nSymAlg):
 * 16 DES (8-byte key, 8-byte IV), 32 triple DES (24, 8), 48 SEED (16, 16),
 * 64 NEAT (16, 16), 80 ARIA (16, 16), always in CBC mode.  Hash numbers
 * (nHashAlg): TAVO_HASH_SHA1, _MD5, _HAS160, _SHA256 (1803 for any other).
 * MAC numbers (nMacAlg): 1 HMAC-SHA1, 3 HMAC-SHA256 (1804 for any other).
 * An input TAVO_BINSTR counts as given only when it holds at least one
 * byte; outputs are filled only on success and released by the caller with
 * TAVO_BINSTR_Delete. */

/* nLen random bytes from the library's pool into *pRandom.
 * 1006: nLen below 1 or pRandom null; 1815: the generator failed. */
TAVO_API int TAVO_CRYPT_GenRandom(TAVO_CTX* ctx, int nLen, TAVO_BINSTR* pRandom);
/* Draws a fresh key and IV for nSymAlg and keeps them in the context as its
 * session key (replacing any earlier one).  1800: unknown number; 1815: the
 * generator failed (the earlier session key stays). */
TAVO_API int TAVO_CRYPT_GenKeyAndIV(TAVO_CTX* ctx, int nSymAlg);
/* Keeps the caller's key and IV (read only) as the context's session key.
 * Checked in this order: pKey given, pIV given (1006), nSymAlg (1800), the
 * key length (1801), the IV length (1802); a failure leaves the earlier
 * session key in place. */
TAVO_API int TAVO_CRYPT_SetKeyAndIV(TAVO_CTX* ctx, int nSymAlg, TAVO_BINSTR* pKey, TAVO_BINSTR* pIV);
/* Copies the session key out: its symmetric number into *pSymAlg, the key
 * and the IV into the two buffers.  1805: no session key; 1800: the session
 * cipher (left by an enveloped message) has no symmetric number. */
TAVO_API int TAVO_CRYPT_GetKeyAndIV(TAVO_CTX* ctx, int* pSymAlg, TAVO_BINSTR* pKey, TAVO_BINSTR* pIV);
/* Forgets the session key; its bytes are wiped.  Always 0 with a context. */
TAVO_API int TAVO_CRYPT_ClearKeyAndIV(TAVO_CTX* ctx);
/* Encrypts or decrypts a buffer under the session key, each call starting
 * from the stored IV.  Padding is PKCS#5 (a block-aligned input gains a
 * whole block) unless option bit TAVO_OPT_NO_PADDING is set.  1805: no
 * session key; 1806 / 1807: the cipher failed (a wrong key or a cut
 * ciphertext fails the padding check: 1807). */
TAVO_API int TAVO_CRYPT_Encrypt(TAVO_CTX* ctx, TAVO_BINSTR* pPlainText, TAVO_BINSTR* pCipherText);
/* The reverse of TAVO_CRYPT_Encrypt under the same session key and option
 * bit; an empty result is possible only without padding. */
TAVO_API int TAVO_CRYPT_Decrypt(TAVO_CTX* ctx, TAVO_BINSTR* pCipherText, TAVO_BINSTR* pPlainText);
/* The same over files: the first path is read in 8192-byte chunks, the
 * second written (replaced whole when it exists).  The output is the
 * buffer functions' result byte for byte; it takes its place only when
 * the whole input went through, so on failure no output file is left and
 * an existing one stays as it was.  1402: a file cannot be opened or read;
 * 1403: the output cannot be written; 1816: an NES session key (left by an
 * enveloped message) cannot serve files; 1805, 1806, 1807 as above. */
TAVO_API int TAVO_CRYPT_Encrypt_File(TAVO_CTX* ctx, const char* pszPlainTextFile, const char* pszCipherTextFile);
/* The reverse of TAVO_CRYPT_Encrypt_File: pszCipherTextFile is read,
 * pszPlainTextFile written (a wrong key or a cut file: 1807, no output). */
TAVO_API int TAVO_CRYPT_Decrypt_File(TAVO_CTX* ctx, const char* pszCipherTextFile, const char* pszPlainTextFile);
/* Signs pTBSData with pPriKey, a decrypted PKCS#8 PrivateKeyInfo: RSA
 * PKCS#1 v1.5 (the octets of the modulus length), KCDSA (its DER
 * signature structure) or ECDSA (an ECDSA-Sig-Value), chosen by the key.
 * pCert (may be null) is the signer's certificate for TAVO_CRYPT_Sign and
 * its DER SubjectPublicKeyInfo for TAVO_CRYPT_Sign2; only KCDSA needs it.
 * 1808: a KCDSA key without it; 1305: pPriKey is no plain PrivateKeyInfo;
 * 1809: signing failed (also a hash the key's algorithm does not offer). */
TAVO_API int TAVO_CRYPT_Sign(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                             TAVO_BINSTR* pTBSData, TAVO_BINSTR* pSignature);
/* As TAVO_CRYPT_Sign, with pCert a DER SubjectPublicKeyInfo (may be null
 * but for KCDSA keys). */
TAVO_API int TAVO_CRYPT_Sign2(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                              TAVO_BINSTR* pTBSData, TAVO_BINSTR* pSignature);
/* 0 when pSignature is a signature over pData by the key of pCert: a
 * certificate for TAVO_CRYPT_Verify, a DER SubjectPublicKeyInfo for
 * TAVO_CRYPT_Verify2.  1810: it does not verify (or the key cannot be
 * used). */
TAVO_API int TAVO_CRYPT_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, TAVO_BINSTR* pData,
                               TAVO_BINSTR* pSignature);
/* As TAVO_CRYPT_Verify, with pCert a DER SubjectPublicKeyInfo. */
TAVO_API int TAVO_CRYPT_Verify2(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, TAVO_BINSTR* pData,
                                TAVO_BINSTR* pSignature);
/* Signs the file pszDataFilePath, read in chunks, and writes the signature
 * (as TAVO_CRYPT_Sign makes it) as the whole file pszSignatureFilePath,
 * replaced only once complete.  pCert (may be null): the certificate.
 * 1245: pCert is no certificate; 1402: the data file cannot be read; 1418:
 * a read failed; 1403: the signature file cannot be written; 1305, 1809 as
 * above. */
TAVO_API int TAVO_CRYPT_Sign_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                                  const char* pszDataFilePath, const char* pszSignatureFilePath);
/* 0 when the whole file pszSignatureFilePath is the signature of the file
 * pszDataFilePath by the key of the certificate pCert.  1200: pCert is no
 * certificate; 1402: a file cannot be read; 1418; 1810: no match. */
TAVO_API int TAVO_CRYPT_Verify_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, const char* pszDataFilePath,
                                    const char* pszSignatureFilePath);
/* RSA encryption.  nKeyType 1: pKey is a decrypted PKCS#8 PrivateKeyInfo
 * and the private-key operation (PKCS#1 v1.5 type 1) is applied; nKeyType
 * 2: pKey is the public key, a certificate (TAVO_CRYPT_AsymEncrypt) or a
 * DER SubjectPublicKeyInfo (TAVO_CRYPT_AsymEncrypt2), under RSAES-OAEP
 * with SHA-1 when option bit TAVO_OPT_RSA_OAEP is set, else PKCS#1 v1.5.
 * 1817: another key type; 1305: not a plain private key; 1806: failed
 * (also data too long for the key). */
TAVO_API int TAVO_CRYPT_AsymEncrypt(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pTBEData,
                                    TAVO_BINSTR* pEncData);
/* As TAVO_CRYPT_AsymEncrypt, with a public key given as a DER
 * SubjectPublicKeyInfo. */
TAVO_API int TAVO_CRYPT_AsymEncrypt2(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pTBEData,
                                     TAVO_BINSTR* pEncData);
/* The reverse: nKeyType 1 decrypts with the private key (OAEP per option
 * bit TAVO_OPT_RSA_OAEP), nKeyType 2 recovers with the public key what a
 * private key encrypted.  1814: the private key could not decrypt (a
 * mismatched key pair, or a ciphertext not of the modulus length); 1807:
 * failed otherwise; 1817, 1305 as above. */
TAVO_API int TAVO_CRYPT_AsymDecrypt(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncData,
                                    TAVO_BINSTR* pData);
/* As TAVO_CRYPT_AsymDecrypt, with a public key given as a DER
 * SubjectPublicKeyInfo. */
TAVO_API int TAVO_CRYPT_AsymDecrypt2(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncData,
                                     TAVO_BINSTR* pData);
/* The digest of pTBHData.  1803: unknown hash number; 1811: failed. */
TAVO_API int TAVO_CRYPT_Hash(TAVO_CTX* ctx, int nHashAlg, TAVO_BINSTR* pTBHData, TAVO_BINSTR* pDigest);
/* The HMAC of pTBMData under pszSecretKey, whose bytes up to the
 * terminating zero are the key.  1804: unknown MAC number; 1813: failed. */
TAVO_API int TAVO_CRYPT_GenMAC(TAVO_CTX* ctx, int nMacAlg, const char* pszSecretKey, TAVO_BINSTR* pTBMData,
                               TAVO_BINSTR* pMAC);
/* 0 when pMAC (input) is the HMAC of pData under pszSecretKey; 1812
 * otherwise. */
TAVO_API int TAVO_CRYPT_VerifyMAC(TAVO_CTX* ctx, int nMacAlg, const char* pszSecretKey, TAVO_BINSTR* pData,
                                  TAVO_BINSTR* pMAC);

/* ---- key containers (PFX, PRIKEY, PUBKEY) ----
 * Certificates are X.509 DER; private keys are decrypted PKCS#8
 * PrivateKeyInfo DER unless named encrypted (EncryptedPrivateKeyInfo DER). */

/* Writes a PKCS#12 PFX (DER, into *pPFX) under pszPassword holding the
 * signing pair (pSignCert, pSignPriKey) and/or the key-management pair
 * (pKmCert, pKmPriKey); a pair is left out by passing both its pointers
 * null.  Keys are shrouded, certificates encrypted, the whole under an
 * HMAC-SHA1 integrity MAC (the PKCS#12 algorithms other tools call
 * "legacy").  1006: no password, half a pair, no pair at all, an empty
 * certificate or key; 1300: a key does not decode; 2200: the PFX cannot be
 * built. */
TAVO_API int TAVO_PFX_Export(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pSignCert,
                             TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey,
                             TAVO_BINSTR* pPFX);
/* Reads a PFX under pszPassword.  A pair whose certificate allows digital
 * signatures (or has no keyUsage) fills pSignCert and pSignPriKey, one that
 * allows key encipherment or key agreement fills pKmCert and pKmPriKey; a
 * later pair of the same kind replaces an earlier one, and the outputs of
 * an absent kind are left untouched.  The four pointers must not be null.
 * 1301: the password is wrong (the MAC or a decryption fails); 2201: the
 * PFX cannot be read, holds no pair or more than two, or a certificate
 * fits neither kind.  On failure no output is written. */
TAVO_API int TAVO_PFX_Import(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pPFX, TAVO_BINSTR* pSignCert,
                             TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey);
/* Describes a key in two texts written into caller arrays of at least 50
 * bytes each (both zeroed first): the algorithm, "RSA", "KCDSA", "ECC" or
 * "Unknown", and the size, "512 Bits", "1024 Bits", "2048 Bits" (RSA by
 * modulus, KCDSA by prime p), "WTLS 3", "WTLS 5", "WTLS 7" (the curves
 * sect163k1, c2pnb163v1, secp160r1) or "Unknown".  pPriKey: a
 * PrivateKeyInfo; pPubKey: a DER SubjectPublicKeyInfo.  An unknown
 * algorithm is no failure.  1300 / 1818: the key does not decode. */
TAVO_API int TAVO_PRIKEY_GetKeyInfo(TAVO_CTX* ctx, TAVO_BINSTR* pPriKey, char* pszAlgorithm, char* pszKeyLength);
/* As TAVO_PRIKEY_GetKeyInfo for a public key, a DER SubjectPublicKeyInfo
 * (1818 when it does not decode). */
TAVO_API int TAVO_PUBKEY_GetKeyInfo(TAVO_CTX* ctx, TAVO_BINSTR* pPubKey, char* pszAlgorithm, char* pszKeyLength);
/* Encrypts a PrivateKeyInfo under pszPassword into an
 * EncryptedPrivateKeyInfo with a fresh random salt: nSymAlg 16, 32, 48, 80
 * PBES2 (PBKDF2 with HMAC-SHA1) with DES, triple DES, SEED or ARIA in CBC
 * mode; 64 NEAT-CBC under the national scheme 1 2 410 100001 1 7.  1800:
 * another number; 1305: not a PrivateKeyInfo; 1302: encryption failed. */
TAVO_API int TAVO_PRIKEY_Encrypt(TAVO_CTX* ctx, int nSymAlg, const char* pszPassword, TAVO_BINSTR* pPriKey,
                                 TAVO_BINSTR* pEncPriKey);
/* Decrypts an EncryptedPrivateKeyInfo (also PBES1 and PBES2 files of other
 * tools).  1306: not an EncryptedPrivateKeyInfo; 1301: wrong password;
 * 1304: it cannot be decrypted otherwise. */
TAVO_API int TAVO_PRIKEY_Decrypt(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pEncPriKey,
                                 TAVO_BINSTR* pPriKey);
/* Re-encrypts an EncryptedPrivateKeyInfo under a new password with the
 * scheme it had and a fresh salt.  1301: the old password is wrong; 1304:
 * not (a readable) encrypted key; 1302: encryption failed. */
TAVO_API int TAVO_PRIKEY_ChangePasswd(TAVO_CTX* ctx, const char* pszOldPassword, const char* pszNewPassword,
                                      TAVO_BINSTR* pEncPriKey, TAVO_BINSTR* pNewPriKey);
/* 0 when the private key belongs to the certificate's public key (a test
 * text signed and verified); 1303 otherwise. */
TAVO_API int TAVO_PRIKEY_CheckKeyPair(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey);

/* ---- key sharing and PEM ---- */

/* Splits the secret pKey into nShareCnt shares, of which any nRequireCnt
 * rebuild it (threshold sharing over GF(2^8)); pSharedKey is a caller array
 * of nShareCnt records, all filled on success (each share twice the
 * secret's length).  1006: 1 <= nRequireCnt <= nShareCnt <= 64 does not
 * hold; 4100: sharing failed.  On failure no share is left filled. */
TAVO_API int TAVO_KEY_Share(TAVO_CTX* ctx, TAVO_BINSTR* pKey, int nShareCnt, int nRequireCnt,
                            TAVO_BINSTR* pSharedKey);
/* Rebuilds the secret from the first nSharedCnt records of pSharedKey
 * (1 to 64, each given); fewer shares than the threshold give a wrong
 * secret, not a failure.  4101: the shares cannot be combined. */
TAVO_API int TAVO_KEY_Unite(TAVO_CTX* ctx, TAVO_BINSTR* pSharedKey, int nSharedCnt, TAVO_BINSTR* pKey);
/* PEM text of pData: "-----BEGIN label-----", 64-character Base64 lines,
 * "-----END label-----", joined by CR LF, no line break after the last
 * (nDataLen counts no terminating zero).  nType: 0 the Base64 lines alone,
 * 1 "CERTIFICATE", 2 "WTLS CERTIFICATE", 3 "X509 CRL", 4 and 5 "PKCS7".
 * 2003: another type; 4105: encoding failed. */
TAVO_API int TAVO_PEM_Encode(TAVO_CTX* ctx, int nType, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData);
/* The DER of PEM text: the body between the BEGIN line and the END line,
 * whatever the label (or the whole text when it holds no "-----"), CR, LF
 * and blanks dropped.  4106: no END line or no valid Base64. */
TAVO_API int TAVO_PEM_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData);

/* ---- settings files (UTIL) ----
 * Values of any INI-style file ("[section]" lines, "key = value" lines)
 * named by pszPath, which must exist and be shorter than 256 characters
 * (else 1226).  pszPath, pszSection and pszEntry must not be null or empty
 * (1006).  Writing replaces the file whole through a new file beside it,
 * so a failed write (1403) leaves it as it was. */

/* *pOut: the leading decimal number of the value, 0 when absent. */
TAVO_API int TAVO_UTIL_GetProfileInt(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                     const char* pszEntry, int* pOut);
/* The value, cut to nBuffSize - 1 characters and terminated, into pszBuff.
 * 1006: nBuffSize below 1; 1202: no value. */
TAVO_API int TAVO_UTIL_GetProfileString(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                        const char* pszEntry, int nBuffSize, char* pszBuff);
/* Writes nValue as decimal text, in place of the entry's value or as a new
 * entry (and section) at the end. */
TAVO_API int TAVO_UTIL_SetProfileInt(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                     const char* pszEntry, int nValue);
/* Writes pszIn (must not be null; may be empty) as TAVO_UTIL_SetProfileInt
 * writes its number. */
TAVO_API int TAVO_UTIL_SetProfileString(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                        const char* pszEntry, const char* pszIn);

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
