package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/** What a decrypted PKCS#8 private key is: its algorithm and its length. */
public class PrivateKey {
    static {
        TavoApi.load();
    }

    /** On a failure: "ErrCode=%d,ErrMsg=%s" (CP949); read the other fields only after 0. */
    public byte[] errBuff;
    /** "RSA", "KCDSA", "ECC" or "Unknown". */
    public String keyAlg;
    /** "1024 Bits", "2048 Bits", ..., "WTLS 3", "WTLS 5", "WTLS 7" or "Unknown". */
    public String keyLen;

    /**
     * The key's algorithm and size into {@link #keyAlg} and {@link #keyLen}
     * (as TAVO_PRIKEY_GetKeyInfo; an unknown algorithm is no failure).
     *
     * @param priKey a decrypted PKCS#8 PrivateKeyInfo
     * @return 0 or 1300 (the key does not decode)
     */
    public native int _parsePrivateKey(byte[] priKey);
}
