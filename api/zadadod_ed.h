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
/* Messages in memory encrypted for recipient certificates, signed and
 * encrypted in one PKCS#7 message, or encrypted under a key both sides
 * hold.  nSymAlg: 16 DES, 32 triple DES, 48 SEED, 64 NEAT (always with the
 * IV of 16 zero octets), 80 ARIA, each in CBC mode; any other value gives
 * 1800.  Recipient and signer certificates are X.509 DER; pPriKey is the
 * decrypted PKCS#8 PrivateKeyInfo DER of the matching certificate.  Option
 * bits: 0x2 RSAES-OAEP key transport (EnvelopedData only; PKCS#1 v1.5
 * otherwise), 0x200 the made EnvelopedData or SignedAndEnvelopedData comes
 * wrapped in a ContentInfo.  Input buffers must hold at least one octet
 * (1006 otherwise, with a text naming the parameter); output buffers are
 * caller records that receive a new allocation (1006 when null), written only
 * on success.  Every export that succeeds leaves the symmetric algorithm,
 * mode, key and IV it used in the context as the session key (except
 * TAVO_CMS_MakeEncryptedData, which reads it); a failing one leaves the
 * former session key. */

/* EnvelopedData of pTBEData for the holder of pCert, recipients named by
 * issuer and serial number.  1511 when pCert's keyUsage allows neither
 * keyEncipherment nor keyAgreement, 1245 when it is no certificate, 1200 a
 * certificate the builder refuses (a DSA or KCDSA key), 1503 the message
 * could not be made. */
TAVO_API int TAVO_CMS_MakeEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pTBEData, int nSymAlg,
                                        TAVO_BINSTR* pEnvelopedData);
/* The same for every certificate of pCerts (DER of a SEQUENCE OF
 * Certificate), all sharing one content key.  1247 pCerts is not such a
 * list, 1206 certificate i (zero-based, named in the text with the reason)
 * is refused, 1503 an empty list. */
TAVO_API int TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(TAVO_CTX* ctx, TAVO_BINSTR* pCerts,
                                                           TAVO_BINSTR* pTBEData, int nSymAlg,
                                                           TAVO_BINSTR* pEnvelopedData);
/* Opens pEnvelopedData (bare or in a ContentInfo) with the holder's
 * certificate and key; the content goes to pData.  1200 pCert does not
 * decode, 1507 the message is not addressed to pCert, 1814 the content key
 * does not decrypt with pPriKey, 1305 pPriKey does not decode, 1513 a
 * ContentInfo of another type, 1502 a malformed message, 1807 the content
 * does not decrypt. */
TAVO_API int TAVO_CMS_ProcessEnvelopedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                           TAVO_BINSTR* pEnvelopedData, TAVO_BINSTR* pData);
/* PKCS#7 SignedAndEnvelopedData of pData: signed with the key of pCert
 * (keyUsage must allow digitalSignature: 1510) with the context's hash or
 * the one of pCert's own signature, and encrypted for pRecCert (1511 as
 * above).  1509 the signer is refused, 1508 the recipient, 1305 pPriKey
 * does not decode, 1505 the message could not be made. */
TAVO_API int TAVO_CMS_MakeSignedAndEnvData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                           TAVO_BINSTR* pRecCert, TAVO_BINSTR* pData, int nSymAlg,
                                           TAVO_BINSTR* pSignedAndEnvlopedData);
/* Opens pSignedAndEnvlopedData (bare or in a ContentInfo) with the
 * recipient's certificate pCert and key pPriKey and verifies its signers over
 * the decrypted content with the certificates it carries (the signer's path
 * is not validated: see TAVO_CERT_Verify).  The content goes to pData only
 * when every signature verified, the first signer's certificate to
 * pSignerCert.  1245 pCert does not decode, 1514 not a
 * SignedAndEnvelopedData, 1814 the content key does not decrypt, 1305
 * pPriKey does not decode, 1504 a malformed message or a signature that does
 * not verify, 1506 no signer. */
TAVO_API int TAVO_CMS_ProcessSignedAndEnvData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                              TAVO_BINSTR* pSignedAndEnvlopedData, TAVO_BINSTR* pData,
                                              TAVO_BINSTR* pSignerCert);
/* EncryptedData of pTBEData under the context's session key, always in a
 * ContentInfo (option 0x200 is not read).  1805 when the context holds no
 * session key, 1806 the encryption failed, 1517 the message could not be
 * made.  The session key is not changed. */
TAVO_API int TAVO_CMS_MakeEncryptedData(TAVO_CTX* ctx, TAVO_BINSTR* pTBEData, TAVO_BINSTR* pEncryptedData);
/* Decrypts pEncryptedData (bare or in a ContentInfo) with the key pKey (the
 * raw key octets); cipher, mode and IV come from the message and are left
 * in the context with pKey.  1515 not an EncryptedData, 1807 the content
 * does not decrypt (a wrong key, as a rule), 1516 a malformed message. */
TAVO_API int TAVO_CMS_ProcessEncryptedData(TAVO_CTX* ctx, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncryptedData,
                                           TAVO_BINSTR* pData);

/* ---- CMS file streams ---- */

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
