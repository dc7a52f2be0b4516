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

    public byte[] errBuff;
    public byte[] outBuff;

    /** The signature into outBuff. */
    public native int _sign(int hashAlg, byte[] priKey, byte[] pubKeyInfo, byte[] data);

    /** 0 when signature is the signature of data. */
    public native int _verify(int hashAlg, byte[] pubKeyInfo, byte[] data, byte[] signature);
}
