/* zadadod_ed: the C interface of the PKI client library (version 1.5.0,
 * the text "V1.5.0.0" of TAVO_API_GetVersion).
 *
 * Contexts.  Every function works on an API context made by TAVO_API_Init
 * and released by TAVO_API_Finish (the three TAVO_BINSTR_ functions take
 * none).  Every function returns 0 on success or a result code; a null
 * context gives 1001, a missing or malformed argument 1006.  The failure of
 * a call is kept in its context, code and text, until the next call on the
 * same context clears it: TAVO_API_GetErrInfo gives the text, which names
 * the function ("[TAVO_CERT_Verify] ...") and, where the class library
 * failed, carries its error trail after " <radavude> ".
 * A context also keeps, for its life, the keys it was last given, as
 * decoded: up to four private and eight public keys of the TAVO_CRYPT_
 * signature and public-key cipher functions, of the TAVO_CMS_ functions
 * that make SignedData or make or open EnvelopedData, and of the signed
 * time-stamp request; the CA keys of TAVO_CERT_Verify; and the checks that
 * passed on a signer's or recipient's certificate (its key usage, the hash
 * its signature names, that the private key is its own).  Each is found
 * again only by the same bytes, so a changed key or certificate is decoded
 * and checked anew; kept private keys are wiped when dropped and at
 * TAVO_API_Finish.
 *
 * Threads.  One context must not be used by two threads at once; separate
 * contexts are independent and may be used in parallel.  The library starts
 * no thread and keeps no global state beyond its random pool (locked) and
 * the number of users of each PKCS#11 module (locked; see the hardware
 * tokens).
 *
 * Texts.  Texts the library returns (error texts, names, field renderings)
 * are CP949 (Korean), not UTF-8, with CR LF line ends inside multi-line
 * texts; TAVO_API_GetErrInfo shows the few lines of iconv that give UTF-8.
 * Text results go into caller buffers given as (size, pointer): a result of
 * L bytes needs L + 1; a smaller buffer gets nothing and the code 1004,
 * whose text names the size needed, unless the function says it cuts the
 * text to the buffer (TAVO_API_GetErrInfo, TAVO_UTIL_GetProfileString).
 *
 * Names.  Distinguished names are written as the directory writes them:
 * the last RDN of the encoding first, attribute types in lower case (c, o,
 * ou, cn, l, s, e, street, sn, serialNumber, title, givenName, dc, ...),
 * "," between the RDNs and no blank:
 *   cn=Hong Gildong,ou=Unit,o=Claims,c=KR
 * (openssl shows the same name as "C=KR, O=Claims, OU=Unit, CN=Hong
 * Gildong").  Every name this header shows is in that form.
 *
 * Algorithms.  The getters name algorithms by these texts (an algorithm of
 * no row gives its OID as arcs separated by blanks, "1 2 840 113549 1 1 12
 * : Unknown AlgorithmIdentifier", and 0):
 *   signature (TAVO_CERT_GetSignatureAlgorithm)
 *     md5/sha1/sha256 With RSAEncryption  "sha256 With RSAEncryption", ...
 *     md2/md4 With RSAEncryption, RSA With HAS160, DSA with Sha1,
 *     ECDSA with SHA1, ECDSA with SHA256, KCDSA With HAS160, KCDSA With
 *     SHA1, KCDSA1 With HAS160, KCDSA1 With SHA1, KCDSA1 With SHA256
 *     (sha384/sha512 With RSAEncryption, RSASSA-PSS and ECDSA with SHA-384
 *     or SHA-512 have no row)
 *   public key (TAVO_CERT_GetPubKeyAlg)
 *     rsaEncryption, ecPublicKey, dsa, dhpublicnumber, kcdsa, kcdsa1 (any
 *     other: "<OID> : UnKnown Subject Algorithm")
 * What the library verifies and computes at all: RSA keys of 1024 bits and
 * of 2048 to 4096 bits (whole octets) with PKCS#1 v1.5 signatures over MD5,
 * SHA-1, SHA-256 or HAS-160 (and RSAES-OAEP encryption), and 512-bit RSA
 * keys with MD5 or SHA-1 and without OAEP; KCDSA with p of 1024 or 2048
 * bits; ECDSA over sect163k1, c2pnb163v1 and secp160r1 with SHA-1 and over
 * sect233k1, sect233r1 and secp224r1 with SHA-256.  Not SHA-384 or SHA-512, not RSASSA-PSS certificates, not the
 * curves P-256, P-384 or P-521: a certificate or a CA signed so does not
 * validate (1233 for a CA of the path, 1224 for the root, whose trail names
 * the signature algorithm or the curve), which rules out the chains of many
 * public CAs.
 *
 * Buffers.  Binary arguments and results travel in TAVO_BINSTR records.
 * The library fills an output record through TAVO_BINSTR_SetData, releasing
 * what it held before; the caller releases it with TAVO_BINSTR_Delete.
 * Input records are only read; one that holds a DER value must hold that
 * value alone (octets after it are refused with the export's code for a
 * malformed input).  An empty result cannot be stored: an output that would
 * be empty gives the export's own code instead, unless the export's block
 * says that the record is then left empty.
 *
 * Files.  The exports that write files (the _File functions and the
 * TAVO_STORAGE_ writers) create new files with mode 0600, write them under
 * a temporary name beside the target and rename them into place only when
 * the call succeeded: a failed call leaves no output file behind (an
 * existing target keeps its contents), and input files are only read.
 * Two outputs that name the same file, or an output that names an input,
 * are refused before anything is written.  A settings file written by
 * TAVO_UTIL_ keeps its mode.
 *
 * Times.  time_t values are seconds since 1970-01-01 00:00:00 UTC (64-bit:
 * times after 2038 are kept).  Time texts given to the library are
 * "YYYY-MM-DD hh:mm:ss" or YYYYMMDDhhmmss, read as local time, or
 * YYYYMMDDhhmmssZ, read as UTC; TAVO_API_Str2Time says what is checked.
 * Times the library writes as text are local time, "%Y-%m-%d %H:%M:%S" or
 * YYYYMMDDhhmmss as each function says.  Local time is that of the
 * process's time zone (TZ) at the instant converted, daylight saving
 * included; a local text that names two instants (clocks set back) is the
 * earlier.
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
 * A file holding only the line "[VALIDATOIN_OPTION]" serves a validation
 * that takes its CA certificates from TAVO_API_SetCaPubs and its CRLs from
 * the cache.  Values read once are kept in the context for its life.  An
 * OCSP exchange waits at most 600 seconds in all for its answer
 * (connection, head and body); a responder that answers slowly or never
 * holds TAVO_CERT_Verify that long, so give TAVO_CERT_Verify an OCSP URL
 * only for a responder that answers, or choose CRL checking
 * (TAVO_CERT_SetVerifyEnv).
 *
 * The cache directory.  The work directory W given to TAVO_API_Init holds
 * W/cache, where validation keeps what it fetched from the directory:
 * W/cache/CRL and W/cache/ARL (CRLs and ARLs), W/cache/CaPubs (CA
 * certificates), W/cache/CTL (trust lists), W/cache/ZIZ.  A CRL is found
 * by the distribution point of the certificate being checked: the first
 * point that is an ldap:// URL (or a directory name) gives the name, the
 * DN of the URL as written ("ldap://host/cn=CA,o=Org,c=KR?certificate
 * RevocationList" gives "cn=CA,o=Org,c=KR"), and the file is
 * W/cache/CRL/<that name>.crl, the CRL's DER (W/cache/ARL/... for a CA's
 * ARL); in the name, characters other than letters, digits and
 * " .,=+-_@()" are written %XX.  So an application that already holds a
 * CRL puts its DER there and validation reads it, no directory needed.  A
 * CRL fetched from the directory is written to the same file; a cached CRL
 * that fails any check (its signature, its issuer, its times) is fetched
 * again and replaced.  With the cache off (TAVO_CERT_SetVerifyEnv) the CRL,
 * ARL, CA and trust-list files are neither read nor written (the
 * validation server's certificates under W/cache/ZIZ are kept whatever). */
#ifndef ZADADOD_ED_H
#define ZADADOD_ED_H

#include <stdint.h>
#include <time.h>

/* The one boolean argument (bSign of TAVO_TSP_MakeReqMsg) is C's bool, one
 * byte.  C89 has no bool: there it is an unsigned char, which is passed the
 * same way; give it 0 or 1. */
#if defined(__cplusplus)
#define TAVO_BOOL bool
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#include <stdbool.h>
#define TAVO_BOOL bool
#else
#define TAVO_BOOL unsigned char
#endif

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
/* The text of the last failure of ctx, into pszErrInfo of nBufLen bytes.
 * 1005 when the last call succeeded (no text); 1004 when the text does not
 * fit: then as much of it as fits in nBufLen - 1 bytes is written, cut
 * between two characters (never inside a two-byte one), and ended by a
 * zero.  Neither clears nor sets the stored error, so it may be asked
 * again.  The text is CP949, which a UTF-8 terminal shows as noise; iconv
 * gives UTF-8:
 *   #include <iconv.h>
 *   char utf8[3 * sizeof err], *in = err, *out = utf8;
 *   size_t inLeft = strlen(err), outLeft = sizeof utf8 - 1;
 *   iconv_t cd = iconv_open("UTF-8", "CP949");
 *   if (cd != (iconv_t)-1 && iconv(cd, &in, &inLeft, &out, &outLeft) != (size_t)-1) *out = '\0';
 *   else strcpy(utf8, err);  (shown as it is rather than not at all)
 *   if (cd != (iconv_t)-1) iconv_close(cd);
 * (err: the buffer this function filled.) */
TAVO_API int TAVO_API_GetErrInfo(TAVO_CTX* ctx, int nBufLen, char* pszErrInfo);
/* The library's version text, "V1.5.0.0": version 1.5.0, the number
 * pkg-config gives and the soname libzadadod_ed.so.1 carries. */
TAVO_API int TAVO_API_GetVersion(TAVO_CTX* ctx, int nBufLen, char* pszVersion);
/* Two CR LF-ended lines naming the module and its version. */
TAVO_API int TAVO_API_GetInfo(TAVO_CTX* ctx, int nBufLen, char* pszAPIInfo);
/* Merges nOption into the context's option word by group.  The default
 * word 0x22 means: RSAES-OAEP key transport and RSA encryption (0x2; 0x1
 * chooses PKCS#1 v1.5), padded symmetric encryption (0x20; 0x10 none), CMS
 * output bare (no bit of 0x100/0x200; 0x200 a ContentInfo), no CA
 * certificates in a SignedData (0x400 adds them).  Merging:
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
 * or a null pTime: 1006.  What is checked: a text with "-" or ":" is six
 * numbers (year, month, day, hour, minute, second) separated by "-", ":"
 * or blanks, at most 19 characters ("2026-1-2 3:4:5" is read); a text
 * without them is exactly 14 digits, or 14 digits and "Z" or "z".  Fields
 * are not checked against their ranges: a value beyond its range carries
 * into the next field ("2026-02-30 00:00:00" is 2026-03-02 00:00:00,
 * "2026-01-01 25:61:61" is 2026-01-02 02:02:01).  1242: another form
 * ("2026/01/02 ...", 13 digits, a letter), or a time before 1970.  An
 * application that needs a valid calendar date checks it itself. */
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
 * Texts are CP949; names and algorithms are written as the top of this
 * header shows ("cn=Hong Gildong,o=Claims,c=KR", "sha256 With
 * RSAEncryption"). */

/* Loads the DER certificate pCert into the context, replacing any loaded
 * one.  1245: the bytes are not a certificate; 1200: a certificate that
 * does not decode, one that repeats an extension among them (the getters
 * then answer 1200 until the next load). */
TAVO_API int TAVO_CERT_Load(TAVO_CTX* ctx, TAVO_BINSTR* pCert);
/* Forgets the loaded certificate.  Always 0. */
TAVO_API int TAVO_CERT_Unload(TAVO_CTX* ctx);
/* The value of the subject's first RDN as shown, the last of the encoding
 * ("Hong Gildong" for cn=Hong Gildong,o=Claims,c=KR; for most Korean
 * certificates the holder's name and identifier). */
TAVO_API int TAVO_CERT_GetUID(TAVO_CTX* ctx, int nBufLen, char* pszUID);
/* *pVersion: 1, 2 or 3. */
TAVO_API int TAVO_CERT_GetVersion(TAVO_CTX* ctx, int* pVersion);
/* The serial number's INTEGER contents as encoded (a leading 00 kept). */
TAVO_API int TAVO_CERT_GetSerialNum2(TAVO_CTX* ctx, TAVO_BINSTR* pSerialNum);
/* The serial number as lower-case hexadecimal, without one leading 00. */
TAVO_API int TAVO_CERT_GetSerialNum(TAVO_CTX* ctx, int nBufLen, char* pszSerialNum);
/* The display name of the certificate's signature algorithm, a text of the
 * table at the top ("sha256 With RSAEncryption"; one of no row, such as
 * sha384WithRSAEncryption, "1 2 840 113549 1 1 12 : Unknown
 * AlgorithmIdentifier", with 0). */
TAVO_API int TAVO_CERT_GetSignatureAlgorithm(TAVO_CTX* ctx, int nBufLen, char* pszSignAlg);
/* The issuer's distinguished name as text ("cn=Claims CA,o=Claims,c=KR"). */
TAVO_API int TAVO_CERT_GetIssuerName(TAVO_CTX* ctx, int nBufLen, char* pszIssuerName);
/* The subject's distinguished name as text ("cn=Hong Gildong,o=Claims,c=KR"). */
TAVO_API int TAVO_CERT_GetSubjectName(TAVO_CTX* ctx, int nBufLen, char* pszSubjectName);
/* notBefore as a time_t (null pTime: 1006). */
TAVO_API int TAVO_CERT_GetNotBefore(TAVO_CTX* ctx, time_t* pTime);
/* notAfter as a time_t (null pTime: 1006). */
TAVO_API int TAVO_CERT_GetNotAfter(TAVO_CTX* ctx, time_t* pTime);
/* "notBefore ~ notAfter", each as local "%Y-%m-%d %H:%M:%S". */
TAVO_API int TAVO_CERT_GetValidity(TAVO_CTX* ctx, int nBufLen, char* pszValidity);
/* The display name of the subject's public-key algorithm, a text of the
 * table at the top ("rsaEncryption", "ecPublicKey", ...). */
TAVO_API int TAVO_CERT_GetPubKeyAlg(TAVO_CTX* ctx, int nBufLen, char* pszAlg);
/* The key's size class, for the keys the library computes with:
 *   RSA, 1024-bit modulus                        "1024 Bits"
 *   RSA, 2048 bits                               "2048 Bits"
 *   RSA, more than 2048 up to 4096 bits          its own size, "3072 Bits"
 *   RSA, 512 bits                                "UNKNOWN"
 *   KCDSA, p of 1024 or 2048 bits                "1024 Bits", "2048 Bits"
 *   EC on sect163k1, c2pnb163v1, secp160r1       "WTLS 3", "WTLS 5", "WTLS 7"
 * Every other key gives 1200 (the trail names the reason): RSA of another
 * size (1536, 2040 bits), EC on any other curve (P-256, P-384, P-521,
 * secp224r1, ...), RSASSA-PSS and other algorithms. */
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
 * names the expiry date (*pRemainDays holds the days left then too);
 * 1245/1200: not a readable certificate. */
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
 *   Once set it stays for the context's life (a null or empty text keeps
 *   it): to judge at the current time again, finish the context and make
 *   a new one.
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
 * What the kinds check beyond the path: 1 a keyUsage (when present) with
 *   digitalSignature, 2 one with keyEncipherment or keyAgreement; 3 and 4
 *   read the extended key usage only when the certificate carries one,
 *   which must then hold id-kp-OCSPSigning (3) or id-kp-timeStamping (4);
 *   a certificate without it passes.  An extended key usage other than
 *   serverAuth, clientAuth, codeSigning, emailProtection, timeStamping and
 *   OCSPSigning, or one whose keyUsage lacks the bits it needs, fails
 *   (1235) for every kind.
 * What this validation refuses that RFC 5280 and openssl accept: a
 *   certificate whose notAfter is later than its issuer's (1234), so a PKI
 *   made with the same validity span at every level fails once the lower
 *   certificates were issued after the CA; give each CA a longer span than
 *   what it issues.  The trust anchor must be a self-signed root, one of
 *   the trusted roots, whose own extensions are not read; path building
 *   takes the first candidate issuer it finds and does not try another
 *   chain; and signatures are verified only with the algorithms at the top
 *   of this header.
 * Returns 0 when the path is valid and no revocation was found.  Common
 * codes: 1224 the path could not be built (a CA certificate or the root is
 * missing from the CA certificates, or a root whose signature the library
 * cannot check: the text says why), 1225 no trusted roots, 1232 the root
 * is not trusted, 1233-1238 the path fails (1234 validity, 1235 key usage,
 * 1236 basic constraints, 1237 name constraints, 1238 policies), 1214 on
 * hold, 1215 revoked (the text gives the date and reason), 1222 the OCSP
 * responder does not serve the certificate, 1226 the settings file cannot
 * be read, 1239 no OCSP responder known.  Where the directory would be
 * asked and the settings file names no entry for the issuer, 2011 comes
 * first: so without TAVO_API_SetCaPubs (and nothing in the cache), and for
 * a path whose root is none of the trusted roots (the trust lists of the
 * directory are asked), the code is 2011, not 1224 or 1232.  The OCSP
 * responder's certificate is validated too, and its failure is reported in
 * place of the rest.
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
 * allow digital signatures, 1814 pPriKey is not the certificate's key
 * (refused before anything is signed), 1500 the message does not verify
 * or cannot be read (the text names the signer), 1501 the message cannot
 * be built, 1512 a ContentInfo of another type. */

/* Signs pTBSData into a new SignedData with the content embedded. */
TAVO_API int TAVO_CMS_MakeSignedData(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pTBSData,
                                     const char* pszSignTime, TAVO_BINSTR* pSignedData);
/* Adds one signer to the SignedData pSignedDataIn, signing its embedded
 * content; a message that came in a ContentInfo goes out in one. */
TAVO_API int TAVO_CMS_MakeSignedDataWithAddSigner(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                  TAVO_BINSTR* pSignedDataIn, const char* pszSignTime,
                                                  TAVO_BINSTR* pSignedDataOut);
/* Verifies every signer of pSignedData.  pData: the content of a detached
 * message, or an empty record that receives the embedded content.  For a
 * message with embedded content a pData that holds bytes is neither read
 * nor compared nor written: the message verifies over its own content and
 * pData keeps what it held.  pSignerCert receives the first signer's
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
/* Messages in memory encrypted for recipient certificates, signed and
 * encrypted in one PKCS#7 message, or encrypted under a key both sides
 * hold.  nSymAlg: 16 DES, 32 triple DES, 48 SEED, 64 NEAT (always with the
 * IV of 16 zero octets), 80 ARIA, each in CBC mode; any other value gives
 * 1800.  Recipient and signer certificates are X.509 DER; pPriKey is the
 * decrypted PKCS#8 PrivateKeyInfo DER of the matching certificate.  The key
 * transport of an EnvelopedData is read from the option word, whose default
 * 0x22 holds 0x2: RSAES-OAEP (SHA-1, MGF1) unless TAVO_API_SetOption(ctx,
 * 0x1) chose PKCS#1 v1.5; a SignedAndEnvelopedData always uses PKCS#1 v1.5.
 * Option bit 0x200 wraps the made EnvelopedData or SignedAndEnvelopedData
 * in a ContentInfo (bare by default).  Opening reads either transport.  Input buffers must hold at least one octet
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
 * above).  As PKCS#7 section 12 has it, the signer's digest is encrypted
 * under the content key before it is signed, and no authenticated
 * attributes are written; opening expects the same.  OpenSSL leaves the
 * digest unencrypted, so the two do not read each other's messages of
 * this type.  1509 the signer is refused, 1508 the recipient, 1305 pPriKey
 * does not decode, 1814 pPriKey is not the key of pCert, 1505 the message
 * could not be made. */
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
 * pPriKey does not decode, 1504 a malformed message, one not addressed to
 * pCert, or a signature that does not verify, 1506 no signer. */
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
 * there), 1420 a size or length beyond what the message can hold.  An
 * output that names the same file as an input or as the other output (by
 * the file itself where it exists, by the place its path names otherwise)
 * is refused with 1006 before anything is read or written.  Signing
 * exports give 1814 for a key that is not the certificate's. */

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

/* Encrypts the file pszTBEDataFilePath for the holder of pCert and writes
 * an EnvelopedData that carries the ciphertext to pszEnvelopedDataFilePath.
 *   pCert (in): the recipient's certificate, DER; its keyUsage must allow
 *     keyEncipherment or keyAgreement (1511).
 *   pszTBEDataFilePath (in): the content file.
 *   nSymAlg (in): 16 DES, 32 triple DES, 48 SEED, 64 NEAT (its IV is 16
 *     zero octets), 80 ARIA, each in CBC mode with PKCS#5 padding; any other
 *     value gives 1800.
 *   pszEnvelopedDataFilePath (in): the message file to write.
 * One recipient, named by issuer and serial number; option bit 0x2 takes
 * RSAES-OAEP for the key transport (PKCS#1 v1.5 otherwise), 0x200 wraps the
 * message in a ContentInfo.  The file is one DER value whose lengths are all
 * definite and whose ciphertext, one primitive [0] of S + B - S mod B octets
 * for S content octets and the cipher's block B, ends it.  On success the
 * context keeps the content key and IV as its session key
 * (TAVO_CMS_MakeEncryptedData uses it).  Returns 0; 1006 a missing argument;
 * 1245 pCert is no certificate; 1200 a certificate the builder refuses (a DSA
 * or KCDSA key); 1503 the message could not be made; 1806 the encryption
 * failed; and the file codes above. */
TAVO_API int TAVO_CMS_MakeEnvelopedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, const char* pszTBEDataFilePath,
                                             int nSymAlg, const char* pszEnvelopedDataFilePath);
/* The same, writing the EnvelopedData without its ciphertext to
 * pszEnvelopedDataFilePath (in a ContentInfo with option bit 0x200) and the
 * ciphertext alone to pszEncryptedContentFilePath.  Both files appear only
 * on success. */
TAVO_API int TAVO_CMS_MakeEnvelopedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert,
                                                       const char* pszTBEDataFilePath, int nSymAlg,
                                                       const char* pszEnvelopedDataFilePath,
                                                       const char* pszEncryptedContentFilePath);
/* Decrypts an EnvelopedData file of the layout TAVO_CMS_MakeEnvelopedData_File
 * writes (bare or in a ContentInfo, its header within the first 8192 octets,
 * the ciphertext one primitive [0] that ends the file) and writes the content
 * to pszDataFilePath once all of it decrypted and its padding checked.
 *   pCert (in), pPriKey (in): the recipient's certificate and its decrypted
 *     PKCS#8 PrivateKeyInfo, DER.
 *   pszEnvelopedDataFilePath (in): the message file.
 *   pszDataFilePath (in): the content file to write.
 * On success the context keeps the content key and IV as its session key.
 * Returns 0; 1006 a missing argument; 1200 pCert does not decode; 1507 the
 * message is not addressed to pCert; 1814 the content key does not decrypt
 * with pPriKey; 1305 pPriKey does not decode; 1513 a ContentInfo of another
 * type; 1502 a layout it does not read (indefinite lengths, ciphertext in
 * pieces or followed by other octets: the text names the first element that
 * differs), lengths that disagree with the file, or a cipher it does not
 * know; 1807 the content does not decrypt (a wrong padding); and the file
 * codes above. */
TAVO_API int TAVO_CMS_ProcessEnvelopedData_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                const char* pszEnvelopedDataFilePath, const char* pszDataFilePath);
/* Decrypts the ciphertext file pszEncryptedContentFilePath with the
 * EnvelopedData file pszEnvelopedDataFilePath (bare or in a ContentInfo, as
 * TAVO_CMS_MakeEnvelopedData_NoContent_File writes them) into
 * pszDataFilePath.  Arguments and codes as
 * TAVO_CMS_ProcessEnvelopedData_File. */
TAVO_API int TAVO_CMS_ProcessEnvelopedData_NoContent_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey,
                                                          const char* pszEnvelopedDataFilePath,
                                                          const char* pszEncryptedContentFilePath,
                                                          const char* pszDataFilePath);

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
 * bit.  A ciphertext of nothing (one padding block) has no plaintext to
 * give: 1006, as for any empty output. */
TAVO_API int TAVO_CRYPT_Decrypt(TAVO_CTX* ctx, TAVO_BINSTR* pCipherText, TAVO_BINSTR* pPlainText);
/* The same over files: the first path is read in 8192-byte chunks, the
 * second written (replaced whole when it exists).  The output is the
 * buffer functions' result byte for byte; it takes its place only when
 * the whole input went through, so on failure no output file is left and
 * an existing one stays as it was.  1006: the output names the input
 * file; 1402: the input cannot be opened or read; 1403: the output cannot
 * be written (a folder, no right to write there); 1816: an NES session
 * key (left by an enveloped message) cannot serve files; 1805, 1806, 1807
 * as above. */
TAVO_API int TAVO_CRYPT_Encrypt_File(TAVO_CTX* ctx, const char* pszPlainTextFile, const char* pszCipherTextFile);
/* The reverse of TAVO_CRYPT_Encrypt_File: pszCipherTextFile is read,
 * pszPlainTextFile written (a wrong key or a cut file: 1807, no output). */
TAVO_API int TAVO_CRYPT_Decrypt_File(TAVO_CTX* ctx, const char* pszCipherTextFile, const char* pszPlainTextFile);
/* Signs pTBSData with pPriKey, a decrypted PKCS#8 PrivateKeyInfo: RSA
 * PKCS#1 v1.5 (the octets of the modulus length), KCDSA (its DER
 * signature structure) or ECDSA (an ECDSA-Sig-Value), chosen by the key.
 * pCert (may be null) is the signer's certificate for TAVO_CRYPT_Sign and
 * its DER SubjectPublicKeyInfo for TAVO_CRYPT_Sign2; only KCDSA needs it.
 * A certificate given must be one (1245) and pPriKey its key (1814).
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
 * 1245: pCert is no certificate; 1814: pPriKey is not its key; 1006: the
 * signature path names the data file; 1402: the data file cannot be read; 1418:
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
 * "legacy": openssl pkcs12 reads them with -legacy).  1006: no password,
 * half a pair, no pair at all, an empty certificate or key; 1245: a
 * certificate that is none (X.509, or WTLS by its first octet 01); 1300:
 * a key does not decode; 2200: the PFX cannot be built. */
TAVO_API int TAVO_PFX_Export(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pSignCert,
                             TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey,
                             TAVO_BINSTR* pPFX);
/* Reads a PFX under pszPassword.  A pair whose certificate allows digital
 * signatures (or has no keyUsage) fills pSignCert and pSignPriKey, one that
 * allows key encipherment or key agreement fills pKmCert and pKmPriKey; a
 * later pair of the same kind replaces an earlier one, and the outputs of
 * an absent kind are left untouched.  The four pointers must not be null.
 * Other certificates of the file (its CA certificates) are not returned.
 * The schemes read: an HMAC-SHA1 MAC and bags under the PKCS#12 PBE
 * schemes with SHA-1 (what openssl pkcs12 -export -legacy writes); the
 * default of OpenSSL 3 (AES-256 bags, an HMAC-SHA256 MAC) gives 2201:
 * export with -legacy.
 * 1301: the password is wrong (the MAC or a decryption fails); 2201: the
 * PFX cannot be read, holds no pair or more than two, or a certificate
 * fits neither kind.  On failure no output is written. */
TAVO_API int TAVO_PFX_Import(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pPFX, TAVO_BINSTR* pSignCert,
                             TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey);
/* Describes a key in two texts written into caller arrays of at least 50
 * bytes each (both zeroed first): the algorithm, "RSA", "KCDSA", "ECC" or
 * "Unknown", and the size, "512 Bits", "1024 Bits", "2048 Bits" (the bits
 * of the RSA modulus or of the KCDSA prime p, other sizes "Unknown"),
 * "WTLS 3", "WTLS 5", "WTLS 7" (the curves sect163k1, c2pnb163v1,
 * secp160r1) or "Unknown".  pPriKey: a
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
/* Decrypts an EncryptedPrivateKeyInfo.  The schemes read: PBES1 (MD5 or
 * SHA-1 with DES or RC2), the PKCS#12 PBE schemes with SHA-1 and triple
 * DES, PBES2 with PBKDF2 (HMAC-SHA1 or HMAC-SHA256) and DES, triple DES,
 * RC2, SEED, ARIA or NEAT in CBC mode, and the national SEED and NEAT
 * schemes.  Not AES: openssl pkcs8's default (PBES2 with AES-256-CBC)
 * gives 1304; write such keys with openssl pkcs8 -v2 des3.  1306: not an
 * EncryptedPrivateKeyInfo; 1301: wrong password; 1304: it cannot be
 * decrypted otherwise (a scheme it does not read among them). */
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
 * named by pszPath, which must be an existing file (not a folder) and
 * shorter than 256 characters (else 1226).  pszPath, pszSection and
 * pszEntry must not be null or empty (1006).  Writing replaces the file
 * whole through a new file beside it, so a failed write (1403) leaves it as
 * it was. */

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
 * TAVO_CERT_SetVerifyEnv (now by default).  The path is validated as by
 * TAVO_CERT_Verify, with its refusals: a TSA certificate (or a CA) whose
 * notAfter is later than its issuer's fails (1606), which RFC 5280 and
 * openssl ts accept; give each CA a longer validity than what it issues.
 * The context keeps the last
 * authority it found trusted, with the span of time in which its path is
 * valid: later tokens of that authority, under the same CA certificates and
 * roots, are not validated again within that span.
 * Hash numbers: 1 SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256. */

/* Builds a TimeStampReq (version 1, the message imprint of pMsg, the policy,
 * a fresh 16-byte nonce, certReq TRUE) and keeps its digest, policy and
 * nonce in the context, replacing those of an earlier request.
 *   pMsg       in: the data to be stamped (not null, not empty).
 *   nHashAlg   in: the imprint's hash number (1..4).
 *   pszPolicy  in: the requested policy as OID text of blank-separated
 *              arcs ("1 2 3 4 1"); null or empty: none.
 *   bSign      in: true (1) signs the request (a C89 program passes an
 *              unsigned char, 0 or 1): the output is then a SignedData
 *              (in a ContentInfo with option bit 0x200) whose content is
 *              the request, with signing time, the ESS signing-certificate
 *              attribute and the context's signing hash.
 *   pCert      in: with bSign, the requester's certificate (its keyUsage
 *              must allow digitalSignature); may be null otherwise.
 *   pPriKey    in: with bSign, its decrypted PKCS#8 PrivateKeyInfo.
 *   pReqMsg    out: the DER to send.
 * Returns 0, 1006 (an argument), 1803 (hash number), 1600 (the request or
 * its signature cannot be built), 1305 (pPriKey is no decrypted key), 1200,
 * 1510 (the certificate may not sign), 1814 (pPriKey is not pCert's key),
 * 1811, 1815. */
TAVO_API int TAVO_TSP_MakeReqMsg(TAVO_CTX* ctx, TAVO_BINSTR* pMsg, int nHashAlg, const char* pszPolicy, TAVO_BOOL bSign,
                                 TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pReqMsg);

/* Posts a request to a time-stamp authority ("POST /TSAReq HTTP/1.0", the
 * DER as lower-case hexadecimal text) and returns its answer, whose
 * hexadecimal body is decoded.  That is the exchange of the authorities
 * this library serves; an authority that speaks only RFC 3161's HTTP form
 * (DER bodies of type application/timestamp-query) does not answer it:
 * send the request of TAVO_TSP_MakeReqMsg by other means and give the
 * answer to TAVO_TSP_VerifyResMsg.  Each wait lasts at most TSA_TIME_OUT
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

/* A token's fields as texts into eight caller buffers, EACH OF WHICH MUST
 * HOLD nBufLen BYTES: every buffer is zeroed over nBufLen bytes before it
 * is filled, so an array smaller than nBufLen is overrun.  None may be
 * null.  The token's signature is verified; its signer is not judged here
 * (TAVO_TSP_VerifyToken2 does).
 *   pszCN         the value of the first item of the signer's subject name
 *                 as shown ("Claims TSA" for cn=Claims TSA,o=Claims,c=KR).
 *   pszDN         the signer's subject name as text.
 *   pszPolicy, pszHashAlg  OID texts of blank-separated arcs.
 *   pszHashValue, pszSerialNum, pszNonce  lower-case hexadecimal (the
 *                 serial and nonce without a sign octet; empty nonce text
 *                 when the token has none).
 *   pszGenTime    genTime in local time, YYYYMMDDhhmmss followed, when it
 *                 has one, by "." and its fraction up to microseconds
 *                 without trailing zeros (".5").
 * Every text must fit with its terminating zero, else 1004 and no buffer
 * is written.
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
/* Deletes a certificate.  1411 it cannot be deleted (a missing file too,
 * and on medium 1 anything but a regular file: a folder or a link stays). */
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
 * initialise; 1406 no module loaded.  A refused list leaves no session
 * object.  The calls that work in a session (Login and the certificate
 * and key calls) give 8021 until TAVO_HSM_OpenSession opened one. */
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
 * certificate and the key's VID random if it has one.  A token that does
 * not keep the private key sensitive and unextractable is asked to set
 * both afterwards; one that refuses gets the pair taken back (8017).  1006
 * either missing; 1303 the key does not belong to the certificate; 1200 a bad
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

/* ---- validation server and identity verification ----
 * The integrated validation server answers two questions in a signed XML
 * message over HTTP/1.0: is a certificate valid (TAVO_CERT_VerifyByZIZ),
 * and does it belong to the holder of a resident or business registration
 * number (TAVO_VID_VerifyByZIZ).  pszConfFilePath names a settings file
 * whose [ZIZ] section gives IP and PORT of the server (2112, 2113 when
 * missing), SVR_KM_CERT_URL, the ldap://host[:port]/DN of the directory
 * entry publishing the server's signing certificate ("signcertificate")
 * and key-management certificate ("usercertificate") (2114 when missing),
 * and TIME_OUT, the seconds each step of the exchange may wait (600 when
 * absent; read once per context).  The two certificates are kept in the
 * cache directory ("cache/ZIZ/ZIZ_SignCert.der", "cache/ZIZ/ZIZ_KmCert.der")
 * until their notAfter, whatever TAVO_CERT_SetVerifyEnv says of the cache.
 * Before they are used, their path must lead to one of the context's
 * trusted roots (TAVO_CERT_AddTrustedCert; CA certificates from
 * TAVO_API_SetCaPubs, else as for TAVO_CERT_Verify).
 * An answer is believed only when its signed ZIZ element digests to its
 * DigestValue, its signature verifies with the certificate it names, and
 * that certificate is the one the directory publishes (2117 otherwise,
 * after one fresh directory fetch); the result is read from inside the
 * signed element alone.  A malformed, altered or foreign answer (another
 * nonce, another message type) gives 2103 with the reason in its text;
 * 2100 the server cannot be reached, 2101 the request cannot be sent,
 * 2102 the answer cannot be received (or announces more than 16 MiB), 1008
 * the server did not answer within TIME_OUT.  A result code of the server
 * other than 0 gives its mapped code (1215 revoked, 1203 expired, 1233 path
 * failure, 1700 not the holder, 2104-2111 server-side refusals, ...) and
 * the text "... <ziz> respcode=N,respdesc=TEXT" with the server's own
 * code and description.
 * Identity verification data (VID): a certificate of the Korean profile
 * may carry in its subjectAltName a hash of the holder's number and of a
 * random value R kept as an attribute of the holder's private key.  The
 * number is given as text (pszIDN, digits as issued); R as bytes, by
 * length.  Neither appears in any error text, log or cache file. */

/* Asks the validation server whether the DER certificate pCert is valid.
 * pMyCert: the requester's DER certificate, sent with the request.  0 when
 * the server answered that the certificate is valid. */
TAVO_API int TAVO_CERT_VerifyByZIZ(TAVO_CTX* ctx, const char* pszConfFilePath, TAVO_BINSTR* pCert,
                                   TAVO_BINSTR* pMyCert);
/* The VID random value R out of the holder's decrypted PKCS#8
 * PrivateKeyInfo pPriKey (attribute 1.2.410.200004.10.1.1.3) into pRandom.
 * 1702: the key holds no random value; 1305: not a decrypted private key
 * (an EncryptedPrivateKeyInfo); 1300: another fault of the key. */
TAVO_API int TAVO_VID_GetRandomFromPriKey(TAVO_CTX* ctx, TAVO_BINSTR* pPriKey, TAVO_BINSTR* pRandom);
/* Checks locally that the DER certificate pCert belongs to the holder of
 * the number pszIDN, whose random value is pRandom.  0 when it does; 1700
 * when the number or R differ; 1701 the certificate carries no identity
 * data; 1245 not a certificate; 1200 another fault of the certificate. */
TAVO_API int TAVO_VID_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pRandom, const char* pszIDN);
/* Checks that the DER certificate pCert belongs to the holder of the number
 * pszIDN: locally when pRandom (may be null or empty) holds R and the
 * certificate carries identity data (0, or 1700 final: the server is not
 * asked), otherwise by asking the validation server, to which the number
 * goes encrypted (RSA PKCS#1 v1.5) to its key-management certificate (1245
 * when that certificate is unusable or does not lead to a trusted root).
 * pMyCert: the requester's DER certificate.  Codes as above; 1700 also when
 * the server says the number is not the holder's (its code 20004). */
TAVO_API int TAVO_VID_VerifyByZIZ(TAVO_CTX* ctx, const char* pszConfFilePath, TAVO_BINSTR* pCert,
                                  TAVO_BINSTR* pRandom, const char* pszIDN, TAVO_BINSTR* pMyCert);

/* ---- challenge-response authentication (SIGEA) ----
 * Entity authentication by signature in three steps between a server and
 * a client that both use this library.  The server makes a challenge
 * (TAVO_SIGEA_MakeChallenge) and keeps it; the client answers with a
 * response signed by its key (TAVO_SIGEA_MakeResponse); the server checks
 * the response against the challenge it sent (TAVO_SIGEA_VerifyResponse)
 * and obtains the client's certificate, which it then validates itself
 * (TAVO_CERT_Verify) before trusting the client's identity.  The library
 * keeps nothing between the steps.
 * Challenge: the DER SEQUENCE { OCTET STRING Rb } with a 16-byte random Rb
 * (20 bytes: 30 12 04 10 Rb).  Response: the DER SEQUENCE { OCTET STRING
 * Ra (16 random bytes), OCTET STRING "client", AlgorithmIdentifier (the
 * key's algorithm with SHA-1, with the key's parameters), BIT STRING
 * signature, Certificate }, the signature being over Ra || Rb || "client".
 * Codes of the family: 4000 the challenge is not of that form, 4001 the
 * response cannot be built, 4002 the response is not of that form. */

/* A new challenge into pChallenge.  1815: no random value could be drawn. */
TAVO_API int TAVO_SIGEA_MakeChallenge(TAVO_CTX* ctx, TAVO_BINSTR* pChallenge);
/* The client's response to the challenge pChallenge (as received from the
 * server), signed with pPriKey, the decrypted PKCS#8 PrivateKeyInfo of the
 * DER signing certificate pCert (RSA PKCS#1 v1.5, KCDSA or ECDSA as the key
 * is), into pResponse.  1510: pCert does not allow digital signatures
 * (1245/1200: not a readable certificate); 1814: pPriKey is not pCert's
 * key; 1305: pPriKey is not a decrypted private key; 1809: the signature
 * cannot be made. */
TAVO_API int TAVO_SIGEA_MakeResponse(TAVO_CTX* ctx, TAVO_BINSTR* pChallenge, TAVO_BINSTR* pCert,
                                     TAVO_BINSTR* pPriKey, TAVO_BINSTR* pResponse);
/* Checks the client's response pResponse against pChallenge, the challenge
 * this server sent; on success pCert receives the client's DER certificate
 * from the response (not validated here).  1810: the signature does not
 * verify (a response to another challenge, or signed by another key). */
TAVO_API int TAVO_SIGEA_VerifyResponse(TAVO_CTX* ctx, TAVO_BINSTR* pResponse, TAVO_BINSTR* pChallenge,
                                       TAVO_BINSTR* pCert);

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
 * Returns 0, 1006, 1510 (the certificate may not sign), 1814 (pPriKey is
 * not pCert's key), 1200, 1305 (no decrypted key), 1816 (a key neither RSA
 * nor EC), 1300, 1242 (time text, or a time outside 1950-2049), 1520 (the
 * message cannot be built). */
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
 *                      of 1024 bits (the format holds an encrypted key of
 *                      at most 255 bytes: a key of 2048 bits or more gives
 *                      1522, and so does one of a size the library does
 *                      not compute with, 1536 or 2040), a
 *                      subjectKeyIdentifier of at most 20 bytes, a
 *                      keyUsage (if any) with keyEncipherment or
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
