package com.tavo;

import com.tavo.tavoapi.TavoApi;

/**
 * The flat binding: one native per C function of the library, named after
 * it.  Every native builds one API context for its call, returns 0 or the
 * failing code, and leaves its results in the fields below.  On a failure
 * baReturnArray holds the fixed text of the code and bDetailErrMsg
 * "ErrCode=%d,ErrMsg=%s" with the text the context kept (CP949 bytes).
 *
 * Strings cross as CP949 (passwords, texts) or, for paths, as the file
 * system's UTF-8.
 */
public class tavoapi_jni {
    static {
        TavoApi.load();
    }

    // Results.
    public byte[] baReturnArray;
    public String sReturnString;
    public int nReturnInt;
    public byte[] bDetailErrMsg;
    public byte[] errBuff;

    // Results of the CMS natives.
    public byte[] baData;
    public byte[] baSignerCert;
    public String sSignTime;
    public int nSignerCnt;
    /** Base64 texts of the signers' certificates (_CMS_ProcessSignedData2). */
    public String[] signerCerts;
    /** Signing times "YYYYMMDDhhmmss" (local time) of the signers. */
    public String[] signTimes;

    // The session key of the enveloping natives.
    public int nSymAlg;
    public byte[] baKey;
    public byte[] baIV;

    // Time-stamping results.
    public byte[] baToken;
    public byte[] baTSACert;
    public String sTCN;
    public String sTDN;
    public String sTPolicy;
    public String sTHashAlg;
    public String sTHashValue;
    public String sTSerialNum;
    public String sTGenTime;
    public String sTNonce;

    // Settings read by the signing, CRL and directory natives.
    /** The option word (0: the library's default). */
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

    public void setSignerCerts(String[] certs) {
        signerCerts = certs;
    }

    public void setSignTimes(String[] times) {
        signTimes = times;
    }

    // ---- API
    public native int _API_Init(String workDir);

    public native int _API_GetVersion();

    public native int API_GetInfo(String workDir);

    // ---- certificates
    public native int CERT_GetUID(byte[] cert);

    public native int CERT_GetSerialNum(byte[] cert);

    public native int CERT_GetIssuerName(byte[] cert);

    public native int CERT_GetSubjectName(byte[] cert);

    public native int CERT_GetValidity(byte[] cert);

    public native int CERT_GetPubKeyAlg(byte[] cert);

    public native int CERT_GetKeyUsage(byte[] cert);

    public native int CERT_GetCertPolicyID(byte[] cert);

    public native int CERT_GetBasicConstraints(byte[] cert);

    public native int CERT_GetRemainDays(byte[] cert, int threshold);

    public native int CERT_AddCert(byte[] cert, byte[] certList);

    public native int _CERT_GetCertCount(byte[] certList);

    public native int _CERT_GetCert(byte[] certList, int index);

    /**
     * trustedRoots: Base64 certificates joined by "$".  revocation and range
     * as TAVO_CERT_SetVerifyEnv; myCert and myKey sign the OCSP request when
     * signOcspReq is set.
     */
    public native int CERT_Verify(String workDir, String trustedRoots, byte[] caPubs, int range, int revocation,
                                  boolean useCache, String verifyTime, String ocspUrl, byte[] cert, int certType,
                                  String policies, String confFile, boolean signOcspReq, byte[] myCert,
                                  byte[] myKey);

    public native int _CERT_CheckStatByOCSP(byte[] cert, byte[] signerCert, byte[] signerKey, String url);

    /** sReturnString: the revocation time YYYYMMDDhhmmssZ (empty when not listed); nReturnInt: the reason or -1. */
    public native int _CERT_CheckStatByCRL(byte[] cert);

    // ---- CMS signing
    public native int _CMS_MakeSignedData(byte[] cert, byte[] key, byte[] data, String signTime, int hash);

    public native int _CMS_MakeSignedDataWithAddSigner(byte[] cert, byte[] key, byte[] signedData, String signTime,
                                                       int hash);

    public native int _CMS_ProcessSignedData(byte[] signedData);

    public native int _CMS_ProcessSignedData2(byte[] signedData);

    // ---- Base64
    public native int _BASE64_Encode(byte[] data);

    public native int _BASE64_Decode(String text);

    // ---- directory
    public native int _LDAP_GetDataByURL(int dataType, String url);

    public native int _LDAP_GetAnyDataByURL(String attribute, String url);

    public native int _LDAP_GetCRLByCert(byte[] cert);

    public native int _LDAP_GetCertPath(byte[] cert, String confPath);

    // ---- validation server and identity verification
    public native int CERT_VerifyByZIZ(String workDir, String confFile, byte[] cert, byte[] myCert);

    public native int _VID_GetRandomFromPriKey(byte[] key);

    /** idn: the resident or business registration number the certificate's holder claims. */
    public native int VID_Verify(byte[] cert, byte[] random, String idn);

    public native int VID_VerifyByZIZ(String workDir, String confFile, byte[] cert, byte[] random, String idn,
                                      byte[] myCert);

    // ---- challenge-response authentication
    public native int _SIGEA_MakeChallenge();

    public native int _SIGEA_MakeResponse(byte[] challenge, byte[] cert, byte[] key);

    /** baReturnArray: the certificate of the client that answered. */
    public native int _SIGEA_VerifyResponse(byte[] response, byte[] challenge);

    // ---- private keys
    public native int _PRIKEY_Encrypt(int symAlg, String password, byte[] key);

    public native int _PRIKEY_Decrypt(String password, byte[] encKey);

    public native int _PRIKEY_ChangePasswd(String oldPassword, String newPassword, byte[] encKey);

    public native int _PRIKEY_CheckKeyPair(byte[] cert, byte[] key);

    // ---- cryptography
    public native int _CRYPT_GenRandom(int length);

    public native int _CRYPT_GenKeyAndIV(int symAlg);

    public native int CRYPT_Encrypt(int symAlg, byte[] key, byte[] iv, byte[] data);

    public native int CRYPT_Decrypt(int symAlg, byte[] key, byte[] iv, byte[] data);

    public native int CRYPT_Encrypt_File(int symAlg, byte[] key, byte[] iv, String inPath, String outPath);

    public native int CRYPT_Decrypt_File(int symAlg, byte[] key, byte[] iv, String inPath, String outPath);

    public native int _CRYPT_Sign(byte[] cert, byte[] key, int hash, byte[] data);

    public native int _CRYPT_Verify(byte[] cert, int hash, byte[] data, byte[] signature);

    /** keyType 1: a decrypted PKCS#8 private key; 2: a certificate. */
    public native int CRYPT_AsymEncrypt(int keyType, byte[] key, byte[] data, int option);

    public native int CRYPT_AsymDecrypt(int keyType, byte[] key, byte[] data, int option);

    public native int _CRYPT_Hash(int hash, byte[] data);

    public native int _CRYPT_GenMAC(int macAlg, String secretKey, byte[] data);

    public native int _CRYPT_VerifyMAC(int macAlg, String secretKey, byte[] data, byte[] mac);

    // ---- external storage (medium 1: info is a file path; 2: info is the
    // PIN of the storage module at modulePath, loaded for the call)
    public native int STORAGE_ReadCert(int medium, String info, int dataType, String modulePath);

    public native int STORAGE_ReadPriKey(int medium, String info, String password, int dataType, String modulePath);

    public native int STORAGE_WriteCert(int medium, String info, int dataType, byte[] cert, String modulePath);

    public native int STORAGE_WritePriKey(int medium, String info, String password, int dataType, int symAlg,
                                          byte[] key, String modulePath);

    public native int _STORAGE_ReadFile(String path);

    public native int _STORAGE_WriteFile(String path, byte[] data);

    public native int STORAGE_DeleteCert(int medium, String info, int dataType, String modulePath);

    public native int STORAGE_DeletePriKey(int medium, String info, String password, int dataType,
                                           String modulePath);

    // ---- CMS enveloping (the session key used lands in nSymAlg, baKey, baIV)
    public native int CMS_MakeEnvelopedData(byte[] cert, byte[] data, int symAlg, int option);

    /** certList: the recipients' certificates as one SEQUENCE OF Certificate. */
    public native int CMS_MakeEnvelopedDataWithMultiRecipients(byte[] certList, byte[] data, int symAlg, int option);

    public native int _CMS_ProcessEnvelopedData(byte[] cert, byte[] key, byte[] envData);

    public native int _CMS_MakeSignedAndEnvData(byte[] cert, byte[] key, byte[] recCert, byte[] data, int symAlg,
                                                int hash);

    /** baData, baSignerCert and the session key. */
    public native int _CMS_ProcessSignedAndEnvData(byte[] cert, byte[] key, byte[] sedData);

    public native int CMS_MakeEncryptedData(int symAlg, byte[] key, byte[] iv, byte[] data);

    public native int _CMS_ProcessEncryptedData(byte[] key, byte[] encData);

    // ---- time-stamping (hash: 1 SHA-1, 2 MD5, 3 HAS-160, 4 SHA-256; the
    // authority's certificate must chain to one of trustedRoots)

    public native int _TSP_MakeReqMsg(byte[] data, int hash, String policy, boolean sign, byte[] cert, byte[] key);

    public native int _TSP_SendAndRecv(String host, int port, byte[] reqMsg);

    public native int _TSP_VerifyResMsg(byte[] resMsg);

    /** Request, exchange and verification in one call: baToken, baTSACert. */
    public native int _TSP_GetToken(byte[] data, int hash, String policy, boolean sign, byte[] cert, byte[] key,
                                    String host, int port, String confFile);

    public native int _TSP_VerifyToken(byte[] token, byte[] doc);

    public native int _TSP_GetTokenInfo(byte[] token);

    // ---- WAP messages
    public native int _WCMS_MakeSignedContent(byte[] cert, byte[] key, byte[] data, String signTime);

    public native int _WCMS_ProcessSignedContent(byte[] signedContent);

    public native int _WCMS_MakeWapEnvelopedData(byte[] recCert, byte[] data, int symAlg);

    public native int _WCMS_ProcessWapEnvelopedData(byte[] cert, byte[] key, byte[] wapEnvData);

    // ---- EnvelopedData over files
    /** contentPath empty: the ciphertext inside the message; else in that file. */
    public native int CMS_MakeEnvelopedData_File(byte[] cert, String dataPath, int symAlg, int option, String envPath,
                                                 String contentPath);

    public native int _CMS_ProcessEnvelopedData_File(byte[] cert, byte[] key, String envPath, String dataPath);

    public native int _CMS_ProcessEnvelopedData_NoContent_File(byte[] cert, byte[] key, String envPath,
                                                               String contentPath, String dataPath);
}
