/* zadadod_ed: the C interface of the PKI client library.
 *
 * Contexts.  Every function works on an API context made by TAVO_API_Init
 * and released by TAVO_API_Finish (the three TAVO_BINSTR_ functions take
 * none).  Every function returns 0 on success or a result code; a null
 * context gives 1001, a missing or malformed argument 1006.  The failure of
 * a call is kept in its context, code and text, until the next call on the
 * same context clears it: TAVO_API_GetErrInfo gives the text, which names
 * the function ("[TAVO_CERT_Verify] ...") and, where the class library
 * failed, carries its error trail after " <radavude> ".
 *
 * Threads.  One context must not be used by two threads at once; separate
 * contexts are independent and may be used in parallel.  The library starts
 * no thread and keeps no global state beyond its random pool (locked) and
 * the local time-zone offset.
 *
 * Texts.  Texts the library returns (error texts, names, field renderings)
 * are CP949 (Korean) with CR LF line ends inside multi-line texts.  Text
 * results go into caller buffers given as (size, pointer): a result of L
 * characters needs L + 1 bytes; a smaller buffer gets nothing and the code
 * 1004, whose text names the size needed.
 *
 * Buffers.  Binary arguments and results travel in TAVO_BINSTR records.
 * The library fills an output record through TAVO_BINSTR_SetData, releasing
 * what it held before; the caller releases it with TAVO_BINSTR_Delete.
 * Input records are only read.  An empty result cannot be stored: an output
 * that would be empty gives the export's own code instead.
 *
 * Times.  time_t values are seconds since 1970-01-01 00:00:00 UTC (64-bit:
 * times after 2038 are kept).  Time texts given to the library are
 * "YYYY-MM-DD hh:mm:ss" or YYYYMMDDhhmmss, read as local time, or
 * YYYYMMDDhhmmssZ, read as UTC; anything else gives 1242.  Times the library
 * writes as text are local time, "%Y-%m-%d %H:%M:%S" or YYYYMMDDhhmmss as
 * each function says.
 *
 * The settings file.  Validation, the directory client, time-stamping and
 * the validation server read an INI file ("[SECTION]" lines, "KEY = value"
 * lines, "#" comments) whose path is given by TAVO_API_SetConfFile or by the
 * pszConfFilePath argument of TAVO_CERT_Verify and TAVO_LDAP_GetCertPath;
 * a file that cannot be opened gives 1226.  The keys, by section:
 *   [VALIDATOIN_OPTION]  (the section name is spelled so)
 *     LDAP_INFO_COUNT    number n of directory entries LDAP_INFO1..n
 *     IPS                initial policies, dotted OIDs separated by ";"
 *                        (used when TAVO_CERT_Verify gets none)
 *     OCSP_SERVER        OCSP responder URL, http://host[:port]/path, used
 *                        when neither the caller nor the certificate names one
 *   [LDAP_INFO1] .. [LDAP_INFOn]  one directory entry each:
 *     DN                 the issuer DN the entry serves
 *     URL                ldap://host[:port] of the directory holding its CA
 *                        certificates, CRLs and ARLs
 *     CTL                directory address of the entry's certificate trust
 *                        list
 *   [LDAP]   LDAP_TIME_OUT  seconds a directory search may wait (10)
 *   [TSA]    TSA_TIME_OUT   seconds a time-stamp exchange may wait (600)
 *   [ZIZ]    IP, PORT, SVR_KM_CERT_URL, TIME_OUT (600): the validation
 *            server, its certificates' directory address, its wait
 * Values read once are kept in the context for its life.  An OCSP exchange
 * waits at most 600 seconds in all for its answer (connection, head and
 * body); a responder that answers slowly or never holds TAVO_CERT_Verify
 * that long, so give TAVO_CERT_Verify an OCSP URL only for a responder that
 * answers, or choose CRL checking (TAVO_CERT_SetVerifyEnv).
 *
 * The work directory given to TAVO_API_Init is the root of the cache
 * directory ("cache/CRL", "cache/ARL", "cache/CTL", "cache/CaPubs", ...) in
 * which validation keeps the lists and CA certificates it fetched. */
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

/* ---- API context ----
 * A context holds the work directory, the last error, the settings
 * (option word, signing hash, settings-file path, CA certificates, trusted
 * roots, verification environment) and the per-family state of the calls
 * made on it (the loaded certificate, the signer records of the last
 * verification, the two-step SignedData, the session key, ...). */

/* Creates a context in *ppCtx, which must be null on entry (1000 otherwise,
 * and the context it holds is left alone).  pszWorkDir: the folder under
 * which the cache directory lives; one trailing "/" is dropped; null gives
 * 1002.  1003 when memory cannot be had.  No error text is stored: the
 * context does not exist until this returns 0. */
TAVO_API int TAVO_API_Init(TAVO_CTX** ppCtx, const char* pszWorkDir);
/* Releases the context in *ppCtx and everything it owns, and sets *ppCtx to
 * null; a null *ppCtx is no error.  A PKCS#11 session and a loaded storage
 * module are not ended here: end them with TAVO_HSM_CloseSession and
 * TAVO_STORAGE_Unload first.  Always 0. */
TAVO_API int TAVO_API_Finish(TAVO_CTX** ppCtx);
/* The text of the last failure of ctx (CP949), into pszErrInfo of nBufLen
 * bytes.  1005 when the last call succeeded (no text); 1004 when the text
 * does not fit: then the first nBufLen - 1 bytes of it are written, ended by
 * a zero.  Neither clears nor sets the stored error, so it may be asked
 * again. */
TAVO_API int TAVO_API_GetErrInfo(TAVO_CTX* ctx, int nBufLen, char* pszErrInfo);
/* The library's version text, "V1.5.0.0". */
TAVO_API int TAVO_API_GetVersion(TAVO_CTX* ctx, int nBufLen, char* pszVersion);
/* Two CR LF-ended lines naming the module and its version. */
TAVO_API int TAVO_API_GetInfo(TAVO_CTX* ctx, int nBufLen, char* pszAPIInfo);
/* Merges nOption into the context's option word (default 0x22) by group:
 * a group (0x1/0x2, 0x10/0x20, 0x100/0x200) is replaced only when nOption
 * carries one of its bits, and within a group the lower bit wins; 0x400 is
 * added to the CMS group after it (0x100 or 0x200 in nOption clears it
 * first).  So 0x400 after the default gives 0x422, and a later 0x200 gives
 * 0x222.  Always 0. */
TAVO_API int TAVO_API_SetOption(TAVO_CTX* ctx, int nOption);
/* Keeps a copy of the settings file's path (null or empty: 1006).  The file
 * is opened only when a call needs a key of it; TAVO_CERT_Verify and
 * TAVO_LDAP_GetCertPath take the path as an argument and keep it too. */
TAVO_API int TAVO_API_SetConfFile(TAVO_CTX* ctx, const char* pszConfFilePath);
/* Gives the context the CA certificates that path building uses: pCaPubs
 * holds the DER of a SEQUENCE OF Certificate, which must hold every CA
 * certificate of the paths to validate, the root included (path building
 * looks for the root here, not among the trusted roots of
 * TAVO_CERT_AddTrustedCert: without it validation gives 1224).  While set,
 * these replace the cache and the directory as sources of CA certificates.
 * The bytes are copied, not checked here; null or empty gives 1006. */
TAVO_API int TAVO_API_SetCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs);
/* Forgets the CA certificates of TAVO_API_SetCaPubs; validation then takes
 * them from the cache or the directory again.  Always 0. */
TAVO_API int TAVO_API_FreeCaPubs(TAVO_CTX* ctx);
/* Converts a time text (see Times above) into *pTime.  Null or empty text,
 * or a null pTime: 1006; a text of another form: 1242. */
TAVO_API int TAVO_API_Str2Time(TAVO_CTX* ctx, const char* pszTime, time_t* pTime);
/* Chooses the hash of the signatures the context makes (TAVO_HASH_ numbers
 * below).  Until it is set, a signature uses the hash of the signer
 * certificate's own signature algorithm.  Another number gives 1803 and
 * keeps the choice. */
TAVO_API int TAVO_API_SetHashAlgo(TAVO_CTX* ctx, int nHashAlg);

/* ---- binary buffers and Base64 ----
 * The three TAVO_BINSTR_ functions take no context and store no text: they
 * return 1006 for a null record and 1003 when memory cannot be had. */

/* Empties a fresh record (pData null, nDataLen 0); frees nothing. */
TAVO_API int TAVO_BINSTR_Create(TAVO_BINSTR* p);
/* Frees the record's buffer and empties it; harmless on an empty record. */
TAVO_API int TAVO_BINSTR_Delete(TAVO_BINSTR* p);
/* Replaces the record's contents by a copy of nDataLen bytes at pData (one
 * zero byte follows them).  A null pData or nDataLen below 1 gives 1006 and
 * leaves the record as it was. */
TAVO_API int TAVO_BINSTR_SetData(const unsigned char* pData, int nDataLen, TAVO_BINSTR* p);
/* Base64 text (standard alphabet, "=" padding, no line breaks) of pData
 * into pEncData.  Empty input: 1006; 1900 when encoding fails. */
TAVO_API int TAVO_BASE64_Encode(TAVO_CTX* ctx, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData);
/* The bytes of the Base64 text pEncData into pData.  The text must be
 * whole: a length that is a multiple of 4, at most two "=", no blanks or
 * line breaks (1901 otherwise). */
TAVO_API int TAVO_BASE64_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData);

/* ---- certificate inspection ----
 * One certificate is loaded into the context and read field by field.
 * Every getter returns 1201 before a TAVO_CERT_Load, 1200 when the loaded
 * bytes are not a readable certificate, 1202 for an extension the
 * certificate does not carry, and 1004 for a text that does not fit.
 * Texts are CP949; distinguished names are written as "C=KR, O=..., CN=...". */

/* Loads the DER certificate pCert into the context, replacing any loaded
 * one.  1245: the bytes are not a certificate; 1200: a certificate that
 * does not decode (the getters then answer 1200 until the next load). */
TAVO_API int TAVO_CERT_Load(TAVO_CTX* ctx, TAVO_BINSTR* pCert);
/* Forgets the loaded certificate.  Always 0. */
TAVO_API int TAVO_CERT_Unload(TAVO_CTX* ctx);
/* The value of the subject's first RDN as shown (for most Korean
 * certificates the holder's name and identifier). */
TAVO_API int TAVO_CERT_GetUID(TAVO_CTX* ctx, int nBufLen, char* pszUID);
/* *pVersion: 1, 2 or 3. */
TAVO_API int TAVO_CERT_GetVersion(TAVO_CTX* ctx, int* pVersion);
/* The serial number's INTEGER contents as encoded (a leading 00 kept). */
TAVO_API int TAVO_CERT_GetSerialNum2(TAVO_CTX* ctx, TAVO_BINSTR* pSerialNum);
/* The serial number as lower-case hexadecimal, without one leading 00. */
TAVO_API int TAVO_CERT_GetSerialNum(TAVO_CTX* ctx, int nBufLen, char* pszSerialNum);
/* The display name of the certificate's signature algorithm
 * ("sha256WithRSAEncryption", ...). */
TAVO_API int TAVO_CERT_GetSignatureAlgorithm(TAVO_CTX* ctx, int nBufLen, char* pszSignAlg);
/* The issuer's distinguished name as text. */
TAVO_API int TAVO_CERT_GetIssuerName(TAVO_CTX* ctx, int nBufLen, char* pszIssuerName);
/* The subject's distinguished name as text. */
TAVO_API int TAVO_CERT_GetSubjectName(TAVO_CTX* ctx, int nBufLen, char* pszSubjectName);
/* notBefore as a time_t (null pTime: 1006). */
TAVO_API int TAVO_CERT_GetNotBefore(TAVO_CTX* ctx, time_t* pTime);
/* notAfter as a time_t (null pTime: 1006). */
TAVO_API int TAVO_CERT_GetNotAfter(TAVO_CTX* ctx, time_t* pTime);
/* "notBefore ~ notAfter", each as local "%Y-%m-%d %H:%M:%S". */
TAVO_API int TAVO_CERT_GetValidity(TAVO_CTX* ctx, int nBufLen, char* pszValidity);
/* The display name of the subject's public-key algorithm. */
TAVO_API int TAVO_CERT_GetPubKeyAlg(TAVO_CTX* ctx, int nBufLen, char* pszAlg);
/* The key's size class: "1024 Bits", "2048 Bits", "3072 Bits",
 * "4096 Bits" (the key's own size), "WTLS 3", "WTLS 5", "WTLS 7" or
 * "UNKNOWN". */
TAVO_API int TAVO_CERT_GetPubKeyLen(TAVO_CTX* ctx, int nBufLen, char* pszLen);
/* pszAlg: a caller array of 50 bytes that receives the public-key
 * algorithm's name (cut to 49 characters); pPubKeyInfo: the DER
 * SubjectPublicKeyInfo, the form TAVO_CRYPT_Verify2 and the other "2"
 * functions take as a public key. */
TAVO_API int TAVO_CERT_GetSubjectPubKeyInfo(TAVO_CTX* ctx, char* pszAlg, TAVO_BINSTR* pPubKeyInfo);
/* The subjectPublicKey bits as lower-case hexadecimal. */
TAVO_API int TAVO_CERT_GetPubKey(TAVO_CTX* ctx, int nBufLen, char* pszPubKey);
/* The signature value as lower-case hexadecimal. */
TAVO_API int TAVO_CERT_GetSignature(TAVO_CTX* ctx, int nBufLen, char* pszSignature);
/* The key usage bits by name, "digitalSignature, nonRepudiation" and so
 * on (empty when none is set). */
TAVO_API int TAVO_CERT_GetKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszKeyUsage);
/* "CA : TRUE" or "CA : FALSE", with ", PathLenConstraint : n" when the
 * certificate limits the path. */
TAVO_API int TAVO_CERT_GetBasicConstraints(TAVO_CTX* ctx, int nBufLen, char* pszBasicConstraints);
/* The certificate policies with their qualifiers, as multi-line text. */
TAVO_API int TAVO_CERT_GetCertPolicy(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicy);
/* The policy OIDs in dotted form, joined by ", ". */
TAVO_API int TAVO_CERT_GetCertPolicyID(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicyID);
/* The extended key usages as text. */
TAVO_API int TAVO_CERT_GetExtKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszExtKeyUsage);
/* The subject alternative names as text. */
TAVO_API int TAVO_CERT_GetSubjectAltName(TAVO_CTX* ctx, int nBufLen, char* pszSubAltName);
/* The authority key identifier (key id, issuer and serial) as text. */
TAVO_API int TAVO_CERT_GetAuthKeyID(TAVO_CTX* ctx, int nBufLen, char* pszAKI);
/* The subject key identifier as lower-case hexadecimal. */
TAVO_API int TAVO_CERT_GetSubKeyID(TAVO_CTX* ctx, int nBufLen, char* pszSKI);
/* The CRL distribution points as text. */
TAVO_API int TAVO_CERT_GetCRLDP(TAVO_CTX* ctx, int nBufLen, char* pszCRLDP);
/* The authority information access (OCSP responders, CA issuers) as text. */
TAVO_API int TAVO_CERT_GetAIA(TAVO_CTX* ctx, int nBufLen, char* pszAIA);
/* Days left before the certificate pCert (not the loaded one) expires.
 * On entry *pRemainDays is the warning threshold in days (0 or more); on
 * return the days left, rounded up.  1203: already expired (*pRemainDays
 * untouched); 1248: fewer days left than the threshold, with a text that
 * names the expiry date; 1245/1200: not a readable certificate. */
TAVO_API int TAVO_CERT_GetRemainDays(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int* pRemainDays);
/* Certificate lists are the DER of a SEQUENCE OF Certificate (the form of
 * TAVO_API_SetCaPubs).  TAVO_CERT_AddCert appends the certificate pCert to
 * the list in pCerts (in and out; an empty record starts a new list).
 * 1247: pCerts holds something that is not a list; 1245/1200: pCert is not
 * a readable certificate; 1204: the list cannot be written. */
TAVO_API int TAVO_CERT_AddCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCerts);
/* *pCnt: the number of certificates in the list pCerts (1247: not a list). */
TAVO_API int TAVO_CERT_GetCertCount(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int* pCnt);
/* Certificate nIndex (0-based) of the list pCerts into pCert.  1205 when
 * nIndex is not below the count (the text names both); 1247: not a list. */
TAVO_API int TAVO_CERT_GetCert(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int nIndex, TAVO_BINSTR* pCert);

/* ---- directory (LDAP) ----
 * Each call opens one anonymous connection, makes one search and closes
 * it.  A search waits LDAP_TIME_OUT seconds of section [LDAP] of the
 * settings file (10 when absent or without a settings file).
 * nDataType: 1 CA certificate, 2 signing certificate, 3 encryption
 * certificate, 5 ARL, 6 CRL, 7 delta CRL, 8 certificate trust list, 9 WTLS
 * user certificate; another gives 2003.  URLs are ldap://host[:port]/DN
 * (port 389 when absent); 2000/2001 for a URL without "://" or of another
 * scheme.  Common failures: 2004/2005 no connection or bind, 2007 the
 * search failed or timed out, 2008 no such entry, 2009 the entry has no
 * value of the attribute, 2002 no value of the kind asked for. */

/* The value of the attribute that nDataType names at the entry pszURL
 * (for types 2 and 3 the first certificate whose key usage allows signing
 * or encryption). */
TAVO_API int TAVO_LDAP_GetDataByURL(TAVO_CTX* ctx, int nDataType, const char* pszURL, TAVO_BINSTR* pData);
/* The first value of any attribute pszAttribute at the entry pszURL. */
TAVO_API int TAVO_LDAP_GetAnyDataByURL(TAVO_CTX* ctx, const char* pszAttribute, const char* pszURL, TAVO_BINSTR* pData);
/* The value of type nDataType at the entry "cn=pszCN" of the directory at
 * pszIP:nPort.  pszDN may be null; with a buffer there the directory is
 * searched below "C=KR" for the name and the call reports only whether an
 * entry was found (2002 found, 2008 none), filling neither pszDN nor pData. */
TAVO_API int TAVO_LDAP_GetDataByCN(TAVO_CTX* ctx, const char* pszIP, int nPort, const char* pszCN, int nDataType,
                                   char* pszDN, TAVO_BINSTR* pData);
/* The CRL of the DER certificate pCert (its ARL when it is a CA), fetched
 * from its CRL distribution points in order until one answers.  1207: the
 * certificate names none; 2010: none answered (the text lists each point
 * and why). */
TAVO_API int TAVO_LDAP_GetCRLByCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCRL);
/* The CA certificates above pCert, fetched from the directory entries of
 * the settings file pszConfFilePath ([VALIDATOIN_OPTION] LDAP_INFO_COUNT,
 * [LDAP_INFOi] DN and URL), up to five levels: pPath receives the DER of a
 * SEQUENCE OF Certificate, root first.  2011: no entry serves an issuer;
 * 2012: the entry holds no certificate that signed the one below; 1243: no
 * self-signed root within five levels; 2013: an entry lacks its DN or URL. */
TAVO_API int TAVO_LDAP_GetCertPath(TAVO_CTX* ctx, TAVO_BINSTR* pCert, const char* pszConfFilePath, TAVO_BINSTR* pPath);

/* ---- certificate validation ----
 * TAVO_CERT_Verify validates a certificate by RFC 3280 with its whole path
 * and its revocation status.  It needs trusted roots
 * (TAVO_CERT_AddTrustedCert, 1225 without), CA certificates (from
 * TAVO_API_SetCaPubs, else the cache, else the directory entries of the
 * settings file) and the verification environment (TAVO_CERT_SetVerifyEnv;
 * the defaults are full validation, OCSP for the end entity with CRLs as
 * fallback, CRLs/ARLs for the CA certificates, the cache in use, now). */

/* Appends the DER root certificate pTrustedCert to the context's trusted
 * roots.  A path is accepted only when its root is one of them, or is
 * listed in a certificate trust list signed under one of them.
 * 1245/1200: not a readable certificate. */
TAVO_API int TAVO_CERT_AddTrustedCert(TAVO_CTX* ctx, TAVO_BINSTR* pTrustedCert);
/* Sets the verification environment; 0 for either number (or a null or
 * empty text) keeps the stored value.
 * nValidationRange: 0x1 full path validation (required: without it 1007),
 *   0x8 strict end-entity profile.
 * nRevocationCheck: 1 OCSP for the end entity with its CRL as fallback and
 *   CRLs (ARLs) for the CA certificates; 0x2 CRLs of the CA certificates;
 *   0x4 CRL of the end entity; 0x10 none; 0x8 (OCSP only) gives 1007 at
 *   validation time.
 * bUseCache: 1 reads and writes the cache directory; 0 bypasses it.
 * pszVerifyTime: the time at which to judge, a time text (1242 otherwise).
 * pszOCSPURL: the OCSP responder to use when the certificate names none;
 *   prefixed by "[UseThisURLFirst]" it is used before the certificate's
 *   own. */
TAVO_API int TAVO_CERT_SetVerifyEnv(TAVO_CTX* ctx, int nValidationRange, int nRevocationCheck, uint8_t bUseCache,
                                    const char* pszVerifyTime, const char* pszOCSPURL);
/* Validates the DER certificate pCert.
 * nCertType: 1 signing, 2 key management, 3 OCSP responder, 4 time-stamping
 *   authority (checked against the profile of that kind).
 * pszInitialPolicies: dotted policy OIDs separated by ";" that the path
 *   must allow, or null (then [VALIDATOIN_OPTION] IPS of the settings file).
 * pszConfFilePath: the settings file (required: 1006 otherwise).
 * bSignOcspRequest: low byte 1 signs the OCSP request with pMyCert and its
 *   decrypted PrivateKeyInfo pMyPriKey (both required then; otherwise
 *   neither is read and both may be null).
 * Returns 0 when the path is valid and no revocation was found.  Common
 * codes: 1224 the path could not be built (a CA certificate or the root is
 * missing from the CA certificates), 1225 no trusted roots, 1232 the root
 * is not trusted, 1233-1238 the path fails (1234 validity, 1235 key usage,
 * 1236 basic constraints, 1237 name constraints, 1238 policies), 1214 on
 * hold, 1215 revoked (the text gives the date and reason), 1222 the OCSP
 * responder does not serve the certificate, 1226 the settings file cannot
 * be read, 1239 no OCSP responder known.  The OCSP responder's certificate
 * is validated too, and its failure is reported in place of the rest.
 * When a failure could come from stale cached data the validation is run
 * once more without the cache, and that run's result stands. */
TAVO_API int TAVO_CERT_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nCertType, const char* pszInitialPolicies,
                              const char* pszConfFilePath, int bSignOcspRequest, TAVO_BINSTR* pMyCert,
                              TAVO_BINSTR* pMyPriKey);
/* Checks the DER certificate pCert against its CRL (cache or directory),
 * after building its path from the context's CA certificates (1224 when
 * that fails).  pszRevokedTime: a caller buffer of at least 20 bytes;
 * holding "java" on entry it receives the raw form YYYYMMDDhhmmssZ,
 * otherwise local "%Y-%m-%d %H:%M:%S"; it stays empty for a certificate
 * that is not listed.  *pnRevokedReason: -1 when not listed, else the CRL
 * reason (0-10; 6 on hold).  Returns 0 for a listed certificate too: read
 * the outcome from *pnRevokedReason.  1200: the certificate names no CRL
 * distribution point. */
TAVO_API int TAVO_CERT_CheckStatByCRL(TAVO_CTX* ctx, TAVO_BINSTR* pCert, char* pszRevokedTime, int* pnRevokedReason);
/* Status checks by a standalone OCSP exchange are not offered by this
 * library (TAVO_CERT_Verify checks by OCSP itself): each of the seven
 * functions below returns 1007, whatever its arguments. */
/* Not offered: 1007. */
TAVO_API int TAVO_CERT_CheckStatByOCSP(TAVO_CTX* ctx, ...);
/* Not offered: 1007. */
TAVO_API int TAVO_OCSP_ProcessResMsg(TAVO_CTX* ctx, ...);
/* Not offered: 1007 (under the name TAVO_OCSP_MakeOCSPReq). */
TAVO_API int TAVO_OCSP_MakeOCSPReq(TAVO_CTX* ctx, ...);
/* Not offered: 1007 (under the name TAVO_OCSP_MakeOCSPReq). */
TAVO_API int TAVO_OCSP_MakeOCSPReq2(TAVO_CTX* ctx, ...);
/* Not offered: 1007. */
TAVO_API int TAVO_OCSP_SendAndRecv(TAVO_CTX* ctx, ...);
/* Not offered: 1007. */
TAVO_API int TAVO_OCSP_VerifyResMsg(TAVO_CTX* ctx, ...);
/* Not offered: 1007. */
TAVO_API int TAVO_OCSP_GetCertStatus(TAVO_CTX* ctx, ...);

/* ---- CMS signing ----
 * SignedData in memory, in its PKCS#7 form (version 1) with the signed
 * attributes contentType, signingTime and messageDigest.  pCert is the
 * signer's DER certificate and pPriKey its decrypted PKCS#8
 * PrivateKeyInfo (an encrypted key gives 1305; TAVO_PRIKEY_Decrypt opens
 * one).  The hash is the one of TAVO_API_SetHashAlgo, else that of the
 * certificate's own signature algorithm.  Option bits: 0x200 wraps made
 * messages in a ContentInfo (0x100, bare, is the default); 0x400 puts the
 * signer's CA certificates (TAVO_API_SetCaPubs, else the cache or the
 * directory) into the message.  A message given to these functions may be
 * bare or in a ContentInfo.
 * pszSignTime as input: a time text (see Times; null or empty: now); as
 * output: a caller buffer of at least 15 bytes for the local signing time
 * YYYYMMDDhhmmss (empty when the signer has no signingTime).
 * Processing keeps one record per verified signer in the context; the
 * TAVO_CMS_Get functions read the records of the last message processed
 * successfully (1506 before any), so a failed processing leaves the
 * earlier records readable.  Common codes: 1510 the certificate does not
 * allow digital signatures, 1500 the message does not verify or cannot be
 * read (the text names the signer), 1501 the message cannot be built, 1512
 * a ContentInfo of another type. */

/* Signs pTBSData into a new SignedData with the content embedded. */
TAVO_API int TAVO_CMS_MakeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pTBSData,
                                     const char* pszSignTime, TAVO_BINSTR* pSignedData);
/* Adds one signer to the SignedData pSignedDataIn, signing its embedded
 * content; a message that came in a ContentInfo goes out in one. */
TAVO_API int TAVO_CMS_MakeSignedDataWithAddSigner(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                  TAVO_BINSTR* pSignedDataIn, const char* pszSignTime,
                                                  TAVO_BINSTR* pSignedDataOut);
/* Verifies every signer of pSignedData.  pData: the content of a detached
 * message, or an empty record that receives the embedded content (a record
 * with content is left as it is).  pSignerCert receives the first signer's
 * certificate; pszSignTime (may be null) its signing time.  Content and
 * records are given out only when the message verified; 1506: the message
 * has no signer whose certificate it carries. */
TAVO_API int TAVO_CMS_ProcessSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                        TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* As TAVO_CMS_ProcessSignedData; *pSignerCnt receives the number of signer
 * records (signers that verified), which TAVO_CMS_GetSigner reads. */
TAVO_API int TAVO_CMS_ProcessSignedData2(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, TAVO_BINSTR* pData,
                                         int* pSignerCnt);
/* Certificate and local signing time (pszSignTime: at least 15 bytes,
 * required) of signer nIndex (0-based) of the last processed message.
 * 1205: nIndex not below the number of signers. */
TAVO_API int TAVO_CMS_GetSigner(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, char* pszSignTime);
/* As TAVO_CMS_GetSigner; *pSignTime: seconds since 1970 UTC, 0 without
 * signingTime (pSignTime may be null). */
TAVO_API int TAVO_CMS_GetSigner2(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pSignerCert, time_t* pSignTime);
/* The certificates the last processed message carried besides the
 * signers', as the DER of a SEQUENCE OF Certificate; 1526 when none. */
TAVO_API int TAVO_CMS_GetSignerCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs);
/* Two-step signing, for a key held outside the library.  First step: the
 * bytes the key of pCert must sign (the DER of the signed attributes, a SET
 * beginning with 0x31) into pTBSData; the context keeps the message under
 * construction (a later call replaces it).  Option bits are not read and
 * the certificate's key usage is not checked here. */
TAVO_API int TAVO_CMS_MakeTBSData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pData, const char* pszSignTime,
                                  TAVO_BINSTR* pTBSData);
/* Second step: the SignedData from the signature value pSignature over the
 * bytes of the first step (for RSA the PKCS#1 v1.5 signature).  1524
 * before any TAVO_CMS_MakeTBSData.  The kept message stays for another
 * compose. */
TAVO_API int TAVO_CMS_ComposeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pSignature, TAVO_BINSTR* pSignedData);
/* The signature value of signer nIndex of the last processed message: the
 * data a time-stamp authority stamps (1206 for an index outside the
 * records). */
TAVO_API int TAVO_CMS_GetTBTData(TAVO_CTX* ctx, int nIndex, TAVO_BINSTR* pTBTData);
/* The message pSignedData with the time-stamp token pTST (the DER of a
 * TimeStampToken ContentInfo) added as an unsigned attribute of signer
 * nIndex.  1500: no such signer, or the signer already has a token. */
TAVO_API int TAVO_CMS_SetTimeStampToken(TAVO_CTX* ctx, TAVO_BINSTR* pSignedData, int nIndex, TAVO_BINSTR* pTST,
                                        TAVO_BINSTR* pSignedDataWithTST);
/* The time-stamp token of signer nIndex of the last processed message
 * (1525 when the signer has none). */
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
 *   pszSignTime (in, may be null): the signing time, a time text (see
 *     Times); null or empty: now.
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
/* As TAVO_CMS_ProcessSignedData_NoContent_File, with signer 0's signing
 * time as seconds since 1970 UTC (0 without signingTime; pSignTime may be
 * null). */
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
