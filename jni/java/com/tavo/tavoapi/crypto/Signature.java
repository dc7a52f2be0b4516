package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/**
 * Signatures by a decrypted PKCS#8 private key, verified with the DER
 * SubjectPublicKeyInfo of its public key.  hashAlg: 1 SHA-1, 2 MD5, 3
 * HAS-160, 4 SHA-256.
 */
public class Signature {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** The signature of {@link #_sign}. */
    public byte[] outBuff;

    /**
     * Signs data (RSA PKCS#1 v1.5, KCDSA or ECDSA as the key is); the
     * signature into {@link #outBuff}.
     *
     * @param hashAlg the hash number
     * @param priKey the decrypted PKCS#8 PrivateKeyInfo
     * @param pubKeyInfo its DER SubjectPublicKeyInfo (needed for KCDSA), or null
     * @param data the data
     * @return 0, 1808, 1305, 1809
     */
    public native int _sign(int hashAlg, byte[] priKey, byte[] pubKeyInfo, byte[] data);

    /**
     * Whether signature is the signature of data by the key.
     *
     * @param hashAlg the hash number
     * @param pubKeyInfo the DER SubjectPublicKeyInfo
     * @param data the data
     * @param signature the signature
     * @return 0 when it verifies, 1810 otherwise
     */
    public native int _verify(int hashAlg, byte[] pubKeyInfo, byte[] data, byte[] signature);
}
