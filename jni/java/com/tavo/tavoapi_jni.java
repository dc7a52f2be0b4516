package com.tavo;

import com.tavo.tavoapi.TavoApi;

/**
 * The flat binding: one native per C function of the library, named after
 * it ({@code _CMS_MakeSignedData} calls {@code TAVO_CMS_MakeSignedData});
 * the C header {@code zadadod_ed.h} documents each function, its codes and
 * its texts, and the comments here say what the Java side adds.
 *
 * <p>Every native makes one API context for its call (on the work
 * directory of {@link TavoApi#_setWorkDir}, or the one it is given) and
 * finishes it before it returns: nothing but the work directory is kept
 * between calls, so a request made by one native cannot be answered in
 * another ({@link #_TSP_GetToken} runs the whole time-stamp exchange in one
 * call).  A native returns 0 or the failing code and never throws.
 *
 * <p>Results land in the public fields of this object, named at each
 * native; without a name the result is {@link #baReturnArray} (bytes),
 * {@link #sReturnString} (a text) or {@link #nReturnInt} (a number).  On a
 * failure {@link #baReturnArray} holds the fixed text of the code and
 * {@link #bDetailErrMsg} "ErrCode=%d,ErrMsg=%s" with the text the context
 * kept (CP949 bytes).  Read a result field only after the native returned
 * 0: a success does not clear the fields an earlier failure wrote, and a
 * failure leaves the other result fields as an earlier call wrote them.
 *
 * <p>Codes of the binding itself: 5000 a field of this class is missing
 * (a stripped or altered class), 5002 a callback method is missing or
 * threw, 5003 an array or byte string could not be had, 5004 the object's
 * class could not be had.  Every other code is the C function's.
 *
 * <p>Threads: one object per thread.  The natives themselves share nothing
 * (each opens its own context), but the fields of one object are written
 * by whatever native runs on it, so two threads calling natives on the same
 * object overwrite each other's results.
 *
 * <p>Strings cross as CP949 (passwords, texts, times, policies) or, for
 * paths and URLs, as the file system's UTF-8; a null String is an empty
 * text and a null array empty bytes.  Texts the library returns are CP949:
 * {@code new String(bytes, "x-windows-949")} reads them.  Hash numbers: 1
 * SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256 (0 where a native allows it: the hash
 * of the certificate's own signature).  Symmetric numbers: 16 DES, 32 triple
 * DES, 48 SEED, 64 NEAT, 80 ARIA.
 */
public class tavoapi_jni {
    static {
        TavoApi.load();
    }

    // Results.
    /** The default byte result; on a failure, the fixed text of the code (CP949). */
    public byte[] baReturnArray;
    /** The default text result. */
    public String sReturnString;
    /** The default number result. */
    public int nReturnInt;
    /** On a failure: "ErrCode=%d,ErrMsg=%s" with the context's text (CP949). */
    public byte[] bDetailErrMsg;
    /** The text of {@link #_API_Init} for a work directory it refused. */
    public byte[] errBuff;

    // Results of the CMS natives.
    /** The content of a verified or opened message. */
    public byte[] baData;
    /** The (first) signer's certificate, DER. */
    public byte[] baSignerCert;
    /** The first signer's signing time, local YYYYMMDDhhmmss (empty without one). */
    public String sSignTime;
    /** The number of signers of {@link #_CMS_ProcessSignedData2}. */
    public int nSignerCnt;
    /** Base64 texts of the signers' certificates (_CMS_ProcessSignedData2). */
    public String[] signerCerts;
    /** Signing times "YYYYMMDDhhmmss" (local time) of the signers. */
    public String[] signTimes;

    // The session key of the enveloping natives.
    /** The symmetric number of the key the message used. */
    public int nSymAlg;
    /** The content key the message used. */
    public byte[] baKey;
    /** The IV the message used. */
    public byte[] baIV;

    // Time-stamping results.
    /** The time-stamp token, the DER of its ContentInfo. */
    public byte[] baToken;
    /** The certificate of the authority that signed the token. */
    public byte[] baTSACert;
    /** Token fields of {@link #_TSP_GetTokenInfo}: the value of the first item of the signer's name. */
    public String sTCN;
    /** The signer's name as text ("cn=...,o=...,c=KR"). */
    public String sTDN;
    /** The policy, OID arcs separated by blanks. */
    public String sTPolicy;
    /** The imprint's hash algorithm, OID arcs separated by blanks. */
    public String sTHashAlg;
    /** The imprint, lower-case hexadecimal. */
    public String sTHashValue;
    /** The serial number, lower-case hexadecimal. */
    public String sTSerialNum;
    /** genTime, local YYYYMMDDhhmmss[.fraction]. */
    public String sTGenTime;
    /** The nonce, lower-case hexadecimal (empty without one). */
    public String sTNonce;

    // Settings read by the signing, CRL and directory natives.
    /** The option word (0: the library's default, 0x22). */
    public int option;
    /** The configuration file, or null. */
    public String confFile;
    /** CA certificates (SEQUENCE OF Certificate), or null. */
    public byte[] capubs;
    /**
     * Base64 certificates joined by "$": the roots a time-stamping
     * authority must chain to (read by the time-stamping natives).
     */
    public String trustedRoots;

    /**
     * Called by {@link #_CMS_ProcessSignedData2} with the signers'
     * certificates; keeps them in {@link #signerCerts}.
     *
     * @param certs one Base64 certificate per signer
     */
    public void setSignerCerts(String[] certs) {
        signerCerts = certs;
    }

    /**
     * Called by {@link #_CMS_ProcessSignedData2} with the signing times;
     * keeps them in {@link #signTimes}.
     *
     * @param times one local YYYYMMDDhhmmss per signer (empty without one)
     */
    public void setSignTimes(String[] times) {
        signTimes = times;
    }

    // ---- API

    /**
     * Sets the process's work directory, as {@link TavoApi#_setWorkDir}: the
     * first call with a path of fewer than 1024 bytes sets it; later calls
     * keep it and return 0 too.
     *
     * @param workDir the folder under which the library keeps its cache
     * @return 0; 1 for a path of 1024 bytes or more, with the text in
     *         {@link #errBuff} (the directory stays unset)
     */
    public native int _API_Init(String workDir);

    /**
     * The library's version text, "V1.5.0.0", into {@link #baReturnArray}.
     *
     * @return 0
     */
    public native int _API_GetVersion();

    /**
     * The two lines of TAVO_API_GetInfo (CP949) into {@link #baReturnArray}.
     *
     * @param workDir the work directory of the call (null or empty: the
     *        process's)
     * @return 0 or the code of TAVO_API_GetInfo
     */
    public native int API_GetInfo(String workDir);

    // ---- certificates: each loads the certificate, reads one field and
    // writes it on success; codes as TAVO_CERT_Load and the getter (1245 not
    // a certificate, 1200 it does not decode, 1202 no such extension)

    /**
     * The value of the subject's first RDN as shown, into {@link #baReturnArray} (CP949).
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetUID
     */
    public native int CERT_GetUID(byte[] cert);

    /**
     * The serial number as lower-case hexadecimal into {@link #sReturnString}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetSerialNum
     */
    public native int CERT_GetSerialNum(byte[] cert);

    /**
     * The issuer's name ("cn=...,o=...,c=KR") into {@link #baReturnArray} (CP949).
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetIssuerName
     */
    public native int CERT_GetIssuerName(byte[] cert);

    /**
     * The subject's name ("cn=...,o=...,c=KR") into {@link #baReturnArray} (CP949).
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetSubjectName
     */
    public native int CERT_GetSubjectName(byte[] cert);

    /**
     * "notBefore ~ notAfter" in local time into {@link #sReturnString}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetValidity
     */
    public native int CERT_GetValidity(byte[] cert);

    /**
     * The public-key algorithm's name ("rsaEncryption", ...) into {@link #sReturnString}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetPubKeyAlg
     */
    public native int CERT_GetPubKeyAlg(byte[] cert);

    /**
     * The key usage bits by name into {@link #baReturnArray}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetKeyUsage (1202 without the extension)
     */
    public native int CERT_GetKeyUsage(byte[] cert);

    /**
     * The policy OIDs, dotted and joined by ", ", into {@link #sReturnString}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetCertPolicyID
     */
    public native int CERT_GetCertPolicyID(byte[] cert);

    /**
     * "CA : TRUE" or "CA : FALSE" (with the path length) into {@link #baReturnArray}.
     *
     * @param cert the certificate, DER
     * @return 0 or the code of TAVO_CERT_GetBasicConstraints
     */
    public native int CERT_GetBasicConstraints(byte[] cert);

    /**
     * The days left before the certificate expires into {@link #nReturnInt}.
     *
     * @param cert the certificate, DER
     * @param threshold warn when fewer days are left (0 or more)
     * @return 0; 1248 fewer days left than threshold (then nothing is
     *         written); 1203 expired; 1245/1200 not a readable certificate
     */
    public native int CERT_GetRemainDays(byte[] cert, int threshold);

    /**
     * Appends a certificate to a list; the new list into {@link #baReturnArray}.
     *
     * @param cert the certificate to add, DER
     * @param certList a SEQUENCE OF Certificate, or null or empty to start one
     * @return 0 or the code of TAVO_CERT_AddCert (1247 not a list)
     */
    public native int CERT_AddCert(byte[] cert, byte[] certList);

    /**
     * The number of certificates of a list into {@link #nReturnInt}.
     *
     * @param certList a SEQUENCE OF Certificate
     * @return 0 or 1247 (not a list)
     */
    public native int _CERT_GetCertCount(byte[] certList);

    /**
     * Certificate index (0-based) of a list into {@link #baReturnArray}.
     *
     * @param certList a SEQUENCE OF Certificate
     * @param index the position, 0 to the count - 1
     * @return 0, 1205 (index not below the count) or 1247 (not a list)
     */
    public native int _CERT_GetCert(byte[] certList, int index);

    /**
     * Validates a certificate with its path and revocation status, as
     * TAVO_CERT_SetVerifyEnv, TAVO_CERT_AddTrustedCert, TAVO_API_SetCaPubs
     * and TAVO_CERT_Verify in one context.  Nothing is written on success;
     * the result is the code.
     *
     * <pre>
     * tavoapi_jni j = new tavoapi_jni();
     * int rc = j.CERT_Verify(null, Base64.getEncoder().encodeToString(root), caPubs,
     *                        1, 0x4, true, null, null, signerCert, 1, null, "settings.ini", false, null, null);
     * </pre>
     *
     * @param workDir the work directory of the call, whose cache holds the
     *        CRLs (null or empty: the process's)
     * @param trustedRoots the trusted roots: Base64 DER certificates joined
     *        by "$" (required: 1225 without)
     * @param caPubs the CA certificates of the path, root included, as one
     *        SEQUENCE OF Certificate; null or empty: the cache, then the
     *        directory entries of the settings file
     * @param range 1 full path validation (0x8 added: the strict end-entity
     *        profile); 0 keeps the default, 1
     * @param revocation 1 OCSP for the end entity with its CRL as fallback
     *        and CRLs for the CAs; 0x2 the CAs' CRLs; 0x4 the end entity's
     *        CRL; 0x10 none; 0 keeps the default, 1
     * @param useCache true reads and writes the cache directory
     * @param verifyTime the time to judge at, a time text ("2026-01-02
     *        03:04:05", local); null or empty: now
     * @param ocspUrl the OCSP responder when the certificate names none
     *        (prefixed "[UseThisURLFirst]": before the certificate's own);
     *        null or empty: none
     * @param cert the certificate to validate, DER
     * @param certType 1 signing, 2 key management, 3 OCSP responder, 4
     *        time-stamping authority
     * @param policies dotted policy OIDs separated by ";" the path must
     *        allow, or null
     * @param confFile the settings file (required: 1006 without; a file
     *        holding "[VALIDATOIN_OPTION]" alone serves a validation
     *        from caPubs and the cache)
     * @param signOcspReq true signs the OCSP request with myCert and myKey
     * @param myCert the requester's certificate, DER, when signOcspReq
     * @param myKey its decrypted PKCS#8 PrivateKeyInfo, when signOcspReq
     * @return 0 when the path is valid and nothing was revoked, else the
     *         code of TAVO_CERT_Verify (1224 no path, 1225 no trusted root,
     *         1233-1238 the path fails, 1215 revoked, 2011 no directory
     *         entry where one was needed, ...) or 1242 for verifyTime
     */
    public native int CERT_Verify(String workDir, String trustedRoots, byte[] caPubs, int range, int revocation,
                                  boolean useCache, String verifyTime, String ocspUrl, byte[] cert, int certType,
                                  String policies, String confFile, boolean signOcspReq, byte[] myCert,
                                  byte[] myKey);

    /**
     * A standalone OCSP check, which the library does not offer.
     *
     * @param cert the certificate
     * @param signerCert the requester's certificate
     * @param signerKey the requester's key
     * @param url the responder
     * @return 1007, always
     */
    public native int _CERT_CheckStatByOCSP(byte[] cert, byte[] signerCert, byte[] signerKey, String url);

    /**
     * Checks a certificate against its CRL (from the cache of the process's
     * work directory, or the directory), after building its path from
     * {@link #capubs}; reads {@link #confFile} too.  The revocation time
     * YYYYMMDDhhmmssZ into {@link #sReturnString} (empty when not listed),
     * the CRL reason into {@link #nReturnInt} (-1 when not listed).
     *
     * @param cert the certificate, DER
     * @return 0 also for a listed certificate (read {@link #nReturnInt}),
     *         else the code of TAVO_CERT_CheckStatByCRL
     */
    public native int _CERT_CheckStatByCRL(byte[] cert);

    // ---- CMS signing

    /**
     * Signs data into a SignedData with the content embedded, into
     * {@link #baReturnArray}.  Reads {@link #option} (0x200 a ContentInfo,
     * 0x400 the CA certificates), {@link #confFile} and {@link #capubs}.
     *
     * @param cert the signer's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo, DER
     * @param data the content
     * @param signTime the signing time, a time text; null or empty: now
     * @param hash the hash number; 0: that of the certificate's signature
     * @return 0 or the code of TAVO_CMS_MakeSignedData (1510 the
     *         certificate may not sign, 1305 not a decrypted key, 1803 the
     *         hash number)
     */
    public native int _CMS_MakeSignedData(byte[] cert, byte[] key, byte[] data, String signTime, int hash);

    /**
     * Adds a signer to a SignedData with embedded content; the message into
     * {@link #baReturnArray}.  Settings as {@link #_CMS_MakeSignedData}.
     *
     * @param cert the new signer's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo, DER
     * @param signedData the message
     * @param signTime the signing time, a time text; null or empty: now
     * @param hash the hash number; 0: that of the certificate's signature
     * @return 0 or the code of TAVO_CMS_MakeSignedDataWithAddSigner
     */
    public native int _CMS_MakeSignedDataWithAddSigner(byte[] cert, byte[] key, byte[] signedData, String signTime,
                                                       int hash);

    /**
     * Verifies every signer of a message with embedded content: the content
     * into {@link #baData}, the first signer's certificate into
     * {@link #baSignerCert}, its signing time into {@link #sSignTime}.  The
     * signer's certificate is not validated: give it to
     * {@link #CERT_Verify}.
     *
     * @param signedData the message, bare or in a ContentInfo
     * @return 0 or the code of TAVO_CMS_ProcessSignedData (1500 it does not
     *         verify, 1506 no signer certificate)
     */
    public native int _CMS_ProcessSignedData(byte[] signedData);

    /**
     * As {@link #_CMS_ProcessSignedData}, for every signer: the content into
     * {@link #baReturnArray}, the number of signers into
     * {@link #nSignerCnt}, their certificates (Base64) and signing times
     * through {@link #setSignerCerts} and {@link #setSignTimes}.
     *
     * @param signedData the message, bare or in a ContentInfo
     * @return 0 or the code of TAVO_CMS_ProcessSignedData2; 5002 when a
     *         callback is missing or threw
     */
    public native int _CMS_ProcessSignedData2(byte[] signedData);

    // ---- Base64

    /**
     * The Base64 text of data (no line breaks) into {@link #sReturnString}.
     *
     * @param data the bytes (not empty: 1006)
     * @return 0 or the code of TAVO_BASE64_Encode
     */
    public native int _BASE64_Encode(byte[] data);

    /**
     * The bytes of a Base64 text into {@link #baReturnArray}.
     *
     * @param text whole Base64, no blanks or line breaks (1901 otherwise)
     * @return 0 or the code of TAVO_BASE64_Decode
     */
    public native int _BASE64_Decode(String text);

    // ---- directory: each reads confFile (with the directory's time-out)
    // and writes the value into baReturnArray

    /**
     * The value of a data type at an ldap:// URL.
     *
     * @param dataType 1 CA certificate, 2 signing certificate, 3 encryption
     *        certificate, 5 ARL, 6 CRL, 7 delta CRL, 8 trust list, 9 WTLS
     *        certificate
     * @param url ldap://host[:port]/DN
     * @return 0 or the code of TAVO_LDAP_GetDataByURL (2003, 2004-2009)
     */
    public native int _LDAP_GetDataByURL(int dataType, String url);

    /**
     * The first value of any attribute at an ldap:// URL.
     *
     * @param attribute the attribute's name
     * @param url ldap://host[:port]/DN
     * @return 0 or the code of TAVO_LDAP_GetAnyDataByURL
     */
    public native int _LDAP_GetAnyDataByURL(String attribute, String url);

    /**
     * The CRL (a CA's ARL) of a certificate, from its distribution points.
     *
     * @param cert the certificate, DER
     * @return 0, 1207 (no distribution point) or 2010 (none answered)
     */
    public native int _LDAP_GetCRLByCert(byte[] cert);

    /**
     * The CA certificates above a certificate from the directory entries of
     * a settings file, root first, as one SEQUENCE OF Certificate.
     *
     * @param cert the certificate, DER
     * @param confPath the settings file, used when {@link #confFile} names none
     * @return 0 or the code of TAVO_LDAP_GetCertPath (2011-2013, 1243)
     */
    public native int _LDAP_GetCertPath(byte[] cert, String confPath);

    // ---- validation server and identity verification

    /**
     * Asks the validation server whether a certificate is valid; on 0 the
     * certificate is echoed into {@link #baReturnArray}.
     *
     * @param workDir the work directory of the call (null: the process's)
     * @param confFile the settings file with the [ZIZ] section
     * @param cert the certificate to check, DER
     * @param myCert the requester's certificate, DER
     * @return 0 or the code of TAVO_CERT_VerifyByZIZ
     */
    public native int CERT_VerifyByZIZ(String workDir, String confFile, byte[] cert, byte[] myCert);

    /**
     * The identity-verification random of a private key into {@link #baReturnArray}.
     *
     * @param key a decrypted PKCS#8 PrivateKeyInfo
     * @return 0, 1702 (no random value), 1305 or 1300
     */
    public native int _VID_GetRandomFromPriKey(byte[] key);

    /**
     * Checks locally that a certificate belongs to the holder of a number.
     *
     * @param cert the certificate, DER
     * @param random the random value kept with the holder's key
     * @param idn the resident or business registration number the
     *        certificate's holder claims (digits as issued)
     * @return 0 when it does; 1700 it does not; 1701 no identity data
     */
    public native int VID_Verify(byte[] cert, byte[] random, String idn);

    /**
     * Checks that a certificate belongs to the holder of a number: locally
     * when random is given and the certificate carries the data, else by
     * asking the validation server.  On 0 the certificate is echoed into
     * {@link #baReturnArray}.
     *
     * @param workDir the work directory of the call (null: the process's)
     * @param confFile the settings file with the [ZIZ] section
     * @param cert the certificate, DER
     * @param random the holder's random value, or null
     * @param idn the registration number
     * @param myCert the requester's certificate, DER
     * @return 0 or the code of TAVO_VID_VerifyByZIZ (1700 not the holder)
     */
    public native int VID_VerifyByZIZ(String workDir, String confFile, byte[] cert, byte[] random, String idn,
                                      byte[] myCert);

    // ---- challenge-response authentication

    /**
     * A new challenge (20 bytes of DER) into {@link #baReturnArray}.
     *
     * @return 0 or 1815
     */
    public native int _SIGEA_MakeChallenge();

    /**
     * The client's signed response to a challenge into {@link #baReturnArray}.
     *
     * @param challenge the challenge as received
     * @param cert the client's signing certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @return 0, 4000 (not a challenge), 1510, 1305, 1809
     */
    public native int _SIGEA_MakeResponse(byte[] challenge, byte[] cert, byte[] key);

    /**
     * Checks a response against the challenge this server sent; the
     * certificate of the client that answered into {@link #baReturnArray}
     * (not validated: give it to {@link #CERT_Verify}).
     *
     * @param response the client's response
     * @param challenge the challenge sent
     * @return 0, 4002 (not a response) or 1810 (it does not verify)
     */
    public native int _SIGEA_VerifyResponse(byte[] response, byte[] challenge);

    // ---- private keys (passwords cross as CP949)

    /**
     * Encrypts a PrivateKeyInfo under a password; the EncryptedPrivateKeyInfo
     * into {@link #baReturnArray}.
     *
     * @param symAlg 16, 32, 48, 80 (PBES2 with DES, triple DES, SEED, ARIA)
     *        or 64 (NEAT under the national scheme)
     * @param password the password
     * @param key the decrypted PKCS#8 PrivateKeyInfo
     * @return 0, 1800 (symAlg), 1305 (not a PrivateKeyInfo), 1302
     */
    public native int _PRIKEY_Encrypt(int symAlg, String password, byte[] key);

    /**
     * Decrypts an EncryptedPrivateKeyInfo; the PrivateKeyInfo into
     * {@link #baReturnArray}.  The schemes read are those of
     * TAVO_PRIKEY_Decrypt (not AES: openssl pkcs8 -v2 des3 writes one).
     *
     * @param password the password
     * @param encKey the EncryptedPrivateKeyInfo, DER
     * @return 0, 1306 (not encrypted), 1301 (wrong password), 1304
     */
    public native int _PRIKEY_Decrypt(String password, byte[] encKey);

    /**
     * Re-encrypts an EncryptedPrivateKeyInfo under a new password; the new
     * one into {@link #baReturnArray}.
     *
     * @param oldPassword the password it has
     * @param newPassword the password it gets
     * @param encKey the EncryptedPrivateKeyInfo, DER
     * @return 0, 1301 (wrong old password), 1304, 1302
     */
    public native int _PRIKEY_ChangePasswd(String oldPassword, String newPassword, byte[] encKey);

    /**
     * Whether a private key belongs to a certificate.
     *
     * @param cert the certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @return 0 when it does, 1303 otherwise
     */
    public native int _PRIKEY_CheckKeyPair(byte[] cert, byte[] key);

    // ---- cryptography

    /**
     * Random bytes into {@link #baReturnArray}.
     *
     * @param length how many (1 or more)
     * @return 0, 1006 or 1815
     */
    public native int _CRYPT_GenRandom(int length);

    /**
     * A fresh key and IV for a cipher into {@link #nSymAlg}, {@link #baKey}
     * and {@link #baIV}.
     *
     * @param symAlg the symmetric number
     * @return 0, 1800 (unknown number) or 1815
     */
    public native int _CRYPT_GenKeyAndIV(int symAlg);

    /**
     * Encrypts data in CBC mode with PKCS#5 padding; the ciphertext into
     * {@link #baReturnArray}.
     *
     * @param symAlg the symmetric number
     * @param key the key (8, 24 or 16 bytes as the cipher needs: 1801)
     * @param iv the IV (8 or 16 bytes: 1802)
     * @param data the plaintext
     * @return 0 or the code of TAVO_CRYPT_SetKeyAndIV and TAVO_CRYPT_Encrypt
     */
    public native int CRYPT_Encrypt(int symAlg, byte[] key, byte[] iv, byte[] data);

    /**
     * The reverse of {@link #CRYPT_Encrypt}; the plaintext into {@link #baReturnArray}.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param data the ciphertext
     * @return 0, 1807 (a wrong key or a cut ciphertext), or the codes of
     *         TAVO_CRYPT_SetKeyAndIV
     */
    public native int CRYPT_Decrypt(int symAlg, byte[] key, byte[] iv, byte[] data);

    /**
     * Encrypts the file inPath into outPath as {@link #CRYPT_Encrypt} does;
     * outPath appears only on success.  Nothing is written into the fields.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param inPath the file to read
     * @param outPath the file to write
     * @return 0, 1402 (inPath cannot be read), 1403 (outPath cannot be
     *         written) or the codes of {@link #CRYPT_Encrypt}
     */
    public native int CRYPT_Encrypt_File(int symAlg, byte[] key, byte[] iv, String inPath, String outPath);

    /**
     * The reverse of {@link #CRYPT_Encrypt_File}.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param inPath the ciphertext file
     * @param outPath the plaintext file to write
     * @return 0, 1807, 1402, 1403
     */
    public native int CRYPT_Decrypt_File(int symAlg, byte[] key, byte[] iv, String inPath, String outPath);

    /**
     * Signs data (RSA PKCS#1 v1.5, KCDSA or ECDSA as the key is); the
     * signature into {@link #baReturnArray}.
     *
     * @param cert the signer's certificate (needed for KCDSA keys), or null
     * @param key the decrypted PKCS#8 PrivateKeyInfo
     * @param hash the hash number
     * @param data the data
     * @return 0, 1808 (a KCDSA key without cert), 1305, 1809
     */
    public native int _CRYPT_Sign(byte[] cert, byte[] key, int hash, byte[] data);

    /**
     * Whether signature is the signature of data by the key of cert.
     *
     * @param cert the signer's certificate, DER
     * @param hash the hash number
     * @param data the data
     * @param signature the signature
     * @return 0 when it verifies, 1810 otherwise
     */
    public native int _CRYPT_Verify(byte[] cert, int hash, byte[] data, byte[] signature);

    /**
     * RSA encryption; the result into {@link #baReturnArray}.  With keyType
     * 2 the public key encrypts under RSAES-OAEP unless option holds 0x1
     * (the default word 0x22 holds 0x2).
     *
     * @param keyType 1: key is a decrypted PKCS#8 private key (PKCS#1 v1.5
     *        type 1); 2: key is a certificate
     * @param key the key, as keyType says
     * @param data the data (it must fit the key: 1806)
     * @param option merged into the option word (0 keeps the default)
     * @return 0, 1817 (keyType), 1305, 1806
     */
    public native int CRYPT_AsymEncrypt(int keyType, byte[] key, byte[] data, int option);

    /**
     * The reverse of {@link #CRYPT_AsymEncrypt}; the result into {@link #baReturnArray}.
     *
     * @param keyType 1: key is the decrypted PKCS#8 private key; 2: key is
     *        a certificate (recovers what a private key encrypted)
     * @param key the key, as keyType says
     * @param data the ciphertext
     * @param option merged into the option word (OAEP unless 0x1)
     * @return 0, 1814 (the key could not decrypt), 1807, 1817, 1305
     */
    public native int CRYPT_AsymDecrypt(int keyType, byte[] key, byte[] data, int option);

    /**
     * The digest of data into {@link #baReturnArray}.
     *
     * @param hash the hash number
     * @param data the data
     * @return 0, 1803 (hash number) or 1811
     */
    public native int _CRYPT_Hash(int hash, byte[] data);

    /**
     * The HMAC of data into {@link #baReturnArray}.
     *
     * @param macAlg 1 HMAC-SHA1, 3 HMAC-SHA256
     * @param secretKey the key, as CP949 bytes
     * @param data the data
     * @return 0, 1804 (macAlg) or 1813
     */
    public native int _CRYPT_GenMAC(int macAlg, String secretKey, byte[] data);

    /**
     * Whether mac is the HMAC of data.
     *
     * @param macAlg 1 HMAC-SHA1, 3 HMAC-SHA256
     * @param secretKey the key, as CP949 bytes
     * @param data the data
     * @param mac the MAC to check
     * @return 0 when it matches, 1812 otherwise, 1804
     */
    public native int _CRYPT_VerifyMAC(int macAlg, String secretKey, byte[] data, byte[] mac);

    // ---- external storage (medium 1: info is a file path; 2: info is the
    // PIN of the storage module at modulePath, loaded for the call and
    // unloaded after it); data types and codes as TAVO_STORAGE_

    /**
     * Reads a certificate into {@link #baReturnArray}.
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param dataType the item kind (1, 2, 16, 32 on a module)
     * @param modulePath the module (medium 2), or null
     * @return 0, 1400, 1404, 1405, 1408 (the module cannot be loaded)
     */
    public native int STORAGE_ReadCert(int medium, String info, int dataType, String modulePath);

    /**
     * Reads a private key into {@link #baReturnArray}: decrypted with
     * password, as stored without one.
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param password the key's password, or null
     * @param dataType the item kind
     * @param modulePath the module (medium 2), or null
     * @return 0, 1401, 1404, 1306, 1301, 1304
     */
    public native int STORAGE_ReadPriKey(int medium, String info, String password, int dataType, String modulePath);

    /**
     * Writes a certificate.
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param dataType the item kind
     * @param cert the certificate, DER
     * @param modulePath the module (medium 2), or null
     * @return 0 or 1412
     */
    public native int STORAGE_WriteCert(int medium, String info, int dataType, byte[] cert, String modulePath);

    /**
     * Writes a private key, encrypted here under password (or as given
     * without one).
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param password the password, or null (key is then an
     *        EncryptedPrivateKeyInfo)
     * @param dataType the item kind
     * @param symAlg the cipher of the encryption (16, 32, 48, 64, 80)
     * @param key the key
     * @param modulePath the module (medium 2), or null
     * @return 0, 1800, 1305, 1306, 1302, 1413
     */
    public native int STORAGE_WritePriKey(int medium, String info, String password, int dataType, int symAlg,
                                          byte[] key, String modulePath);

    /**
     * A whole file into {@link #baReturnArray}.
     *
     * @param path the file
     * @return 0, 1402 (cannot be read) or 1404 (empty)
     */
    public native int _STORAGE_ReadFile(String path);

    /**
     * Writes data as the whole file (missing folders are made).
     *
     * @param path the file
     * @param data the bytes
     * @return 0 or 1403
     */
    public native int _STORAGE_WriteFile(String path, byte[] data);

    /**
     * Deletes a certificate.
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param dataType the item kind
     * @param modulePath the module (medium 2), or null
     * @return 0 or 1411
     */
    public native int STORAGE_DeleteCert(int medium, String info, int dataType, String modulePath);

    /**
     * Deletes a private key once password opens it.
     *
     * @param medium 1 a file, 2 a storage module
     * @param info the file's path, or the module's PIN
     * @param password the key's password (required)
     * @param dataType the item kind
     * @param modulePath the module (medium 2), or null
     * @return 0, 1401, 1404, 1306, 1301, 1304, 1411
     */
    public native int STORAGE_DeletePriKey(int medium, String info, String password, int dataType,
                                           String modulePath);

    // ---- CMS enveloping (the session key used lands in nSymAlg, baKey, baIV)

    /**
     * An EnvelopedData of data for the holder of cert into
     * {@link #baReturnArray}; the content key into {@link #nSymAlg},
     * {@link #baKey}, {@link #baIV}.
     *
     * @param cert the recipient's certificate, DER
     * @param data the content
     * @param symAlg the symmetric number
     * @param option merged into the option word: 0 keeps the default
     *        (RSAES-OAEP, bare), 0x1 PKCS#1 v1.5, 0x200 a ContentInfo
     * @return 0 or the code of TAVO_CMS_MakeEnvelopedData (1511, 1200, 1800)
     */
    public native int CMS_MakeEnvelopedData(byte[] cert, byte[] data, int symAlg, int option);

    /**
     * As {@link #CMS_MakeEnvelopedData} for several recipients.
     *
     * @param certList the recipients' certificates as one SEQUENCE OF Certificate
     * @param data the content
     * @param symAlg the symmetric number
     * @param option as {@link #CMS_MakeEnvelopedData}
     * @return 0 or the code of TAVO_CMS_MakeEnvelopedDataWithMultiRecipients
     */
    public native int CMS_MakeEnvelopedDataWithMultiRecipients(byte[] certList, byte[] data, int symAlg, int option);

    /**
     * Opens an EnvelopedData: the content into {@link #baReturnArray}, the
     * content key into {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.
     *
     * @param cert the recipient's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param envData the message
     * @return 0 or the code of TAVO_CMS_ProcessEnvelopedData (1507 not for
     *         cert, 1814, 1807)
     */
    public native int _CMS_ProcessEnvelopedData(byte[] cert, byte[] key, byte[] envData);

    /**
     * A PKCS#7 SignedAndEnvelopedData into {@link #baReturnArray}, the
     * content key into {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.
     *
     * @param cert the signer's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param recCert the recipient's certificate, DER
     * @param data the content
     * @param symAlg the symmetric number
     * @param hash the hash number; 0: that of the signer certificate's signature
     * @return 0 or the code of TAVO_CMS_MakeSignedAndEnvData
     */
    public native int _CMS_MakeSignedAndEnvData(byte[] cert, byte[] key, byte[] recCert, byte[] data, int symAlg,
                                                int hash);

    /**
     * Opens a SignedAndEnvelopedData and verifies its signers: the content
     * into {@link #baData}, the first signer's certificate into
     * {@link #baSignerCert}, the content key into {@link #nSymAlg},
     * {@link #baKey}, {@link #baIV}.
     *
     * @param cert the recipient's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param sedData the message
     * @return 0 or the code of TAVO_CMS_ProcessSignedAndEnvData (1504 one
     *         not for cert, or a signature that does not verify)
     */
    public native int _CMS_ProcessSignedAndEnvData(byte[] cert, byte[] key, byte[] sedData);

    /**
     * An EncryptedData of data under the key and IV given, in a ContentInfo,
     * into {@link #baReturnArray}.
     *
     * @param symAlg the symmetric number
     * @param key the key
     * @param iv the IV
     * @param data the content
     * @return 0 or the codes of TAVO_CRYPT_SetKeyAndIV and TAVO_CMS_MakeEncryptedData
     */
    public native int CMS_MakeEncryptedData(int symAlg, byte[] key, byte[] iv, byte[] data);

    /**
     * Decrypts an EncryptedData: the content into {@link #baReturnArray},
     * cipher, key and IV into {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.
     *
     * @param key the raw key octets
     * @param encData the message
     * @return 0, 1515 (not an EncryptedData), 1807 (a wrong key), 1516
     */
    public native int _CMS_ProcessEncryptedData(byte[] key, byte[] encData);

    // ---- time-stamping (hash: 1 SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256; the
    // authority's certificate must chain to one of trustedRoots)

    /**
     * A TimeStampReq (signed when sign) into {@link #baReturnArray}.  The
     * request is kept in this call's context only: send it and verify the
     * answer with {@link #_TSP_GetToken}, which does all three in one call.
     *
     * @param data the data to be stamped
     * @param hash the imprint's hash number
     * @param policy the policy as OID arcs separated by blanks, or null
     * @param sign true signs the request with cert and key
     * @param cert the requester's certificate, when sign
     * @param key its decrypted PKCS#8 PrivateKeyInfo, when sign
     * @return 0 or the code of TAVO_TSP_MakeReqMsg
     */
    public native int _TSP_MakeReqMsg(byte[] data, int hash, String policy, boolean sign, byte[] cert, byte[] key);

    /**
     * Posts a request to an authority in the hexadecimal HTTP/1.0 form of
     * TAVO_TSP_SendAndRecv; the TimeStampResp into {@link #baReturnArray}.
     *
     * @param host the authority's host name or address
     * @param port its TCP port
     * @param reqMsg the request
     * @return 0, 1601 (connect), 1602 (send), 1603 (receive), 1008 (time-out)
     */
    public native int _TSP_SendAndRecv(String host, int port, byte[] reqMsg);

    /**
     * Checks a TimeStampResp against the request of this call's context,
     * which keeps none: a granted answer gives 1610.  Reads
     * {@link #trustedRoots} and {@link #capubs}.  Use {@link #_TSP_GetToken}.
     *
     * @param resMsg the TimeStampResp
     * @return 1610 for a granted response, else the code of
     *         TAVO_TSP_VerifyResMsg2 (1604, 1607, 1606, 1225)
     */
    public native int _TSP_VerifyResMsg(byte[] resMsg);

    /**
     * Request, exchange and verification in one call: the token into
     * {@link #baToken}, the authority's certificate into {@link #baTSACert}.
     * Reads {@link #trustedRoots} (required: 1225 without) and
     * {@link #capubs}; the authority's path is validated as by
     * {@link #CERT_Verify} (a certificate outliving its issuer fails).
     *
     * @param data the data to be stamped
     * @param hash the imprint's hash number
     * @param policy the policy as OID arcs separated by blanks, or null
     * @param sign true signs the request with cert and key
     * @param cert the requester's certificate, when sign
     * @param key its decrypted PKCS#8 PrivateKeyInfo, when sign
     * @param host the authority's host
     * @param port its port
     * @param confFile a settings file with [TSA] TSA_TIME_OUT, or null
     * @return 0 or the code of the step that failed (TAVO_TSP_MakeReqMsg,
     *         TAVO_TSP_SendAndRecv, TAVO_TSP_VerifyResMsg2)
     */
    public native int _TSP_GetToken(byte[] data, int hash, String policy, boolean sign, byte[] cert, byte[] key,
                                    String host, int port, String confFile);

    /**
     * Verifies a token against a document and a trusted authority
     * ({@link #trustedRoots}, {@link #capubs}).
     *
     * @param token the token, the DER of its ContentInfo
     * @param doc the document stamped
     * @return 0, 1609, 1606, 1614 (another document), 1225
     */
    public native int _TSP_VerifyToken(byte[] token, byte[] doc);

    /**
     * A token's fields as texts into {@link #sTCN}, {@link #sTDN},
     * {@link #sTPolicy}, {@link #sTHashAlg}, {@link #sTHashValue},
     * {@link #sTSerialNum}, {@link #sTGenTime} and {@link #sTNonce}.  Its
     * signature is verified, its signer not judged.
     *
     * @param token the token, the DER of its ContentInfo
     * @return 0 or the code of TAVO_TSP_GetTokenInfo
     */
    public native int _TSP_GetTokenInfo(byte[] token);

    // ---- WAP messages

    /**
     * A WAP SignedContent into {@link #baReturnArray}.
     *
     * @param cert the signer's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo (RSA or EC on the WTLS curves)
     * @param data the content, at most 65535 bytes
     * @param signTime local "YYYY-MM-DD hh:mm:ss" or YYYYMMDDhhmmss; null: now
     * @return 0 or the code of TAVO_WCMS_MakeSignedContent
     */
    public native int _WCMS_MakeSignedContent(byte[] cert, byte[] key, byte[] data, String signTime);

    /**
     * Verifies a SignedContent: the content into {@link #baData}, the
     * signer's certificate into {@link #baSignerCert}, the signing time
     * (local YYYYMMDDhhmmss) into {@link #sSignTime}.
     *
     * @param signedContent the message
     * @return 0, 1519, 1523, 1810
     */
    public native int _WCMS_ProcessSignedContent(byte[] signedContent);

    /**
     * A WAP EnvelopedData into {@link #baReturnArray}, the content key into
     * {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.
     *
     * @param recCert the recipient's certificate: an RSA key of 1024 bits
     * @param data the content
     * @param symAlg 32, 48 or 64
     * @return 0 or the code of TAVO_WCMS_MakeWapEnvelopedData (1522 for
     *         another key size)
     */
    public native int _WCMS_MakeWapEnvelopedData(byte[] recCert, byte[] data, int symAlg);

    /**
     * Opens a WAP EnvelopedData: the content into {@link #baReturnArray},
     * the content key into {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.
     *
     * @param cert the own certificate (X.509 DER or WTLS)
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param wapEnvData the message
     * @return 0, 1507, 1521
     */
    public native int _WCMS_ProcessWapEnvelopedData(byte[] cert, byte[] key, byte[] wapEnvData);

    // ---- EnvelopedData over files

    /**
     * Encrypts the file dataPath into an EnvelopedData file;
     * {@link #baReturnArray} becomes empty and the content key lands in
     * {@link #nSymAlg}, {@link #baKey}, {@link #baIV}.  Files appear only on
     * success.
     *
     * @param cert the recipient's certificate, DER
     * @param dataPath the content file
     * @param symAlg the symmetric number
     * @param option merged into the option word (0x1 PKCS#1 v1.5, 0x200 a
     *        ContentInfo)
     * @param envPath the message file to write
     * @param contentPath empty or null: the ciphertext inside the message;
     *        else the file that receives it alone
     * @return 0 or the code of TAVO_CMS_MakeEnvelopedData_File (and
     *         _NoContent_File)
     */
    public native int CMS_MakeEnvelopedData_File(byte[] cert, String dataPath, int symAlg, int option, String envPath,
                                                 String contentPath);

    /**
     * Decrypts an EnvelopedData file with embedded ciphertext into dataPath;
     * {@link #baReturnArray} becomes empty, the content key as above.
     *
     * @param cert the recipient's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param envPath the message file
     * @param dataPath the content file to write
     * @return 0 or the code of TAVO_CMS_ProcessEnvelopedData_File
     */
    public native int _CMS_ProcessEnvelopedData_File(byte[] cert, byte[] key, String envPath, String dataPath);

    /**
     * Decrypts the ciphertext file contentPath with the EnvelopedData file
     * envPath into dataPath; {@link #baReturnArray} becomes empty, the
     * content key as above.
     *
     * @param cert the recipient's certificate, DER
     * @param key its decrypted PKCS#8 PrivateKeyInfo
     * @param envPath the message file
     * @param contentPath the ciphertext file
     * @param dataPath the content file to write
     * @return 0 or the code of TAVO_CMS_ProcessEnvelopedData_NoContent_File
     */
    public native int _CMS_ProcessEnvelopedData_NoContent_File(byte[] cert, byte[] key, String envPath,
                                                               String contentPath, String dataPath);
}
