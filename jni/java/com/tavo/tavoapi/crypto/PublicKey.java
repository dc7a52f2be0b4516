package com.tavo.tavoapi.crypto;

import com.tavo.tavoapi.TavoApi;

/** What a public key (SubjectPublicKeyInfo) is: its algorithm and its length. */
public class PublicKey {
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
     * (as TAVO_PUBKEY_GetKeyInfo; an unknown algorithm is no failure).
     *
     * @param pubKey a DER SubjectPublicKeyInfo
     * @return 0 or 1818 (the key does not decode)
     */
    public native int _parsePublicKey(byte[] pubKey);
}
